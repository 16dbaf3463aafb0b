#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/prompter.h"

// Answers message boxes from a queue given in advance and records every box shown.
// Installed while alive; a box with no queued answer gets IDOK (IDYES for yes/no).
class TestPrompter : public Prompter {
public:
    struct Shown {
        std::string text, caption;
        unsigned type;
    };
    TestPrompter() { SetPrompter(this); }
    ~TestPrompter() override { SetPrompter(nullptr); }

    void SetNextAnswer(int answer) {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(answer);
    }
    std::vector<Shown> Boxes() const {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    std::vector<std::string> Texts() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        for (const auto& s : m_shown) texts.push_back(s.text);
        return texts;
    }
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        std::lock_guard lock(m_mutex);
        m_shown.push_back({text, caption, type});
        if (!m_answers.empty()) {
            int a = m_answers.front();
            m_answers.pop_front();
            return a;
        }
        return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<Shown> m_shown;
};

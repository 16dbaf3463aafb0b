#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/peer_text.h"
#include "core/prompter.h"

// Answers message boxes and save dialogs from queues given in advance and records every one
// shown. Installed while alive; a box with no queued answer gets IDOK (IDYES for yes/no), a
// save dialog with no queued path is cancelled.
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
    // The path the next save dialog answers with; "" cancels it.
    void SetNextSavePath(std::string path) {
        std::lock_guard lock(m_mutex);
        m_savePaths.push_back(std::move(path));
    }
    std::vector<SaveFileRequest> SaveDialogs() const {
        std::lock_guard lock(m_mutex);
        return m_saveDialogs;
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
    // A box's text as staff read it: without the marks of the peer's words it quotes.
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        std::lock_guard lock(m_mutex);
        m_shown.push_back({BoxTextShown(text), caption, type});
        if (!m_answers.empty()) {
            int a = m_answers.front();
            m_answers.pop_front();
            return a;
        }
        return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
    }

    std::string SaveFileName(const SaveFileRequest& request) override {
        std::lock_guard lock(m_mutex);
        m_saveDialogs.push_back(request);
        if (m_savePaths.empty()) return "";
        std::string path = std::move(m_savePaths.front());
        m_savePaths.pop_front();
        return path;
    }

  private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<Shown> m_shown;
    std::deque<std::string> m_savePaths;
    std::vector<SaveFileRequest> m_saveDialogs;
};

#include "core/prompter.h"

#include <atomic>

#include "core/log.h"

namespace {

class LoggingPrompter : public Prompter {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        LogPrintW('i', "[MessageBox] " + caption + (caption.empty() ? "" : ": ") + text);
        switch (type & 0xF) {
            case MB_YESNO: return IDYES;
            default: return IDOK;
        }
    }
};

LoggingPrompter g_loggingPrompter;
std::atomic<Prompter*> g_prompter{&g_loggingPrompter};

}  // namespace

Prompter& GetPrompter() { return *g_prompter.load(); }

void SetPrompter(Prompter* prompter) { g_prompter.store(prompter ? prompter : &g_loggingPrompter); }

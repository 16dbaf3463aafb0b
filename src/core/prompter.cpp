/*
 * Message boxes default to being written to the log and answered without showing anything.
 * SetPrompter swaps in another Prompter through an atomic pointer, and GetPrompter hands back
 * whichever one is current.
 */
#include "core/prompter.h"

#include <atomic>

#include "core/log.h"
#include "core/peer_text.h"

namespace {

class LoggingPrompter : public Prompter {
  public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        // The peer's words the box quotes as WordsForLog has them (core/peer_text.h).
        LogPrintW('i', "[MessageBox] " + caption + (caption.empty() ? "" : ": ") +
                           PeerQuotesForLog(text));
        // The low four bits pick the button set; a yes/no box is answered yes, any other box OK.
        switch (type & 0xF) {
            case MB_YESNO:
                return IDYES;
            default:
                return IDOK;
        }
    }
};

LoggingPrompter g_loggingPrompter;
std::atomic<Prompter*> g_prompter{&g_loggingPrompter};

}  // namespace

std::string Prompter::SaveFileName(const SaveFileRequest& request) {
    LogPrintW('i', "[SaveFileDialog] " + request.suggestedName + ": cancelled");
    return "";
}

Prompter& GetPrompter() {
    return *g_prompter.load();
}

void SetPrompter(Prompter* prompter) {
    // A null pointer restores the logging prompter, so GetPrompter never dereferences null.
    g_prompter.store(prompter ? prompter : &g_loggingPrompter);
}

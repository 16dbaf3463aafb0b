// The log's mask over any text: a reply's [RECV] line (JSON, tagged text or its outline), a
// peer's code as a failure line quotes it, and a box's text that quotes the text as a peer's,
// as the box shows it and as the log holds it. Whatever comes, the [RECV] line holds no control
// character, a code is logged as it is or as "***", a code that holds a phone between any text
// (after ":", before "#", which end its stretch of digits) is logged as "***", and the logged
// box holds the program's words with the quote as "***" while the shown box holds the words
// without a mark.
#include <cstdlib>
#include <string>

#include "core/log_mask.h"
#include "core/peer_text.h"
#include "fuzz_support.h"

namespace {

bool HoldsControl(const std::string& line) {
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string& text = input.Text();
    if (HoldsControl(ReceivedForLog(text, "00")) ||
        HoldsControl(ReceivedForLog(text, "502", [](std::string reply) {
            return MaskPersonalData(MaskMembers(std::move(reply), {"AccessToken"}));
        })))
        std::abort();
    const std::string code = CodeForLog(text);
    if (code != text && code != "***") std::abort();
    for (const char* phone : {"010-5555-6666", "050455556666", "0082-10-5555-6666", "1055556666",
                              "82010-5555-6666", "0082050455556666", "82-504-5555-6666"})
        if (CodeForLog(text + ':' + phone + '#' + text) != "***") std::abort();

    const std::string quote = QuotedPeerText(text);
    const std::string box = "실패했습니다.\n[" + quote + "]";
    if (PeerQuotesForLog(box) != (quote.empty() ? "실패했습니다.\n[]" : "실패했습니다.\n[***]"))
        std::abort();
    const std::string shown = BoxTextShown(box);
    if (HoldsPeerQuoteMark(shown) || shown != "실패했습니다.\n[" + BoxTextShown(quote) + "]")
        std::abort();
    return 0;
}

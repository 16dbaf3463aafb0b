#include "core/peer_text.h"

#include <limits>

#include "core/text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kEllipsis[] = "…";

// A character that ends a line or moves to the next tab stop where it stands.
bool BreaksTheLine(char32_t code) {
    return (code >= 0x09 && code <= 0x0D) || code == 0x85 || code == 0x2028 || code == 0x2029;
}

// A character a peer's words lose: the control characters, and those that set the direction of
// the text around them (Unicode's Bidi_Control).
bool TakenOut(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || IsDirectionControl(code) ||
           code == 0x2028 || code == 0x2029;
}

// The text's characters into a new text, at most `chars` of them and "…" after them when more
// were to be shown; with `peerWords`, cleaned as PeerWords says.
std::string Shown(std::string_view text, std::size_t chars, bool peerWords) {
    std::string out;
    out.reserve((chars <= text.size() / 4 ? chars * 4 : text.size()) + sizeof kEllipsis);
    std::size_t kept = 0;
    bool blankOwed = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        char32_t c = DecodeUtf8(text, at, length);
        at += length;
        // A byte that is no part of a character shows as Qt shows it.
        if (c == kInvalidUtf8) c = kReplacement;
        if (peerWords && TakenOut(c)) {
            if (BreaksTheLine(c) && kept > 0) blankOwed = true;
            continue;
        }
        // A blank stands for the line breaks before a shown character, never at the end.
        const bool blank = blankOwed && out.back() != ' ' && c != ' ';
        blankOwed = false;
        if (kept + (blank ? 2 : 1) > chars) {
            out += kEllipsis;
            return out;
        }
        if (blank) out += ' ';
        AppendUtf8(out, c);
        kept += blank ? 2 : 1;
    }
    return out;
}

}  // namespace

std::string PeerWords(std::string_view text) {
    return Shown(text, std::numeric_limits<std::size_t>::max(), true);
}

std::string QuotedText(std::string_view text, std::size_t chars) {
    return Shown(text, chars, false);
}

std::string QuotedPeerText(std::string_view text, std::size_t chars) {
    return Shown(text, chars, true);
}

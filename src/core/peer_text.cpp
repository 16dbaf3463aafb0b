#include "core/peer_text.h"

#include <algorithm>
#include <limits>

#include "core/log_mask.h"
#include "core/text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kEllipsis[] = "…";

// A character that ends a line or moves to the next tab stop where it stands.
bool BreaksTheLine(char32_t code) {
    return (code >= 0x09 && code <= 0x0D) || code == 0x85 || code == 0x2028 || code == 0x2029;
}

// A character a peer's words lose: the control characters, those that set the direction of the
// text around them (Unicode's Bidi_Control) and the characters Unicode keeps for a program's use,
// the marks of a box's quotes among them (U+FDD0 to U+FDEF, kept for a program's own use).
bool TakenOut(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || IsDirectionControl(code) ||
           code == 0x2028 || code == 0x2029 || (code >= 0xFDD0 && code <= 0xFDEF);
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
    return MarkedAsPeers(Shown(text, chars, true));
}

namespace {

constexpr std::string_view kOpen = kPeerQuoteOpen, kClose = kPeerQuoteClose;

// The next mark at or after `from`: its place, or npos; `open` tells which. The two marks share
// their first two bytes, so one look finds either, and no byte is looked at twice.
std::size_t NextMark(std::string_view text, std::size_t from, bool& open) {
    const std::string_view lead = kOpen.substr(0, 2);
    for (std::size_t at = text.find(lead, from); at != std::string_view::npos;
         at = text.find(lead, at + 1)) {
        if (at + 2 >= text.size()) break;
        if (text[at + 2] == kOpen[2] || text[at + 2] == kClose[2]) {
            open = text[at + 2] == kOpen[2];
            return at;
        }
    }
    open = false;
    return std::string_view::npos;
}

}  // namespace

std::string MarkedAsPeers(std::string_view text) {
    if (text.empty()) return {};
    std::string marked(kOpen);
    marked += BoxTextShown(text);
    marked += kClose;
    return marked;
}

bool HoldsPeerQuoteMark(std::string_view text) {
    bool open = false;
    return NextMark(text, 0, open) != std::string_view::npos;
}

namespace {

// The text with each marked part as `quoted` has it (a part whose closing mark is missing runs
// to the end of the text) and every stray closing mark taken out.
template <class Quoted>
std::string EachQuoteAs(std::string_view text, const Quoted& quoted) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t from = 0; from < text.size();) {
        bool open = false;
        const std::size_t mark = std::min(NextMark(text, from, open), text.size());
        out.append(text, from, mark - from);
        if (mark == text.size()) break;
        from = mark + kOpen.size();
        if (!open) continue;
        const std::size_t close = std::min(text.find(kClose, from), text.size());
        out += quoted(text.substr(from, close - from));
        from = close + kClose.size();
    }
    return out;
}

// A part of a text without the marks within it (only opening ones: a part ends at the first
// closing mark).
std::string WithoutMarks(std::string_view part) {
    std::string out;
    out.reserve(part.size());
    bool open = false;
    for (std::size_t from = 0; from < part.size();) {
        const std::size_t mark = std::min(NextMark(part, from, open), part.size());
        out.append(part, from, mark - from);
        from = mark + kOpen.size();
    }
    return out;
}

}  // namespace

std::string BoxTextShown(std::string_view text) {
    return EachQuoteAs(text, WithoutMarks);
}

std::string PeerQuotesForLog(std::string_view text) {
    return EachQuoteAs(text, [](std::string_view part) { return WordsForLog(WithoutMarks(part)); });
}

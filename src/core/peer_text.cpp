#include "core/peer_text.h"

#include <cstdint>
#include <limits>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kEllipsis[] = "…";

// One character of UTF-8 at `at`: its code point and how many bytes it takes. A byte that
// starts no well-formed character (a stray continuation byte, an overlong form, a surrogate, a
// sequence cut short, a value past U+10FFFF) is one character of its own, U+FFFD.
struct Character {
    char32_t code;
    std::size_t bytes;
};

Character NextCharacter(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return {kReplacement, 1};
    }
    if (at + length > text.size()) return {kReplacement, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {kReplacement, 1};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {kReplacement, 1};
    return {code, length};
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A character that ends a line or moves to the next tab stop where it stands.
bool BreaksTheLine(char32_t code) {
    return (code >= 0x09 && code <= 0x0D) || code == 0x85 || code == 0x2028 || code == 0x2029;
}

// A character a peer's words lose: the control characters, and those that set the direction of
// the text around them (Unicode's Bidi_Control).
bool TakenOut(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
           code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029;
}

// The text's characters into a new text, at most `chars` of them and "…" after them when more
// were to be shown; with `peerWords`, cleaned as PeerWords says.
std::string Shown(std::string_view text, std::size_t chars, bool peerWords) {
    std::string out;
    out.reserve((chars <= text.size() / 4 ? chars * 4 : text.size()) + sizeof kEllipsis);
    std::size_t kept = 0;
    bool blankOwed = false;
    for (std::size_t at = 0; at < text.size();) {
        const Character c = NextCharacter(text, at);
        at += c.bytes;
        if (peerWords && TakenOut(c.code)) {
            if (BreaksTheLine(c.code) && kept > 0) blankOwed = true;
            continue;
        }
        // A blank stands for the line breaks before a shown character, never at the end.
        const bool blank = blankOwed && out.back() != ' ' && c.code != ' ';
        blankOwed = false;
        if (kept + (blank ? 2 : 1) > chars) {
            out += kEllipsis;
            return out;
        }
        if (blank) out += ' ';
        AppendUtf8(out, c.code);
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

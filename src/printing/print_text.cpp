/*
 * Cleans text for the system printers: control characters become blanks without splitting UTF-8
 * sequences, and line-printed texts split at CR, LF or CR LF.
 */
#include "printing/print_text.h"

namespace {

bool IsControlByte(unsigned char b) {
    return b < 0x20 || b == 0x7F;
}

}  // namespace

std::string BlankControlChars(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (IsControlByte(b)) {
            out += ' ';
        } else if (b == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80) {
            // U+0080 to U+009F, the second set of control characters.
            out += ' ';
            // Both bytes of this two-byte character give a single blank; the increment skips the
            // trail byte.
            ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

std::vector<std::string> SplitPrintLines(const std::string& text) {
    // Starting with one empty line makes an empty text yield one line. For example, "a\r\nb\n"
    // gives "a", "b" and "".
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            lines.back() += c;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.emplace_back();
    }
    return lines;
}

#include "core/text.h"

#include <json/reader.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The nibble rule of the stored hex texts, without validation: a character with bits 6 and 5
// (a lower-case letter) counts from 'a' (c - 87), one with bit 6 alone (an upper-case letter)
// from 'A' (c - 55), any other from '0' (c - 48). Its low byte is all a pair takes of it,
// computed without a branch: a stored menu is a few thousand digits, decoded whenever an order
// is read, and the compiler decodes many at once.
constexpr unsigned char Nibble(unsigned char c) {
    const unsigned b6 = c >> 6 & 1, b5 = c >> 5 & 1;
    return static_cast<unsigned char>(c - 48 - 7 * b6 - 32 * (b6 & b5));
}

unsigned char HexPair(char high, char low) {
    return static_cast<unsigned char>(Nibble(static_cast<unsigned char>(high)) << 4 |
                                      Nibble(static_cast<unsigned char>(low)));
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

char32_t DecodeUtf8(std::string_view text, std::size_t pos, std::size_t& length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t n;
    char32_t c;
    if (lead >= 0xC2 && lead < 0xE0) {
        n = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        n = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        n = 4;
        c = lead & 0x07;
    } else {
        return kInvalidUtf8;
    }
    if (pos + n > text.size()) return kInvalidUtf8;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return kInvalidUtf8;
        c = c << 6 | (byte(pos + i) & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kInvalidUtf8;
    length = n;
    return c;
}

bool IsDirectionControl(char32_t code) {
    return code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

namespace {

bool IsAsciiRun(const std::string& text, std::size_t pos, std::size_t count) {
    if (pos + count > text.size()) return false;
    for (std::size_t i = pos; i < pos + count; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

unsigned ReadUnit(const std::string& text, std::size_t pos) {
    return static_cast<unsigned>(HexPair(text[pos], text[pos + 1])) << 8 |
           HexPair(text[pos + 2], text[pos + 3]);
}

bool IsUnreserved(unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
           (b != '\0' && std::strchr("-_.!~*'()", b) != nullptr);
}

const std::array<std::string, 19>& InitialsTable() {
    static const std::array<std::string, 19> table = {"G",  "GG", "N", "D",  "DD", "R", "M",
                                                      "B",  "BB", "S", "SS", "O",  "J", "JJ",
                                                      "CH", "K",  "T", "P",  "H"};
    return table;
}

}  // namespace

int ParseJson(const std::string& text, Json::Value& root) {
    Json::Reader reader;
    bool read = false;
    try {
        // The string overload keeps a copy of the whole document; the range one reads in place.
        read = reader.parse(text.data(), text.data() + text.size(), root);
    } catch (const Json::Exception&) {
        // Nesting beyond the reader's limit: as unreadable as any other refusal.
    }
    if (read) return 0;
    // What the reader built before it stopped (the header of a reply cut off after it) must
    // not pass for a reply.
    root = Json::Value();
    return -1;
}

std::locale MakeKoreanLocale() {
    try {
        return std::locale("ko_KR.UTF-8");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

std::string HexToBytes(const std::string& hex) {
    std::string bytes(hex.size() / 2, '\0');
    const char* in = hex.data();
    for (char& byte : bytes) {
        byte = static_cast<char>(HexPair(in[0], in[1]));
        in += 2;
    }
    return bytes;
}

std::string BytesToHex(const std::string& bytes) {
    // The two digits of every byte: an encrypted menu is a few thousand bytes, written with
    // every order's log line.
    static constexpr std::array<std::array<char, 2>, 256> kPairs = [] {
        constexpr char kDigits[] = "0123456789abcdef";
        std::array<std::array<char, 2>, 256> pairs{};
        for (unsigned b = 0; b < 256; ++b) pairs[b] = {kDigits[b >> 4], kDigits[b & 0x0F]};
        return pairs;
    }();
    std::string hex(bytes.size() * 2, '\0');
    char* out = hex.data();
    for (unsigned char b : bytes) {
        std::memcpy(out, kPairs[b].data(), 2);
        out += 2;
    }
    return hex;
}

namespace {

std::string PercentEncode(const std::string& bytes, bool blankAsPlus) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char b : bytes) {
        if (IsUnreserved(b)) {
            out.push_back(static_cast<char>(b));
        } else if (b == ' ' && blankAsPlus) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kDigits[b >> 4]);
            out.push_back(kDigits[b & 0x0F]);
        }
    }
    return out;
}

}  // namespace

std::string UrlEncode(std::string bytes) {
    return PercentEncode(bytes, true);
}

std::string UrlPathEncode(std::string bytes) {
    // A segment that is a dot or two would be taken as "this folder" or "the folder above"
    // (libcurl collapses them before sending): the dots themselves are encoded.
    if (bytes == ".") return "%2E";
    if (bytes == "..") return "%2E%2E";
    return PercentEncode(bytes, false);
}

int UnescapeJsonUnicode(const std::string& text, std::string& out) {
    std::size_t p = 0;
    for (;;) {
        std::size_t q = text.find('\\', p);
        if (q == std::string::npos) {
            out.append(text, p, std::string::npos);
            return 0;
        }
        out.append(text, p, q - p);
        // An escaped backslash is one character of the text: a "u" after it is a letter, not
        // the start of an escape (a memo that reads C:\users must not swallow its quote).
        if (text.compare(q, 2, "\\\\") == 0) {
            out.append("\\\\");
            p = q + 2;
            continue;
        }
        if (text.compare(q, 2, "\\u") != 0) {
            out.push_back('\\');
            p = q + 1;
            continue;
        }
        // A "\u" cut short by the end of the reply, or followed by multi-byte characters,
        // stays as it is: reading into a character would split it.
        if (!IsAsciiRun(text, q + 2, 4)) {
            out.append("\\u");
            p = q + 2;
            continue;
        }
        unsigned unit = ReadUnit(text, q + 2);
        p = q + 6;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (text.compare(p, 2, "\\u") == 0 && IsAsciiRun(text, p + 2, 4)) {
                unsigned low = ReadUnit(text, p + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    p += 6;
                    continue;
                }
            }
            AppendUtf8(out, 0xFFFD);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else if (unit < 0x20 || unit == '"' || unit == '\\') {
            // Written out, these would end the string or break the reply; the JSON reader
            // decodes the escape itself.
            out.append(text, q, 6);
        } else {
            AppendUtf8(out, unit);
        }
    }
}

int GetHangulInitials(const std::string& text, std::string& out, int maxSyllables) {
    const auto& table = InitialsTable();
    int syllables = 0;
    for (std::size_t pos = 0, length = 0; pos < text.size() && syllables < maxSyllables;
         pos += length) {
        char32_t c = DecodeUtf8(text, pos, length);
        if (c >= 0xAC00 && c <= 0xD7A3) {
            out.push_back(table[(c - 0xAC00) / 588][0]);
            ++syllables;
        } else if (c < 0x100) {
            AppendUtf8(out, c);
        }
    }
    int characters = 0;
    for (unsigned char b : out)
        if ((b & 0xC0) != 0x80) ++characters;
    return characters;
}

std::string GetSystemErrorText(int code) {
    char buffer[256];
    const char* text = strerror_r(code, buffer, sizeof buffer);
    if (std::strncmp(text, "Unknown error", 13) == 0) return "";
    return text;
}

std::string FileSizeText(std::uint64_t size) {
    char text[32];
    if (size >= (std::uint64_t{1} << 30))
        std::snprintf(text, sizeof text, "%.1fGB", static_cast<double>(size) / (1 << 30));
    else if (size >= (std::uint64_t{1} << 20))
        std::snprintf(text, sizeof text, "%.1fMB", static_cast<double>(size) / (1 << 20));
    else
        std::snprintf(text, sizeof text, "%" PRIu64 "바이트", size);
    return text;
}

int GetDistanceMeters(double lat1, double lon1, double lat2, double lon2) {
    constexpr double k = 0.017453292519944444;
    double theta1 = (90 - lat1) * k;
    double theta2 = (90 - lat2) * k;
    double delta = (lon1 - lon2) * k;
    double c =
        std::sin(theta1) * std::sin(theta2) * std::cos(delta) + std::cos(theta1) * std::cos(theta2);
    // A coordinate the platform sent as "nan" or "inf" places nothing: no number of metres
    // comes of it, and converting NaN to an int is undefined.
    if (std::isnan(c)) return 0;
    if (c > 1) c = 1;
    if (c < -1) c = -1;  // antipodes: rounding must not turn the arc into NaN
    return static_cast<int>(std::acos(c) * 6378.137 * 1000);
}

std::string FormatAmount(long long amount) {
    // The magnitude as unsigned: the most negative amount has no positive counterpart.
    const unsigned long long magnitude =
        amount < 0 ? 0ULL - static_cast<unsigned long long>(amount) : amount;
    const std::string digits = std::to_string(magnitude);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return amount < 0 ? "-" + grouped : grouped;
}

std::string BlankControlBytes(std::string bytes) {
    for (char& c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    return bytes;
}

bool HasControlByte(const std::string& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

std::pair<std::string, std::string> FirstTwoWords(std::string_view text) {
    std::string words[2];
    for (std::string& word : words) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        const std::size_t end = std::min(text.find(' '), text.size());
        word = text.substr(0, end);
        text.remove_prefix(end);
    }
    return {words[0], words[1]};
}

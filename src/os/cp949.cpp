#include "os/cp949.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// One conversion descriptor per thread and direction: iconv_t keeps shift state and must not
// be shared, and opening one costs more than converting a phone number.
class Converter {
  public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (Opened()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Opened() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in and appends it to out; each sequence the target cannot hold, and each
    // byte that is not valid in the source, becomes one "?". skip tells how many bytes such a
    // sequence spans.
    template <typename Skip>
    void Append(const char* in, std::size_t size, std::string& out, Skip skip) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        std::size_t srcLeft = size;
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            if (rc != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ: invalid or not representable; EINVAL: cut short at the end. A failure
            // after all of the text was read is one "?" for its last character.
            std::size_t n = errno == EINVAL || srcLeft == 0 ? srcLeft : skip(src, srcLeft);
            src += n;
            srcLeft -= n;
            out.push_back('?');
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
    }

    // The UTF-8 of one two-byte character; "?" for the pair glibc reads whole and then reports
    // as not to be converted (0xA2 0xE8); an empty text when the pair is no character.
    std::string Pair(unsigned char lead, unsigned char trail) {
        const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char out[8];
        char* src = const_cast<char*>(in);
        std::size_t srcLeft = sizeof in;
        char* dst = out;
        std::size_t dstLeft = sizeof out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        if (srcLeft != 0) return {};
        if (rc == static_cast<std::size_t>(-1)) return "?";
        return std::string(out, static_cast<std::size_t>(dst - out));
    }

  private:
    iconv_t m_cd;
};

// A converted text is built in a buffer of the thread's and handed over at its size: a
// converted text is often kept (an order's menu and address parts stay in its record while it
// is open), and one reserved for the longest possible result held half as much again as it
// needed, a short one (a phone number) a heap block where the string itself had room.
class Scratch {
  public:
    // The buffer, cleared, for a text appended to it.
    std::string& Begin(std::size_t reserve) {
        m_text.clear();
        m_text.reserve(reserve);
        return m_text;
    }
    // The buffer as room for `size` bytes written through the pointer.
    char* Room(std::size_t size) {
        if (m_text.size() < size) m_text.resize(size);
        return m_text.data();
    }
    // The buffer's first `size` bytes (all of what was appended after Begin) as a text of
    // their own.
    std::string Take(std::size_t size) {
        std::string out(m_text.data(), size);
        // A rare long text (a whole log, an export) does not stay with the thread.
        constexpr std::size_t kKeptBuffer = 64 * 1024;
        if (m_text.capacity() > kKeptBuffer) m_text = std::string();
        return out;
    }
    std::string Take() { return Take(m_text.size()); }

  private:
    std::string m_text;
};

// Bytes of the UTF-8 character at p: a character glibc cannot map to CP949 becomes one "?",
// not one per byte. A stray byte counts alone.
std::size_t Utf8CharLength(const char* p, std::size_t left) {
    auto lead = static_cast<unsigned char>(p[0]);
    std::size_t n = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    if (n > left) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
}

bool IsAscii(char c) {
    return (static_cast<unsigned char>(c) & 0x80) == 0;
}

// The two-byte characters of CP949 as glibc's converter maps them, by lead and trail byte: the
// row of a lead byte is asked of iconv, pair by pair, the first time a text holds that lead.
// A text is then decoded without a call into iconv per character: an order's menu is mostly
// the markup's ASCII, and iconv's per-character cost was a seventh of a busy store's start.
class Cp949Decoder {
  public:
    Cp949Decoder() : m_converter("UTF-8", "CP949") {}

    std::string Decode(const std::string& in) {
        if (in.empty()) return {};
        if (!m_converter.Opened()) return std::string(in.size(), '?');
        // ASCII stays one byte, a pair becomes at most three (each written as three).
        char* const first = m_scratch.Room(in.size() + in.size() / 2 + 1);
        char* out = first;
        const char* p = in.data();
        const char* const end = p + in.size();
        while (p < end) {
            // ASCII eight bytes at a time: each word is written whole (the output is never
            // behind the text), and both move on by its ASCII before the first other byte.
            if (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, sizeof word);
                std::memcpy(out, &word, sizeof word);
                const std::uint64_t high = word & 0x8080808080808080ull;
                const std::size_t ascii = high ? std::countr_zero(high) / 8 : sizeof word;
                p += ascii;
                out += ascii;
                if (ascii == sizeof word) continue;
            }
            while (p < end && IsAscii(*p)) *out++ = *p++;
            // Two-byte characters up to the next ASCII byte. What iconv does: a lead byte cut
            // off at the end is one "?" and the end; a pair that is no character is one "?"
            // for its lead byte, and the trail byte is read again as the start of the next one.
            while (p < end && !IsAscii(*p)) {
                if (p + 1 == end) {
                    *out++ = '?';
                    ++p;
                    break;
                }
                const Entry& entry =
                    RowOf(static_cast<unsigned char>(p[0]))[static_cast<unsigned char>(p[1])];
                if (entry.size == 0) {
                    *out++ = '?';
                    ++p;
                    continue;
                }
                std::memcpy(out, entry.bytes, sizeof entry.bytes);
                out += entry.size;
                p += 2;
            }
        }
        return m_scratch.Take(static_cast<std::size_t>(out - first));
    }

  private:
    struct Entry {
        char bytes[3];
        unsigned char size;  // 0: no character
    };
    using Row = std::array<Entry, 256>;

    const Row& RowOf(unsigned char lead) {
        std::unique_ptr<Row>& row = m_rows[lead & 0x7F];
        if (!row) {
            row = std::make_unique<Row>();
            for (unsigned trail = 0; trail < 256; ++trail) {
                const std::string utf8 = m_converter.Pair(lead, static_cast<unsigned char>(trail));
                // One character of at most three bytes (CP949 holds nothing beyond the BMP).
                if (utf8.empty() || utf8.size() > 3 ||
                    Utf8CharLength(utf8.data(), utf8.size()) != utf8.size())
                    continue;
                Entry& entry = (*row)[trail];
                std::memcpy(entry.bytes, utf8.data(), utf8.size());
                entry.size = static_cast<unsigned char>(utf8.size());
            }
        }
        return *row;
    }

    Converter m_converter;
    Scratch m_scratch;
    std::array<std::unique_ptr<Row>, 128> m_rows;  // by lead byte, 0x80 to 0xFF
};

// UTF-8 to CP949. ASCII is the same in both; a Hangul syllable, most of what else an order's
// texts hold, is taken from a table of the 11,172 syllables, each asked of iconv the first time
// a text holds it; only the runs around other characters go through iconv. A run ends after an
// ASCII byte, where iconv too is between two characters (no sequence it reads, nor one it
// skips, holds an ASCII byte), and ends with one, so that a sequence cut short inside the text
// is read as iconv reads it in the whole text.
class Cp949Encoder {
  public:
    Cp949Encoder() : m_converter("CP949", "UTF-8") {}

    std::string Encode(const std::string& utf8) {
        if (utf8.empty()) return {};
        if (!m_converter.Opened()) return std::string(utf8.size(), '?');
        // Never longer: ASCII stays one byte, a syllable of three becomes two, anything else
        // two bytes at most or one "?".
        std::string& out = m_scratch.Begin(utf8.size());
        const char* p = utf8.data();
        const char* const end = p + utf8.size();
        while (p < end) {
            const char* ascii = p;
            while (p < end && IsAscii(*p)) ++p;
            out.append(ascii, static_cast<std::size_t>(p - ascii));
            if (p == end) break;
            if (const char* code = Syllable(p, end)) {
                out.append(code, 2);
                p += 3;
                continue;
            }
            const char* run = p;
            // Through short gaps of ASCII (the blanks between words): one call for a sentence.
            constexpr std::ptrdiff_t kGap = 8;
            for (;;) {
                while (p < end && !IsAscii(*p)) ++p;
                if (p == end) break;
                const char* gap = p;
                while (p < end && IsAscii(*p) && p - gap < kGap) ++p;
                if (p < end && !IsAscii(*p)) continue;
                p = gap + 1;  // the run ends with the first byte of the ASCII after it
                break;
            }
            m_converter.Append(run, static_cast<std::size_t>(p - run), out, Utf8CharLength);
        }
        return m_scratch.Take();
    }

  private:
    static constexpr char32_t kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;
    // A table entry: the two bytes, or none of them yet (not asked) or 0xFF 0xFF (iconv gave
    // no two bytes for it, which glibc never does).
    using Code = std::array<char, 2>;

    // The CP949 bytes of the Hangul syllable whose UTF-8 starts at p, or null.
    const char* Syllable(const char* p, const char* end) {
        if (end - p < 3) return nullptr;
        const auto lead = static_cast<unsigned char>(p[0]);
        const auto second = static_cast<unsigned char>(p[1]);
        const auto third = static_cast<unsigned char>(p[2]);
        if (lead < 0xEA || lead > 0xED || (second & 0xC0) != 0x80 || (third & 0xC0) != 0x80)
            return nullptr;
        const char32_t c = (lead & 0x0Fu) << 12 | (second & 0x3Fu) << 6 | (third & 0x3Fu);
        if (c < kFirstSyllable || c > kLastSyllable) return nullptr;
        if (!m_syllables) m_syllables = std::make_unique<std::array<Code, 11172>>();
        Code& code = (*m_syllables)[c - kFirstSyllable];
        if (code[0] == 0) {
            std::string bytes;
            m_converter.Append(p, 3, bytes, Utf8CharLength);
            code = bytes.size() == 2 ? Code{bytes[0], bytes[1]} : Code{'\xFF', '\xFF'};
        }
        return code[0] == '\xFF' ? nullptr : code.data();
    }

    Converter m_converter;
    Scratch m_scratch;
    std::unique_ptr<std::array<Code, 11172>> m_syllables;  // from U+AC00, made when first asked
};

}  // namespace

std::string Utf8ToCp949(const std::string& utf8) {
    thread_local Cp949Encoder encoder;
    return encoder.Encode(utf8);
}

std::string Cp949ToUtf8(const std::string& cp949) {
    thread_local Cp949Decoder decoder;
    return decoder.Decode(cp949);
}

#include "os/cp949.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace {

// One conversion descriptor per thread and direction: iconv_t keeps shift state and must not
// be shared, and opening one costs more than converting a phone number.
class Converter {
  public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of in; each sequence the target cannot hold, and each byte that is not
    // valid in the source, becomes one "?". skip tells how many bytes such a sequence spans.
    // The text is built in the converter's buffer and handed over at its size: a converted
    // text is often kept (an order's menu and address parts stay in its record while it is
    // open), and one reserved for the longest possible result held half as much again as it
    // needed, a short one (a phone number) a heap block where the string itself had room.
    template <typename Skip>
    std::string Run(const std::string& in, Skip skip) {
        if (in.empty()) return {};
        if (m_cd == reinterpret_cast<iconv_t>(-1)) return std::string(in.size(), '?');
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        m_out.clear();
        m_out.reserve(in.size() * 3 / 2 + 8);

        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            m_out.append(buffer, dst - buffer);
            if (rc != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ: invalid or not representable; EINVAL: cut short at the end.
            std::size_t n = errno == EINVAL ? srcLeft : skip(src, srcLeft);
            src += n;
            srcLeft -= n;
            m_out.push_back('?');
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        m_out.append(buffer, dst - buffer);
        std::string out(m_out.data(), m_out.size());
        // A rare long text (a whole log, an export) does not stay with the thread.
        constexpr std::size_t kKeptBuffer = 64 * 1024;
        if (m_out.capacity() > kKeptBuffer) m_out = std::string();
        return out;
    }

  private:
    iconv_t m_cd;
    std::string m_out;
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

// A lead byte whose trail byte is not valid: drop the lead alone, so an ASCII byte after it
// (a quote, a separator) survives.
std::size_t Cp949InvalidLength(const char*, std::size_t) {
    return 1;
}

}  // namespace

std::string Utf8ToCp949(const std::string& utf8) {
    thread_local Converter converter("CP949", "UTF-8");
    return converter.Run(utf8, Utf8CharLength);
}

std::string Cp949ToUtf8(const std::string& cp949) {
    thread_local Converter converter("UTF-8", "CP949");
    return converter.Run(cp949, Cp949InvalidLength);
}

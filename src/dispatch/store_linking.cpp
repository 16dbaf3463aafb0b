/*
 * Orders UTF-8 keys by their UTF-16 code units and builds the number a store search sends. A
 * private reader yields one code unit per call, splitting code points above U+FFFF into a
 * surrogate pair. The comparison pulls units from both texts in step.
 */
#include "dispatch/store_linking.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "dispatch/dispatch_frame.h"

namespace {

// The UTF-16 code units of a UTF-8 text, one at a time. A byte that starts no well-formed
// sequence stands for itself, so that every text has an order.
class Utf16Units {
  public:
    explicit Utf16Units(std::string_view text) : m_text(text) {}

    bool Done() const { return m_pendingLow == 0 && m_at >= m_text.size(); }

    std::uint16_t Next() {
        // The low surrogate held back by the previous call comes out before any further byte is
        // read.
        if (m_pendingLow != 0) return std::exchange(m_pendingLow, 0);
        const std::uint32_t cp = NextCodePoint();
        if (cp < 0x10000) return static_cast<std::uint16_t>(cp);
        m_pendingLow = static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        // U+1F600 gives 0xF600 after the subtraction: high 0xD800+0x3D = 0xD83D now, low
        // 0xDC00+0x200 = 0xDE00 next.
        return static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10));
    }

  private:
    std::uint32_t NextCodePoint() {
        const auto byte = [this](std::size_t i) { return static_cast<unsigned char>(m_text[i]); };
        const unsigned char lead = byte(m_at);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        // A stray continuation byte or a lead of 0xF8 and above has length 0, so it falls through
        // to the single-byte return.
        bool wellFormed = length != 0 && m_at + length <= m_text.size();
        for (std::size_t i = 1; wellFormed && i < length; ++i)
            wellFormed = (byte(m_at + i) & 0xC0) == 0x80;
        if (!wellFormed || length == 1) return byte(m_at++);
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 or 4; E2 82
        // AC builds 0x20AC.
        std::uint32_t cp = lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(m_at + i) & 0x3F);
        m_at += length;
        return cp;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::uint16_t m_pendingLow = 0;
};

}  // namespace

bool Utf16Order::operator()(const std::string& a, const std::string& b) const {
    Utf16Units left(a), right(b);
    while (!left.Done() && !right.Done()) {
        const std::uint16_t l = left.Next(), r = right.Next();
        if (l != r) return l < r;
    }
    // On an equal prefix the shorter text sorts first; equal texts give false.
    return left.Done() && !right.Done();
}

std::string StoreSearchNumber(const std::string& bizNo) {
    // After trimming, dashes go first, then blanks: "123-45 67" becomes "1234567".
    return dispatch::WithoutChar(dispatch::WithoutChar(dispatch::Trimmed(bizNo), '-'), ' ');
}

#include "core/menu_text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ostream>

namespace {

// The tags, each coded as the byte of its place here plus one: 0x01 to 0x14.
constexpr std::array<std::string_view, 20> kTags = {
    "<orderlist>",   "</orderlist>", "<tr>",         "</tr>",       "<menu>",
    "</menu>",       "<menucount>",  "</menucount>", "<menuprice>", "</menuprice>",
    "<option>",      "</option>",    "<item>",       "</item>",     "<itemamount>",
    "</itemamount>", "<itemprice>",  "</itemprice>", "<package>",   "</package>"};
constexpr char kFirstCode = 0x01;
constexpr char kLastCode = kFirstCode + static_cast<char>(kTags.size()) - 1;
// Leads a text kept as it is: not a tag's code.
constexpr char kAsGiven = 0x1F;

constexpr bool IsCode(char c) {
    return c >= kFirstCode && c <= kLastCode;
}

constexpr std::size_t kShortestTag = 4;  // "<tr>"
constexpr std::size_t kLongestTag = 13;  // "</itemamount>"

// A tag's slot in kSlots: from its length and two of its letters, different for each tag.
constexpr std::size_t Slot(std::string_view tag) {
    return (tag.size() + 5 * static_cast<unsigned char>(tag[2]) +
            4 * static_cast<unsigned char>(tag[tag.size() - 2])) &
           31;
}

// The code of the tag of each slot, 0 for none.
constexpr std::array<char, 32> kSlots = [] {
    std::array<char, 32> slots{};
    for (std::size_t tag = 0; tag < kTags.size(); ++tag) {
        const std::string_view text = kTags[tag];
        if (text.size() < kShortestTag || text.size() > kLongestTag || slots[Slot(text)] != 0)
            throw "two tags share a slot";  // not a constant expression: the build stops
        slots[Slot(text)] = static_cast<char>(kFirstCode + tag);
    }
    return slots;
}();

// The tags as sixteen bytes each, zeros after the tag.
constexpr auto kPaddedTags = [] {
    std::array<std::array<char, 16>, kTags.size()> padded{};
    for (std::size_t tag = 0; tag < kTags.size(); ++tag)
        for (std::size_t i = 0; i < kTags[tag].size(); ++i) padded[tag][i] = kTags[tag][i];
    return padded;
}();

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// The high bit of each zero byte of the word, and perhaps of bytes after the first zero one:
// the lowest bit set is that of the first.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
    return (word - kOnes) & ~word & kHighs;
}

// The low `bytes` bytes of a word set (0 to 8).
constexpr std::uint64_t LowBytes(std::size_t bytes) {
    return bytes >= 8 ? ~0ull : (1ull << (8 * bytes)) - 1;
}

// The code of the tag that starts `text` (at its '<'), or 0 when none does: the text up to the
// first '>' is the tag of its slot, or none. Sixteen bytes of the text are looked at as two
// words where there are that many.
char TagAt(std::string_view text) {
    if (text.size() < 16) {
        const std::size_t window = text.size() < kLongestTag ? text.size() : kLongestTag;
        if (window < kShortestTag) return 0;
        std::size_t length = kShortestTag - 1;
        while (length < window && text[length - 1] != '>') ++length;
        if (text[length - 1] != '>' || length < kShortestTag) return 0;
        const std::string_view candidate = text.substr(0, length);
        const char code = kSlots[Slot(candidate)];
        return code != 0 && kTags[static_cast<std::size_t>(code - kFirstCode)] == candidate ? code
                                                                                            : 0;
    }
    std::uint64_t first, second;
    std::memcpy(&first, text.data(), sizeof first);
    std::memcpy(&second, text.data() + 8, sizeof second);
    const std::uint64_t closeFirst = ZeroBytes(first ^ ('>' * kOnes));
    const std::uint64_t closeSecond = ZeroBytes(second ^ ('>' * kOnes));
    const std::size_t length = closeFirst    ? std::countr_zero(closeFirst) / 8 + 1
                               : closeSecond ? 8 + std::countr_zero(closeSecond) / 8 + 1
                                             : 0;
    if (length < kShortestTag || length > kLongestTag) return 0;
    const char code = kSlots[Slot(text.substr(0, length))];
    if (code == 0) return 0;
    const auto& tag = kPaddedTags[static_cast<std::size_t>(code - kFirstCode)];
    std::uint64_t tagFirst, tagSecond;
    std::memcpy(&tagFirst, tag.data(), sizeof tagFirst);
    std::memcpy(&tagSecond, tag.data() + 8, sizeof tagSecond);
    const bool same = ((first ^ tagFirst) & LowBytes(length)) == 0 &&
                      ((second ^ tagSecond) & LowBytes(length > 8 ? length - 8 : 0)) == 0;
    return same ? code : 0;
}

// Whether one of the eight bytes of the word is below `bound` (at most 0x80).
constexpr bool HasByteBelow(std::uint64_t word, unsigned char bound) {
    return ((word - bound * kOnes) & ~word & kHighs) != 0;
}

// A text longer than this is coded in a buffer of its own, not in the thread's.
constexpr std::size_t kKeptBuffer = 64 * 1024;

// Whether the text holds a byte that reads as a code or as the mark of a text kept as given:
// eight bytes at a time are looked at for one below 0x20 first, as a menu holds none.
bool HoldsCodeBytes(std::string_view text) {
    auto isMarked = [](char c) { return IsCode(c) || c == kAsGiven; };
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        if (!HasByteBelow(word, 0x20)) continue;
        for (std::size_t i = at; i < at + 8; ++i)
            if (isMarked(text[i])) return true;
    }
    for (; at < text.size(); ++at)
        if (isMarked(text[at])) return true;
    return false;
}

}  // namespace

void MenuText::KeepAsGiven(std::string_view text) {
    if (text.empty()) {
        m_coded.clear();
        return;
    }
    std::string given;
    given.reserve(text.size() + 1);
    given.assign(1, kAsGiven).append(text);
    m_coded = given;
}

bool MenuText::KeptAsGiven() const noexcept {
    return !m_coded.empty() && m_coded.front() == kAsGiven;
}

void MenuText::Assign(std::string_view text) {
    // A byte that reads as a code: the text goes as it is, behind its mark.
    if (HoldsCodeBytes(text)) return KeepAsGiven(text);
    // Never longer than the text: each tag becomes one byte, every other byte stays. Built in a
    // buffer of the thread's (a menu is a few kilobytes).
    thread_local std::string buffer;
    std::string longer;
    std::string& room = text.size() <= kKeptBuffer ? buffer : longer;
    if (room.size() < text.size()) room.resize(text.size());
    char* const first = room.data();
    char* out = first;
    const char* in = text.data();
    const char* const end = in + text.size();
    while (in < end) {
        // The bytes before the next '<', eight at a time: each word is written whole (the
        // output is never ahead of the text), and both move on by what comes before its '<'.
        bool atLessThan = false;
        while (!atLessThan && end - in >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in, sizeof word);
            std::memcpy(out, &word, sizeof word);
            const std::uint64_t found = ZeroBytes(word ^ ('<' * kOnes));
            const std::size_t before = found ? std::countr_zero(found) / 8 : sizeof word;
            in += before;
            out += before;
            atLessThan = found != 0;
        }
        while (!atLessThan && in < end) {
            atLessThan = *in == '<';
            if (!atLessThan) *out++ = *in++;
        }
        if (!atLessThan) break;
        const char code = TagAt(std::string_view(in, static_cast<std::size_t>(end - in)));
        *out++ = code ? code : '<';
        in += code ? kTags[static_cast<std::size_t>(code - kFirstCode)].size() : 1;
    }
    m_coded = std::string_view(first, static_cast<std::size_t>(out - first));
}

std::string MenuText::str() const {
    const std::string_view coded = m_coded.view();
    if (KeptAsGiven()) return std::string(coded.substr(1));
    // Each tag is copied as sixteen bytes (a tag and the zeros after it), in a buffer of the
    // thread's with room for the last one, and the text handed over at its size.
    std::size_t size = coded.size();
    for (const char c : coded)
        if (IsCode(c)) size += kTags[static_cast<std::size_t>(c - kFirstCode)].size() - 1;
    thread_local std::string buffer;
    std::string longer;
    std::string& room = size <= kKeptBuffer ? buffer : longer;
    if (room.size() < size + 16) room.resize(size + 16);
    char* out = room.data();
    for (const char c : coded) {
        if (IsCode(c)) {
            const auto tag = static_cast<std::size_t>(c - kFirstCode);
            std::memcpy(out, kPaddedTags[tag].data(), 16);
            out += kTags[tag].size();
        } else {
            *out++ = c;
        }
    }
    return std::string(room.data(), size);
}

std::string& operator+=(std::string& to, const MenuText& menu) {
    return to += menu.str();
}

std::ostream& operator<<(std::ostream& out, const MenuText& menu) {
    return out << menu.str();
}

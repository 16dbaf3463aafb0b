#include "core/menu_text.h"

#include <array>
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

// The code of the tag that starts `text` (at its '<'), or 0 when none does: the text up to the
// first '>' is the tag of its slot, or none.
char TagAt(std::string_view text) {
    const std::size_t window = text.size() < kLongestTag ? text.size() : kLongestTag;
    if (window < kShortestTag) return 0;
    std::size_t length = kShortestTag - 1;
    while (length < window && text[length - 1] != '>') ++length;
    if (text[length - 1] != '>' || length < kShortestTag) return 0;
    const std::string_view candidate = text.substr(0, length);
    const char code = kSlots[Slot(candidate)];
    return code != 0 && kTags[static_cast<std::size_t>(code - kFirstCode)] == candidate ? code : 0;
}

// Whether the text holds a byte that reads as a code or as the mark of a text kept as given:
// eight bytes at a time are looked at for one below 0x20 first, as a menu holds none.
bool HoldsCodeBytes(std::string_view text) {
    auto isMarked = [](char c) { return IsCode(c) || c == kAsGiven; };
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
        if (((word - 0x20 * kOnes) & ~word & kHighs) == 0) continue;  // no byte below 0x20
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
    // Never longer than the text: each tag becomes one byte, every other byte stays.
    std::string coded(text.size(), '\0');
    char* out = coded.data();
    for (std::size_t at = 0; at < text.size();) {
        const void* found = std::memchr(text.data() + at, '<', text.size() - at);
        const std::size_t lt =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                  : text.size();
        std::memcpy(out, text.data() + at, lt - at);
        out += lt - at;
        if (lt == text.size()) break;
        if (const char code = TagAt(text.substr(lt))) {
            *out++ = code;
            at = lt + kTags[static_cast<std::size_t>(code - kFirstCode)].size();
        } else {
            *out++ = '<';
            at = lt + 1;
        }
    }
    m_coded = std::string_view(coded.data(), static_cast<std::size_t>(out - coded.data()));
}

std::string MenuText::str() const {
    const std::string_view coded = m_coded.view();
    if (KeptAsGiven()) return std::string(coded.substr(1));
    std::size_t size = coded.size();
    for (const char c : coded)
        if (IsCode(c)) size += kTags[static_cast<std::size_t>(c - kFirstCode)].size() - 1;
    std::string text(size, '\0');
    char* out = text.data();
    for (const char c : coded) {
        if (IsCode(c)) {
            const std::string_view tag = kTags[static_cast<std::size_t>(c - kFirstCode)];
            std::memcpy(out, tag.data(), tag.size());
            out += tag.size();
        } else {
            *out++ = c;
        }
    }
    return text;
}

std::string& operator+=(std::string& to, const MenuText& menu) {
    return to += menu.str();
}

std::ostream& operator<<(std::ostream& out, const MenuText& menu) {
    return out << menu.str();
}

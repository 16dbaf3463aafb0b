#include "core/menu_text.h"

#include <array>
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

constexpr std::size_t kLongestTag = [] {
    std::size_t longest = 0;
    for (std::string_view tag : kTags) longest = tag.size() > longest ? tag.size() : longest;
    return longest;
}();

// The code of the tag that starts `text` (at its '<'), or 0 when none does. A tag is known by
// its length and its bytes: at most five tags share a length.
char TagAt(std::string_view text) {
    const std::size_t window = text.size() < kLongestTag ? text.size() : kLongestTag;
    const void* close = std::memchr(text.data(), '>', window);
    if (!close) return 0;
    const auto length = static_cast<std::size_t>(static_cast<const char*>(close) - text.data()) + 1;
    for (std::size_t tag = 0; tag < kTags.size(); ++tag)
        if (kTags[tag].size() == length && std::memcmp(kTags[tag].data(), text.data(), length) == 0)
            return static_cast<char>(kFirstCode + tag);
    return 0;
}

// Whether the text holds a byte that reads as a code or as the mark of a text kept as given.
bool HoldsCodeBytes(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= static_cast<unsigned char>(kAsGiven) &&
            (IsCode(c) || c == kAsGiven))
            return true;
    return false;
}

}  // namespace

void MenuText::Assign(std::string_view text) {
    if (HoldsCodeBytes(text)) {
        // A byte that reads as a code: the text goes as it is, behind its mark.
        std::string given;
        given.reserve(text.size() + 1);
        given.assign(1, kAsGiven).append(text);
        m_coded = given;
        return;
    }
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
    if (!coded.empty() && coded.front() == kAsGiven) return std::string(coded.substr(1));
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

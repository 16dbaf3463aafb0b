#include "core/menu_text.h"

#include <array>
#include <ostream>

namespace {

// The tags, each coded as the byte of its place here plus one: 0x01 to 0x14.
constexpr std::array<std::string_view, 20> kTags = {
    "<orderlist>",  "</orderlist>", "<tr>",        "</tr>",        "<menu>",
    "</menu>",      "<menucount>",  "</menucount>", "<menuprice>",  "</menuprice>",
    "<option>",     "</option>",    "<item>",      "</item>",      "<itemamount>",
    "</itemamount>", "<itemprice>", "</itemprice>", "<package>",    "</package>"};
constexpr char kFirstCode = 0x01;
constexpr char kLastCode = kFirstCode + static_cast<char>(kTags.size()) - 1;
// Leads a text kept as it is: not a tag's code.
constexpr char kAsGiven = 0x1F;

bool IsCode(char c) { return c >= kFirstCode && c <= kLastCode; }

}  // namespace

void MenuText::Assign(std::string_view text) {
    std::string coded;
    coded.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (IsCode(c) || c == kAsGiven) {
            // A byte that reads as a code: the text goes as it is, behind its mark.
            coded.assign(1, kAsGiven).append(text);
            break;
        }
        if (c == '<') {
            const std::string_view rest = text.substr(at);
            std::size_t tag = 0;
            while (tag < kTags.size() && !rest.starts_with(kTags[tag])) ++tag;
            if (tag < kTags.size()) {
                coded += static_cast<char>(kFirstCode + tag);
                at += kTags[tag].size();
                continue;
            }
        }
        coded += c;
        ++at;
    }
    m_coded = coded;
}

std::string MenuText::str() const {
    const std::string_view coded = m_coded.view();
    if (!coded.empty() && coded.front() == kAsGiven) return std::string(coded.substr(1));
    std::string text;
    text.reserve(coded.size() * 3);
    for (const char c : coded) {
        if (IsCode(c))
            text += kTags[static_cast<std::size_t>(c - kFirstCode)];
        else
            text += c;
    }
    return text;
}

std::string& operator+=(std::string& to, const MenuText& menu) { return to += menu.str(); }

std::ostream& operator<<(std::ostream& out, const MenuText& menu) { return out << menu.str(); }

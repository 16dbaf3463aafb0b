/*
 * Writes and reads values wrapped as <name>value</name>. AppendTag escapes &, < and > in the
 * value; TaggedValue finds the first opening tag and the first matching closing tag after it, then
 * undoes those three escapes. Tags do not nest: a same-named tag inside a value ends it early.
 */
#include "core/tagged_text.h"

namespace {

std::string Unescape(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] == '&') {
            // compare reads only up to the string's end, so a trailing "&am" matches nothing and
            // is copied as is; "a&amp;b" becomes "a&b", while "&quot;" stays literal.
            if (value.compare(i, 5, "&amp;") == 0) {
                out += '&';
                i += 5;
                continue;
            }
            if (value.compare(i, 4, "&lt;") == 0) {
                out += '<';
                i += 4;
                continue;
            }
            if (value.compare(i, 4, "&gt;") == 0) {
                out += '>';
                i += 4;
                continue;
            }
        }
        out += value[i++];
    }
    return out;
}

}  // namespace

std::string TaggedValue(const std::string& text, const std::string& name) {
    const std::string open = "<" + name + ">";
    std::size_t start = text.find(open);
    // A missing tag and an empty value both give "".
    if (start == std::string::npos) return "";
    start += open.size();
    std::size_t end = text.find("</" + name + ">", start);
    if (end == std::string::npos) return "";
    return Unescape(text.substr(start, end - start));
}

void AppendTag(std::string& out, const std::string& name, const std::string& value) {
    out += '<';
    out += name;
    out += '>';
    for (char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    out += "</";
    out += name;
    out += '>';
}

bool FindTaggedValue(const std::string& text, const std::string& name, std::string& value) {
    // True once the opening tag exists, even when no closing tag follows and the value comes back
    // "".
    if (text.find("<" + name + ">") == std::string::npos) return false;
    value = TaggedValue(text, name);
    return true;
}

#pragma once
// The log's masks as they were before they built their text in one pass: each masked value
// replaced in place with std::string::replace, which moves the rest of the text at every
// value, so that a reply of many masked values costs the square of its length. Kept for the
// test that shows the one-pass masks write the same text (tests/core/log_mask_identity_test.cpp)
// and for the benchmark that compares the two (bench/log_mask.cpp). Which members a mask takes,
// which names a [RECV] line shows and which values show as codes are asked of the program's own
// functions (the Probe* below), which the change left as they were: only the walks are
// today's copies of the earlier ones.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/log_mask.h"

namespace log_mask_before {

constexpr std::string_view kMasked = "***";

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline std::size_t StringEnd(const std::string& text, std::size_t open) {
    std::size_t i = open + 1;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    return std::min(i, text.size());
}

template <class Visit>
void WalkJsonMembers(std::string& text, const Visit& visit) {
    std::size_t i = 0;
    while ((i = text.find('"', i)) != std::string::npos) {
        const std::size_t close = StringEnd(text, i);
        if (close == text.size()) return;
        std::size_t j = close + 1;
        while (j < text.size() && IsBlank(text[j])) ++j;
        if (j == text.size() || text[j] != ':') {
            i = close + 1;
            continue;
        }
        const std::string name(text, i + 1, close - i - 1);
        ++j;
        while (j < text.size() && IsBlank(text[j])) ++j;
        if (j == text.size() || text[j] == '{' || text[j] == '[') {
            i = j;
            continue;
        }
        if (text[j] == '"') {
            const std::size_t end = visit(name, j + 1, StringEnd(text, j));
            i = end + 1;
            continue;
        }
        std::size_t end = j;
        while (end < text.size() && text[end] != ',' && text[end] != '}' && text[end] != ']' &&
               !IsBlank(text[end]))
            ++end;
        i = visit(name, j, end);
    }
}

template <class Masked>
void MaskJsonMembers(std::string& text, const Masked& masked) {
    WalkJsonMembers(text, [&](const std::string& name, std::size_t start, std::size_t end) {
        const std::string_view value(text.data() + start, end - start);
        if (!masked(name) || value.empty() || value == "null") return end;
        text.replace(start, end - start, kMasked);
        return start + kMasked.size();
    });
}

template <class Masked>
void MaskFormPairs(std::string& text, const Masked& masked) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("&?", start);
        if (end == std::string::npos) end = text.size();
        const std::size_t equals = text.find('=', start);
        if (equals < end && end > equals + 1 &&
            masked(std::string_view(text.data() + start, equals - start))) {
            text.replace(equals + 1, end - equals - 1, kMasked);
            end = equals + 1 + kMasked.size();
        }
        start = end + 1;
    }
}

template <class Masked>
void MaskTaggedElements(std::string& text, const Masked& masked) {
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string::npos) {
        const std::size_t close = text.find('>', i);
        if (close == std::string::npos) return;
        const std::string name(text, i + 1, close - i - 1);
        const std::size_t start = close + 1;
        if (name.empty() || name[0] == '/' || !masked(name)) {
            i = start;
            continue;
        }
        const std::size_t end = std::min(text.find("</" + name + ">", start), text.size());
        if (end > start) text.replace(start, end - start, kMasked);
        i = start + (end > start ? kMasked.size() : 0);
    }
}

template <class Masked>
std::string MaskMembersWhere(std::string text, const Masked& masked) {
    MaskJsonMembers(text, masked);
    MaskTaggedElements(text, masked);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] != '{' && text[first] != '[')
        MaskFormPairs(text, masked);
    return text;
}

// Whether MaskPersonalData takes the member `name`: asked of it with the member alone, whose
// value it masks. The names it takes are plain names; one with a quote or a backslash is
// taken by none.
inline bool ProbePersonal(std::string_view name) {
    if (name.find_first_of("\"\\") != std::string_view::npos) return false;
    const std::string quoted = "{\"" + std::string(name) + "\":";
    return ::MaskPersonalData(quoted + "\"v\"}") == quoted + "\"***\"}";
}

inline std::string MaskMembers(std::string text, std::initializer_list<std::string_view> names) {
    return MaskMembersWhere(std::move(text), [&](std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    });
}

inline std::string MaskPersonalData(std::string text) {
    return MaskMembersWhere(std::move(text), ProbePersonal);
}

// Whether a [RECV] line shows a member's name: asked of a JSON reply with the member alone
// (null stays, the name shows or is "***"). A tagged reply's names hold no quote.
inline bool ProbeShowsAsName(const std::string& name) {
    if (name.find_first_of("\"\\") != std::string::npos) return false;
    const std::string member = "{\"" + name + "\":null}";
    return ReceivedForLog(member, "00") == member;
}

// Whether a [RECV] line shows `value` of the member `name`: a shown member's value that shows
// as a code, asked of a JSON reply with the member alone. A value with a quote or a backslash
// is no code.
inline bool ProbeShowsValue(const std::string& name, std::string_view value) {
    if (value.find_first_of("\"\\") != std::string_view::npos ||
        name.find_first_of("\"\\") != std::string::npos)
        return false;
    const std::string member = "{\"" + name + "\":\"" + std::string(value) + "\"}";
    const std::string shown = ReceivedForLog(member, "00");
    return shown.size() >= value.size() + 2 &&
           shown.compare(shown.size() - value.size() - 2, value.size() + 2,
                         std::string(value) + "\"}") == 0;
}

// The tagged reply's mask, its names and values asked of `showsAsName` and `showsValue`.
inline std::string MaskTaggedReply(
    std::string text, const std::function<bool(const std::string&)>& showsAsName = ProbeShowsAsName,
    const std::function<bool(const std::string&, std::string_view)>& showsValue = ProbeShowsValue) {
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string::npos) {
        std::size_t close = text.find('>', i);
        if (close == std::string::npos) break;
        const bool closing = close > i + 1 && text[i + 1] == '/';
        const std::size_t nameAt = i + (closing ? 2 : 1);
        const std::string name(text, nameAt, close - nameAt);
        if (!name.empty() && !showsAsName(name)) {
            text.replace(nameAt, name.size(), kMasked);
            close = nameAt + kMasked.size();
        }
        const std::size_t start = close + 1;
        const std::size_t end = std::min(text.find('<', start), text.size());
        if (name.empty() || closing || end == start ||
            showsValue(name, std::string_view(text).substr(start, end - start))) {
            i = start;
            continue;
        }
        text.replace(start, end - start, kMasked);
        i = start + kMasked.size();
    }
    return text;
}

// core/settings.h's MaskSecrets as it was.
inline std::string MaskSecrets(std::string text, std::initializer_list<std::string> secrets) {
    for (const auto& secret : secrets) {
        if (secret.empty()) continue;
        for (size_t pos = text.find(secret); pos != std::string::npos;
             pos = text.find(secret, pos + 3))
            text.replace(pos, secret.size(), "***");
    }
    return text;
}

}  // namespace log_mask_before

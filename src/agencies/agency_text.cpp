#include "agencies/agency_text.h"

#include <limits>

#include "core/json.h"
#include "dispatch/dispatch_frame.h"
#include "platform/platform_server.h"

namespace agencies {

void JsonText::Name(std::string_view name) {
    if (!m_members.empty()) m_members += ',';
    m_members += '"';
    m_members += name;
    m_members += '"';
    m_members += m_colon;
}

JsonText& JsonText::Text(std::string_view name, const std::string& value) {
    Name(name);
    m_members += '"';
    m_members += JsonQuote(value);
    m_members += '"';
    return *this;
}

JsonText& JsonText::TextIfSet(std::string_view name, const std::string& value) {
    return value.empty() ? *this : Text(name, value);
}

JsonText& JsonText::Number(std::string_view name, std::int64_t value) {
    Name(name);
    m_members += std::to_string(value);
    return *this;
}

JsonText& JsonText::QuotedNumber(std::string_view name, std::int64_t value) {
    Name(name);
    m_members += '"';
    m_members += std::to_string(value);
    m_members += '"';
    return *this;
}

JsonText& JsonText::Object(std::string_view name, const JsonText& object) {
    Name(name);
    m_members += object.Str();
    return *this;
}

int LeadingNumber(std::string_view text) {
    return dispatch::ToInt(text);
}

std::optional<int> AmountOf(std::string_view text) {
    const std::string trimmed = Trimmed(text);
    std::string_view rest = trimmed;
    if (rest.empty()) return 0;
    const bool negative = rest.front() == '-';
    if (negative) rest.remove_prefix(1);
    auto digit = [](char c) { return c >= '0' && c <= '9'; };

    long long value = 0;
    int groupDigits = 0;   // digits since the start or the last comma
    bool grouped = false;  // a comma was read
    std::size_t i = 0;
    for (; i < rest.size() && rest[i] != '.'; ++i) {
        const char c = rest[i];
        if (c == ',') {
            // Each comma closes a group: the first of one to three digits, the others of three.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
            continue;
        }
        if (!digit(c)) return std::nullopt;
        ++groupDigits;
        value = value * 10 + (c - '0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (groupDigits == 0 || (grouped && groupDigits != 3)) return std::nullopt;
    // The fraction is cut, but it must be digits.
    for (++i; i < rest.size(); ++i)
        if (!digit(rest[i])) return std::nullopt;

    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

std::string Trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string JoinedDetail(const std::string& detail1, const std::string& detail2) {
    return Trimmed(detail1 + " " + detail2);
}

std::string Replaced(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

const Json::Value* PresentMember(const Json::Value& holder, const char* name) {
    if (holder.isNull()) return nullptr;
    if (!holder.isObject()) throw JsonDecodeError("", "not an object");
    const Json::Value* member = holder.find(name, name + std::char_traits<char>::length(name));
    return member && !member->isNull() ? member : nullptr;
}

bool ReadIfPresent(const Json::Value& holder, const char* name, std::string& out) {
    if (!PresentMember(holder, name)) return false;
    out = RequireString(holder, name);
    return true;
}

int RequireNumberText(const Json::Value& holder, const char* name) {
    return LeadingNumber(RequireString(holder, name));
}

int RequireAmountText(const Json::Value& holder, const char* name) {
    const std::optional<int> amount = AmountOf(RequireString(holder, name));
    if (!amount) throw JsonDecodeError(name, "not an amount");
    return *amount;
}

std::string RequestStamp() {
    return MakeTraceNo();
}

}  // namespace agencies

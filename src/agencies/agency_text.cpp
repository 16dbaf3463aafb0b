/*
 * Builds and reads the text that agency requests and replies carry. JsonText accumulates object
 * members into one string, writing its current comma before every member but the first and its
 * current colon after each name, so Colon and Comma must be set before the members they should
 * affect. FormText builds a form body twice, once encoded for sending and once as shown. The free
 * functions parse amounts written with thousands separators and pull typed members out of parsed
 * JSON, throwing JsonDecodeError on the wrong shape. They also map between pay types, payment
 * codes and pay classes.
 */
#include "agencies/agency_text.h"

#include <cmath>
#include <limits>

#include "core/json.h"
#include "core/text.h"
#include "dispatch/dispatch_frame.h"
#include "os/cp949.h"
#include "platform/platform_server.h"

namespace agencies {

JsonText& JsonText::Colon(std::string_view colon) {
    m_colon = colon;
    return *this;
}

JsonText& JsonText::Comma(std::string_view comma) {
    m_comma = comma;
    return *this;
}

// Every member writer starts here. With Colon(":") and Comma(", "), Number("a", 1) then
// Number("b", 2) give "a":1, "b":2.
void JsonText::Name(std::string_view name) {
    if (!m_members.empty()) m_members += m_comma;
    m_members += '"';
    m_members += name;
    m_members += '"';
    m_members += m_colon;
}

JsonText& JsonText::Text(std::string_view name, const std::string& value) {
    Name(name);
    m_members += '"';
    // Only the value goes through JsonQuote; the name is written raw, so names must not need
    // escaping.
    m_members += JsonQuote(value);
    m_members += '"';
    return *this;
}

JsonText& JsonText::TextIfSet(std::string_view name, const std::string& value) {
    // An empty value omits the member entirely, including its leading comma.
    return value.empty() ? *this : Text(name, value);
}

JsonText& JsonText::Number(std::string_view name, std::int64_t value) {
    Name(name);
    m_members += std::to_string(value);
    return *this;
}

// The number is written inside quotes, so 1500 appears as "1500" and reads as a string.
JsonText& JsonText::QuotedNumber(std::string_view name, std::int64_t value) {
    Name(name);
    m_members += '"';
    m_members += std::to_string(value);
    m_members += '"';
    return *this;
}

JsonText& JsonText::Object(std::string_view name, const JsonText& object) {
    Name(name);
    // The nested builder's text is inserted as is, so its own colon and comma settings apply
    // inside it.
    m_members += object.Str();
    return *this;
}

JsonText& JsonText::Null(std::string_view name) {
    return Raw(name, "null");
}

JsonText& JsonText::Raw(std::string_view name, std::string_view json) {
    Name(name);
    // The json text is not checked; Null writes the literal null through this path.
    m_members += json;
    return *this;
}

std::string UrlEncoded(const std::string& value, Charset charset) {
    // With Cp949 the UTF-8 text is converted to that code page before percent-encoding; any other
    // charset encodes the bytes as given.
    return UrlEncode(charset == Charset::Cp949 ? Utf8ToCp949(value) : value);
}

std::string PathEncoded(const std::string& value) {
    return UrlPathEncode(value);
}

void FormText::Add(std::string_view name, const std::string& sent, const std::string& shown) {
    // Both texts get the same separator and unencoded name; only the values differ.
    for (std::string* text : {&m_sent, &m_shown}) {
        if (!text->empty()) *text += '&';
        *text += name;
        *text += '=';
    }
    m_sent += sent;
    m_shown += shown;
}

FormText& FormText::Pair(std::string_view name, const std::string& value) {
    const std::string encoded = UrlEncoded(value, m_charset);
    Add(name, encoded, encoded);
    return *this;
}

FormText& FormText::Number(std::string_view name, std::int64_t value) {
    const std::string text = std::to_string(value);
    Add(name, text, text);
    return *this;
}

FormText& FormText::JsonPair(std::string_view name, const JsonText& value) {
    const std::string json = value.Str();
    // The sent copy is URL-encoded in the form's charset, while the shown copy keeps the raw JSON.
    Add(name, UrlEncoded(json, m_charset), json);
    return *this;
}

int LeadingNumber(std::string_view text) {
    return dispatch::ToInt(text);
}

// Blank or all-space text reads as 0. "1,234,567" gives 1234567 and "-1,500.75" gives -1500, while
// ",123", "1234,567" and "12,34" fail on the grouping.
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
        // The bound is one past INT_MAX so that "-2147483648" survives until the sign is applied;
        // the range check below then rejects "2147483648".
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    // This also rejects text with no whole digits, such as "-" or ".5", and a last group of other
    // than three digits after a comma.
    if (groupDigits == 0 || (grouped && groupDigits != 3)) return std::nullopt;
    // The fraction is cut, but it must be digits.
    for (++i; i < rest.size(); ++i)
        if (!digit(rest[i])) return std::nullopt;

    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

std::string JoinedDetail(const std::string& detail1, const std::string& detail2) {
    // The parts are joined with one space and then trimmed, so an empty part leaves no stray
    // space: ("", "Apt 3") gives "Apt 3".
    return Trimmed(detail1 + " " + detail2);
}

std::string Replaced(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

const Json::Value* PresentMember(const Json::Value& holder, const char* name) {
    // A null holder means absent, not an error, but any other non-object holder throws. A member
    // holding JSON null also counts as absent.
    if (holder.isNull()) return nullptr;
    if (!holder.isObject()) throw JsonDecodeError("", "not an object");
    const Json::Value* member = holder.find(name, name + std::char_traits<char>::length(name));
    return member && !member->isNull() ? member : nullptr;
}

bool ReadIfPresent(const Json::Value& holder, const char* name, std::string& out) {
    if (!PresentMember(holder, name)) return false;
    // out is left untouched when the member is absent or null.
    out = RequireString(holder, name);
    return true;
}

int RequireNumberText(const Json::Value& holder, const char* name) {
    return dispatch::PeerInt(RequireString(holder, name));
}

int RequireAmountText(const Json::Value& holder, const char* name) {
    const std::optional<int> amount = AmountOf(RequireString(holder, name));
    // Goes through AmountOf, so an empty or blank string reads as 0 instead of failing.
    if (!amount) throw JsonDecodeError(name, "not an amount");
    return *amount;
}

std::string IntegralOrString(const Json::Value& holder, const char* name) {
    const Json::Value* member = PresentMember(holder, name);
    if (!member) throw JsonDecodeError(name, "missing");
    if (member->isString()) return member->asString();
    // A whole value within int, however it is written ("7", "7.0", "7e0").
    if (member->isInt()) return std::to_string(member->asInt());
    throw JsonDecodeError(name, "not an integer or a string");
}

int WholeNumberOrZero(const Json::Value& holder, const char* name) {
    const Json::Value* member = PresentMember(holder, name);
    if (!member) return 0;
    // Booleans count as 1 or 0. Other numbers are truncated toward zero, so 2.9 gives 2 and -2.9
    // gives -2, and a value outside int throws.
    if (member->isBool()) return member->asBool() ? 1 : 0;
    if (!member->isNumeric()) throw JsonDecodeError(name, "not a number");
    const double whole = std::trunc(member->asDouble());
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
        throw JsonDecodeError(name, "beyond int");
    return static_cast<int>(whole);
}

std::vector<std::reference_wrapper<const Json::Value>> ElementsOf(const Json::Value& value) {
    std::vector<std::reference_wrapper<const Json::Value>> elements;
    // Scalars and null give an empty list; an object yields its member values.
    if (!value.isArray() && !value.isObject()) return elements;
    elements.reserve(value.size());
    for (const Json::Value& element : value) elements.emplace_back(element);
    return elements;
}

Json::Value ParsedMember(const Json::Value& holder, const char* name) {
    Json::Value parsed;
    // The member has to be a string holding JSON, which is parsed into a fresh value.
    ParseJson(RequireString(holder, name), parsed);
    return parsed;
}

std::string UnquoteListedArrays(std::string text) {
    // Each pass keeps one character of every occurrence of the pair and drops the other; dropAt 0
    // drops the first. The order matters: {"a":"[\"x\"]"} becomes {"a":[\"x\"]"}, then
    // {"a":[\"x\"]}, then {"a":["x"]}. The last pass unescapes quotes throughout the text.
    auto removeAll = [&text](std::string_view pair, std::size_t dropAt) {
        std::string out;
        out.reserve(text.size());
        std::size_t from = 0;
        for (std::size_t at; (at = text.find(pair, from)) != std::string::npos;
             from = at + pair.size()) {
            out.append(text, from, at - from);
            out.append(pair.substr(dropAt == 0 ? 1 : 0, 1));
        }
        out.append(text, from);
        text = std::move(out);
    };
    removeAll("\"[", 0);
    removeAll("]\"", 1);
    removeAll("\\\"", 0);
    return text;
}

// For example, pay type 1 gives code 0 and 3 gives code 2, and 0 or any negative value also gives
// 2.
int PaymentCodeOfPayType(int payType) {
    // Compared before the subtraction: the pay type comes from the order's texts, and the
    // least int has no predecessor.
    return payType < 1 ? 2 : payType - 1;
}

int PayClassOfPaymentCode(int code) {
    // Code 2 maps to class 0. Any other code maps to one more than itself, passed through
    // CheckedAmount and PeerInt, so code 0 gives class 1 and code 1 gives class 2.
    return code == 2 ? 0 : dispatch::PeerInt(CheckedAmount(code) + 1);
}

std::string RequestStamp() {
    return MakeTraceNo();
}

std::string LongRequestStamp() {
    return MakeLongTraceNo();
}

}  // namespace agencies

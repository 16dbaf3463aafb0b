/*
 * Strict readers of a reply's members, built on one lookup and one refusal. Find returns a member
 * or nullptr: a null holder and a member holding null both count as absent, and any other
 * non-object holder throws at once. The Require readers turn absence into a refusal, the OrZero
 * and Optional readers into a default, and each then checks the member's type. Every wrong type
 * goes through Refuse, which throws JsonDecodeError naming the member and what stood there.
 * JsonQuote is apart from these: it escapes text for a JSON string.
 */
#include "core/json.h"

#include <cmath>

namespace {

// The words a refusal uses for what it found; integer, unsigned and real values all read as "a
// number", so a message never tells them apart.
const char* TypeName(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue:
            return "null";
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            return "a number";
        case Json::stringValue:
            return "a string";
        case Json::booleanValue:
            return "a boolean";
        case Json::arrayValue:
            return "an array";
        case Json::objectValue:
            return "an object";
    }
    // Reached only by a type value outside the enumeration.
    return "unknown";
}

// The member, or nullptr when the holder has none (a null holder has none).
const Json::Value* Find(const Json::Value& v, const char* name) {
    if (v.isNull()) return nullptr;
    if (!v.isObject())
        throw JsonDecodeError("", std::string("holder of \"") + name + "\" is " + TypeName(v));
    // Found by pointer range, so the name's length is counted once here; a member holding null is
    // dropped next, so "x": null reads as missing for every reader.
    const Json::Value* member = v.find(name, name + std::char_traits<char>::length(name));
    return member && !member->isNull() ? member : nullptr;
}

// Never returns; a null `found` reads as "nothing", e.g. "\"price\": expected a number, found
// nothing".
[[noreturn]] void Refuse(const char* name, const char* expected, const Json::Value* found) {
    throw JsonDecodeError(name, std::string("expected ") + expected + ", found " +
                                    (found ? TypeName(*found) : "nothing"));
}

const Json::Value& Require(const Json::Value& v, const char* name, const char* expected) {
    const Json::Value* member = Find(v, name);
    // Passes the null member on, so the message ends "found nothing".
    if (!member) Refuse(name, expected, member);
    return *member;
}

std::int64_t ToInt(const Json::Value& value, const char* name) {
    constexpr const char* kExpected = "a whole number";
    if (value.isInt64()) return value.asInt64();
    // A whole double in range passes isInt64(); what is left is a fraction, a number beyond
    // 64 bits, or not a number at all.
    if (value.isNumeric() && !value.isBool())
        throw JsonDecodeError(name, "expected a whole number, found " + value.asString());
    // Strings, booleans, arrays and objects end here, named by TypeName.
    Refuse(name, kExpected, &value);
}

}  // namespace

// An empty member (Find refusing the holder itself) leaves the problem as the whole message;
// otherwise it is prefixed with the quoted name.
JsonDecodeError::JsonDecodeError(const std::string& member, const std::string& problem)
    : std::runtime_error(member.empty() ? problem : "\"" + member + "\": " + problem),
      m_member(member) {}

std::string RequireString(const Json::Value& v, const char* name) {
    const Json::Value& member = Require(v, name, "a string");
    if (!member.isString()) Refuse(name, "a string", &member);
    return member.asString();
}

std::string OptionalString(const Json::Value& v, const char* name) {
    const Json::Value* member = Find(v, name);
    if (!member) return {};
    if (!member->isString()) Refuse(name, "a string", member);
    return member->asString();
}

double RequireNumber(const Json::Value& v, const char* name) {
    const Json::Value& member = Require(v, name, "a number");
    // A boolean is refused here even where the library could read it as a number.
    if (!member.isNumeric() || member.isBool()) Refuse(name, "a number", &member);
    return member.asDouble();
}

double NumberOrZero(const Json::Value& v, const char* name) {
    const Json::Value* member = Find(v, name);
    if (!member) return 0;
    if (!member->isNumeric() || member->isBool()) Refuse(name, "a number", member);
    return member->asDouble();
}

std::int64_t RequireInt(const Json::Value& v, const char* name) {
    return ToInt(Require(v, name, "a whole number"), name);
}

std::int64_t IntOrZero(const Json::Value& v, const char* name) {
    const Json::Value* member = Find(v, name);
    return member ? ToInt(*member, name) : 0;
}

bool RequireBool(const Json::Value& v, const char* name) {
    const Json::Value& member = Require(v, name, "a boolean");
    if (!member.isBool()) Refuse(name, "a boolean", &member);
    return member.asBool();
}

const Json::Value& RequireObject(const Json::Value& v, const char* name) {
    const Json::Value& member = Require(v, name, "an object");
    if (!member.isObject()) Refuse(name, "an object", &member);
    return member;
}

std::vector<std::reference_wrapper<const Json::Value>> Elements(const Json::Value& v,
                                                                const char* name) {
    std::vector<std::reference_wrapper<const Json::Value>> elements;
    const Json::Value* member = Find(v, name);
    if (!member) return elements;
    // An object's member values are taken as the elements too.
    if (!member->isArray() && !member->isObject()) Refuse(name, "an array or object", member);
    elements.reserve(member->size());
    // Each element is held by reference into v, so the vector must not outlive the reply.
    for (const Json::Value& element : *member) elements.emplace_back(element);
    return elements;
}

std::string JsonQuote(const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    // Read as unsigned so UTF-8 bytes (0x80 and up) stay above 0x20 and pass unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kDigits[c >> 4]);
                    out.push_back(kDigits[c & 0x0F]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out;
}

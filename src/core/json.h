#pragma once
#include <json/value.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Strict reads of a reply's members. jsoncpp's asString() and asInt() convert silently (a
// number becomes its text, a missing member "" or 0), which hides a peer that changed its
// reply; these refuse every value of the wrong type with one exception that the clients
// catch and turn into their failure code.
//
// `v` is the object that holds the member. A null value reads as an object without members
// (ParseJson leaves a text that is not JSON null); any other non-object is refused.
class JsonDecodeError : public std::runtime_error {
  public:
    JsonDecodeError(const std::string& member, const std::string& problem);
    // The member that was refused, "" when the holder itself was not an object.
    const std::string& Member() const { return m_member; }

  private:
    std::string m_member;
};

// A string member; absence, null and every other type are refused.
std::string RequireString(const Json::Value& v, const char* name);
// A string member, "" when absent or null; any other type is refused.
std::string OptionalString(const Json::Value& v, const char* name);

// A number member (integer or not); absence, null, strings and booleans are refused.
double RequireNumber(const Json::Value& v, const char* name);
// A number member, 0 when absent or null; any other type is refused.
double NumberOrZero(const Json::Value& v, const char* name);

// A number member with a whole value that fits in 64 bits; a fraction is refused too.
std::int64_t RequireInt(const Json::Value& v, const char* name);
// The same, 0 when absent or null.
std::int64_t IntOrZero(const Json::Value& v, const char* name);

// A boolean member; absence, null and every other type are refused.
bool RequireBool(const Json::Value& v, const char* name);

// An object member, to read further members from; absence, null and other types are refused.
const Json::Value& RequireObject(const Json::Value& v, const char* name);

// The elements of an array member, or the member values of an object member in key order;
// none when absent or null; any other type is refused. The elements refer into v.
//   for (const Json::Value& goods : Elements(reply, "goods")) ...
std::vector<std::reference_wrapper<const Json::Value>> Elements(const Json::Value& v,
                                                                const char* name);

// The text of a value to paste between the quotes of a JSON string: " and \ escaped, the
// control characters as \b \f \n \r \t or \u00XX; everything else, UTF-8 included, unchanged,
// so ordinary values come out byte for byte. The quotes themselves are the caller's.
std::string JsonQuote(const std::string& text);

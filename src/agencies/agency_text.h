#pragma once
#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Request texts and reply values of the agency clients: the pieces every family composes and
// reads with, so that a family's source holds only its members, endpoints and maps.
namespace agencies {

// One JSON object written as text, its members in the order added: the name in quotes, the
// colon and blank of `colon`, the value; members joined by a comma without a blank; no line
// break. Text values go through JsonQuote, so an address or memo with a quote or backslash
// cannot end its string early, while ordinary values come out byte for byte.
//
//   JsonText().Object("header", JsonText().Text("request_id", id)).Object("body", body).Str()
//   -> {"header": {"request_id": "…"},"body": {…}}
class JsonText {
  public:
    explicit JsonText(std::string_view colon = ": ") : m_colon(colon) {}

    JsonText& Text(std::string_view name, const std::string& value);       // "name": "value"
    JsonText& TextIfSet(std::string_view name, const std::string& value);  // left out when ""
    JsonText& Number(std::string_view name, std::int64_t value);           // "name": 12
    JsonText& QuotedNumber(std::string_view name, std::int64_t value);     // "name": "12"
    JsonText& Object(std::string_view name, const JsonText& object);       // "name": {…}

    std::string Str() const { return "{" + m_members + "}"; }

  private:
    void Name(std::string_view name);

    std::string m_colon;
    std::string m_members;
};

// The leading decimal number of a text as the agencies' numeric texts are read: blanks, a
// sign, digits ("0000" 0, "1001abc" 1001, "E01" and "" 0).
int LeadingNumber(std::string_view text);

// A fee check's amount as the agencies write it: blanks around the number, a leading minus,
// commas between groups of three digits, a decimal part cut off ("3,500" 3500, " -500 " -500,
// "3000.7" 3000); an empty or blank text is 0. Any other text ("3.500원", "35,00", "free"),
// or an amount beyond int, is none: a fee read from its leading digits would be a wrong fee.
std::optional<int> AmountOf(std::string_view text);

// The text without white space at both ends.
std::string Trimmed(std::string_view text);
// Two address details as one: "a b" with the blank gone when either is empty.
std::string JoinedDetail(const std::string& detail1, const std::string& detail2);
// Every `from` replaced by `to` ("10/20/30" -> "10,20,30").
std::string Replaced(std::string text, char from, char to);

// The member of a reply object when it is there and not null, else nullptr. A holder that is
// neither an object nor null is refused with JsonDecodeError, like any read from it.
const Json::Value* PresentMember(const Json::Value& holder, const char* name);
// A string member into `out` when it is there and not null (true); `out` untouched when it
// is not. Any other type is refused.
bool ReadIfPresent(const Json::Value& holder, const char* name, std::string& out);
// The leading number of a string member; a missing member or one of another type is refused.
int RequireNumberText(const Json::Value& holder, const char* name);
// A string member read by AmountOf; a text that is no amount is refused like a wrong type.
int RequireAmountText(const Json::Value& holder, const char* name);

// The 17-digit stamp of a request ("yyyymmddhhmmss" of the clock in use and three digits drawn
// for that second), the form of the relay's trace_no and of CombineNet's request_id. Two
// requests of one second carry the same stamp, as the agencies have always received them.
std::string RequestStamp();

}  // namespace agencies

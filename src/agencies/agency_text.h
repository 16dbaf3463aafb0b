#pragma once
#include <json/value.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/dispatch_frame.h"

// Request texts and reply values of the agency clients: the pieces every family composes and
// reads with, so that a family's source holds only its members, endpoints and maps.
namespace agencies {

// One JSON object written as text, its members in the order added: the name in quotes, the
// colon, the value; members joined by a comma; no line break. Text values go through
// JsonQuote, so an address or memo with a quote or backslash cannot end its string early,
// while ordinary values come out byte for byte.
//
//   JsonText().Object("header", JsonText().Text("request_id", id)).Object("body", body).Str()
//   -> {"header": {"request_id": "…"},"body": {…}}
//
// The colon (": " unless the constructor says otherwise) and the comma (",") are those in force
// when a member is added: Colon and Comma change them for the members that follow, for the
// peers whose texts mix the two styles in one object.
//
//   JsonText(":").Text("VERSION", "1.0.0").Colon(": ").Text("TRACE_NO", t).Str()
//   -> {"VERSION":"1.0.0","TRACE_NO": "…"}
class JsonText {
  public:
    explicit JsonText(std::string_view colon = ": ") : m_colon(colon) {}

    JsonText& Colon(std::string_view colon);  // between a following name and its value
    JsonText& Comma(std::string_view comma);  // before each following member

    JsonText& Text(std::string_view name, const std::string& value);       // "name": "value"
    JsonText& TextIfSet(std::string_view name, const std::string& value);  // left out when ""
    JsonText& Number(std::string_view name, std::int64_t value);           // "name": 12
    JsonText& QuotedNumber(std::string_view name, std::int64_t value);     // "name": "12"
    JsonText& Object(std::string_view name, const JsonText& object);       // "name": {…}
    JsonText& Null(std::string_view name);                                 // "name": null
    // A value that is JSON already (a number kept as text, an array composed elsewhere),
    // written as it is: the caller answers for its form.
    JsonText& Raw(std::string_view name, std::string_view json);

    std::string Str() const { return "{" + m_members + "}"; }

  private:
    void Name(std::string_view name);

    std::string m_colon;
    std::string m_comma = ",";
    std::string m_members;
};

// The code page whose bytes a form or query value is URL-encoded from: UTF-8, or CP949 where a
// peer (the maker's geocode page) reads the bytes of the Korean Windows code page.
enum class Charset { Utf8, Cp949 };

// A value as it goes into a form body or a query: its bytes in `charset`, encoded by UrlEncode
// (a blank "+", every byte outside the unreserved characters "%xx").
std::string UrlEncoded(const std::string& value, Charset charset = Charset::Utf8);
// A value as it goes into a part of a URL's path, where a server reads "+" as a plus: its UTF-8
// bytes encoded by UrlPathEncode (a blank "%20", every byte outside the unreserved characters
// "%xx"; "RV 77" "RV%2077").
std::string PathEncoded(const std::string& value);

// A form body or a query: name=value pairs in the order added, joined by "&", every value
// URL-encoded from its bytes in the form's charset, so a memo with "&" or "=" stays one value.
//
//   FormText().Pair("price", "15000").Pair("memo", "문 앞").Str()  ->
//   price=15000&memo=%eb%ac%b8+%ec%95%9e FormText(Charset::Cp949).Pair("query", address).Query() ->
//   ?query=%b0%a1...
//
// Shown() is the text a [SEND] line shows (AgencyCall::ShowNextSent): the pairs as sent, but
// a JSON value as its JSON, so that the log masking finds the members inside it.
class FormText {
  public:
    explicit FormText(Charset charset = Charset::Utf8) : m_charset(charset) {}

    FormText& Pair(std::string_view name, const std::string& value);
    FormText& Number(std::string_view name, std::int64_t value);
    // A JSON object as the value of a pair (a query parameter that carries the request).
    FormText& JsonPair(std::string_view name, const JsonText& value);

    const std::string& Str() const { return m_sent; }   // a=1&b=2
    std::string Query() const { return "?" + m_sent; }  // ?a=1&b=2
    const std::string& Shown() const { return m_shown; }
    std::string ShownQuery() const { return "?" + m_shown; }

  private:
    void Add(std::string_view name, const std::string& sent, const std::string& shown);

    Charset m_charset;
    std::string m_sent;
    std::string m_shown;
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
using dispatch::Trimmed;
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
// The leading number of a string member; a missing member, one of another type and digits
// beyond int are refused.
int RequireNumberText(const Json::Value& holder, const char* name);
// A string member read by AmountOf; a text that is no amount is refused like a wrong type.
int RequireAmountText(const Json::Value& holder, const char* name);

// A member that is an integral number or a string, as text: a JSON integer within int gives
// its decimal text, a string is taken as it is; absence, null, a fraction, a boolean and a
// container are refused.
std::string IntegralOrString(const Json::Value& holder, const char* name);
// A number member cut to its whole part, a boolean as 0 or 1, 0 when absent or null; a string,
// a container or a number outside int is refused.
int WholeNumberOrZero(const Json::Value& holder, const char* name);

// The elements of a value as the agencies' lists are walked: the items of an array in order,
// the member values of an object in member-name order; a value of any other kind (a scalar,
// the null root of a reply that was no JSON) has none. The elements refer into `value`.
std::vector<std::reference_wrapper<const Json::Value>> ElementsOf(const Json::Value& value);

// A string member that itself holds JSON (a list sent as the text of an array), parsed a
// second time: its tree, or null when the text is no JSON. A member that is absent, null or
// no string is refused like any strict read.
Json::Value ParsedMember(const Json::Value& holder, const char* name);

// A reply that quotes a listed array ("store_list": "[{\"a\": 1}]") made readable as a nested
// array, in three passes over the whole text: every quote before "[" and every quote after "]"
// removed, then every backslash before a quote. Text elsewhere in the reply that holds these
// pairs changes as well, as the agencies' own clients have always read it.
std::string UnquoteListedArrays(std::string text);

// The payment code of the agencies that count 0 cash, 1 card, 2 paid in advance, from this
// program's pay type (0 paid online, 1 cash, 2 card; -1 none): the pay type - 1, and 2 when
// that is negative. And the pay class (0 prepaid, 1 cash, 2 card) of such a code read back:
// the code + 1, and 0 for 2 (PeerNumberError for a code whose class int does not hold).
int PaymentCodeOfPayType(int payType);
int PayClassOfPaymentCode(int code);

// The 17-digit stamp of a request ("yyyymmddhhmmss" of the clock in use and three digits drawn
// for that second), the form of the relay's trace_no and of CombineNet's request_id. Two
// requests of one second carry the same stamp, as the agencies have always received them.
std::string RequestStamp();
// The 18-digit form of the same second and draw (the number below 10000 as four digits), the
// trace number of MannaPlanet's envelopes.
std::string LongRequestStamp();

}  // namespace agencies

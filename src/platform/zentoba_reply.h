#pragma once
#include <json/value.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "core/http.h"
#include "core/session_records.h"

// Every call of the ordering platform's web API is a GET whose query carries the account's
// AccessID and AccessToken, answered with one JSON object:
//   "result"       "ok" in any letter case when the call succeeded
//   "result_text"  the platform's message
//   "access_error" present and not null: AccessID and AccessToken were not accepted
// plus the operation's own data.

// Results of the platform client's calls besides 0 and the runner's own codes.
constexpr int kZentobaRefused = 9999;     // "result" was not "ok"
constexpr int kZentobaAccessError = -99;  // "access_error" was present
// Empty, not JSON, or a member of the wrong type: the outcome of a change is then unknown.
constexpr int kZentobaUnreadable = kUnreadableReply;

// One GET of the platform's web API: the endpoint with the path suffix and an empty body, run
// on the platform's web target. The runner's result; response, code and message as it fills
// them.
using ZentobaEndpoint = int (*)(HttpRequest&, std::string, std::string);
int SendZentobaGet(ZentobaEndpoint endpoint, const std::string& suffix, std::string& response,
                   std::string& code, std::string& message);

// Takes every "\u20a9" (the escape of the won sign, which the platform puts before amounts in
// menu and store texts) out of a raw response.
void RemoveWonSignEscapes(std::string& response);

// Replaces the response by its unescaped form (\uXXXX decoded) and parses it into root. A
// text that is not JSON leaves root null, which then reads as an object without members.
void ParseZentobaReply(std::string& response, Json::Value& root);

// Judges a parsed reply: 0, kZentobaRefused or kZentobaAccessError; resultText gets
// "result_text". "result" and "result_text" must be strings; a missing "result" throws
// JsonDecodeError unless missingResultRefuses, when it counts as a refusal. A "result_text"
// that is missing or not a string throws JsonDecodeError.
int JudgeZentobaReply(const Json::Value& root, std::string& resultText,
                      bool missingResultRefuses = false);

// "?AccessID=..&AccessToken=..&return_type=json" followed by "&name=value" for each pair, in
// the order given; every value URL-encoded (identifiers and digits come out unchanged).
std::string ZentobaQuery(const CZentoba& account,
                         std::initializer_list<std::pair<const char*, std::string>> more);

// What a request or reply may show in the log: the account's AccessToken (plain or
// URL-encoded) and the values of the AccessID and AccessToken members or query pairs as "***",
// and no customer's phone, address, memo or name (MaskPersonalData).
std::string MaskForLog(const std::string& text, const CZentoba& account);

// What the [RECV] line shows of a reply (ReceivedForLog): the platform's JSON masked as
// MaskForLog masks it, anything else as its length and HTTP status; `code` is the runner's.
std::string ReplyForLog(const std::string& response, const std::string& code,
                        const CZentoba& account);

// The clock's local time as "yyyy-mm-dd hh:mm:ss", the form of every time an order carries.
std::string OrderTimeNow();

// Whether an order's od_status names one of the platform's states: "1" and "2" new, "3"
// accepted, "4" completed, "5" cancelled. The one reading of it for the order list, the status
// pass and the one-order question; anything else ("7", "01", "", markup) names none.
bool NamesPlatformState(const std::string& status);

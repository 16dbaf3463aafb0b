#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// What a [SEND]/[RECV] line may show of a request or a reply. The values of the named members
// become "***": in JSON text every "name": value (a string's contents, or a bare number), in a
// form body or query every name=value, in a tagged text every <name>value</name>. An empty
// value stays empty, an object or array value is walked into, and a text cut off inside a value
// is masked to its end. Names are compared exactly, as the peers spell them.
//
//   MaskMembers(R"({"AccessToken":"abc","n":1})", {"AccessToken"})  ->  {"AccessToken":"***","n":1}
//   MaskMembers("?AccessID=17&page=0", {"AccessID"})                ->  ?AccessID=***&page=0
std::string MaskMembers(std::string text, std::initializer_list<std::string_view> names);

// The same for every member by which the ordering platform and the delivery agencies carry a
// phone number, an address, a memo, a name (the customer's, the receiver's, the rider's, the
// store owner's, with the owner's business number wherever the platform's member record, a
// store search or its rows carry it) or the coordinates of a customer's address or of a
// rider, so that no customer's data reaches the log in clear; and for the free text a peer
// writes in a reply, which may quote any of those (the platform's result_text, the MESSAGE of
// a tagged reply).
std::string MaskPersonalData(std::string text);

// A text from outside with every control character written as an escape, so that it neither
// starts a log line nor moves the cursor of whoever reads the log: a line feed "\n", a carriage
// return "\r", a tab "\t", any other C0 control and DEL as "\x1b", a C1 control, the line and
// paragraph separators and the characters that turn the direction of the text around them
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) as "\u0085", "\u2028",
// "\u202e". Everything else (UTF-8, a backslash) stays.
std::string EscapeControls(std::string_view text);

// What a log line quotes of a peer's free words (an agency's refusal, the platform's
// result_text): "***", since they may quote the customer's phone or address; an empty text
// stays empty. The box quotes the words; the log keeps the code beside them.
std::string WordsForLog(std::string_view words);
// A text as a log line quotes it: WordsForLog for a peer's words, the program's own as it is.
std::string TextForLog(std::string_view text, bool peersWords);

// What a [RECV] line shows of a reply. The peer's JSON after `mask` (the exchange's keys and
// tokens): only a JSON text (an object or an array) or the start of one cut off, which a plain
// text that starts with "[" ("[E001] 고객 …") is not; and its tagged text (<NAME>value</NAME>
// elements only). In either every value (a string, a number) is "***" but those of the members
// a short list names as codes, states, ids and amounts (RES_CODE, status, dlvy_code,
// DVRY_CHARGE, compared without case), and those only as CodeForLog shows them: one short
// token without a blank that holds no phone number and mixes no Hangul with digits. An
// unknown member's value is masked too, so no message, reason or refusal text, and no
// customer's datum, stands in the line whatever the peer calls its member. true, false and null
// stay; anything else between the values, a member's name that is no plain name or holds a run
// of 4 or more digits ("tel_01055556666") and a value within an array are "***". An empty
// string stays empty. Anything else (an HTML page, a plain text) only as its length and the
// HTTP status of `status`, the runner's status text ("00" after 200): "1532 bytes, HTTP 502".
// An empty reply shows nothing. Control and direction characters are escaped in either
// (EscapeControls), so no peer text starts a log line or turns one around.
std::string ReceivedForLog(const std::string& reply, std::string_view status,
                           const std::function<std::string(std::string)>& mask = {});

// A peer's code, state or id as a log line quotes it (a failure line's code, a store code a
// search found): as it is when it is one short token (ASCII letters, digits and marks, or Hangul
// syllables; at most 40 bytes, no blank) that holds no phone number and mixes no Hangul with
// digits; "***" otherwise. A token holds a phone when any run of its consecutive groups of
// digits, joined by "-", ".", "_", "+" or brackets, reads as one: 9 to 11 digits led by "0", 10
// led by "10" (a mobile number without its "0"), 10 to 12 led by "82" or 13 led by "8250" (the
// country's code before a number without its "0", a safe number one digit longer), 13 led by
// "820" or 14 led by "82050" (the country's code before a number with its "0"), each of those
// led by "0082" (12 to 16 digits), 12 led by "050" (a safe number). Any other character ends a run
// and may stand around it; a group's digits are read whole. "0000", "E001", "RLY123", "원활", a
// 15-digit delivery code and a 17-digit trace number stay; "010-5555-6666", "T01055556666",
// "TEL:0504-5555-6666", "1055556666", "8201055556666" and "역삼동777" do not. An empty code stays
// empty.
std::string CodeForLog(std::string_view code);

// A number a reader took from a peer's code (the leading number of a RES_CODE, a code read as
// an int) as a log line shows it: "%0*lld" of `width` (4: "0401", "-003", "12002"; 1: "%d"), but
// "***" when CodeForLog masks `code`, the text the number was read from (a mobile number in a
// code, "01055556666", is 1055556666 as a number, a landline "0255556666" 255556666), or
// when the number so written reads as a phone by itself (1055556666), whatever it was read
// from. `code` is empty for a number not read from a code the caller holds (a JSON number, the
// program's own result): the program's own numbers (-3, a runner's 12002, an HTTP status) and
// the numbers of codes CodeForLog shows stand as they are.
std::string NumberForLog(long long number, std::string_view code, int width = 1);

// A JSON text the log must not show, as a log line may name it: its length and the values of
// one member, also from a text cut off further on ("1532 bytes, od_idx 1001,1002"; "17 bytes"
// without the member).
std::string OutlineOf(const std::string& text, std::string_view member);

#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/checked_amount.h"
#include "core/session_records.h"
#include "dispatch/agency_routing.h"
#include "dispatch/delivery_records.h"

// What the five dispatchers share: reading the request's tags, the linked-agency lookup,
// the reply and the log lines. Used inside src/dispatch and by the agency clients
// (src/agencies), which answer with the same reply writer.
namespace dispatch {

// ---- Request -------------------------------------------------------------------------------

// The first "<name>" element's value into field, when the element is there (an element
// without its closing tag gives ""); a missing element leaves field as it was. True when
// the element is there.
bool CutTag(const std::string& request, const char* name, std::string& field);
// The leading number of the element (0 when it has none), -1 when the element is missing.
int CutNumber(const std::string& request, const char* name);

// ---- Numbers and texts -----------------------------------------------------------------------

// Leading blanks, a sign, digits: the number a text begins with; 0 without digits.
int ToInt(std::string_view text);
// The same for a decimal number with a fraction ("1.2345"); 0 when none.
double ToDouble(std::string_view text);
std::string Decimal(int value);
// Metres cut to a whole number, as far as an int holds them (beyond it the nearest end; not a
// number 0): an agency's kilometres times 1000.
int WholeMetres(double metres);
// An agency's kilometres text as whole metres: a plain decimal ("0.57", " 12.3456") is read
// digit by digit, so 0.57 km is 570 m and not the 569 that binary floating point gives; any
// other number ("1e3") through WholeMetres.
int KilometresToMetres(std::string_view kilometres);

// A number of an agency's answer that cannot be computed: a conversion, sum or product whose
// exact value an int does not hold. Thrown inside a client's reader it makes the reply a failed
// read (AgencyCall takes every exception of a judge so); a dispatcher that computes from a
// family's record catches it and fails the answer as unreadable (UnreadableAnswer).
class PeerNumberError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// The exact amount as an int; PeerNumberError for an error or an amount beyond int.
int PeerInt(CheckedAmount amount);
// The leading number of an agency's text (ReadLeadingAmount) as an int; PeerNumberError when
// its digits go beyond int, never the nearest end.
int PeerInt(const std::string& text);
// A pickup time in minutes as the seconds an agency is sent (Vroong's pickup_in); none when
// they lie beyond int.
std::optional<int> PickupSeconds(CheckedAmount minutes);
// The ten pickup choices offered from an agency's earliest time: it and nine more five minutes
// apart ("30,35,…,75"). PeerNumberError when a choice, or its seconds, lie beyond int: the
// dialog and the submit hold the chosen time as an int, and a submit may send it in seconds.
std::string PickupChoices(CheckedAmount earliest);
// "%04d": "0000", "0007", "-003".
std::string Code04(int value);
std::string WithoutChar(std::string text, char removed);
// The text without white space (blank, tab, line breaks) at both ends.
std::string Trimmed(std::string_view text);
// "a b", the blank also when either side is empty.
std::string JoinBlank(const std::string& a, const std::string& b);
bool EqualsNoCase(const std::string& a, const char* b);
// The reception status of an agency's word for its traffic: "원활" smooth 0, "지체" delayed 1,
// "정체" congested 2; -1 for any other text.
int ReceptionStatusOf(const std::string& text);

// ---- Time (the clock in use) ------------------------------------------------------------------

std::string NowDateTime();    // "yyyy-mm-dd hh:mm:ss"
std::string NowDigits14();    // "yyyymmddhhmmss"
std::string BarogoTraceNo();  // "yyyymmddhhmmss" and three times the second as "%03d"
// The local time that many seconds before now, "yyyy-mm-dd hh:mm:ss".
std::string DateTimeSecondsAgo(int seconds);

// ---- Shared state
// --------------------------------------------------------------------------------

// A copy of the newest linked agency of that code, taken under g_csAgencyMap; none when
// the map has no entry of the code (or is not published).
std::optional<AgencyInfo> FindLinkedAgency(const std::string& agencyCode);
// A copy of the signed-in account, empty when none is published; taken under g_csOrderMap,
// which it holds for the copy only.
CZentoba SessionCopy();

// ---- Replies and log lines ------------------------------------------------------------------

const char* OperationName(DispatchOperation operation);

// What a record family's client answered, in the form the reply and the log take it.
struct ClientOutcome {
    int result = 0;
    std::string code;  // as text: the agency's code, decimal for the int holders
    std::string message;
    bool messageIsAgencys = false;  // the failure line quotes it as "***" (WordsForLog)
};
ClientOutcome Outcome(int result, const AgencyResult& holder);
ClientOutcome Outcome(int result, const AgencyResultText& holder);
ClientOutcome Outcome(int result, const AgencyErrorRecord& holder);

// A fee check's elements after the success head: DLVY_CHARGE, DLVY_SURCHARGE, MANAGE_FEE (empty
// for an agency that names no management fee), PICKUP_MIN_TIME, RECEPTION_STATUS (empty when
// unknown) and DISTANCE.
std::string FeeTags(const FeeRequest& fee, bool namesManageFee = true);

// "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>..</AGENCY_CODE>",
// replacing the reply.
void WriteSuccessHead(std::string& reply, const std::string& agencyCode);
// RESULT_CODE, MESSAGE and AGENCY_CODE, replacing the reply.
void WriteFailureReply(std::string& reply, const std::string& code, const std::string& message,
                       const std::string& agencyCode);

// What a dispatcher answers for a family's reply whose numbers it cannot compute
// (PeerNumberError): the parse text at ERROR, as a client logs a reply it cannot read, and the
// outcome of such a read: -1, the code "-001" and the parse text as the message.
inline constexpr char kFeeCheckParseText[] = "Parsing DeliveryFeeCheck fail.";
inline constexpr char kStatusSearchParseText[] = "Parsing DeliveryStatusSearch Result fail.";
ClientOutcome UnreadableAnswer(const char* parseText);

// The INFO line "<tag> <hex>" of a request an agency took (DLVY_REQ_MSG, DLVY_MOD_MSG): the
// request text under the AES-256 of [cipher], whose key every installation ships, so masked
// first as the [SEND] lines are: every phone, address, detail, memo, name and coordinate
// member, and the agencies' keys (agency_key, KEY, auth_key, api_key), as whole values "***".
// Only the logged copy is masked; the request text stays as it was.
void LogAcceptedRequest(const char* tag, const std::string& requestText);

// A result as a log line shows it: NumberForLog (core/log_mask.h) of "%0*d" of `width` ("%04d":
// "-003", "0401", "12002"), the result taken for read from `code`, the peer's code, when
// ToInt(code) is the result: "***" for a result read from a code CodeForLog masks ("01055556666"
// is 1055556666 as a number) and for a number that reads as a phone by itself (1055556666),
// however it was read. The program's own results (-3, a runner's 12002) and the codes
// CodeForLog shows stand as they are.
std::string ResultForLog(int result, std::string_view code, int width = 4);
// The ERROR line "<what> fail.[%04d]: <text>", the result as ResultForLog shows it: every
// failure line of the dispatchers, the agencies' calls, the store searches and links and the
// platform's store mapping goes through here.
void LogFailureLine(std::string_view what, int result, std::string_view code,
                    std::string_view text);
// "<op>[0]: " at DEBUG or "<op> fail.[%04d]: <message>" at ERROR.
void LogOutcome(DispatchOperation operation, const ClientOutcome& outcome);
// The common ending of a record family's call: the log line, then the success head followed
// by successTags, or the failure reply with the family's code and message.
void FinishRecordCall(DispatchOperation operation, const ClientOutcome& outcome,
                      const std::string& agencyCode, std::string& reply,
                      const std::string& successTags);

// An agency code that no family serves, or whose agency is not linked: the ERROR line
// "<op> fail.[-003]: Invalid Agency Code.'<code>'"; returns -3.
int NotServed(DispatchOperation operation, const std::string& agencyCode);
// The family's client is not installed: an ERROR line naming the family and a failure
// reply "-003"; returns -3.
int MissingClient(DispatchOperation operation, AgencyFamily family, const std::string& agencyCode,
                  std::string& reply);

// The agency took the request but the order could not keep it: the reply, whatever the client
// wrote, becomes "-003", the message and the delivery's codes, so that staff know the agency
// has it and call no second rider; returns -3.
int AcceptedButNotStored(std::string& reply, const char* message, const std::string& agencyCode,
                         const std::string& dlvyCode);

// The agency took a submitted delivery, but the maker's delivery-status server, from which the
// status search reads it, did not register it: a client answers kNotRegistered, and the
// submit dispatcher leaves the delivery pending under the agency's code (kDlvyStatusPending:
// staff confirm it, nothing else can) and answers "-003", this message, the agency code and the
// agency's delivery code, so that staff know the agency has the order and call no second
// rider. A family that writes its own reply (CombineNet) answers through
// AcceptedButNotRegistered itself.
inline constexpr int kNotRegistered = -3;
inline constexpr char kNotRegisteredMessage[] =
    "배달 접수는 완료되었으나 배달 상태 등록에 실패했습니다.";
// The reply and the ERROR line of such a submit, the line followed by " Status server: " and
// the cause when one is given (what the status server or the runner said, as a log line quotes
// it: the server's own words as "***", TextForLog); returns kNotRegistered.
int AcceptedButNotRegistered(std::string& reply, const std::string& agencyCode,
                             const std::string& dlvyCode, const std::string& cause = "");

}  // namespace dispatch

#pragma once
#include <json/value.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/http.h"
#include "dispatch/delivery_records.h"
#include "dispatch/store_linking.h"

// One operation of an agency client, from the first exchange to the reply: every family runs
// its operations through this frame and gives only its texts, endpoints and readers.
//
//   AgencyCall call(kFeeCheck, request.agency_code);
//   HttpRequest req;
//   SetRequestIdOrderInfoEndpoint(req, brand, "", text);
//   if (call.Exchange(kFeeExchange, req, kRequestIdTarget, [&](const Json::Value& root) {
//           return Judge(root, call);  // reads the reply with the strict accessors
//       }))
//       ...;                           // the next exchange, or the success tags
//   return call.Finish(reply, successTags);     // a family that writes the reply text
//   return call.FinishRecord(result);           // a family whose reply the dispatcher writes
//
// The course of one exchange: send; when it failed, stop with the runner's result, status text
// and message, unless the exchange's policy reads the reply of an HTTP error status anyway; parse
// the reply (after the exchange's rewrite and \u pre-pass); let the judge read it and return the
// agency's verdict. A reply that is no JSON, and any exception of the judge (a member of the wrong
// type above all), is the exchange's parse failure: its line at ERROR and the exchange's
// parse-failure result. Finish then logs the outcome and writes the tagged reply with the writer
// the dispatchers use, FinishRecord hands the held code and message to the family's result holder;
// both log the [SEND]/[RECV] pairs the operation asks for, showing no key and no customer's
// phone, address, memo or name. docs/agencies.md shows a family written on the frame.
namespace agencies {

// Which text a log line carries.
enum class LineText {
    Transport,  // the runner's message of the last exchange ("OK" after HTTP 200)
    Held,       // the message the reply carries: the runner's, the agency's or the parse text
    // The runner's message, but the parse text after a parse failure (which the reply carries
    // as well).
    TransportOrParse,
};

// How an operation failed, as the pairs of its log tell them apart (a bit set).
enum FailureKind : unsigned {
    kNoFailure = 0,
    kTransportFailure = 1,  // the runner's result stands
    kRefusal = 2,           // the agency's verdict (or the family's own, through Fail)
    kUnreadable = 4,        // the exchange's parse failure
    kAnyFailure = kTransportFailure | kRefusal | kUnreadable,
};

// Where an operation logs the texts it sent and received: "[SEND]%s" and "[RECV]%s", each a
// level letter of LogPrint, 0 for none. A reply that is no JSON shows only as its length and
// HTTP status (ReceivedForLog). A family without a success or failure line (the record
// families, the store searches) writes its "before" pairs and then its "after" pairs at the
// same point, when it finishes.
struct PairLines {
    char exchange = 0;  // right after each exchange, whatever its outcome, with exchangePrefix
    char beforeFailureLine = 0;
    char afterFailureLine = 'e';
    char beforeSuccessLine = 0;
    char afterSuccessLine = 0;
    const char* exchangePrefix = "";  // written before "[SEND]" and "[RECV]" of `exchange`
};

// How one operation reports; each family keeps one row per operation.
struct OperationPolicy {
    // "DeliverySubmit": the lines "DeliverySubmit[%d]: %s" (DEBUG) and
    // "DeliverySubmit fail.[%04d]: %s" (ERROR).
    const char* name;
    LineText successLine = LineText::Held;
    LineText failureLine = LineText::Held;
    // False: a parse failure's text shows in the failure line only, and the reply keeps the
    // code and message read before it.
    bool parseTextHeld = true;
    // False for the status searches: the dispatcher writes their success reply.
    bool writesSuccessReply = true;
    // The fee check's caller takes a RESULT_CODE that reads as zero for a success, so a
    // failure whose held code reads so (a parse failure after "0000", a transport failure
    // without a status) answers with the result as "%04d" and the failure line's text.
    bool failureCodeNonZero = false;
    PairLines pairs = {};
};

// What an exchange does when the runner reports an HTTP status other than 200. One that
// brought no reply at all (a network error code: no connection, a time-out, a reset) stops at
// the runner's result under every policy, so that a caller can tell it from a refusal.
enum class FailedExchange {
    Stops,             // the runner's result, status text and message; nothing is read
    JudgeDecides,      // the reply is read and the judge alone decides
    RunnerCodeStands,  // the reply is read; the judge's failure wins, else the runner's result
    StatusIgnored,     // the reply is read as after HTTP 200 (the family ignores the status)
};

// How one exchange of an operation is decoded.
struct ExchangePolicy {
    const char* parseFailureText;  // "Parsing DeliverySubmit fail.", logged at ERROR
    // \uXXXX escapes replaced by their characters before parsing.
    bool unescapeUnicode = false;
    // After HTTP 200 the runner's status text and message ("00", "OK") become the held code
    // and message, which a parse failure then reports; false keeps what was held before.
    bool holdExchangeTexts = true;
    FailedExchange failedExchange = FailedExchange::Stops;
    // After a failed exchange its status text and its message become the held code and
    // message; false leaves that side as it was (a family that keeps its code text, or its
    // whole result holder, when nothing came back).
    bool holdsFailedCode = true;
    bool holdsFailedMessage = true;
    // A reply that is no JSON at all (an HTML page, an empty or cut-off body) reaches the judge
    // as a null tree, for a family whose header check answers it with a code of its own.
    // Otherwise it is the exchange's parse failure, like a member of the wrong type: a family
    // that lets a reply without header pass must not take such a reply for a success. After a
    // failed exchange (other than StatusIgnored) such a reply leaves the runner's result.
    bool judgesUnreadableReply = false;
    // The result of a parse failure (-2 for a family that answers one so: Moacall's status-store
    // tasks).
    int parseFailureResult = -1;
    // False: a parse failure logs its line and fails with its result, but the held code and
    // message, and so the failure line, stay those of the exchange.
    bool holdsParseText = true;
    // Applied to the reply text before anything else; the [RECV] lines show its outcome.
    std::string (*rewrite)(std::string reply) = nullptr;
    // Applied only to what the [RECV] lines show, before the masks: a list the agency sends as
    // the text of an array (UnquoteListedArrays), whose members no mask reaches while quoted.
    // What is read stays the reply as it came.
    std::string (*shownReply)(std::string reply) = nullptr;
    // The failures of this exchange for which the operation writes its failure pairs.
    unsigned failurePairs = kAnyFailure;
    // When the runner reports this exchange failed: one line "<prefix><text sent>" at this
    // level (0 for none), masked as the pairs are, for a family whose chain names the step
    // that could not be sent ("[FeeCheck] 2. ").
    char transportFailureLevel = 0;
    const char* transportFailurePrefix = "";
};

class AgencyCall {
  public:
    // The judge reads a parsed reply (null for a text that is no JSON), holds the agency's
    // code and message and returns the result: 0 to go on, the agency's code otherwise.
    using Judge = std::function<int(const Json::Value& root)>;
    // Runs one exchange of `body`: the runner's result, the reply and its status and message.
    using Sender =
        std::function<int(std::string& reply, std::string& status, std::string& message)>;

    AgencyCall(const OperationPolicy& policy, std::string agencyCode);

    // A value the log must never show (a key inside the request text, a query that is nothing
    // but the customer's address): written as "***", also as JSON or URL encoding writes it.
    void MaskInLog(const std::string& secret);
    // The code and message the failure reply carries, until the next exchange or judge. The
    // message is taken as the agency's words (PeerWords, core/peer_text.h): its control and
    // direction characters out, a line break a blank, so that the boxes quoting it show no line
    // the agency made up; and the log lines that quote it show "***" (WordsForLog), since the
    // agency's words may quote the customer's phone or address.
    void Hold(std::string code, std::string message);
    // The message alone, the code as it was; taken as Hold takes it.
    void HoldMessage(std::string message);
    // The code and a message of the family's own (a parse text, "no body"), which the log lines
    // quote as they are.
    void HoldOwn(std::string code, std::string message);
    // A message of the family's own, held as it is with its line breaks ("조회된 정보가 없습니다.
    // \n타 포스 …"), which the log lines quote: one that carries the agency's words, already
    // PeerWords, passes `agencysWords` so that the log shows "***" in its place.
    void HoldOwnMessage(std::string message, bool agencysWords = false);
    // The code alone, the message as it was (a refusal that names no message).
    void HoldCode(std::string code);
    // The text the next exchange's [SEND] lines show in place of what it sends: a query's
    // FormText::Shown(), or "" where nothing of the request may be shown.
    void ShowNextSent(std::string text);
    // The text the failure line shows in place of the one its policy names, until the next
    // exchange: an error text the agency sends beside its code, which the line shows as "***".
    void ShowInFailureLine(std::string text) { m_failureLineText = std::move(text); }
    // Forgets the reply text of the last exchange, so that its [RECV] lines are empty.
    void ClearReceived() { m_received.clear(); }
    // Ends the operation with a failure of the family's own making before or between the
    // exchanges (a geocoding that found nothing to send): result `result`, the held texts as
    // they are.
    void Fail(int result);
    // Ends the operation after an exchange that went through but whose reply confirmed nothing
    // the operation needs (no result object at all): result `result`, the held texts as they
    // are, and the reply taken for one that could not be read (ExchangeCode).
    void FailUnconfirmed(int result);

    // True when the operation may go on (result 0). The [SEND] text of a request is its body,
    // or its path suffix when it has no body (a GET that carries its query there).
    bool Exchange(const ExchangePolicy& policy, const HttpRequest& request, EndpointTarget target,
                  const Judge& judge);
    bool Exchange(const ExchangePolicy& policy, const std::string& body, const Sender& send,
                  const Judge& judge);

    // The outcome's line and reply (success: the head and successTags; failure: code,
    // message, agency code) and the pairs the operation asks for. Returns the result.
    int Finish(std::string& reply, const std::string& successTags = {});
    // For a family whose reply the dispatcher writes: the held code and message into the
    // result holder (each only when something was held: a holder's side that no exchange
    // touched keeps what the caller put there), with whether the message is the agency's words
    // (which the dispatcher's lines quote as "***"), no line and no tags; the pairs as Finish
    // writes them. Returns the result.
    int FinishRecord(std::string& code, std::string& message, bool& messageIsAgencys);
    // The same, and the exchange's code (ExchangeCode) into the holder.
    int FinishRecord(AgencyResultText& result) {
        result.exchangeCode = ExchangeCode();
        return FinishRecord(result.code, result.message, result.messageIsAgencys);
    }
    int FinishRecord(AgencyResult& result);  // the code as its leading number

    int Result() const { return m_result; }
    // What the last exchange brought when the operation failed and no reply of the agency's
    // decided: the runner's network code, the HTTP status of a reply other than 200 as the
    // server sent it (whatever the reply then said; ExchangeCodeOf, core/http.h),
    // kUnreadableReply for a reply with HTTP 200 that could not be read (the exchange's parse
    // failure, FailUnconfirmed); 0 after a success, a refusal read out of a reply with HTTP 200
    // and a failure of the family's own making (Fail). The exchange's own code, for
    // LeavesOutcomeUnknown: the result may be an agency's code of the same number.
    int ExchangeCode() const { return m_result == 0 ? 0 : m_exchangeCode; }
    // How the operation failed so far (kNoFailure while it has not).
    FailureKind Failure() const { return m_failure; }
    const std::string& Code() const { return m_code; }
    const std::string& Message() const { return m_message; }
    // Whether the held message is the agency's words (Hold, HoldMessage), not the program's.
    bool MessageIsAgencys() const { return m_messageIsAgencys; }
    // The held message as a log line quotes it: "***" for the agency's words.
    std::string MessageForLog() const;
    const std::string& Sent() const { return m_sent; }
    // The last exchange's text as its [SEND] lines show it, secrets and customers' data masked:
    // what a delivery keeps of a change the agency took (the DLVY_MOD_MSG line).
    std::string SentAsShown() const { return Masked(m_shown); }
    const std::string& Received() const { return m_received; }

  private:
    bool Decide(const ExchangePolicy& policy, bool exchangeFailed, int runnerResult,
                const std::string& status, const std::string& message, const Judge& judge);
    void HoldFailedExchange(const ExchangePolicy& policy, const std::string& status,
                            const std::string& message);
    bool StopAtRunner(int runnerResult);
    void FailParsing(const ExchangePolicy& policy);
    void LogPair(char level, const char* prefix = "") const;
    void LogOutcomePairs(bool before) const;
    std::string Masked(std::string text) const;
    // The failure line's text, as the line shows it (forLog: the agency's words "***") or as
    // the reply quotes it.
    std::string FailureLineText(bool forLog) const;

    const OperationPolicy& m_policy;
    std::string m_agencyCode;
    std::vector<std::string> m_secrets;
    int m_result = 0;
    int m_exchangeCode = 0;
    FailureKind m_failure = kNoFailure;
    unsigned m_failurePairs = kAnyFailure;
    std::string m_code, m_message;
    bool m_codeHeld = false, m_messageHeld = false;
    bool m_messageIsAgencys = false;
    std::string m_transportMessage;
    std::string m_sent, m_shown, m_received;
    std::string m_receivedStatus;  // the runner's status text of the reply
    std::string (*m_shownReply)(std::string reply) = nullptr;
    std::optional<std::string> m_nextShown;
    const char* m_parseFailure = nullptr;  // the failed exchange's parse text
    std::optional<std::string> m_failureLineText;
};

// The end of a store search: FinishRecord, after a reply that could not be read with the result
// as "%04d" and kUnreadableStoreSearchText held in place of what was (the success words a
// header may have held before the rest failed), at every family alike.
int FinishStoreSearch(AgencyCall& call, AgencyResultText& result);

// A submit or modify that stopped at its address search, before anything went to the agency:
// result -2, so that the delivery is put back as after a refusal (a time-out of the search is
// no sign that the agency has the order), `code` (the search's), and a message saying that
// nothing was sent and whether the address server could not be reached.
void FailAtAddressSearch(AgencyCall& call, int searchResult, std::string code);

}  // namespace agencies

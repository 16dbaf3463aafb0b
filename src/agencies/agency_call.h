#pragma once
#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/http.h"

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
//   return call.Finish(reply, successTags);
//
// The course of one exchange: send; when it failed, stop with the runner's result, status text
// and message (unless the exchange's policy decodes anyway); parse the reply; let the judge read
// it and return the agency's verdict. A reply that is no JSON, and any exception of the judge
// (a member of the wrong type above all), is the exchange's parse failure: its line at ERROR
// and the result -1. Finish then logs the outcome and writes the tagged reply with the writer
// the dispatchers use; its [SEND]/[RECV] lines show no key and no customer's phone, address,
// memo or name.
namespace agencies {

// Which text a log line carries.
enum class LineText {
    Transport,  // the runner's message of the last exchange ("OK" after HTTP 200)
    Held,       // the message the reply carries: the runner's, the agency's or the parse text
};

// When an operation logs the texts it sent and received.
enum class PairLog {
    OnFailure,      // once, after the failure line: the last text sent and the last received
    EveryExchange,  // right after each exchange, whatever its outcome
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
    PairLog pairLog = PairLog::OnFailure;
    char pairLevel = 'e';
    const char* pairPrefix = "";  // written before "[SEND]" and "[RECV]"
};

// How one exchange of an operation is decoded.
struct ExchangePolicy {
    const char* parseFailureText;  // "Parsing DeliverySubmit fail.", logged at ERROR
    // \uXXXX escapes replaced by their characters before parsing.
    bool unescapeUnicode = false;
    // After HTTP 200 the runner's status text and message ("00", "OK") become the held code
    // and message, which a parse failure then reports; false keeps what was held before.
    bool holdExchangeTexts = true;
    // The reply is decoded whatever the exchange returned, and the judge alone decides; a
    // failed exchange whose reply cannot be read keeps the runner's result, code and message.
    bool decodeFailedExchange = false;
    // A reply that is no JSON at all (an HTML page, an empty or cut-off body) reaches the judge
    // as a null tree, for a family whose header check answers it with a code of its own.
    // Otherwise it is the exchange's parse failure, like a member of the wrong type: a family
    // that lets a reply without header pass must not take such a reply for a success.
    bool judgesUnreadableReply = false;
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

    // A value the log must never show (a key inside the request text): written as "***".
    void MaskInLog(const std::string& secret);
    // The code and message the failure reply carries, until the next exchange or judge.
    void Hold(std::string code, std::string message);

    // True when the operation may go on (result 0).
    bool Exchange(const ExchangePolicy& policy, const HttpRequest& request, EndpointTarget target,
                  const Judge& judge);
    bool Exchange(const ExchangePolicy& policy, const std::string& body, const Sender& send,
                  const Judge& judge);

    // The outcome's line and reply (success: the head and successTags; failure: code,
    // message, agency code) and, on failure, the [SEND]/[RECV] pair. Returns the result.
    int Finish(std::string& reply, const std::string& successTags = {});

    int Result() const { return m_result; }
    const std::string& Code() const { return m_code; }
    const std::string& Message() const { return m_message; }
    const std::string& Sent() const { return m_sent; }
    const std::string& Received() const { return m_received; }

  private:
    void FailParsing(const ExchangePolicy& policy);
    void LogPair() const;
    std::string Masked(std::string text) const;
    std::string FailureLineText() const;

    const OperationPolicy& m_policy;
    std::string m_agencyCode;
    std::vector<std::string> m_secrets;
    int m_result = 0;
    std::string m_code, m_message;
    std::string m_transportMessage;
    std::string m_sent, m_received;
    const char* m_parseFailure = nullptr;  // the failed exchange's parse text
};

}  // namespace agencies

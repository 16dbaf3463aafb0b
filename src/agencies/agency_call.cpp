/*
 * Runs one agency operation and keeps its state between calls. Exchange sends through a Sender,
 * records what was sent, shown and received, and logs the exchange pair. It then either stops at
 * the runner's result or lets Decide parse the reply and ask the judge. The Hold* methods fill the
 * code and message that Finish writes into the reply, or that FinishRecord copies into a result
 * holder. m_failure is a bit set that is ANDed with m_failurePairs to decide whether failure pairs
 * are logged, and every logged text passes through Masked.
 */
#include "agencies/agency_call.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "agencies/agency_text.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/peer_text.h"
#include "core/settings.h"
#include "core/text.h"
#include "dispatch/dispatch_frame.h"

namespace agencies {

AgencyCall::AgencyCall(const OperationPolicy& policy, std::string agencyCode)
    : m_policy(policy), m_agencyCode(std::move(agencyCode)) {}

void AgencyCall::MaskInLog(const std::string& secret) {
    if (secret.empty()) return;
    // The request text carries it as JsonText or FormText wrote it.
    for (std::string form : {secret, JsonQuote(secret), UrlEncoded(secret)})
        if (std::find(m_secrets.begin(), m_secrets.end(), form) == m_secrets.end())
            m_secrets.push_back(std::move(form));
}

void AgencyCall::Hold(std::string code, std::string message) {
    m_code = std::move(code);
    // The message goes through HoldMessage, so it is filtered by PeerWords and marked as the
    // agency's words. Setting the code directly does the same as HoldCode.
    HoldMessage(std::move(message));
    m_codeHeld = true;
}

void AgencyCall::HoldMessage(std::string message) {
    HoldOwnMessage(PeerWords(message), true);
}

void AgencyCall::HoldOwn(std::string code, std::string message) {
    HoldCode(std::move(code));
    HoldOwnMessage(std::move(message));
}

void AgencyCall::HoldOwnMessage(std::string message, bool agencysWords) {
    m_message = std::move(message);
    m_messageHeld = true;
    m_messageIsAgencys = agencysWords;
}

std::string AgencyCall::MessageForLog() const {
    return TextForLog(m_message, m_messageIsAgencys);
}

void AgencyCall::HoldCode(std::string code) {
    m_code = std::move(code);
    m_codeHeld = true;
}

void AgencyCall::ShowNextSent(std::string text) {
    m_nextShown = std::move(text);
}

void AgencyCall::Fail(int result) {
    m_result = result;
    // Clearing the exchange code makes ExchangeCode report 0 for a failure of the family's own
    // making. A result of 0 leaves the kind at kNoFailure.
    m_exchangeCode = 0;
    m_failure = result == 0 ? kNoFailure : kRefusal;
    // Failure pairs are written for any kind, whatever the last exchange's policy narrowed them
    // to.
    m_failurePairs = kAnyFailure;
}

void AgencyCall::FailUnconfirmed(int result) {
    Fail(result);
    // This runs after Fail, which has just zeroed the exchange code.
    m_exchangeCode = kUnreadableReply;
}

bool AgencyCall::Exchange(const ExchangePolicy& policy, const HttpRequest& request,
                          EndpointTarget target, const Judge& judge) {
    // A GET without a body is shown by its path suffix, which carries the query.
    return Exchange(
        policy, request.body.empty() ? request.pathSuffix : request.body,
        [&](std::string& reply, std::string& status, std::string& message) {
            return request.SendHttpRequest(target.https, target.port, reply, status, message);
        },
        judge);
}

bool AgencyCall::Exchange(const ExchangePolicy& policy, const std::string& body, const Sender& send,
                          const Judge& judge) {
    std::string reply, status, message;
    // The send happens before any state is touched, so the texts of the previous exchange stay
    // readable until the runner returns.
    const int sent = send(reply, status, message);
    m_sent = body;
    // A ShowNextSent text is used by this one exchange only and is then dropped.
    m_shown = m_nextShown ? std::move(*m_nextShown) : body;
    m_nextShown.reset();
    // Both parsing and the [RECV] lines see the rewritten reply.
    m_received = policy.rewrite ? policy.rewrite(std::move(reply)) : std::move(reply);
    m_receivedStatus = status;
    m_shownReply = policy.shownReply;
    m_transportMessage = message;
    m_parseFailure = nullptr;
    m_failureLineText.reset();
    m_failure = kNoFailure;
    m_failurePairs = policy.failurePairs;
    m_exchangeCode = ExchangeCodeOf(sent, status);
    if (m_policy.pairs.exchange) LogPair(m_policy.pairs.exchange, m_policy.pairs.exchangePrefix);

    const bool failed = sent != 0;
    if (failed && policy.transportFailureLevel)
        LogPrint(policy.transportFailureLevel, "%s%s", policy.transportFailurePrefix,
                 Masked(m_shown).c_str());
    if (failed)
        HoldFailedExchange(policy, status, message);
    else if (policy.holdExchangeTexts)
        HoldOwn(status, message);
    // Whatever the family reads after a failed exchange, one that brought no reply has nothing
    // to read: an empty body must never pass for the agency's unreadable answer.
    if (failed && (policy.failedExchange == FailedExchange::Stops || IsNetworkErrorCode(sent)))
        return StopAtRunner(sent);
    return Decide(policy, failed, sent, status, message, judge);
}

bool AgencyCall::Decide(const ExchangePolicy& policy, bool exchangeFailed, int runnerResult,
                        const std::string& status, const std::string& message, const Judge& judge) {
    std::string text;
    // The unescaping goes into a copy, so m_received keeps the reply as it came for the log.
    if (policy.unescapeUnicode)
        UnescapeJsonUnicode(m_received, text);
    else
        text = m_received;
    Json::Value root;
    if (ParseJson(std::move(text), root) != 0) {
        // A failed exchange that left no reply to read is reported as the exchange's failure.
        if (exchangeFailed && policy.failedExchange != FailedExchange::StatusIgnored)
            return StopAtRunner(runnerResult);
        // With judgesUnreadableReply set, the judge is still called, with whatever tree ParseJson
        // left behind.
        if (!policy.judgesUnreadableReply) {
            FailParsing(policy);
            return false;
        }
    }

    // What the judge holds of a reply that gives no verdict of its own does not outlive it
    // where the runner's failure stands.
    const std::string code = m_code, heldMessage = m_message;
    const bool codeHeld = m_codeHeld, messageHeld = m_messageHeld,
               messageIsAgencys = m_messageIsAgencys;
    int verdict = 0;
    // Any exception of the judge, such as a member read with the wrong type, counts as the
    // exchange's parse failure.
    try {
        verdict = judge(root);
    } catch (const std::exception&) {
        FailParsing(policy);
        return false;
    }
    // A refusal keeps the exchange code that ExchangeCodeOf set, so a non-200 status still shows
    // through ExchangeCode.
    if (verdict != 0) {
        m_result = verdict;
        m_failure = kRefusal;
        return false;
    }
    if (exchangeFailed && policy.failedExchange == FailedExchange::RunnerCodeStands) {
        m_code = code;
        m_message = heldMessage;
        m_codeHeld = codeHeld;
        m_messageHeld = messageHeld;
        m_messageIsAgencys = messageIsAgencys;
        // The runner's status and message are applied after the restore, so for each side the
        // policy holds, they win over the judge's texts.
        HoldFailedExchange(policy, status, message);
        return StopAtRunner(runnerResult);
    }
    m_result = 0;
    return true;
}

void AgencyCall::HoldFailedExchange(const ExchangePolicy& policy, const std::string& status,
                                    const std::string& message) {
    if (policy.holdsFailedCode) {
        m_code = status;
        m_codeHeld = true;
    }
    if (policy.holdsFailedMessage) HoldOwnMessage(message);
}

bool AgencyCall::StopAtRunner(int runnerResult) {
    m_result = runnerResult;
    m_failure = kTransportFailure;
    return false;
}

void AgencyCall::FailParsing(const ExchangePolicy& policy) {
    LogPrintW('e', policy.parseFailureText);
    if (policy.holdsParseText) {
        m_parseFailure = policy.parseFailureText;
        // When the operation does not hold the parse text, the failure line still finds it through
        // m_parseFailure.
        if (m_policy.parseTextHeld) HoldOwnMessage(policy.parseFailureText);
    }
    m_result = policy.parseFailureResult;
    m_failure = kUnreadable;
    // After HTTP 200; a failing server's status stands.
    if (m_exchangeCode == 0) m_exchangeCode = kUnreadableReply;
}

std::string AgencyCall::FailureLineText(bool forLog) const {
    // Precedence runs: an explicit ShowInFailureLine text, then the parse text, then the transport
    // message, then the held message.
    if (m_failureLineText) return TextForLog(*m_failureLineText, forLog);
    if (m_parseFailure &&
        (!m_policy.parseTextHeld || m_policy.failureLine == LineText::TransportOrParse))
        return m_parseFailure;
    if (m_policy.failureLine != LineText::Held) return m_transportMessage;
    return forLog ? MessageForLog() : m_message;
}

int AgencyCall::Finish(std::string& reply, const std::string& successTags) {
    if (m_result == 0) {
        LogOutcomePairs(true);
        const std::string text =
            m_policy.successLine == LineText::Held ? MessageForLog() : m_transportMessage;
        LogPrint('d', "%s[%d]: %s", m_policy.name, 0, text.c_str());
        if (m_policy.writesSuccessReply) {
            dispatch::WriteSuccessHead(reply, m_agencyCode);
            reply += successTags;
        }
        LogOutcomePairs(false);
        return 0;
    }

    LogOutcomePairs(true);
    dispatch::LogFailureLine(m_policy.name, m_result, m_code, FailureLineText(true));
    // When the held code reads as zero, such as "0000" or empty, the reply's code is built from
    // the result instead, so that a failure never looks like success to the caller.
    if (m_policy.failureCodeNonZero && LeadingNumber(m_code) == 0)
        dispatch::WriteFailureReply(reply, dispatch::Code04(m_result), FailureLineText(false),
                                    m_agencyCode);
    else
        dispatch::WriteFailureReply(reply, m_code, m_message, m_agencyCode);
    LogOutcomePairs(false);
    return m_result;
}

int AgencyCall::FinishRecord(std::string& code, std::string& message, bool& messageIsAgencys) {
    if (m_codeHeld) code = m_code;
    if (m_messageHeld) {
        message = m_message;
        messageIsAgencys = m_messageIsAgencys;
    }
    LogOutcomePairs(true);
    // Record families have no outcome line, so their before and after pairs are written back to
    // back.
    LogOutcomePairs(false);
    return m_result;
}

int AgencyCall::FinishRecord(AgencyResult& result) {
    // Only the leading number of the held code is kept in the holder.
    if (m_codeHeld) result.code = LeadingNumber(m_code);
    if (m_messageHeld) {
        result.message = m_message;
        result.messageIsAgencys = m_messageIsAgencys;
    }
    LogOutcomePairs(true);
    LogOutcomePairs(false);
    return m_result;
}

void AgencyCall::LogOutcomePairs(bool before) const {
    const PairLines& pairs = m_policy.pairs;
    if (m_result == 0) {
        LogPair(before ? pairs.beforeSuccessLine : pairs.afterSuccessLine);
        return;
    }
    // For example, kUnreadable (4) against failurePairs kTransportFailure|kRefusal (3) gives 0, so
    // no failure pair is written.
    if (m_failure & m_failurePairs)
        LogPair(before ? pairs.beforeFailureLine : pairs.afterFailureLine);
}

std::string AgencyCall::Masked(std::string text) const {
    // Each secret is masked in turn, and customers' data is masked last.
    for (const std::string& secret : m_secrets) text = MaskSecrets(std::move(text), {secret});
    return MaskPersonalData(std::move(text));
}

int FinishStoreSearch(AgencyCall& call, AgencyResultText& result) {
    // Whatever a header held before the rest failed is replaced by the result code and a fixed
    // text.
    if (call.Failure() == kUnreadable)
        call.HoldOwn(dispatch::Code04(call.Result()), kUnreadableStoreSearchText);
    return call.FinishRecord(result);
}

void FailAtAddressSearch(AgencyCall& call, int searchResult, std::string code) {
    call.HoldOwn(std::move(code),
                 IsNetworkErrorCode(searchResult)
                     ? "주소 검색 서버에 연결하지 못해 배달 요청을 보내지 않았습니다."
                     : "주소 검색에 실패해 배달 요청을 보내지 않았습니다.");
    // Fail with -2 marks a refusal and keeps the texts just held.
    call.Fail(-2);
}

void AgencyCall::LogPair(char level, const char* prefix) const {
    // Level 0 disables the pair.
    if (!level) return;
    LogPrint(level, "%s[SEND]%s", prefix, Masked(m_shown).c_str());
    // Whether it is the agency's JSON is read from the reply as it came, not as it is shown.
    LogPrint(level, "%s[RECV]%s", prefix,
             ReceivedForLog(m_received, m_receivedStatus, [this](std::string text) {
                 // shownReply reshapes only the shown copy before masking, so the masks can reach
                 // list members.
                 return Masked(m_shownReply ? m_shownReply(std::move(text)) : std::move(text));
             }).c_str());
}

}  // namespace agencies

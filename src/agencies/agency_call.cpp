#include "agencies/agency_call.h"

#include <exception>
#include <utility>

#include "agencies/agency_text.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/settings.h"
#include "core/text.h"
#include "dispatch/dispatch_frame.h"

namespace agencies {

AgencyCall::AgencyCall(const OperationPolicy& policy, std::string agencyCode)
    : m_policy(policy), m_agencyCode(std::move(agencyCode)) {}

void AgencyCall::MaskInLog(const std::string& secret) {
    if (secret.empty()) return;
    m_secrets.push_back(secret);
    // The request text carries it as JsonText wrote it.
    const std::string quoted = JsonQuote(secret);
    if (quoted != secret) m_secrets.push_back(quoted);
}

void AgencyCall::Hold(std::string code, std::string message) {
    m_code = std::move(code);
    m_message = std::move(message);
}

bool AgencyCall::Exchange(const ExchangePolicy& policy, const HttpRequest& request,
                          EndpointTarget target, const Judge& judge) {
    return Exchange(
        policy, request.body,
        [&](std::string& reply, std::string& status, std::string& message) {
            return request.SendHttpRequest(target.https, target.port, reply, status, message);
        },
        judge);
}

bool AgencyCall::Exchange(const ExchangePolicy& policy, const std::string& body, const Sender& send,
                          const Judge& judge) {
    std::string reply, status, message;
    const int sent = send(reply, status, message);
    m_sent = body;
    m_received = std::move(reply);
    m_transportMessage = message;
    m_parseFailure = nullptr;
    if (m_policy.pairLog == PairLog::EveryExchange) LogPair();

    if (sent != 0 || policy.holdExchangeTexts) Hold(status, message);
    if (sent != 0 && !policy.decodeFailedExchange) {
        m_result = sent;
        return false;
    }

    std::string text;
    if (policy.unescapeUnicode)
        UnescapeJsonUnicode(m_received, text);
    else
        text = m_received;
    Json::Value root;
    if (ParseJson(std::move(text), root) != 0) {
        // A failed exchange that left no reply to read is reported as the exchange's failure.
        if (sent != 0) {
            m_result = sent;
            return false;
        }
        if (!policy.judgesUnreadableReply) {
            FailParsing(policy);
            return false;
        }
    }
    try {
        m_result = judge(root);
    } catch (const std::exception&) {
        FailParsing(policy);
    }
    return m_result == 0;
}

void AgencyCall::FailParsing(const ExchangePolicy& policy) {
    LogPrintW('e', policy.parseFailureText);
    m_parseFailure = policy.parseFailureText;
    if (m_policy.parseTextHeld) m_message = policy.parseFailureText;
    m_result = -1;
}

std::string AgencyCall::FailureLineText() const {
    if (m_parseFailure && !m_policy.parseTextHeld) return m_parseFailure;
    return m_policy.failureLine == LineText::Transport ? m_transportMessage : m_message;
}

int AgencyCall::Finish(std::string& reply, const std::string& successTags) {
    if (m_result == 0) {
        const std::string& text =
            m_policy.successLine == LineText::Transport ? m_transportMessage : m_message;
        LogPrint('d', "%s[%d]: %s", m_policy.name, 0, text.c_str());
        if (m_policy.writesSuccessReply) {
            dispatch::WriteSuccessHead(reply, m_agencyCode);
            reply += successTags;
        }
        return 0;
    }

    const std::string lineText = FailureLineText();
    LogPrint('e', "%s fail.[%04d]: %s", m_policy.name, m_result, lineText.c_str());
    if (m_policy.failureCodeNonZero && LeadingNumber(m_code) == 0)
        dispatch::WriteFailureReply(reply, dispatch::Code04(m_result), lineText, m_agencyCode);
    else
        dispatch::WriteFailureReply(reply, m_code, m_message, m_agencyCode);
    if (m_policy.pairLog == PairLog::OnFailure) LogPair();
    return m_result;
}

std::string AgencyCall::Masked(std::string text) const {
    for (const std::string& secret : m_secrets) text = MaskSecrets(std::move(text), {secret});
    return MaskPersonalData(std::move(text));
}

void AgencyCall::LogPair() const {
    LogPrint(m_policy.pairLevel, "%s[SEND]%s", m_policy.pairPrefix, Masked(m_sent).c_str());
    LogPrint(m_policy.pairLevel, "%s[RECV]%s", m_policy.pairPrefix, Masked(m_received).c_str());
}

}  // namespace agencies

#include "ui/delivery_call_ask.h"

#include <algorithm>
#include <cstdio>

#include "core/http.h"
#include "core/peer_text.h"
#include "core/tagged_text.h"
#include "dispatch/delivery_dispatch.h"
#include "ui/order_change_ask.h"
#include "ui/order_list_texts.h"

namespace {

// A result as the replies name it ("%04d": "-001", "0500").
std::string Code04Text(int result) {
    char text[24];
    std::snprintf(text, sizeof text, "%04d", result);
    return text;
}

}  // namespace

std::string DeliveryStateWords(const std::optional<OrderRecord>& now, const std::string& leftAs) {
    if (!now) return OrderStateWords(nullptr, leftAs);
    OrderRecord shown = *now;
    std::string words = DeliveryStateCellText(shown, ListNow(), false);
    std::replace(words.begin(), words.end(), '\n', ' ');
    while (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

std::string DeliveryUnknownCauseLine(const DeliveryCallOutcome& outcome) {
    if (IsNetworkErrorCode(outcome.result)) return ServerFailureLine(outcome.result);
    if (outcome.verdict == DeliveryCallVerdict::Interrupted) return "";
    const bool serverFailed = outcome.result >= 500 && outcome.result <= 599;
    std::string code, message;
    FindTaggedValue(outcome.reply, "MESSAGE", message);
    message = QuotedPeerText(message);
    // The code the log names: a failing server's own (its status), else the result as the
    // program read the reply (unreadable, no header, another trace number, no body), which
    // the reply's RESULT_CODE does not always carry (a code the reply never had, or the relay's
    // protocol code of the same failure).
    if (serverFailed) FindTaggedValue(outcome.reply, "RESULT_CODE", code);
    code = QuotedPeerText(code);
    if (code.empty()) code = Code04Text(outcome.result);
    if (message.empty())
        message = serverFailed
                      ? "배달대행사 서버 오류 (HTTP " + std::to_string(outcome.result) + ")"
                      : std::string("배달대행사의 응답을 읽지 못했습니다.");
    return "[" + code + "] " + message;
}

std::string DeliveryFailureText(const std::string& failure, const std::string& reply, int result) {
    std::string code, message, inPart;
    const bool hasCode = FindTaggedValue(reply, "RESULT_CODE", code);
    FindTaggedValue(reply, "MESSAGE", message);
    code = QuotedPeerText(code);
    // A modify taken in part: the message is the dispatcher's own, the agency's words in it
    // already marked as the peer's.
    if (!FindTaggedValue(reply, kModifyTakenInPartTag, inPart) || inPart != "1")
        message = QuotedPeerText(message);
    if (IsNetworkErrorCode(result)) {
        // Not reached, or no answer: what failed and what to check, whatever the client kept.
        if (code.empty()) code = std::to_string(result);
        if (message.empty()) message = GetWinHttpErrorName(result);
        return failure + "\n[" + code + "] " + message + "\n" + ServerFailureCause(result);
    }
    if (!hasCode) {
        code = Code04Text(result);
        if (message.empty()) message = kDeliveryNoReplyText;
    }
    return failure + "\n[" + code + "] " + message;
}

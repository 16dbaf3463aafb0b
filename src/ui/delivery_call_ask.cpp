#include "ui/delivery_call_ask.h"

#include <algorithm>
#include <cstdio>

#include "core/http.h"
#include "core/tagged_text.h"
#include "ui/order_change_ask.h"
#include "ui/order_list_texts.h"

std::string DeliveryStateWords(const std::optional<OrderRecord>& now) {
    if (!now) return OrderStateWords(nullptr);
    OrderRecord shown = *now;
    std::string words = DeliveryStateCellText(shown, ListNow(), false);
    std::replace(words.begin(), words.end(), '\n', ' ');
    while (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

std::string DeliveryFailureText(const std::string& failure, const std::string& reply, int result) {
    std::string code, message;
    const bool hasCode = FindTaggedValue(reply, "RESULT_CODE", code);
    FindTaggedValue(reply, "MESSAGE", message);
    if (IsNetworkErrorCode(result)) {
        // Not reached, or no answer: what failed and what to check, whatever the client kept.
        if (code.empty()) code = std::to_string(result);
        if (message.empty()) message = GetWinHttpErrorName(result);
        return failure + "\n[" + code + "] " + message + "\n" + ServerFailureCause(result);
    }
    if (!hasCode) {
        char text[24];
        std::snprintf(text, sizeof text, "%04d", result);
        code = text;
        if (message.empty()) message = kDeliveryNoReplyText;
    }
    return failure + "\n[" + code + "] " + message;
}

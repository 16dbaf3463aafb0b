#include "platform/order_change.h"

#include <strings.h>

#include "core/endpoints.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/tagged_text.h"
#include "platform/shared_state.h"
#include "platform/zentoba_reply.h"

namespace {

std::string ReplyText(const std::string& resultCode, const std::string& message,
                      const std::string& orderCode) {
    std::string reply;
    AppendTag(reply, "RESULT_CODE", resultCode);
    AppendTag(reply, "MESSAGE", message);
    AppendTag(reply, "ORDER_CODE", orderCode);
    return reply;
}

// What a reply other than HTTP 200 (or one without body) stands for beside the change: the
// status the server sent (a 404 as 404, where the runner's result says 401; a gateway's 502 as
// 502), a reply without a status line as one that could not be read, and an empty reply with 200
// likewise.
int ReplyStatusCode(int rc, const std::string& statusText) {
    return rc == 0 ? kZentobaUnreadable : ExchangeCodeOf(rc, statusText);
}

}  // namespace

int CZentoba::SetZentobaOrderChange(OrderChangeRequest& request, std::string& reply) {
    int exchangeCode = 0;
    return SetZentobaOrderChange(request, reply, exchangeCode);
}

int CZentoba::SetZentobaOrderChange(OrderChangeRequest& request, std::string& reply,
                                    int& exchangeCode) {
    request.done = 0;
    exchangeCode = 0;
    ZentobaEndpoint endpoint = nullptr;
    std::string suffix;
    const char* status = request.status.c_str();
    if (strcasecmp(status, "M") == 0) {
        endpoint = SetPlatformOrderOkEndpoint;
        suffix = ZentobaQuery(*this, {{"sp_idx", request.sp_idx},
                                      {"od_idx", request.od_idx},
                                      {"od_delivery_time", request.od_delivery_time}});
    } else if (strcasecmp(status, "E") == 0) {
        endpoint = SetPlatformDeliveryCompleteEndpoint;
        suffix = ZentobaQuery(*this, {{"sp_idx", request.sp_idx}, {"od_idx", request.od_idx}});
    } else if (strcasecmp(status, "C") == 0) {
        endpoint = SetPlatformOrderCancelEndpoint;
        suffix = ZentobaQuery(*this, {{"sp_idx", request.sp_idx},
                                      {"od_idx", request.od_idx},
                                      {"od_cancel_type", request.od_cancel_type}});
    } else {
        return 0;  // out for delivery: the platform is not told
    }

    std::string response, code, message;
    int rc = SendZentobaGet(endpoint, suffix, response, code, message);
    // No reply read as the platform's answer: the reply stays as it was, and what the exchange
    // brought goes to the screens beside it, for their box to say what happened and for the
    // window to tell a change the platform may have taken (LeavesOutcomeUnknown) from one it
    // refused or never got.
    if (response.empty()) {
        LogPrint('e', "[SetZentobaOrderChange] RECV Data EMPTY %s %s order_id : %s", code.c_str(),
                 message.c_str(), request.od_idx.c_str());
        exchangeCode = ReplyStatusCode(rc, code);
        return kZentobaUnreadable;
    }
    if (rc != 0) {
        LogPrint('e', "[SetZentobaOrderChange] %s %s order_id : %s", code.c_str(), message.c_str(),
                 request.od_idx.c_str());
        exchangeCode = ReplyStatusCode(rc, code);
        return kZentobaUnreadable;
    }

    Json::Value root;
    ParseZentobaReply(response, root);
    LogPrint('i', "[SetZentobaOrderChange][SEND]%s", MaskForLog(suffix, *this).c_str());
    LogPrint('i', "[SetZentobaOrderChange][RECV]%s", ReplyForLog(response, code, *this).c_str());

    std::string resultText;
    int result = kZentobaUnreadable;
    try {
        // A page or a text that is no JSON object names no verdict: it is no refusal.
        if (root.isObject())
            result = JudgeZentobaReply(root, resultText, /*missingResultRefuses=*/true);
    } catch (const JsonDecodeError&) {
        result = kZentobaUnreadable;
    }
    if (result == kZentobaUnreadable) {
        LogPrint('e', "Parsing SetZentobaOrderChange Result fail.");
        exchangeCode = kZentobaUnreadable;
        resultText.clear();
    }
    if (result == 0) {
        request.done = 1;
        reply = ReplyText("0000", "SUCCESS", request.od_idx);
    } else {
        reply = ReplyText(std::to_string(result), resultText, request.od_idx);
    }
    return result;
}

OrderChangeRequest ReadOrderChangeText(const std::string& text) {
    OrderChangeRequest request;
    request.sp_idx = TaggedValue(text, "LINK_CODE");
    request.od_idx = TaggedValue(text, "ORDER_CODE");
    request.status = TaggedValue(text, "STATUS_CODE");
    request.od_delivery_time = TaggedValue(text, "WAIT_TIME");
    request.od_cancel_type = TaggedValue(text, "CANCEL_CODE");
    return request;
}

void ApplyOrderChange(OrderRecord& order, const std::string& status) {
    const std::string now = OrderTimeNow();
    order.db_update_pending = 1;
    order.list_refresh_pending = 1;
    if (status == "M") {
        order.order_submit_datetime = now;
    } else if (status == "D") {
        order.order_dlvy_datetime = now;
    } else if (status == "E") {
        MaskFinishedOrder(order);
        order.order_cplt_datetime = now;
    } else if (status == "C") {
        MaskFinishedOrder(order);
        order.order_cancel_datetime = now;
    }
    order.order_status = status;
}

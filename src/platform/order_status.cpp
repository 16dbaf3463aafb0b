#include <mutex>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/json.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/tagged_text.h"
#include "platform/order_change.h"
#include "platform/order_export.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "platform/zentoba_reply.h"

namespace {

bool IsPolled(const OrderRecord& order) {
    return order.order_status.find_first_of("EC") == std::string::npos && order.app_nm == "Zentoba";
}

// The open-order map's record of a polled order, found again after the exchange: the one of
// its delivery row, while the order is still polled. The caller holds g_csOrderMap.
OrderRecord* StillPolled(const std::string& appNm, const std::string& appOrderId, int dlvyId) {
    if (!g_pOrderMap) return nullptr;
    for (OrderRecord* order : g_pOrderMap->FindOrders(appNm, appOrderId))
        if (order->delivery.dlvy_id == dlvyId) return IsPolled(*order) ? order : nullptr;
    return nullptr;
}

void MarkChanged(OrderRecord& order) {
    order.list_refresh_pending = 1;
    order.db_update_pending = 1;
    // Written down at once, whatever its update waits for.
    WakeOrderJournal();
}

// Applies the platform's status code to an open order; "1" and unknown codes change nothing.
void ApplyPlatformStatus(OrderRecord& order, const std::string& status) {
    std::string now = OrderTimeNow();
    if (status == "2") {
        if (order.order_status == "O") return;
        order.order_status = 'O';
        order.order_get_datetime = now;
        MarkChanged(order);
    } else if (status == "3") {
        // The platform is never told that an order went out for delivery, so it keeps
        // reporting "accepted"; taking that back to "M" would print the order again and
        // write it into the delivery program a second time.
        if (order.order_status == "M" || order.order_status == "D") return;
        order.order_status = 'M';
        order.order_submit_datetime = now;
        order.order_check = 1;
        if (order.print_state == 0) {
            order.print_state = 1;
            order.print_type = 0;
        }
        MarkChanged(order);
        LogPrint('i', "[CZentoba::GetZentobaOrdersStatus] PRINT");
        OrderExport& exports = GetOrderExport();
        exports.ExportOrderToPos(order);
        exports.ExportOrderToDeliveryProgram(order);
        PostToMainWindow(WM_PRINT_ORDER, OrderRecord(order));
    } else if (status == "4") {
        if (order.order_status == "E") return;
        MaskFinishedOrder(order);
        order.order_status = 'E';
        order.order_cplt_datetime = now;
        order.order_check = 1;
        if (order.print_state == 0) {
            order.print_state = 1;
            order.print_type = 0;
        }
        MarkChanged(order);
    } else if (status == "5") {
        if (order.order_status == "C") return;
        MaskFinishedOrder(order);
        order.order_status = 'C';
        order.order_cancel_datetime = now;
        order.order_check = 1;
        MarkChanged(order);
    }
}

// What a reply of the order check says of the order's state: 0 with the state in `status` when
// it names one ("1" to "5"); the platform's refusal (kZentobaRefused, kZentobaAccessError) with
// its text in `why`; kZentobaUnreadable when it names none (no od_status, null, markup, a code
// the platform does not define, "03", ""), with what was wrong in `why`. Only a state it names
// is ever applied or settles anything: read as "as it was", any other answer would offer again
// a change the platform may have taken. Throws JsonDecodeError for a member of the wrong type.
int ReadAskedState(const Json::Value& root, std::string& status, std::string& why) {
    status.clear();
    if (const int judged = JudgeZentobaReply(root, why); judged != 0) return judged;
    if (!root.isMember("od_status") || root["od_status"].isNull()) {
        why = "no od_status";
        return kZentobaUnreadable;
    }
    std::string named = RequireString(root, "od_status");
    if (!NamesPlatformState(named)) {
        why = "od_status names no state";
        return kZentobaUnreadable;
    }
    status = std::move(named);
    return 0;
}

// The platform's state of an order whose accept went unanswered (accept_sent kAcceptUnknown
// when the order was asked about, and still) has been read and applied: the accept's outcome is
// known. An order the platform still has new did not take staff's 주문접수, and nobody waits for
// it on a screen: it rings again as new (kAcceptNotTaken), its note kept in the order journal
// until staff end the popup that rang it.
void SettleUnknownAccept(OrderRecord& order, bool askedAboutIt) {
    // An accept that did not happen says nothing more once the order is no longer new (accepted
    // elsewhere, cancelled): it rings no more, and its note leaves the journal.
    if (order.accept_sent == kAcceptNotTaken && order.order_status != "O") {
        order.accept_sent = 0;
        WakeOrderJournal();
        return;
    }
    if (!askedAboutIt || order.accept_sent != kAcceptUnknown) return;
    const bool notTaken = order.order_status == "O";
    order.accept_sent = notTaken ? kAcceptNotTaken : 0;
    order.list_refresh_pending = 1;
    LogPrint('i', "[CZentoba] order %s: the platform has it as %s after an unanswered accept%s",
             order.app_order_id.c_str(), order.order_status.c_str(),
             notTaken ? ": the accept did not happen, it rings again as new" : "");
    WakeOrderJournal();
}

// The state read of the order, applied to its open record found again (finished or gone
// meanwhile: nothing), as the status pass and the one-order question apply it alike.
void ApplyAskedState(const std::string& appNm, const std::string& appOrderId, int dlvyId,
                     const std::string& status, bool acceptUnknown, const char* who) {
    std::lock_guard lock(g_csOrderMap);
    OrderRecord* order = StillPolled(appNm, appOrderId, dlvyId);
    if (!order) return;
    ApplyPlatformStatus(*order, status);
    SettleUnknownAccept(*order, acceptUnknown);
    LogOrderLine(who, *order, 0);
}

}  // namespace

int CZentoba::GetZentobaOrdersStatus() {
    if (!g_pOrderMap) return -1;
    // Each order's exchange reads seven settings and its log line the cipher's keys: read once
    // for the pass.
    const SettingsReadOnce settings;
    // The polled orders are noted under g_csOrderMap and asked about without it, so that the
    // screens and the other workers never wait for the platform. A record is never kept
    // across the exchange (the order thread frees finished orders): the answer is applied to
    // the record found again by its app ids and delivery row, when it is still there.
    struct Polled {
        std::string app_nm;
        std::string app_order_id;
        std::string app_link_code;
        int dlvy_id;
        // An accept whose answer was never read, with no screen waiting for it (kAcceptUnknown)
        // when the order was noted: the state read now is what became of it.
        bool acceptUnknown;
    };
    std::vector<Polled> polled;
    {
        std::lock_guard lock(g_csOrderMap);
        if (!g_pOrderMap) return -1;
        for (const auto& [key, order] : *g_pOrderMap) {
            if (!order || !IsPolled(*order)) continue;
            if (order->app_link_code.empty() || order->app_order_id.empty()) continue;
            polled.push_back({order->app_nm, order->app_order_id, order->app_link_code,
                              order->delivery.dlvy_id, order->accept_sent == kAcceptUnknown});
        }
    }

    int result = 0;
    for (const Polled& p : polled) {
        std::string suffix =
            ZentobaQuery(*this, {{"sp_idx", p.app_link_code}, {"od_idx", p.app_order_id}});
        std::string response, code, message;
        result = SendZentobaGet(SetPlatformOrderCheckEndpoint, suffix, response, code, message);
        Json::Value root;
        ParseZentobaReply(response, root);
        LogPrint('i', "[GetZentobaOrdersStatus][SEND]%s", MaskForLog(suffix, *this).c_str());
        LogPrint('i', "[GetZentobaOrdersStatus][RECV]%s",
                 ReplyForLog(response, code, *this).c_str());
        if (response.empty()) {
            // With the runner's code and text: a hung or cut-off platform must be told apart.
            LogPrint('e', "[GetZentobaOrdersStatus] RECV Data EMPTY!! %s %s", code.c_str(),
                     message.c_str());
            return -1;
        }
        if (result != 0) {
            LogPrint('e', "[GetZentobaOrdersStatus] %s %s", code.c_str(), message.c_str());
            return -1;
        }

        try {
            std::string status, why;
            const int read = ReadAskedState(root, status, why);
            if (read == kZentobaUnreadable) {
                // Nothing is decided from it: the order stays as it is (an unanswered accept
                // unknown, neither ringing nor offered 주문접수) until a pass reads a state.
                LogPrint('w', "[GetZentobaOrdersStatus] %s order_id : %s%s", why.c_str(),
                         p.app_order_id.c_str(),
                         p.acceptUnknown ? "; its unanswered accept is still unknown" : "");
                continue;
            }
            if (read != 0) continue;  // refused: left as it is
            ApplyAskedState(p.app_nm, p.app_order_id, p.dlvy_id, status, p.acceptUnknown,
                            "CZentoba::GetZentobaOrdersStatus");
        } catch (const JsonDecodeError&) {
            LogPrint('e', "Parsing GetZentobaOrdersStatus Result fail.");
            result = -1;
        }
    }
    return result;
}

int CZentoba::GetZentobaOrderStatus(const OrderRecord& order, std::string& status,
                                    std::string& reply) {
    status.clear();
    reply.clear();
    auto failed = [&reply](const std::string& code, const std::string& message, int result) {
        AppendTag(reply, "RESULT_CODE", code);
        AppendTag(reply, "MESSAGE", message);
        return result;
    };
    // Only the orders the pass asks about: the platform knows no other.
    if (!IsPolled(order) || order.app_link_code.empty() || order.app_order_id.empty())
        return failed("-001", "not an order the platform reports on", kZentobaUnreadable);
    std::string suffix =
        ZentobaQuery(*this, {{"sp_idx", order.app_link_code}, {"od_idx", order.app_order_id}});
    std::string response, code, message;
    const int sent = SendZentobaGet(SetPlatformOrderCheckEndpoint, suffix, response, code, message);
    Json::Value root;
    ParseZentobaReply(response, root);
    LogPrint('i', "[GetZentobaOrderStatus][SEND]%s", MaskForLog(suffix, *this).c_str());
    LogPrint('i', "[GetZentobaOrderStatus][RECV]%s", ReplyForLog(response, code, *this).c_str());
    if (IsNetworkErrorCode(sent)) {
        LogPrint('e', "[GetZentobaOrderStatus] %d %s order_id : %s", sent, message.c_str(),
                 order.app_order_id.c_str());
        return failed(std::to_string(sent), message, sent);
    }
    if (sent != 0 || response.empty()) {
        LogPrint('e', "[GetZentobaOrderStatus] %s %s order_id : %s", code.c_str(), message.c_str(),
                 order.app_order_id.c_str());
        return failed(code, message, sent != 0 ? sent : kZentobaUnreadable);
    }
    try {
        std::string why;
        if (const int read = ReadAskedState(root, status, why); read != 0) {
            if (read == kZentobaUnreadable) {
                LogPrint('e', "[GetZentobaOrderStatus] %s order_id : %s", why.c_str(),
                         order.app_order_id.c_str());
                return failed("-001", why, read);
            }
            return failed(std::to_string(read), why, read);
        }
    } catch (const JsonDecodeError&) {
        LogPrint('e', "Parsing GetZentobaOrderStatus Result fail.");
        status.clear();
        return failed("-001", "unreadable reply", kZentobaUnreadable);
    }
    ApplyAskedState(order.app_nm, order.app_order_id, order.delivery.dlvy_id, status,
                    order.accept_sent == kAcceptUnknown, "CZentoba::GetZentobaOrderStatus");
    return 0;
}

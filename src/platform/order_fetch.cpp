#include "platform/order_fetch.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "core/checked_amount.h"
#include "core/endpoints.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/messages.h"
#include "core/text.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/order_dao.h"
#include "platform/menu_detail.h"
#include "platform/order_export.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "platform/zentoba_reply.h"

namespace {

constexpr char kTag[] = "CZentoba::GetZentobaOrders";

std::string LineFeedsToBlanks(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// A short text of the platform's as a log line shows it: quoted, a quote, a backslash and every
// control byte escaped (no text of a peer's starts a line of its own), cut to a few whole
// characters with its length named when it is longer.
std::string LoggedPeerText(const std::string& text) {
    constexpr std::size_t kShownBytes = 32;
    std::size_t end = std::min(text.size(), kShownBytes);
    // Not inside a character: a byte that continues one is left out with it.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    std::string shown = "\"";
    for (std::size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    shown += '"';
    if (end < text.size()) shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}

double Decimal(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

bool FindAppLink(const std::string& linkCode, AppRecord& app) {
    std::lock_guard lock(g_csAppList);
    if (!g_pAppList) return false;
    for (const auto& record : *g_pAppList) {
        if (record && record->link_code == linkCode) {
            app = *record;
            return true;
        }
    }
    return false;
}

// Sets the status letter and what goes with it. The list is asked for the platform's new orders
// (od_status=1), so an order it carries is new unless its od_status names another state: one
// that names none ("01", "", none at all) is listed and rung as new. (Earlier versions left its
// status empty: it was in no list and never rang, and a status pass answering "1" changed
// nothing, so it stayed hidden while the platform held it new.) The status passes apply what the
// platform names from then on.
void ApplyStatus(OrderRecord& order, const std::string& status, const std::string& now) {
    if (!NamesPlatformState(status) || status == "1" || status == "2") {
        order.order_status = 'O';
        order.print_state = 0;
        order.print_type = 0;
        order.order_check = 0;
    } else if (status == "3") {
        order.order_status = 'M';
        order.print_state = 1;
        order.print_type = 0;
        order.order_check = 1;
        order.order_submit_datetime = now;
    } else if (status == "4") {
        order.order_status = 'E';
        order.print_state = 1;
        order.print_type = 0;
        order.order_check = 1;
        order.order_cplt_datetime = now;
    } else if (status == "5") {
        order.order_status = 'C';
        order.print_state = 0;
        order.print_type = 0;
        order.order_check = 1;
        order.order_cancel_datetime = now;
    }
}

// One order of the list; throws JsonDecodeError when one of its members has the wrong type.
void TakeOrder(const Json::Value& o, const std::set<std::string>& storedBefore) {
    std::string odIdx = OptionalString(o, "od_idx");
    std::string odNum = OptionalString(o, "od_num");
    std::string odTitle = OptionalString(o, "od_title");
    std::string spIdx = OptionalString(o, "sp_idx");
    std::string storeLon = OptionalString(o, "sp_x_pos");
    std::string storeLat = OptionalString(o, "sp_y_pos");

    AppRecord app;
    if (!FindAppLink(spIdx, app)) return;  // a store without an order-app link
    if (FindOpenOrder("Zentoba", odIdx)) return;

    std::string now = OrderTimeNow();
    auto order = std::make_unique<OrderRecord>();
    OrderRecord& r = *order;
    OrderDeliveryPart& d = r.delivery;
    r.app_order_id = odIdx;
    r.app_order_code = odNum;
    r.app_comp_nm = odTitle;
    r.app_link_code = spIdx;
    r.order_delivery_type = OptionalString(o, "od_delivery_type");
    if (r.order_delivery_type.empty()) r.order_delivery_type = '1';
    r.order_reservation_date = OptionalString(o, "od_reservation_date");
    r.order_reservation_people = OptionalString(o, "od_reservation_people");
    if (o.isMember("od_regdate") && !o["od_regdate"].isNull()) {
        r.order_datetime = OptionalString(o, "od_regdate");
        r.order_get_datetime = now;
    }
    const std::string status = OptionalString(o, "od_status");
    ApplyStatus(r, status, now);
    r.disposable_check = strcasecmp(OptionalString(o, "od_disposable_chk").c_str(), "Y") == 0;
    r.cust_phone = d.cust_phone = OptionalString(o, "od_hp");
    d.get_zentoba_addr = OptionalString(o, "od_addr1");
    d.addr_detail = OptionalString(o, "od_addr2");
    d.get_zentoba_road = OptionalString(o, "street_Address");
    d.gps_lan = OptionalString(o, "od_lng");
    d.gps_lat = OptionalString(o, "od_lat");
    r.store_memo = LineFeedsToBlanks(OptionalString(o, "od_msg"));
    r.dlvy_memo = LineFeedsToBlanks(OptionalString(o, "od_rider_memo"));
    r.paytype = OptionalString(o, "od_pay_type");
    if (r.paytype.empty()) {
        r.paytype = '1';
        LogPrint('e', "payType is NULL!");
    }
    r.order_price = OptionalString(o, "od_amount");
    r.dlvy_price = OptionalString(o, "od_delivery_amount");
    d.order_total_price = OptionalString(o, "od_total_amount");

    // Summed exactly: a discount that cannot be computed is shown as one, never as a false
    // amount.
    CheckedAmount discount = 0;
    struct Discount {
        const char* member;
        RecordText OrderRecord::*field;
    };
    static const Discount kDiscounts[] = {
        {"od_stemp_amount", &OrderRecord::stemp_amount},
        {"od_point_amount", &OrderRecord::point_amount},
        {"od_time_amount", &OrderRecord::time_sale_amount},
        {"od_okcash_amount", &OrderRecord::okcash_amount},
        {"od_zeropay_amount", &OrderRecord::zeropay_amount},
        {"od_coupon_amount", &OrderRecord::coupon_price},
        {"od_adm_coupon_amount", &OrderRecord::adm_coupon_amount},
        {"od_adm_coupon_amount2", &OrderRecord::adm_coupon_amount2},
        {"od_packing_amount", &OrderRecord::packing_amount},
    };
    for (const auto& [member, field] : kDiscounts) {
        r.*field = OptionalString(o, member);
        discount += ReadLeadingAmount(r.*field);
    }
    if (!discount.Ok()) LogAmountError("GetZentobaOrders", "discount of order " + r.app_order_id);
    r.dc_price = FormatCheckedCount(discount);
    r.menu_detail = MenuDetailText(o);
    d.distance = std::to_string(GetDistanceMeters(Decimal(d.gps_lat), Decimal(d.gps_lan),
                                                  Decimal(storeLat), Decimal(storeLon)));

    r.app_nm = "Zentoba";
    r.comp_nm = app.comp_nm;
    d.dlvy_status = '0';
    d.pay_class = PayClassOf(r.paytype);
    r.set_data = 0;
    r.db_insert_pending = 1;
    r.list_refresh_pending = 1;
    r.list_row_pending = 1;

    OrderRecord& entered = *g_pOrderMap->emplace(-1, std::move(order))->second;
    // Written down at once, whatever its insert waits for.
    WakeOrderJournal();
    if (!NamesPlatformState(status)) {
        const bool sent = o.isMember("od_status") && !o["od_status"].isNull();
        LogPrintW('w', std::string("[") + kTag + "] order " + entered.app_order_id +
                           ": the new-order list carries it with " +
                           (sent ? "od_status " + LoggedPeerText(status) : "no od_status") +
                           ", which names no state: taken as new");
    }
    // A finished order the platform still lists comes back at every fetch once the status pass
    // has dropped it: only an order the database does not hold yet is a new one. One that
    // cannot be looked up is taken as new.
    if (!storedBefore.contains(entered.app_order_id)) LogOrderLine(kTag, entered, 1);

    if (entered.order_status == "M") {
        OrderExport& exports = GetOrderExport();
        exports.ExportOrderToPos(entered);
        if (exports.IsDeliveryProgramConnected() == 1) exports.InsertDeliveryProgramOrder(entered);
        LogPrintW('i', "[CZentoba::GetZentobaOrders] PRINT 1 " + entered.app_order_id);
        PostToMainWindow(WM_PRINT_ORDER, OrderRecord(entered));
    }
}

}  // namespace

int TakeZentobaOrders(std::string& response) {
    Json::Value root;
    ParseZentobaReply(response, root);
    try {
        std::string resultText;
        if (int code = JudgeZentobaReply(root, resultText); code != 0) return code;
        auto orders = Elements(root, "orders");
        if (orders.empty()) return 0;
        if (!g_pOrderMap) return kZentobaUnreadable;

        // Which of them the order database holds already, only for the "NEW ORDER" line: looked
        // up without waiting (a busy database, or a writer holding it, gives no answer) and
        // before the open orders' lock is taken. Taking an order never waits for the database:
        // once one look-up finds it busy, the rest count as new.
        std::set<std::string> storedBefore;
        for (const Json::Value& order : orders) {
            if (!order.isObject()) continue;
            try {
                const std::string odIdx = OptionalString(order, "od_idx");
                const int found = COrderDao::FindStoredOrder("Zentoba", odIdx, nullptr);
                if (found == DaoOk) storedBefore.insert(odIdx);
                if (found == DaoFailed) break;
            } catch (const JsonDecodeError&) {
                // Skipped with its line below.
            }
        }

        std::lock_guard lock(g_csOrderMap);
        for (std::size_t i = 0; i < orders.size(); ++i) {
            const Json::Value& order = orders[i];
            if (!order.isObject()) continue;
            try {
                TakeOrder(order, storedBefore);
            } catch (const JsonDecodeError& e) {
                // One unreadable order must not hold back the others, now or at later fetches.
                LogPrint('e', "Parsing GetZentobaOrders Result fail. order %zu skipped: %s", i,
                         e.what());
            }
        }
    } catch (const JsonDecodeError&) {
        LogPrint('e', "Parsing GetZentobaOrders Result fail.");
        return kZentobaUnreadable;
    }
    return 0;
}

int CZentoba::GetZentobaOrders() {
    std::string suffix =
        ZentobaQuery(*this, {{"mb_idx", mb_idx}, {"od_status", "1"}, {"page", "0"}});
    std::string response, code, message;
    int result = SendZentobaGet(SetPlatformOrderListEndpoint, suffix, response, code, message);
    RemoveWonSignEscapes(response);
    if (result != 0)
        LogPrint('e', "Http error[%s]%s", code.c_str(), message.c_str());
    else
        result = TakeZentobaOrders(response);
    if (result != 0) {
        LogPrint('e', "[GetZentobaOrders][SEND]%s", MaskForLog(suffix, *this).c_str());
        // Not the reply: it carries every customer's phone and address, and a platform that
        // keeps failing would have them written every 25 seconds.
        LogPrint('e', "[GetZentobaOrders][RECV]%s",
                 EscapeControls(OutlineOf(response, "od_idx")).c_str());
    }
    return result;
}

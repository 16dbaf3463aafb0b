#include <mutex>

#include "core/http.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/tagged_text.h"
#include "db/dao.h"
#include "db/delivery_dao.h"
#include "dispatch/agency_clients.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/delivery_request.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/pending_delivery.h"
#include "platform/delivery_report.h"
#include "platform/delivery_row.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"

namespace {

using namespace dispatch;

constexpr auto kOp = DispatchOperation::StatusSearch;

// The pay class of the order-service pay methods (Daligo, Roadvoy, CPlusNSoft): 0 cash,
// 1 card, 2 paid online; the order total goes into the cash or card amount.
void PayFromOrderMethod(int method, DeliveryStatusRecord& r) {
    switch (method) {
        case 0:
            r.pay_class = 1;
            r.cash_amount = r.order_total;
            break;
        case 1:
            r.pay_class = 2;
            r.card_amount = r.order_total;
            break;
        case 2:
            r.pay_class = 0;
            break;
        default:
            r.pay_class = -1;
    }
}

int StateOfDaligo(const std::string& state) {
    if (state == "접수") return 1;
    if (state == "배차") return 2;
    if (state == "픽업") return 3;
    if (state == "완료") return 4;
    if (state == "취소") return 5;
    return 0;
}

int StateOfVroong(const std::string& status) {
    if (EqualsNoCase(status, "ASSIGNING_AGENT")) return 1;
    if (EqualsNoCase(status, "PICKING_UP")) return 2;
    if (EqualsNoCase(status, "DELIVERING")) return 3;
    if (EqualsNoCase(status, "COMPLETED")) return 4;
    if (EqualsNoCase(status, "CANCELED")) return 5;
    return 0;
}

int StateOfRoadvoy(int status) {
    switch (status) {
        case 2:
        case 4:
            return 1;
        case 8:
            return 2;
        case 16:
            return 3;
        case 32:
            return 4;
        case 64:
            return 5;
        default:
            return 0;
    }
}

int StateOfBarogo(int status, int actionKind) {
    if (status == 0) {
        if (actionKind == 0) return 1;
        if (actionKind == 1 || actionKind == 2) return 2;
        return 0;
    }
    if (status >= 3 && status <= 5) return status;
    if (status > 5) return 5;
    return 0;
}

int StateOfCPlusNSoft(const std::string& status) {
    if (status == "0") return 1;
    if (status == "3" || status == "4") return 2;
    if (status == "5") return 3;
    if (status == "9") return 4;
    if (status == "8") return 5;
    return 0;
}

// The record families fill the status record from their own request; the text families
// fill it themselves.
int AskFamily(AgencyFamily family, const AgencyInfo& agency, DeliveryStatusRecord& r,
              std::string& reply) {
    const std::string& link = agency.link_code;
    switch (family) {
        case AgencyFamily::Moacall: {
            auto client = FindAgencyClient<MoacallClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            MoacallStatusRequest m;
            m.link_code = link;
            m.dlvy_code = r.dlvy_code;
            AgencyResultText result;
            int rc = client->DeliveryStatusSearch(m, result);
            LogOutcome(kOp, Outcome(rc, result));
            if (rc != 0) return rc;
            r.dlvy_code = m.answered_dlvy_code;
            r.state = m.delivery_status;
            r.rider_name = m.rider_name;
            r.rider_phone = m.rider_phone;
            r.order_total = m.order_amount;
            switch (ToInt(m.pay_method)) {
                case 1:
                    r.pay_class = 1;
                    r.cash_amount = r.order_total;
                    break;
                case 2:
                    r.pay_class = 2;
                    r.card_amount = r.order_total;
                    break;
                case 3:
                    r.pay_class = 0;
                    break;
                default:
                    r.pay_class = -1;
            }
            return 0;
        }
        case AgencyFamily::Vroong: {
            auto client = FindAgencyClient<VroongClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            VroongStatusRequest v;
            v.test_flag = 0;
            v.delivery_id = r.dlvy_code;
            AgencyErrorRecord error;
            int rc = client->DeliveryStatusSearch(v, error);
            LogOutcome(kOp, Outcome(rc, error));
            if (rc != 0) return rc;
            r.dlvy_code = v.delivery_id;
            r.state = StateOfVroong(v.status);
            r.base_fee = v.base_fee;
            r.surcharge = v.extra_fee;
            r.rider_name = v.agent_name;
            r.rider_phone = v.agent_phone;
            r.order_total = v.delivery_value;
            if (EqualsNoCase(v.payment_method, "PREPAID")) {
                r.pay_class = 0;
            } else if (EqualsNoCase(v.payment_method, "CASH")) {
                r.pay_class = 1;
                r.cash_amount = r.order_total;
            } else if (EqualsNoCase(v.payment_method, "CREDIT_CARD")) {
                r.pay_class = 2;
                r.card_amount = r.order_total;
            } else {
                r.pay_class = -1;
            }
            return 0;
        }
        case AgencyFamily::Daligo: {
            auto client = FindAgencyClient<DaligoClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            DaligoStatusRequest d;
            d.store_id = link;
            d.order_id = ToInt(r.dlvy_code);
            AgencyResult result;
            int rc = client->DeliveryStatusSearch(DaligoBrandIndex(r.agency_code), d, result);
            LogOutcome(kOp, Outcome(rc, result));
            if (rc != 0) return rc;
            r.dlvy_code = Decimal(d.order_id);
            r.state = StateOfDaligo(d.order_state);
            r.base_fee = d.order_cost;
            r.rider_name = d.rider_info;
            r.rider_phone = d.rider_tel;
            r.order_total = d.pay_amt;
            PayFromOrderMethod(d.pay_type, r);
            return 0;
        }
        case AgencyFamily::Roadvoy: {
            auto client = FindAgencyClient<RoadvoyClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            RoadvoyStatusRequest v;
            v.shop_id = link;
            v.order_code = r.dlvy_code;
            AgencyResult result;
            int rc = client->DeliveryStatusSearch(v, result);
            LogOutcome(kOp, Outcome(rc, result));
            if (rc != 0) return rc;
            r.state = StateOfRoadvoy(v.ret_delivery_status);
            r.base_fee = v.ret_price;
            r.surcharge = v.ret_add_price;
            r.rider_name = v.ret_rider_name;
            r.rider_phone = v.ret_rider_phone;
            r.order_total = v.ret_order_amt;
            r.cash_amount = r.card_amount = 0;
            PayFromOrderMethod(v.ret_pay_method, r);
            return 0;
        }
        case AgencyFamily::Barogo: {
            auto client = FindAgencyClient<BarogoClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            BarogoStatusRequest b;
            b.trace_no = BarogoTraceNo();
            b.order_code = r.dlvy_code;
            b.shop_code = link;
            AgencyResultText result;
            int rc = client->DeliveryStatusSearch(b, result);
            LogOutcome(kOp, Outcome(rc, result));
            if (rc != 0) return rc;
            r.dlvy_code = b.order_code;
            r.state = StateOfBarogo(ToInt(b.dvry_status_code), ToInt(b.action_kind));
            r.base_fee = PeerInt(b.dvry_amt);
            r.rider_name.clear();
            r.rider_phone = b.cth_wk_tel;
            r.card_amount = PeerInt(b.pay_card);
            r.cash_amount = PeerInt(b.pay_cash);
            r.order_total = PeerInt(CheckedAmount(r.card_amount) + r.cash_amount);
            if (r.card_amount != 0 && r.cash_amount != 0)
                r.pay_class = 3;
            else if (r.card_amount != 0)
                r.pay_class = 2;
            else if (r.cash_amount != 0)
                r.pay_class = 1;
            else
                r.pay_class = 0;
            return 0;
        }
        case AgencyFamily::CPlusNSoft: {
            auto client = FindAgencyClient<CPlusNSoftClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            CPlusNSoftStatusRequest c;
            c.user_id = link;
            c.order_no = r.dlvy_code;
            AgencyResultText result;
            int rc = client->DeliveryStatusSearch(CPlusNSoftAppType(r.agency_code), c, result);
            LogOutcome(kOp, Outcome(rc, result));
            if (rc != 0) return rc;
            r.state = StateOfCPlusNSoft(c.order_status);
            r.base_fee = PeerInt(c.fee_rider);
            r.rider_name = c.rider_name;
            r.rider_phone = c.rider_tel;
            r.order_total = PeerInt(c.price);
            PayFromOrderMethod(ToInt(c.pay_method), r);
            return 0;
        }
        case AgencyFamily::Saenggakdaero: {
            auto client = FindAgencyClient<SaenggakdaeroClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            r.link_code = link;
            return client->DeliveryStatusSearch(r, agency, reply);
        }
        case AgencyFamily::Modoocall:
        case AgencyFamily::CombineNet:
        case AgencyFamily::Beyond:
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet: {
            auto client = FindAgencyClient<TextAgencyClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            r.link_code = link;
            return client->DeliveryStatusSearch(r, reply);
        }
    }
    return NotServed(kOp, r.agency_code);
}

// An answer whose numbers cannot be computed (PeerNumberError), from a family's record or for
// the fee the delivery report sums, is a failed read of it: the record as it was before the
// question, the parse text and the failure line.
int AskReadably(AgencyFamily family, const AgencyInfo& agency, DeliveryStatusRecord& r,
                std::string& reply) {
    const DeliveryStatusRecord asked = r;
    try {
        const int result = AskFamily(family, agency, r, reply);
        if (result == 0) PeerInt(CheckedAmount(r.base_fee) + r.surcharge);
        return result;
    } catch (const PeerNumberError&) {
        r = asked;
        const ClientOutcome unreadable = UnreadableAnswer(kStatusSearchParseText);
        LogOutcome(kOp, unreadable);
        return unreadable.result;
    }
}

// Rider, pay class and the three pay amounts as the record has them.
void ApplyRiderAndPay(OrderDeliveryPart& d, const DeliveryStatusRecord& r) {
    d.rider_nm = r.rider_name;
    d.rider_phone = r.rider_phone;
    if (r.pay_class >= 0) d.pay_class = Decimal(r.pay_class);
    d.cash_total_price = Decimal(r.cash_amount);
    d.card_total_price = Decimal(r.card_amount);
    d.prepaid_total_price = r.cash_amount == 0 && r.card_amount == 0 ? Decimal(r.order_total) : "0";
}

// The answer into the order's row. A write that fails marks the order (delivery_pending): the
// open order it goes back into has it written by the order store.
int UpdateRow(OrderRecord& order) {
    std::string err;
    int result = WriteDeliveryRow(SessionCopy(), order, &err);
    if (!err.empty()) {
        LogPrint('e', "Delivery status search update fail: %s", err.c_str());
        order.delivery_pending = 1;
        return -3;
    }
    return result;
}

int SuccessTail(OrderRecord& order, const DeliveryStatusRecord& r, std::string& reply,
                bool& report) {
    if (!dispatch::TakeDeliveryStatus(order, r, report)) return 0;
    return dispatch::WriteTakenDeliveryStatus(order, r, reply);
}

int FailureTail(OrderRecord& order, const DeliveryStatusRecord& r, int result, std::string& reply) {
    OrderDeliveryPart& d = order.delivery;
    // Texts of one format compare as their times; an empty submit time is older than any.
    // An exchange cut off by our own stop says nothing of the delivery: it is never closed
    // for that.
    if (!HttpAbortRequested() &&
        d.dlvy_submit_datetime < DateTimeSecondsAgo(kForcedCompletionSeconds)) {
        d.agc_code = r.agency_code;
        d.dlvy_code = r.dlvy_code;
        d.dlvy_status = '4';
        if (r.base_fee != 0) {
            d.dlvy_base_charge = Decimal(r.base_fee);
            d.dlvy_surcharge = Decimal(r.surcharge);
        }
        // Nothing came from the agency: the rider and the pay amounts recorded so far stay.
        result = UpdateRow(order);
    }
    reply.clear();
    AppendTag(reply, "RESULT_CODE", Code04(result));
    AppendTag(reply, "MESSAGE", "DeliveryStatusSearch fail");
    return result;
}

// The put-back of a pending delivery the agency does not have, as every row write from a copy
// goes (WriteOpenOrderRow): the copy takes its row from the open order, then the row goes back
// to what it was before the request. An open order QV.mdb has not stored yet holds the request
// itself: it goes back there, and the order's insert writes it without one. A request answered
// meanwhile (staff's 접수확인 or 미접수, in its row or in the open order not stored yet) is
// theirs: nothing is put back, nor left for the order store, and DaoEmpty says so. DaoOk or the
// failure with its text in *err.
int PutBackPending(OrderRecord& order, std::string* err) {
    bool kept = false, forgotten = false, answered = false;
    OpenOrderSteps steps;
    steps.keep = [&order, &forgotten](OrderRecord& open) {
        if (!SameDeliveryRequest(open.delivery, order.delivery)) return;
        ForgetRequest(open.delivery);
        open.list_refresh_pending = 1;
        forgotten = true;
    };
    const int rc = WriteOpenOrderRow(
        order, err,
        [&answered](OrderRecord& o, std::string* rowErr) {
            const int cleared = ClearPendingDlvyDao(SessionCopy(), o, rowErr);
            answered = cleared == DaoEmpty;
            return answered ? DaoOk : cleared;
        },
        steps, &kept);
    if (forgotten) {
        ForgetRequest(order.delivery);
        WakeOrderJournal();
    }
    if (kept && !forgotten) {
        if (err) *err = kClearPendingDlvyDaoEmpty;
        answered = true;
    }
    return answered ? DaoEmpty : rc;
}

// A pending delivery whose agency could not say how it stands stays pending: the three-hour
// closing is for deliveries the agency is known to have taken. Only an agency asked itself by
// the code it was sent (not a status store, which learns of a delivery later) and refusing the
// question does not have the delivery: its row goes back to what it was before the request.
// The dispatcher's own "not served" asked nobody (a reload of the linked agencies that has not
// brought the agency back yet): the delivery stays pending and is asked about next pass.
int PendingFailureTail(OrderRecord& order, const DeliveryStatusRecord& r, int result,
                       std::string& reply) {
    const AgencyRoute route = RouteAgencyCode(r.agency_code, kOp);
    if (route.kind == AgencyRoute::Kind::Family && !r.not_served && !HttpAbortRequested() &&
        PendingCheckOf(r.agency_code) == PendingCheck::StateOrRestore &&
        FateOfFailure(route.family, result, false) == FailureFate::Refused) {
        const std::string dlvyCode = order.delivery.dlvy_code;
        std::string err;
        if (PutBackPending(order, &err) == DaoOk)
            LogPrint('w',
                     "DeliveryStatusSearch: %s does not have delivery %s [%s]; request cleared",
                     r.agency_code.c_str(), CodeForLog(dlvyCode).c_str(),
                     ResultForLog(result, TaggedValue(reply, "RESULT_CODE"), 1).c_str());
        else
            LogPrint('e', "Delivery status search restore fail: %s", err.c_str());
    }
    reply.clear();
    AppendTag(reply, "RESULT_CODE", Code04(result));
    AppendTag(reply, "MESSAGE", "DeliveryStatusSearch fail");
    return result;
}

}  // namespace

namespace dispatch {

int AskDeliveryStatus(DeliveryStatusRecord& r, std::string& reply, bool& noNews) {
    noNews = false;
    r.not_served = false;
    const AgencyRoute route = RouteAgencyCode(r.agency_code, kOp);
    int result = 0;
    if (route.kind == AgencyRoute::Kind::NotServed) {
        r.not_served = true;
        result = NotServed(kOp, r.agency_code);
    } else if (route.kind == AgencyRoute::Kind::Family) {
        const auto agency = FindLinkedAgency(r.agency_code);
        // Without its client the family answers -3 itself (MissingClient), sending nothing.
        r.not_served = !agency || !FindAgencyClient(route.family);
        if (agency)
            result = AskReadably(route.family, *agency, r, reply);
        else
            result = NotServed(kOp, r.agency_code);
        // An answer that names no known state tells nothing: the delivery stays as it is
        // and is asked about again on the next pass.
        noNews = result == 0 && (r.state < 1 || r.state > 5);
    }
    return result;
}

bool TakeDeliveryStatus(OrderRecord& order, const DeliveryStatusRecord& r, bool& report) {
    report = false;
    OrderDeliveryPart& d = order.delivery;
    const std::string state = Decimal(r.state);
    if (state == d.dlvy_status) return false;

    d.dlvy_status = state;
    const std::string now = NowDateTime();
    if (state == "2") d.dlvy_dispatch_datetime = now;
    if (state == "3") d.dlvy_pickup_datetime = now;
    if (state == "4") d.dlvy_cplt_datetime = now;
    if (state == "5") d.dlvy_cancel_datetime = now;
    d.dlvy_code = r.dlvy_code;
    if (r.base_fee != 0) d.dlvy_base_charge = Decimal(r.base_fee);
    if (r.surcharge != 0) d.dlvy_surcharge = Decimal(r.surcharge);
    ApplyRiderAndPay(d, r);
    // Reported by the caller once the state is kept and the open-order lock let go: the report
    // is an exchange of its own.
    report = r.state == 4 || r.state == 5;
    return true;
}

int WriteTakenDeliveryStatus(OrderRecord& order, const DeliveryStatusRecord& r,
                             std::string& reply) {
    const int result = UpdateRow(order) == -3 ? -3 : 0;

    reply.clear();
    AppendTag(reply, "RESULT_CODE", "0000");
    AppendTag(reply, "MESSAGE", "SUCCESS");
    AppendTag(reply, "AGENCY_CODE", r.agency_code);
    AppendTag(reply, "DLVY_CODE", r.dlvy_code);
    AppendTag(reply, "DLVY_STATUS", Decimal(r.state));
    AppendTag(reply, "DLVY_CHARGE", Decimal(r.base_fee));
    AppendTag(reply, "DLVY_SURCHARGE", Decimal(r.surcharge));
    AppendTag(reply, "RIDER_NAME", r.rider_name);
    AppendTag(reply, "RIDER_PHONE", r.rider_phone);
    AppendTag(reply, "PAY_TYPE", Decimal(r.pay_class));
    AppendTag(reply, "ORDER_TOTAL_PRICE", Decimal(r.order_total));
    AppendTag(reply, "CASH_TOTAL_PRICE", Decimal(r.cash_amount));
    AppendTag(reply, "CARD_TOTAL_PRICE", Decimal(r.card_amount));
    LogPrint('d', "%s", MaskPersonalData(reply).c_str());
    return result;
}

int ApplyDeliveryStatus(OrderRecord& order, const DeliveryStatusRecord& r, int asked,
                        std::string& reply, bool& report) {
    report = false;
    if (asked == 0) return SuccessTail(order, r, reply, report);
    if (order.delivery.dlvy_status == kDlvyStatusPending)
        return PendingFailureTail(order, r, asked, reply);
    return FailureTail(order, r, asked, reply);
}

void ReportDeliveryStatus(const DeliveryStatusRecord& r) {
    // AskDeliveryStatus made sure that the fee adds up within int.
    ReportDeliveryInfo(r.state, r.base_fee + r.surcharge, NormalizeAgencyName(r.agency_code),
                       r.link_code);
}

}  // namespace dispatch

int DeliveryStatusSearch(OrderRecord& order, std::string& reply, std::string request) {
    DeliveryStatusRecord r;
    CutTag(request, "AGENCY_CODE", r.agency_code);
    CutTag(request, "DLVY_CODE", r.dlvy_code);
    {
        // The record may be the open-order map's: read and written under its lock, never
        // across the exchanges.
        std::lock_guard lock(g_csOrderMap);
        // Nothing to ask: the agency's answer is about the request that ended before, and
        // the order's "9" stays as it is, as an unchanged state does.
        if (HandedOverAfterItsRequestEnded(order.delivery)) return 0;
        r.link_code = order.delivery.agc_link_code;
        r.agency_code = order.delivery.agc_code;
        r.dlvy_code = order.delivery.dlvy_code;
    }
    bool noNews = false;
    const int asked = AskDeliveryStatus(r, reply, noNews);
    if (noNews) return 0;
    bool report = false;
    int result;
    {
        std::lock_guard lock(g_csOrderMap);
        result = ApplyDeliveryStatus(order, r, asked, reply, report);
    }
    // The record may be an open order's: its journal entry keeps the answer.
    WakeOrderJournal();
    if (report) ReportDeliveryStatus(r);
    return result;
}

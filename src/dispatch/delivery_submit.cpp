#include <optional>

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
#include "dispatch/family_requests.h"
#include "dispatch/open_delivery.h"
#include "dispatch/pending_delivery.h"
#include "dispatch/request_address.h"
#include "platform/delivery_row.h"
#include "platform/order_store.h"
#include "platform/platform_server.h"

namespace {

using namespace dispatch;

constexpr auto kOp = DispatchOperation::Submit;

// The code the agency will know the delivery by, made before the request is written down:
// Roadvoy's order code and Barogo's order code are the program's own, made for the request;
// every other family is sent the request's code (or answers with a code of its own).
std::string CodeForAgency(const AgencyRoute& route, const DeliveryRequest& r) {
    if (route.kind == AgencyRoute::Kind::Family) {
        if (route.family == AgencyFamily::Roadvoy) return NowDigits14();
        // Time stamp and three digits drawn for that second, as the platform server's trace
        // numbers are made.
        if (route.family == AgencyFamily::Barogo) return MakeTraceNo();
    }
    return r.dlvy_code;
}

// Each family's submit. The record families' reply is written here, the text families'
// by their client; on success request.answered_dlvy_code holds the agency's code of the
// delivery when the agency gave one. sentCode: CodeForAgency.
int SubmitToFamily(AgencyFamily family, const AgencyInfo& agency, DeliveryRequest& r,
                   const std::string& sentCode, std::string& reply) {
    const std::string& link = agency.link_code;
    switch (family) {
        case AgencyFamily::Moacall: {
            auto client = FindAgencyClient<MoacallClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            MoacallDeliveryRequest m;
            FillMoacallRequest(r, agency, m);
            AgencyResultText result;
            int rc = client->DeliverySubmit(m, r.request_text, result);
            if (rc == 0) {
                // Only the status store can tell how the delivery goes: one it does not know is
                // never followed, so the agency's acceptance is reported, not stored.
                AgencyResultText registration;
                if (client->StatusSubmit(m, registration) != 0)
                    return AcceptedButNotRegistered(
                        reply, r.agency_code, r.dlvy_code,
                        '[' + CodeForLog(registration.code) + "] " +
                            TextForLog(registration.message, registration.messageIsAgencys));
                r.answered_dlvy_code = r.dlvy_code;
            }
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply,
                             DlvyCodeTag(r.answered_dlvy_code));
            return rc;
        }
        case AgencyFamily::Vroong: {
            auto client = FindAgencyClient<VroongClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            VroongSubmitRequest v;
            v.test_flag = 0;
            v.request_id = NowDigits14();
            v.branch_code = link;
            FillVroongDestination(r, v);
            v.payment_method = VroongPaymentMethod(r.pay_type);
            v.delivery_value = r.order_price;
            // UnsendableRequest made sure that the seconds fit.
            v.pickup_in = PickupSeconds(r.prepare_time).value_or(0);
            v.recipient_phone = r.cust_phone;
            v.order_notes = r.memo;
            AgencyErrorRecord error;
            int rc = client->DeliverySubmit(v, r.request_text, error);
            if (rc == 0) r.answered_dlvy_code = v.delivery_id;
            FinishRecordCall(kOp, Outcome(rc, error), r.agency_code, reply,
                             DlvyCodeTag(r.answered_dlvy_code));
            return rc;
        }
        case AgencyFamily::Daligo: {
            auto client = FindAgencyClient<DaligoClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            DaligoSubmitRequest d;
            FillDaligoRequest(r, agency, d);
            if (!r.jibun_addr.empty()) {
                d.dest_info = JoinBlank(r.jibun_addr, r.jibun_addr_detail1);
                d.dest_memo = r.jibun_addr_detail2;
            } else if (!r.road_addr.empty()) {
                d.dest_info_2 = JoinBlank(r.road_addr, r.road_addr_detail1);
                d.dest_memo = r.road_addr_detail2;
            } else {
                d.dest_memo = r.jibun_addr_detail2;
            }
            AgencyResult result;
            int rc =
                client->DeliverySubmit(DaligoBrandIndex(r.agency_code), d, r.request_text, result);
            if (rc == 0) r.answered_dlvy_code = Decimal(d.order_id);
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply,
                             DlvyCodeTag(r.answered_dlvy_code));
            return rc;
        }
        case AgencyFamily::Roadvoy: {
            auto client = FindAgencyClient<RoadvoyClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            RoadvoyDeliveryRequest v;
            FillRoadvoyRequest(r, agency, v);
            v.order_code = sentCode;
            AgencyResult result;
            int rc = client->DeliverySubmit(v, r.request_text, result);
            if (rc == 0) r.answered_dlvy_code = v.order_code;
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply,
                             DlvyCodeTag(r.answered_dlvy_code));
            return rc;
        }
        case AgencyFamily::Barogo: {
            auto client = FindAgencyClient<BarogoClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            BarogoDeliveryRequest b;
            FillBarogoRequest(r, agency, b);
            b.in_order_code = sentCode;
            b.in_shop_tel = WithoutChar(agency.shop_phone, '-');
            b.in_order_cu_tel = WithoutChar(r.cust_phone, '-');
            b.in_order_rcv_tel = b.in_order_cu_tel;
            b.in_dvry_req_time = NowDigits14();
            AgencyResultText result;
            int rc = client->DeliverySubmit(b, r.request_text, result);
            if (rc == kNotRegistered)
                return AcceptedButNotRegistered(
                    reply, r.agency_code, b.in_order_code,
                    '[' + CodeForLog(result.code) + "] " +
                        TextForLog(result.message, result.messageIsAgencys));
            if (rc == 0) r.answered_dlvy_code = b.in_order_code;
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply,
                             DlvyCodeTag(r.answered_dlvy_code));
            return rc;
        }
        case AgencyFamily::CPlusNSoft: {
            auto client = FindAgencyClient<CPlusNSoftClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            CPlusNSoftSubmitRequest c;
            FillCPlusNSoftRequest(r, agency, c);
            c.pay_method = Decimal(PayTypeMinusOne(r.pay_type));
            AgencyResultText result;
            int rc =
                client->DeliverySubmit(CPlusNSoftAppType(r.agency_code), c, r.request_text, result);
            if (rc == kNotRegistered)
                return AcceptedButNotRegistered(reply, r.agency_code, c.order_no);
            if (rc == 0) r.answered_dlvy_code = c.order_no;
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply,
                             DlvyCodeTag(r.answered_dlvy_code));
            return rc;
        }
        case AgencyFamily::Saenggakdaero: {
            auto client = FindAgencyClient<SaenggakdaeroClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            r.link_code = link;
            r.shop_phone = agency.shop_phone;
            return client->DeliverySubmit(r, agency, reply);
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
            return client->DeliverySubmit(r, reply);
        }
    }
    return NotServed(kOp, r.agency_code);
}

// What a family is sent is computed before anything is written down. Vroong takes the pickup
// time in seconds, and the time comes from the stored order or the request's text, never
// checked against the choices the agency offered: a time whose seconds int does not hold is a
// failed submit that sends nothing (-3 with the failure reply); 0 otherwise.
int UnsendableRequest(AgencyFamily family, const DeliveryRequest& r, std::string& reply) {
    if (family != AgencyFamily::Vroong || PickupSeconds(r.prepare_time)) return 0;
    LogPrint('e', "Delivery submit not sent: pickup time of %s minutes beyond what is sent",
             NumberForLog(r.prepare_time, {}).c_str());
    WriteFailureReply(reply, Code04(-3),
                      "픽업 시간이 올바르지 않아 배달대행사에 보내지 않았습니다. 픽업 시간을 "
                      "확인해 주세요.",
                      r.agency_code);
    return -3;
}

// The request written down as pending: the open order's row (or, for a request after a
// cancelled delivery and for an order without a row, a new one) holds the agency, the code it is
// sent and "P". The row and its order are the open order's (WriteOpenOrderRow): the copy may be
// one taken before the order's insert. An open order QV.mdb has not stored yet holds the request
// itself, and the order journal with it, until the order store's insert writes the order and
// its delivery row together. A request that carries another address than the open order's (what
// the call dialog's 주소확인 found, another detail) has it noted in the same step: the open order
// takes it whole (the order store writes it, the journal keeps it) and so does the "P" row, so
// that after a crash the order holds what the agency may have received and every later write of
// the row keeps it. `down` receives what the settling needs; the database's error text, empty
// when written.
std::string WritePending(OrderRecord& order, const DeliveryRequest& r, const std::string& sentCode,
                         WrittenDown& down, OpenDelivery* into) {
    const OrderRecord asked = order;
    bool kept = false;
    bool changed = false;
    std::string err;
    const auto pending = [&](OrderRecord& o) {
        OrderDeliveryPart& d = o.delivery;
        down.before = d;
        // A cancelled delivery keeps its row; the new request gets one of its own, which starts
        // clean: none of the old delivery's rider and times reach it (the row's update writes
        // only what the order holds).
        d.dlvy_resubmit = o.order_id == -1 || d.dlvy_id == -1 || d.dlvy_status == "5" ? 1 : 0;
        if (d.dlvy_resubmit)
            for (RecordText* old :
                 {&d.rider_nm, &d.rider_phone, &d.dlvy_dispatch_datetime, &d.dlvy_pickup_datetime,
                  &d.dlvy_cplt_datetime, &d.dlvy_cancel_datetime})
                old->clear();
        d.agc_link_code = r.link_code;
        d.agc_code = r.agency_code;
        d.dlvy_code = sentCode;
        // Moved in whole: g++ 12 takes the copy of the literal into the string for an overlap.
        d.dlvy_status = std::string(kDlvyStatusPending);
        ApplyAcceptedRequest(d, r);
    };
    OpenOrderSteps steps = NoteRequestAddress(order, down);
    steps.keep = [&](OrderRecord& open) {
        // The order's first row is the insert's: nothing here makes one of its own.
        pending(order);
        order.delivery.dlvy_resubmit = 0;
        if (into && into->map) {
            changed = !WriteDownInOpenOrder(into, order);
            return;
        }
        OrderDeliveryPart delivery = order.delivery;
        TakeAddressParts(delivery, open.delivery);
        open.delivery = delivery;
        open.delivery_pending = 1;
        open.list_refresh_pending = 1;
    };
    WriteOpenOrderRow(
        order, &err,
        [&](OrderRecord& o, std::string* rowErr) {
            pending(o);
            if (o.delivery.dlvy_resubmit)
                return InsertDlvyDao(o.order_id, o, SessionCopy(), rowErr);
            return ModifyDlvyPendingDao(SessionCopy(), o, rowErr, down.had ? &o.delivery : nullptr);
        },
        steps, &kept);
    if (changed) err = "the order's delivery changed meanwhile";
    if (!err.empty()) {
        // Nothing goes out: the order keeps the address it had.
        PutBackInOpenOrder(order, down, "DeliverySubmit");
        if (changed) order = asked;
        return err;
    }
    JournalWrittenDown(down, kept, "DeliverySubmit");
    return err;
}

// The request written down before it goes out (WritePending), so that a crash or a cut-off
// exchange leaves a trace of a rider who may be on the way. -3 with a failure reply when the
// row could not be written: then nothing is sent.
int WriteDownRequest(OrderRecord& order, const DeliveryRequest& r, const std::string& sentCode,
                     WrittenDown& down, std::string& reply, OpenDelivery* into) {
    const std::string err = WritePending(order, r, sentCode, down, into);
    if (err.empty()) return 0;
    LogPrint('e', "Delivery submit not written down, not sent: %s", err.c_str());
    order.delivery = down.before;
    WriteFailureReply(
        reply, Code04(-3),
        "배달 요청을 기록하지 못해 배달대행사에 보내지 않았습니다. 주문 데이터베이스를 "
        "확인해 주세요.",
        r.agency_code);
    return -3;
}

// The put-back of a request the agency refused, noted in the open order before its row
// statement runs: the open order takes back the address it had, whole (address_pending), and,
// where the request was written into the order's own row (or the open order holds it itself,
// QV.mdb not having stored the order yet), "0" with no request, marked delivery_pending. The
// journal is written then (as PutBackInOpenOrder does), so that it never holds less than the row
// will: a kill after the statement leaves an entry of what the row holds, and a statement that
// fails is the order store's to finish. A row of its own (beside a cancelled delivery, or of an
// order that had none) is not marked: only its delete takes it away. No open record stands for
// that row while the request is out: the address is noted on the order's record the request was
// written down from, the one that takes the request should its delete fail; the start's merge
// and the order store give it to the records and rows of the order's other delivery rows, that
// row's among them. Whether the order's own row was marked; *marked: whether it was marked
// before.
bool NotePutBack(const OrderRecord& copy, const WrittenDown& down, bool* marked) {
    bool address = false;
    bool ownRow = false;
    ChangeOpenOrder(copy, [&](OrderRecord& open) {
        *marked = open.delivery_pending != 0;
        address = down.had && SameAddress(open.delivery, down.sent);
        PutBackAddress(open, down);
        OrderDeliveryPart& d = open.delivery;
        const bool holdsIt = SameDeliveryRequest(d, copy.delivery);
        const bool itsRow = d.dlvy_id >= 0 && d.dlvy_id == copy.delivery.dlvy_id &&
                            (d.dlvy_status.empty() || d.dlvy_status == "0");
        if (!holdsIt && !itsRow) return;
        ForgetRequest(d);
        open.delivery_pending = 1;
        open.list_refresh_pending = 1;
        ownRow = true;
    });
    if (address || ownRow) WriteOrderJournalNow("DeliverySubmit");
    return ownRow;
}

// A failed submit: what the failure tells decides between putting the row and the order back
// as they were and leaving the delivery pending for the status thread and the staff. An
// exchange our own stop cut short (the program's close) may have reached the agency, whatever
// the client made of it: it is never taken as refused. A request put back puts back the address
// the order had too, in the same write as the request's columns. A refusal is told as one
// (into->refused) whatever became of the put-back's statement. `reply` is the family's failure
// reply: the line of a pending delivery shows the result as read from its RESULT_CODE.
int SettleFailedSubmit(OrderRecord& order, const WrittenDown& down, AgencyFamily family,
                       const DeliveryRequest& r, int result, const std::string& reply,
                       OpenDelivery* into) {
    if (HttpAbortRequested() ||
        FateOfFailure(family, result, !r.request_text.empty()) == FailureFate::Unknown) {
        LogPrint('w', "DeliverySubmit pending.[%s]: %s may hold delivery %s",
                 ResultForLog(result, TaggedValue(reply, "RESULT_CODE")).c_str(),
                 r.agency_code.c_str(), CodeForLog(order.delivery.dlvy_code).c_str());
        // The open order shows it pending, and the status thread asks about it from now on.
        TakeIntoOpenOrder(into, order);
        return result;
    }
    if (into) into->refused = true;
    bool marked = false;
    const bool ownRow = NotePutBack(order, down, &marked);
    std::string err;
    const OrderDeliveryPart* had = down.had ? &*down.had : nullptr;
    bool kept = false;
    const int cleared = WriteOpenOrderRow(
        order, &err,
        [had](OrderRecord& o, std::string* rowErr) {
            return ClearPendingDlvyDao(SessionCopy(), o, rowErr, had);
        },
        {}, &kept);
    if (ownRow && !kept && !marked && cleared == DaoOk) {
        // The statement wrote what the mark was for: the mark goes, as the store's pass takes it
        // off what it wrote.
        ChangeOpenOrder(order, [&order](OrderRecord& open) {
            if (open.delivery.dlvy_id == order.delivery.dlvy_id && open.delivery.dlvy_status == "0")
                open.delivery_pending = 0;
        });
    }
    if (had || ownRow) RequestOrderWrite();
    // A row no longer "P" was put back by the order store's pass, which came first.
    if (cleared != DaoOk && !(ownRow && cleared == DaoEmpty)) {
        if (ownRow) {
            // The open order and the journal hold it put back: the order store writes the row.
            LogPrint('e', "Delivery submit restore fail: %s; the order store writes it",
                     err.c_str());
        } else {
            // A row of its own still says "P": so does the order, under the address it had, and
            // staff clear it (미접수).
            LogPrint('e', "Delivery submit restore fail: %s", err.c_str());
            TakeIntoOpenOrder(into, order);
            return result;
        }
    }
    order.delivery = down.before;
    return result;
}

// The agency took the delivery, but the status server it would be followed at did not register
// it: nothing will ever answer for it, so it stays pending, under the agency's code, for staff
// to confirm in the call dialog. The reply says what was not done.
int PendingAtAgency(OrderRecord& order, const DeliveryRequest& r, int result, OpenDelivery* into) {
    OrderDeliveryPart& d = order.delivery;
    const bool newCode = !r.answered_dlvy_code.empty() && r.answered_dlvy_code != d.dlvy_code;
    if (newCode) d.dlvy_code = r.answered_dlvy_code;
    if (TakeIntoOpenOrder(into, order) && newCode) {
        std::string err;
        OrderRecord row = order;
        if (WriteOpenOrderRow(row, &err, [](OrderRecord& o, std::string* rowErr) {
                return ModifyDlvyPendingDao(SessionCopy(), o, rowErr);
            }) != DaoOk)
            LogPrint('e', "Delivery submit pending code not stored: %s", err.c_str());
    }
    LogPrint('w', "DeliverySubmit pending.[%04d]: %s holds delivery %s", result,
             r.agency_code.c_str(), CodeForLog(d.dlvy_code).c_str());
    return result;
}

// The accepted delivery into the order and its s_delivery row, the one written down before.
int StoreSubmitted(OrderRecord& order, const DeliveryRequest& r, std::string& reply,
                   OpenDelivery* into) {
    LogAcceptedRequest("DLVY_REQ_MSG", r.request_text);

    OrderDeliveryPart& d = order.delivery;
    // A text family was sent the linked agency's own link code.
    d.agc_link_code = r.link_code;
    if (!r.answered_dlvy_code.empty()) d.dlvy_code = r.answered_dlvy_code;
    d.dlvy_status = '1';
    ApplyAcceptedRequest(d, r);
    // The row keeps what it was written down with ("P"): staff look at the agency.
    if (!TakeIntoOpenOrder(into, order)) return 0;

    std::string err;
    WriteDeliveryRow(SessionCopy(), order, &err);
    if (err.empty()) return 0;
    LogPrint('e', "Delivery submit update fail: %s", err.c_str());

    // The rider is on the way although the order does not show it: say so, with the
    // agency's codes.
    std::string agencyCode = d.agc_code, dlvyCode = d.dlvy_code;
    CutTag(reply, "AGENCY_CODE", agencyCode);
    CutTag(reply, "DLVY_CODE", dlvyCode);
    return AcceptedButNotStored(reply, "배달 접수는 완료되었으나 주문 저장에 실패했습니다.",
                                agencyCode, dlvyCode);
}

// The submit's request as the dispatcher reads it: the agency and code of the request's tags,
// the rest from the stored order, or from the tags for an order not stored.
DeliveryRequest ReadSubmitRequest(const OrderRecord& order, std::string request) {
    DeliveryRequest r;
    CutTag(request, "AGENCY_CODE", r.agency_code);
    CutTag(request, "DLVY_CODE", r.dlvy_code);
    const bool stored = order.order_id != -1;
    if (stored) FillFromOrder(r, order);
    if (!stored) {
        FillFromTags(r, request, false);
        if (r.link_code.empty())
            if (auto agency = FindLinkedAgency(r.agency_code)) r.link_code = agency->link_code;
    }
    return r;
}

}  // namespace

int DeliverySubmit(OrderRecord& order, std::string& reply, std::string request) {
    return DeliverySubmit(order, reply, std::move(request), nullptr);
}

int DeliverySubmit(OrderRecord& order, std::string& reply, std::string request,
                   OpenDelivery* into) {
    DeliveryRequest r = ReadSubmitRequest(order, std::move(request));

    const AgencyRoute route = RouteAgencyCode(r.agency_code, kOp);
    if (route.kind == AgencyRoute::Kind::NotServed) return NotServed(kOp, r.agency_code);
    std::optional<AgencyInfo> agency;
    if (route.kind == AgencyRoute::Kind::Family) {
        agency = FindLinkedAgency(r.agency_code);
        if (!agency) return NotServed(kOp, r.agency_code);
        // Nothing is written down for a request that cannot go out.
        if (!FindAgencyClient(route.family))
            return MissingClient(kOp, route.family, r.agency_code, reply);
        if (int rc = UnsendableRequest(route.family, r, reply); rc != 0) return rc;
    }

    const std::string sentCode = CodeForAgency(route, r);
    WrittenDown down;
    if (int rc = WriteDownRequest(order, r, sentCode, down, reply, into); rc != 0) return rc;
    if (route.kind == AgencyRoute::Kind::Family) {
        const int rc = SubmitToFamily(route.family, *agency, r, sentCode, reply);
        if (rc == kNotRegistered && CutTag(reply, "DLVY_CODE", r.answered_dlvy_code))
            return PendingAtAgency(order, r, rc, into);
        if (rc != 0) return SettleFailedSubmit(order, down, route.family, r, rc, reply, into);
    }
    return StoreSubmitted(order, r, reply, into);
}

namespace dispatch {

int SettleInterruptedSubmit(OrderRecord& order, std::string& reply, const std::string& request,
                            OpenDelivery* into) {
    const DeliveryRequest r = ReadSubmitRequest(order, request);
    OrderDeliveryPart& d = order.delivery;
    LogPrint('w', "DeliverySubmit interrupted: %s may hold delivery %s; kept pending",
             r.agency_code.c_str(),
             CodeForLog(d.dlvy_code.empty() ? r.dlvy_code : d.dlvy_code.str()).c_str());
    if (d.dlvy_status != kDlvyStatusPending) {
        // Not written down, or written over by an answer being stored: written down now, under
        // the code the copy holds (the one sent, once the dispatcher made it).
        const std::string sentCode = d.dlvy_code.empty() ? r.dlvy_code : d.dlvy_code.str();
        WrittenDown down;
        // A row not written keeps what it had; the open order shows the request pending all the
        // same, so nobody calls a second rider.
        if (const std::string err = WritePending(order, r, sentCode, down, into); !err.empty())
            LogPrint('e', "Delivery submit pending not written down: %s", err.c_str());
    }
    TakeIntoOpenOrder(into, order);
    WriteFailureReply(reply, Code04(kInterruptedSubmit), kInterruptedSubmitText, r.agency_code);
    return kInterruptedSubmit;
}

}  // namespace dispatch

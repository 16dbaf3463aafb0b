/*
 * Cancels a delivery at the agency that serves the order, then marks the order cancelled, stores
 * it and reports it. DeliveryCancel takes the delivery code from the request text and the agency
 * and link codes from the order, then routes the agency code. For a family route it looks up the
 * linked agency and hands off to CancelAtFamily. CancelAtFamily fetches the family's registered
 * client and builds that family's cancel request. FinishRecordCall writes the reply from the
 * returned record, or for the text families and Saenggakdaero the client writes the whole reply.
 * The order changes only after the agency accepts, or at once for a ZCALL code.
 */
#include "core/log.h"
#include "core/log_mask.h"
#include "core/tagged_text.h"
#include "db/delivery_dao.h"
#include "dispatch/agency_clients.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/delivery_request.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/open_delivery.h"
#include "dispatch/pending_delivery.h"
#include "platform/delivery_report.h"
#include "platform/delivery_row.h"

namespace {

using namespace dispatch;

constexpr auto kOp = DispatchOperation::Cancel;

// Returns the client's code, 0 on success. When no client is registered, MissingClient produces
// the result instead. link is the linked agency's code, not the order's.
int CancelAtFamily(AgencyFamily family, const AgencyInfo& agency, const OrderRecord& orderCopy,
                   DeliveryCancelRequest& r, std::string& reply) {
    const std::string& link = agency.link_code;
    // Passed to FinishRecordCall for the record families, so their reply carries this delivery's
    // code.
    const std::string sameCode = DlvyCodeTag(r.dlvy_code);
    switch (family) {
        case AgencyFamily::Moacall: {
            auto client = FindAgencyClient<MoacallClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            MoacallCancelRequest m{link, r.dlvy_code};
            AgencyResultText result;
            // The same result record is handed on to StatusCancel when the cancel succeeds.
            int rc = client->DeliveryCancel(m, result);
            // The status store stops following it; the agency has cancelled either way, so a
            // failure here is only logged.
            if (rc == 0)
                if (const int status = client->StatusCancel(m, result); status != 0)
                    LogPrint('w',
                             "[DeliveryCancel] %s: the status store still follows delivery %s [%s]",
                             r.agency_code.c_str(), CodeForLog(r.dlvy_code).c_str(),
                             ResultForLog(status, result.code, 1).c_str());
            // rc is the cancel's own code, so a failed status-store withdrawal never turns a
            // finished cancel into a failure.
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply, sameCode);
            return rc;
        }
        case AgencyFamily::Vroong: {
            auto client = FindAgencyClient<VroongClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            VroongCancelRequest v;
            v.test_flag = 0;
            v.delivery_id = r.dlvy_code;
            AgencyErrorRecord error;
            int rc = client->DeliveryCancel(v, error);
            FinishRecordCall(kOp, Outcome(rc, error), r.agency_code, reply, sameCode);
            return rc;
        }
        case AgencyFamily::Daligo: {
            auto client = FindAgencyClient<DaligoClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            DaligoCancelRequest d;
            d.store_id = link;
            // Daligo takes the order id as a number converted from the code text.
            d.order_id = ToInt(r.dlvy_code);
            AgencyResult result;
            // The brand comes from the agency code, and any code routed here gets 1 to 8.
            int rc = client->DeliveryCancel(DaligoBrandIndex(r.agency_code), d, result);
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply, sameCode);
            return rc;
        }
        case AgencyFamily::Roadvoy: {
            auto client = FindAgencyClient<RoadvoyClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            RoadvoyCancelRequest v{link, r.dlvy_code};
            AgencyResult result;
            int rc = client->DeliveryCancel(v, result);
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply, sameCode);
            return rc;
        }
        case AgencyFamily::Barogo: {
            auto client = FindAgencyClient<BarogoClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            // Barogo's request also carries a trace number from BarogoTraceNo, ahead of the
            // delivery and link codes.
            BarogoCancelRequest b{BarogoTraceNo(), r.dlvy_code, link};
            AgencyResultText result;
            int rc = client->DeliveryCancel(b, result);
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply, sameCode);
            return rc;
        }
        case AgencyFamily::CPlusNSoft: {
            auto client = FindAgencyClient<CPlusNSoftClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            CPlusNSoftCancelRequest c{link, r.dlvy_code};
            AgencyResultText result;
            // The app type comes from the agency code and is 1 or 2 for any code routed here.
            int rc = client->DeliveryCancel(CPlusNSoftAppType(r.agency_code), c, result);
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply, sameCode);
            return rc;
        }
        case AgencyFamily::Saenggakdaero: {
            auto client = FindAgencyClient<SaenggakdaeroClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            // Replaces the order's link code with the linked agency's. After a success,
            // DeliveryCancel passes this code to ReportDeliveryInfo.
            r.link_code = link;
            // The client writes the whole reply itself, and it receives the agency and the order
            // by value.
            return client->DeliveryCancel(r, agency, orderCopy, reply);
        }
        case AgencyFamily::Modoocall:
        case AgencyFamily::CombineNet:
        case AgencyFamily::Beyond:
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet: {
            auto client = FindAgencyClient<TextAgencyClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            // As with Saenggakdaero, the linked agency's code replaces the order's for both the
            // client and the later report.
            r.link_code = link;
            return client->DeliveryCancel(r, reply);
        }
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return NotServed(kOp, r.agency_code);
}

}  // namespace

// Cancels with no open-delivery target, passing null for into.
int DeliveryCancel(OrderRecord& order, std::string& reply, std::string request) {
    return DeliveryCancel(order, reply, std::move(request), nullptr);
}

int DeliveryCancel(OrderRecord& order, std::string& reply, std::string request,
                   OpenDelivery* into) {
    // The delivery code is the request's (the one staff withdraw), the agency the order's.
    DeliveryCancelRequest r;
    CutTag(request, "AGENCY_CODE", r.agency_code);
    CutTag(request, "DLVY_CODE", r.dlvy_code);
    r.link_code = order.delivery.agc_link_code;
    r.agency_code = order.delivery.agc_code;

    // A ZCALL code falls through both checks: no agency is asked, and the order is marked
    // cancelled straight away.
    const AgencyRoute route = RouteAgencyCode(r.agency_code, kOp);
    if (route.kind == AgencyRoute::Kind::NotServed) return NotServed(kOp, r.agency_code);
    if (route.kind == AgencyRoute::Kind::Family) {
        auto agency = FindLinkedAgency(r.agency_code);
        // When no linked agency record exists for the code, the cancel is treated as not served.
        if (!agency) return NotServed(kOp, r.agency_code);
        // On failure the order is left untouched, and NoteFailedChange receives the RESULT_CODE
        // tag of whatever reply was written.
        if (int rc = CancelAtFamily(route.family, *agency, order, r, reply); rc != 0)
            return NoteFailedChange(kOp, route.family, r.agency_code, r.dlvy_code, rc,
                                    TaggedValue(reply, "RESULT_CODE"));
    }

    // These fields are set on the caller's order before TakeIntoOpenOrder, so they change even
    // when no row is written.
    order.delivery.dlvy_cancel_datetime = NowDateTime();
    order.delivery.dlvy_status = '5';
    int result = 0;
    // A delivery that moved on meanwhile keeps its state, and the end it reached is reported by
    // whoever stored it (the status pass that took the agency's "5" or "4" while this cancel was
    // out): the cancel reports only what it stored.
    if (!TakeIntoOpenOrder(into, order)) return result;
    // A non-empty err, not the return value alone, marks a failed write.
    std::string err;
    // With an empty err, the function returns WriteDeliveryRow's own result.
    result = WriteDeliveryRow(SessionCopy(), order, &err);
    if (!err.empty()) {
        LogPrint('e', "Delivery cancel update fail: %s", err.c_str());
        // The agency has cancelled: a reply still saying "0000" would read as a failed cancel
        // with a success code.
        result = AcceptedButNotStored(reply, "배달 취소는 완료되었으나 주문 저장에 실패했습니다.",
                                      r.agency_code, r.dlvy_code);
    }
    // Runs after any write attempt, failed or not. link_code is the order's for the record
    // families and the linked agency's for the text families and Saenggakdaero.
    ReportDeliveryInfo(5, 0, NormalizeAgencyName(r.agency_code), r.link_code);
    return result;
}

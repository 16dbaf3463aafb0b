#include <iterator>
#include <optional>
#include <vector>

#include "core/http.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/peer_text.h"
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

namespace {

using namespace dispatch;

constexpr auto kOp = DispatchOperation::Modify;

// "주소, 전화번호".
std::string JoinedNames(const std::vector<const char*>& names) {
    std::string text;
    for (const char* name : names) text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
}

// Up to three changes, each its own call; the first that fails ends the modify, so a success
// reply always means every change was taken. A failure after a change went through says which
// went through, what became of the one that failed and which were not asked, beside the agency's
// words: the agency's order is then part old, part new. Only a refusal is told as one; a change
// whose answer was not read (the exchange failed or was cut short, the server failed, the reply
// could not be read) may have been taken, and staff are told to look. The message is the
// program's own, the agency's words in it marked as the peer's (takenInPart). addressTaken: the
// address change went through.
int ModifyAtVroong(VroongClient& client, const std::string& link, DeliveryRequest& r,
                   AgencyErrorRecord& error, bool& addressTaken, bool& takenInPart) {
    VroongModifyRequest v;
    v.test_flag = 0;
    v.delivery_id = r.dlvy_code;
    v.branch_code = link;
    struct Change {
        int VroongModifyRequest::*flag;
        const char* name;
        bool asked;
    };
    const Change changes[] = {
        {&VroongModifyRequest::dest_address_flag, "주소",
         !r.jibun_addr.empty() || !r.road_addr.empty()},
        {&VroongModifyRequest::recipient_phone_flag, "전화번호", !r.cust_phone.empty()},
        {&VroongModifyRequest::payment_flag, "결제 정보", r.pay_type >= 0 || r.order_price != 0},
    };
    FillVroongDestination(r, v);
    v.recipient_phone = r.cust_phone;
    v.payment_method = VroongPaymentMethod(r.pay_type);
    v.delivery_value = r.order_price;
    std::vector<const char*> done;
    for (const Change* c = std::begin(changes); c != std::end(changes); ++c) {
        if (!c->asked) continue;
        v.recipient_phone_flag = v.dest_address_flag = v.payment_flag = 0;
        v.*(c->flag) = 1;
        std::string sent;
        const int rc = client.DeliveryModify(v, sent, error);
        if (rc == 0) {
            done.push_back(c->name);
            if (c->flag == &VroongModifyRequest::dest_address_flag) addressTaken = true;
            // Every change taken, one a line.
            if (!r.request_text.empty()) r.request_text += '\n';
            r.request_text += sent;
            continue;
        }
        if (done.empty()) return rc;
        std::vector<const char*> notAsked;
        for (const Change* rest = c + 1; rest != std::end(changes); ++rest)
            if (rest->asked) notAsked.push_back(rest->name);
        const bool refused = !HttpAbortRequested() &&
                             FateOfFailure(AgencyFamily::Vroong, rc, false) == FailureFate::Refused;
        std::string message = JoinedNames(done) + " 변경은 완료되었으나 " + c->name +
                              (refused ? " 변경은 거절되었습니다" : " 변경은 확인하지 못했습니다");
        if (!error.error_message.empty())
            message += '(' +
                       (error.messageIsAgencys ? QuotedPeerText(error.error_message)
                                               : error.error_message) +
                       ")";
        message += ".";
        if (!refused)
            message +=
                " 배달대행사 프로그램에서 " + std::string(c->name) + " 변경 여부를 확인해 주세요.";
        if (!notAsked.empty())
            message += ' ' + JoinedNames(notAsked) + " 변경은 보내지 않았습니다.";
        LogPrint('w', "[Vroong] delivery %s modified in part: %zu change(s) taken before %s",
                 CodeForLog(r.dlvy_code).c_str(), done.size(),
                 refused ? "a refusal" : "a change whose outcome is not known");
        error.error_message = std::move(message);
        error.messageIsAgencys = false;
        takenInPart = true;
        return rc;
    }
    return 0;
}

// *addressTaken: a modify that failed had its address change taken first (Vroong's).
int ModifyAtFamily(AgencyFamily family, const AgencyInfo& agency, DeliveryRequest& r,
                   std::string& reply, bool& addressTaken) {
    const std::string& link = agency.link_code;
    const std::string sameCode = DlvyCodeTag(r.dlvy_code);
    switch (family) {
        case AgencyFamily::Moacall: {
            auto client = FindAgencyClient<MoacallClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            MoacallDeliveryRequest m;
            FillMoacallRequest(r, agency, m);
            AgencyResultText result;
            int rc = client->DeliveryModify(m, r.request_text, result);
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply, sameCode);
            return rc;
        }
        case AgencyFamily::Vroong: {
            auto client = FindAgencyClient<VroongClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            AgencyErrorRecord error;
            bool takenInPart = false;
            int rc = ModifyAtVroong(*client, link, r, error, addressTaken, takenInPart);
            FinishRecordCall(kOp, Outcome(rc, error), r.agency_code, reply, sameCode);
            if (rc != 0 && addressTaken) AppendTag(reply, kModifyAddressTakenTag, "1");
            if (rc != 0 && takenInPart) AppendTag(reply, kModifyTakenInPartTag, "1");
            return rc;
        }
        case AgencyFamily::Daligo: {
            auto client = FindAgencyClient<DaligoClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            DaligoModifyRequest d;
            FillDaligoRequest(r, agency, d);
            d.order_id = ToInt(r.dlvy_code);
            if (!r.jibun_addr.empty()) {
                d.dest_info = JoinBlank(r.jibun_addr, r.jibun_addr_detail1);
                d.dest_memo = r.jibun_addr_detail2;
            } else if (!r.road_addr.empty()) {
                d.dest_info = JoinBlank(r.road_addr, r.road_addr_detail1);
                d.dest_memo = r.road_addr_detail2;
            } else {
                d.dest_memo = r.jibun_addr_detail2;
            }
            AgencyResult result;
            int rc =
                client->DeliveryModify(DaligoBrandIndex(r.agency_code), d, r.request_text, result);
            // The agency may have given the delivery a new id.
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply,
                             DlvyCodeTag(Decimal(d.order_id)));
            return rc;
        }
        case AgencyFamily::Roadvoy: {
            auto client = FindAgencyClient<RoadvoyClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            RoadvoyDeliveryRequest v;
            FillRoadvoyRequest(r, agency, v);
            v.order_code = r.dlvy_code;
            AgencyResult result;
            int rc = client->DeliveryModify(v, r.request_text, result);
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply, sameCode);
            return rc;
        }
        case AgencyFamily::Barogo: {
            auto client = FindAgencyClient<BarogoClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            BarogoModifyRequest b;
            FillBarogoRequest(r, agency, b);
            b.in_order_code = r.dlvy_code;
            AgencyResultText result;
            int rc = client->DeliveryModify(b, r.request_text, result);
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply, sameCode);
            return rc;
        }
        case AgencyFamily::CPlusNSoft: {
            auto client = FindAgencyClient<CPlusNSoftClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            CPlusNSoftModifyRequest c;
            FillCPlusNSoftRequest(r, agency, c);
            c.order_no = r.dlvy_code;
            // The change service counts pay methods from 1, the order service from 0.
            c.pay_method = Decimal(r.pay_type == 0 ? 3 : r.pay_type);
            AgencyResultText result;
            int rc =
                client->DeliveryModify(CPlusNSoftAppType(r.agency_code), c, r.request_text, result);
            FinishRecordCall(kOp, Outcome(rc, result), r.agency_code, reply, sameCode);
            return rc;
        }
        case AgencyFamily::Saenggakdaero: {
            auto client = FindAgencyClient<SaenggakdaeroClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            r.link_code = link;
            return client->DeliveryModify(r, agency, reply);
        }
        case AgencyFamily::Modoocall:  // answered before any agency is looked up
        case AgencyFamily::CombineNet:
        case AgencyFamily::Beyond:
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet: {
            auto client = FindAgencyClient<TextAgencyClient>(family);
            if (!client) return MissingClient(kOp, family, r.agency_code, reply);
            r.link_code = link;
            return client->DeliveryModify(r, reply);
        }
    }
    return NotServed(kOp, r.agency_code);
}

// The address the modify carries, noted before it goes out as a submit's is
// (NoteRequestAddress): the open order takes it whole and its row takes it in the same step, as
// the call's 저장 writes it (the row keeps its request: a modify has no "P"), and the journal
// holds it before the modify goes out. A modify carrying the open order's own address writes
// nothing. -3 with a failure reply when the row could not be written: then nothing is sent, and
// the order keeps the address it had.
int WriteDownAddress(OrderRecord& order, const std::string& agencyCode, WrittenDown& down,
                     std::string& reply) {
    if (!CarriesAnotherAddress(order)) return 0;
    std::string err;
    bool kept = false;
    WriteOpenOrderRow(
        order, &err,
        [&down](OrderRecord& o, std::string* rowErr) -> int {
            // No row to write it into (as the order store's pass finds too): without a row id the
            // statement would pick its row by codes the copy leaves empty.
            if (!down.had || o.delivery.dlvy_id < 0) return DaoOk;
            return ModifyDlvyAddrDao(SessionCopy(), SavedAddressRow(o), rowErr);
        },
        NoteRequestAddress(order, down), &kept);
    if (err.empty()) {
        JournalWrittenDown(down, kept, "DeliveryModify");
        return 0;
    }
    LogPrint('e', "Delivery modify not written down, not sent: %s", err.c_str());
    PutBackInOpenOrder(order, down, "DeliveryModify");
    WriteFailureReply(reply, Code04(-3),
                      "배달 수정을 기록하지 못해 배달대행사에 보내지 않았습니다. 주문 "
                      "데이터베이스를 확인해 주세요.",
                      agencyCode);
    return -3;
}

// A failed modify: one the agency refused outright or never got gives the order back the address
// it noted, whole, in the open order and the journal (the order store writes the row); one the
// agency may have taken keeps it, as a submit left pending keeps its address. So does one whose
// address change the agency took before it refused a later part (`addressTaken`): the agency
// holds that address, which the open order, its row and the journal took before the modify
// went out; the delivery keeps its state, code and charges. `reply` is the family's failure
// reply, whose RESULT_CODE the line of a change not confirmed reads the result from.
int SettleFailedModify(const OrderRecord& order, const WrittenDown& down, AgencyFamily family,
                       const DeliveryRequest& r, int result, bool addressTaken,
                       const std::string& reply) {
    if (addressTaken) {
        if (down.had)
            LogPrint('i',
                     "[DeliveryModify] order %s keeps the address its modify carried: the "
                     "agency took it before it refused a later change",
                     order.app_order_id.c_str());
    } else if (!ChangeMayBeTaken(family, result)) {
        PutBackInOpenOrder(order, down, "DeliveryModify");
    }
    return NoteFailedChange(kOp, family, r.agency_code, r.dlvy_code, result,
                            TaggedValue(reply, "RESULT_CODE"));
}

}  // namespace

int DeliveryModify(OrderRecord& order, std::string& reply, std::string request) {
    return DeliveryModify(order, reply, std::move(request), nullptr);
}

int DeliveryModify(OrderRecord& order, std::string& reply, std::string request,
                   OpenDelivery* into) {
    DeliveryRequest r;
    CutTag(request, "AGENCY_CODE", r.agency_code);
    CutTag(request, "DLVY_CODE", r.dlvy_code);
    const bool stored = order.order_id != -1;
    if (stored)
        FillFromOrder(r, order);
    else
        FillFromTags(r, request, true);

    const AgencyRoute route = RouteAgencyCode(r.agency_code, kOp);
    if (route.kind == AgencyRoute::Kind::NotServed) return NotServed(kOp, r.agency_code);
    std::optional<AgencyInfo> agency;
    if (route.kind == AgencyRoute::Kind::Family) {
        if (route.family == AgencyFamily::Modoocall) {
            reply.clear();
            AppendTag(reply, "RESULT_CODE", "0099");
            AppendTag(reply, "MESSAGE", "지원하지 않는 기능입니다.");
            return -99;
        }
        agency = FindLinkedAgency(r.agency_code);
        if (!agency) return NotServed(kOp, r.agency_code);
        // Nothing is written down for a modify that cannot go out.
        if (!FindAgencyClient(route.family))
            return MissingClient(kOp, route.family, r.agency_code, reply);
    }
    WrittenDown down;
    if (int rc = WriteDownAddress(order, r.agency_code, down, reply); rc != 0) return rc;
    if (route.kind == AgencyRoute::Kind::Family) {
        bool addressTaken = false;
        if (int rc = ModifyAtFamily(route.family, *agency, r, reply, addressTaken); rc != 0)
            return SettleFailedModify(order, down, route.family, r, rc, addressTaken, reply);
    }

    LogAcceptedRequest("DLVY_MOD_MSG", r.request_text);

    OrderDeliveryPart& d = order.delivery;
    d.agc_link_code = r.link_code;
    d.agc_code = r.agency_code;
    // The status search counts its three hours from the change, whatever state it was in.
    d.dlvy_status = '1';
    ApplyAcceptedRequest(d, r);
    // A delivery that moved on meanwhile keeps its state: the change is in the log line above.
    if (!TakeIntoOpenOrder(into, order)) return 0;
    std::string err;
    int result = WriteDeliveryRow(SessionCopy(), order, &err);
    if (!err.empty()) {
        LogPrint('e', "Delivery modify update fail: %s", err.c_str());
        result = AcceptedButNotStored(reply, "배달 수정은 완료되었으나 주문 저장에 실패했습니다.",
                                      r.agency_code, r.dlvy_code);
    }
    return result;
}

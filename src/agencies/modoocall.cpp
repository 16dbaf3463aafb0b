/*
 * Talks to this agency through HTTP endpoints, sending path and form requests and reading flat
 * JSON replies. Fee check, submit, cancel and status search each set an endpoint on an HttpRequest
 * and exchange it through AgencyCall with a judge lambda. The judge reads members into the
 * caller's record and returns 0. Finish then copies the call's code and message into the record
 * and writes the reply, adding the tags collected only when the exchange succeeded. Modify is
 * answered here without any request, and ModoocallState and ModoocallPayClass map the agency's
 * codes onto the dispatcher's.
 */
#include "agencies/modoocall.h"

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/tagged_text.h"
#include "dispatch/dispatch_frame.h"

using namespace agencies;

namespace {

constexpr OperationPolicy kFeeCheck{
    .name = "DeliveryFeeCheck", .successLine = LineText::Transport, .failureCodeNonZero = true};
constexpr OperationPolicy kSubmit{.name = "DeliverySubmit", .successLine = LineText::Transport};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel", .successLine = LineText::Transport};
constexpr OperationPolicy kStatusSearch{.name = "DeliveryStatusSearch",
                                        .successLine = LineText::Transport,
                                        .writesSuccessReply = false};

constexpr ExchangePolicy kFeeExchange{.parseFailureText = "Parsing DeliveryFeeCheck fail."};
constexpr ExchangePolicy kSubmitExchange{.parseFailureText = "Parsing DeliverySubmit fail."};
constexpr ExchangePolicy kCancelExchange{.parseFailureText = "Parsing DeliveryCancel fail."};
constexpr ExchangePolicy kStatusExchange{.parseFailureText = "Parsing DeliveryStatusSearch fail."};

// The members every reply may carry; a text is all they may be.
void ReadErrorMembers(const Json::Value& root) {
    // The values are thrown away: reading them only makes a non-text errorCode or errorMessage
    // fail the reply, so every judge calls this first.
    std::string ignored;
    ReadIfPresent(root, "errorCode", ignored);
    ReadIfPresent(root, "errorMessage", ignored);
}

// "원활" smooth 0, "지연" delayed 1, "폭주" congested 2; none (-1) for any other text.
int ReceptionStatus(const std::string& text) {
    if (text == "원활") return 0;
    if (text == "지연") return 1;
    if (text == "폭주") return 2;
    return -1;
}

// "10,20,30" of [10, 20, 30]; every element a whole number.
std::string PickupTimes(const Json::Value& root) {
    std::string times;
    // Booleans are rejected as well as non-numbers. An empty list gives "".
    for (const Json::Value& time : Elements(root, "readyTimes")) {
        if (!time.isNumeric() || time.isBool())
            throw JsonDecodeError("readyTimes", "holds an element that is no number");
        if (!times.empty()) times += ',';
        times += dispatch::Decimal(time.asInt());
    }
    return times;
}

// The address the fee is asked for: "%s %s %s" of the jibun address and its details, else of
// the road address and its details, trimmed at both ends.
std::string FeeAddress(const FeeRequest& f) {
    // The jibun address wins whenever present. Only the ends are trimmed, so an empty detail1 with
    // detail2 "B" gives "addr  B" with two inner blanks, and two empty addresses give "".
    if (!f.jibun_addr.empty())
        return Trimmed(f.jibun_addr + " " + f.jibun_addr_detail1 + " " + f.jibun_addr_detail2);
    if (!f.road_addr.empty())
        return Trimmed(f.road_addr + " " + f.road_addr_detail1 + " " + f.road_addr_detail2);
    return "";
}

template <class Record>
int Finish(AgencyCall& call, Record& record, std::string& reply, const std::string& tags = {}) {
    // The record gets the call's code and message before Finish writes the reply, and tags default
    // to none, as the status search uses them.
    record.result_code = call.Code();
    record.result_message = call.Message();
    return call.Finish(reply, tags);
}

}  // namespace

int ModoocallState(int statCd) {
    // States 3 and 5 swap places, and every other value passes unchanged; for example, 3 becomes
    // 5.
    if (statCd == 3) return 5;
    if (statCd == 5) return 3;
    return statCd;
}

int ModoocallPayClass(int payType) {
    // The agency's type moves up by one with an overflow check, and 3 folds to 0. So cash 0
    // becomes 1, card 1 becomes 2, and prepaid 2 becomes 0.
    const int payClass = dispatch::PeerInt(CheckedAmount(payType) + 1);
    return payClass == 3 ? 0 : payClass;
}

int ModoocallDeliveryFeeCheck(FeeRequest& f, std::string& reply) {
    AgencyCall call(kFeeCheck, f.agency_code);
    // The price path carries the address form-encoded, a blank as "+", as the service has always
    // received it; the order paths are encoded as paths.
    const std::string address = UrlEncoded(FeeAddress(f));
    // Masked before the request is built so the address never appears in the logged path.
    call.MaskInLog(address);  // the suffix is nothing but the customer's address
    HttpRequest req;
    SetModoocallPriceEndpoint(req, f.link_code, address, "");
    std::string tags;
    if (call.Exchange(kFeeExchange, req, kModoocallTarget, [&f](const Json::Value& root) {
            ReadErrorMembers(root);
            f.dlvy_charge = WholeNumberOrZero(root, "basePrice");
            f.dlvy_surcharge = WholeNumberOrZero(root, "premiumPrice");
            // The agency reports no management fee, so it is always set to 0 when the reply is
            // read.
            f.manage_fee = 0;
            f.pickup_times = PickupTimes(root);
            f.reception_status = ReceptionStatus(RequireString(root, "deliveryStatus"));
            f.distance = WholeNumberOrZero(root, "distance");
            return 0;
        })) {
        // The fee tags are added only after a completed exchange, and otherwise the reply carries
        // just the result.
        tags = dispatch::FeeTags(f);
    }
    return Finish(call, f, reply, tags);
}

int ModoocallDeliverySubmit(DeliveryRequest& r, std::string& reply) {
    AgencyCall call(kSubmit, r.agency_code);
    // Modoocall counts cash 0, card 1, prepaid 2.
    const int payType = PaymentCodeOfPayType(r.pay_type);
    const std::string form =
        FormText()
            .Number("price", r.order_price)
            .Pair("addressNm", "")
            .Pair("address", r.jibun_addr)
            .Pair("addressDetail", r.jibun_addr_detail1 + " " + r.jibun_addr_detail2)
            .Pair("jibunAddr", r.jibun_addr)
            .Pair("roadAddr", r.road_addr)
            .Number("duration", r.prepare_time)
            .Number("payType", payType)
            .Pair("memo", r.memo)
            .Number("deliveryPrice", r.order_price)
            .Pair("phoneNum", r.cust_phone)
            .Pair("x", r.gps_x)
            .Pair("y", r.gps_y)
            .Str();
    HttpRequest req;
    SetModoocallOrderEndpoint(req, r.link_code, "", form);
    std::string tags;
    std::string code;
    if (call.Exchange(kSubmitExchange, req, kModoocallTarget, [&code](const Json::Value& root) {
            ReadErrorMembers(root);
            // Without the order's number the delivery could never be followed or cancelled.
            code = std::to_string(RequireInt(root, "orderNid"));
            return 0;
        })) {
        r.answered_dlvy_code = code;
        r.request_text = form;
        AppendTag(tags, "DLVY_CODE", code);
    }
    return Finish(call, r, reply, tags);
}

int ModoocallDeliveryModify(DeliveryRequest& r, std::string& reply) {
    // No request is made: the reply is rebuilt from empty with the fixed code 0099 and its
    // message, and the function always returns -99.
    reply.clear();
    AppendTag(reply, "RESULT_CODE", "0099");
    AppendTag(reply, "MESSAGE", "지원하지 않는 기능입니다.");
    r.result_code = "0099";
    r.result_message = "지원하지 않는 기능입니다.";
    return -99;
}

int ModoocallDeliveryCancel(DeliveryCancelRequest& r, std::string& reply) {
    AgencyCall call(kCancel, r.agency_code);
    HttpRequest req;
    // The delivery code travels in the path, so it is path-encoded. On success the reply echoes it
    // back as DLVY_CODE.
    SetModoocallCancelOrderEndpoint(req, r.link_code, PathEncoded(r.dlvy_code), "");
    call.ShowNextSent("");  // the request has no body to show
    std::string tags;
    if (call.Exchange(kCancelExchange, req, kModoocallTarget, [](const Json::Value& root) {
            ReadErrorMembers(root);
            return 0;
        }))
        AppendTag(tags, "DLVY_CODE", r.dlvy_code);
    return Finish(call, r, reply, tags);
}

int ModoocallDeliveryStatusSearch(DeliveryStatusRecord& s, std::string& reply) {
    AgencyCall call(kStatusSearch, s.agency_code);
    HttpRequest req;
    SetModoocallOrderQueryEndpoint(req, s.link_code, PathEncoded(s.dlvy_code), "");
    call.ShowNextSent("");
    call.Exchange(kStatusExchange, req, kModoocallTarget, [&s](const Json::Value& root) {
        ReadErrorMembers(root);
        s.state = ModoocallState(WholeNumberOrZero(root, "statCd"));
        const int total = WholeNumberOrZero(root, "deliveryPrice");
        const int premium = WholeNumberOrZero(root, "storePremiumPrice");
        // The reported total includes the premium, so the base fee is the difference: a total of
        // 4000 with a premium of 500 gives a base of 3500 and a surcharge of 500.
        s.base_fee = dispatch::PeerInt(CheckedAmount(total) - premium);
        s.surcharge = premium;
        ReadIfPresent(root, "riderNm", s.rider_name);
        ReadIfPresent(root, "riderPhone", s.rider_phone);
        s.pay_class = ModoocallPayClass(WholeNumberOrZero(root, "payType"));
        s.order_total = WholeNumberOrZero(root, "price");
        // Only cash (1) or card (2) puts the order total into an amount, so prepaid (0) leaves
        // both amounts as they came.
        if (s.pay_class == 1) s.cash_amount = s.order_total;
        if (s.pay_class == 2) s.card_amount = s.order_total;
        return 0;
    });
    return Finish(call, s, reply);
}

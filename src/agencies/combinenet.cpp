/*
 * Sends each operation to CombineNet as JSON of the form {"header":{"request_id":…},"body":{…}}.
 * Each operation builds its body, wraps it with RequestText or StoreRequestText, and passes one
 * request to AgencyCall::Exchange together with an ExchangePolicy and a judge lambda. The judge
 * reads the header's result_code into the call's held code and message. Finish then copies that
 * pair into the record and writes the reply, with tags only after success. Submit and modify make
 * two exchanges in a fixed order: the order to the brand's endpoint, then its registration on the
 * status server under the same request id. Status search asks that status server alone.
 */
#include "agencies/combinenet.h"

#include <string_view>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/tagged_text.h"
#include "dispatch/dispatch_frame.h"

using namespace agencies;

namespace {

// The names in the order they are tested: "빠른배송v2" before "빠른배송", which it contains.
struct Brand {
    const char* name;
    int index;
};
// Several names share index 4, and the first name the agency name contains decides the brand, so
// the table's order is part of its meaning.
constexpr Brand kBrands[] = {
    {"행복배달", 1}, {"스파이더", 2}, {"배달로나라를구하신", 3}, {"빠른배송v2", 7},
    {"자바라", 4},   {"행복콜", 4},   {"빠른배송", 4},           {"스피드딜리버리", 5},
};

// The status server's state codes that differ from this program's states.
struct StateCode {
    int code;
    int state;
};
// Only these two codes are translated; any other code stands as the state itself, e.g. 3 stays 3
// while 5 becomes 4 and 44 becomes 5.
constexpr StateCode kStateCodes[] = {{5, 4}, {44, 5}};

// The registration's members that the program has no value for.
constexpr const char* kUnknownRegistrationMembers[] = {
    "resultTime",   "riderName",    "riderTel", "cardAuthNum",
    "cardCodeName", "cardAuthDate", "cardCost",
};

constexpr OperationPolicy kFeeCheck{.name = "DeliveryFeeCheck", .failureCodeNonZero = true};
constexpr OperationPolicy kSubmit{.name = "DeliverySubmit"};
constexpr OperationPolicy kModify{.name = "DeliveryModify"};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel"};
constexpr OperationPolicy kStatusSearch{.name = "DeliveryStatusSearch",
                                        .writesSuccessReply = false};

constexpr ExchangePolicy kFeeExchange{.parseFailureText = "Parsing DeliveryFeeCheck3 fail."};
constexpr ExchangePolicy kSubmitExchange{.parseFailureText = "Parsing DeliverySubmit1 fail."};
constexpr ExchangePolicy kModifyExchange{.parseFailureText = "Parsing DeliveryModify fail."};
// The registration after a submit or a modify.
constexpr ExchangePolicy kRegisterExchange{.parseFailureText = "Parsing DeliverySubmit2 fail."};
constexpr ExchangePolicy kCancelExchange{.parseFailureText = "Parsing DeliveryCancel fail."};
constexpr ExchangePolicy kStatusExchange{.parseFailureText = "Parsing DeliveryStatusSearch fail."};

// The store calls: the pairs after any failure, no line of their own (the store linking
// writes it).
constexpr OperationPolicy kStoreSearch{.name = "StoreSearch"};
constexpr OperationPolicy kStoreLink{.name = "StoreLink"};
// Their reply is judged whatever the HTTP status, and the holder gets only what the reply
// itself says: an HTTP error without JSON is unreadable, one without any reply the runner's.
constexpr ExchangePolicy StoreExchange(const char* parseFailureText) {
    return {.parseFailureText = parseFailureText,
            .holdExchangeTexts = false,
            .failedExchange = FailedExchange::StatusIgnored,
            .holdsFailedCode = false,
            .holdsFailedMessage = false,
            .holdsParseText = false};
}
constexpr ExchangePolicy kStoreSearchExchange = StoreExchange("Parsing StoreSearch fail.");
constexpr ExchangePolicy kStoreLinkExchange = StoreExchange("Parsing StoreLink fail.");

// Uses JsonText's default separator, unlike StoreRequestText's ":"; the same requestId can be
// passed twice, as SendOrder does for the order and its registration.
std::string RequestText(const std::string& requestId, const JsonText& body) {
    return JsonText()
        .Object("header", JsonText().Text("request_id", requestId))
        .Object("body", body)
        .Str();
}

// Every reply: a header with a non-zero result_code fails with that number; a JSON reply
// without header succeeds (one that is no JSON has already failed in the frame).
int JudgeHeader(const Json::Value& root, AgencyCall& call) {
    // A header-less reply holds nothing, so the call keeps whatever code and message it already
    // had.
    const Json::Value* header = PresentMember(root, "header");
    if (!header) return 0;
    std::string code = RequireString(*header, "result_code");
    std::string message = RequireString(*header, "result_message");
    // The held pair is the header's text as sent, while the result is only its leading number, so
    // a code read as 0 succeeds whatever the message says.
    const int result = LeadingNumber(code);
    call.Hold(std::move(code), std::move(message));
    return result;
}

// Captures the call by reference, so the judge is only valid while that AgencyCall lives; every
// use here passes it straight into Exchange.
AgencyCall::Judge HeaderOnly(AgencyCall& call) {
    return [&call](const Json::Value& root) { return JudgeHeader(root, call); };
}

// The judged header and, when it succeeded and a body came, the body's reader.
template <class Read>
AgencyCall::Judge HeaderThenBody(AgencyCall& call, Read read) {
    // The reader is copied into the judge; a failed header or an absent body leaves the record's
    // fields as they were before the exchange.
    return [&call, read](const Json::Value& root) {
        const int result = JudgeHeader(root, call);
        if (result == 0)
            if (const Json::Value* body = PresentMember(root, "body")) read(*body);
        return result;
    };
}

// The store calls' request: their header is written without a blank before the request id,
// which ends in "VORLANPOS".
std::string StoreRequestText(const JsonText& body) {
    // The request id here is a fresh stamp with the suffix appended, not an id shared with any
    // other exchange.
    return JsonText()
        .Object("header", JsonText(":").Text("request_id", RequestStamp() + "VORLANPOS"))
        .Object("body", body)
        .Str();
}

// The store calls' header, which must be there: a non-zero result_code fails.
int JudgeStoreHeader(const Json::Value& root, AgencyCall& call) {
    // Unlike JudgeHeader, a reply without a header object is not taken as success.
    const Json::Value& header = RequireObject(root, "header");
    std::string code = RequireString(header, "result_code");
    std::string message = RequireString(header, "result_message");
    const int result = LeadingNumber(code);
    call.Hold(std::move(code), std::move(message));
    return result;
}

// On failure the caller passes no tags, so no DLVY_CODE reaches the reply; the record gets the
// pair of the last exchange that held one.
template <class Record>
int Finish(AgencyCall& call, Record& record, std::string& reply, const std::string& tags = {}) {
    record.result_code = call.Code();
    record.result_message = call.Message();
    return call.Finish(reply, tags);
}

// One AgencyCall spans both exchanges, so the held pair and failure at the end belong to whichever
// exchange ran last.
int SendOrder(DeliveryRequest& r, std::string& reply, bool modify) {
    AgencyCall call(modify ? kModify : kSubmit, r.agency_code);
    const int brand = CombineNetBrandIndex(r.agency_code);
    const std::string requestId = RequestStamp();
    // Computed once and sent in both the order and the registration.
    const int paymentType = CombineNetPaymentType(r.pay_type);

    const std::string order = RequestText(
        requestId,
        JsonText()
            .Text("posStoreCode", r.link_code)
            .Text("posOrderCode", r.dlvy_code)
            .Text("tel", r.cust_phone)
            .TextIfSet("address", r.jibun_addr)
            .TextIfSet("address_road", r.road_addr)
            .Text("addressDetail", JoinedDetail(r.jibun_addr_detail1, r.jibun_addr_detail2))
            .Text("addressGpsLng", r.gps_x)
            .Text("addressGpsLat", r.gps_y)
            .Number("paymentPrice", r.order_price)
            .Number("paymentType", paymentType)
            .Number("waitTime", r.prepare_time)
            .TextIfSet("memo", r.memo));
    HttpRequest orderReq;
    // Modify and submit send the same body and differ only in the endpoint chosen here.
    if (modify)
        SetRequestIdOrderEditEndpoint(orderReq, brand, "", order);
    else
        SetRequestIdOrderAddEndpoint(orderReq, brand, "", order);
    std::string tags;
    // A failed order exchange ends the operation before any registration is sent, and request_text
    // keeps its earlier value.
    if (!call.Exchange(modify ? kModifyExchange : kSubmitExchange, orderReq, kRequestIdTarget,
                       HeaderOnly(call)))
        return Finish(call, r, reply);
    r.request_text = order;

    // The agency has the order now; without its registration the status search would never
    // find it, so a failed registration fails the operation (a submit says the agency has it).
    JsonText registration;
    // A submit registers state "1"; a modify sends an empty stateCode.
    registration.Text("posStoreCode", r.link_code)
        .Text("posOrderCode", r.dlvy_code)
        .Text("stateCode", modify ? "" : "1");
    // The same payment code goes out as a bare number for a modify and as a quoted number for a
    // submit.
    if (modify)
        registration.Number("realPaymentType", paymentType);
    else
        registration.QuotedNumber("realPaymentType", paymentType);
    registration.QuotedNumber("realPaymentAmount", r.order_price);
    // Each listed member is sent with an empty value.
    for (const char* name : kUnknownRegistrationMembers) registration.Text(name, "");
    HttpRequest statusReq;
    // Goes to the status server rather than the brand's endpoint, under the order's request id.
    SetStatusStoreSetStatusEndpoint(statusReq, "", RequestText(requestId, registration));
    if (!call.Exchange(kRegisterExchange, statusReq, kStatusStoreCombineNetTarget,
                       HeaderOnly(call))) {
        // A modify whose registration fails ends like any failure, with the status server's held
        // pair.
        if (modify) return Finish(call, r, reply);
        // For a submit, AcceptedButNotRegistered writes the reply itself. The record takes Code04
        // of its result and the reply's MESSAGE tag, and call.Finish is never reached.
        const int rc = dispatch::AcceptedButNotRegistered(
            reply, r.agency_code, r.dlvy_code, "[" + call.Code() + "] " + call.MessageForLog());
        r.result_code = dispatch::Code04(rc);
        r.result_message = TaggedValue(reply, "MESSAGE");
        std::string code, message;
        bool agencys = false;
        // Its outputs are local and discarded; only the call's own record-keeping is run.
        call.FinishRecord(code, message, agencys);  // the status server's pair
        return rc;
    }
    // The agency sends back no order code, so a submit records the program's own code; a modify
    // leaves answered_dlvy_code untouched.
    if (!modify) r.answered_dlvy_code = r.dlvy_code;
    AppendTag(tags, "DLVY_CODE", r.dlvy_code);
    return Finish(call, r, reply, tags);
}

}  // namespace

// Returns -1 for a name containing none of the brands, where BeyondBrandIndex falls back to 0.
int CombineNetBrandIndex(const std::string& agencyName) {
    for (const Brand& brand : kBrands)
        if (agencyName.find(brand.name) != std::string::npos) return brand.index;
    return -1;
}

int CombineNetPaymentType(int payType) {
    return PaymentCodeOfPayType(payType);
}

int CombineNetPayClass(const std::string& paymentType) {
    // An empty payType gives -1; otherwise its leading number is mapped by PayClassOfPaymentCode.
    if (paymentType.empty()) return -1;
    return PayClassOfPaymentCode(LeadingNumber(paymentType));
}

int CombineNetDeliveryFeeCheck(FeeRequest& f, std::string& reply) {
    AgencyCall call(kFeeCheck, f.agency_code);
    // Reset first so that a failed check reports zero fees and reception_status -1.
    f.distance = 0;
    f.dlvy_charge = 0;
    f.dlvy_surcharge = 0;
    f.reception_status = -1;
    const std::string text = RequestText(
        RequestStamp(),
        JsonText()
            .Text("posStoreCode", f.link_code)
            .TextIfSet("address", f.jibun_addr)
            .TextIfSet("address_road", f.road_addr)
            .Text("addressDetail", JoinedDetail(f.jibun_addr_detail1, f.jibun_addr_detail2))
            .Text("addressGpsLng", f.gps_x)
            .Text("addressGpsLat", f.gps_y)
            .QuotedNumber("paymentPrice", f.order_price));
    HttpRequest req;
    SetRequestIdOrderInfoEndpoint(req, CombineNetBrandIndex(f.agency_code), "", text);
    std::string tags;
    if (call.Exchange(kFeeExchange, req, kRequestIdTarget,
                      HeaderThenBody(call, [&f](const Json::Value& body) {
                          // "Y" in any case gives 0 and "N" gives 3; any other value keeps the -1
                          // set above.
                          const std::string open = RequireString(body, "adminOpen");
                          if (dispatch::EqualsNoCase(open, "Y")) f.reception_status = 0;
                          if (dispatch::EqualsNoCase(open, "N")) f.reception_status = 3;
                          // The choices arrive slash-separated and are stored comma-separated,
                          // e.g. "10/20/30" becomes "10,20,30".
                          f.pickup_times = Replaced(RequireString(body, "waitTime"), '/', ',');
                          f.distance = RequireNumberText(body, "distance");
                          f.dlvy_charge = RequireAmountText(body, "baseFee");
                          f.dlvy_surcharge = RequireAmountText(body, "extraFee");
                      }))) {
        tags = dispatch::FeeTags(f, false);  // CombineNet names no management fee
    }
    return Finish(call, f, reply, tags);
}

int CombineNetDeliverySubmit(DeliveryRequest& request, std::string& reply) {
    return SendOrder(request, reply, false);
}

int CombineNetDeliveryModify(DeliveryRequest& request, std::string& reply) {
    return SendOrder(request, reply, true);
}

int CombineNetDeliveryCancel(DeliveryCancelRequest& r, std::string& reply) {
    AgencyCall call(kCancel, r.agency_code);
    const std::string text =
        RequestText(RequestStamp(),
                    JsonText().Text("posStoreCode", r.link_code).Text("posOrderCode", r.dlvy_code));
    HttpRequest req;
    SetRequestIdOrderCancelEndpoint(req, CombineNetBrandIndex(r.agency_code), "", text);
    std::string tags;
    // A success reads no body, so the tag carries the program's own order code.
    if (call.Exchange(kCancelExchange, req, kRequestIdTarget, HeaderOnly(call)))
        AppendTag(tags, "DLVY_CODE", r.dlvy_code);
    return Finish(call, r, reply, tags);
}

int CombineNetDeliveryStatusSearch(DeliveryStatusRecord& s, std::string& reply) {
    AgencyCall call(kStatusSearch, s.agency_code);
    const std::string text =
        RequestText(RequestStamp(),
                    JsonText().Text("posStoreCode", s.link_code).Text("posOrderCode", s.dlvy_code));
    HttpRequest req;
    // The status server is addressed without a brand, so the status search sends no brand index.
    SetStatusStoreGetStatusEndpoint(req, "", text);
    call.Exchange(kStatusExchange, req, kStatusStoreCombineNetTarget,
                  HeaderThenBody(call, [&s](const Json::Value& body) {
                      std::string value;
                      // Every member is optional; one that is absent leaves the record's earlier
                      // value.
                      if (ReadIfPresent(body, "stateCode", value)) {
                          s.state = LeadingNumber(value);
                          for (const StateCode& code : kStateCodes)
                              if (code.code == s.state) {
                                  s.state = code.state;
                                  break;
                              }
                      }
                      // Must be read before price. With payType of class 2 and price "15000",
                      // order_total and card_amount both become 15000; without payType the
                      // record's earlier pay class decides the split.
                      if (ReadIfPresent(body, "payType", value))
                          s.pay_class = CombineNetPayClass(value);
                      if (ReadIfPresent(body, "price", value)) {
                          s.order_total = LeadingNumber(value);
                          if (s.pay_class == 1) s.cash_amount = s.order_total;
                          if (s.pay_class == 2) s.card_amount = s.order_total;
                      }
                      ReadIfPresent(body, "riderName", s.rider_name);
                      ReadIfPresent(body, "riderTel", s.rider_phone);
                  }));
    return Finish(call, s, reply);
}

// The brand is used as given, with no check that it has a service, unlike BeyondStoreSearch.
int CombineNetStoreSearch(int brand, const std::string& keyword,
                          CandidateList<CombineNetStoreInfo>& rows, AgencyResultText& result) {
    AgencyCall call(kStoreSearch, "");
    HttpRequest req;
    SetRequestIdShopFindEndpoint(req, brand, "",
                                 StoreRequestText(JsonText().Text("keyword", keyword)));
    call.Exchange(kStoreSearchExchange, req, kRequestIdTarget, [&](const Json::Value& root) {
        if (int refused = JudgeStoreHeader(root, call)) return refused;
        const Json::Value* body = PresentMember(root, "body");
        const Json::Value* list = body ? PresentMember(*body, "ShopList") : nullptr;
        // A reply with no body or no ShopList succeeds with no rows added.
        if (!list) return 0;
        for (const Json::Value& store : ElementsOf(*list)) {
            if (!store.isObject()) continue;
            // Read whole before it is added: a row that cannot be read is dropped.
            CombineNetStoreInfo row;
            row.field[combinenet_row::storeAddress] = RequireString(store, "storeAddress");
            row.field[combinenet_row::storeName] = RequireString(store, "storeName");
            row.field[combinenet_row::storeCode] = RequireString(store, "storeCode");
            row.field[combinenet_row::storeTel] = RequireString(store, "storeTel");
            row.field[combinenet_row::storeMobile] = RequireString(store, "storeMobile");
            const std::string& code = row.field[combinenet_row::storeCode];
            // Only the first row for a store code is kept; a later row with the same code is
            // skipped.
            if (rows.find(code) == rows.end()) rows.emplace(code, std::move(row));
        }
        return 0;
    });
    return FinishStoreSearch(call, result);
}

int CombineNetStoreLink(int brand, const std::string& storeCode, const std::string& linkCode,
                        AgencyResultText& result) {
    AgencyCall call(kStoreLink, "");
    HttpRequest req;
    SetRequestIdShopLinkEndpoint(req, brand, "",
                                 StoreRequestText(JsonText()
                                                      .Text("storeCode", storeCode)
                                                      .Text("posStoreCode", linkCode)
                                                      .Colon(" : ")
                                                      .Text("posLinkFlag", "1")));
    // Only the header decides the link's result; any body is ignored.
    call.Exchange(kStoreLinkExchange, req, kRequestIdTarget,
                  [&](const Json::Value& root) { return JudgeStoreHeader(root, call); });
    return call.FinishRecord(result);
}

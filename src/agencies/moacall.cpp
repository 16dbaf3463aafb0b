/*
 * Sends this agency's order, fee, status and store tasks as JSON envelopes and reads their replies
 * into the caller's records. Each public function builds an AgencyCall from its policy and
 * composes a header/body text with Envelope. It sends the text to the relay or the status store
 * through Exchange, and a judge lambda reads the reply. The judge first moves the header's result
 * pair into the call with JudgeHeader, then fills the record from the body. FinishRecord, or
 * FinishStoreSearch for the store search, then gives the result. Submit and modify share
 * SendOrder, which geocodes before anything is sent, and the two status-store registrations share
 * StatusStoreTask.
 */
#include "agencies/moacall.h"

#include <initializer_list>
#include <utility>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/log.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/geocoder.h"

using namespace agencies;

namespace {

// How the relay knows this program.
constexpr char kPartnerCode[] = "I|MOAZENT";

// ---- How each task reports ---------------------------------------------------------------------

// The dispatcher writes the reply and its lines; a failed task logs its pair at ERROR.
constexpr OperationPolicy kFeeCheck{.name = "DeliveryFeeCheck"};
constexpr OperationPolicy kSubmit{.name = "DeliverySubmit"};
constexpr OperationPolicy kModify{.name = "DeliveryModify"};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel"};
constexpr OperationPolicy kStatusSearch{.name = "DeliveryStatusSearch"};
constexpr OperationPolicy kStatusSubmit{.name = "StatusSubmit"};
constexpr OperationPolicy kStatusCancel{.name = "StatusCancel"};
// The store search logs its pair at INFO after the exchange, and again at ERROR when the reply
// cannot be read.
constexpr OperationPolicy kStoreSearch{.name = "StoreSearch", .pairs = {.exchange = 'i'}};
constexpr OperationPolicy kStoreLink{.name = "StoreLink"};

// A reply without header leaves the result pair as the caller passed it.
constexpr ExchangePolicy RelayExchange(const char* parseFailureText) {
    return {.parseFailureText = parseFailureText, .holdExchangeTexts = false};
}
// Every relay task except the store search uses RelayExchange, so these differ only in the text
// logged when a reply cannot be read.
constexpr ExchangePolicy kFeeExchange = RelayExchange("Parsing DeliveryFeeCheck fail.");
constexpr ExchangePolicy kSubmitExchange = RelayExchange("Parsing DeliverySubmit Result fail.");
constexpr ExchangePolicy kModifyExchange = RelayExchange("Parsing DeliveryModify Result fail.");
constexpr ExchangePolicy kCancelExchange = RelayExchange("Parsing DeliveryCancel fail.");
constexpr ExchangePolicy kStoreLinkExchange = RelayExchange("Parsing StoreLink fail.");
// Differs from the other relay policies only in its failurePairs, kUnreadable.
constexpr ExchangePolicy kStoreSearchExchange{.parseFailureText = "Parsing StoreSearch fail.",
                                              .holdExchangeTexts = false,
                                              .failurePairs = kUnreadable};
// The three status-store tasks share one parse text and fail a parse with -2.
constexpr ExchangePolicy kStatusStoreExchange{.parseFailureText = "Parsing DeliveryCancelCB fail.",
                                              .holdExchangeTexts = false,
                                              .parseFailureResult = -2};

// ---- The common course -------------------------------------------------------------------------

enum class Server { Relay, StatusStore };

// The envelope of a task; `colon` is the layout of both objects and the body's members.
std::string Envelope(const char* colon, const char* taskCode, const JsonText& body) {
    // The header always carries the fixed partner code and the task code. The same colon text is
    // used for the envelope, the header and their members, so ":" gives the tight layout and the
    // fee check's ": " puts a blank after each of those colons.
    return JsonText(colon)
        .Object("header",
                JsonText(colon).Text("partner_code", kPartnerCode).Text("task_code", taskCode))
        .Object("body", body)
        .Str();
}

// The delivery a task is about, in the tight layout.
JsonText DeliveryKey(const std::string& linkCode, const std::string& dlvyCode) {
    // Cancel, status search and the status-store tasks send only this pair as the body, and
    // SendOrder starts its body with it, so the link code and the delivery code always come first.
    return JsonText(":").Text("req_moacall_code", linkCode).Text("req_order_code", dlvyCode);
}

// The server picks both the endpoint setter and the target, and the text goes in as the request
// body. The returned flag is call.Exchange's own; SendOrder keeps the sent text only when it is
// true.
bool Exchange(AgencyCall& call, const ExchangePolicy& policy, Server server,
              const std::string& text, const AgencyCall::Judge& judge) {
    HttpRequest req;
    if (server == Server::Relay) {
        SetMoacallRelayEndpoint(req, "", text);
        return call.Exchange(policy, req, kMoacallRelayTarget, judge);
    }
    SetMoacallStatusEndpoint(req, "", text);
    return call.Exchange(policy, req, kMoacallStatusTarget, judge);
}

// The header's result_code and result_message into the pair; the verdict is the code's
// leading number. A reply without header passes, unless the task needs one to know that the
// relay took it.
int JudgeHeader(const Json::Value& root, AgencyCall& call, bool required = false) {
    // PresentMember yields null when there is no header. Only submit, modify and cancel pass
    // required, and for them the throw makes the reply unreadable with the task's parse text.
    const Json::Value* header = PresentMember(root, "header");
    if (!header) {
        if (required) throw JsonDecodeError("header", "missing");
        return 0;
    }
    std::string code = RequireString(*header, "result_code");
    std::string message = RequireString(*header, "result_message");
    // The number must be taken before the move on the next line, since Hold takes the code string
    // itself.
    const int result = LeadingNumber(code);
    call.Hold(std::move(code), std::move(message));
    return result;
}

// The non-empty parts, one blank between each two.
std::string JoinedParts(std::initializer_list<const std::string*> parts) {
    // Empty parts are skipped so no leading, trailing or doubled blank appears. For example, {"A",
    // "", "B"} gives "A B", and all-empty parts give "".
    std::string text;
    for (const std::string* part : parts) {
        if (part->empty()) continue;
        if (!text.empty()) text += ' ';
        text += *part;
    }
    return text;
}

// A fee amount, whole whatever its commas; the record keeps its decimal text for the
// dispatcher.
std::string AmountText(const Json::Value& body, const char* name) {
    return dispatch::Decimal(RequireAmountText(body, name));
}

// Members are read in order straight into m, so if one cannot be read, the fields before it
// already hold the reply's values.
void ReadFee(const Json::Value& body, MoacallFeeRequest& m) {
    m.res_moacall_code = RequireString(body, "res_moacall_code");
    m.res_store_deposit = RequireString(body, "res_store_deposit");
    m.res_charge_info = RequireString(body, "res_charge_info");
    // The limit text is turned into the comma-joined choice list, for example "10" to
    // "10,15,…,55", and never kept as it came.
    m.pickup_choices = MoacallPickupChoices(RequireString(body, "res_pickup_limit"));
    m.res_fee_method = RequireString(body, "res_fee_method");
    m.res_delivery_distance = RequireString(body, "res_delivery_distance");
    m.res_delivery_fee = AmountText(body, "res_delivery_fee");
    m.res_manage_fee = AmountText(body, "res_manage_fee");
    // The nine surcharge members all go through AmountText, so a table of member name and target
    // field lets one loop read them.
    const std::pair<const char*, std::string*> extras[] = {
        {"res_extra_addr", &m.res_extra_addr},       {"res_extra_distance", &m.res_extra_distance},
        {"res_extra_price", &m.res_extra_price},     {"res_extra_rain", &m.res_extra_rain},
        {"res_extra_snow", &m.res_extra_snow},       {"res_extra_freeze", &m.res_extra_freeze},
        {"res_extra_weekend", &m.res_extra_weekend}, {"res_extra_holiday", &m.res_extra_holiday},
        {"res_extra_night", &m.res_extra_night},
    };
    for (const auto& [name, field] : extras) *field = AmountText(body, name);
}

// A rider's text as the status store keeps it; "(null)" stands for none.
std::string RiderText(const Json::Value& body, const char* name) {
    // EqualsNoCase lets "(NULL)" or "(Null)" read as empty too. Any other text, including an empty
    // one, is kept as it came.
    std::string text = RequireString(body, name);
    return dispatch::EqualsNoCase(text, "(null)") ? std::string() : text;
}

// The codes are taken from the reply into answered_* fields, so the request's own link and
// delivery codes stay untouched. The status and the order amount must be numeric text, while every
// other member must be a string.
void ReadStatus(const Json::Value& body, MoacallStatusRequest& m) {
    m.answered_store_code = RequireString(body, "req_moacall_code");
    m.answered_dlvy_code = RequireString(body, "req_order_code");
    m.delivery_status = RequireNumberText(body, "req_delivery_status");
    m.status_date = RequireString(body, "req_status_date");
    m.rider_name = RiderText(body, "req_rider_name");
    m.rider_phone = RiderText(body, "req_rider_phone");
    m.order_amount = RequireNumberText(body, "req_order_amount");
    m.pay_method = RequireString(body, "req_pay_method");
    m.card_name = RequireString(body, "req_card_name");
    m.card_num = RequireString(body, "req_card_num");
    m.deal_type = RequireString(body, "req_deal_type");
    m.approval_num = RequireString(body, "req_approval_num");
    m.approval_amount = RequireString(body, "req_approval_amount");
    m.store_code = RequireString(body, "req_store_code");
}

// Shared by submit and modify: modify only switches the policy, the exchange policy, the log texts
// and the task code. The body, the geocoding and the reply handling are the same.
int SendOrder(MoacallDeliveryRequest& r, std::string& requestText, AgencyResultText& result,
              bool modify) {
    AgencyCall call(modify ? kModify : kSubmit, "");
    const std::string detail = JoinedDetail(r.jibun_addr_detail1, r.jibun_addr_detail2);
    GeocodeAddress address;
    // A nonzero geocoder result stops here before any text is built. The call fails with that
    // result and its Code04 text, and requestText keeps whatever the caller passed.
    if (const int geocoded = GetGeocode(address, r.jibun_addr); geocoded != 0) {
        // Nothing is sent: the pair of the log is empty.
        FailAtAddressSearch(call, geocoded, dispatch::Code04(geocoded));
        return call.FinishRecord(result);
    }
    LogPrint('d', "%s",
             modify ? "Start Modify order to moacall." : "Start Submit order to moacall.");

    JsonText body = DeliveryKey(r.link_code, r.dlvy_code);
    // addr1 is region1 and region2, and addr2 is region3, its sub part and the lot number. For
    // example, an empty region3_sub gives "region3 number" with one blank.
    body.Text("req_order_addr1", JoinedParts({&address.region1, &address.region2}))
        .Text("req_order_addr2",
              JoinedParts({&address.region3, &address.region3_sub, &address.jibun_addr_num}))
        .Text("req_order_addr3", detail);
    // The agency takes a road address only with its road name.
    if (!address.road_addr.empty())
        body.Text("req_order_addr_convert",
                  JoinedParts({&address.road_addr, &address.road_addr_num}));
    // The coordinates are the order's own, not the geocoder's.
    body.Text("req_order_lat", r.gps_lat)
        .Text("req_order_lng", r.gps_lng)
        .Text("req_order_phone", r.cust_phone)
        .Text("req_order_memo", r.memo)
        .Text("req_order_amount", r.order_amount)
        .Text("req_pay_method", r.pay_method)
        .Text("req_pickup_time", r.pickup_time);
    // Both order tasks use the tight layout, unlike the fee check.
    const std::string text = Envelope(":", modify ? "ORDER_MODIFY" : "ORDER_SUBMIT", body);
    if (Exchange(call, modify ? kModifyExchange : kSubmitExchange, Server::Relay, text,
                 [&](const Json::Value& root) {
                     // Required header: a reply without one is unreadable, and because JudgeHeader
                     // throws first, the end line is then never logged.
                     const int verdict = JudgeHeader(root, call, true);
                     LogPrint(
                         'd', "%s",
                         modify ? "End Modify order to moacall." : "End Submit order to moacall.");
                     return verdict;
                 }))
        requestText = text;
    return call.FinishRecord(result);
}

// A registration task of the status store: header only.
int StatusStoreTask(const OperationPolicy& policy, const char* taskCode,
                    const std::string& linkCode, const std::string& dlvyCode,
                    AgencyResultText& result) {
    // A registration is judged on the header alone and does not require it, so a reply without
    // header passes with 0. A parse failure gives -2 through kStatusStoreExchange.
    AgencyCall call(policy, "");
    Exchange(call, kStatusStoreExchange, Server::StatusStore,
             Envelope(":", taskCode, DeliveryKey(linkCode, dlvyCode)),
             [&](const Json::Value& root) { return JudgeHeader(root, call); });
    return call.FinishRecord(result);
}

}  // namespace

std::string MoacallPickupChoices(const std::string& pickupLimit) {
    // ReadLeadingAmount reads the limit's leading number, and dispatch::PickupChoices builds the
    // list from it.
    return dispatch::PickupChoices(ReadLeadingAmount(pickupLimit));
}

int MoacallDeliveryFeeCheck(MoacallFeeRequest& m, AgencyResultText& result) {
    AgencyCall call(kFeeCheck, "");
    // This is the only envelope with ": ", and its body is a default JsonText, so the body's
    // members keep that type's own layout.
    const std::string text = Envelope(": ", "ORDER_FEE",
                                      JsonText()
                                          .Text("req_moacall_code", m.req_moacall_code)
                                          .Text("req_order_addr1", m.req_order_addr1)
                                          .Text("req_order_addr2", m.req_order_addr2)
                                          .Text("req_order_addr3", m.req_order_addr3)
                                          .Text("req_order_addr_convert", m.req_order_addr_convert)
                                          .Text("req_order_lat", m.req_order_lat)
                                          .Text("req_order_lng", m.req_order_lng)
                                          .Text("req_order_amount", m.req_order_amount));
    Exchange(call, kFeeExchange, Server::Relay, text, [&](const Json::Value& root) {
        // A refusal returns before the body is read, so m's res_* fields stay as they came. So do
        // they when the reply carries no body.
        if (const int refused = JudgeHeader(root, call)) return refused;
        if (const Json::Value* body = PresentMember(root, "body")) ReadFee(*body, m);
        return 0;
    });
    return call.FinishRecord(result);
}

int MoacallDeliverySubmit(MoacallDeliveryRequest& request, std::string& requestText,
                          AgencyResultText& result) {
    // Submit and modify are the same call to SendOrder, differing only in the modify flag.
    return SendOrder(request, requestText, result, false);
}

int MoacallDeliveryModify(MoacallDeliveryRequest& request, std::string& requestText,
                          AgencyResultText& result) {
    return SendOrder(request, requestText, result, true);
}

int MoacallDeliveryCancel(MoacallCancelRequest& r, AgencyResultText& result) {
    AgencyCall call(kCancel, "");
    LogPrint('d', "%s", "Start Cancel order to moacall.");
    Exchange(call, kCancelExchange, Server::Relay,
             Envelope(":", "ORDER_CANCEL", DeliveryKey(r.link_code, r.dlvy_code)),
             [&](const Json::Value& root) {
                 // Like the order tasks, cancel requires the header, so a reply without one is
                 // unreadable rather than a pass.
                 const int verdict = JudgeHeader(root, call, true);
                 LogPrint('d', "%s", "End Cancel order to moacall.");
                 return verdict;
             });
    return call.FinishRecord(result);
}

int MoacallDeliveryStatusSearch(MoacallStatusRequest& m, AgencyResultText& result) {
    AgencyCall call(kStatusSearch, "");
    LogPrint('d', "%s", "Start get Delivery Status from cb.");
    // The status is asked of the status store, not the relay, so a parse failure gives -2 as for
    // the registrations.
    Exchange(call, kStatusStoreExchange, Server::StatusStore,
             Envelope(":", "DELIVERY_STATUS_CB", DeliveryKey(m.link_code, m.dlvy_code)),
             [&](const Json::Value& root) {
                 // On a refusal, or without a body, m keeps its fields as they came, and the end
                 // line is logged only when a body was read.
                 if (const int refused = JudgeHeader(root, call)) return refused;
                 if (const Json::Value* body = PresentMember(root, "body")) {
                     ReadStatus(*body, m);
                     LogPrint('d', "%s", "End get Delivery Status from cb.");
                 }
                 return 0;
             });
    return call.FinishRecord(result);
}

int MoacallStatusSubmit(MoacallDeliveryRequest& r, AgencyResultText& result) {
    // Only the link and delivery codes of the submitted request are sent, with StatusStoreTask
    // doing the work.
    return StatusStoreTask(kStatusSubmit, "DELIVERY_STATUS_SUBMIT", r.link_code, r.dlvy_code,
                           result);
}

int MoacallStatusCancel(MoacallCancelRequest& r, AgencyResultText& result) {
    return StatusStoreTask(kStatusCancel, "DELIVERY_STATUS_CANCEL", r.link_code, r.dlvy_code,
                           result);
}

int MoacallStoreSearch(const std::string& bizNum, CandidateList<StoreSearchRecord>& stores,
                       AgencyResultText& result) {
    // The blanks are set partway through each object with Comma and Colon, so this text does not
    // follow either layout Envelope produces.
    AgencyCall call(kStoreSearch, "");
    // The relay has always been sent this text with its own blanks.
    const std::string text = JsonText(":")
                                 .Object("header", JsonText(":")
                                                       .Text("partner_code", kPartnerCode)
                                                       .Comma(", ")
                                                       .Colon(" : ")
                                                       .Text("task_code", "STORE_SEARCH"))
                                 .Comma(", ")
                                 .Colon(" : ")
                                 .Object("body", JsonText(":").Text("req_biz_num", bizNum))
                                 .Str();
    // Each row that is not an object is skipped. A missing body or store list leaves stores as it
    // came and still returns 0.
    Exchange(call, kStoreSearchExchange, Server::Relay, text, [&](const Json::Value& root) {
        if (const int refused = JudgeHeader(root, call)) return refused;
        const Json::Value* body = PresentMember(root, "body");
        if (!body) return 0;
        const Json::Value* list = PresentMember(*body, "res_moacall_store");
        if (!list) return 0;
        for (const Json::Value& store : ElementsOf(*list)) {
            if (!store.isObject()) continue;
            namespace row = moacall_row;
            // Read whole before it is added: a store that cannot be read is dropped.
            StoreSearchRecord record;
            record.field[row::arr_moacall_code] = RequireString(store, "arr_moacall_code");
            record.field[row::arr_branch_name] = RequireString(store, "arr_branch_name");
            record.field[row::arr_biz_num] = RequireString(store, "arr_biz_num");
            record.field[row::arr_owner_name] = RequireString(store, "arr_owner_name");
            record.field[row::arr_store_name] = RequireString(store, "arr_store_name");
            record.field[row::arr_store_addr] = RequireString(store, "arr_store_addr");
            record.field[row::arr_store_phone] = RequireString(store, "arr_store_phone");
            record.field[row::arr_store_mobile] = RequireString(store, "arr_store_mobile");
            // The record is keyed by its own arr_moacall_code, which was copied into the field
            // before the record is moved.
            stores.emplace(record.field[row::arr_moacall_code], std::move(record));
        }
        return 0;
    });
    // The result is built by FinishStoreSearch instead of FinishRecord.
    return FinishStoreSearch(call, result);
}

int MoacallStoreLink(std::string& storeCode, const std::string& moacallCode,
                     AgencyResultText& result) {
    AgencyCall call(kStoreLink, "");
    const std::string text = Envelope(
        ":", "STORE_LINK",
        JsonText(":").Text("req_store_code", storeCode).Text("req_moacall_code", moacallCode));
    Exchange(call, kStoreLinkExchange, Server::Relay, text, [&](const Json::Value& root) {
        // The verdict is taken first so the pair is held even if reading the body then fails.
        // storeCode is overwritten whenever a body is present, whatever the verdict.
        const int verdict = JudgeHeader(root, call);
        // The agency's spelling of the code, also beside a refusal.
        if (const Json::Value* body = PresentMember(root, "body"))
            storeCode = RequireString(*body, "res_store_code");
        return verdict;
    });
    return call.FinishRecord(result);
}

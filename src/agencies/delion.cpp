#include "agencies/delion.h"

#include <utility>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/tagged_text.h"
#include "dispatch/dispatch_frame.h"

using namespace agencies;

namespace {

// The word by which the server knows this program's family of point-of-sale programs.
constexpr char kCompanyName[] = "vorlan";

// ---- How each operation reports --------------------------------------------------------------

// Success: the line with the runner's message at DEBUG; failure: the line with the record's
// message, then the pair, both at ERROR. The fee check and the modify also log the pair after
// a success at DEBUG; the status search logs it at DEBUG around its result line.
constexpr OperationPolicy kFeeCheck{.name = "DeliveryFeeCheck",
                                    .successLine = LineText::Transport,
                                    .failureCodeNonZero = true,
                                    .pairs = {.afterSuccessLine = 'd'}};
constexpr OperationPolicy kSubmit{.name = "DeliverySubmit", .successLine = LineText::Transport};
constexpr OperationPolicy kModify{.name = "DeliveryModify",
                                  .successLine = LineText::Transport,
                                  .pairs = {.afterSuccessLine = 'd'}};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel", .successLine = LineText::Transport};
constexpr OperationPolicy kStatusSearch{
    .name = "DeliveryStatusSearch",
    .successLine = LineText::Transport,
    .pairs = {.beforeFailureLine = 'd', .afterFailureLine = 'd', .beforeSuccessLine = 'd'}};
// The store operations write no line of their own: a failure logs its pair at ERROR.
constexpr OperationPolicy kStoreSearch{.name = "StoreSearch"};
constexpr OperationPolicy kStoreLink{.name = "StoreLink"};

// The record's code is the server's resultCode and nothing else: a failed exchange leaves it
// as the dispatcher prepared it and takes only the runner's message.
constexpr ExchangePolicy OrderExchange(const char* parseFailureText) {
    return {
        .parseFailureText = parseFailureText, .holdExchangeTexts = false, .holdsFailedCode = false};
}
constexpr ExchangePolicy kFeeExchange = OrderExchange("Parsing DeliveryFeeCheck fail.");
constexpr ExchangePolicy kSubmitExchange = OrderExchange("Parsing DeliverySubmit fail.");
constexpr ExchangePolicy kModifyExchange = OrderExchange("Parsing DeliveryModify fail.");
constexpr ExchangePolicy kCancelExchange = OrderExchange("Parsing DeliveryCancel fail.");
constexpr ExchangePolicy kStatusExchange = OrderExchange("Parsing DeliveryStatusSearch fail.");

// The store operations read whatever came back with an HTTP error status (a call that got no
// reply at all ends with the runner's result). The result pair takes only what the reply gave.
constexpr ExchangePolicy StoreExchange(const char* parseFailureText) {
    return {.parseFailureText = parseFailureText,
            .holdExchangeTexts = false,
            .failedExchange = FailedExchange::StatusIgnored,
            .holdsFailedCode = false,
            .holdsFailedMessage = false,
            .judgesUnreadableReply = true,
            .holdsParseText = false};
}
constexpr ExchangePolicy kStoreSearchExchange = StoreExchange("Parsing StoreSearch fail.");
constexpr ExchangePolicy kStoreLinkExchange = StoreExchange("Parsing StoreLink fail.");

// ---- The common course -------------------------------------------------------------------------

bool Exchange(AgencyCall& call, const ExchangePolicy& policy, const char* operationPath,
              const std::string& text, const AgencyCall::Judge& judge) {
    HttpRequest req;
    SetShareCallEndpoint(req, operationPath, text);
    return call.Exchange(policy, req, kShareCallTarget, judge);
}

// resultCode (its decimal text held before resultMessage is read, so that an unreadable
// message leaves the code read) and resultMessage; the verdict is the code.
int JudgeResult(const Json::Value& root, AgencyCall& call) {
    const int code = WholeNumberOrZero(root, "resultCode");
    call.Hold(std::to_string(code), call.Message());
    call.HoldMessage(RequireString(root, "resultMessage"));
    return code;
}

// The members every order request begins with.
JsonText OrderText(const std::string& linkCode) {
    return JsonText()
        .Text("companyName", kCompanyName)
        .Text("storeCode", DelionStoreCode(linkCode))
        .Text("shareStoreCode", linkCode);
}

// Submit and modify send the same text.
std::string DeliveryText(const DeliveryRequest& r) {
    return OrderText(r.link_code)
        .Text("shareOrderCode", r.dlvy_code)
        .Text("tel", r.cust_phone)
        .Text("address", r.jibun_addr)
        .Text("addressDetail", JoinedDetail(r.jibun_addr_detail1, r.jibun_addr_detail2))
        // The server names the coordinates the other way round.
        .Text("addressGpsX", r.gps_y)
        .Text("addressGpsY", r.gps_x)
        .QuotedNumber("paymentPrice", r.order_price)
        .QuotedNumber("paymentType", PaymentCodeOfPayType(r.pay_type))
        .QuotedNumber("waitTime", r.prepare_time)
        .Text("memo", r.memo)
        .Str();
}

std::string DeliveryKeyText(const std::string& linkCode, const std::string& dlvyCode) {
    return OrderText(linkCode).Text("shareOrderCode", dlvyCode).Str();
}

// The record keeps the held code and message, the reply is written from them.
template <class Record>
int Finish(AgencyCall& call, Record& record, std::string& reply, const std::string& tags = {}) {
    record.result_code = call.Code();
    record.result_message = call.Message();
    return call.Finish(reply, tags);
}

int SendDelivery(DeliveryRequest& r, std::string& reply, bool modify) {
    AgencyCall call(modify ? kModify : kSubmit, r.agency_code);
    call.Hold(r.result_code, r.result_message);
    const std::string text = DeliveryText(r);
    std::string tags;
    if (Exchange(call, modify ? kModifyExchange : kSubmitExchange,
                 modify ? "/updateCall.do" : "/registerCall.do", text,
                 [&](const Json::Value& root) {
                     const int result = JudgeResult(root, call);
                     // The server keeps the delivery under the code it was sent.
                     if (!modify) r.answered_dlvy_code = r.dlvy_code;
                     return result;
                 })) {
        AppendTag(tags, "DLVY_CODE", modify ? r.dlvy_code : r.answered_dlvy_code);
        r.request_text = text;
    }
    return Finish(call, r, reply, tags);
}

}  // namespace

std::string DelionStoreCode(const std::string& linkCode) {
    if (linkCode.empty()) return "";
    std::size_t first = 1;
    while (first < linkCode.size() && (static_cast<unsigned char>(linkCode[first]) & 0xC0) == 0x80)
        ++first;
    return linkCode.substr(first);
}

int DelionState(int deliveryStatus) {
    return deliveryStatus == 4 ? 0 : dispatch::PeerInt(CheckedAmount(deliveryStatus) + 2);
}

int DelionDeliveryFeeCheck(FeeRequest& f, std::string& reply) {
    AgencyCall call(kFeeCheck, f.agency_code);
    call.Hold(f.result_code, f.result_message);
    const std::string text =
        OrderText(f.link_code)
            .Text("address", f.jibun_addr)
            .Text("addressDetail", JoinedDetail(f.jibun_addr_detail1, f.jibun_addr_detail2))
            .Text("addressGpsX", f.gps_y)
            .Text("addressGpsY", f.gps_x)
            .Str();
    std::string tags;
    if (Exchange(call, kFeeExchange, "/getCallInfoBeforeRegister.do", text,
                 [&](const Json::Value& root) {
                     if (int refused = JudgeResult(root, call)) return refused;
                     // A closed agency is closed whatever its traffic word says.
                     if (RequireString(root, "adminOpen") == "N")
                         f.reception_status = 3;
                     else
                         f.reception_status =
                             dispatch::ReceptionStatusOf(OptionalString(root, "adminStatus"));
                     f.pickup_times = RequireString(root, "waitTime");
                     f.distance = WholeNumberOrZero(root, "distance");
                     f.dlvy_charge = WholeNumberOrZero(root, "baseFee");
                     f.dlvy_surcharge = WholeNumberOrZero(root, "extraFee");
                     f.manage_fee = 0;
                     f.delay = 0;
                     return 0;
                 }))
        tags = dispatch::FeeTags(f);
    return Finish(call, f, reply, tags);
}

int DelionDeliverySubmit(DeliveryRequest& request, std::string& reply) {
    return SendDelivery(request, reply, false);
}

int DelionDeliveryModify(DeliveryRequest& request, std::string& reply) {
    return SendDelivery(request, reply, true);
}

int DelionDeliveryCancel(DeliveryCancelRequest& r, std::string& reply) {
    AgencyCall call(kCancel, r.agency_code);
    call.Hold(r.result_code, r.result_message);
    std::string tags;
    if (Exchange(call, kCancelExchange, "/cancelCall.do", DeliveryKeyText(r.link_code, r.dlvy_code),
                 [&](const Json::Value& root) {
                     const int result = JudgeResult(root, call);
                     r.answered_dlvy_code = r.dlvy_code;
                     return result;
                 }))
        AppendTag(tags, "DLVY_CODE", r.dlvy_code);
    return Finish(call, r, reply, tags);
}

int DelionDeliveryStatusSearch(DeliveryStatusRecord& s, std::string& reply) {
    AgencyCall call(kStatusSearch, s.agency_code);
    call.Hold(s.result_code, s.result_message);
    std::string tags;
    if (Exchange(call, kStatusExchange, "/getCallInfo.do",
                 DeliveryKeyText(s.link_code, s.dlvy_code), [&](const Json::Value& root) {
                     if (int refused = JudgeResult(root, call)) return refused;
                     s.answered_dlvy_code = s.dlvy_code;
                     s.state = DelionState(WholeNumberOrZero(root, "deliveryStatus"));
                     // No rider yet is null or nothing, in whatever state.
                     s.rider_name = OptionalString(root, "riderName");
                     s.rider_phone = OptionalString(root, "riderPhone");
                     s.base_fee = WholeNumberOrZero(root, "baseFee");
                     s.surcharge = WholeNumberOrZero(root, "extraFee");
                     s.pay_class = PayClassOfPaymentCode(WholeNumberOrZero(root, "paymentType"));
                     s.order_total = WholeNumberOrZero(root, "paymentPrice");
                     if (s.pay_class == 1) s.cash_amount = s.order_total;
                     if (s.pay_class == 2) s.card_amount = s.order_total;
                     return 0;
                 })) {
        AppendTag(tags, "DLVY_CODE", s.answered_dlvy_code);
        AppendTag(tags, "DLVY_STATUS", dispatch::Decimal(s.state));
        AppendTag(tags, "DLVY_CHARGE", dispatch::Decimal(s.base_fee));
        AppendTag(tags, "DLVY_SURCHARGE", dispatch::Decimal(s.surcharge));
        AppendTag(tags, "RIDER_NAME", s.rider_name);
        AppendTag(tags, "RIDER_PHONE", s.rider_phone);
        AppendTag(tags, "PAY_TYPE", dispatch::Decimal(s.pay_class));
        AppendTag(tags, "ORDER_TOTAL_PRICE", dispatch::Decimal(s.order_total));
        AppendTag(tags, "CASH_TOTAL_PRICE", dispatch::Decimal(s.cash_amount));
        AppendTag(tags, "CARD_TOTAL_PRICE", dispatch::Decimal(s.card_amount));
    }
    return Finish(call, s, reply, tags);
}

int DelionStoreSearch(const std::string& keyword, AgencyStoreList& stores,
                      AgencyResultText& result) {
    AgencyCall call(kStoreSearch, "");
    call.Hold(result.code, result.message);
    Exchange(call, kStoreSearchExchange, "/findStore.do",
             JsonText().Text("compName", kCompanyName).Text("keyword", keyword).Str(),
             [&](const Json::Value& root) {
                 if (int refused = JudgeResult(root, call)) return refused;
                 const Json::Value* list = PresentMember(root, "list");
                 if (!list) return 0;
                 for (const Json::Value& store : ElementsOf(*list)) {
                     if (!store.isObject()) continue;
                     // Read whole before it is added: a store that cannot be read is dropped.
                     AgencyStoreInfo row;
                     row.biz_no = RequireString(store, "storeBusiNo");
                     row.store_addr = RequireString(store, "storeAddress");
                     row.store_name = RequireString(store, "storeName");
                     row.store_code = RequireString(store, "storeCode");
                     row.store_phone = RequireString(store, "storeTel");
                     row.mobile = RequireString(store, "storeMobile");
                     stores.emplace(row.store_code, std::move(row));
                 }
                 return 0;
             });
    return FinishStoreSearch(call, result);
}

int DelionStoreLink(const std::string& storeCode, const std::string& shareStoreCode,
                    AgencyResultText& result) {
    AgencyCall call(kStoreLink, "");
    call.Hold(result.code, result.message);
    Exchange(call, kStoreLinkExchange, "/updateStoreCode.do",
             JsonText()
                 .Text("compName", kCompanyName)
                 .Text("storeCode", storeCode)
                 .Text("shareStoreCode", shareStoreCode)
                 .Str(),
             [&](const Json::Value& root) { return JudgeResult(root, call); });
    return call.FinishRecord(result);
}

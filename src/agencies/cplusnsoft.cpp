/*
 * Implements the CPlusNSoft client's five delivery operations, each run through one AgencyCall.
 * The policies below set what each call logs and how a failed exchange is judged. ApiRequest turns
 * a service name and a param object into a request that carries everything in its query, and a
 * judging lambda copies the reply's members into the caller's record. The submit makes two calls
 * in order: the agency's order add, then a registration of the taken order at the status server,
 * which the status search later reads. Each operation ends with FinishRecord filling the caller's
 * result.
 */
#include "agencies/cplusnsoft.h"

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/settings.h"
#include "dispatch/dispatch_frame.h"

using namespace agencies;

namespace {

// Log prefixes used only by the INFO exchange pairs of the fee check and the submit.
constexpr char kFeePrefix[] = "[CPlusNSoft::DeliveryFeeCheck]";
constexpr char kSubmitPrefix[] = "[CPlusNSoft::DeliverySubmit]";

// The fee check and the submit log both texts at INFO after their agency exchange, whatever
// came of it.
constexpr OperationPolicy kFeeCheck{.name = "DeliveryFeeCheck",
                                    .pairs = {.exchange = 'i', .exchangePrefix = kFeePrefix}};
constexpr OperationPolicy kSubmit{.name = "DeliverySubmit",
                                  .pairs = {.exchange = 'i', .exchangePrefix = kSubmitPrefix}};
// The registration carries the submit's name, so its log lines read as part of DeliverySubmit, and
// it logs no INFO pair.
constexpr OperationPolicy kRegister{.name = "DeliverySubmit"};
constexpr OperationPolicy kModify{.name = "DeliveryModify"};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel"};
constexpr OperationPolicy kStatusSearch{.name = "DeliveryStatusSearch"};

// A failed fee exchange is told by the INFO pair alone.
constexpr ExchangePolicy kFeeExchange{.parseFailureText = "Parsing DeliveryFeeCheck fail.",
                                      .unescapeUnicode = true,
                                      .holdExchangeTexts = false,
                                      .failurePairs = kRefusal | kUnreadable};
// The submit's reply decides whatever the HTTP status: an order number means the agency took it.
constexpr ExchangePolicy kSubmitExchange{.parseFailureText = "Parsing DeliverySubmit Result fail.",
                                         .unescapeUnicode = true,
                                         .holdExchangeTexts = false,
                                         .failedExchange = FailedExchange::JudgeDecides};
// Unlike the agency's replies, the status server's reply is read as it came, without unescaping.
constexpr ExchangePolicy kRegisterExchange{
    .parseFailureText = "Parsing DeliverySubmit Result fail.", .holdExchangeTexts = false};
// A change that came back "OK" with an HTTP error keeps the error's result.
constexpr ExchangePolicy kModifyExchange{.parseFailureText = "Parsing DeliveryModify Result fail.",
                                         .unescapeUnicode = true,
                                         .holdExchangeTexts = false,
                                         .failedExchange = FailedExchange::RunnerCodeStands};
constexpr ExchangePolicy kCancelExchange{.parseFailureText = "Parsing DeliveryCancel fail.",
                                         .unescapeUnicode = true,
                                         .holdExchangeTexts = false,
                                         .failedExchange = FailedExchange::RunnerCodeStands};
// The status search's reply judges the outcome whatever the HTTP status, and it is read without
// unescaping.
constexpr ExchangePolicy kStatusExchange{
    .parseFailureText = "Parsing DeliveryStatusSearch Result fail.",
    .holdExchangeTexts = false,
    .failedExchange = FailedExchange::JudgeDecides};

// "ret_code" of the API: "OK" in any case, else the refusal with "ret_msg".
int JudgeApi(AgencyCall& call, const Json::Value& root) {
    // The code is held whether or not it succeeds, so FinishRecord can report it. ret_msg is read
    // only on a refusal, so a successful reply need not carry one. For example, "ok" gives 0,
    // while "ERR" gives -2 with ret_msg held.
    std::string code = RequireString(root, "ret_code");
    const bool ok = dispatch::EqualsNoCase(code, "OK");
    call.HoldCode(std::move(code));
    if (ok) return 0;
    call.HoldMessage(RequireString(root, "ret_msg"));
    return -2;
}

// The param object, APP_TYPE first when the app type has a text.
JsonText Param(const std::string& appType) {
    // An empty app type leaves APP_TYPE out altogether rather than sending an empty value.
    JsonText param(":");
    if (!appType.empty()) param.Text("APP_TYPE", appType);
    return param;
}

// The query of one service, and what its [SEND] lines show of it.
HttpRequest ApiRequest(AgencyCall& call, const char* service, const JsonText& param) {
    // The key is read from the settings on every call and masked before the query is built, so
    // neither the [SEND] line nor later log lines show it.
    const std::string key = GetSetting("keys", "cplusnsoft_api_key");
    call.MaskInLog(key);
    const FormText query =
        FormText().Pair("api_key", key).Pair("service_code", service).JsonPair("param", param);
    // The masked form is registered before the exchange; DeliveryModify reads it back afterwards
    // through SentAsShown.
    call.ShowNextSent(query.ShownQuery());
    HttpRequest req;
    // The query goes into the URL and the body stays empty.
    SetCPlusNSoftEndpoint(req, query.Query(), "");
    return req;
}

}  // namespace

// 1 gives "DPlus" and 2 gives "HDR"; 0, 3 or any other value gives "", which makes Param send no
// APP_TYPE.
std::string CPlusNSoft::AppTypeText() const {
    if (m_nAppType == 1) return "DPlus";
    if (m_nAppType == 2) return "HDR";
    return "";
}

int CPlusNSoft::DeliveryFeeCheck(CPlusNSoftFeeRequest& f, AgencyResultText& result) {
    AgencyCall call(kFeeCheck, "");
    // GPS_X takes gps_y and GPS_Y takes gps_x, the crossing the API expects.
    const HttpRequest req = ApiRequest(call, "API_DVRY_ORDER_INFO",
                                       Param(AppTypeText())
                                           .Text("USER_ID", f.user_id)
                                           .Text("CUST_TEL", f.cust_tel)
                                           .Text("CUST_ADDR", f.cust_addr)
                                           .Text("ADDR_MEMO", f.addr_memo)
                                           .Text("GPS_X", f.gps_y)
                                           .Text("GPS_Y", f.gps_x));
    // The exchange's own return is not used; FinishRecord alone decides the result. The rider fee
    // is read as an amount, so "3,500" is stored as 3500.
    call.Exchange(kFeeExchange, req, kCPlusNSoftTarget, [&](const Json::Value& root) {
        if (int refused = JudgeApi(call, root)) return refused;
        f.ret_dist = RequireString(root, "ret_dist");
        f.rider_fee = dispatch::Decimal(RequireAmountText(root, "rider_fee"));
        f.wait_time = RequireString(root, "wait_time");
        return 0;
    });
    return call.FinishRecord(result);
}

int CPlusNSoft::DeliverySubmit(CPlusNSoftSubmitRequest& s, std::string& requestText,
                               AgencyResultText& result) {
    AgencyCall call(kSubmit, "");
    const HttpRequest req = ApiRequest(call, "API_DVRY_ORDER_ADD",
                                       Param(AppTypeText())
                                           .Text("USER_ID", s.user_id)
                                           .Text("CUST_TEL", s.cust_tel)
                                           .Text("CUST_ADDR", s.cust_addr)
                                           .Text("ADDR_ROAD", s.addr_road)
                                           .Text("ADDR_MEMO", s.addr_memo)
                                           .Text("GPS_X", s.gps_y)
                                           .Text("GPS_Y", s.gps_x)
                                           .Text("ORDER_PRICE", s.order_price)
                                           .Text("PAY_METHOD", s.pay_method)
                                           .Text("WAIT_TIME", s.wait_time)
                                           .Text("ORDER_MEMO", s.order_memo));
    // The registration follows only when Exchange returns true. Otherwise the agency's result,
    // already in result, is returned as it is.
    const bool taken =
        call.Exchange(kSubmitExchange, req, kCPlusNSoftTarget, [&](const Json::Value& root) {
            if (int refused = JudgeApi(call, root)) return refused;
            s.order_no = RequireString(root, "order_no");
            s.rider_fee = RequireString(root, "rider_fee");
            return 0;
        });
    // The agency's result is recorded first. A failed registration then overwrites result with the
    // not-registered code, while s.order_no and s.rider_fee keep what the agency answered.
    const int added = call.FinishRecord(result);
    if (!taken) return added;

    // The status search reads the order from the status server only: without this
    // registration nobody would ever see the rider come.
    AgencyCall registration(kRegister, "");
    // The registration repeats the order's user, number, pay method, price and fee, and sends the
    // rider fields and the delivery date empty.
    const std::string body = JsonText()
                                 .Text("app_type", AppTypeText())
                                 .Text("user_id", s.user_id)
                                 .Text("order_no", s.order_no)
                                 .Text("order_status", "0")
                                 .Text("rider_name", "")
                                 .Text("rider_tel", "")
                                 .Text("pay_method", s.pay_method)
                                 .Text("price", s.order_price)
                                 .Text("fee_rider", s.rider_fee)
                                 .Text("dlv_date", "")
                                 .Str();
    HttpRequest statusReq;
    // The registration's JSON goes in the request body, unlike the agency calls.
    SetStatusStoreUserStatusEndpoint(statusReq, "", body);
    registration.Exchange(kRegisterExchange, statusReq, kStatusStoreCPlusNSoftTarget,
                          [&registration](const Json::Value& root) {
                              std::string code = RequireString(root, "ret_code");
                              // A case-sensitive match, so "ok" fails the registration even though
                              // the agency accepted the same code.
                              const bool ok = code == "OK";  // exactly, unlike the agency's
                              registration.HoldCode(std::move(code));
                              if (ok) return 0;
                              std::string message;
                              // res_msg is optional here; without it the refusal keeps whatever
                              // message the registration already held.
                              if (ReadIfPresent(root, "res_msg", message))
                                  registration.HoldMessage(std::move(message));
                              return -2;
                          });
    AgencyResultText registered;
    // The registration's own code and message go only to the log line; the caller sees the fixed
    // not-registered code and message instead.
    if (const int rc = registration.FinishRecord(registered); rc != 0) {
        dispatch::LogFailureLine("CPlusNSoft status registration", rc, registered.code,
                                 '[' + CodeForLog(registered.code) + "] " +
                                     TextForLog(registered.message, registered.messageIsAgencys));
        // The code text is built from kNotRegistered itself, so the code text and the returned
        // value always agree.
        result.code = dispatch::Code04(dispatch::kNotRegistered);
        result.message = dispatch::kNotRegisteredMessage;
        return dispatch::kNotRegistered;
    }
    // requestText is set only when both calls succeed, and it holds the registration body, not the
    // agency's query.
    requestText = body;
    return 0;
}

// The modify changes the order at the agency only; no new registration is sent to the status
// server.
int CPlusNSoft::DeliveryModify(CPlusNSoftModifyRequest& m, std::string& requestText,
                               AgencyResultText& result) {
    AgencyCall call(kModify, "");
    const HttpRequest req = ApiRequest(call, "API_DVRY_ORDER_EDIT",
                                       Param(AppTypeText())
                                           .Text("USER_ID", m.user_id)
                                           .Text("ORDER_NO", m.order_no)
                                           .Text("CUST_TEL", m.cust_tel)
                                           .Text("CUST_ADDR", m.cust_addr)
                                           .Text("ADDR_ROAD", m.addr_road)
                                           .Text("ADDR_MEMO", m.addr_memo)
                                           .Text("GPS_X", m.gps_y)
                                           .Text("GPS_Y", m.gps_x)
                                           .Text("ORDER_PRICE", m.order_price)
                                           .Text("PAY_METHOD", m.pay_method)
                                           .Text("WAIT_TIME", m.wait_time)
                                           .Text("ORDER_MEMO", m.order_memo));
    // The query as its [SEND] line shows it: the parameters readable, the key masked.
    if (call.Exchange(kModifyExchange, req, kCPlusNSoftTarget,
                      [&call](const Json::Value& root) { return JudgeApi(call, root); }))
        requestText = call.SentAsShown();
    // requestText, the masked query, is set only when the exchange succeeded. With
    // RunnerCodeStands, a reply that says "OK" under an HTTP error still ends with the runner's
    // error.
    return call.FinishRecord(result);
}

// The cancel is judged like the modify but returns no request text, and the status server is not
// told of it.
int CPlusNSoft::DeliveryCancel(CPlusNSoftCancelRequest& c, AgencyResultText& result) {
    AgencyCall call(kCancel, "");
    const HttpRequest req =
        ApiRequest(call, "API_DVRY_ORDER_DEL",
                   Param(AppTypeText()).Text("USER_ID", c.user_id).Text("ORDER_NO", c.order_no));
    call.Exchange(kCancelExchange, req, kCPlusNSoftTarget,
                  [&call](const Json::Value& root) { return JudgeApi(call, root); });
    return call.FinishRecord(result);
}

int CPlusNSoft::DeliveryStatusSearch(CPlusNSoftStatusRequest& s, AgencyResultText& result) {
    // This call goes to the status server only; the agency is never asked for an order's state.
    AgencyCall call(kStatusSearch, "");
    HttpRequest req;
    // The body holds only the app type and the order number.
    SetStatusStoreOrderStatusEndpoint(req, "",
                                      JsonText(":")
                                          .Text("app_type", AppTypeText())
                                          .Colon(": ")
                                          .Text("order_no", s.order_no)
                                          .Str());
    call.Exchange(kStatusExchange, req, kStatusStoreCPlusNSoftTarget, [&](const Json::Value& root) {
        std::string code = RequireString(root, "res_code");
        // Success depends on res_code's leading number alone. For example, "", "0" and "ok" all
        // lead with 0 and succeed, while "100" gives -2 with res_msg.
        const int leading = LeadingNumber(code);
        call.HoldCode(std::move(code));
        if (leading != 0) {
            call.HoldMessage(RequireString(root, "res_msg"));
            return -2;
        }
        // On success every field is overwritten from the reply, order_no included, and each one
        // must be present as a JSON string.
        s.order_no = RequireString(root, "order_no");
        s.order_status = RequireString(root, "order_status");
        s.rider_name = RequireString(root, "rider_name");
        s.rider_tel = RequireString(root, "rider_tel");
        s.pay_method = RequireString(root, "pay_method");
        s.price = RequireString(root, "price");
        s.fee_rider = RequireString(root, "fee_rider");
        s.dlv_date = RequireString(root, "dlv_date");
        return 0;
    });
    return call.FinishRecord(result);
}

/*
 * Builds the agency's JSON request texts, sends each through an AgencyCall and reads the replies
 * into the dispatcher's records. Every operation makes one AgencyCall, composes its text with
 * RequestText (or a flat object for the status search) and passes Exchange a judge. The judge
 * first reads a code with Verdict, which holds it on the call and returns 0 or -2, then reads the
 * record's members. FinishInto then closes the call and copies the held code and message into the
 * caller's result, but only when the call failed. A submit runs three exchanges on one call: the
 * order, then the two registration texts in Register.
 */
#include "agencies/barogo.h"

#include <limits>
#include <optional>
#include <string_view>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "dispatch/dispatch_frame.h"

using namespace agencies;

namespace {

// The identifiers Barogo knows this program's orders by.
constexpr char kCompCode[] = "BRUNDELL_FNB";
constexpr char kBrandCode[] = "QJACKR_QUM_2968";

// Whether Barogo took an order whose reply could not be read is unknown: staff ask the agency
// before they call again.
constexpr char kUnknownSubmit[] =
    "배달 접수 결과를 확인할 수 없습니다. 배달대행사에 확인 후 다시 요청해주세요.";

// One policy per public operation; each AgencyCall below is built with the matching one.
constexpr OperationPolicy kFeeCheck{.name = "DeliveryFeeCheck"};
constexpr OperationPolicy kShopInfo{.name = "ShopInfo"};
constexpr OperationPolicy kSubmit{.name = "DeliverySubmit"};
constexpr OperationPolicy kModify{.name = "DeliveryModify"};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel"};
constexpr OperationPolicy kStatusSearch{.name = "DeliveryStatusSearch"};

// The holder is written only on failure, so no exchange's own texts are held.
constexpr ExchangePolicy kCheckExchange{.parseFailureText = "Parsing DeliveryFeeCheck fail.",
                                        .holdExchangeTexts = false,
                                        .failurePairs = kRefusal | kUnreadable};
// The shop info exchange shares the fee check's parse-failure text.
constexpr ExchangePolicy kShopExchange{.parseFailureText = "Parsing DeliveryFeeCheck fail.",
                                       .holdExchangeTexts = false};
constexpr ExchangePolicy kSubmitExchange{.parseFailureText = "Parsing DeliverySubmit Result fail.",
                                         .holdExchangeTexts = false};
constexpr ExchangePolicy kModifyExchange{.parseFailureText = "Parsing DeliveryModify Result fail.",
                                         .holdExchangeTexts = false};
constexpr ExchangePolicy kCancelExchange{.parseFailureText = "Parsing DeliveryCancel fail.",
                                         .holdExchangeTexts = false};
// The registration: a refused API_DVRY_ALLOC_INFO logs no pair, and one that cannot be read
// only its parse text before API_DVRY_STATUS goes out all the same.
constexpr ExchangePolicy kAllocExchange{.parseFailureText = "Parsing DeliverySubmit Result fail.",
                                        .holdExchangeTexts = false,
                                        .failurePairs = kTransportFailure};
// The same judge serves this exchange and the allocation exchange before it in Register.
constexpr ExchangePolicy kRegisterExchange{
    .parseFailureText = "Parsing DeliverySubmit Result fail.", .holdExchangeTexts = false};
constexpr ExchangePolicy kStatusExchange{
    .parseFailureText = "Parsing DeliveryStatusSearch Result fail.", .holdExchangeTexts = false};

// The header every Barogo text begins with, the status server's registration included.
JsonText Header(const std::string& traceNo, const char* serviceCode) {
    // The first member is written with a tight colon and the rest with a blank after it:
    // {"VERSION":"1.0.0","TRACE_NO": "…",…}. A peer reading these texts sees this exact mix.
    return JsonText(":")
        .Text("VERSION", "1.0.0")
        .Colon(": ")
        .Text("TRACE_NO", traceNo)
        .Text("SERVICE_CODE", serviceCode)
        .Text("COMP_CODE", kCompCode)
        .Text("BRAND_CODE", kBrandCode);
}

// The fee check's body keeps the header's blank after each colon; the others are tight.
std::string RequestText(const std::string& traceNo, const char* serviceCode,
                        std::string_view bodyColon, const JsonText& body) {
    // The outer object and its "header" member are tight. Only the "body" member takes bodyColon,
    // so ":" gives ,"body":{…} and ": " gives ,"body": {…}.
    return JsonText(":")
        .Object("header", Header(traceNo, serviceCode))
        .Colon(bodyColon)
        .Object("body", body)
        .Str();
}

// The verdict of a code: a non-zero leading number refuses with -2 and the message, when the
// reply gives one.
int Verdict(AgencyCall& call, std::string code, const Json::Value& holder, const char* message) {
    // The code is read by its leading number, so "0000" and "0" accept and "1001" refuses.
    const bool refused = LeadingNumber(code) != 0;
    call.HoldCode(std::move(code));
    // The code is held on every path, accepted or refused, so FinishRecord can report it.
    if (!refused) return 0;
    std::string text;
    // A refusal whose message member is absent or null keeps no message but still returns -2.
    if (ReadIfPresent(holder, message, text)) call.HoldMessage(std::move(text));
    return -2;
}

// Barogo's header: RES_CODE and RES_MSG.
int JudgeHeader(const Json::Value& root, AgencyCall& call) {
    // A reply without a "header" object, or with a non-string RES_CODE, is refused by the strict
    // reads.
    const Json::Value& header = RequireObject(root, "header");
    return Verdict(call, RequireString(header, "RES_CODE"), header, "RES_MSG");
}

// The status server's registration header: res_code and res_msg.
int JudgeRegistration(const Json::Value& root, AgencyCall& call) {
    // Same as JudgeHeader, but the status server writes its member names in lower case.
    const Json::Value& header = RequireObject(root, "header");
    return Verdict(call, RequireString(header, "res_code"), header, "res_msg");
}

// The body of an accepted reply, read by `read`.
template <class Read>
AgencyCall::Judge HeaderThenBody(AgencyCall& call, Read read) {
    // The lambda keeps a reference to call, so it must run while the call is alive, as it does
    // inside Exchange.
    return [&call, read](const Json::Value& root) {
        // The body is read only after the header accepts; a refusal skips it and returns -2.
        if (int refused = JudgeHeader(root, call)) return refused;
        read(RequireObject(root, "body"));
        return 0;
    };
}

// The reply's body is not read; only the header decides.
AgencyCall::Judge HeaderOnly(AgencyCall& call) {
    return [&call](const Json::Value& root) { return JudgeHeader(root, call); };
}

// The holder takes the held code and message only when the operation failed.
int FinishInto(AgencyCall& call, AgencyResultText& result) {
    // FinishRecord works on copies, so a successful call leaves the caller's result exactly as it
    // was passed in.
    std::string code = result.code, message = result.message;
    bool agencys = result.messageIsAgencys;
    const int rc = call.FinishRecord(code, message, agencys);
    if (rc != 0) {
        result.code = std::move(code);
        result.message = std::move(message);
        result.messageIsAgencys = agencys;
    }
    return rc;
}

// The parts of an additional charge between "/" and tabs, added up; a part that is no amount
// counts by its leading digits, and a sum beyond int is none (the charge of an unreadable reply
// is never used).
int SumOfCharges(std::string_view text, bool& allAmounts) {
    // allAmounts starts true and turns false as soon as any part, or the total, is not a clean
    // amount.
    allAmounts = true;
    CheckedAmount sum = 0;
    while (!text.empty()) {
        // A "/" and a tab both split parts: "1000/500\t200" gives 1000, 500 and 200, summed to
        // 1700.
        const std::size_t end = text.find_first_of("/\t");
        const std::string_view part = text.substr(0, end);
        // Empty parts are skipped, so "1000//500" sums to 1500 and an empty text sums to 0.
        if (!part.empty()) {
            const std::optional<int> amount = AmountOf(part);
            // A part that is no amount still adds its leading digits to the sum; only the flag
            // records that it was not clean.
            allAmounts = allAmounts && amount.has_value();
            sum += amount ? CheckedAmount(*amount) : ReadLeadingAmount(std::string(part));
        }
        // The last part has no separator after it, so the loop ends here and does not drop a
        // prefix past the text's end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    // The sum is kept as a CheckedAmount while parts are added and is turned into int only here; a
    // total outside int gives 0 and a false flag.
    const std::optional<int> total = IntOf(sum);
    allAmounts = allAmounts && total.has_value();
    return total.value_or(0);
}

// A strict amount read written back as plain decimal text: "3,500" becomes "3500".
std::string AmountText(const Json::Value& body, const char* name) {
    return dispatch::Decimal(RequireAmountText(body, name));
}

HttpRequest BarogoRequest(const std::string& text) {
    HttpRequest req;
    SetBarogoEndpoint(req, "", text);
    return req;
}

// API_DVRY_INPUT_ORDER's body: the action kind, then the members of the operation.
JsonText OrderBody(const char* actionKind, const std::string& orderCode) {
    // The action kind picks the operation: "1" submit, "2" modify, "3" cancel, as the callers
    // below pass it.
    return JsonText(":").Text("in_ACTION_KIND", actionKind).Text("in_ORDER_CODE", orderCode);
}

// Where the order goes and what it is paid with, as a submit and a modify send them alike.
template <class Order>
JsonText& TargetAndAmounts(JsonText& body, const Order& r) {
    // Takes either record type that has these in_ fields. The members go out in this order, after
    // whatever the caller has added before.
    return body.Text("in_TARGET_ADDR1", r.in_target_addr1)
        .Text("in_TARGET_ADDR2", r.in_target_addr2)
        .Text("in_TARGET_GPS_X", r.in_target_gps_x)
        .Text("in_TARGET_GPS_Y", r.in_target_gps_y)
        .Text("in_PAY_BANK", r.in_pay_bank)
        .Text("in_PAY_CASH", r.in_pay_cash)
        .Text("in_PAY_CARD", r.in_pay_card)
        .Text("in_ORDER_AMT", r.in_order_amt);
}

// The order at the status server: first who is to deliver it, then its state and amounts. The
// status text is what the dispatcher keeps as the delivery's request text.
bool Register(AgencyCall& call, const BarogoDeliveryRequest& r, std::string& statusText) {
    // The allocation text carries only the order and shop codes and ACTION_KIND "0"; its date,
    // worker and time members go out empty.
    const std::string allocation = RequestText(r.trace_no, "API_DVRY_ALLOC_INFO", ":",
                                               JsonText(":")
                                                   .Text("ORDER_CODE", r.in_order_code)
                                                   .Text("SHOP_CODE", r.in_shop_code)
                                                   .Text("CTH_DATE", "")
                                                   .Text("CTH_WK_NAME", "")
                                                   .Text("CTH_WK_TEL", "")
                                                   .Text("ACTION_KIND", "0")
                                                   .Text("TYPE_UPDATE_DATE", "")
                                                   .Text("WK_ARRVL_DATE", ""));
    HttpRequest allocReq;
    SetStatusStoreEndpoint(allocReq, "", allocation);
    const auto judge = [&call](const Json::Value& root) { return JudgeRegistration(root, call); };
    // An allocation reply that cannot be read does not stop registration. A refusal or a transport
    // failure does, and Register returns false.
    if (!call.Exchange(kAllocExchange, allocReq, kStatusStoreBarogoTarget, judge) &&
        call.Failure() != kUnreadable)
        return false;

    // The status text is built whether or not the allocation reply could be read; the caller keeps
    // it as the delivery's request text.
    statusText = RequestText(r.trace_no, "API_DVRY_STATUS", ":",
                             JsonText(":")
                                 .Text("ORDER_CODE", r.in_order_code)
                                 .Text("SHOP_CODE", r.in_shop_code)
                                 .Text("DVRY_STATUS_CODE", "0")
                                 .Text("PAY_CARD", r.in_pay_card)
                                 .Text("PAY_CASH", r.in_pay_cash)
                                 .Text("PAY_BANK", r.in_pay_bank));
    HttpRequest statusReq;
    SetStatusStoreEndpoint(statusReq, "", statusText);
    // Registration succeeds or fails with the API_DVRY_STATUS exchange alone.
    return call.Exchange(kRegisterExchange, statusReq, kStatusStoreBarogoTarget, judge);
}

}  // namespace

int BarogoDeliveryFeeCheck(BarogoFeeRequest& b, AgencyResultText& result) {
    AgencyCall call(kFeeCheck, "");
    // Only this body uses the default ": " colon, which matches the ": " passed for the "body"
    // member.
    const std::string text = RequestText(b.trace_no, "API_DVRY_CHECK_INFO", ": ",
                                         JsonText()
                                             .Text("in_SHOP_CODE", b.in_shop_code)
                                             .Text("in_TARGET_ADDR1", b.in_target_addr1)
                                             .Text("in_TARGET_ADDR2", b.in_target_addr2)
                                             .Text("in_TARGET_GPS_X", b.in_target_gps_x)
                                             .Text("in_TARGET_GPS_Y", b.in_target_gps_y));
    // Any strict read that fails inside the lambda, including the ADD_CHARGE check, makes the
    // reply count as unreadable.
    const bool exchanged =
        call.Exchange(kCheckExchange, BarogoRequest(text), kBarogoTarget,
                      HeaderThenBody(call, [&b](const Json::Value& body) {
                          b.is_possible = RequireString(body, "IS_POSSIBLE");
                          b.dvry_charge = AmountText(body, "DVRY_CHARGE");
                          b.org_charge = AmountText(body, "ORG_CHARGE");
                          b.dvry_distance = RequireString(body, "DVRY_DISTANCE");
                          b.add_charge = RequireString(body, "ADD_CHARGE");
                          // This pass only checks that every part is a clean amount; the sum
                          // itself is written after the exchange.
                          bool allAmounts = true;
                          SumOfCharges(b.add_charge, allAmounts);
                          // A charge with a part such as "free" is refused as a bad member, so a
                          // reply with a partly readable charge is not taken as read.
                          if (!allAmounts) throw JsonDecodeError("ADD_CHARGE", "not an amount");
                      }));
    // The dispatcher takes the field as one number, whatever came of the reply.
    if (exchanged || call.Failure() != kTransportFailure) {
        // On a refusal or an unreadable reply the field still holds the caller's text, and that
        // text is summed too. Only a transport failure leaves it as it was.
        bool allAmounts = true;
        b.add_charge = dispatch::Decimal(SumOfCharges(b.add_charge, allAmounts));
    }
    return FinishInto(call, result);
}

int BarogoShopInfo(BarogoFeeResult& s, AgencyResultText& result) {
    AgencyCall call(kShopInfo, "");
    const std::string text = RequestText(s.trace_no, "API_DVRY_SHOP_INFO", ":",
                                         JsonText(":").Text("in_SHOP_CODE", s.in_shop_code));
    call.Exchange(kShopExchange, BarogoRequest(text), kBarogoTarget,
                  HeaderThenBody(call, [&s](const Json::Value& body) {
                      s.usable_cash = RequireString(body, "USEABLE_CASH");
                      // BASE_COOK_TIME and ADD_COOK_TIME are added as a CheckedAmount, not as int,
                      // before PickupChoices gets the sum: 20 and 10 give 30.
                      s.pickup_choices = dispatch::PickupChoices(
                          CheckedAmount(RequireNumberText(body, "BASE_COOK_TIME")) +
                          RequireNumberText(body, "ADD_COOK_TIME"));
                      s.dvry_status = RequireString(body, "DVRY_STATUS");
                      s.add_charge = RequireString(body, "ADD_CHARGE");
                  }));
    return FinishInto(call, result);
}

int BarogoDeliverySubmit(BarogoDeliveryRequest& r, std::string& requestText,
                         AgencyResultText& result) {
    AgencyCall call(kSubmit, "");
    // The order body starts with the kind and order code. The shop and telephone members follow,
    // then the shared target and amount members, then the submit's own.
    JsonText body = OrderBody("1", r.in_order_code);
    body.Text("in_SHOP_CODE", r.in_shop_code)
        .Text("in_SHOP_TEL", r.in_shop_tel)
        .Text("in_ORDER_CU_TEL", r.in_order_cu_tel)
        .Text("in_ORDER_RCV_TEL", r.in_order_rcv_tel);
    TargetAndAmounts(body, r)
        .Text("in_PRE_ORDER_YN", "N")
        .Text("in_PRE_ORDER_DATE", "")
        .Text("in_COOK_TIME", r.in_cook_time)
        .Text("in_ORDER_DATA", "")
        .Text("in_DVRY_MKFC", r.in_dvry_mkfc)
        .Text("in_DVRY_REQ_TIME", r.in_dvry_req_time);
    const std::string text = RequestText(r.trace_no, "API_DVRY_INPUT_ORDER", ":", body);
    // A refused or unsent order goes no further, so nothing is registered for an order the agency
    // did not take.
    if (!call.Exchange(kSubmitExchange, BarogoRequest(text), kBarogoTarget, HeaderOnly(call))) {
        // Only an unreadable reply gets this code and message. A refusal keeps the code and
        // message the agency sent.
        if (call.Failure() == kUnreadable) call.HoldOwn(dispatch::Code04(-1), kUnknownSubmit);
        return FinishInto(call, result);
    }

    std::string statusText;
    // The order is already taken at this point, so a failed registration is reported apart from a
    // failed submit.
    if (!Register(call, r, statusText)) {
        FinishInto(call, result);
        // FinishInto still fills the result with the status server's or runner's code, but its own
        // return value is replaced here.
        return dispatch::kNotRegistered;
    }
    // requestText is written only when the order and both registration exchanges succeeded.
    requestText = statusText;
    return FinishInto(call, result);
}

int BarogoDeliveryModify(BarogoModifyRequest& r, std::string& requestText,
                         AgencyResultText& result) {
    AgencyCall call(kModify, "");
    JsonText body = OrderBody("2", r.in_order_code);
    body.Text("in_SHOP_CODE", r.in_shop_code);
    // The cook time was set when the order was sent; a change leaves it to the agency.
    TargetAndAmounts(body, r)
        .Text("in_COOK_TIME", "0")
        .Text("in_ORDER_DATA", "")
        .Text("in_DVRY_MKFC", r.in_dvry_mkfc);
    const std::string text = RequestText(r.trace_no, "API_DVRY_INPUT_ORDER", ":", body);
    // requestText gets the text as its [SEND] line shows it, not the raw text, and only on
    // success.
    if (call.Exchange(kModifyExchange, BarogoRequest(text), kBarogoTarget, HeaderOnly(call)))
        requestText = call.SentAsShown();
    return FinishInto(call, result);
}

int BarogoDeliveryCancel(BarogoCancelRequest& r, AgencyResultText& result) {
    AgencyCall call(kCancel, "");
    const std::string text =
        RequestText(r.trace_no, "API_DVRY_INPUT_ORDER", ":",
                    OrderBody("3", r.order_code).Text("in_SHOP_CODE", r.shop_code));
    // Exchange's result is not needed here: FinishInto reports any failure held on the call.
    call.Exchange(kCancelExchange, BarogoRequest(text), kBarogoTarget, HeaderOnly(call));
    return FinishInto(call, result);
}

int BarogoDeliveryStatusSearch(BarogoStatusRequest& s, AgencyResultText& result) {
    AgencyCall call(kStatusSearch, "");
    // The order status request is a flat object without the header and body envelope, sent to the
    // status server.
    const std::string text =
        JsonText(":").Text("ORDER_CODE", s.order_code).Text("SHOP_CODE", s.shop_code).Str();
    HttpRequest req;
    SetStatusStoreOrderStatusEndpoint(req, "", text);
    // The verdict is read from the root, because this reply has no header object.
    call.Exchange(kStatusExchange, req, kStatusStoreBarogoTarget, [&](const Json::Value& root) {
        if (int refused = Verdict(call, RequireString(root, "res_code"), root, "res_msg"))
            return refused;
        s.order_code = RequireString(root, "order_code");
        s.shop_code = RequireString(root, "shop_code");
        ReadIfPresent(root, "cth_date", s.cth_date);
        ReadIfPresent(root, "cth_wk_tel", s.cth_wk_tel);
        ReadIfPresent(root, "action_kind", s.action_kind);
        // The code is remapped only when the member is present: "6" and "7" are stored as "1",
        // while other codes are kept as sent.
        if (ReadIfPresent(root, "dvry_status_code", s.dvry_status_code) &&
            (s.dvry_status_code == "6" || s.dvry_status_code == "7"))
            s.dvry_status_code = "1";
        ReadIfPresent(root, "pay_card", s.pay_card);
        ReadIfPresent(root, "pay_bank", s.pay_bank);
        ReadIfPresent(root, "pay_cash", s.pay_cash);
        ReadIfPresent(root, "dvry_amt", s.dvry_amt);
        // The card payments are checked, not kept.
        if (const Json::Value* cards = PresentMember(root, "card_output_array"))
            for (const Json::Value& card : ElementsOf(*cards)) {
                // Elements that are not objects are skipped; ElementsOf also yields nothing for a
                // scalar card_output_array.
                if (!card.isObject()) continue;
                // Each card object must hold these four members as strings, or the whole reply
                // counts as unreadable; their values are thrown away.
                for (const char* name : {"card_name", "card_number", "card_appr_num", "charge"})
                    RequireString(card, name);
            }
        // The record's other members are left untouched when the reply omits them, so stale values
        // from the caller remain.
        return 0;
    });
    return FinishInto(call, result);
}

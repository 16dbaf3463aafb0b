/*
 * Carries out Roadvoy's delivery and store operations, one AgencyCall per operation. Each public
 * function builds an HttpRequest with an endpoint setter and runs it through AgencyCall::Exchange
 * under one of the ExchangePolicy values below. JudgeReply turns RET_CODE into the result, and an
 * optional reader then copies the reply's members into the caller's record. The order operations
 * and the store link go through Judged, which keeps the runner's own result so that a reply after
 * a failed exchange can still be told apart from a Roadvoy refusal. FinishRecord or
 * FinishStoreSearch then writes the outcome into the caller's result.
 */
#include "agencies/roadvoy.h"

#include <functional>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/log.h"
#include "dispatch/dispatch_frame.h"

using namespace agencies;

namespace {

// Only the name is set, so every other field of each operation's policy keeps its default.
constexpr OperationPolicy kFeeCheck{.name = "DeliveryFeeCheck"};
constexpr OperationPolicy kSubmit{.name = "DeliverySubmit"};
constexpr OperationPolicy kModify{.name = "DeliveryModify"};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel"};
constexpr OperationPolicy kStatusSearch{.name = "DeliveryStatusSearch"};
constexpr OperationPolicy kStoreSearch{.name = "StoreSearch"};
constexpr OperationPolicy kStoreLink{.name = "StoreLink"};

// The holder keeps what the caller put there until Roadvoy's reply or the runner speaks.
constexpr ExchangePolicy kFeeExchange{.parseFailureText = "Parsing DeliveryFeeCheck fail.",
                                      .holdExchangeTexts = false};
// The order operations read the reply of a failed exchange too; whether it carries a verdict
// of Roadvoy's is the judge's to say (Judged below).
constexpr ExchangePolicy OrderExchange(const char* parseFailureText) {
    // The four order policies built from this differ only in their parse failure text.
    return {.parseFailureText = parseFailureText,
            .holdExchangeTexts = false,
            .failedExchange = FailedExchange::JudgeDecides};
}
constexpr ExchangePolicy kSubmitExchange = OrderExchange("Parsing DeliverySubmit Result fail.");
constexpr ExchangePolicy kModifyExchange = OrderExchange("Parsing DeliveryModify Result fail.");
constexpr ExchangePolicy kCancelExchange = OrderExchange("Parsing DeliveryCancel fail.");
constexpr ExchangePolicy kStatusExchange =
    OrderExchange("Parsing DeliveryStatusSearch Result fail.");
// A refusal of the store search is told by its own line alone.
constexpr ExchangePolicy kSearchExchange{.parseFailureText = "Roadvoy Parsing StoreSearch fail.",
                                         .holdExchangeTexts = false,
                                         .failedExchange = FailedExchange::JudgeDecides,
                                         .failurePairs = kUnreadable};
// The link reads the reply of a failed exchange as the order operations do, and its failure pairs
// keep their default.
constexpr ExchangePolicy kLinkExchange{.parseFailureText = "Roadvoy Parsing StoreLink fail.",
                                       .holdExchangeTexts = false,
                                       .failedExchange = FailedExchange::JudgeDecides};

using Reader = std::function<void(const Json::Value& root)>;

// RET_CODE (a JSON number, 0 when missing) as every reply carries it: a non-zero code is the
// refusal -2 with the code and RET_MSG (when there is one) held; otherwise `read` takes the
// operation's members. `runner` is the result of the exchange the reply came with: after a
// failed exchange a reply without RET_CODE is no answer of Roadvoy's, and the runner's result
// stands with its status and message, which the frame has held.
int JudgeReply(AgencyCall& call, const Json::Value& root, int runner, const Reader& read) {
    // Presence is checked apart from the value because a missing RET_CODE and a RET_CODE of 0 both
    // read 0, yet they mean different things after a failed exchange.
    const bool coded = PresentMember(root, "RET_CODE") != nullptr;
    const int code = WholeNumberOrZero(root, "RET_CODE");
    // Example: {"RET_CODE":7,"RET_MSG":"x"} holds "7" and "x" and gives -2, whether or not the
    // exchange itself succeeded.
    if (code != 0) {
        call.HoldCode(dispatch::Decimal(code));
        std::string message;
        if (ReadIfPresent(root, "RET_MSG", message)) call.HoldMessage(std::move(message));
        return -2;
    }
    // Example: a JSON object without RET_CODE after runner -5 leaves -5 standing and nothing is
    // read. The same reply after runner 0 is a success with no code held.
    if (!coded && runner != 0) return runner;
    // Only a reply that carried RET_CODE holds "0". An uncoded success leaves the code as the call
    // already had it.
    if (coded) call.HoldCode("0");
    // Submit, modify and cancel pass a null reader, so nothing is read for them.
    if (read) read(root);
    return 0;
}

// One exchange of `req` judged by JudgeReply.
bool Judged(AgencyCall& call, const ExchangePolicy& policy, const HttpRequest& req,
            const Reader& read) {
    // The sender sets runner before the judge runs, so JudgeReply sees this exchange's own result.
    // Both lambdas capture by reference and are used only inside this call.
    int runner = 0;
    // The shown text is the body when there is one. A GET or DELETE has none and shows its path
    // suffix instead.
    return call.Exchange(
        policy, req.body.empty() ? req.pathSuffix : req.body,
        [&](std::string& reply, std::string& status, std::string& message) {
            // Roadvoy's target supplies the scheme flag and the port. The runner writes the status
            // and message texts that the frame holds.
            runner = req.SendHttpRequest(kRoadvoyTarget.https, kRoadvoyTarget.port, reply, status,
                                         message);
            return runner;
        },
        [&](const Json::Value& root) { return JudgeReply(call, root, runner, read); });
}

// "<shop>/order/<code>": the address of one order; each value encoded as a path part.
std::string OrderPath(const std::string& shopId, const std::string& orderCode) {
    // Each value is encoded on its own, and the literal "/order/" between them is left as it is.
    return PathEncoded(shopId) + "/order/" + PathEncoded(orderCode);
}

std::string OrderBody(RoadvoyDeliveryRequest& r) {
    // The hyphens are removed in the caller's record too, so a later read of r.cust_tel sees
    // "1234" where it held "12-34".
    r.cust_tel = dispatch::WithoutChar(r.cust_tel, '-');
    JsonText body(":");
    // The amounts, the pay method and the wait time go out as quoted numbers, and PRE_ORDER_YN is
    // always "N".
    body.Text("TARGET_ADDR_OLD", r.target_addr_old)
        .Text("TARGET_ADDR_NEW", r.target_addr_new)
        .Text("TARGET_ADDR_DESC", r.target_addr_desc)
        .Text("TARGET_GPS_X", r.gps_y)
        .Text("TARGET_GPS_Y", r.gps_x)
        .QuotedNumber("ORDER_AMT", r.order_amt)
        .QuotedNumber("PAY_METHOD", r.pay_method)
        .Text("PRE_ORDER_YN", "N")
        .QuotedNumber("WAIT_TIME", r.wait_time)
        .Text("ORDER_MEMO", r.order_memo)
        .Text("CUST_TEL", r.cust_tel);
    if (r.pre_order_date.empty())
        body.Null("PRE_ORDER_DATE");
    else
        body.Text("PRE_ORDER_DATE", r.pre_order_date);
    return body.Str();
}

int SendOrder(RoadvoyDeliveryRequest& r, std::string& requestText, AgencyResult& result,
              bool modify) {
    // The agency code is empty because the shop id in the path is the only thing that names the
    // store.
    AgencyCall call(modify ? kModify : kSubmit, "");
    // Submit and modify use the same path; only the endpoint setter, PUT or POST, differs.
    const std::string path = OrderPath(r.shop_id, r.order_code);
    HttpRequest req;
    if (modify)
        SetRoadvoyShopPutEndpoint(req, path, OrderBody(r));
    else
        SetRoadvoyShopPostEndpoint(req, path, OrderBody(r));
    // A submit keeps the order's path, a change the body it sent, as its [SEND] line shows it.
    if (Judged(call, modify ? kModifyExchange : kSubmitExchange, req, nullptr))
        requestText = modify ? call.SentAsShown() : path;
    // FinishRecord writes the outcome into result whether or not the exchange succeeded.
    return call.FinishRecord(result);
}

// The store operations hold RET_MSG whatever the code.
void HoldMessageIfAny(AgencyCall& call, const Json::Value& root) {
    std::string message;
    if (ReadIfPresent(root, "RET_MSG", message)) call.HoldMessage(std::move(message));
}

}  // namespace

int RoadvoyDeliveryFeeCheck(RoadvoyFeeRequest& f, AgencyResult& result) {
    AgencyCall call(kFeeCheck, "");
    // Example: shop "7" gives "7/order/info" followed by the query that FormText builds from the
    // five pairs, with the GPS values crossed as in the order body.
    const std::string suffix = PathEncoded(f.shop_id) + "/order/info" +
                               FormText()
                                   .Pair("TARGET_ADDR_OLD", f.target_addr_old)
                                   .Pair("TARGET_ADDR_NEW", f.target_addr_new)
                                   .Pair("TARGET_ADDR_DESC", f.target_addr_desc)
                                   .Pair("TARGET_GPS_X", f.gps_y)
                                   .Pair("TARGET_GPS_Y", f.gps_x)
                                   .Query();
    HttpRequest req;
    SetRoadvoyShopGetEndpoint(req, suffix, "");
    // This exchange uses the call's own sender and passes runner 0 to JudgeReply. A reply without
    // RET_CODE therefore counts as a success, since the fee policy does not set JudgeDecides.
    call.Exchange(kFeeExchange, req, kRoadvoyTarget, [&](const Json::Value& root) {
        return JudgeReply(call, root, 0, [&f](const Json::Value& reply) {
            // Numbers missing from the reply read 0. RET_STATUS and RET_OPEN are required strings
            // read last, so if either fails, the numbers before it are already in f.
            f.ret_charge = WholeNumberOrZero(reply, "RET_CHARGE");
            f.ret_dist = WholeNumberOrZero(reply, "RET_DIST");
            f.ret_price = WholeNumberOrZero(reply, "RET_PRICE");
            f.ret_add_price = WholeNumberOrZero(reply, "RET_ADD_PRICE");
            // Example: a RET_WAIT_TIME of 10 gives the ten choices 10, 15, …, 55.
            f.pickup_choices = dispatch::PickupChoices(WholeNumberOrZero(reply, "RET_WAIT_TIME"));
            f.ret_status = RequireString(reply, "RET_STATUS");
            f.ret_open = RequireString(reply, "RET_OPEN");
        });
    });
    return call.FinishRecord(result);
}

int RoadvoyDeliverySubmit(RoadvoyDeliveryRequest& request, std::string& requestText,
                          AgencyResult& result) {
    return SendOrder(request, requestText, result, false);
}

int RoadvoyDeliveryModify(RoadvoyDeliveryRequest& request, std::string& requestText,
                          AgencyResult& result) {
    return SendOrder(request, requestText, result, true);
}

int RoadvoyDeliveryCancel(RoadvoyCancelRequest& r, AgencyResult& result) {
    AgencyCall call(kCancel, "");
    HttpRequest req;
    // A DELETE carries no body, so Judged shows the path suffix for it.
    SetRoadvoyShopDeleteEndpoint(req, OrderPath(r.shop_id, r.order_code), "");
    // No reader is passed, so a success leaves nothing to copy.
    Judged(call, kCancelExchange, req, nullptr);
    return call.FinishRecord(result);
}

int RoadvoyDeliveryStatusSearch(RoadvoyStatusRequest& s, AgencyResult& result) {
    AgencyCall call(kStatusSearch, "");
    HttpRequest req;
    SetRoadvoyShopGetEndpoint(
        req, PathEncoded(s.shop_id) + "/order/detail/" + PathEncoded(s.order_code), "");
    Judged(call, kStatusExchange, req, [&s](const Json::Value& reply) {
        // Required members come first. If one of them fails, the members read before it are
        // already in s.
        s.ret_target_addr_old = RequireString(reply, "RET_TARGET_ADDR_OLD");
        s.ret_target_addr_new = RequireString(reply, "RET_TARGET_ADDR_NEW");
        s.ret_target_addr_desc = RequireString(reply, "RET_TARGET_ADDR_DESC");
        s.ret_target_gps_x = RequireString(reply, "RET_TARGET_GPS_X");
        s.ret_target_gps_y = RequireString(reply, "RET_TARGET_GPS_Y");
        // RequireNumberText reads a string that holds a number, whereas RET_PAY_METHOD and the
        // distances are real JSON numbers.
        s.ret_order_amt = RequireNumberText(reply, "RET_ORDER_AMT");
        s.ret_pay_method = WholeNumberOrZero(reply, "RET_PAY_METHOD");
        s.ret_wait_time = RequireNumberText(reply, "RET_WAIT_TIME");
        s.ret_cust_tel = RequireString(reply, "RET_CUST_TEL");
        s.ret_order_code = RequireString(reply, "RET_ORDER_CODE");
        s.ret_delivery_status = RequireNumberText(reply, "RET_DELIVERY_STATUS");
        s.ret_price = RequireNumberText(reply, "RET_PRICE");
        // RET_ADD_PRICE is optional: absent, it reads 0; present, it must be a number text.
        s.ret_add_price =
            PresentMember(reply, "RET_ADD_PRICE") ? RequireNumberText(reply, "RET_ADD_PRICE") : 0;
        // The rider and the time members are read only when they are present.
        ReadIfPresent(reply, "RET_RIDER_NAME", s.ret_rider_name);
        ReadIfPresent(reply, "RET_RIDER_PHONE", s.ret_rider_phone);
        ReadIfPresent(reply, "RET_ORDER_MEMO", s.ret_order_memo);
        ReadIfPresent(reply, "RET_BOOK_DATE_TIME", s.ret_book_date_time);
        ReadIfPresent(reply, "RET_ORDER_DATE_TIME", s.ret_order_date_time);
        ReadIfPresent(reply, "RET_ALLOC_TIME", s.ret_alloc_time);
        ReadIfPresent(reply, "RET_PICKUP_TIME", s.ret_pickup_time);
        ReadIfPresent(reply, "RET_DONE_TIME", s.ret_done_time);
        ReadIfPresent(reply, "RET_CANCEL_TIME", s.ret_cancel_time);
        s.ret_rider_distance = WholeNumberOrZero(reply, "RET_RIDER_DISTANCE");
        s.ret_dist = WholeNumberOrZero(reply, "RET_DIST");
    });
    return call.FinishRecord(result);
}

int RoadvoyStoreSearch(const std::string& bizNo, CandidateList<RoadvoyStoreRecord>& rows,
                       AgencyResultText& result) {
    AgencyCall call(kStoreSearch, "");
    HttpRequest req;
    SetRoadvoyFranchiseEndpoint(req, PathEncoded(bizNo), "");
    // The path ends in the owner's business number, all the request says: its pair shows it
    // masked.
    call.ShowNextSent("***");
    call.Exchange(kSearchExchange, req, kRoadvoyTarget, [&](const Json::Value& root) {
        // The member is looked up before the judge runs but is used only after a success.
        const Json::Value* franchises = PresentMember(root, "RET_FRANCHISES");
        // Runner 0 is passed here, so a reply without RET_CODE is a success even after a failed
        // exchange. Only a non-zero RET_CODE makes a refusal.
        const int refused = JudgeReply(call, root, 0, nullptr);
        // On a refusal JudgeReply has already held RET_MSG, so the message is held here only on
        // success.
        if (refused == 0) HoldMessageIfAny(call, root);
        if (refused != 0) {
            LogPrint('e', "Roadvoy StoreSearch fail.");
            return refused;
        }
        // A reply without RET_FRANCHISES is a success with no rows.
        if (!franchises) return 0;
        for (const Json::Value& franchise : ElementsOf(*franchises)) {
            if (!franchise.isObject()) continue;
            RoadvoyStoreRecord row;  // read whole before it is added: a bad row is dropped
            // Every member is required. A failure here ends the search, and the rows added before
            // it are kept.
            row.team_code = RequireString(franchise, "TEAM_CODE");
            row.team_name = RequireString(franchise, "TEAM_NAME");
            row.reg_no = RequireString(franchise, "REG_NO");
            row.tel = RequireString(franchise, "TEL");
            row.mobile = RequireString(franchise, "MOBILE");
            row.old_addr = RequireString(franchise, "OLD_ADDR");
            row.new_addr = RequireString(franchise, "NEW_ADDR");
            row.addr_desc = RequireString(franchise, "ADDR_DESC");
            // Each row is keyed by its TEAM_CODE.
            rows.emplace(row.team_code, std::move(row));
        }
        return 0;
    });
    if (call.Failure() == kTransportFailure) {
        // Nothing came back to read: a search that found no franchise, whose holder tells
        // the page why.
        LogPrint('e', "Roadvoy StoreSearch fail.");
        // Fail(0) turns the transport failure into a success and leaves the runner's status and
        // message held.
        call.Fail(0);
    }
    return FinishStoreSearch(call, result);
}

int RoadvoyStoreLink(const std::string& teamCode, const std::string& linkCode,
                     AgencyResultText& result) {
    AgencyCall call(kStoreLink, "");
    HttpRequest req;
    SetRoadvoyLinkEndpoint(
        req, "", JsonText().Text("TEAM_CODE", teamCode).Text("LINK_SHOP_CODE", linkCode).Str());
    // Only a refusal, result -2, writes this log line.
    if (!Judged(call, kLinkExchange, req,
                [&call](const Json::Value& root) { HoldMessageIfAny(call, root); }) &&
        call.Result() == -2)
        LogPrint('e', "Roadvoy StoreLink fail.");
    return call.FinishRecord(result);
}

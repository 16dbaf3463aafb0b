#include "agencies/daligo.h"

#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/log.h"
#include "core/settings.h"

using namespace agencies;

namespace {

constexpr int kRefused = -2;

// The brand's auth key; a brand outside 1-8 has none.
std::string AuthKey(int brand) {
    if (brand < 1 || brand > 8) return "";
    return GetSetting("daligo_keys", "brand_" + std::to_string(brand));
}

// ---- How each operation reports --------------------------------------------------------------

// Every exchange of an order operation is logged at INFO with the operation's name, whatever
// its outcome; the dispatcher writes the result line.
constexpr OperationPolicy OrderOperation(const char* name, const char* prefix) {
    return {.name = name,
            .pairs = {.exchange = 'i', .afterFailureLine = 0, .exchangePrefix = prefix}};
}
constexpr OperationPolicy kFeeCheck =
    OrderOperation("DeliveryFeeCheck", "[Daligo][DeliveryFeeCheck]");
constexpr OperationPolicy kSubmit = OrderOperation("DeliverySubmit", "[Daligo][DeliverySubmit]");
constexpr OperationPolicy kModify = OrderOperation("DeliveryModify", "[Daligo][DeliveryModify]");
constexpr OperationPolicy kCancel = OrderOperation("DeliveryCancel", "[Daligo][DeliveryCancel]");
constexpr OperationPolicy kStatusSearch =
    OrderOperation("DeliveryStatusSearch", "[Daligo][DeliveryStatusSearch]");
// The store calls log their pair after a failure, at ERROR.
constexpr OperationPolicy kStoreSearch{.name = "StoreSearch"};
constexpr OperationPolicy kStoreLink{.name = "StoreLink"};

// The fee check stops at a failed exchange, with the runner's status and message.
constexpr ExchangePolicy kFeeExchange{.parseFailureText = "Parsing DeliveryFeeCheck fail.",
                                      .holdExchangeTexts = false};
// The others read whatever came back: a refusal in it wins, else the runner's failure stands.
constexpr ExchangePolicy ReadingExchange(const char* parseFailureText) {
    return {.parseFailureText = parseFailureText,
            .holdExchangeTexts = false,
            .failedExchange = FailedExchange::RunnerCodeStands};
}
constexpr ExchangePolicy kSubmitExchange = ReadingExchange("Parsing DeliverySubmit Result fail.");
constexpr ExchangePolicy kModifyExchange = ReadingExchange("Parsing DeliveryModify Result fail.");
constexpr ExchangePolicy kCancelExchange = ReadingExchange("Parsing DeliveryCancel fail.");
constexpr ExchangePolicy kStatusExchange =
    ReadingExchange("Parsing DeliveryStatusSearch Result fail.");
constexpr ExchangePolicy kStoreLinkExchange = ReadingExchange("Parsing StoreLink fail.");
// The search holds nothing: its caller gets rows or none.
constexpr ExchangePolicy kStoreSearchExchange{.parseFailureText = "Parsing StoreSearch fail.",
                                              .holdExchangeTexts = false,
                                              .failedExchange = FailedExchange::RunnerCodeStands,
                                              .holdsFailedCode = false,
                                              .holdsFailedMessage = false,
                                              .holdsParseText = false};

// ---- Reading ---------------------------------------------------------------------------------

using ResultList = std::vector<std::reference_wrapper<const Json::Value>>;

// The result objects of a reply: the root itself when it is one (it carries "ret_cd"), else
// the items of an array or the member values of an object. Elements that are no object are
// the caller's to skip.
ResultList ResultObjects(const Json::Value& root) {
    if (root.isObject() && root.isMember("ret_cd")) return {std::cref(root)};
    return ElementsOf(root);
}

// A member that must be a JSON number, cut to int.
int RequireWhole(const Json::Value& holder, const char* name) {
    const double value = RequireNumber(holder, name);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw JsonDecodeError(name, "beyond int");
    return static_cast<int>(value);
}

// "ret_cd" held with "ret_msg" read after it: the code stands should the message be unreadable.
int HoldResult(const Json::Value& result, AgencyCall& call) {
    const int code = RequireWhole(result, "ret_cd");
    call.Hold(std::to_string(code), call.Message());
    return code;
}

using Reader = std::function<void(const Json::Value& result)>;

// Every result object in turn: the first that refuses ends the reading with -2, its code and
// message held; each other one is read. `seen` tells whether any was.
int ReadResults(const Json::Value& root, AgencyCall& call, bool& seen, const Reader& read) {
    for (const Json::Value& result : ResultObjects(root)) {
        if (!result.isObject()) continue;
        if (HoldResult(result, call) != 0) {
            call.HoldMessage(RequireString(result, "ret_msg"));
            return kRefused;
        }
        read(result);
        seen = true;
    }
    return 0;
}

// A good exchange whose reply confirmed nothing: unreadable, for the caller must not take an
// order or a link for one the agency has.
void NoResult(AgencyCall& call, const ExchangePolicy& policy) {
    LogPrintW('e', policy.parseFailureText);
    call.HoldOwnMessage(policy.parseFailureText);
    call.FailUnconfirmed(-1);
}

using Endpoint = int (*)(HttpRequest&, int, std::string, std::string);

// One exchange of an order operation with the brand, its result objects read by `read`.
// `needsResult`: a good exchange must bring at least one.
int RunOrder(int brand, AgencyCall& call, const ExchangePolicy& policy, Endpoint endpoint,
             const std::string& text, bool needsResult, const Reader& read, AgencyResult& result) {
    call.MaskInLog(AuthKey(brand));
    HttpRequest req;
    endpoint(req, brand, "", text);
    bool seen = false;
    if (call.Exchange(
            policy, req, DaligoTarget(brand),
            [&](const Json::Value& root) { return ReadResults(root, call, seen, read); }) &&
        needsResult && !seen)
        NoResult(call, policy);
    return call.FinishRecord(result);
}

JsonText Request(int brand) {
    return JsonText(":").Text("auth_key", AuthKey(brand));
}

// The order a submit or modify sends, from its destination on.
template <class Order>
void AddOrder(JsonText& text, const Order& r) {
    text.Text("dest_info", r.dest_info)
        .Text("dest_memo", r.dest_memo)
        .Text("dest_lat", r.dest_lat)
        .Text("dest_lng", r.dest_lng)
        .QuotedNumber("pay_type", r.pay_type)
        .QuotedNumber("pay_amt", r.pay_amt)
        .Text("cust_tel", r.cust_tel)
        .QuotedNumber("pick_min", r.pick_min)
        .Text("reserve_tm", r.reserve_tm)
        .QuotedNumber("ext_num", r.ext_num)
        .Text("order_memo", r.order_memo);
}

// What the platform answers a submit or modify.
template <class Order>
Reader OrderAnswer(Order& r) {
    return [&r](const Json::Value& order) {
        r.store_id = RequireString(order, "store_id");
        r.order_id = RequireWhole(order, "order_id");
        r.order_num = RequireWhole(order, "order_num");
        r.date_call = RequireString(order, "date_call");
        r.order_cost = std::to_string(RequireWhole(order, "order_cost"));
        r.ext_num = RequireWhole(order, "ext_num");
    };
}

// The request of a cancel or status search: the order at the store.
std::string OrderKey(int brand, const std::string& storeId, int orderId) {
    return Request(brand).Text("store_id", storeId).QuotedNumber("order_id", orderId).Str();
}

}  // namespace

int Daligo::DaligoDeliveryFeeCheck(DaligoFeeRequest& r, AgencyResult& result) {
    AgencyCall call(kFeeCheck, "");
    const std::string text = Request(m_nBrand)
                                 .Text("store_id", r.store_id)
                                 .Text("dest_info", r.dest_info)
                                 .Text("dest_lat", "")
                                 .Text("dest_lng", "")
                                 .Text("reserve_tm", "")
                                 .Str();
    // A reply without a result object names no fee: never a fee of 0.
    return RunOrder(
        m_nBrand, call, kFeeExchange, SetDaligoCostInfoEndpoint, text, true,
        [&r](const Json::Value& fee) {
            r.store_id = RequireString(fee, "store_id");
            r.is_run = RequireString(fee, "is_run");
            r.order_cost = RequireWhole(fee, "order_cost");
            ReadIfPresent(fee, "pick_lst", r.pick_lst);
            r.run_status = RequireString(fee, "run_status");
            r.distance = RequireWhole(fee, "distance");
        },
        result);
}

int Daligo::DaligoDeliverySubmit(DaligoSubmitRequest& r, std::string& requestText,
                                 AgencyResult& result) {
    AgencyCall call(kSubmit, "");
    JsonText text = Request(m_nBrand);
    // Only 영웅배송 takes the road-name address as a destination of its own.
    if (m_nBrand == 5) text.Text("dest_info_2", r.dest_info_2);
    text.Text("store_id", r.store_id);
    AddOrder(text, r);
    const std::string sent = text.Str();
    const int rc = RunOrder(m_nBrand, call, kSubmitExchange, SetDaligoOrderNewEndpoint, sent, true,
                            OrderAnswer(r), result);
    // Kept with the delivery: the key stays out of it.
    if (rc == 0) requestText = MaskSecrets(sent, {AuthKey(m_nBrand)});
    return rc;
}

int Daligo::DaligoDeliveryModify(DaligoModifyRequest& r, std::string& requestText,
                                 AgencyResult& result) {
    AgencyCall call(kModify, "");
    JsonText text = Request(m_nBrand);
    text.Text("store_id", r.store_id).QuotedNumber("order_id", r.order_id);
    AddOrder(text, r);
    const int rc = RunOrder(m_nBrand, call, kModifyExchange, SetDaligoOrderEditEndpoint, text.Str(),
                            true, OrderAnswer(r), result);
    if (rc == 0) requestText = call.SentAsShown();
    return rc;
}

int Daligo::DaligoDeliveryCancel(DaligoCancelRequest& r, AgencyResult& result) {
    AgencyCall call(kCancel, "");
    const std::string text = OrderKey(m_nBrand, r.store_id, r.order_id);
    return RunOrder(
        m_nBrand, call, kCancelExchange, SetDaligoOrderCancelEndpoint, text, true,
        [&r](const Json::Value& order) {
            r.store_id = RequireString(order, "store_id");
            r.order_id = RequireWhole(order, "order_id");
            r.order_num = RequireWhole(order, "order_num");
            r.ret_date = RequireString(order, "ret_date");
            r.ext_num = RequireWhole(order, "ext_num");
        },
        result);
}

int Daligo::DaligoDeliveryStatusSearch(DaligoStatusRequest& r, AgencyResult& result) {
    AgencyCall call(kStatusSearch, "");
    const std::string text = OrderKey(m_nBrand, r.store_id, r.order_id);
    return RunOrder(
        m_nBrand, call, kStatusExchange, SetDaligoOrderStateEndpoint, text, true,
        [&r](const Json::Value& order) {
            r.store_id = RequireString(order, "store_id");
            r.order_id = RequireWhole(order, "order_id");
            r.order_num = RequireWhole(order, "order_num");
            r.order_state = RequireString(order, "order_state");
            r.rider_info = RequireString(order, "rider_info");
            r.rider_tel = RequireString(order, "rider_tel");
            r.rider_lat = RequireString(order, "rider_lat");
            r.rider_lng = RequireString(order, "rider_lng");
            r.com_info = RequireString(order, "com_info");
            r.com_tel = RequireString(order, "com_tel");
            r.dest_info = RequireString(order, "dest_info");
            r.dest_memo = RequireString(order, "dest_memo");
            r.pay_type = RequireWhole(order, "pay_type");
            r.pay_amt = RequireWhole(order, "pay_amt");
            r.cust_tel = RequireString(order, "cust_tel");
            r.date_call = RequireString(order, "date_call");
            ReadIfPresent(order, "date_run", r.date_run);
            r.date_done = RequireString(order, "date_done");
            r.order_cost = RequireWhole(order, "order_cost");
            r.pick_min = RequireWhole(order, "pick_min");
            r.reserve_tm = RequireString(order, "reserve_tm");
            r.ext_num = RequireWhole(order, "ext_num");
        },
        result);
}

int Daligo::DaligoStoreSearch(const std::string& bizNo, CandidateList<CombineNetStoreInfo>& rows) {
    AgencyResultText unread;
    return DaligoStoreSearch(bizNo, rows, unread);
}

int Daligo::DaligoStoreSearch(const std::string& bizNo, CandidateList<CombineNetStoreInfo>& rows,
                              AgencyResultText& result) {
    AgencyCall call(kStoreSearch, "");
    call.MaskInLog(AuthKey(m_nBrand));
    HttpRequest req;
    SetDaligoStoreFindEndpoint(req, m_nBrand, "", Request(m_nBrand).Text("pno", bizNo).Str());
    call.Exchange(kStoreSearchExchange, req, DaligoTarget(m_nBrand), [&](const Json::Value& root) {
        for (const Json::Value& store : ResultObjects(root)) {
            if (!store.isObject()) continue;
            // Read whole before it is added: a store that cannot be read is dropped.
            CombineNetStoreInfo row;
            row.field[daligo_row::store_addr] = RequireString(store, "store_addr");
            row.field[daligo_row::store_nm] = RequireString(store, "store_nm");
            row.field[daligo_row::store_num] = RequireString(store, "store_num");
            row.field[daligo_row::store_tel] = RequireString(store, "store_tel");
            // Under the empty link code, so that the rows keep the order listed.
            rows.emplace(row.field[daligo_row::link_code], std::move(row));
        }
        return 0;
    });
    return FinishStoreSearch(call, result);
}

int Daligo::DaligoStoreLink(const std::string& bizNo, const std::string& storeNum,
                            const std::string& storeId, AgencyResultText& result) {
    AgencyCall call(kStoreLink, "");
    call.MaskInLog(AuthKey(m_nBrand));
    HttpRequest req;
    SetDaligoStoreRegEndpoint(req, m_nBrand, "",
                              Request(m_nBrand)
                                  .Text("store_num", storeNum)
                                  .Text("pno", bizNo)
                                  .Text("store_id", storeId)
                                  .Str());
    bool seen = false;
    // Every result object in turn; the last one's code is the link's.
    if (call.Exchange(kStoreLinkExchange, req, DaligoTarget(m_nBrand),
                      [&](const Json::Value& root) {
                          int last = 0;
                          for (const Json::Value& answer : ResultObjects(root)) {
                              if (!answer.isObject()) continue;
                              last = HoldResult(answer, call);
                              call.HoldMessage(RequireString(answer, "ret_msg"));
                              seen = true;
                          }
                          return last;
                      }) &&
        !seen)
        NoResult(call, kStoreLinkExchange);
    return call.FinishRecord(result);
}

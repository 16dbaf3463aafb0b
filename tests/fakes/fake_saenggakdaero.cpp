/*
 * Plays the Saenggakdaero agency for tests. The peer hands every request to Answer, which reads
 * the JSON envelope into a Request (KEY, TRACE_NO and SERVICE_CODE from its header) and answers by
 * service code. A handler set with OnService goes first. Otherwise the KEY is checked against the
 * settings and the service is answered from the orders and shops kept. m_mutex guards the
 * handlers, orders and shops, which tests change while the peer answers.
 */
#include "fakes/fake_saenggakdaero.h"

#include <cstdlib>

#include "core/agency_endpoints.h"
#include "core/settings.h"
#include "fakes/fake_json.h"

namespace {

constexpr char kPath[] = "/BrundellApi/orders";

// Yields the member only when both the root and that member are objects, so a body that is no
// JSON, or has no object header, reads as null.
const Json::Value& ObjectMember(const Json::Value& root, const char* name) {
    return root.isObject() && root[name].isObject() ? root[name] : Json::Value::nullSingleton();
}

FakeSaenggakdaero::Request Read(const RecordedRequest& request) {
    FakeSaenggakdaero::Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    const Json::Value& header = ObjectMember(r.root, "header");
    r.key = JsonStringOf(header, "KEY");
    r.traceNo = JsonStringOf(header, "TRACE_NO");
    r.serviceCode = JsonStringOf(header, "SERVICE_CODE");
    return r;
}

// The agency's order row of a kept order: paid as the order said.
Json::Value OrderRow(const std::string& state, const std::string& payCode,
                     const std::string& amount) {
    Json::Value row(Json::objectValue);
    row["DVRY_STATUS_CODE"] = state;
    row["RIDER_NAME"] = "";
    row["CTH_WK_TEL"] = "";
    row["DVRY_AMT"] = 3000;
    // atoi gives 0 for text without leading digits. The price goes to the one column its code
    // picks: "1" cash, "7" card, "9" bank. So in_PAY_GBN "7" with in_ORDER_AMT "15000" gives
    // PAY_CARD 15000 and the other two 0; any other code leaves all three 0.
    const int price = std::atoi(amount.c_str());
    row["PAY_CASH"] = payCode == "1" ? price : 0;
    row["PAY_CARD"] = payCode == "7" ? price : 0;
    row["PAY_BANK"] = payCode == "9" ? price : 0;
    return row;
}

}  // namespace

const Json::Value& FakeSaenggakdaero::Request::Body() const {
    return ObjectMember(root, "body");
}

std::string FakeSaenggakdaero::Request::Member(const std::string& name) const {
    return JsonStringOf(Body(), name);
}

FakeSaenggakdaero::FakeSaenggakdaero() {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

// Stop runs in the body, before the maps and mutex that Answer uses are destroyed; they are
// declared after m_peer, so they go first.
FakeSaenggakdaero::~FakeSaenggakdaero() {
    m_peer.Stop();
}

std::string FakeSaenggakdaero::ConnectTo() const {
    return m_peer.ConnectTo(GetEndpointHost("saenggakdaero"), kSaenggakdaeroTarget.port);
}

void FakeSaenggakdaero::OnService(const std::string& serviceCode, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[serviceCode] = std::move(handler);
}

void FakeSaenggakdaero::SetOrderRow(const std::string& orderCode, Json::Value row) {
    std::lock_guard lock(m_mutex);
    // Replaces any kept row, including one made by an input order; a later input order of kind 1
    // or 2 replaces it again.
    m_orders[orderCode] = std::move(row);
}

void FakeSaenggakdaero::AddShop(const std::string& bizNo, Json::Value row) {
    std::lock_guard lock(m_mutex);
    // The multimap keeps every row added under one business number, in the order added.
    m_shops.emplace(bizNo, std::move(row));
}

std::vector<FakeSaenggakdaero::Request> FakeSaenggakdaero::Requests(
    const std::string& serviceCode) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        if (serviceCode.empty() || r.serviceCode == serviceCode) out.push_back(std::move(r));
    }
    return out;
}

std::string FakeSaenggakdaero::ReplyText(const std::string& resCode, const std::string& resMsg,
                                         const Json::Value& body) {
    return HeaderReplyText("RES_CODE", resCode, "RES_MSG", resMsg, body);
}

Json::Value FakeSaenggakdaero::QuotedList(const Json::Value& list) {
    Json::Value body(Json::objectValue);
    body["DATA_LIST"] = WriteJsonLine(list);
    return body;
}

FakeReply FakeSaenggakdaero::Answer(const RecordedRequest& request) {
    const Request r = Read(request);
    if (request.method != "POST" || request.path != kPath) {
        FakeReply notFound;
        notFound.status = 404;
        return notFound;
    }
    // The handler is copied out under the lock and called after the lock is released, so a handler
    // may call SetOrderRow or AddShop without deadlocking on m_mutex.
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(r.serviceCode);
        if (it != m_handlers.end()) handler = it->second;
    }
    // A handler runs before the KEY check, so it also sees requests carrying a wrong key.
    if (handler) return handler(r);
    // The key is read from the settings on each request, so a change made after construction
    // applies to the next request.
    if (r.key != GetSetting("keys", "saenggakdaero_key"))
        return FakeReply::Json(ReplyText("9001", "INVALID_KEY"));

    Json::Value body;
    const std::string& service = r.serviceCode;
    if (service == "API_DVRY_INPUT_ORDER") {
        const std::string kind = r.Member("in_ACTION_KIND");
        std::lock_guard lock(m_mutex);
        // operator[] creates the row for a new code. Kind 3 then only sets the status, so
        // cancelling an order never sent leaves a row holding DVRY_STATUS_CODE "5" alone.
        Json::Value& row = m_orders[r.Member("in_ORDER_CODE")];
        if (kind == "3")
            row["DVRY_STATUS_CODE"] = "5";
        else
            row = OrderRow("1", r.Member("in_PAY_GBN"), r.Member("in_ORDER_AMT"));
    } else if (service == "API_DVRY_ORDER_DETAIL") {
        Json::Value list(Json::arrayValue);
        {
            std::lock_guard lock(m_mutex);
            auto it = m_orders.find(r.Member("in_ORDER_CODE"));
            if (it != m_orders.end()) list.append(it->second);
        }
        body = QuotedList(list);
    } else if (service == "API_DVRY_NAVI_DIST") {
        body["DISTANCE"] = "2150";
        body["LINEAL_DISTANCE"] = "1500";
    } else if (service == "API_DVRY_DIST_AMT") {
        body["BASIC_AMT"] = "3000";
        body["EXTRA_AMT"] = "500";
    } else if (service == "API_DVRY_SHOP_RECEIPT_STATUS") {
        body["NEW_CENTER_ACCEPT_DELAY_TIME"] = "5";
        body["NEW_ACCEPT_STATE_TIME"] = "10,20,30";
        body["NEW_ACCEPT_STATE"] = "접수원활";
    } else if (service == "API_DVRY_API_SHOP_INFO") {
        Json::Value list(Json::arrayValue);
        {
            std::lock_guard lock(m_mutex);
            auto [from, to] = m_shops.equal_range(r.Member("in_SHOP_NAME"));
            for (auto it = from; it != to; ++it) list.append(it->second);
        }
        body = QuotedList(list);
    } else if (service != "API_DVRY_SHOP_CODE_LINK") {
        return FakeReply::Json(ReplyText("9999", "UNKNOWN_SERVICE"));
    }
    return FakeReply::Json(ReplyText("0000", "정상처리", body));
}

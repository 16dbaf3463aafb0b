/*
 * Imitates Roadvoy's REST API on one FakePeer. Read sorts each request by method and path into an
 * operation (info, detail, submit, modify, cancel, franchise or link) and takes its shop id, order
 * code or business number from the path. Answer gives an HTML 404 when no operation fits, and
 * otherwise uses an OnOperation handler or Default. Default keeps orders keyed by shop and order
 * code, the franchises of AddFranchise, and the links, all under m_mutex; SetOrder and FindOrder
 * let a test plant or inspect an order. Requests reads the peer's record again on each call.
 */
#include "fakes/fake_roadvoy.h"

#include <cstdlib>

#include "core/agency_endpoints.h"
#include "fakes/fake_json.h"

namespace {

constexpr char kShopPrefix[] = "/v1/vorlan/shop/";
constexpr char kFranchisePrefix[] = "/v1/vorlan/franchise/";
constexpr char kLinkPath[] = "/v1/vorlan/link/";

// "a/b/c" as its decoded parts.
std::vector<std::string> PathParts(const std::string& path) {
    // The path is split at every slash, keeping empty parts: "a//b/" gives "a", "", "b", "". Parts
    // are decoded only after the split, so an encoded slash stays inside its part.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        // On the last part `slash` is npos, so npos - start is huge and substr takes the rest of
        // the path.
        parts.push_back(PathDecoded(path.substr(start, slash - start)));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

FakeRoadvoy::Request Read(const RecordedRequest& request) {
    FakeRoadvoy::Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    const std::string& path = request.path;
    const std::string& method = request.method;
    if (path.starts_with(kShopPrefix)) {
        // sizeof counts the closing null, so subtracting one gives the prefix's length.
        const std::vector<std::string> parts = PathParts(path.substr(sizeof kShopPrefix - 1));
        // <shop>/order/info, <shop>/order/<code>, <shop>/order/detail/<code>
        if (parts.size() >= 3 && parts[1] == "order") {
            r.shopId = parts[0];
            if (parts.size() == 3 && parts[2] == "info" && method == "GET") {
                r.operation = "info";
            } else if (parts.size() == 4 && parts[2] == "detail" && method == "GET") {
                r.operation = "detail";
                r.orderCode = parts[3];
            } else if (parts.size() == 3) {
                r.orderCode = parts[2];
                if (method == "POST") r.operation = "submit";
                if (method == "PUT") r.operation = "modify";
                if (method == "DELETE") r.operation = "cancel";
            }
        }
    } else if (path.starts_with(kFranchisePrefix) && method == "GET") {
        r.operation = "franchise";
        // The business number is all of the decoded rest of the path, slashes included.
        r.bizNo = PathDecoded(path.substr(sizeof kFranchisePrefix - 1));
    } else if (path == kLinkPath && method == "POST") {
        r.operation = "link";
    }
    return r;
}

// A number as Roadvoy's status reply writes its amounts: the digits in a string.
Json::Value NumberText(const Json::Value& body, const char* name) {
    // A member that is missing, or is not a string (such as a JSON number), is answered as "0".
    return body.isObject() && body[name].isString() ? body[name] : Json::Value("0");
}

}  // namespace

std::string FakeRoadvoy::Request::Query(const std::string& name) const {
    return FormValueOf(request.query, name);
}

std::string FakeRoadvoy::Request::Member(const std::string& name) const {
    return JsonStringOf(root, name);
}

FakeRoadvoy::FakeRoadvoy() {
    // No routes are set, so every request goes through Answer.
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeRoadvoy::~FakeRoadvoy() {
    m_peer.Stop();
}

std::string FakeRoadvoy::ConnectTo() const {
    return m_peer.ConnectTo(GetEndpointHost("roadvoy"), kRoadvoyTarget.port);
}

void FakeRoadvoy::OnOperation(const std::string& operation, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[operation] = std::move(handler);
}

std::vector<FakeRoadvoy::Request> FakeRoadvoy::Requests(const std::string& operation) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        if (operation.empty() || r.operation == operation) out.push_back(std::move(r));
    }
    return out;
}

void FakeRoadvoy::AddFranchise(const std::string& bizNo, const Json::Value& franchise) {
    std::lock_guard lock(m_mutex);
    // operator[] creates the entry, and franchises added for one business number accumulate in the
    // order added.
    Json::Value& list = m_franchises[bizNo];
    if (!list.isArray()) list = Json::Value(Json::arrayValue);
    list.append(franchise);
}

std::optional<FakeRoadvoy::Order> FakeRoadvoy::FindOrder(const std::string& shopId,
                                                         const std::string& orderCode) const {
    std::lock_guard lock(m_mutex);
    auto it = m_orders.find({shopId, orderCode});
    if (it == m_orders.end()) return std::nullopt;
    return it->second;
}

void FakeRoadvoy::SetOrder(const std::string& shopId, const std::string& orderCode, Order order) {
    std::lock_guard lock(m_mutex);
    m_orders[{shopId, orderCode}] = std::move(order);
}

std::vector<std::pair<std::string, std::string>> FakeRoadvoy::Links() const {
    std::lock_guard lock(m_mutex);
    return m_links;
}

std::string FakeRoadvoy::ReplyText(int code, const std::string& message, const Json::Value& more) {
    // The members of `more` are kept; RET_CODE and RET_MSG overwrite any of the same names.
    Json::Value root = more.isObject() ? more : Json::Value(Json::objectValue);
    root["RET_CODE"] = code;
    root["RET_MSG"] = message;
    return WriteJsonLine(root);
}

FakeReply FakeRoadvoy::Answer(const RecordedRequest& request) {
    const Request r = Read(request);
    if (r.operation.empty()) {
        FakeReply notFound;
        notFound.status = 404;
        notFound.body = "<html><body>Not Found</body></html>";
        return notFound;
    }
    Handler handler;
    {
        // The handler is copied out and run after the lock is released, because Default takes
        // m_mutex itself.
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(r.operation);
        if (it != m_handlers.end()) handler = it->second;
    }
    return handler ? handler(r) : Default(r);
}

FakeReply FakeRoadvoy::Default(const Request& r) {
    const std::string& op = r.operation;
    // info needs no stored state, so it is answered before the lock is taken.
    if (op == "info") return FakeReply::Json(kFeeReply);
    std::lock_guard lock(m_mutex);
    if (op == "franchise") {
        Json::Value more(Json::objectValue);
        auto it = m_franchises.find(r.bizNo);
        more["RET_FRANCHISES"] =
            it == m_franchises.end() ? Json::Value(Json::arrayValue) : it->second;
        return FakeReply::Json(ReplyText(0, "성공", more));
    }
    if (op == "link") {
        m_links.emplace_back(r.Member("TEAM_CODE"), r.Member("LINK_SHOP_CODE"));
        return FakeReply::Json(ReplyText(0, "성공"));
    }
    // Only order operations get this far; franchise and link have already returned.
    const std::pair<std::string, std::string> key{r.shopId, r.orderCode};
    auto it = m_orders.find(key);
    if (op == "submit") {
        // A second submit of the same shop and code gets 1001 and leaves the stored order
        // untouched.
        if (it != m_orders.end())
            return FakeReply::Json(ReplyText(1001, "이미 등록된 주문번호입니다."));
        Order order;
        order.body = r.root;
        m_orders[key] = std::move(order);
        return FakeReply::Json(ReplyText(0, "성공"));
    }
    // modify, cancel and detail of an unknown order all get 1002.
    if (it == m_orders.end()) return FakeReply::Json(ReplyText(1002, "주문정보가 없습니다."));
    Order& order = it->second;
    if (op == "modify") {
        // modify replaces only the body; the status and rider stay as they were.
        order.body = r.root;
        return FakeReply::Json(ReplyText(0, "성공"));
    }
    if (op == "cancel") {
        // After a cancel, detail reports RET_DELIVERY_STATUS "64".
        order.status = 64;
        return FakeReply::Json(ReplyText(0, "성공"));
    }
    // detail
    const Json::Value& body = order.body;
    Json::Value more(Json::objectValue);
    for (const char* name : {"TARGET_ADDR_OLD", "TARGET_ADDR_NEW", "TARGET_ADDR_DESC",
                             "TARGET_GPS_X", "TARGET_GPS_Y", "ORDER_MEMO", "CUST_TEL"})
        more[std::string("RET_") + name] = JsonStringOf(body, name);
    more["RET_ORDER_AMT"] = NumberText(body, "ORDER_AMT");
    // PAY_METHOD is sent back as a number: "2" gives 2, and a missing member gives 0.
    more["RET_PAY_METHOD"] = std::atoi(NumberText(body, "PAY_METHOD").asCString());
    more["RET_WAIT_TIME"] = NumberText(body, "WAIT_TIME");
    more["RET_ORDER_CODE"] = r.orderCode;
    more["RET_DELIVERY_STATUS"] = std::to_string(order.status);
    more["RET_PRICE"] = "3500";
    more["RET_ADD_PRICE"] = "500";
    // With no rider name set, RET_RIDER_NAME is JSON null and RET_RIDER_PHONE is left out.
    if (!order.riderName.empty()) {
        more["RET_RIDER_NAME"] = order.riderName;
        more["RET_RIDER_PHONE"] = order.riderPhone;
    } else {
        more["RET_RIDER_NAME"] = Json::Value();
    }
    more["RET_ORDER_DATE_TIME"] = "2026-12-12 10:30:00";
    more["RET_RIDER_DISTANCE"] = 0;
    more["RET_DIST"] = 1200;
    return FakeReply::Json(ReplyText(0, "성공", more));
}

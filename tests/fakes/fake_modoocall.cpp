/*
 * Fakes Modoocall's REST API for tests on a FakePeer loopback server. Read maps each recorded
 * request's method and path to an operation name and a decoded path value. Answer checks the
 * auth-key header, then dispatches to a handler set with OnOperation or to Default. Default keeps
 * orders in m_orders, numbered from m_nextOrder, so later cancel and query requests and FindOrder
 * see what an order request stored. Keys, handlers and orders share m_mutex because the peer
 * answers from its connection threads.
 */
#include "fakes/fake_modoocall.h"

#include <json/value.h>

#include <cstdlib>

#include "core/agency_endpoints.h"
#include "fakes/fake_json.h"

namespace {

// These are the form fields copied into each new order; each name must fit in 15 characters plus
// the terminator.
constexpr char kFormFields[][16] = {
    "price",   "addressNm", "address",       "addressDetail", "jibunAddr", "roadAddr", "duration",
    "payType", "memo",      "deliveryPrice", "phoneNum",      "x",         "y"};

FakeModoocall::Request Read(const RecordedRequest& request) {
    FakeModoocall::Request r;
    r.request = request;
    // Header matches names without regard to case, so Auth-Key is found too.
    r.authKey = request.Header("auth-key");
    const std::string& path = request.path;
    const std::string& method = request.method;
    // Decodes the rest of the path after a prefix; for /ext/order/123456 and the prefix
    // /ext/order/ it gives 123456.
    auto after = [&](const std::string& prefix) { return PathDecoded(path.substr(prefix.size())); };
    // Any method and path outside these four patterns leave operation empty, which Answer turns
    // into a 404.
    if (method == "GET" && path.starts_with("/ext/price/")) {
        r.operation = "price";
        r.pathValue = after("/ext/price/");
    } else if (method == "POST" && path == "/ext/order") {
        r.operation = "order";
    } else if (method == "POST" && path.starts_with("/ext/cancelOrder/")) {
        r.operation = "cancel";
        r.pathValue = after("/ext/cancelOrder/");
    } else if (method == "GET" && path.starts_with("/ext/order/")) {
        r.operation = "query";
        r.pathValue = after("/ext/order/");
    }
    return r;
}

FakeReply Error(int status, const std::string& code, const std::string& message) {
    Json::Value root(Json::objectValue);
    root["errorCode"] = code;
    root["errorMessage"] = message;
    // Error replies carry errorCode and errorMessage as JSON with the given HTTP status.
    return FakeReply::Json(WriteJsonLine(root), status);
}

// A reply without error: errorCode and errorMessage null, as Modoocall sends them.
Json::Value Clean() {
    Json::Value root(Json::objectValue);
    root["errorCode"] = Json::Value();
    root["errorMessage"] = Json::Value();
    return root;
}

}  // namespace

std::string FakeModoocall::Request::Form(const std::string& name) const {
    // Each call parses the raw body again.
    return FormValueOf(request.body, name);
}

FakeModoocall::FakeModoocall() {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeModoocall::~FakeModoocall() {
    m_peer.Stop();
}

std::string FakeModoocall::ConnectTo() const {
    return m_peer.ConnectTo(GetEndpointHost("modoocall"), kModoocallTarget.port);
}

void FakeModoocall::SetAuthKeys(std::set<std::string> keys) {
    std::lock_guard lock(m_mutex);
    // An empty set goes back to accepting any non-empty key.
    m_authKeys = std::move(keys);
}

void FakeModoocall::OnOperation(const std::string& operation, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[operation] = std::move(handler);
}

std::vector<FakeModoocall::Request> FakeModoocall::Requests(const std::string& operation) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        if (operation.empty() || r.operation == operation) out.push_back(std::move(r));
    }
    return out;
}

std::optional<FakeModoocall::Order> FakeModoocall::FindOrder(const std::string& orderNid) const {
    std::lock_guard lock(m_mutex);
    auto it = m_orders.find(orderNid);
    if (it == m_orders.end()) return std::nullopt;
    // Returns a copy, so the caller can read it without holding the lock.
    return it->second;
}

void FakeModoocall::SetOrder(const std::string& orderNid, Order order) {
    std::lock_guard lock(m_mutex);
    // Sets statCd or the rider ahead of a query. It does not advance m_nextOrder, so a later order
    // request that reaches this number overwrites authKey and form but keeps statCd and the rider.
    m_orders[orderNid] = std::move(order);
}

FakeReply FakeModoocall::Answer(const RecordedRequest& request) {
    const Request r = Read(request);
    // Unknown paths get a 404 before the key check, so they need no auth-key.
    if (r.operation.empty()) {
        FakeReply notFound;
        notFound.status = 404;
        notFound.body = "<html><body>Not Found</body></html>";
        return notFound;
    }
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // With no keys set, any non-empty key passes; otherwise only a key in the set. A rejected
        // key gets a 401 before handler lookup, so OnOperation handlers never see it.
        const bool known = m_authKeys.empty() ? !r.authKey.empty() : m_authKeys.count(r.authKey);
        if (!known) return Error(401, "AUTH_FAIL", "인증키가 올바르지 않습니다.");
        auto it = m_handlers.find(r.operation);
        if (it != m_handlers.end()) handler = it->second;
    }
    // The handler and Default run outside the lock; Default takes m_mutex itself.
    return handler ? handler(r) : Default(r);
}

FakeReply FakeModoocall::Default(const Request& r) {
    Json::Value reply = Clean();
    // Price needs no stored state, so it answers before taking the lock that the other operations
    // need for m_orders.
    if (r.operation == "price") {
        reply["basePrice"] = 3000;
        reply["premiumPrice"] = 500;
        for (int minutes : {10, 20, 30}) reply["readyTimes"].append(minutes);
        reply["deliveryStatus"] = "원활";
        reply["distance"] = 1200;
        return FakeReply::Json(WriteJsonLine(reply));
    }
    std::lock_guard lock(m_mutex);
    if (r.operation == "order") {
        // The first order gets 123456 and the next 123457. The reply sends the number as a JSON
        // integer, while the map keys it by its decimal string, which is what cancel and query
        // look up through pathValue.
        const std::string nid = std::to_string(m_nextOrder++);
        Order& order = m_orders[nid];
        order.authKey = r.authKey;
        for (const char* field : kFormFields) order.form[field] = r.Form(field);
        reply["orderNid"] = std::atoi(nid.c_str());
        return FakeReply::Json(WriteJsonLine(reply));
    }
    // Both cancel and query need a kept order; an unknown number is a 404 NOT_FOUND.
    auto it = m_orders.find(r.pathValue);
    if (it == m_orders.end()) return Error(404, "NOT_FOUND", "주문이 없습니다.");
    Order& order = it->second;
    if (r.operation == "cancel") {
        // Cancel only sets statCd to 3 and keeps the order, so a later query reports 3.
        order.statCd = 3;
        return FakeReply::Json(WriteJsonLine(reply));
    }
    reply["statCd"] = order.statCd;
    reply["deliveryPrice"] = 4500;
    reply["storePremiumPrice"] = 500;
    // An empty rider name or phone goes out as JSON null.
    reply["riderNm"] = order.riderName.empty() ? Json::Value() : Json::Value(order.riderName);
    reply["riderPhone"] = order.riderPhone.empty() ? Json::Value() : Json::Value(order.riderPhone);
    // atoi converts the stored form strings, so an empty or non-numeric value becomes 0.
    reply["payType"] = std::atoi(order.form["payType"].c_str());
    reply["price"] = std::atoi(order.form["price"].c_str());
    return FakeReply::Json(WriteJsonLine(reply));
}

/*
 * Fakes the Daligo platform on one FakePeer. The peer serves five host roles, and kHosts gives
 * each role its port, brand range and path shape. Read finds the host by the Host header's name
 * and port, takes the operation from between the host's prefix and suffix, and finds the brand by
 * matching auth_key against the per-brand key settings within that host's range. Answer rejects
 * unknown hosts, methods and operations with 404 and a brandless key with ret_cd 9001. It then
 * calls an OnOperation handler or DefaultAnswer, whose order table SetOrderState also writes under
 * m_mutex. Results are wrapped in a one-element JSON array.
 */
#include "fakes/fake_daligo.h"

#include <cstdlib>

#include "core/endpoints.h"
#include "core/settings.h"
#include "fakes/fake_json.h"

namespace {

// Each row describes one host role. A path must be prefix + operation + suffix, and only keys of
// brands firstBrand through lastBrand are accepted on that host.
struct Host {
    const char* role;
    int port;
    int firstBrand, lastBrand;
    const char* prefix;  // before the operation
    const char* suffix;  // after it
};
// The brand ranges do not overlap, so each brand belongs to exactly one host; daligo_5, for
// example, takes 7 and 8.
constexpr Host kHosts[] = {
    {"daligo_1", 80, 1, 3, "/v1/", "/"}, {"daligo_2", 80, 4, 4, "/v1/", ""},
    {"daligo_3", 80, 5, 5, "/v1/", ""},  {"daligo_4", 9899, 6, 6, "/", "/"},
    {"daligo_5", 9800, 7, 8, "/", "/"},
};

// Both the name and the port must match; an empty name never matches, even if a role's host
// setting is empty.
const Host* HostOf(const std::string& name, int port) {
    for (const Host& host : kHosts)
        if (!name.empty() && name == GetEndpointHost(host.role) && port == host.port) return &host;
    return nullptr;
}

FakeDaligo::Request Read(const RecordedRequest& request) {
    FakeDaligo::Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    const std::string hostHeader = request.Header("Host");
    r.port = HostPort(hostHeader);
    // A port of 0 is looked up as 80, so the port-80 rows can match a Host header whose port reads
    // as 0.
    const Host* host = HostOf(HostName(hostHeader), r.port == 0 ? 80 : r.port);
    // For an unknown host, hostRole and operation stay empty and brand stays -1, and Answer turns
    // that into a 404.
    if (!host) return r;
    r.hostRole = host->role;
    const std::string& path = request.path;
    const std::string prefix = host->prefix, suffix = host->suffix;
    // For daligo_1 and "/v1/ordernew/", the prefix is 4 characters and the suffix 1, so substr(4,
    // 13 - 4 - 1) yields "ordernew". The strict size check needs at least one operation character
    // and keeps the prefix and suffix from overlapping.
    if (path.size() > prefix.size() + suffix.size() && path.starts_with(prefix) &&
        path.ends_with(suffix))
        r.operation = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    const std::string key = JsonStringOf(r.root, "auth_key");
    // Only this host's brands are tried, so brand 4's key sent to daligo_1 leaves brand at -1. If
    // two brands share a key, the higher one wins.
    for (int brand = host->firstBrand; brand <= host->lastBrand; ++brand)
        if (!key.empty() && key == GetSetting("daligo_keys", "brand_" + std::to_string(brand)))
            r.brand = brand;
    return r;
}

// Answer checks this list before looking up handlers, so an OnOperation handler for a name missing
// here is never reached.
bool KnownOperation(const std::string& operation) {
    for (const char* known : {"costinfo", "ordernew", "orderedit", "ordercancel", "orderstate",
                              "storefind", "storereg"})
        if (operation == known) return true;
    return false;
}

}  // namespace

std::string FakeDaligo::Request::Member(const std::string& name) const {
    return JsonStringOf(root, name);
}

FakeDaligo::FakeDaligo() {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeDaligo::~FakeDaligo() {
    m_peer.Stop();
}

// Joins one mapping per host role, each on its own port, with commas.
std::string FakeDaligo::ConnectTo() const {
    std::string out;
    for (const Host& host : kHosts) {
        if (!out.empty()) out += ',';
        out += m_peer.ConnectTo(GetEndpointHost(host.role), host.port);
    }
    return out;
}

void FakeDaligo::OnOperation(const std::string& operation, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[operation] = std::move(handler);
}

std::vector<FakeDaligo::Request> FakeDaligo::Requests(const std::string& operation) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        if (operation.empty() || r.operation == operation) out.push_back(std::move(r));
    }
    return out;
}

// operator[] creates an order with empty fields when the id is unknown, and orderstate then
// answers for that id.
void FakeDaligo::SetOrderState(int orderId, const std::string& state) {
    std::lock_guard lock(m_mutex);
    m_orders[orderId].state = state;
}

std::string FakeDaligo::ReplyText(int retCd, const std::string& retMsg,
                                  const Json::Value& members) {
    // ret_cd and ret_msg overwrite members of the same name, and a non-object members becomes an
    // empty object.
    Json::Value result = members.isObject() ? members : Json::Value(Json::objectValue);
    result["ret_cd"] = retCd;
    result["ret_msg"] = retMsg;
    Json::Value list(Json::arrayValue);
    list.append(result);
    return WriteJsonLine(list);
}

FakeReply FakeDaligo::Answer(const RecordedRequest& request) {
    const Request r = Read(request);
    // The 404 cases come before the key check, so a bad path with a bad key still gets 404 rather
    // than 9001.
    if (r.hostRole.empty() || request.method != "POST" || !KnownOperation(r.operation)) {
        FakeReply notFound;
        notFound.status = 404;
        return notFound;
    }
    // A handler is never called for a request whose key matched no brand of its host.
    if (r.brand == -1) return FakeReply::Json(ReplyText(9001, "인증키 오류"));
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(r.operation);
        if (it != m_handlers.end()) handler = it->second;
    }
    if (handler) return handler(r);
    // The handler was called outside the lock, and DefaultAnswer then takes the lock itself.
    return DefaultAnswer(r);
}

FakeReply FakeDaligo::DefaultAnswer(const Request& r) {
    Json::Value m(Json::objectValue);
    const std::string& op = r.operation;
    const std::string storeId = r.Member("store_id");
    // atoi gives 0 for a missing or non-numeric order_id; since ids start at 5001, 0 finds no
    // order unless SetOrderState(0, …) created one.
    const int orderId = std::atoi(r.Member("order_id").c_str());
    // The lock is held for the rest of the method, including the early returns.
    std::lock_guard lock(m_mutex);
    if (op == "costinfo") {
        m["store_id"] = storeId;
        m["is_run"] = "Y";
        m["order_cost"] = 3500;
        m["pick_lst"] = "10/20/30";
        m["run_status"] = "원활";
        m["distance"] = 1200;
    } else if (op == "storefind") {
        Json::Value store;
        store["store_num"] = "D-301";
        store["store_nm"] = "분식나라";
        store["store_tel"] = "02-555-0101";
        store["store_addr"] = "서울 강남구 역삼동 823";
        Json::Value list(Json::arrayValue);
        list.append(store);
        // storefind answers a bare store array with no ret_cd or ret_msg.
        return FakeReply::Json(WriteJsonLine(list));
    } else if (op == "storereg") {
    } else if (op == "ordernew") {
        // The first ordernew gets 5001 and the next 5002.
        const int id = m_nextOrderId++;
        // The fields are filled in declaration order: storeId, state, payType, payAmount.
        m_orders[id] = {storeId, "접수", r.Member("pay_type"), r.Member("pay_amt")};
        m["store_id"] = storeId;
        m["order_id"] = id;
        m["order_num"] = 1;
        m["date_call"] = "2026-12-12 10:30:00";
        m["order_cost"] = 3500;
        m["ext_num"] = 0;
    } else {
        // KnownOperation leaves only orderedit, ordercancel and orderstate for this branch.
        auto it = m_orders.find(orderId);
        if (it == m_orders.end()) return FakeReply::Json(ReplyText(2, "주문 없음"));
        Order& order = it->second;
        m["store_id"] = storeId;
        m["order_id"] = orderId;
        m["order_num"] = 1;
        m["ext_num"] = 0;
        if (op == "orderedit") {
            order.payType = r.Member("pay_type");
            order.payAmount = r.Member("pay_amt");
            m["date_call"] = "2026-12-12 10:30:00";
            m["order_cost"] = 3500;
        } else if (op == "ordercancel") {
            order.state = "취소";
            m["ret_date"] = "2026-12-12 10:31:00";
        } else {
            // Any state other than the initial and cancelled ones counts as assigned, such as one
            // set through SetOrderState.
            const bool assigned = order.state != "접수" && order.state != "취소";
            m["order_state"] = order.state;
            m["rider_info"] = assigned ? "김기사" : "";
            m["rider_tel"] = assigned ? "010-9999-0000" : "";
            m["rider_lat"] = "";
            m["rider_lng"] = "";
            m["com_info"] = "달리고 역삼";
            m["com_tel"] = "02-555-0199";
            m["dest_info"] = "서울 강남구 역삼동 823";
            m["dest_memo"] = "";
            // The pay fields are stored as strings and answered as numbers; non-numeric text
            // becomes 0.
            m["pay_type"] = std::atoi(order.payType.c_str());
            m["pay_amt"] = std::atoi(order.payAmount.c_str());
            m["cust_tel"] = "010-1234-5678";
            m["date_call"] = "2026-12-12 10:30:00";
            m["date_done"] = order.state == "완료" ? "2026-12-12 11:00:00" : "";
            m["order_cost"] = 3500;
            m["pick_min"] = 20;
            m["reserve_tm"] = "";
        }
    }
    return FakeReply::Json(ReplyText(0, "정상", m));
}

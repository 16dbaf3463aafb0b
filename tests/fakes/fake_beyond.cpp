/*
 * Serves the Beyond JSON interface on five loopback HTTPS ports, one per brand, behind a single
 * certificate for the configured host. Read maps a request's Host header to a port and brand and
 * pulls ServiceCode and MethodName from the JSON root. Answer checks the brand, path, service
 * code, bearer token and VenderName in that order before handing the request to a handler
 * registered with OnMethod or to DefaultAnswer. DefaultAnswer and SetDeliveryState share m_orders
 * under m_mutex, so orders added through requests are what API_DVRY_ORDER_LIST later reports.
 */
#include "fakes/fake_beyond.h"

#include "core/agency_endpoints.h"
#include "core/settings.h"
#include "fakes/fake_json.h"

namespace {

struct Service {
    int brand;
    int port;
    const char* code;
};
// ConnectTo lists all five entries and ServiceOfPort searches them, so a port added here is both
// routed and recognised.
constexpr Service kServices[] = {
    {0, 17070, "byservice"}, {1, 17080, "rushcall"}, {4, 17050, "dsp"},
    {5, 17030, "fooding"},   {9, 17020, "lod"},
};

// Linear search; a port outside the table gives nullptr.
const Service* ServiceOfPort(int port) {
    for (const Service& service : kServices)
        if (service.port == port) return &service;
    return nullptr;
}

FakeBeyond::Request Read(const RecordedRequest& request) {
    FakeBeyond::Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    r.port = HostPort(request.Header("Host"));
    if (const Service* service = ServiceOfPort(r.port))
        if (HostName(request.Header("Host")) == GetEndpointHost("beyond")) r.brand = service->brand;
    r.serviceCode = JsonStringOf(r.root, "ServiceCode");
    r.methodName = JsonStringOf(r.root, "MethodName");
    return r;
}

FakeReply Status(int status, const std::string& body = "") {
    FakeReply r = FakeReply::Json(body, status);
    // With no body, every header that Json added is dropped, so a bare 404 carries none.
    if (body.empty()) r.headers.clear();
    return r;
}

}  // namespace

// Reads the top level of the request, not a nested body.
std::string FakeBeyond::Request::Member(const std::string& name) const {
    return JsonStringOf(root, name);
}

FakeBeyond::FakeBeyond(const TestCa& ca)
    : m_cert(ca.IssueServer("beyond", {GetEndpointHost("beyond")})),
      m_peer({true, m_cert.certFile, m_cert.keyFile}) {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeBeyond::~FakeBeyond() {
    m_peer.Stop();
}

std::string FakeBeyond::ConnectTo() const {
    // Produces one entry per port, joined by commas.
    std::string out;
    for (const Service& service : kServices) {
        if (!out.empty()) out += ',';
        out += m_peer.ConnectTo(GetEndpointHost("beyond"), service.port);
    }
    return out;
}

void FakeBeyond::OnMethod(const std::string& method, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[method] = std::move(handler);
}

std::vector<FakeBeyond::Request> FakeBeyond::Requests(const std::string& method) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        if (method.empty() || r.methodName == method) out.push_back(std::move(r));
    }
    return out;
}

void FakeBeyond::SetDeliveryState(const std::string& posOrderCode, const std::string& stateName) {
    std::lock_guard lock(m_mutex);
    // operator[] creates an order that was never added, with empty pay type and amount, so LIST
    // then answers for it instead of NOT_FOUND.
    m_orders[posOrderCode].state = stateName;
}

std::string FakeBeyond::ReplyText(const Json::Value& errCode, const std::string& errMsg,
                                  const Json::Value& data) {
    Json::Value root(Json::objectValue);
    root["ErrCode"] = errCode;
    root["ErrMsg"] = errMsg;
    if (!data.isNull()) root["Data"] = data;
    return WriteJsonLine(root);
}

FakeReply FakeBeyond::Answer(const RecordedRequest& request) {
    const Request r = Read(request);
    const Service* service = ServiceOfPort(r.port);
    // Checking brand first guarantees service is non-null when it is dereferenced. Port 17080
    // needs the path "/rushcall/OuterInterfaceJSON.action" and the ServiceCode "rushcall".
    if (r.brand == -1 || request.method != "POST" ||
        request.path != std::string("/") + service->code + "/OuterInterfaceJSON.action" ||
        r.serviceCode != service->code)
        return Status(404);
    // The token is read from the settings on every request, and exactly one Authorization header
    // is accepted. The 401 carries the string "9001", while the vendor error below carries the
    // number 9002.
    if (request.Header("Authorization") != "Bearer " + GetSetting("keys", "beyond_bearer_token") ||
        request.HeaderCount("Authorization") != 1)
        return Status(401, ReplyText("9001", "INVALID_TOKEN"));
    if (r.Member("VenderName") != "vorlan")
        return FakeReply::Json(ReplyText(9002, "INVALID_VENDER"));
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(r.methodName);
        if (it != m_handlers.end()) handler = it->second;
    }
    // Handlers see only requests that passed every check above, and they run after the lock is
    // released.
    if (handler) return handler(r);
    return DefaultAnswer(r);
}

// Each recognised method fills one item, which is wrapped in a one-element Data array at the end.
FakeReply FakeBeyond::DefaultAnswer(const Request& r) {
    Json::Value data(Json::arrayValue);
    Json::Value item(Json::objectValue);
    const std::string& method = r.methodName;
    const std::string orderCode = r.Member("PosOrderCode");
    if (method == "API_DVRY_ORDER_INFO") {
        item["TgDistAll"] = "1.25";
        item["TgAmtDefault"] = "3000";
        item["StoreExAmtAll"] = "500";
        item["CenterDelay"] = "0";
        item["ExpectArriveTime"] = "20";
        item["CenterState"] = "1";
    } else if (method == "API_DVRY_ORDER_ADD" || method == "API_DVRY_ORDER_EDIT" ||
               method == "API_DVRY_ORDER_DEL") {
        // EDIT or DEL of a never-added code also creates the order. EDIT keeps the current state,
        // and DEL keeps the pay type and amount.
        std::lock_guard lock(m_mutex);
        Order& order = m_orders[orderCode];
        if (method == "API_DVRY_ORDER_DEL") {
            order.state = "취소";
        } else {
            if (method == "API_DVRY_ORDER_ADD") order.state = "접수";
            order.payType = r.Member("PayType");
            order.amount = r.Member("Amount");
        }
        item["PosOrderCode"] = orderCode;
    } else if (method == "API_DVRY_ORDER_LIST") {
        std::lock_guard lock(m_mutex);
        auto it = m_orders.find(orderCode);
        // find does not create an entry, so an unknown code gets 1001 with no Data.
        if (it == m_orders.end()) return FakeReply::Json(ReplyText(1001, "NOT_FOUND"));
        item["PosOrderCode"] = orderCode;
        item["DeliveryStateName"] = it->second.state;
        item["TgAmtDefault"] = "3000";
        item["StoreExAmtAll"] = "500";
        item["RiderName"] = "null";
        item["RiderMobile"] = "null";
        // A PayType of "2" is reported as "P|2".
        item["PayTypeState"] = "P|" + it->second.payType;
        item["Amount"] = it->second.amount;
    } else if (method == "API_DVRY_SHOP_FIND") {
        item["StoreCode"] = "BY-2001";
        item["StoreBusNum"] = r.Member("StoreFindText");
        item["StoreCeoName"] = "김분식";
        item["StoreName"] = "분식나라";
        item["StoreJiBunAddr"] = "서울 강남구 역삼동 823";
        item["StorePhone"] = "02-555-0101";
        item["StoreCeoMobile"] = "010-5555-0101";
    } else if (method == "API_DVRY_SHOP_LINK") {
        // Success with no Data member.
        return FakeReply::Json(ReplyText(0, "정상"));
    } else {
        return FakeReply::Json(ReplyText(9999, "UNKNOWN_METHOD"));
    }
    data.append(item);
    return FakeReply::Json(ReplyText(0, "정상", data));
}

/*
 * Fakes the CombineNet brand servers on one FakePeer whose default responder is Answer. Read turns
 * a recorded request into a Request: it finds the brand by matching the Host header's name against
 * each brand's endpoint host, and the operation by stripping that brand's path prefix. Answer uses
 * that view to choose a handler registered by OnOperation or a built-in reply. Requests runs Read
 * again over the peer's recording on every call. OnOperation and Answer share the handler map only
 * under m_mutex.
 */
#include "fakes/fake_combinenet.h"

#include "core/agency_endpoints.h"
#include "fakes/fake_json.h"

namespace {

// Inclusive brand range; Read and ConnectTo both loop over it, so a new brand only needs this
// bound raised.
constexpr int kFirstBrand = 1, kLastBrand = 7;

// Brand 4, for example, looks up the role "combinenet_4".
std::string BrandHost(int brand) {
    return GetEndpointHost("combinenet_" + std::to_string(brand));
}

std::string PathPrefix(int brand) {
    // Only brand 3 uses the shorter spelling; a request with the other spelling gets no operation
    // in Read, and Answer turns that into a 404.
    return brand == 3 ? "/g/vorlapos/" : "/g/vorlanpos/";
}

// brand stays -1 when no brand host matches, and operation stays empty when the brand is unknown
// or the path lacks its prefix.
FakeCombineNet::Request Read(const RecordedRequest& request) {
    FakeCombineNet::Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    const std::string host = HostName(request.Header("Host"));
    // The loop does not stop at a match, so if two brands share a host name the higher brand wins.
    // The empty check keeps a missing Host header from matching a brand whose host is empty.
    for (int brand = kFirstBrand; brand <= kLastBrand; ++brand)
        if (!host.empty() && host == BrandHost(brand)) r.brand = brand;
    // For brand 1 and path "/g/vorlanpos/order/info", the prefix is 12 characters long and the
    // operation is "order/info".
    if (r.brand != -1 && request.path.starts_with(PathPrefix(r.brand)))
        r.operation = request.path.substr(PathPrefix(r.brand).size());
    // A non-object body passes a null value here, so "header" is never indexed on a scalar or
    // array.
    r.requestId = JsonStringOf(r.root.isObject() ? r.root["header"] : Json::Value::nullSingleton(),
                               "request_id");
    return r;
}

}  // namespace

const Json::Value& FakeCombineNet::Request::Body() const {
    // A null reference is returned rather than a temporary, so callers can always bind the result
    // to a const reference.
    return root.isObject() && root["body"].isObject() ? root["body"] : Json::Value::nullSingleton();
}

std::string FakeCombineNet::Request::Member(const std::string& name) const {
    return JsonStringOf(Body(), name);
}

FakeCombineNet::FakeCombineNet() {
    // Answer captures this, so the peer must not call it after destruction; the destructor stops
    // the peer for that reason.
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeCombineNet::~FakeCombineNet() {
    // m_handlers and m_mutex are declared after m_peer and are destroyed before it, so the peer is
    // stopped first to keep Answer from touching them mid-destruction.
    m_peer.Stop();
}

// Joins one peer mapping per brand host with commas, all on kRequestIdTarget.port.
std::string FakeCombineNet::ConnectTo() const {
    std::string out;
    for (int brand = kFirstBrand; brand <= kLastBrand; ++brand) {
        if (!out.empty()) out += ',';
        out += m_peer.ConnectTo(BrandHost(brand), kRequestIdTarget.port);
    }
    return out;
}

void FakeCombineNet::OnOperation(const std::string& operation, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[operation] = std::move(handler);
}

// An empty operation keeps every request, including those with no recognised brand or path.
std::vector<FakeCombineNet::Request> FakeCombineNet::Requests(const std::string& operation) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        if (operation.empty() || r.operation == operation) out.push_back(std::move(r));
    }
    return out;
}

std::string FakeCombineNet::ReplyText(const std::string& resultCode,
                                      const std::string& resultMessage, const Json::Value& body) {
    Json::Value root(Json::objectValue);
    root["header"]["result_code"] = resultCode;
    root["header"]["result_message"] = resultMessage;
    if (!body.isNull()) root["body"] = body;
    return WriteJsonLine(root);
}

FakeReply FakeCombineNet::Answer(const RecordedRequest& request) {
    const Request r = Read(request);
    // Unknown hosts, wrong prefixes and non-POST methods all end here, before any handler is
    // looked up.
    if (r.operation.empty() || request.method != "POST") {
        FakeReply notFound;
        notFound.status = 404;
        return notFound;
    }
    // The handler is copied under the lock and called after the lock is released, so a handler can
    // call OnOperation without deadlocking on the non-recursive mutex.
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(r.operation);
        if (it != m_handlers.end()) handler = it->second;
    }
    if (handler) return handler(r);
    // For other operations body stays null, and ReplyText then writes only the header.
    Json::Value body;
    if (r.operation == "order/info") {
        body["adminOpen"] = "Y";
        body["waitTime"] = "10/20/30";
        body["distance"] = "1200";
        body["baseFee"] = "3500";
        body["extraFee"] = "500";
    } else if (r.operation == "shop/find") {
        Json::Value store;
        store["storeCode"] = "CN-1001";
        store["storeName"] = "분식나라";
        store["storeTel"] = "02-555-0101";
        store["storeMobile"] = "010-5555-0101";
        store["storeAddress"] = "서울 강남구 역삼동 823";
        body["ShopList"].append(store);
    }
    return FakeReply::Json(ReplyText("0000", "SUCCESS", body));
}

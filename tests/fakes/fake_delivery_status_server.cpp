#include "fakes/fake_delivery_status_server.h"

#include "core/agency_endpoints.h"
#include "fakes/fake_json.h"

namespace {

constexpr EndpointTarget kFamilyPorts[] = {
    kStatusStoreCPlusNSoftTarget, kStatusStoreBarogoTarget, kMoacallStatusTarget,
    kStatusStoreCombineNetTarget, kMannaStatusTarget,
};

FakeDeliveryStatusServer::Request Read(const RecordedRequest& request) {
    FakeDeliveryStatusServer::Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    r.port = HostPort(request.Header("Host"));
    return r;
}

FakeReply StatusReply(const std::string& code, const std::string& message,
                      const Json::Value& body = Json::Value()) {
    Json::Value root(Json::objectValue);
    root["header"]["result_code"] = code;
    root["header"]["result_message"] = message;
    if (!body.isNull()) root["body"] = body;
    return FakeReply::Json(WriteJsonLine(root));
}

}  // namespace

const Json::Value& FakeDeliveryStatusServer::Request::Body() const {
    return root.isObject() && root["body"].isObject() ? root["body"] : Json::Value::nullSingleton();
}

std::string FakeDeliveryStatusServer::Request::Member(const std::string& name) const {
    return JsonStringOf(Body(), name);
}

FakeDeliveryStatusServer::FakeDeliveryStatusServer() {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeDeliveryStatusServer::~FakeDeliveryStatusServer() {
    m_peer.Stop();
}

std::string FakeDeliveryStatusServer::ConnectTo() const {
    const std::string host = GetEndpointHost("delivery_status");
    std::string out;
    for (const EndpointTarget& target : kFamilyPorts) {
        if (!out.empty()) out += ',';
        out += m_peer.ConnectTo(host, target.port);
    }
    return out;
}

void FakeDeliveryStatusServer::SetDelivery(const std::string& storeCode,
                                           const std::string& orderCode, Delivery delivery) {
    std::lock_guard lock(m_mutex);
    m_deliveries[{storeCode, orderCode}] = std::move(delivery);
}

std::optional<FakeDeliveryStatusServer::Delivery> FakeDeliveryStatusServer::FindDelivery(
    const std::string& storeCode, const std::string& orderCode) const {
    std::lock_guard lock(m_mutex);
    auto it = m_deliveries.find({storeCode, orderCode});
    if (it == m_deliveries.end()) return std::nullopt;
    return it->second;
}

std::vector<FakeDeliveryStatusServer::Request> FakeDeliveryStatusServer::Requests(
    const std::string& path) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests())
        if (path.empty() || request.path == path) out.push_back(Read(request));
    return out;
}

FakeReply FakeDeliveryStatusServer::Answer(const RecordedRequest& request) {
    const Request r = Read(request);
    const std::pair<std::string, std::string> key{r.Member("posStoreCode"),
                                                  r.Member("posOrderCode")};
    if (request.method == "POST" && request.path == "/set_dvry_status") {
        std::lock_guard lock(m_mutex);
        Delivery& d = m_deliveries[key];
        if (!r.Member("stateCode").empty()) d.stateCode = r.Member("stateCode");
        // The client sends the payment type as a quoted or a bare number.
        const Json::Value& type = r.Body()["realPaymentType"];
        d.paymentType = type.isString()     ? type.asString()
                        : type.isIntegral() ? std::to_string(type.asInt())
                                            : std::string();
        d.amount = r.Member("realPaymentAmount");
        d.riderName = r.Member("riderName");
        d.riderTel = r.Member("riderTel");
        return StatusReply("0000", "SUCCESS");
    }
    if (request.method == "POST" && request.path == "/get_dvry_status") {
        const std::optional<Delivery> d = FindDelivery(key.first, key.second);
        if (!d) return StatusReply("1001", "NOT_FOUND");
        Json::Value body(Json::objectValue);
        body["stateCode"] = d->stateCode;
        body["payType"] = d->paymentType;
        body["price"] = d->amount;
        body["riderName"] = d->riderName;
        body["riderTel"] = d->riderTel;
        return StatusReply("0000", "SUCCESS", body);
    }
    FakeReply notFound;
    notFound.status = 404;
    return notFound;
}

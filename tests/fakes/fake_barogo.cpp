/*
 * Serves Barogo-style JSON requests on a loopback HTTPS peer. The constructor issues a server
 * certificate for the configured endpoint host and installs Answer as the peer's default reply, so
 * every request the peer does not answer from its own queue reaches Answer. Read turns a recorded
 * request into a Request view holding its JSON root, TRACE_NO and SERVICE_CODE, and Requests
 * repeats that on each call over the peer's whole record. Answer rejects anything but POST to "/",
 * then prefers a handler registered with OnService, then the built-in replies.
 */
#include "fakes/fake_barogo.h"

#include "core/agency_endpoints.h"
#include "fakes/fake_json.h"

namespace {

// The body is parsed again on every call, so a body that is not JSON leaves root null and both
// trace number and service code empty.
FakeBarogo::Request Read(const RecordedRequest& request) {
    FakeBarogo::Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    r.traceNo = JsonStringOf(r.Header(), "TRACE_NO");
    r.serviceCode = JsonStringOf(r.Header(), "SERVICE_CODE");
    return r;
}

const Json::Value& ObjectMember(const Json::Value& root, const char* name) {
    // The const operator[] does not insert, so a missing or non-object member yields the shared
    // null value and callers can read from it without checks.
    return root.isObject() && root[name].isObject() ? root[name] : Json::Value::nullSingleton();
}

}  // namespace

const Json::Value& FakeBarogo::Request::Header() const {
    return ObjectMember(root, "header");
}

const Json::Value& FakeBarogo::Request::Body() const {
    return ObjectMember(root, "body");
}

std::string FakeBarogo::Request::Member(const std::string& name) const {
    return JsonStringOf(Body(), name);
}

// m_cert is declared before m_peer, so the certificate files exist when the peer is constructed
// with them.
FakeBarogo::FakeBarogo(const TestCa& ca)
    : m_cert(ca.IssueServer("barogo", {GetEndpointHost("barogo")})),
      m_peer({true, m_cert.certFile, m_cert.keyFile}) {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

// Members are destroyed in reverse order, so m_handlers would go before m_peer; stopping first
// keeps Answer from running against destroyed members.
FakeBarogo::~FakeBarogo() {
    m_peer.Stop();
}

std::string FakeBarogo::ConnectTo() const {
    return m_peer.ConnectTo(GetEndpointHost("barogo"), kBarogoTarget.port);
}

void FakeBarogo::OnService(const std::string& serviceCode, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[serviceCode] = std::move(handler);
}

std::vector<FakeBarogo::Request> FakeBarogo::Requests(const std::string& serviceCode) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        // An empty service code keeps every request.
        if (serviceCode.empty() || r.serviceCode == serviceCode) out.push_back(std::move(r));
    }
    return out;
}

std::string FakeBarogo::ReplyText(const std::string& resCode, const std::string& resMsg,
                                  const Json::Value& body) {
    return HeaderReplyText("RES_CODE", resCode, "RES_MSG", resMsg, body);
}

FakeReply FakeBarogo::Answer(const RecordedRequest& request) {
    const Request r = Read(request);
    if (request.method != "POST" || request.path != "/") {
        FakeReply notFound;
        notFound.status = 404;
        return notFound;
    }
    Handler handler;
    {
        // The handler is copied out under the lock and run after it is released, so a slow handler
        // does not hold up OnService or other answers.
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(r.serviceCode);
        if (it != m_handlers.end()) handler = it->second;
    }
    if (handler) return handler(r);

    Json::Value body;
    if (r.serviceCode == "API_DVRY_CHECK_INFO") {
        body["IS_POSSIBLE"] = "Y";
        body["DVRY_CHARGE"] = "3500";
        body["ORG_CHARGE"] = "3000";
        body["ADD_CHARGE"] = "500";
        body["DVRY_DISTANCE"] = "1.25";
    } else if (r.serviceCode == "API_DVRY_SHOP_INFO") {
        body["USEABLE_CASH"] = "50000";
        body["BASE_COOK_TIME"] = "10";
        body["ADD_COOK_TIME"] = "5";
        body["DVRY_STATUS"] = "원활";
        body["ADD_CHARGE"] = "500";
    } else if (r.serviceCode != "API_DVRY_INPUT_ORDER") {
        return FakeReply::Json(ReplyText("9999", "UNKNOWN_SERVICE"));
    }
    // The reply text is parsed back so the request's TRACE_NO can be echoed: a request with
    // TRACE_NO "42" gets "42", and one without gets "". Custom handlers get no echo.
    Json::Value root = ParseJsonBody(ReplyText("0000", "SUCCESS", body));
    root["header"]["TRACE_NO"] = r.traceNo;
    return FakeReply::Json(WriteJsonLine(root));
}

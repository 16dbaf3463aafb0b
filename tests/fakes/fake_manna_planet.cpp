/*
 * A loopback MannaPlanet server. Every request reaches Answer, which accepts only POST
 * "/pos/v1/pos" and reads the header's KEY, TRACE_NO and SERVICE_CODE through Read. It then
 * dispatches to a handler registered with OnService for that service code. Without one, it checks
 * KEY against the mannaplanet_key setting and falls through to DefaultAnswer. DefaultAnswer
 * simulates a few services and keeps the registered order codes in m_orders, which HasOrder reads
 * under the same mutex.
 */
#include "fakes/fake_manna_planet.h"

#include "core/agency_endpoints.h"
#include "core/settings.h"
#include "fakes/fake_json.h"

namespace {

FakeMannaPlanet::Request Read(const RecordedRequest& request) {
    FakeMannaPlanet::Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    // A root that is not an object gives a null header, so key, traceNo and serviceCode all come
    // out as "".
    const Json::Value& header = r.root.isObject() ? r.root["header"] : Json::Value::nullSingleton();
    r.key = JsonStringOf(header, "KEY");
    r.traceNo = JsonStringOf(header, "TRACE_NO");
    r.serviceCode = JsonStringOf(header, "SERVICE_CODE");
    return r;
}

}  // namespace

const Json::Value& FakeMannaPlanet::Request::Body() const {
    return root.isObject() && root["body"].isObject() ? root["body"] : Json::Value::nullSingleton();
}

std::string FakeMannaPlanet::Request::Member(const std::string& name) const {
    return JsonStringOf(Body(), name);
}

FakeMannaPlanet::FakeMannaPlanet() {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeMannaPlanet::~FakeMannaPlanet() {
    m_peer.Stop();
}

std::string FakeMannaPlanet::ConnectTo() const {
    return m_peer.ConnectTo(GetEndpointHost("mannaplanet"), kMannaPlanetTarget.port);
}

void FakeMannaPlanet::OnService(const std::string& serviceCode, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[serviceCode] = std::move(handler);
}

std::vector<FakeMannaPlanet::Request> FakeMannaPlanet::Requests(
    const std::string& serviceCode) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        if (serviceCode.empty() || r.serviceCode == serviceCode) out.push_back(std::move(r));
    }
    return out;
}

bool FakeMannaPlanet::HasOrder(const std::string& posOrderCode) const {
    std::lock_guard lock(m_mutex);
    return m_orders.count(posOrderCode) != 0;
}

std::string FakeMannaPlanet::ReplyText(const std::string& traceNo, const std::string& resCode,
                                       const std::string& resMsg, const Json::Value& body) {
    Json::Value root(Json::objectValue);
    root["header"]["TRACE_NO"] = traceNo;
    root["header"]["RES_CODE"] = resCode;
    root["header"]["RES_MSG"] = resMsg;
    if (!body.isNull()) root["body"] = body;
    return WriteJsonLine(root);
}

FakeReply FakeMannaPlanet::Reply(const Request& request, const std::string& resCode,
                                 const std::string& resMsg, const Json::Value& body) {
    return FakeReply::Json(ReplyText(request.traceNo, resCode, resMsg, body));
}

FakeReply FakeMannaPlanet::Answer(const RecordedRequest& request) {
    if (request.method != "POST" || request.path != "/pos/v1/pos") {
        FakeReply notFound;
        notFound.status = 404;
        return notFound;
    }
    const Request r = Read(request);
    // The handler is copied out under the lock and called after it is released, so the handler may
    // itself call OnService or HasOrder.
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(r.serviceCode);
        if (it != m_handlers.end()) handler = it->second;
    }
    // A registered handler takes priority over the key check, so it also sees requests with a
    // wrong key.
    if (handler) return handler(r);
    // A key mismatch answers 9001 with the sent TRACE_NO and no body.
    if (r.key != GetSetting("keys", "mannaplanet_key")) return Reply(r, "9001", "INVALID_KEY");
    return DefaultAnswer(r);
}

FakeReply FakeMannaPlanet::DefaultAnswer(const Request& r) {
    Json::Value body(Json::objectValue);
    if (r.serviceCode == "CB02_06_V01") {
        body["DVRY_AMT"] = 3000;
        body["DVRY_EX_CHARGE"] = 500;
        body["ST_MIN_READY_TIME"] = 20;
        body["ST_READY_TIME"] = 10;
        return Reply(r, "0000", "OK", body);
    }
    if (r.serviceCode == "CB02_01_V01" || r.serviceCode == "CB02_01_V02") {
        const std::string act = r.Member("in_ACT_TYPE");
        const std::string order = r.Member("in_POS_ORD_CODE");
        std::lock_guard lock(m_mutex);
        // in_ACT_TYPE "1" creates an order. Any other act on an unknown order code answers 0012
        // with an ERROR_MSG.
        if (act != "1" && m_orders.count(order) == 0) {
            body["ERROR_MSG"] = "주문 정보 없음";
            return Reply(r, "0012", "FAIL", body);
        }
        // For example, act "1" for "A1" inserts it, act "3" for "A1" erases it, and a second act
        // "3" then gets 0012.
        if (act == "3") {
            m_orders.erase(order);
            return Reply(r, "0000", "OK");
        }
        // Inserting an order that is already there changes nothing. DVRY_AMT is a string here,
        // while CB02_06_V01 answers numbers.
        m_orders.insert(order);
        body["DVRY_AMT"] = "3000";
        return Reply(r, "0000", "OK", body);
    }
    if (r.serviceCode == "CB01_01_V01") {
        Json::Value shop(Json::objectValue);
        shop["SHOP_ADDR"] = "서울 강남구 역삼동 823";
        shop["SHOP_NAME"] = "분식나라";
        shop["SHOP_CODE"] = "MP-0077";
        shop["SHOP_TEL"] = "02-555-0101";
        // BIZ_NUM echoes the in_FIND_VAL that was searched; the other shop members are fixed.
        shop["BIZ_NUM"] = r.Member("in_FIND_VAL");
        shop["SHOP_OWNER"] = "김분식";
        body["SHOP_LIST"].append(shop);
        return Reply(r, "0000", "OK", body);
    }
    if (r.serviceCode == "CB01_02_V01") {
        body["ERROR_MSG"] = "";
        return Reply(r, "0000", "OK", body);
    }
    // Any other service code answers 9999 without a body.
    return Reply(r, "9999", "UNKNOWN_SERVICE");
}

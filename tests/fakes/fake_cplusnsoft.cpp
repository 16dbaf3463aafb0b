/*
 * Fakes the CPlusNSoft delivery API on one FakePeer whose default responder is Answer. Answer
 * accepts only POST to the one path. It then compares the query's api_key with the key read from
 * settings at construction, and dispatches by service_code to an OnService handler or to Default.
 * Default keeps a table of orders keyed by generated order numbers, which FindOrder reads under
 * the same m_mutex. Requests and Read take every field from the query string, and param is parsed
 * as JSON.
 */
#include "fakes/fake_cplusnsoft.h"

#include <json/writer.h>

#include "core/agency_endpoints.h"
#include "core/settings.h"
#include "fakes/fake_json.h"

namespace {

// Every other path is answered 404 by Answer.
constexpr char kPath[] = "/dvryLink.php";

// Only query values are read; the request body is ignored.
FakeCPlusNSoft::Request Read(const RecordedRequest& request) {
    FakeCPlusNSoft::Request r;
    r.request = request;
    r.apiKey = FormValueOf(request.query, "api_key");
    r.serviceCode = FormValueOf(request.query, "service_code");
    r.paramText = FormValueOf(request.query, "param");
    // A param that is not JSON leaves param null, so Param returns empty strings for it.
    r.param = ParseJsonBody(r.paramText);
    return r;
}

}  // namespace

std::string FakeCPlusNSoft::Request::Param(const std::string& name) const {
    return JsonStringOf(param, name);
}

// The key is read once here, so a setting changed after construction does not change which key is
// accepted.
FakeCPlusNSoft::FakeCPlusNSoft() : m_apiKey(GetSetting("keys", "cplusnsoft_api_key")) {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeCPlusNSoft::~FakeCPlusNSoft() {
    m_peer.Stop();
}

std::string FakeCPlusNSoft::ConnectTo() const {
    // Unlike the multi-host fakes, this is a single host and port mapping.
    return m_peer.ConnectTo(GetEndpointHost("cplusnsoft"), kCPlusNSoftTarget.port);
}

void FakeCPlusNSoft::OnService(const std::string& serviceCode, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[serviceCode] = std::move(handler);
}

std::vector<FakeCPlusNSoft::Request> FakeCPlusNSoft::Requests(
    const std::string& serviceCode) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        if (serviceCode.empty() || r.serviceCode == serviceCode) out.push_back(std::move(r));
    }
    return out;
}

// The order is returned as a copy, so the caller holds no reference into the map after the lock is
// released.
std::optional<FakeCPlusNSoft::Order> FakeCPlusNSoft::FindOrder(const std::string& orderNo) const {
    std::lock_guard lock(m_mutex);
    auto it = m_orders.find(orderNo);
    if (it == m_orders.end()) return std::nullopt;
    return it->second;
}

std::string FakeCPlusNSoft::EscapedText(const Json::Value& root) {
    Json::StreamWriterBuilder writer;
    // Empty indentation keeps the reply on a single line.
    writer["indentation"] = "";
    writer["emitUTF8"] = false;  // \uXXXX for every character outside ASCII
    return Json::writeString(writer, root);
}

std::string FakeCPlusNSoft::ReplyText(const std::string& code, const std::string& message,
                                      const Json::Value& more) {
    // A non-object more, including the default null, becomes an empty object; ret_code and ret_msg
    // overwrite any members of the same name.
    Json::Value root = more.isObject() ? more : Json::Value(Json::objectValue);
    root["ret_code"] = code;
    root["ret_msg"] = message;
    return EscapedText(root);
}

FakeReply FakeCPlusNSoft::Answer(const RecordedRequest& request) {
    // The method and path are checked before parsing, and the 404 carries an HTML body.
    if (request.method != "POST" || request.path != kPath) {
        FakeReply notFound;
        notFound.status = 404;
        notFound.body = "<html><body>Not Found</body></html>";
        return notFound;
    }
    const Request r = Read(request);
    // The key check comes before handler lookup, so an OnService handler never sees a request with
    // a wrong key.
    if (r.apiKey != m_apiKey)
        return FakeReply::Json(ReplyText("AUTH_FAIL", "인증키가 올바르지 않습니다."));
    // The handler is copied out under the lock and called after release, because Default locks
    // m_mutex itself and the mutex is not recursive.
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(r.serviceCode);
        if (it != m_handlers.end()) handler = it->second;
    }
    return handler ? handler(r) : Default(r);
}

FakeReply FakeCPlusNSoft::Default(const Request& r) {
    Json::Value more(Json::objectValue);
    // INFO touches no shared state, so it answers before the lock is taken.
    if (r.serviceCode == "API_DVRY_ORDER_INFO") {
        more["ret_dist"] = "2.35";
        more["rider_fee"] = "3500";
        more["wait_time"] = "20";
        return FakeReply::Json(ReplyText("OK", "정상", more));
    }
    std::lock_guard lock(m_mutex);
    if (r.serviceCode == "API_DVRY_ORDER_ADD") {
        // The first ADD gets "CP900001" and the next "CP900002"; the counter only grows.
        const std::string orderNo = "CP" + std::to_string(m_nextOrder++);
        // operator[] creates the order with deleted false.
        m_orders[orderNo].param = r.param;
        more["order_no"] = orderNo;
        more["rider_fee"] = "3500";
        return FakeReply::Json(ReplyText("OK", "정상", more));
    }
    if (r.serviceCode != "API_DVRY_ORDER_EDIT" && r.serviceCode != "API_DVRY_ORDER_DEL")
        return FakeReply::Json(ReplyText("FAIL", "알 수 없는 서비스입니다."));
    // Deleted orders stay in the map but count as unknown, so a second DEL or an EDIT after DEL
    // answers FAIL.
    auto it = m_orders.find(r.Param("ORDER_NO"));
    if (it == m_orders.end() || it->second.deleted)
        return FakeReply::Json(ReplyText("FAIL", "주문정보가 없습니다."));
    // EDIT replaces the whole param and keeps nothing from the ADD.
    if (r.serviceCode == "API_DVRY_ORDER_EDIT")
        it->second.param = r.param;
    else
        it->second.deleted = true;
    return FakeReply::Json(ReplyText("OK", "정상"));
}

/*
 * Answers the Moacall relay's JSON tasks for tests on a FakePeer loopback server. The constructor
 * makes Answer the peer's default handler, so every request the peer does not serve from its queue
 * or routes comes here. Answer parses it with Read into partner and task codes, then passes it to
 * a handler registered with OnTask or to the built-in answers. Requests parses the peer's recorded
 * requests again on every call and keeps no list of its own. Handlers sit in a map under m_mutex
 * because the peer calls Answer from its connection threads.
 */
#include "fakes/fake_moacall.h"

#include "core/agency_endpoints.h"
#include "fakes/fake_json.h"

namespace {

FakeMoacall::Request Read(const RecordedRequest& request) {
    FakeMoacall::Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    // Checking isObject first means operator[] is only used on an object root; any other root
    // reads the codes from the shared null value.
    const Json::Value& header = r.root.isObject() ? r.root["header"] : Json::Value::nullSingleton();
    r.partnerCode = JsonStringOf(header, "partner_code");
    r.taskCode = JsonStringOf(header, "task_code");
    return r;
}

Json::Value FeeBody(const FakeMoacall::Request& r) {
    Json::Value body(Json::objectValue);
    // The code sent comes back as res_moacall_code, so a test can see which store the fee was
    // asked for; every value here is a string, not a number.
    body["res_moacall_code"] = r.Member("req_moacall_code");
    body["res_store_deposit"] = "50000";
    body["res_charge_info"] = "기본요금";
    body["res_pickup_limit"] = "10";
    body["res_fee_method"] = "1";
    body["res_delivery_distance"] = "1.5";
    body["res_delivery_fee"] = "4000";
    body["res_manage_fee"] = "200";
    // All eight surcharges are "0"; res_extra_distance, set after the loop, is the only nonzero
    // extra.
    for (const char* extra :
         {"res_extra_addr", "res_extra_price", "res_extra_rain", "res_extra_snow",
          "res_extra_freeze", "res_extra_weekend", "res_extra_holiday", "res_extra_night"})
        body[extra] = "0";
    body["res_extra_distance"] = "500";
    return body;
}

}  // namespace

const Json::Value& FakeMoacall::Request::Body() const {
    // The root is const here, so a missing "body" is not inserted; a root or body that is not an
    // object gives the null value, and Member then reads "" from it.
    return root.isObject() && root["body"].isObject() ? root["body"] : Json::Value::nullSingleton();
}

std::string FakeMoacall::Request::Member(const std::string& name) const {
    return JsonStringOf(Body(), name);
}

FakeMoacall::FakeMoacall() {
    // The lambda keeps this, so the peer's threads must stop before this object's members are
    // destroyed.
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeMoacall::~FakeMoacall() {
    // Members are destroyed in reverse order, so m_handlers and m_mutex would go before m_peer;
    // stopping here joins every connection thread before that, so none is left in Answer.
    m_peer.Stop();
}

std::string FakeMoacall::ConnectTo() const {
    return m_peer.ConnectTo(GetEndpointHost("moacall_relay"), kMoacallRelayTarget.port);
}

void FakeMoacall::OnTask(const std::string& taskCode, Handler handler) {
    std::lock_guard lock(m_mutex);
    // A second call for the same task replaces the first handler.
    m_handlers[taskCode] = std::move(handler);
}

std::vector<FakeMoacall::Request> FakeMoacall::Requests(const std::string& taskCode) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        // An empty taskCode keeps every request, in the order the peer recorded them.
        if (taskCode.empty() || r.taskCode == taskCode) out.push_back(std::move(r));
    }
    return out;
}

std::string FakeMoacall::ReplyText(const std::string& resultCode, const std::string& resultMessage,
                                   const Json::Value& body) {
    Json::Value root(Json::objectValue);
    root["header"]["result_code"] = resultCode;
    root["header"]["result_message"] = resultMessage;
    if (!body.isNull()) root["body"] = body;
    return WriteJsonLine(root);
}

FakeReply FakeMoacall::Answer(const RecordedRequest& request) {
    // Only POST /zentoba is parsed; anything else gets a 404 built from FakeReply's defaults,
    // without any handler lookup.
    if (request.method != "POST" || request.path != "/zentoba") {
        FakeReply notFound;
        notFound.status = 404;
        return notFound;
    }
    const Request r = Read(request);
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(r.taskCode);
        if (it != m_handlers.end()) handler = it->second;
    }
    // The handler is copied under the lock and called after it is released, so a handler may call
    // OnTask without deadlocking.
    if (handler) return handler(r);
    // A registered handler runs before this check, so it also sees requests with a wrong or empty
    // partner code.
    if (r.partnerCode != "I|MOAZENT") return FakeReply::Json(ReplyText("9001", "INVALID_PARTNER"));
    if (r.taskCode == "ORDER_FEE") return FakeReply::Json(ReplyText("0000", "SUCCESS", FeeBody(r)));
    if (r.taskCode == "ORDER_SUBMIT" || r.taskCode == "ORDER_MODIFY" ||
        r.taskCode == "ORDER_CANCEL")
        return FakeReply::Json(ReplyText("0000", "SUCCESS"));
    if (r.taskCode == "STORE_SEARCH") {
        Json::Value store(Json::objectValue);
        // The store is built from req_biz_num; for 1234567890 its arr_moacall_code is MC1234567890
        // and its arr_biz_num is 1234567890.
        const std::string number = r.Member("req_biz_num");
        store["arr_moacall_code"] = "MC" + number;
        store["arr_branch_name"] = "모아콜 강남지사";
        store["arr_biz_num"] = number;
        store["arr_owner_name"] = "김분식";
        store["arr_store_name"] = "분식나라";
        store["arr_store_addr"] = "서울 강남구 역삼동 823";
        store["arr_store_phone"] = "02-555-0101";
        store["arr_store_mobile"] = "010-5555-0101";
        Json::Value body(Json::objectValue);
        body["res_moacall_store"].append(store);
        return FakeReply::Json(ReplyText("0000", "SUCCESS", body));
    }
    if (r.taskCode == "STORE_LINK") {
        Json::Value body(Json::objectValue);
        body["res_store_code"] = r.Member("req_store_code");
        return FakeReply::Json(ReplyText("0000", "SUCCESS", body));
    }
    // A request with the right partner and a task none of the branches above handles ends here
    // with 9999.
    return FakeReply::Json(ReplyText("9999", "UNKNOWN_TASK"));
}

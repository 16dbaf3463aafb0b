/*
 * Plays the share-call server for tests. The peer hands each request to Answer, which reads the
 * operation from the path and the JSON body, lets a handler set with OnOperation answer, and
 * otherwise falls back to DefaultAnswer. DefaultAnswer keeps calls by shareOrderCode through
 * SetCall and FindCall, each of which takes m_mutex on its own. ReplyText builds every JSON
 * answer, both the successes and the NOT_FOUND replies.
 */
#include "fakes/fake_share_call.h"

#include <cstdlib>

#include "core/agency_endpoints.h"
#include "fakes/fake_json.h"

namespace {

constexpr char kPathPrefix[] = "/api/shareCall/quick/";

FakeShareCall::Request Read(const RecordedRequest& request) {
    FakeShareCall::Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    const std::string prefix = kPathPrefix;
    // A path outside the prefix leaves operation "", which Answer turns into 404. Everything after
    // the prefix counts, so "/api/shareCall/quick/registerCall.do" gives "registerCall.do".
    if (request.path.starts_with(prefix)) r.operation = request.path.substr(prefix.size());
    return r;
}

FakeReply NotFound() {
    FakeReply r;
    r.status = 404;
    return r;
}

FakeReply Success(const Json::Value& members = Json::Value()) {
    return FakeReply::Json(FakeShareCall::ReplyText(0, "성공", members));
}

FakeReply CallNotFound() {
    return FakeReply::Json(FakeShareCall::ReplyText(1, "NOT_FOUND"));
}

}  // namespace

std::string FakeShareCall::Request::Member(const std::string& name) const {
    return JsonStringOf(root, name);
}

FakeShareCall::FakeShareCall() {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeShareCall::~FakeShareCall() {
    m_peer.Stop();
}

std::string FakeShareCall::ConnectTo() const {
    return m_peer.ConnectTo(GetEndpointHost("sharecall"), kShareCallTarget.port);
}

void FakeShareCall::OnOperation(const std::string& operation, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[operation] = std::move(handler);
}

std::vector<FakeShareCall::Request> FakeShareCall::Requests(const std::string& operation) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        if (operation.empty() || r.operation == operation) out.push_back(std::move(r));
    }
    return out;
}

void FakeShareCall::SetCall(const std::string& shareOrderCode, Call call) {
    std::lock_guard lock(m_mutex);
    m_calls[shareOrderCode] = std::move(call);
}

bool FakeShareCall::FindCall(const std::string& shareOrderCode, Call& call) const {
    std::lock_guard lock(m_mutex);
    auto it = m_calls.find(shareOrderCode);
    if (it == m_calls.end()) return false;
    call = it->second;
    return true;
}

std::string FakeShareCall::ReplyText(int resultCode, const std::string& resultMessage,
                                     const Json::Value& members) {
    Json::Value root(Json::objectValue);
    root["resultCode"] = resultCode;
    root["resultMessage"] = resultMessage;
    // members are copied after resultCode and resultMessage, so a member of either name replaces
    // it; a null or non-object `members` adds nothing.
    if (members.isObject())
        for (const std::string& name : members.getMemberNames()) root[name] = members[name];
    return WriteJsonLine(root);
}

FakeReply FakeShareCall::Answer(const RecordedRequest& request) {
    const Request r = Read(request);
    // A GET with no body, or with a body that is no JSON object, is refused here, before any
    // handler sees it.
    if (request.method != "GET" || r.operation.empty() || !r.root.isObject()) return NotFound();
    // The handler is copied out under the lock and called after the lock is released, so a handler
    // may call SetCall or FindCall, which lock m_mutex themselves.
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(r.operation);
        if (it != m_handlers.end()) handler = it->second;
    }
    return handler ? handler(r) : DefaultAnswer(r);
}

FakeReply FakeShareCall::DefaultAnswer(const Request& r) {
    const std::string orderCode = r.Member("shareOrderCode");
    if (r.operation == "getCallInfoBeforeRegister.do") {
        Json::Value fee(Json::objectValue);
        fee["adminOpen"] = "Y";
        fee["adminStatus"] = "원활";
        fee["waitTime"] = "10/20/30";
        fee["distance"] = 1200;
        fee["baseFee"] = 3000;
        fee["extraFee"] = 500;
        return Success(fee);
    }
    if (r.operation == "registerCall.do" || r.operation == "updateCall.do") {
        Call call;
        // registerCall starts from a fresh Call, so registering a code again resets its status to
        // -1 and drops its rider. updateCall starts from the kept call, keeps its status and
        // rider, and replaces only the store code and payment.
        if (r.operation == "updateCall.do" && !FindCall(orderCode, call)) return CallNotFound();
        call.shareStoreCode = r.Member("shareStoreCode");
        // atoi gives 0 for a member that is absent or not digits; paymentPrice "12000" gives
        // 12000.
        call.paymentType = std::atoi(r.Member("paymentType").c_str());
        call.paymentPrice = std::atoi(r.Member("paymentPrice").c_str());
        SetCall(orderCode, call);
        return Success();
    }
    if (r.operation == "cancelCall.do" || r.operation == "getCallInfo.do") {
        Call call;
        // Both operations need a kept call; cancelCall changes nothing but deliveryStatus.
        if (!FindCall(orderCode, call)) return CallNotFound();
        if (r.operation == "cancelCall.do") {
            call.deliveryStatus = 3;
            SetCall(orderCode, call);
            return Success();
        }
        Json::Value info(Json::objectValue);
        info["deliveryStatus"] = call.deliveryStatus;
        info["riderName"] = call.riderName;
        info["riderPhone"] = call.riderPhone;
        info["baseFee"] = 3000;
        info["extraFee"] = 500;
        info["paymentType"] = call.paymentType;
        info["paymentPrice"] = call.paymentPrice;
        return Success(info);
    }
    if (r.operation == "findStore.do") {
        Json::Value store(Json::objectValue);
        store["storeBusiNo"] = r.Member("keyword");
        store["storeAddress"] = "서울 강남구 역삼동 823";
        store["storeName"] = "분식나라";
        // Keyword "1234567890" gives storeBusiNo "1234567890" and storeCode "D-1234567890"; the
        // rest of the store is fixed.
        store["storeCode"] = "D-" + r.Member("keyword");
        store["storeTel"] = "02-555-0101";
        store["storeMobile"] = "010-5555-0101";
        Json::Value found(Json::objectValue);
        found["list"].append(store);
        return Success(found);
    }
    if (r.operation == "updateStoreCode.do") return Success();
    // Any other operation under the prefix is 404, as an unknown path is.
    return NotFound();
}

/*
 * Answers the platform's web API for tests from an in-memory table of orders, all guarded by one
 * mutex. The peer's default handler sends every request to Handle. Handle first lets the observer
 * see the request, then prefers a reply scripted for its path, then checks the credentials, and
 * only then dispatches GETs by path to the order list, the order check or ChangeOrder. Orders live
 * in a map keyed by od_idx, while m_sequence keeps the order of first addition, so the list comes
 * out in the order tests added them. Replies are JSON text built by hand, each member fragment
 * starting with its own comma.
 */
#include "fakes/fake_platform.h"

#include "core/endpoints.h"
#include "core/json.h"

namespace {

std::string Quoted(const std::string& text) {
    return '"' + JsonQuote(text) + '"';
}

// data is spliced in right after result_text, so it must be empty or begin with a comma, as
// StatusMember and the order-list fragment do.
FakeReply Answer(const std::string& resultText, const std::string& data = "") {
    return FakeReply::Json("{\"result\":\"ok\",\"result_text\":" + Quoted(resultText) + data + "}");
}

// ',"od_status":"<status>"', or nothing for an order listed without one.
std::string StatusMember(const std::string& status) {
    // Compared by content with the marker constant: an order added with kNoStatus is written with
    // no od_status member at all, not with that text.
    if (status == FakePlatform::kNoStatus) return "";
    return ",\"od_status\":" + Quoted(status);
}

FakeReply Failure(const std::string& resultText, const std::string& extra = "") {
    return FakeReply::Json("{\"result\":\"fail\",\"result_text\":" + Quoted(resultText) + extra +
                           "}");
}

}  // namespace

FakePlatform::FakePlatform() {
    // Every request that no route or queued reply on the peer takes comes here; routes a test adds
    // on Peer() are asked first.
    m_peer.SetDefault([this](const RecordedRequest& r) { return Handle(r); });
}

std::string FakePlatform::ConnectTo() const {
    return m_peer.ConnectTo(GetEndpointHost("platform_web"), kPlatformWebTarget.port);
}

void FakePlatform::SetAccount(const std::string& accessId, const std::string& accessToken) {
    std::lock_guard lock(m_mutex);
    m_accessId = accessId;
    m_accessToken = accessToken;
}

void FakePlatform::AddOrder(const std::string& odIdx, const std::string& spIdx,
                            const std::string& status, const std::string& members) {
    std::lock_guard lock(m_mutex);
    // A repeated odIdx keeps its first place in the list, but its store, state and members are
    // replaced and it is listed again.
    if (!m_orders.count(odIdx)) m_sequence.push_back(odIdx);
    m_orders[odIdx] = Order{spIdx, status, members, true};
}

void FakePlatform::AddRawOrder(const std::string& elementText) {
    std::lock_guard lock(m_mutex);
    m_raw.push_back(elementText);
}

void FakePlatform::Unlist(const std::string& odIdx) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_orders.find(odIdx); it != m_orders.end()) it->second.listed = false;
}

void FakePlatform::SetStatus(const std::string& odIdx, const std::string& status) {
    std::lock_guard lock(m_mutex);
    m_orders[odIdx].status = status;
}

std::string FakePlatform::Status(const std::string& odIdx) const {
    std::lock_guard lock(m_mutex);
    auto it = m_orders.find(odIdx);
    return it == m_orders.end() ? "" : it->second.status;
}

void FakePlatform::SetReply(const std::string& path, FakeReply reply) {
    std::lock_guard lock(m_mutex);
    m_scripted[path] = std::move(reply);
}

void FakePlatform::ClearReply(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_scripted.erase(path);
}

void FakePlatform::Refuse(const std::string& path, const std::string& resultText) {
    SetReply(path, Failure(resultText));
}

void FakePlatform::SetObserver(std::function<void(const RecordedRequest&)> observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

std::vector<RecordedRequest> FakePlatform::Requests(const std::string& path) const {
    // Filters a copy of the peer's records by the exact path, with the query not part of it.
    std::vector<RecordedRequest> all = m_peer.Requests();
    if (path.empty()) return all;
    std::vector<RecordedRequest> some;
    for (auto& r : all)
        if (r.path == path) some.push_back(std::move(r));
    return some;
}

std::size_t FakePlatform::RequestsAbout(const std::string& path, const std::string& odIdx) const {
    std::size_t n = 0;
    for (const RecordedRequest& r : Requests(path))
        if (r.Query("od_idx") == odIdx) ++n;
    return n;
}

FakeReply FakePlatform::Handle(const RecordedRequest& request) {
    // The observer is copied out under the lock and called without it, so it may call back into
    // this object (SetStatus, SetReply) without deadlocking on the non-recursive mutex.
    std::function<void(const RecordedRequest&)> observer;
    {
        std::lock_guard lock(m_mutex);
        observer = m_observer;
    }
    if (observer) observer(request);
    {
        std::lock_guard lock(m_mutex);
        // A scripted reply wins over everything, credentials and method included. It is returned
        // as a copy, so it answers every later request to the path too.
        if (auto it = m_scripted.find(request.path); it != m_scripted.end()) return it->second;
        // Credentials are checked only once an access id has been set; both query values must then
        // match exactly.
        if (!m_accessId.empty() && (request.Query("AccessID") != m_accessId ||
                                    request.Query("AccessToken") != m_accessToken))
            return Failure("인증 정보가 올바르지 않습니다.", ",\"access_error\":\"Y\"");
    }
    // Any other method gets a 405 with an empty JSON body, even on a known path.
    if (request.method != "GET") return FakeReply::Json("", 405);
    // HandleStores fills reply and returns true for the store-related paths; it is asked before
    // the order paths.
    if (FakeReply reply; HandleStores(request, reply)) return reply;
    if (request.path == kOrderListPath) return OrderList(request.Query("od_status"));
    if (request.path == kOrderOkPath) return ChangeOrder(request, "3");
    if (request.path == kOrderCompletePath) return ChangeOrder(request, "4");
    if (request.path == kOrderCancelPath) return ChangeOrder(request, "5");
    if (request.path == kOrderCheckPath) {
        std::lock_guard lock(m_mutex);
        auto it = m_orders.find(request.Query("od_idx"));
        // The order must exist and belong to the store named by sp_idx; otherwise the check gets
        // the same failure as for an unknown order.
        if (it == m_orders.end() || it->second.spIdx != request.Query("sp_idx"))
            return Failure("주문 정보가 없습니다.");
        return Answer("", StatusMember(it->second.status));
    }
    FakeReply notFound;
    notFound.status = 404;
    return notFound;
}

void FakePlatform::ListOnlyAskedStatus(bool on) {
    std::lock_guard lock(m_mutex);
    m_listOnlyAsked = on;
}

FakeReply FakePlatform::OrderList(const std::string& askedStatus) {
    std::lock_guard lock(m_mutex);
    std::string list;
    auto add = [&](const std::string& element) {
        if (!list.empty()) list += ',';
        list += element;
    };
    // Walks m_sequence rather than the map, so the list keeps the order of addition; at() finds
    // each entry because AddOrder puts each od_idx in both.
    for (const auto& odIdx : m_sequence) {
        const Order& o = m_orders.at(odIdx);
        if (!o.listed) continue;
        // Filtering applies only when switched on and the request named a status. With it on, a
        // request for "1" skips an order in "3" and one added with kNoStatus.
        if (m_listOnlyAsked && !askedStatus.empty() && o.status != askedStatus) continue;
        // Example: order 7 of store 2 in state "1" with members "od_hp":"x" is written as
        // {"od_idx":"7","sp_idx":"2","od_status":"1","od_hp":"x"}.
        add("{\"od_idx\":" + Quoted(odIdx) + ",\"sp_idx\":" + Quoted(o.spIdx) +
            StatusMember(o.status) + (o.members.empty() ? "" : ",") + o.members + "}");
    }
    // Raw elements come after all added orders and are never filtered by state or listing.
    for (const auto& raw : m_raw) add(raw);
    return Answer("", ",\"orders\":[" + list + "]");
}

FakeReply FakePlatform::ChangeOrder(const RecordedRequest& request, const char* newStatus) {
    std::lock_guard lock(m_mutex);
    auto it = m_orders.find(request.Query("od_idx"));
    if (it == m_orders.end() || it->second.spIdx != request.Query("sp_idx"))
        return Failure("주문 정보가 없습니다.");
    // No transition rule is kept: any state, cancelled included, is overwritten with the new code,
    // which later list and check answers then report.
    it->second.status = newStatus;
    return Answer("처리되었습니다.");
}

/*
 * Serves the relay's envelope protocol on two FakePeers: a plain one, and a TLS one whose
 * certificate names the hosts of relay_6 and relay_8. Both answer through Answer. Answer reads and
 * records each envelope, then picks the first that applies: a reply queued by Enqueue, a 404 when
 * host, path or scheme do not fit kServers, an OnService handler, or DefaultAnswer. DefaultAnswer
 * checks the agency key against the settings and builds each known service's body. ORDER_CANCEL
 * and SetDeliveryState write m_states, which ORDER_STATE reads. m_mutex guards envelopes, queue,
 * handlers and states.
 */
#include "fakes/fake_relay.h"

#include "core/endpoints.h"
#include "core/settings.h"
#include "fakes/fake_json.h"

namespace {

struct RelayServer {
    const char* role;
    int port;
    const char* path;
};
// `role` names the endpoint host in the settings, `port` picks the peer (443 goes to the TLS one),
// and `path` is the only path that host accepts.
constexpr RelayServer kServers[] = {
    {"relay_1", 80, "/dlvy"},    {"relay_2", 80, "/dlvy"},
    {"relay_3", 80, "/dlvy"},    {"relay_4_5", 80, "/admin/vorlan/VORLAN"},
    {"relay_6", 443, "/vorlan"}, {"relay_7", 18888, "/dlvy"},
    {"relay_8", 443, "/dlvy/"},
};

bool IsTls(const RelayServer& server) {
    return server.port == 443;
}

const RelayServer* ServerOf(const std::string& role) {
    for (const RelayServer& server : kServers)
        if (role == server.role) return &server;
    return nullptr;
}

// Without a break in the loop, the last matching server wins. If two roles resolved to one host,
// hostRole would be the later one. An empty or unknown Host leaves hostRole "".
FakeRelay::Envelope Read(const RecordedRequest& request, bool https) {
    FakeRelay::Envelope e;
    e.request = request;
    e.https = https;
    e.root = ParseJsonBody(request.body);
    const std::string host = HostName(request.Header("Host"));
    for (const RelayServer& server : kServers)
        if (!host.empty() && host == GetEndpointHost(server.role)) e.hostRole = server.role;
    const Json::Value& header = e.root.isObject() ? e.root["header"] : Json::Value::nullSingleton();
    e.agencyKey = JsonStringOf(header, "agency_key");
    e.traceNo = JsonStringOf(header, "trace_no");
    e.serviceCode = JsonStringOf(header, "service_code");
    return e;
}

FakeReply NotFound() {
    FakeReply r;
    r.status = 404;
    return r;
}

}  // namespace

const Json::Value& FakeRelay::Envelope::Body() const {
    return root.isObject() && root["body"].isObject() ? root["body"] : Json::Value::nullSingleton();
}

std::string FakeRelay::Envelope::Member(const std::string& name) const {
    return JsonStringOf(Body(), name);
}

// m_cert is declared before m_tls, so it is issued before m_tls is built from its certificate and
// key files.
FakeRelay::FakeRelay(const TestCa& ca)
    : m_cert(ca.IssueServer("relay", {GetEndpointHost("relay_6"), GetEndpointHost("relay_8")})),
      m_tls({true, m_cert.certFile, m_cert.keyFile}) {
    m_plain.SetDefault([this](const RecordedRequest& r) { return Answer(r, false); });
    m_tls.SetDefault([this](const RecordedRequest& r) { return Answer(r, true); });
}

// Both peers stop here, before the members go, because their default handlers capture `this`.
FakeRelay::~FakeRelay() {
    m_plain.Stop();
    m_tls.Stop();
}

// One entry per element of kServers. For example, relay_6 gives m_tls.ConnectTo(its host, 443),
// and relay_7 gives m_plain.ConnectTo(its host, 18888).
std::string FakeRelay::ConnectTo() const {
    std::string out;
    for (const RelayServer& server : kServers) {
        if (!out.empty()) out += ',';
        out +=
            (IsTls(server) ? m_tls : m_plain).ConnectTo(GetEndpointHost(server.role), server.port);
    }
    return out;
}

void FakeRelay::OnService(const std::string& serviceCode, ServiceHandler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[serviceCode] = std::move(handler);
}

void FakeRelay::HoldAnswers(const std::string& serviceCode, std::shared_ptr<std::atomic<bool>> gate,
                            std::function<void(const Envelope&)> atReceipt) {
    // DefaultAnswer runs before atReceipt, so a cancel's state change is already stored when the
    // test sees the request. Only then is the reply held on the gate.
    OnService(serviceCode, [this, gate, atReceipt](const Envelope& e) {
        FakeReply reply = DefaultAnswer(e);
        if (atReceipt) atReceipt(e);
        reply.HeldUntil(gate);
        return reply;
    });
}

void FakeRelay::Enqueue(FakeReply reply) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(reply));
}

void FakeRelay::SetDeliveryState(const std::string& dlvyCode, Json::Value bodyMembers) {
    std::lock_guard lock(m_mutex);
    m_states[dlvyCode] = std::move(bodyMembers);
}

std::vector<FakeRelay::Envelope> FakeRelay::Envelopes(const std::string& serviceCode) const {
    std::lock_guard lock(m_mutex);
    std::vector<Envelope> out;
    for (const Envelope& e : m_envelopes)
        if (serviceCode.empty() || e.serviceCode == serviceCode) out.push_back(e);
    return out;
}

std::size_t FakeRelay::StateQuestionsAbout(const std::string& dlvyCode) const {
    std::size_t asked = 0;
    // Adds one for each ORDER_STATE envelope whose body names that dlvy_code.
    for (const Envelope& e : Envelopes("ORDER_STATE")) asked += e.Member("dlvy_code") == dlvyCode;
    return asked;
}

FakeRelay::Envelope FakeRelay::LastEnvelope() const {
    std::lock_guard lock(m_mutex);
    return m_envelopes.empty() ? Envelope() : m_envelopes.back();
}

std::string FakeRelay::ReplyText(const std::string& traceNo, const std::string& resCode,
                                 const std::string& resMsg, const Json::Value& body) {
    Json::Value root(Json::objectValue);
    root["header"]["trace_no"] = traceNo;
    root["header"]["res_code"] = resCode;
    root["header"]["res_msg"] = resMsg;
    // A null body leaves "body" out of the reply; any other value, even an empty object, is
    // written.
    if (!body.isNull()) root["body"] = body;
    return WriteJsonLine(root);
}

FakeReply FakeRelay::Reply(const Envelope& request, const std::string& resCode,
                           const std::string& resMsg, const Json::Value& body) {
    return FakeReply::Json(ReplyText(request.traceNo, resCode, resMsg, body));
}

// The envelope is recorded before anything else, so queued replies, 404s and rejected keys still
// show up in Envelopes.
FakeReply FakeRelay::Answer(const RecordedRequest& request, bool https) {
    Envelope e = Read(request, https);
    ServiceHandler handler;
    {
        std::lock_guard lock(m_mutex);
        m_envelopes.push_back(e);
        if (!m_queue.empty()) {
            // Queued replies go out first in, first out, and come before any routing, so even a
            // wrong host or path gets one.
            FakeReply r = m_queue.front();
            m_queue.erase(m_queue.begin());
            return r;
        }
        auto it = m_handlers.find(e.serviceCode);
        if (it != m_handlers.end()) handler = it->second;
    }
    // This runs after the lock is released, and the handler was copied out. DefaultAnswer takes
    // the non-recursive m_mutex again for ORDER_CANCEL and ORDER_STATE, so calling it under the
    // lock would deadlock.
    const RelayServer* server = ServerOf(e.hostRole);
    // Plain HTTP to relay_6's host gets 404 here, and so does "/dlvy" on relay_8's host, which
    // expects "/dlvy/".
    if (!server || request.path != server->path || IsTls(*server) != https) return NotFound();
    if (handler) return handler(e);
    return DefaultAnswer(e);
}

FakeReply FakeRelay::DefaultAnswer(const Envelope& e) {
    const std::string expectedKey =
        GetSetting("relay_keys", e.hostRole == "relay_4_5" ? "second_key" : "main_key");
    // The key is checked before any state changes, so a cancel with a wrong key leaves the
    // delivery as it was.
    if (e.agencyKey != expectedKey) return Reply(e, "1000", "INVALID_AGENCY_KEY", Json::Value());

    Json::Value body(Json::objectValue);
    auto charges = [&] {
        body["distance"] = "1500";
        body["base_charge"] = "3000";
        body["surcharge"] = "500";
    };
    if (e.serviceCode == "ORDER_CHARGE_INFO") {
        charges();
        body["dlvy_accept_state"] = "0";
        body["dlvy_accept_time"] = "10/20/30";
        body["delay"] = "0";
    } else if (e.serviceCode == "ORDER_SUBMIT" || e.serviceCode == "ORDER_CHANGE") {
        body["pos_store_code"] = e.Member("pos_store_code");
        // ORDER_SUBMIT makes up the code from the trace_no: trace_no "42" gives dlvy_code "RLY42".
        body["dlvy_code"] =
            e.serviceCode == "ORDER_SUBMIT" ? "RLY" + e.traceNo : e.Member("dlvy_code");
        charges();
    } else if (e.serviceCode == "ORDER_CANCEL" || e.serviceCode == "ORDER_STATE") {
        body["pos_store_code"] = e.Member("pos_store_code");
        body["dlvy_code"] = e.Member("dlvy_code");
        // The state of the delivery: as set, else a rider's request just received.
        const auto stateOf = [](const Json::Value& set) {
            if (!set.isNull()) return set;
            Json::Value state(Json::objectValue);
            state["dlvy_state"] = "1";
            state["base_charge"] = "3000";
            state["surcharge"] = "500";
            state["paytype"] = "1";
            state["order_price"] = "18000";
            return state;
        };
        std::lock_guard lock(m_mutex);
        // operator[] inserts a null entry for an unseen dlvy_code, which stateOf treats as
        // "nothing set".
        Json::Value& set = m_states[e.Member("dlvy_code")];
        if (e.serviceCode == "ORDER_CANCEL") {
            // Taken: from its receipt on, the delivery is cancelled, whenever the answer goes.
            set = stateOf(set);
            set["dlvy_state"] = "5";
        } else {
            const Json::Value state = stateOf(set);
            // Every stored member is copied into the body. A stored pos_store_code or dlvy_code
            // would overwrite the echoed one.
            for (const std::string& name : state.getMemberNames()) body[name] = state[name];
        }
    } else if (e.serviceCode == "SHOP_LIST_SEARCH") {
        Json::Value list(Json::arrayValue);
        Json::Value& store = list.append(Json::Value(Json::objectValue));
        store["biz_no"] = e.Member("store_info");
        store["store_owner"] = "홍길동";
        store["store_code"] = "RLY-S1";
        store["store_name"] = "골목분식 역삼점";
        store["store_phone"] = "02-555-0101";
        store["mobile"] = "010-5555-0101";
        store["store_addr"] = "서울 강남구 역삼동 123-4";
        store["pos_store_code"] = "";
        store["link_state"] = "N";
        // On relay_4_5's host the array itself is the body; elsewhere it goes under store_list as
        // JSON text.
        if (e.hostRole == "relay_4_5") return Reply(e, "0000", "SUCCESS", list);
        body["store_list"] = WriteJsonLine(list);
    } else if (e.serviceCode == "SHOP_LINK") {
        body["store_code"] = e.Member("store_code");
        body["pos_store_code"] = e.Member("pos_store_code");
        body["link_state"] = "L";
    } else {
        // Reached only once the key matched, so an unknown service with a wrong key still gets
        // "1000".
        return Reply(e, "9999", "UNKNOWN_SERVICE", Json::Value());
    }
    return Reply(e, "0000", "SUCCESS", body);
}

/*
 * Plays Vroong's delivery API for both environments at once. ConnectTo points both hosts at one
 * peer, and Read tells them apart by the Host header. Read also checks the Hmac header against
 * KeyId and Signature, which use the key ids and secrets read from the settings when the fake is
 * constructed. Answer refuses unknown hosts, paths and methods with 404 and bad signatures with
 * 401. It then hands the request to an OnOperation handler or to Default, which keeps deliveries
 * in m_deliveries under m_mutex.
 */
#include "fakes/fake_vroong.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/agency_endpoints.h"
#include "core/settings.h"
#include "fakes/fake_json.h"

namespace {

constexpr char kPathPrefix[] = "/api/delivery/";

FakeReply JsonReply(const Json::Value& root, int status = 200) {
    return FakeReply::Json(WriteJsonLine(root), status);
}

Json::Value Success() {
    Json::Value root(Json::objectValue);
    root["result"] = "SUCCESS";
    return root;
}

}  // namespace

FakeVroong::Request FakeVroong::Read(const RecordedRequest& request) const {
    Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    const std::string host = HostName(request.Header("Host"));
    // When both settings name the same host, the second test wins and the request counts as
    // "test".
    if (!host.empty() && host == GetEndpointHost("vroong")) r.environment = "production";
    if (!host.empty() && host == GetEndpointHost("vroong_test")) r.environment = "test";
    // sizeof counts the terminating NUL, so sizeof kPathPrefix - 1 is the prefix's 14 characters.
    if (request.path.starts_with(kPathPrefix))
        r.operation = request.path.substr(sizeof kPathPrefix - 1);
    // The signature is checked only for a known environment with exactly one Hmac header; no
    // header, two headers or another host leave signatureValid false.
    if (!r.environment.empty() && request.HeaderCount("Hmac") == 1)
        r.signatureValid =
            request.Header("Hmac") ==
            KeyId(r.environment) + ":" + Signature(r.environment, request.path, request.body);
    return r;
}

std::string FakeVroong::Request::Member(const std::string& name) const {
    return JsonStringOf(root, name);
}

// The keys are read once, here, so a setting changed after construction affects neither the check
// nor KeyId and Signature.
FakeVroong::FakeVroong()
    : m_production{GetSetting("keys", "vroong_key_id"), GetSetting("keys", "vroong_secret")},
      m_test{GetSetting("keys", "vroong_test_key_id"), GetSetting("keys", "vroong_test_secret")} {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeVroong::~FakeVroong() {
    m_peer.Stop();
}

std::string FakeVroong::ConnectTo() const {
    // Both hosts lead to the same peer, joined by a comma into one connect_to value.
    return m_peer.ConnectTo(GetEndpointHost("vroong"), kVroongTarget.port) + "," +
           m_peer.ConnectTo(GetEndpointHost("vroong_test"), kVroongTarget.port);
}

void FakeVroong::OnOperation(const std::string& operation, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[operation] = std::move(handler);
}

std::vector<FakeVroong::Request> FakeVroong::Requests(const std::string& operation) const {
    std::vector<Request> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        Request r = Read(request);
        if (operation.empty() || r.operation == operation) out.push_back(std::move(r));
    }
    return out;
}

std::optional<FakeVroong::Delivery> FakeVroong::FindDelivery(const std::string& deliveryId) const {
    std::lock_guard lock(m_mutex);
    auto it = m_deliveries.find(deliveryId);
    if (it == m_deliveries.end()) return std::nullopt;
    return it->second;
}

void FakeVroong::SetDelivery(const std::string& deliveryId, Delivery delivery) {
    std::lock_guard lock(m_mutex);
    m_deliveries[deliveryId] = std::move(delivery);
}

std::string FakeVroong::KeyId(const std::string& environment) const {
    return environment == "test" ? m_test.keyId : m_production.keyId;
}

std::string FakeVroong::Signature(const std::string& environment, const std::string& path,
                                  const std::string& body) const {
    const std::string& secret = environment == "test" ? m_test.secret : m_production.secret;
    // Path "/api/delivery/submit" with body "{}" signs "POST/api/delivery/submit{}". The method in
    // the message is always "POST", whatever was sent.
    const std::string message = "POST" + path + body;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    std::string hex;
    char two[3];
    // SHA-256 gives 32 bytes, each written as two upper-case hex digits, so the result has 64
    // characters; `two` holds the two digits and the NUL that snprintf adds.
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02X", digest[i]);
        hex += two;
    }
    return hex;
}

std::string FakeVroong::ErrorText(const std::string& type, const std::string& code,
                                  const std::string& message) {
    Json::Value root(Json::objectValue);
    root["result"] = "ERROR";
    root["error_type"] = type;
    root["error_code"] = code;
    root["error_message"] = message;
    return WriteJsonLine(root);
}

FakeReply FakeVroong::Answer(const RecordedRequest& request) {
    const Request r = Read(request);
    if (r.environment.empty() || r.operation.empty() || request.method != "POST") {
        FakeReply notFound;
        notFound.status = 404;
        notFound.body = "<html><body>Not Found</body></html>";
        return notFound;
    }
    // The check comes before any handler, so OnOperation handlers see only correctly signed
    // requests.
    if (!r.signatureValid)
        return FakeReply::Json(
            ErrorText("AUTHENTICATION", "INVALID_SIGNATURE", "HMAC 서명이 일치하지 않습니다."),
            401);
    // The handler is copied out under the lock and called after the lock is released, so a handler
    // may call FindDelivery or SetDelivery.
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(r.operation);
        if (it != m_handlers.end()) handler = it->second;
    }
    return handler ? handler(r) : Default(r);
}

FakeReply FakeVroong::Default(const Request& r) {
    const std::string& op = r.operation;
    Json::Value reply = Success();
    // submit_fee keeps nothing and returns before the lock is taken.
    if (op == "submit_fee") {
        reply["base_fee"] = 3000;
        reply["extra_fee"] = 500;
        reply["sum_total"] = 3500;
        reply["pick_up_delay"] = 0;
        reply["min_pickup_offset"] = 10;
        reply["distance"] = 1200;
        reply["branch_code"] = r.Member("branch_code");
        return JsonReply(reply);
    }
    // The lock is held for the rest of Default, so nothing below may call FindDelivery or
    // SetDelivery.
    std::lock_guard lock(m_mutex);
    if (op == "submit") {
        // Ids count up from VR-1, one per submit answered here. The delivery keeps the whole
        // submitted body, with delivery_id and status written over it.
        const std::string id = "VR-" + std::to_string(m_nextDelivery++);
        Json::Value& d = m_deliveries[id].members;
        d = r.root;
        d["delivery_id"] = id;
        d["status"] = "ASSIGNING_AGENT";
        reply["request_id"] = r.Member("request_id");
        reply["delivery_id"] = id;
        return JsonReply(reply);
    }
    // Every other operation needs a kept delivery_id. This is checked before the operation is
    // matched, so an unknown operation with an unknown id gets 400 rather than 404.
    auto it = m_deliveries.find(r.Member("delivery_id"));
    if (it == m_deliveries.end())
        return FakeReply::Json(
            ErrorText("NOT_FOUND", "DELIVERY_NOT_FOUND", "배달 정보를 찾을 수 없습니다."), 400);
    Json::Value& d = it->second.members;
    // copy overwrites only the members the request carries but always answers with the kept value,
    // which is null when the member was never set.
    auto copy = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (r.root.isMember(name)) d[name] = r.root[name];
            reply[name] = d[name];
        }
    };
    if (op == "recipient_phone") {
        copy({"recipient_phone"});
    } else if (op == "submit_dest_address") {
        copy({"dest_address", "dest_address_detail", "dest_address_road",
              "dest_address_detail_road", "dest_lat", "dest_lng"});
        reply["base_fee"] = 3000;
        reply["extra_fee"] = 1000;
        reply["sum_total"] = 4000;
        reply["extra_fee_details"] = "거리할증";
        reply["distance"] = 2100;
    } else if (op == "cargo_payment") {
        copy({"payment_method"});
        // delivery_value is kept as the text sent and answered as a number, "12000" giving 12000;
        // info parses it back the same way.
        d["delivery_value"] = r.Member("delivery_value");
        reply["delivery_value"] = std::atoi(r.Member("delivery_value").c_str());
    } else if (op == "cancel") {
        d["status"] = "CANCELED";
        reply["delivery_id"] = it->first;
        reply["status"] = "CANCELED";
    } else if (op == "info") {
        reply["delivery_id"] = it->first;
        reply["status"] = d["status"];
        // A time never set reads as 0 and an agent member never set as null, so SetDelivery
        // decides what info reports about a rider.
        for (const char* time :
             {"agent_assigned_at", "agent_picked_up_at", "completed_at", "canceled_at"})
            reply[time] = d.isMember(time) ? d[time] : Json::Value(0);
        for (const char* agent : {"agent_name", "agent_phone", "agent_lat", "agent_lng"})
            reply[agent] = d.isMember(agent) ? d[agent] : Json::Value();
        reply["base_fee"] = 3000;
        reply["extra_fee"] = 500;
        reply["payment_method"] = d["payment_method"];
        reply["delivery_value"] = std::atoi(JsonStringOf(d, "delivery_value").c_str());
    } else {
        FakeReply notFound;
        notFound.status = 404;
        return notFound;
    }
    return JsonReply(reply);
}

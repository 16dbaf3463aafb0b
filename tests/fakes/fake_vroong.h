#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// Vroong's delivery API on loopback: both environments ([hosts] vroong and vroong_test of the
// program folder in use), plain HTTP on port 80, every request recorded. Vroong issued each
// environment a key id and a secret, those of the folder's settings when the fake is made
// ([keys] vroong_key_id, vroong_secret, vroong_test_key_id, vroong_test_secret). Each request
// must be signed as Vroong checks it: the line "Hmac: <key id>:<signature>", the key id of the
// environment whose host was asked and the signature the HMAC-SHA256, under that
// environment's secret, of "POST", the path and the body as received, in 64 upper-case hex
// digits (computed here with OpenSSL, apart from the program's own helper). A request that
// fails the check is answered 401 with an "ERROR" body (error_code "INVALID_SIGNATURE").
//
// Signed requests to /api/delivery/<operation> are answered as Vroong would, from the
// deliveries it keeps: "submit_fee" (base_fee 3000, extra_fee 500, sum_total 3500,
// min_pickup_offset 10, distance 1200 and the branch_code sent), "submit" (a new delivery
// "VR-<n>", status "ASSIGNING_AGENT"), "recipient_phone", "submit_dest_address" and
// "cargo_payment" (the change kept and answered), "cancel" (status "CANCELED") and "info"
// (the delivery as kept). A delivery it does not know is HTTP 400 with an "ERROR" body
// (error_code "DELIVERY_NOT_FOUND"). OnOperation replaces the answer of one operation;
// Peer().Enqueue answers the next requests whatever they are.
//
//   FakeVroong vroong;
//   folder.SetSetting("network", "connect_to", vroong.ConnectTo());
class FakeVroong {
  public:
    struct Request {
        RecordedRequest request;
        std::string environment;  // "production", "test", "" for another host
        std::string operation;    // the path after "/api/delivery/"
        bool signatureValid = false;
        Json::Value root;  // the body as JSON, null for none
        std::string Member(const std::string& name) const;
    };
    using Handler = std::function<FakeReply(const Request&)>;

    // A delivery as Vroong keeps it: the members its info answers with.
    struct Delivery {
        Json::Value members;
    };

    FakeVroong();
    ~FakeVroong();
    FakeVroong(const FakeVroong&) = delete;
    FakeVroong& operator=(const FakeVroong&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnOperation(const std::string& operation, Handler handler);
    std::vector<Request> Requests(const std::string& operation = "") const;

    std::optional<Delivery> FindDelivery(const std::string& deliveryId) const;
    void SetDelivery(const std::string& deliveryId, Delivery delivery);

    // The key id and the signature Vroong expects of a body sent to `path` in `environment`
    // ("production" or "test").
    std::string KeyId(const std::string& environment) const;
    std::string Signature(const std::string& environment, const std::string& path,
                          const std::string& body) const;
    // {"result": "ERROR", "error_type", "error_code", "error_message"}.
    static std::string ErrorText(const std::string& type, const std::string& code,
                                 const std::string& message);

  private:
    Request Read(const RecordedRequest& request) const;
    FakeReply Answer(const RecordedRequest& request);
    FakeReply Default(const Request& r);

    struct Issued {
        std::string keyId, secret;
    };
    Issued m_production, m_test;
    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, Delivery> m_deliveries;
    int m_nextDelivery = 1;
};

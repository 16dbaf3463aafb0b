#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"
#include "support/test_ca.h"

// Barogo's open API on loopback: its host from the settings of the program folder in use
// ([hosts] barogo), HTTPS on port 443 with a certificate of the test CA, POST to the root only
// (404 elsewhere). Every request is recorded.
//
//   FakeBarogo barogo(ca);
//   folder.SetSetting("network", "ca_file", ca.CaFile());
//   folder.SetSetting("network", "connect_to", barogo.ConnectTo());
//
// Out of the box every service answers the header {"RES_CODE": "0000", "RES_MSG": "SUCCESS"}
// with the trace number sent, and
// - API_DVRY_CHECK_INFO the body IS_POSSIBLE "Y", DVRY_CHARGE "3500", ORG_CHARGE "3000",
//   ADD_CHARGE "500", DVRY_DISTANCE "1.25";
// - API_DVRY_SHOP_INFO the body USEABLE_CASH "50000", BASE_COOK_TIME "10", ADD_COOK_TIME "5",
//   DVRY_STATUS "원활", ADD_CHARGE "500";
// - API_DVRY_INPUT_ORDER no body;
// - any other service RES_CODE "9999" "UNKNOWN_SERVICE".
// OnService replaces the answer of one service; Peer().Enqueue answers the next requests
// whatever they are.
class FakeBarogo {
  public:
    struct Request {
        RecordedRequest request;
        Json::Value root;  // null when the body was no JSON
        std::string traceNo, serviceCode;
        const Json::Value& Header() const;
        const Json::Value& Body() const;
        // A string member of the body, "" when absent.
        std::string Member(const std::string& name) const;
    };
    using Handler = std::function<FakeReply(const Request&)>;

    explicit FakeBarogo(const TestCa& ca);
    ~FakeBarogo();
    FakeBarogo(const FakeBarogo&) = delete;
    FakeBarogo& operator=(const FakeBarogo&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnService(const std::string& serviceCode, Handler handler);
    // Every request, or those of one service, in the order received.
    std::vector<Request> Requests(const std::string& serviceCode = "") const;

    // {"header": {"RES_CODE", "RES_MSG"}, "body": body}; a null body is left out.
    static std::string ReplyText(const std::string& resCode, const std::string& resMsg,
                                 const Json::Value& body = Json::Value());

  private:
    FakeReply Answer(const RecordedRequest& request);

    TestCa::Issued m_cert;
    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
};

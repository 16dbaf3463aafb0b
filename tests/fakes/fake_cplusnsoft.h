#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// The API of the CPlusNSoft family on loopback: [hosts] cplusnsoft of the program folder in use,
// plain HTTP on port 80, POST "/dvryLink.php" with everything in the query: api_key,
// service_code and param (a JSON object), read decoded. Every request is recorded. The key
// must be the one issued, [keys] cplusnsoft_api_key of the folder's settings when the fake is
// made; another key is ret_code "AUTH_FAIL". Replies are written as PHP writes them: every
// character outside ASCII as a \uXXXX escape.
//
// Services, from the orders it keeps:
// - API_DVRY_ORDER_INFO: ret_dist "2.35", rider_fee "3500", wait_time "20";
// - API_DVRY_ORDER_ADD: a new order "CP<n>" (n from 900001), rider_fee "3500";
// - API_DVRY_ORDER_EDIT and API_DVRY_ORDER_DEL: the order's param replaced, or marked deleted;
//   an order it does not know is ret_code "FAIL".
// Success is ret_code "OK" with ret_msg "정상". OnService replaces the answer of one service;
// Peer().Enqueue answers the next requests whatever they are.
//
//   FakeCPlusNSoft cplusnsoft;
//   folder.SetSetting("network", "connect_to", cplusnsoft.ConnectTo());
class FakeCPlusNSoft {
  public:
    struct Request {
        RecordedRequest request;
        std::string apiKey, serviceCode;
        std::string paramText;                             // the decoded param
        Json::Value param;                                 // as JSON, null when it is none
        std::string Param(const std::string& name) const;  // a string member of param
    };
    using Handler = std::function<FakeReply(const Request&)>;

    struct Order {
        Json::Value param;  // as the last ADD or EDIT sent it
        bool deleted = false;
    };

    FakeCPlusNSoft();
    ~FakeCPlusNSoft();
    FakeCPlusNSoft(const FakeCPlusNSoft&) = delete;
    FakeCPlusNSoft& operator=(const FakeCPlusNSoft&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnService(const std::string& serviceCode, Handler handler);
    std::vector<Request> Requests(const std::string& serviceCode = "") const;
    std::optional<Order> FindOrder(const std::string& orderNo) const;

    // A reply as the API writes it: the members of `root`, non-ASCII escaped as \uXXXX.
    static std::string EscapedText(const Json::Value& root);
    // {"ret_code": code, "ret_msg": message} and the members of `more`, escaped.
    static std::string ReplyText(const std::string& code, const std::string& message,
                                 const Json::Value& more = Json::Value());

  private:
    FakeReply Answer(const RecordedRequest& request);
    FakeReply Default(const Request& r);

    std::string m_apiKey;
    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, Order> m_orders;
    int m_nextOrder = 900001;
};

#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// The CombineNet brand servers on loopback: brands 1 to 7 under their host names from the
// settings of the program folder in use ([hosts] combinenet_1 … combinenet_7), plain HTTP on
// port 33331, POST "/g/vorlanpos/<operation>" ("/g/vorlapos/<operation>" on brand 3's server;
// the other spelling is 404 there). Every request is recorded.
//
//   FakeCombineNet combineNet;
//   folder.SetSetting("network", "connect_to", combineNet.ConnectTo());
//
// Out of the box every operation answers the header {"result_code": "0000", "result_message":
// "SUCCESS"}; "order/info" adds the body {"adminOpen": "Y", "waitTime": "10/20/30", "distance":
// "1200", "baseFee": "3500", "extraFee": "500"}, and "shop/find" the body {"ShopList": [one
// store: "CN-1001" 분식나라, 02-555-0101, 010-5555-0101, 서울 강남구 역삼동 823]}.
// OnOperation replaces the answer of one operation ("order/info", "order/add", "order/edit",
// "order/cancel", "shop/find", "shop/link"); Peer().Enqueue answers the next requests whatever they
// are.
class FakeCombineNet {
  public:
    struct Request {
        RecordedRequest request;
        Json::Value root;  // null when the body was no JSON
        int brand = -1;    // by the Host header; -1 for another host
        std::string operation;
        std::string requestId;
        const Json::Value& Body() const;
        // A string member of the body, "" when absent.
        std::string Member(const std::string& name) const;
    };
    using Handler = std::function<FakeReply(const Request&)>;

    FakeCombineNet();
    ~FakeCombineNet();
    FakeCombineNet(const FakeCombineNet&) = delete;
    FakeCombineNet& operator=(const FakeCombineNet&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnOperation(const std::string& operation, Handler handler);
    // Every request, or those of one operation, in the order received.
    std::vector<Request> Requests(const std::string& operation = "") const;

    // {"header": {"result_code", "result_message"}, "body": body}; a null body is left out.
    static std::string ReplyText(const std::string& resultCode, const std::string& resultMessage,
                                 const Json::Value& body = Json::Value());

  private:
    FakeReply Answer(const RecordedRequest& request);

    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
};

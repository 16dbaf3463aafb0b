#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// MannaPlanet's POS API on loopback: its host from the settings of the program folder in use
// ([hosts] mannaplanet), plain HTTP on port 8080, POST "/pos/v1/pos" (anything else is 404).
// Every answer is {"header": {"TRACE_NO" (the one sent), "RES_CODE", "RES_MSG"}, "body"}; out
// of the box RES_CODE "0000" and RES_MSG "OK", a KEY other than [keys] mannaplanet_key "9001"
// "INVALID_KEY" without body, and by service:
// - CB02_06_V01 (fee): DVRY_AMT 3000, DVRY_EX_CHARGE 500, ST_MIN_READY_TIME 20 and
//   ST_READY_TIME 10, all numbers;
// - CB02_01_V01 and CB02_01_V02 (orders, by in_ACT_TYPE): "1" keeps the order under its
//   in_POS_ORD_CODE and answers DVRY_AMT "3000" (a string); "2" the same for a kept order;
//   "3" cancels a kept order without body; an order never kept is "0012" with the body's
//   ERROR_MSG "주문 정보 없음";
// - CB01_01_V01 (store search): SHOP_LIST with one store whose BIZ_NUM is in_FIND_VAL;
// - CB01_02_V01 (store link): the body's ERROR_MSG "".
// OnService replaces the answer of one service; Peer().Enqueue answers the next requests
// whatever they are.
//
//   FakeMannaPlanet mannaPlanet;
//   folder.SetSetting("network", "connect_to", mannaPlanet.ConnectTo());
class FakeMannaPlanet {
  public:
    struct Request {
        RecordedRequest request;
        Json::Value root;  // null when the body was no JSON
        std::string key, traceNo, serviceCode;
        const Json::Value& Body() const;
        // A string member of the body, "" when absent.
        std::string Member(const std::string& name) const;
    };
    using Handler = std::function<FakeReply(const Request&)>;

    FakeMannaPlanet();
    ~FakeMannaPlanet();
    FakeMannaPlanet(const FakeMannaPlanet&) = delete;
    FakeMannaPlanet& operator=(const FakeMannaPlanet&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnService(const std::string& serviceCode, Handler handler);
    // Every request, or those of one service, in the order received.
    std::vector<Request> Requests(const std::string& serviceCode = "") const;
    bool HasOrder(const std::string& posOrderCode) const;

    // The answer to a request: its trace number, the code and message, and the body (left out
    // when null).
    static std::string ReplyText(const std::string& traceNo, const std::string& resCode,
                                 const std::string& resMsg, const Json::Value& body);
    static FakeReply Reply(const Request& request, const std::string& resCode,
                           const std::string& resMsg, const Json::Value& body = Json::Value());

  private:
    FakeReply Answer(const RecordedRequest& request);
    FakeReply DefaultAnswer(const Request& r);

    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::set<std::string> m_orders;
};

#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"
#include "support/test_ca.h"

// The Beyond vendor's OuterInterfaceJSON service on loopback: its host from the settings of the
// program folder in use ([hosts] beyond), HTTPS with a certificate of the test CA, one port per
// brand (17070 byservice, 17080 rushcall, 17050 dsp, 17030 fooding, 17020 lod), POST
// "/<service>/OuterInterfaceJSON.action". A request on another path, or naming another service
// than its port's, is 404; one without "Authorization: Bearer <[keys] beyond_bearer_token>" is
// 401 with ErrCode "9001"; one whose VenderName is not "vorlan" ErrCode 9002.
//
//   FakeBeyond beyond(ca);
//   folder.SetSetting("network", "ca_file", ca.CaFile());
//   folder.SetSetting("network", "connect_to", beyond.ConnectTo());
//
// Out of the box, ErrCode 0 and ErrMsg "정상" with this "Data":
// - API_DVRY_ORDER_INFO: [{TgDistAll "1.25", TgAmtDefault "3000", StoreExAmtAll "500",
//   CenterDelay "0", ExpectArriveTime "20", CenterState "1"}];
// - API_DVRY_ORDER_ADD, _EDIT, _DEL: [{PosOrderCode: the one sent}]; the vendor keeps the order
//   (state "접수", the PayType and Amount sent; "취소" after _DEL);
// - API_DVRY_ORDER_LIST: [{PosOrderCode, DeliveryStateName, TgAmtDefault "3000", StoreExAmtAll
//   "500", RiderName "null", RiderMobile "null", PayTypeState "P|<PayType>", Amount}] of the
//   kept order; ErrCode 1001 "NOT_FOUND" for one never added;
// - API_DVRY_SHOP_FIND: [one store: StoreCode "BY-2001", StoreBusNum the text searched,
//   StoreCeoName 김분식, StoreName 분식나라, StoreJiBunAddr 서울 강남구 역삼동 823, StorePhone
//   02-555-0101, StoreCeoMobile 010-5555-0101];
// - API_DVRY_SHOP_LINK: no Data;
// - any other method: ErrCode 9999 "UNKNOWN_METHOD".
// OnMethod replaces the answer of a method; Peer().Enqueue answers the next requests whatever
// they are.
class FakeBeyond {
  public:
    struct Request {
        RecordedRequest request;
        Json::Value root;  // null when the body was no JSON
        int port = 0;      // of the Host header
        int brand = -1;    // of the port; -1 for another
        std::string serviceCode, methodName;
        // A string member of the request, "" when absent.
        std::string Member(const std::string& name) const;
    };
    using Handler = std::function<FakeReply(const Request&)>;

    explicit FakeBeyond(const TestCa& ca);
    ~FakeBeyond();
    FakeBeyond(const FakeBeyond&) = delete;
    FakeBeyond& operator=(const FakeBeyond&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnMethod(const std::string& method, Handler handler);
    // Every request, or those of one method, in the order received.
    std::vector<Request> Requests(const std::string& method = "") const;
    // The state name API_DVRY_ORDER_LIST answers for a kept order.
    void SetDeliveryState(const std::string& posOrderCode, const std::string& stateName);

    // {"ErrCode": code, "ErrMsg": message, "Data": data}; a null data is left out.
    static std::string ReplyText(const Json::Value& errCode, const std::string& errMsg,
                                 const Json::Value& data = Json::Value());

    // The answer out of the box, keeping what it keeps; a handler that takes an order and then
    // never answers calls it and hangs.
    FakeReply DefaultAnswer(const Request& r);

  private:
    struct Order {
        std::string state, payType, amount;
    };
    FakeReply Answer(const RecordedRequest& request);

    TestCa::Issued m_cert;
    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, Order> m_orders;
};

#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// Delion's share-call server on loopback: its host from the settings of the program folder in
// use ([hosts] sharecall), plain HTTP on port 13131. It takes a GET to
// "/api/shareCall/quick/<operation>" that carries a JSON body (another method, path or body is
// 404) and keeps the calls registered with it, by shareOrderCode:
// - getCallInfoBeforeRegister.do: adminOpen "Y", adminStatus "원활", waitTime "10/20/30",
//   distance 1200, baseFee 3000, extraFee 500;
// - registerCall.do keeps the call (deliveryStatus -1, the paymentType and paymentPrice sent);
//   updateCall.do changes the payment of a kept call; cancelCall.do sets its deliveryStatus 3;
// - getCallInfo.do: the kept call, deliveryStatus, riderName and riderPhone (null until
//   SetCall says otherwise), baseFee 3000, extraFee 500, paymentType and paymentPrice;
// - findStore.do: one store whose storeBusiNo is the keyword, storeCode "D-" and the keyword;
//   updateStoreCode.do links any code.
// Every answer carries resultCode 0 and resultMessage "성공"; a call never registered is
// resultCode 1 "NOT_FOUND". OnOperation replaces the answer of one operation
// ("registerCall.do"); Peer().Enqueue answers the next requests whatever they are.
//
//   FakeShareCall shareCall;
//   folder.SetSetting("network", "connect_to", shareCall.ConnectTo());
class FakeShareCall {
  public:
    struct Request {
        RecordedRequest request;
        Json::Value root;  // null when the body was no JSON
        std::string operation;
        // A string member of the body, "" when absent.
        std::string Member(const std::string& name) const;
    };
    using Handler = std::function<FakeReply(const Request&)>;
    // A call as the server holds it.
    struct Call {
        std::string shareStoreCode;
        int deliveryStatus = -1;
        Json::Value riderName, riderPhone;  // null: no rider yet
        int paymentType = 0;
        int paymentPrice = 0;
    };

    FakeShareCall();
    ~FakeShareCall();
    FakeShareCall(const FakeShareCall&) = delete;
    FakeShareCall& operator=(const FakeShareCall&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnOperation(const std::string& operation, Handler handler);
    // Every request, or those of one operation, in the order received.
    std::vector<Request> Requests(const std::string& operation = "") const;

    void SetCall(const std::string& shareOrderCode, Call call);
    bool FindCall(const std::string& shareOrderCode, Call& call) const;

    // {"resultCode": code, "resultMessage": message} and the members of `members`.
    static std::string ReplyText(int resultCode, const std::string& resultMessage,
                                 const Json::Value& members = Json::Value());

  private:
    FakeReply Answer(const RecordedRequest& request);
    FakeReply DefaultAnswer(const Request& r);

    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, Call> m_calls;
};

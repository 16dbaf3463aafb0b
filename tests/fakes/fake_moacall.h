#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// The maker's relay for Moacall on loopback: its host from the settings of the program folder
// in use ([hosts] moacall_relay), plain HTTP on port 48088, POST "/zentoba" (anything else is
// 404). Out of the box every task answers the header {"result_code": "0000", "result_message":
// "SUCCESS"}, a partner_code other than "I|MOAZENT" "9001" "INVALID_PARTNER", an unknown task
// "9999", and
// - ORDER_FEE adds the body: res_moacall_code (the code sent), res_store_deposit "50000",
//   res_charge_info "기본요금", res_pickup_limit "10", res_fee_method "1",
//   res_delivery_distance "1.5", res_delivery_fee "4000", res_manage_fee "200",
//   res_extra_distance "500" and the other eight res_extra_* "0";
// - STORE_SEARCH: res_moacall_store with one store whose arr_biz_num is the number asked,
//   arr_moacall_code "MC" and that number;
// - STORE_LINK: res_store_code, the req_store_code sent.
// The status callbacks ("/moacall_cb") are the maker's status store (FakeDeliveryStatusServer).
// OnTask replaces the answer of one task; Peer().Enqueue answers the next requests whatever they
// are.
//
//   FakeMoacall moacall;
//   folder.SetSetting("network", "connect_to", moacall.ConnectTo());
class FakeMoacall {
  public:
    struct Request {
        RecordedRequest request;
        Json::Value root;  // null when the body was no JSON
        std::string partnerCode, taskCode;
        const Json::Value& Body() const;
        // A string member of the body, "" when absent.
        std::string Member(const std::string& name) const;
    };
    using Handler = std::function<FakeReply(const Request&)>;

    FakeMoacall();
    ~FakeMoacall();
    FakeMoacall(const FakeMoacall&) = delete;
    FakeMoacall& operator=(const FakeMoacall&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnTask(const std::string& taskCode, Handler handler);
    // Every request, or those of one task, in the order received.
    std::vector<Request> Requests(const std::string& taskCode = "") const;

    // {"header": {"result_code", "result_message"}, "body": body}; a null body is left out.
    static std::string ReplyText(const std::string& resultCode, const std::string& resultMessage,
                                 const Json::Value& body = Json::Value());

  private:
    FakeReply Answer(const RecordedRequest& request);

    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
};

#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// The Daligo platform on loopback: its five hosts from the settings of the program folder in
// use ([hosts] daligo_1 … daligo_5), plain HTTP on port 80 (9899 for daligo_4, 9800 for
// daligo_5), POST of a JSON body whose "auth_key" names the brand ([daligo_keys] brand_1 …
// brand_8). Each host knows its brands and its path form: "/v1/<op>/" on daligo_1 (brands
// 1-3), "/v1/<op>" on daligo_2 (4) and daligo_3 (5), "/<op>/" on daligo_4 (6) and daligo_5
// (7, 8); another path is 404, a key of no brand of the host [{"ret_cd": 9001}].
//
//   FakeDaligo daligo;
//   folder.SetSetting("network", "connect_to", daligo.ConnectTo());
//
// Out of the box it answers one result object in an array, ret_cd 0 and ret_msg "정상":
// - costinfo: the store_id sent, is_run "Y", order_cost 3500, pick_lst "10/20/30", run_status
//   "원활", distance 1200;
// - ordernew: a new order_id (5001, 5002, …), order_num 1, date_call, order_cost 3500, ext_num 0;
//   the platform keeps the order (state "접수", the pay type and amount sent);
// - orderedit, ordercancel ("취소" then): the order_id sent; ret_cd 2 for one it does not know;
// - orderstate: the kept order in full (rider "김기사" once assigned); ret_cd 2 for none;
// - storefind: one store: store_num "D-301", store_nm 분식나라, store_tel 02-555-0101, store_addr
//   서울 강남구 역삼동 823;
// - storereg: the result object alone.
// OnOperation replaces the answer of one operation; Peer().Enqueue answers the next requests
// whatever they are.
class FakeDaligo {
  public:
    struct Request {
        RecordedRequest request;
        Json::Value root;  // null when the body was no JSON
        std::string hostRole;
        int port = 0;
        int brand = -1;  // by host and auth key; -1 when they do not match
        std::string operation;
        // A string member of the request, "" when absent.
        std::string Member(const std::string& name) const;
    };
    using Handler = std::function<FakeReply(const Request&)>;

    FakeDaligo();
    ~FakeDaligo();
    FakeDaligo(const FakeDaligo&) = delete;
    FakeDaligo& operator=(const FakeDaligo&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnOperation(const std::string& operation, Handler handler);
    std::vector<Request> Requests(const std::string& operation = "") const;
    // The state name orderstate answers for a kept order ("배차", "픽업", "완료", …).
    void SetOrderState(int orderId, const std::string& state);

    // [{"ret_cd": code, "ret_msg": message, members…}].
    static std::string ReplyText(int retCd, const std::string& retMsg,
                                 const Json::Value& members = Json::Value());

  private:
    struct Order {
        std::string storeId, state, payType, payAmount;
    };
    FakeReply Answer(const RecordedRequest& request);
    FakeReply DefaultAnswer(const Request& r);

    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::map<int, Order> m_orders;
    int m_nextOrderId = 5001;
};

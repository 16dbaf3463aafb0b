#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_peer.h"

// Roadvoy's POS API on loopback: [hosts] roadvoy of the program folder in use, plain HTTP on
// port 80, every request recorded. It keeps what the program creates:
// - GET  /v1/vorlan/shop/<shop>/order/info?TARGET_…      "info": the fee, as kFeeReply;
// - POST /v1/vorlan/shop/<shop>/order/<code>             "submit": a new order (status 2); an
//   order code the shop has already used is refused with RET_CODE 1001;
// - PUT  the same path                                   "modify": the order's body replaced;
// - DELETE the same path                                 "cancel": the order's status 64;
// - GET  /v1/vorlan/shop/<shop>/order/detail/<code>      "detail": the order as Roadvoy
//   types it (amounts, wait time, status and price as strings, the pay method and the
//   distances as numbers, the rider once one is set);
// - GET  /v1/vorlan/franchise/<business number>          "franchise": RET_FRANCHISES of that
//   number (an empty array for none);
// - POST /v1/vorlan/link/                                "link": the link kept.
// An order or shop unknown to it is RET_CODE 1002; any other request 404. Path parts and
// query values are read decoded. OnOperation replaces the answer of one operation;
// Peer().Enqueue answers the next requests whatever they are.
//
//   FakeRoadvoy roadvoy;
//   folder.SetSetting("network", "connect_to", roadvoy.ConnectTo());
class FakeRoadvoy {
  public:
    static constexpr char kFeeReply[] =
        R"({"RET_CODE":0,"RET_MSG":"성공","RET_CHARGE":3000,"RET_DIST":1200,"RET_PRICE":3500,)"
        R"("RET_ADD_PRICE":500,"RET_WAIT_TIME":10,"RET_STATUS":"원활","RET_OPEN":"Y"})";

    struct Request {
        RecordedRequest request;
        std::string operation;                 // as listed above; "" for a request of no operation
        std::string shopId, orderCode, bizNo;  // decoded path parts
        Json::Value root;                      // the body as JSON, null for none
        std::string Query(const std::string& name) const;   // decoded
        std::string Member(const std::string& name) const;  // a string member of the body
    };
    using Handler = std::function<FakeReply(const Request&)>;

    // An order as the shop has it.
    struct Order {
        Json::Value body;  // as the last submit or modify sent it
        int status = 2;    // 2 new, 8 assigned, 16 picked up, 32 done, 64 cancelled
        std::string riderName, riderPhone;
    };

    FakeRoadvoy();
    ~FakeRoadvoy();
    FakeRoadvoy(const FakeRoadvoy&) = delete;
    FakeRoadvoy& operator=(const FakeRoadvoy&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnOperation(const std::string& operation, Handler handler);
    std::vector<Request> Requests(const std::string& operation = "") const;

    void AddFranchise(const std::string& bizNo, const Json::Value& franchise);
    std::optional<Order> FindOrder(const std::string& shopId, const std::string& orderCode) const;
    void SetOrder(const std::string& shopId, const std::string& orderCode, Order order);
    // (TEAM_CODE, LINK_SHOP_CODE) of every link, in the order made.
    std::vector<std::pair<std::string, std::string>> Links() const;

    // {"RET_CODE": code, "RET_MSG": message} and the members of `more`.
    static std::string ReplyText(int code, const std::string& message,
                                 const Json::Value& more = Json::Value());

  private:
    FakeReply Answer(const RecordedRequest& request);
    FakeReply Default(const Request& r);

    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, Json::Value> m_franchises;
    std::map<std::pair<std::string, std::string>, Order> m_orders;
    std::vector<std::pair<std::string, std::string>> m_links;
};

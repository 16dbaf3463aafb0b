#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// Modoocall's API on loopback: [hosts] modoocall of the program folder in use, plain HTTP on
// port 80, every request recorded. A request must carry "auth-key" with a store's key (any
// non-empty key until SetAuthKeys names them); otherwise HTTP 401. It keeps what it is sent:
// - GET  /ext/price/<address>           "price": basePrice 3000, premiumPrice 500, readyTimes
//                                       [10, 20, 30], deliveryStatus "원활", distance 1200;
// - POST /ext/order (form)              "order": a new order, orderNid from 123456 on, statCd 1;
// - POST /ext/cancelOrder/<orderNid>    "cancel": the order's statCd 3 (cancelled);
// - GET  /ext/order/<orderNid>          "query": statCd, deliveryPrice 4500, storePremiumPrice
//                                       500, the rider once set, payType and price as ordered.
// An order it does not know is HTTP 404 with an error body; any other request 404. Path
// parts and form values are read decoded. OnOperation replaces the answer of one operation;
// Peer().Enqueue answers the next requests whatever they are.
//
//   FakeModoocall modoocall;
//   folder.SetSetting("network", "connect_to", modoocall.ConnectTo());
class FakeModoocall {
  public:
    struct Request {
        RecordedRequest request;
        std::string operation;  // "price", "order", "cancel", "query"; "" for another request
        std::string pathValue;  // the decoded address or order number after the path
        std::string authKey;
        std::string Form(const std::string& name) const;  // a decoded value of the form body
    };
    using Handler = std::function<FakeReply(const Request&)>;

    struct Order {
        std::string authKey;
        std::map<std::string, std::string> form;  // decoded, as ordered
        int statCd = 1;
        std::string riderName, riderPhone;
    };

    FakeModoocall();
    ~FakeModoocall();
    FakeModoocall(const FakeModoocall&) = delete;
    FakeModoocall& operator=(const FakeModoocall&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void SetAuthKeys(std::set<std::string> keys);
    void OnOperation(const std::string& operation, Handler handler);
    std::vector<Request> Requests(const std::string& operation = "") const;

    std::optional<Order> FindOrder(const std::string& orderNid) const;
    void SetOrder(const std::string& orderNid, Order order);

  private:
    FakeReply Answer(const RecordedRequest& request);
    FakeReply Default(const Request& r);

    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::set<std::string> m_authKeys;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, Order> m_orders;
    int m_nextOrder = 123456;
};

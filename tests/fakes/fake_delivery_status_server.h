#pragma once
#include <json/value.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_peer.h"

// The maker's delivery-status server on loopback: its host from the settings of the program
// folder in use ([hosts] delivery_status), plain HTTP on the port of each calling family
// (48086 CPlusNSoft, 48087 Barogo, 48088 Moacall, 48089 CombineNet, 48090 MannaPlanet). It keeps
// what the clients register and answers the status reads from it:
// - POST "/set_dvry_status": posStoreCode and posOrderCode name the delivery; a non-empty
//   stateCode, realPaymentType, realPaymentAmount, riderName and riderTel are kept; the answer
//   is the header {"result_code": "0000", "result_message": "SUCCESS"};
// - POST "/get_dvry_status": that header and the body {stateCode, payType, price, riderName,
//   riderTel} of the delivery; "1001" "NOT_FOUND" without body for one never registered.
// - on the CPlusNSoft port, POST "/dvry_status_usrid": an order registered by its app_type and
//   order_no with the members sent, answered {"ret_code": "OK", "res_msg": "SUCCESS"}; POST
//   "/order_status": {"res_code": "0", "res_msg": "SUCCESS"} and the order's members as
//   registered (or as a test set them), "1" "NOT_FOUND" for one never registered.
// - on Barogo's port 48087, Barogo's registration (BarogoOrder):
//   POST "/": API_DVRY_ALLOC_INFO keeps the ORDER_CODE of the SHOP_CODE with action kind "0",
//   API_DVRY_STATUS its DVRY_STATUS_CODE and PAY_CARD, PAY_CASH, PAY_BANK; the answer is the
//   header {"res_code": "0000", "res_msg": "SUCCESS"} ("9999" for another service);
//   POST "/order_status": the flat reply res_code "0000", res_msg, order_code, shop_code and the
//   order's members (dvry_amt "3000" unless set); "1001" "NOT_FOUND" for one never registered.
// - on the Moacall port, POST "/moacall_cb" with the envelope {"header": {"partner_code",
//   "task_code"}, "body": {"req_moacall_code", "req_order_code"}}: DELIVERY_STATUS_SUBMIT
//   registers the delivery (stateCode "1"), DELIVERY_STATUS_CB answers its callback (every
//   req_* member a string: req_delivery_status the stateCode, req_status_date, req_rider_name,
//   req_rider_phone, req_order_amount the amount, req_pay_method the paymentType, the card
//   members empty), DELIVERY_STATUS_CANCEL withdraws it; each with the header {"result_code":
//   "0000", "result_message": "SUCCESS"}, or "1001" "NOT_FOUND" for one never registered;
// - on the MannaPlanet port the same two paths take MannaPlanet's envelope ({"header":
//   {"KEY", "TRACE_NO", …}, "body": {"in_POS_SHOP_CODE", "in_POS_ORD_CODE", …}}) and answer
//   with its header {"TRACE_NO" (the one sent), "RES_CODE": "0000", "RES_MSG": "SUCCESS"}:
//   "/set_dvry_status" keeps in_ORD_STATUS, in_ORD_NO, in_CHARGE_TYPE, in_PAY_TYPE and
//   in_PAY_AMT; "/get_dvry_status" answers the body in_POS_SHOP_CODE, in_POS_ORD_CODE,
//   in_ORD_STATUS, in_ORD_NO (a number when it is digits), in_CTH_WK_NAME, in_CTH_WK_TEL,
//   in_DVRY_AMT and in_DVRY_EX_CHARGE (numbers), in_CHARGE_TYPE, in_PAY_TYPE and in_ORD_AMT (a
//   number), or "1001" "NOT_FOUND" without body for one never registered.
// Every other request is 404 until a test routes it (Peer().Route); Peer().Enqueue answers the
// next requests whatever they are.
//
//   FakeDeliveryStatusServer statusServer;
//   folder.SetSetting("network", "connect_to", statusServer.ConnectTo());
class FakeDeliveryStatusServer {
  public:
    struct Request {
        RecordedRequest request;
        Json::Value root;  // null when the body was no JSON
        int port = 0;      // of the Host header
        const Json::Value& Body() const;
        // A string member of the body, "" when absent.
        std::string Member(const std::string& name) const;
    };
    // A delivery as the server holds it (what an agency reported, or a client registered).
    struct Delivery {
        std::string stateCode, paymentType, amount, riderName, riderTel;
        // What MannaPlanet's and Moacall's status reads carry besides.
        std::string chargeType = {}, orderNo = {}, fee = {}, statusDate = {};
    };

    FakeDeliveryStatusServer();
    ~FakeDeliveryStatusServer();
    FakeDeliveryStatusServer(const FakeDeliveryStatusServer&) = delete;
    FakeDeliveryStatusServer& operator=(const FakeDeliveryStatusServer&) = delete;

    // connect_to entries of every family port.
    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    // A Barogo order as the registration left it and the status search reads it.
    struct BarogoOrder {
        std::string cthDate, riderTel, actionKind, statusCode, payCard, payBank, payCash;
        std::string amount = "3000";
    };

    void SetDelivery(const std::string& storeCode, const std::string& orderCode, Delivery delivery);
    std::optional<Delivery> FindDelivery(const std::string& storeCode,
                                         const std::string& orderCode) const;

    // A CPlusNSoft order as registered: its members by name (user_id, order_status,
    // rider_name, rider_tel, pay_method, price, fee_rider, dlv_date …).
    using Registration = std::map<std::string, std::string>;
    void SetRegistration(const std::string& appType, const std::string& orderNo,
                         Registration registration);
    std::optional<Registration> FindRegistration(const std::string& appType,
                                                 const std::string& orderNo) const;
    void SetBarogoOrder(const std::string& shopCode, const std::string& orderCode,
                        BarogoOrder order);
    std::optional<BarogoOrder> FindBarogoOrder(const std::string& shopCode,
                                               const std::string& orderCode) const;

    // Every request, or those of one path, in the order received.
    std::vector<Request> Requests(const std::string& path = "") const;

  private:
    FakeReply Answer(const RecordedRequest& request);
    FakeReply AnswerBarogo(const Request& request);
    FakeReply AnswerMoacall(const Request& r);
    FakeReply AnswerMannaPlanet(const Request& r);

    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, Delivery> m_deliveries;
    std::map<std::pair<std::string, std::string>, Registration> m_registrations;
    std::map<std::pair<std::string, std::string>, BarogoOrder> m_barogoOrders;
};

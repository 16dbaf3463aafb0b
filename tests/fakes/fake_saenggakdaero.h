#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// The Saenggakdaero agency on loopback: its host from the settings of the program folder in
// use ([hosts] saenggakdaero), plain HTTP on port 80, POST "/BrundellApi/orders" only (404
// elsewhere). Every request is recorded with its envelope read.
//
//   FakeSaenggakdaero saenggakdaero;
//   folder.SetSetting("network", "connect_to", saenggakdaero.ConnectTo());
//
// Out of the box it answers as the agency does when all is well: the header {"RES_CODE":
// "0000", "RES_MSG": "정상처리"}, and
// - a KEY other than [keys] saenggakdaero_key: RES_CODE "9001" "INVALID_KEY", no body;
// - API_DVRY_INPUT_ORDER: no body; the order is kept under in_ORDER_CODE, received ("1") for
//   kinds 1 and 2, cancelled ("5") for kind 3;
// - API_DVRY_ORDER_DETAIL: DATA_LIST as the agency sends it, the text of an array, with the
//   order's row (DVRY_STATUS_CODE as kept, RIDER_NAME "", CTH_WK_TEL "", and the numbers
//   DVRY_AMT 3000, PAY_CASH, PAY_CARD, PAY_BANK by the order's in_PAY_GBN) or the members of
//   SetOrderRow; "[]" for an order never sent;
// - API_DVRY_NAVI_DIST: DISTANCE "2150", LINEAL_DISTANCE "1500";
// - API_DVRY_DIST_AMT: BASIC_AMT "3000", EXTRA_AMT "500";
// - API_DVRY_SHOP_RECEIPT_STATUS: NEW_CENTER_ACCEPT_DELAY_TIME "5", NEW_ACCEPT_STATE_TIME
//   "10,20,30", NEW_ACCEPT_STATE "접수원활";
// - API_DVRY_API_SHOP_INFO: DATA_LIST, the text of an array, with the rows of AddShop for the
//   business number in_SHOP_NAME ("[]" for none);
// - API_DVRY_SHOP_CODE_LINK: no body;
// - any other service: RES_CODE "9999" without body.
// OnService replaces the answer of one service; Peer().Enqueue answers the next requests
// whatever they are.
class FakeSaenggakdaero {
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

    FakeSaenggakdaero();
    ~FakeSaenggakdaero();
    FakeSaenggakdaero(const FakeSaenggakdaero&) = delete;
    FakeSaenggakdaero& operator=(const FakeSaenggakdaero&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnService(const std::string& serviceCode, Handler handler);
    // The row the order detail gives for the order (its members as the agency writes them).
    void SetOrderRow(const std::string& orderCode, Json::Value row);
    // A store of the agency's register under a business number.
    void AddShop(const std::string& bizNo, Json::Value row);

    // Every request, or those of one service, in the order received.
    std::vector<Request> Requests(const std::string& serviceCode = "") const;

    // {"header": {"RES_CODE", "RES_MSG"}, "body": body}; a null body is left out.
    static std::string ReplyText(const std::string& resCode, const std::string& resMsg,
                                 const Json::Value& body = Json::Value());
    // A body whose DATA_LIST is the text of `list`, as the agency quotes its lists.
    static Json::Value QuotedList(const Json::Value& list);

  private:
    FakeReply Answer(const RecordedRequest& request);

    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, Json::Value> m_orders;  // in_ORDER_CODE -> its row
    std::multimap<std::string, Json::Value> m_shops;
};

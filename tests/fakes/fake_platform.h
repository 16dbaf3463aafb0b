#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// The ordering platform's web API on loopback: the order list, the order check and the three
// order changes (ok, delivery complete, cancel), answered from scripted orders and their
// states the way the platform answers them. Point the client at it with
//     folder.SetSetting("network", "connect_to", platform.ConnectTo());
// (after the TempProgramFolder exists: the host comes from its settings).
//
// Every answer is {"result":"ok","result_text":..., data} unless the request's AccessID and
// AccessToken differ from the account set with SetAccount ({"result":"fail", ...,
// "access_error":"Y"}) or a reply was scripted for the path with SetReply.
class FakePlatform {
  public:
    static constexpr char kOrderListPath[] = "/app/czt041_order_list_all_v2.php";
    static constexpr char kOrderCheckPath[] = "/app/czt059_order_check.php";
    static constexpr char kOrderOkPath[] = "/app/czt043_order_ok.php";
    static constexpr char kOrderCompletePath[] = "/app/czt044_order_delevery_complete.php";
    static constexpr char kOrderCancelPath[] = "/app/czt045_order_cancel.php";
    static constexpr char kMemberInfoPath[] = "/app/czt008_get_member_info.php";
    static constexpr char kShopListPath[] = "/app/czt023_shop_list.php";
    static constexpr char kSaleStatusPath[] = "/app/czt056_sale_status.php";
    static constexpr char kSaleStatusChangePath[] = "/app/czt056_sale_status_change.php";

    static constexpr char kNoStatus[] = "<no od_status>";

    FakePlatform();

    FakePeer& Peer() { return m_peer; }
    // The connect_to entry that sends the platform's web host ([hosts] platform_web) here.
    std::string ConnectTo() const;

    // The only credentials accepted; none set: any.
    void SetAccount(const std::string& accessId, const std::string& accessToken);

    // An order of store spIdx in platform state status ("1"/"2" new, "3" accepted,
    // "4" completed, "5" cancelled; kNoStatus: the list and the check carry no od_status at
    // all). members: further members as JSON text without braces,
    // e.g. R"("od_hp":"010-1234-5678","goods":[...])". The list shows it with its current
    // state until it is unlisted.
    void AddOrder(const std::string& odIdx, const std::string& spIdx, const std::string& status,
                  const std::string& members = "");
    // An element of "orders" exactly as given (any JSON value), listed after the others.
    void AddRawOrder(const std::string& elementText);
    void Unlist(const std::string& odIdx);
    // As the real platform answers: the order list holds only the orders in the state the
    // request's od_status asks for (the programs ask for "1"). Off by default: the tests list
    // every order with its state, to see what the programs make of each.
    void ListOnlyAskedStatus(bool on);
    void SetStatus(const std::string& odIdx, const std::string& status);
    std::string Status(const std::string& odIdx) const;

    // The account's member record ("mb_saupja", "mb_name").
    void SetMember(const std::string& bizNo, const std::string& name);
    // A store of the account, listed by the store list with its "sp_idx", "sp_name_category"
    // and further members (JSON text without braces), and by the sale status with "sp_name",
    // "sp_idx" and its state ("PAUSE" until changed). A state change sets every store it
    // names to the requested state.
    void AddShop(const std::string& spIdx, const std::string& name,
                 const std::string& members = "");
    void SetShopState(const std::string& spIdx, const std::string& state);
    std::string ShopState(const std::string& spIdx) const;

    // Answers every request to path with reply instead, until cleared.
    void SetReply(const std::string& path, FakeReply reply);
    void ClearReply(const std::string& path);
    // The platform refusing the requests to path: {"result":"fail","result_text":text}.
    void Refuse(const std::string& path, const std::string& resultText);

    // Called with every request as it arrives, before it is answered (on the peer's thread).
    void SetObserver(std::function<void(const RecordedRequest&)> observer);

    // The requests received, all or those to one path, in order.
    std::vector<RecordedRequest> Requests(const std::string& path = "") const;
    // How many requests to the path asked about the order (its "od_idx").
    std::size_t RequestsAbout(const std::string& path, const std::string& odIdx) const;

  private:
    struct Order {
        std::string spIdx, status, members;
        bool listed = true;
    };
    FakeReply Handle(const RecordedRequest& request);
    FakeReply OrderList(const std::string& askedStatus);
    FakeReply ChangeOrder(const RecordedRequest& request, const char* newStatus);
    // The member record, store list, sale status and its change; false for other paths.
    bool HandleStores(const RecordedRequest& request, FakeReply& reply);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_sequence;  // od_idx in the order added
    std::map<std::string, Order> m_orders;
    std::vector<std::string> m_raw;
    struct Shop {
        std::string spIdx, name, members, state = "PAUSE";
    };
    std::vector<Shop> m_shops;
    std::string m_bizNo, m_memberName;
    bool m_listOnlyAsked = false;
    std::map<std::string, FakeReply> m_scripted;
    std::string m_accessId, m_accessToken;
    std::function<void(const RecordedRequest&)> m_observer;
    FakePeer m_peer;
};

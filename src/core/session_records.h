#pragma once
#include <map>
#include <memory>
#include <string>

#include "core/order_record.h"

// The signed-in account, one linked delivery agency and one delivery row: plain values whose
// copies are independent of their source.

struct OrderChangeRequest;  // platform/

// The signed-in account and, through its methods, the ordering-platform client.
//
// The account's fields are all this layer knows: the data-access functions below the platform
// take a copy of the account by value, so the type lives here. The platform calls are member
// functions because every one of them works on the account's AccessID and AccessToken; they
// are only declared here and defined in src/platform/ (link zentoba_platform to use them). A
// further platform call is added as one more declaration below.
struct CZentoba {
    std::string user_key;  // member id as the account row stores it (AES hex); the user folder
    std::string ID;        // member id, decrypted
    std::string PW;        // password, decrypted (the logout sends it)
    std::string AccessID;
    std::string AccessToken;
    std::string mb_idx;
    std::string cert_key;  // key for the maker's platform server; that server may renew it
    int auto_login = 0;    // 1: the launcher signs in by itself; 0 after a logout
    std::string login_datetime;
    // 1 when AccessID, AccessToken, mb_idx, auto_login or cert_key changed and must be written
    // back to account.mdb; the account update writes only then and clears it.
    int auth_dirty = 0;

    // ---- Ordering-platform client (src/platform/) ----
    [[nodiscard]] int GetZentobaOrders();
    [[nodiscard]] int GetZentobaOrdersStatus();
    // One open order's state at the platform, asked and applied to the open order as the
    // status pass does it for each (its ticket once, when the platform has it accepted): what
    // an order change whose reply was not read leaves to find out. 0 with the platform's status
    // code in `status` ("2" new, "3" accepted, "4" completed, "5" cancelled); else the failure,
    // named in `reply` (RESULT_CODE, MESSAGE): the runner's network code when the exchange
    // ended without a reply to read (also the result then), -1 for a reply that names no
    // state, the platform's refusal.
    [[nodiscard]] int GetZentobaOrderStatus(const OrderRecord& order, std::string& status,
                                            std::string& reply);
    [[nodiscard]] int SetZentobaOrderChange(OrderChangeRequest& request, std::string& reply);
    [[nodiscard]] int GetZentobaStores();
    [[nodiscard]] int GetZentobaStoreState();
    [[nodiscard]] int ChangeZentobaStoreState(int selling, std::string& reply);
    // The same change; exchangeCode receives what the exchange brought when no reply was read
    // as the platform's answer: the runner's network code, the status the server sent for a
    // reply other than HTTP 200 (ExchangeCodeOf, core/http.h: a 404 as 404, a gateway's page as
    // 502), or kZentobaUnreadable (-1) for a reply that could not be read (empty, no JSON object,
    // a member of the wrong type); 0 for a reply that decides (taken or refused). The reply text
    // is then as the change leaves it after a failed exchange. The window decides with it
    // (LeavesOutcomeUnknown, core/http.h) whether the platform may have taken the change, and
    // the box names it.
    [[nodiscard]] int SetZentobaOrderChange(OrderChangeRequest& request, std::string& reply,
                                            int& exchangeCode);
    // The store state's change; exchangeCode receives what the exchange brought when no reply
    // decided, as SetZentobaOrderChange gives it: the runner's network code, the status of a
    // reply other than HTTP 200 (whatever its body says), -1 for a reply with HTTP 200 that could
    // not be read; 0 for one that decides (taken, or refused in the platform's words). The
    // window tells a change the platform may have taken (LeavesOutcomeUnknown) from one it
    // refused or never got by it.
    [[nodiscard]] int ChangeZentobaStoreState(int selling, std::string& reply,
                                              int& exchangeCode);
    int SetVorlanOrderChange(ReportMap* reportMap);
    // Tells the platform that this device signs out (member id, password, device id). The
    // runner's result, or the platform's refusal; the program ends whatever it is.
    int ZentobaLogout() const;
};

// One delivery agency linked to a store (link state "L"), as loaded from comp_dlvy_view.
// It holds only the view's fields that something fills or reads.
struct AgencyInfo {
    std::string shop_phone;   // the store's phone as registered for the agency
    std::string agency_code;  // key of the agency map; begins with the agency's brand name
    std::string agency_nick;
    std::string agency_name;  // matched against the canonical agency names
    std::string link_code;    // the store's code at the agency
    std::string deposit;
    std::string reception_status;
    std::string pickup_times;
    std::string delay;
    std::string jibun_addr1;
    std::string jibun_addr2;
    std::string jibun_addr3;
    std::string jibun_addr4;
    std::string jibun_addr_num;
    std::string road_addr;
    std::string road_addr_num;
    std::string addr_detail;
    std::string gps_lan;  // store longitude
    std::string gps_lat;  // store latitude
};

// The main window's linked agencies: key agency_code (plain byte order), several entries per
// code (the same agency linked by several stores, newest link first); owns its records.
using AgencyMap = std::multimap<std::string, std::unique_ptr<AgencyInfo>>;

// One row of s_delivery as the delivery screens and dispatchers pass it; every field is one of
// the row's columns.
struct DeliveryRecord {
    int dlvy_id = -1;  // -1: unknown; the update then finds the row by link and delivery code
    std::string agc_nm;
    std::string agc_nick;
    std::string agc_code;
    std::string agc_link_code;
    std::string dlvy_code;
    std::string dlvy_req_msg;      // the request message as AES-256 hex
    std::string dlvy_status;       // as OrderDeliveryPart::dlvy_status
    std::string get_zentoba_addr;  // as OrderDeliveryPart's: the address edit writes them
    std::string get_zentoba_road;
    std::string jibun_addr1;
    std::string jibun_addr2;
    std::string jibun_addr3;
    std::string jibun_addr4;
    std::string jibun_addr_num;
    std::string road_addr;
    std::string road_addr_num;
    std::string addr_detail;
    std::string gps_lat;
    std::string gps_lan;
    std::string distance;
    std::string reserve_time;
    std::string prepare_time;
    std::string cust_phone;
    std::string order_total_price;
    std::string prepaid_total_price;
    std::string cash_total_price;
    std::string card_total_price;
    std::string dlvy_base_charge;
    std::string dlvy_surcharge;
    std::string rider_nm;
    std::string rider_phone;
    std::string dlvy_submit_datetime;
    std::string dlvy_dispatch_datetime;
    std::string dlvy_pickup_datetime;
    std::string dlvy_cplt_datetime;
    std::string dlvy_cancel_datetime;
};

#pragma once
#include <string>

// The records a delivery dispatcher builds for one call and hands to an agency client: the
// four common records that the clients writing their own reply text receive whole, the
// result holders of the clients whose reply the dispatcher writes, and the request record of
// every such family. The dispatcher fills the "in" fields, the client the others; nothing of
// a record outlives the call but what the dispatcher copies into the order.
//
// GPS X is the longitude and GPS Y the latitude, as the request texts carry them; a family
// whose interface names them the other way round crosses them over in its client.

// ---- Result holders -------------------------------------------------------------------------

// Daligo and Roadvoy: the agency's code as a number.
struct AgencyResult {
    int code = 0;
    std::string message;
    // The message is the agency's words, which a log line quotes as "***" (WordsForLog): they
    // may quote the customer's phone or address.
    bool messageIsAgencys = false;
};

// Moacall, Barogo, CPlusNSoft and the store searches: the agency's code as text.
struct AgencyResultText {
    std::string code;
    std::string message;
    // What the operation's last exchange brought when no reply of the agency's decided
    // (agencies::AgencyCall::ExchangeCode: the runner's code, a failing server's status, -1 for
    // a reply that could not be read), 0 otherwise: the store link tells a link the agency may
    // have made from a refusal by it, never by `code` or the result, whose numbers an agency's
    // own codes share.
    int exchangeCode = 0;
    bool messageIsAgencys = false;  // as AgencyResult's
};

// Vroong: the reply of a failure carries error_code and error_message.
struct AgencyErrorRecord {
    std::string result;
    std::string error_type;
    std::string error_code;
    std::string error_message;
    bool messageIsAgencys = false;  // error_message, as AgencyResult's message
};

// ---- Common records -------------------------------------------------------------------------

// A submit ("REQDL0001") or modify ("REQDL0002"). Numbers are -1 when the request had none.
struct DeliveryRequest {
    std::string link_code;   // the store's code at the agency
    std::string shop_phone;  // the store's phone for the agency (Saenggakdaero submit only)
    std::string agency_code;
    std::string dlvy_code;  // the program's own code of the delivery (the agency's after submit)
    std::string cust_phone;
    std::string rcvr_phone;
    std::string jibun_addr1;  // province
    std::string jibun_addr2;  // city or district
    std::string jibun_addr3;  // town
    std::string jibun_addr4;  // village
    std::string jibun_addr_num;
    std::string road_addr1;  // road name
    std::string road_addr_num;
    std::string addr_detail;
    std::string jibun_addr;  // the whole parcel-number address
    std::string jibun_addr_detail1;
    std::string jibun_addr_detail2;
    std::string road_addr;  // the whole road-name address
    std::string road_addr_detail1;
    std::string road_addr_detail2;
    std::string gps_x;
    std::string gps_y;
    int order_price = -1;  // won
    std::string memo;      // for the rider
    int pay_type = -1;     // 0 paid online, 1 cash, 2 card
    int dlvy_charge = -1;
    int dlvy_surcharge = -1;
    int distance = -1;      // metres
    int prepare_time = -1;  // minutes until pick-up
    std::string reserve_time;
    std::string rider_name;
    std::string rider_phone;
    // Written by the client.
    std::string request_text;  // exactly what went to the agency
    std::string result_code;
    std::string result_message;
    std::string answered_store_code;
    std::string answered_dlvy_code;  // the agency's code of the delivery, "" when none
    int answered_distance = 0;
    int answered_charge = 0;
    int answered_surcharge = 0;
};

// A fee check ("REQDL0004"): what a delivery to that address would cost and how soon.
struct FeeRequest {
    std::string link_code;
    std::string agency_code;
    std::string jibun_addr;
    std::string jibun_addr_detail1;
    std::string jibun_addr_detail2;
    std::string road_addr;
    std::string road_addr_detail1;
    std::string road_addr_detail2;
    std::string gps_x;
    std::string gps_y;
    int order_price = 0;
    // Written by the client (the text families) or the dispatcher (from the family record).
    std::string result_code;
    std::string result_message;
    int distance = 0;  // metres
    int dlvy_charge = 0;
    int dlvy_surcharge = 0;
    int manage_fee = 0;
    std::string pickup_times;  // minutes, comma-separated
    int basic_select_time = 0;
    int delay = 0;
    int reception_status = -1;  // -1 none, 0 smooth, 1 delayed, 2 congested, 3 not accepting
};

// A cancel ("REQDL0003").
struct DeliveryCancelRequest {
    std::string link_code;
    std::string agency_code;
    std::string dlvy_code;
    // Written by the client.
    std::string result_code;
    std::string result_message;
    std::string answered_store_code;
    std::string answered_dlvy_code;
};

// One status query of an open delivery.
struct DeliveryStatusRecord {
    std::string link_code;
    std::string agency_code;
    std::string dlvy_code;  // a family may replace it by the code the agency answers
    // Written by the client.
    std::string result_code;
    std::string result_message;
    std::string store_code;
    std::string answered_dlvy_code;
    int state = 0;  // 0 none, 1 received, 2 assigned, 3 picked up, 4 completed, 5 cancelled
    std::string rider_name;
    std::string rider_phone;
    int base_fee = 0;
    int surcharge = 0;
    int pay_class = -1;  // -1 none, 0 prepaid, 1 cash, 2 card, 3 card and cash
    int order_total = 0;
    int cash_amount = 0;
    int card_amount = 0;
    // Written by the dispatcher: it answered the query itself ("not served", -3: no linked
    // agency or installed client serves the code) and nothing was sent, so the result says
    // nothing of the delivery.
    bool not_served = false;
};

// ---- Moacall (the maker's relay and status store) --------------------------------------------

struct MoacallFeeRequest {
    std::string req_moacall_code;        // link code
    std::string req_order_addr1;         // JIBUN_ADDR
    std::string req_order_addr2;         // JIBUN_ADDR_DETAIL1
    std::string req_order_addr3;         // JIBUN_ADDR_DETAIL2
    std::string req_order_addr_convert;  // ROAD_ADDR, a blank, ROAD_ADDR_DETAIL1
    std::string req_order_lat;
    std::string req_order_lng;
    std::string req_order_amount;
    std::string res_moacall_code;
    std::string res_store_deposit;
    std::string res_charge_info;
    std::string pickup_choices;  // built by the client from res_pickup_limit
    std::string res_fee_method;
    std::string res_delivery_distance;  // kilometres
    std::string res_delivery_fee;
    std::string res_manage_fee;
    std::string res_extra_addr;
    std::string res_extra_distance;
    std::string res_extra_price;
    std::string res_extra_rain;
    std::string res_extra_snow;
    std::string res_extra_freeze;
    std::string res_extra_weekend;
    std::string res_extra_holiday;
    std::string res_extra_night;
};

// Submit and modify.
struct MoacallDeliveryRequest {
    std::string link_code;
    std::string dlvy_code;
    std::string jibun_addr;
    std::string jibun_addr_detail1;
    std::string jibun_addr_detail2;
    std::string road_addr;
    std::string road_addr_detail1;
    std::string road_addr_detail2;
    std::string gps_lat;
    std::string gps_lng;
    std::string cust_phone;
    std::string memo;
    std::string order_amount;
    std::string pay_method;  // 1 cash, 2 card, 3 paid online
    std::string pickup_time;
};

struct MoacallCancelRequest {
    std::string link_code;
    std::string dlvy_code;
};

struct MoacallStatusRequest {
    std::string link_code;
    std::string dlvy_code;
    std::string answered_store_code;  // reply req_moacall_code
    std::string answered_dlvy_code;   // reply req_order_code
    int delivery_status = 0;
    std::string status_date;
    std::string rider_name;
    std::string rider_phone;
    int order_amount = 0;
    std::string pay_method;  // 1 cash, 2 card, 3 prepaid
    std::string card_name;
    std::string card_num;
    std::string deal_type;
    std::string approval_num;
    std::string approval_amount;
    std::string store_code;
};

// ---- Vroong (test_flag non-zero: the test environment) ----------------------------------------

struct VroongFeeRequest {
    int test_flag = 0;
    std::string branch_code;
    std::string dest_address;
    std::string dest_address_detail;
    std::string dest_address_road;
    std::string dest_address_detail_road;
    std::string dest_lat;
    std::string dest_lng;
    int base_fee = 0;
    int extra_fee = 0;
    int sum_total = 0;
    int pick_up_delay = 0;
    int min_pickup_offset = 0;
    int distance = 0;
};

struct VroongSubmitRequest {
    int test_flag = 0;
    std::string request_id;
    std::string branch_code;
    std::string sender_phone;
    std::string dest_address;
    std::string dest_address_detail;
    std::string dest_address_road;
    std::string dest_address_detail_road;
    std::string dest_lat;
    std::string dest_lng;
    std::string payment_method;  // "PREPAID", "CASH", "CREDIT_CARD"
    int delivery_value = 0;
    int pickup_in = 0;  // seconds
    std::string recipient_phone;
    std::string recipient_name;
    std::string order_notes;
    std::string client_delivery_no;
    std::string client_order_no;
    std::string delivery_id;  // answered
};

// One change per call: exactly one of the three flags is set.
struct VroongModifyRequest {
    int test_flag = 0;
    int recipient_phone_flag = 0;
    int dest_address_flag = 0;
    int payment_flag = 0;
    std::string delivery_id;
    std::string branch_code;
    std::string dest_address;
    std::string dest_address_detail;
    std::string dest_address_road;
    std::string dest_address_detail_road;
    std::string dest_lat;
    std::string dest_lng;
    std::string payment_method;
    int delivery_value = 0;
    std::string recipient_phone;
    int base_fee = 0;
    int extra_fee = 0;
    int sum_total = 0;
    std::string extra_fee_details;
    int distance = 0;
};

struct VroongCancelRequest {
    int test_flag = 0;
    std::string delivery_id;
    std::string status;
};

struct VroongStatusRequest {
    int test_flag = 0;
    std::string delivery_id;
    std::string status;  // "ASSIGNING_AGENT", "PICKING_UP", "DELIVERING", "COMPLETED", "CANCELED"
    int agent_assigned_at = 0;
    int agent_picked_up_at = 0;
    int completed_at = 0;
    int canceled_at = 0;
    std::string agent_name;
    std::string agent_phone;
    std::string agent_lat;
    std::string agent_lng;
    int delivery_value = 0;
    std::string payment_method;
    int base_fee = 0;
    int extra_fee = 0;
};

// ---- Daligo (the client runs with the brand index the dispatcher chose) ---------------------

struct DaligoFeeRequest {
    std::string store_id;
    std::string dest_info;
    std::string dest_lat;    // sent empty
    std::string dest_lng;    // sent empty
    std::string reserve_tm;  // sent empty
    std::string is_run;
    int order_cost = 0;
    std::string pick_lst;  // minutes separated by "/"
    std::string run_status;
    int distance = 0;  // metres
};

struct DaligoSubmitRequest {
    std::string store_id;
    std::string dest_info;
    std::string dest_info_2;
    std::string dest_memo;
    std::string dest_lat;
    std::string dest_lng;
    int pay_type = 0;  // 0 cash, 1 card, 2 prepaid
    int pay_amt = 0;
    std::string cust_tel;
    int pick_min = 0;
    std::string reserve_tm;
    int ext_num = 0;
    std::string order_memo;
    int order_id = 0;  // answered
    int order_num = 0;
    std::string date_call;
    std::string order_cost;
};

struct DaligoModifyRequest {
    std::string store_id;
    int order_id = 0;
    std::string dest_info;
    std::string dest_memo;
    std::string dest_lat;
    std::string dest_lng;
    int pay_type = 0;
    int pay_amt = 0;
    std::string cust_tel;
    int pick_min = 0;
    std::string reserve_tm;
    int ext_num = 0;
    std::string order_memo;
    int order_num = 0;
    std::string date_call;
    std::string order_cost;
};

struct DaligoCancelRequest {
    std::string store_id;
    int order_id = 0;
    int order_num = 0;
    std::string ret_date;
    int ext_num = 0;
};

struct DaligoStatusRequest {
    std::string store_id;
    int order_id = 0;
    int order_num = 0;
    std::string order_state;  // "접수", "배차", "픽업", "완료", "취소"
    std::string rider_info;
    std::string rider_tel;
    std::string rider_lat;
    std::string rider_lng;
    std::string com_info;
    std::string com_tel;
    std::string dest_info;
    std::string dest_memo;
    int pay_type = 0;
    int pay_amt = 0;
    std::string cust_tel;
    std::string date_call;
    std::string date_run;
    std::string date_done;
    int order_cost = 0;
    int pick_min = 0;
    std::string reserve_tm;
    int ext_num = 0;
};

// ---- Roadvoy ----------------------------------------------------------------------------------

struct RoadvoyFeeRequest {
    std::string shop_id;
    std::string target_addr_old;
    std::string target_addr_new;
    std::string target_addr_desc;
    std::string gps_x;
    std::string gps_y;
    int ret_charge = 0;
    std::string pickup_choices;  // built by the client from RET_WAIT_TIME
    int ret_price = 0;
    int ret_add_price = 0;
    int ret_dist = 0;
    std::string ret_status;
    std::string ret_open;
};

// Submit and modify.
struct RoadvoyDeliveryRequest {
    std::string shop_id;
    std::string order_code;
    std::string target_addr_old;
    std::string target_addr_new;
    std::string target_addr_desc;
    std::string gps_x;
    std::string gps_y;
    int order_amt = 0;
    int pay_method = 0;  // 0 cash, 1 card, 2 paid online
    int wait_time = 0;
    std::string order_memo;
    std::string cust_tel;
    std::string pre_order_date;
};

struct RoadvoyCancelRequest {
    std::string shop_id;
    std::string order_code;
};

struct RoadvoyStatusRequest {
    std::string shop_id;
    std::string order_code;
    std::string ret_target_addr_old;
    std::string ret_target_addr_new;
    std::string ret_target_addr_desc;
    std::string ret_target_gps_y;
    std::string ret_target_gps_x;
    int ret_order_amt = 0;
    int ret_pay_method = 0;
    int ret_wait_time = 0;
    std::string ret_order_memo;
    std::string ret_cust_tel;
    std::string ret_order_code;
    int ret_delivery_status = 0;  // 2 or 4, 8, 16, 32, 64
    int ret_price = 0;
    std::string ret_rider_name;
    std::string ret_rider_phone;
    int ret_add_price = 0;
    std::string ret_book_date_time;
    std::string ret_order_date_time;
    std::string ret_alloc_time;
    std::string ret_pickup_time;
    std::string ret_done_time;
    std::string ret_cancel_time;
    int ret_rider_distance = 0;
    int ret_dist = 0;
};

// ---- Barogo -----------------------------------------------------------------------------------

struct BarogoFeeRequest {
    std::string trace_no;
    std::string in_shop_code;
    std::string in_target_addr1;
    std::string in_target_addr2;
    std::string in_target_gps_x;
    std::string in_target_gps_y;
    std::string is_possible;
    std::string dvry_charge;
    std::string org_charge;
    std::string add_charge;
    std::string dvry_distance;  // kilometres
};

// The shop-information call that follows a successful fee call.
struct BarogoFeeResult {
    std::string trace_no;  // left empty
    std::string in_shop_code;
    std::string usable_cash;
    std::string pickup_choices;
    std::string dvry_status;
    std::string add_charge;
};

struct BarogoDeliveryRequest {
    std::string trace_no;
    std::string in_order_code;
    std::string in_shop_code;
    std::string in_shop_tel;
    std::string in_order_cu_tel;
    std::string in_order_rcv_tel;
    std::string in_target_addr1;
    std::string in_target_addr2;
    std::string in_target_gps_x;
    std::string in_target_gps_y;
    std::string in_pay_bank;
    std::string in_pay_cash;
    std::string in_pay_card;
    std::string in_order_amt;
    std::string in_cook_time;
    std::string in_dvry_mkfc;
    std::string in_dvry_req_time;
};

struct BarogoModifyRequest {
    std::string trace_no;
    std::string in_order_code;
    std::string in_shop_code;
    std::string in_target_addr1;
    std::string in_target_addr2;
    std::string in_target_gps_x;
    std::string in_target_gps_y;
    std::string in_pay_bank;
    std::string in_pay_cash;
    std::string in_pay_card;
    std::string in_order_amt;
    std::string in_cook_time;  // filled, not sent
    std::string in_dvry_mkfc;
};

struct BarogoCancelRequest {
    std::string trace_no;
    std::string order_code;
    std::string shop_code;
};

struct BarogoStatusRequest {
    std::string trace_no;
    std::string order_code;  // replaced by the answered order_code
    std::string shop_code;   // replaced by the answered shop_code
    std::string cth_date;
    std::string cth_wk_tel;
    std::string action_kind;
    std::string dvry_status_code;
    std::string pay_card;
    std::string pay_bank;
    std::string pay_cash;
    std::string dvry_amt;
};

// ---- CPlusNSoft (the client runs with the app type: 1 "DPlus", 2 "HDR") ---------------------

struct CPlusNSoftFeeRequest {
    std::string user_id;
    std::string cust_tel;  // always empty
    std::string cust_addr;
    std::string addr_road;
    std::string addr_memo;
    std::string gps_x;
    std::string gps_y;
    std::string ret_dist;  // kilometres
    std::string rider_fee;
    std::string wait_time;
};

struct CPlusNSoftSubmitRequest {
    std::string user_id;
    std::string cust_tel;
    std::string cust_addr;
    std::string addr_road;
    std::string addr_memo;
    std::string gps_x;
    std::string gps_y;
    std::string order_price;
    std::string pay_method;
    std::string wait_time;
    std::string order_memo;
    std::string order_no;  // answered
    std::string rider_fee;
};

struct CPlusNSoftModifyRequest {
    std::string user_id;
    std::string order_no;
    std::string cust_tel;
    std::string cust_addr;
    std::string addr_road;
    std::string addr_memo;
    std::string gps_x;
    std::string gps_y;
    std::string order_price;
    std::string pay_method;
    std::string wait_time;
    std::string order_memo;
};

struct CPlusNSoftCancelRequest {
    std::string user_id;
    std::string order_no;
};

struct CPlusNSoftStatusRequest {
    std::string user_id;
    std::string order_no;
    std::string order_status;  // "0", "3", "4", "5", "9", "8"
    std::string rider_name;
    std::string rider_tel;
    std::string pay_method;
    std::string price;
    std::string fee_rider;
    std::string dlv_date;
};

#pragma once
#include <list>
#include <memory>
#include <string>

// Rows of the settings tables that the management pages edit, the platform's store sync
// rebuilds and the data-access functions read and write. Every settings record shares one
// editing convention: `list_index` is the record's row in its page (-1 when loaded from the
// database), and the table writers act on and clear the flags `is_modified` (write it),
// `is_new` (insert it and read back its row id) and `is_deleted` (delete its row, then drop
// the record from its list).

// The store: one row of s_comp.
struct CompanyRecord {
    // The store sync creates its records with these at 0; the loader sets both.
    int comp_id = 0;
    int list_index = 0;
    std::string comp_nm;
    std::string biz_no;
    std::string owner_nm;
    std::string shop_phone;
    std::string jibun_addr1;
    std::string jibun_addr2;
    std::string jibun_addr3;
    std::string jibun_addr4;
    std::string jibun_addr_num;
    std::string road_addr;
    std::string road_addr_num;
    std::string addr_detail;
    std::string gps_lan;  // longitude
    std::string gps_lat;  // latitude
    std::string mb_link_code;
    std::string origin_text;  // origin-of-ingredients notice; only the store sync writes it
    std::string delivery_type;
    std::string packing_discount;
    std::string reservation_people_cnt;
    int comp_enable = 1;  // 1 active, 0 disabled
    int is_modified = 0;
    int is_new = 0;
    int is_deleted = 0;
};

// A link of a store to an order app: one row of s_app or app_view.
struct AppRecord {
    int app_id = 0;  // 0 until stored
    int list_index = 0;
    int comp_id = 0;
    std::string comp_nm;
    std::string app_code;  // the app name followed by the store's name at the app
    std::string app_name;
    std::string app_comp_nm;  // the store's name at the app
    std::string link_code;    // the store's code at the app
    std::string net_auth_key;
    std::string shop_id;
    std::string shop_pw;
    int is_open = 0;      // 1 selling at the app
    int comp_enable = 1;  // 1 in use
    int is_modified = 0;
    int is_new = 0;
    int is_deleted = 0;
};

// The main window's store list and app list: ordered, owning their records.
using CompanyList = std::list<std::unique_ptr<CompanyRecord>>;
using AppList = std::list<std::unique_ptr<AppRecord>>;

#pragma once
#include <list>
#include <memory>
#include <string>

// A link of a store to a delivery agency: one row of s_dlvy or dlvy_view. It follows the
// editing convention of the other settings records (core/settings_records.h): `list_index` is
// its row in the agency page (-1 when loaded) and the writer acts on and clears `is_modified`,
// `is_new` and `is_deleted`.
struct DeliveryAgencyRecord {
    int dlvy_id = 0;  // 0 until stored
    int list_index = 0;
    int comp_id = 0;
    std::string comp_nm;      // the store's name, from dlvy_view only
    std::string agency_code;  // agency_name followed directly by agency_nick
    std::string agency_name;
    std::string agency_nick;
    std::string link_code;  // the store's code at the agency; "P2P" for the serial hand-off
    int deposit = 0;
    int deposit_use = 0;
    std::string net_auth_key;
    std::string shop_id;
    std::string shop_pw;
    std::string link_state;  // "L" linked; "R" requested, waiting for the agency's confirmation
    int is_modified = 0;
    int is_new = 0;
    int is_deleted = 0;
};

// The main window's agency-link list: ordered, owning its records.
using DeliveryAgencyList = std::list<std::unique_ptr<DeliveryAgencyRecord>>;

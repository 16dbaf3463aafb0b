#pragma once
#include <string>
#include <vector>

#include "core/session_records.h"

// The fixed name lists of config.mdb that the settings pages offer: the delivery agencies
// (table dlvy_agc_nm) and the order apps (table app_nm) a store can link. Only names whose
// `enable` is 'Y' are read, in the order the database delivers them.

// One agency name and its group: the agency page offers groups 1 to 4 in that order.
struct AgencyNameEntry {
    int align = 0;
    std::string agency_name;
};

// Appends the enabled agency names. DaoOk; DaoNotOpened (config.mdb missing or not opened);
// DaoFailed; DaoEmpty with "SelectDeliveryAgencyNameDao Empty."; DaoRowFailed when a row could
// not be read (the others are appended). The session is carried, not consulted.
[[nodiscard]] int SelectDeliveryAgencyNameDao(CZentoba session, std::vector<AgencyNameEntry>& list,
                                              std::string* err);
// The same for the app names, with "SelectAppNameDao Empty.".
[[nodiscard]] int SelectAppNameDao(CZentoba session, std::vector<std::string>& names,
                                   std::string* err);

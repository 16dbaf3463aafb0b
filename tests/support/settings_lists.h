#pragma once
#include <mutex>
#include <string>

#include "core/agency_link_record.h"
#include "core/printer_record.h"
#include "core/session_records.h"
#include "core/settings_records.h"
#include "db/agency_link_dao.h"
#include "db/app_dao.h"
#include "db/print_dao.h"
#include "db/store_dao.h"
#include "platform/shared_state.h"

// The main window's loading of its settings lists, for tests that play the main window around
// the settings screens: each list emptied and read again, the four list locks held.
inline void LoadSettingsLists(const CZentoba& session, CompanyList& companies, AppList& apps,
                              DeliveryAgencyList& deliveries, PrinterMap& printers) {
    std::string err;
    std::lock_guard d(g_csDeliveryList);
    std::lock_guard c(g_csCompanyList);
    std::lock_guard a(g_csAppList);
    std::lock_guard p(g_csPrinterMap);
    // The results are the test's to look at in the lists: some tests break the database on
    // purpose and expect the lists empty after the reload.
    companies.clear();
    static_cast<void>(SelectStoreCompDao(session, companies, &err));
    apps.clear();
    static_cast<void>(SelectAppDao(session, apps, &err));
    deliveries.clear();
    static_cast<void>(SelectDeliveryDao(session, deliveries, &err));
    printers.clear();
    static_cast<void>(SelectPrintInfoDao(session, printers, &err));
}

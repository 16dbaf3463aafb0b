#pragma once
#include <any>
#include <mutex>
#include <string>

#include "core/message_target.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "core/settings_records.h"

// What the main window owns and publishes to the worker threads, the platform client and the
// screens. The main window creates its containers, points these at them before any worker
// starts and points them back at null only after every worker has been stopped and joined.
// A null pointer means "not published": readers treat it as an empty container, the status
// pass returns -1.
//
// Lock order. A thread that needs several of these takes them in this order and never the
// other way round; every one is recursive (one thread re-enters them):
//
//   g_csOrderMap -> g_csDeliveryList -> g_csAgencyMap -> g_csCompanyList -> g_csAppList
//                -> g_csPrinterMap -> one database lock (g_csOrderDb, g_csSettingsDb or
//                   g_csConfigDb, db/dao.h), always last and released first
//
// (The main window's shut-down takes them all. The delivery status thread reads the linked
// agencies into a map of its own without any of them and takes g_csAgencyMap alone to swap
// it in.)
//
// No lock is held across an exchange with a peer. A pass that talks to one (the order status
// pass, the delivery status thread's poll and its store-mapping poll) notes what it asks
// about under the lock, asks without it, and applies each answer under the lock to the record
// found again (by app name and order id, delivery row, link row), only when it is still
// there; a record pointer never outlives the unlock, since the order thread frees finished
// orders. Nobody may wait for a worker to stop while holding a lock the worker takes: the main
// window's shut-down stops and joins its workers first and only then takes its locks.

extern std::recursive_mutex g_csOrderMap;      // the open-order map and every record in it
extern std::recursive_mutex g_csAgencyMap;     // the linked agencies
extern std::recursive_mutex g_csCompanyList;   // the store list
extern std::recursive_mutex g_csAppList;       // the order-app links
extern std::recursive_mutex g_csDeliveryList;  // the agency-link list
extern std::recursive_mutex g_csPrinterMap;    // the printer settings by store

// The open orders: stored ones under their order_id, the platform's new ones under -1 for the
// rest of the run. Guarded by g_csOrderMap.
extern OrderMap* g_pOrderMap;
// The order-app links (rows of app_view), in list order. Guarded by g_csAppList.
extern AppList* g_pAppList;
// The stores (rows of s_comp), in list order. Guarded by g_csCompanyList.
extern CompanyList* g_pCompanyList;
// The linked delivery agencies by agency code. Guarded by g_csAgencyMap.
extern AgencyMap* g_pAgencyMap;
// The signed-in account, which is the platform client; set by InitZentobaClient.
extern CZentoba* g_pZentoba;
// The main window: where the workers and the platform client post their messages.
extern MessageTarget* g_hMainWnd;

// The open platform order with this app name and app order id, or null, in constant time
// (OrderMap's index). Every order the platform sends sits under the key -1, so this, not the
// key, is how a message that carries a copy of an order finds the map's record again. The
// caller holds g_csOrderMap for as long as it uses the record.
OrderRecord* FindOpenOrder(const std::string& appNm, const std::string& appOrderId);

// Posts to the main window when one is published; the payload is an owned copy.
void PostToMainWindow(unsigned message, std::any payload = {});

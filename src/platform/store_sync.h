#pragma once
#include <json/value.h>

#include <string>
#include <vector>

#include "core/geocode_address.h"
#include "core/session_records.h"
#include "core/settings_records.h"

// The account's stores at the platform, defined as CZentoba members (core/session_records.h):
//
//   GetZentobaStores()      member record and store list -> the store list (s_comp) and the
//                           order-app list (s_app), each store's address geocoded on the way.
//                           Both lists are built aside and swapped in under g_csCompanyList
//                           and g_csAppList, so the workers never see one half rebuilt.
//   GetZentobaStoreState()  1 the first store of the reply that matches an order-app link is
//                           selling, 0 it is paused or no store matched; any other value is a
//                           failure (-1 unreadable reply, 9999 refused, -99 access refused,
//                           or the runner's HTTP status): the store button then shows the
//                           state as unknown.
//   ChangeZentobaStoreState(selling, reply)
//                           every store of the order-app list to "SALE" or "PAUSE"; reply gets
//                           the tagged <RESULT_CODE><MESSAGE> text. 0 taken; otherwise 9999
//                           refused, -99 access refused, -1 no reply read, or the runner's HTTP
//                           status; RESULT_CODE is the result. What the exchange brought when
//                           no reply decided comes beside the reply (the overload with
//                           exchangeCode): a time-out or a cut reply after the request went
//                           out, a 5xx and a reply that cannot be read leave the change
//                           unknown, not refused (LeavesOutcomeUnknown).
//
// Each read also comes in two halves, so that its waiting can be done away from the window:
// Fetch... makes the exchanges with a copy of the account and touches nothing shared (no list,
// no database), so it may run on any thread; Apply... takes its answer in on the main window's
// thread. Get... is the one followed by the other.

// The store list as the platform gave it, built aside with each store's address geocoded.
struct ZentobaStores {
    int result = 0;       // what the sync gives when there is no list to take in
    bool listed = false;  // the reply carried a list: Apply writes and publishes it
    CompanyList stores;
    AppList apps;
};
[[nodiscard]] ZentobaStores FetchZentobaStores(const CZentoba& account);
// Writes the stores to s_comp and s_app and swaps both lists in; GetZentobaStores' result.
[[nodiscard]] int ApplyZentobaStores(const CZentoba& account, ZentobaStores& fetched);

// The platform's stores with their sale states, as the state read received them.
struct ZentobaStoreStates {
    int result = 0;       // the runner's result, or the refusal's
    bool listed = false;  // the reply carried a list: Apply matches it with the app list
    // What the exchange brought, for the cause a box names: the runner's network code when it
    // ended without a reply to read (the result is then -1), the status of a reply other than
    // HTTP 200 as the server sent it (ExchangeCodeOf, core/http.h); 0 otherwise.
    int exchangeCode = 0;
    std::vector<Json::Value> shops;
};
[[nodiscard]] ZentobaStoreStates FetchZentobaStoreState(const CZentoba& account);
// Matches the stores with the published app list (a link without its store index takes it
// by name); GetZentobaStoreState's result.
[[nodiscard]] int ApplyZentobaStoreState(const ZentobaStoreStates& fetched);

// The address search that the store sync geocodes with. It lives with the delivery dispatch,
// above this layer, so the main window connects it at start-up. GetGeocode fills every
// address and position field of out and returns 0, or returns non-zero when the address was
// not found; the sync then keeps the platform's own address and position.
class Geocoder {
  public:
    virtual ~Geocoder() = default;
    virtual int GetGeocode(const std::string& address, GeocodeAddress& out) = 0;
};

// The geocoder in use; nullptr (the start) means none, and every store keeps the platform's
// address. It must stay alive until it is replaced.
void SetGeocoder(Geocoder* geocoder);

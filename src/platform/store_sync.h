#pragma once
#include <string>

#include "core/geocode_address.h"

// The account's stores at the platform, defined as CZentoba members (core/session_records.h):
//
//   GetZentobaStores()      member record and store list -> the store list (s_comp) and the
//                           order-app list (s_app), each store's address geocoded on the way.
//                           Both lists are built aside and swapped in under g_csCompanyList
//                           and g_csAppList, so the workers never see one half rebuilt.
//   GetZentobaStoreState()  1 the first store of the reply that matches an order-app link is
//                           selling, 0 it is paused or no store matched; any other value is a
//                           failure (-1 unreadable reply, 9999 refused, -99 access refused,
//                           or the runner's code): callers keep what they showed before.
//   ChangeZentobaStoreState(selling, reply)
//                           every store of the order-app list to "SALE" or "PAUSE"; reply gets
//                           the tagged <RESULT_CODE><MESSAGE> text.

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

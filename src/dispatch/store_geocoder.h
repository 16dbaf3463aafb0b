#pragma once
#include <string>

#include "core/geocode_address.h"
#include "platform/store_sync.h"

// The address search of the store sync (platform/store_sync.h): GetGeocode (dispatch/
// geocoder.h), with an address the search does not know reported as not found, so that the
// store keeps the platform's own address and position instead of empty ones.
class StoreGeocoder : public Geocoder {
  public:
    // 0 with every field of out filled; otherwise out is untouched and the result is
    // GetGeocode's failure, or -2 when the search found no such address.
    int GetGeocode(const std::string& address, GeocodeAddress& out) override;
};

#include "dispatch/store_geocoder.h"

#include "dispatch/geocoder.h"

namespace {

// What GetGeocode reports for an answer without documents.
constexpr int kNotFound = -2;

bool NothingFound(const GeocodeAddress& a) {
    return a.region1.empty() && a.region2.empty() && a.region3.empty() && a.region3_sub.empty() &&
           a.jibun_addr_num.empty() && a.road_addr.empty() && a.road_addr_num.empty() &&
           a.gps_lat.empty() && a.gps_lan.empty();
}

}  // namespace

int StoreGeocoder::GetGeocode(const std::string& address, GeocodeAddress& out) {
    GeocodeAddress found = out;
    if (int result = ::GetGeocode(found, address); result != 0) return result;
    // The search answers an address it does not know with an empty list of documents, which
    // leaves every field empty.
    if (NothingFound(found)) return kNotFound;
    out = found;
    return 0;
}

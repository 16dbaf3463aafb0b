// The address search's answers (Kakao Local; the maker's geocoding relay answers in the same
// form), as the delivery dialogs and the store sync read them.
#include "core/geocode_address.h"
#include "dispatch/geocoder.h"
#include "dispatch/store_geocoder.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    GeocodeAddress found;
    GetGeocode(found, "서울 강남구 역삼동 823");
    StoreGeocoder store;
    GeocodeAddress storeAddress;
    store.GetGeocode("서울 강남구 테헤란로 152", storeAddress);
    return 0;
}

#pragma once
#include <string>

#include "core/geocode_address.h"
#include "core/http.h"

// The parts and coordinates of a free-text Korean address, from the first document of the
// Kakao Local address search (host [hosts] kakao_local, key [keys] kakao_rest_key).
//
//   -1  the address is empty (nothing is sent), or the answer could not be read
//   -2  the answer has no "documents" (an HTTP error page, a refused key)
//   a network error code (IsNetworkErrorCode: 12002, 12029, ...) when the search's server was
//       not reached or did not answer: nothing is known about the address
//   otherwise the exchange's result: 0 after HTTP 200
//
// On -1 and -2 `out` is not touched; otherwise every field but region3_h is assigned, empty
// when the answer has no value for it. An address the service does not know gives 0 with
// every field empty: callers that need a match look at the fields.
int GetGeocode(GeocodeAddress& out, std::string address);

// True for a result of GetGeocode that says nothing about the address: the search's server was
// not reached or did not answer.
inline bool AddressServerUnreached(int geocodeResult) {
    return IsNetworkErrorCode(geocodeResult);
}

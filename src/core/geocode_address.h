#pragma once
#include <string>

// A geocoded address, filled from the first document of an address search (the Kakao Local
// search or the maker's geocode page, which answers in the same layout). Named like the
// address parts of the order and store records they are copied into.
struct GeocodeAddress {
    std::string region1;         // province or metropolitan city
    std::string region2;         // city or district (region 1 again when the search has none)
    std::string region3;         // first word of the region 3 name
    std::string region3_h;       // administrative dong (only the MannaPlanet geocoder fills it)
    std::string region3_sub;     // second word of the region 3 name
    std::string jibun_addr_num;  // parcel number, "산" in front for a mountain parcel
    std::string road_addr;       // road name
    std::string road_addr_num;   // building number (and building name)
    std::string gps_lat;         // latitude
    std::string gps_lan;         // longitude
};

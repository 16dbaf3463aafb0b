#pragma once
#include <string>

#include "core/settings_records.h"

// The store page's address check: the maker's geocode page looked up with the address as typed,
// its first document taken into the address parts and position of a store record. It waits for
// the page: the store page runs it beside the window's thread.

// 0 when the page answered with a document: verified then holds jibun_addr1 to jibun_addr4,
// jibun_addr_num, road_addr, road_addr_num, gps_lan and gps_lat of that document (each emptied
// first, a member used only where the document has it). The runner's result when the exchange
// failed; -2 for a reply without a document; -1 for one that cannot be read ("Parsing Geocode
// Result parse fail."), which may leave verified partly filled.
int CheckStoreAddress(const std::string& address, CompanyRecord& verified);

// The texts the store page shows of a store: its jibun address ("서울 강남구 역삼동 123-4"),
// its road address ("서울 강남구 테헤란로 12"), each part after the first preceded by one
// blank and only when it is not empty.
std::string JibunAddressText(const CompanyRecord& store);
std::string RoadAddressText(const CompanyRecord& store);

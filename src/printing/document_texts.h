#pragma once
#include <string>

#include "core/order_record.h"
#include "core/settings_records.h"

// Texts that the kitchen ticket and the receipt build from an order or a store, in UTF-8.

// Order kinds (order_delivery_type).
inline bool IsDeliveryKind(const std::string& kind) {
    return kind == "1" || kind == "4";
}

// "배달: ..." / "포장: ..." / "방문예약: ... (...명)" / "배달예약: ..." by kind, for any
// other kind the order time alone.
std::string OrderDateLine(const OrderRecord& order);

// "거리: 1.23 km" from whole metres, as the printers always showed it (single precision).
std::string DistanceLine(int metres);

// The distance of the sample order: between two fixed points of the store's district.
int SampleDistanceMeters();

// The customer's parcel-number address, trimmed: the jibun parts and the detail, or the
// platform's address and the detail when there is no jibun address (the sample print keeps
// to the jibun parts).
std::string CustomerAddress(const OrderRecord& order, bool sample);
// "(road number)", "(the platform's road address)", or "" for no road line (the sample print
// keeps to road_addr).
std::string CustomerRoadAddress(const OrderRecord& order, bool sample);
// The store's address in its business block.
std::string StoreAddress(const CompanyRecord& store);
// The store memo with the cutlery request: "(수저포크 X)" when the customer declined it.
std::string StoreMemoWithCutlery(const OrderRecord& order);
// "app <payment label>".
std::string AppPaymentLine(const OrderRecord& order);

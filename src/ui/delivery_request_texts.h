#pragma once
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"

// The four requests the delivery-call dialog hands the main window for the dispatchers:
// "REQDL0001 " submit, "REQDL0002 " modify, "REQDL0003 " cancel and "REQDL0004 " fee check,
// each the head word and one blank, then every element of the request in its fixed order,
// written with AppendTag (core/tagged_text.h) also when empty. Values are escaped there, so
// nothing staff type (an address detail, a memo) can end an element or add one.

// What staff see in the dialog's three address boxes when they send a request.
struct DeliveryAddressBoxes {
    std::string jibun;   // the parcel-number address
    std::string road;    // the road-name address
    std::string detail;  // the detail (floor, flat)
};

// The parcel-number address from the order's parts: jibun_addr1, then " " and each of
// jibun_addr2, jibun_addr3, jibun_addr4, jibun_addr_num that is not empty.
std::string ComposedJibunAddress(const OrderDeliveryPart& delivery);
// The road-name address the same way: jibun_addr1, then jibun_addr2, road_addr and
// road_addr_num where not empty.
std::string ComposedRoadAddress(const OrderDeliveryPart& delivery);

// A new delivery code for a submit: "%02d%02d%02d%02d%02d%02d%03d" over the clock's local
// time (year modulo 100 ... second) and a random number below 1000; fifteen digits.
std::string NewDeliveryCode();

// "REQDL0001": the 23 elements from the order, the boxes and the order's prepare_time, from
// which every "분" is removed in place first (the minutes go out as a bare number).
std::string DeliverySubmitText(OrderRecord& order, const DeliveryAddressBoxes& boxes);
// "REQDL0002": the same elements; PREPARE_TIME is the chosen pickup time's leading number.
std::string DeliveryModifyText(const OrderRecord& order, const DeliveryAddressBoxes& boxes,
                               const std::string& pickupTime);
// "REQDL0003": the order's agency code and delivery code.
std::string DeliveryCancelText(const OrderRecord& order);
// "REQDL0004": the address composed from the order's parts, its detail, GPS and price, to the
// agency asked (the call dialog says which).
std::string DeliveryFeeCheckText(const OrderRecord& order, const AgencyInfo& agency);

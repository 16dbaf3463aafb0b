/*
 * Builds the fixed requests that the agency fuzz targets hand to a dispatcher, so only the replies
 * come from the input. Each builder sets agency_code from its argument and gives every other field
 * it sets the same value on every call. Fields it leaves unset keep their type's defaults.
 */
#pragma once
// Requests of the agency targets as the dispatchers fill them from an order of the store.
#include <string>

#include "dispatch/delivery_records.h"

inline FeeRequest FuzzFeeRequest(const std::string& agencyCode) {
    FeeRequest r;
    r.link_code = "POS-77";
    r.agency_code = agencyCode;
    r.jibun_addr = "서울 강남구 역삼동 823";
    r.jibun_addr_detail1 = "101동 1203호";
    r.road_addr = "서울 강남구 테헤란로 152";
    r.road_addr_detail1 = "101동 1203호";
    r.gps_x = "127.0366";
    r.gps_y = "37.5012";
    r.order_price = 21000;
    return r;
}

inline DeliveryRequest FuzzDeliveryRequest(const std::string& agencyCode) {
    DeliveryRequest r;
    r.link_code = "POS-77";
    r.shop_phone = "02-555-0101";
    r.agency_code = agencyCode;
    r.dlvy_code = "260314123045123";
    // The customer and the receiver share one phone, just as the three detail fields below share
    // one detail.
    r.cust_phone = r.rcvr_phone = "010-1234-5678";
    r.jibun_addr1 = "서울";
    r.jibun_addr2 = "강남구";
    r.jibun_addr3 = "역삼동";
    r.jibun_addr_num = "823";
    r.road_addr1 = "테헤란로";
    r.road_addr_num = "152";
    r.addr_detail = r.jibun_addr_detail1 = r.road_addr_detail1 = "101동 1203호";
    r.jibun_addr = "서울 강남구 역삼동 823";
    r.road_addr = "서울 강남구 테헤란로 152";
    r.gps_x = "127.0366";
    r.gps_y = "37.5012";
    r.order_price = 21000;
    r.memo = "문 앞에 두고 벨 눌러주세요";
    r.pay_type = 1;
    r.dlvy_charge = 3000;
    r.dlvy_surcharge = 500;
    r.distance = 1500;
    r.prepare_time = 10;
    return r;
}

inline DeliveryCancelRequest FuzzCancelRequest(const std::string& agencyCode) {
    DeliveryCancelRequest r;
    r.link_code = "POS-77";
    r.agency_code = agencyCode;
    // The cancel and status records carry the same dlvy_code, so both name one delivery.
    r.dlvy_code = "RLY20260314123045587";
    return r;
}

inline DeliveryStatusRecord FuzzStatusRecord(const std::string& agencyCode) {
    DeliveryStatusRecord r;
    r.link_code = "POS-77";
    r.agency_code = agencyCode;
    r.dlvy_code = "RLY20260314123045587";
    return r;
}

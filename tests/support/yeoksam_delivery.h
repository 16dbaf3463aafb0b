#pragma once
#include "core/order_record.h"

// The delivery address every loopback peer of the tests knows (the Kakao fake and the geocode
// page find it): a parcel in Yeoksam-dong, its road address, the flat and the customer's phone.
inline void SetYeoksamDelivery(OrderDeliveryPart& d) {
    d.jibun_addr1 = "서울";
    d.jibun_addr2 = "강남구";
    d.jibun_addr3 = "역삼동";
    d.jibun_addr_num = "823";
    d.road_addr = "테헤란로";
    d.road_addr_num = "152";
    d.addr_detail = "101동 1203호";
    d.gps_lan = "127.0366";
    d.gps_lat = "37.5012";
    d.cust_phone = "010-1234-5678";
}

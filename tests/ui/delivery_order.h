#pragma once
#include "core/order_record.h"
#include "core/session_records.h"

// What the delivery-call tests share.

// An accepted delivery order of the store whose address the platform sent and the geocoder
// has split already, no delivery called yet.
inline OrderRecord DeliveryOrder() {
    OrderRecord order;
    order.order_id = 7;
    order.app_nm = "Zentoba";
    order.app_order_id = "7001";
    order.app_order_code = "A7001";
    order.order_datetime = "2026-12-12 10:20:00";
    order.order_delivery_type = "1";
    order.order_status = "M";
    order.paytype = "3";
    order.order_price = "31000";
    order.store_memo = "단무지 많이 주세요";
    order.dlvy_memo = "문 앞에 두고 벨 눌러주세요";
    order.cust_phone = "050-1234-5678";
    OrderDeliveryPart& d = order.delivery;
    d.dlvy_id = 40;
    d.dlvy_status = "0";
    d.get_zentoba_addr = "서울 강남구 역삼동 123-4";
    d.get_zentoba_road = "서울 강남구 테헤란로 12";
    d.jibun_addr1 = "서울";
    d.jibun_addr2 = "강남구";
    d.jibun_addr3 = "역삼동";
    d.jibun_addr_num = "123-4";
    d.road_addr = "테헤란로";
    d.road_addr_num = "12";
    d.addr_detail = "3층 301호";
    d.gps_lan = "127.0365";
    d.gps_lat = "37.5006";
    d.cust_phone = "050-1234-5678";
    d.order_total_price = "31000";
    d.pay_class = "2";
    return order;
}

inline AgencyInfo RelayAgency() {
    AgencyInfo agency;
    agency.agency_code = "배달요강남";
    agency.agency_name = "배달요";
    agency.agency_nick = "강남";
    agency.link_code = "POS-77";
    return agency;
}

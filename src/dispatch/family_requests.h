#pragma once
#include "core/session_records.h"
#include "dispatch/delivery_records.h"
#include "dispatch/delivery_request.h"
#include "dispatch/dispatch_frame.h"

// What the operations send a family alike: the destination parts for the fee check, the submit
// and the modify, the rest of a record for the submit and the modify. Each fill leaves the
// delivery's code and the fields only one operation sends to the caller. Source is a
// DeliveryRequest or a FeeRequest. Used inside src/dispatch only.
namespace dispatch {

// The whole record; the submit and the modify send the same.
void FillMoacallRequest(const DeliveryRequest& r, const AgencyInfo& agency,
                        MoacallDeliveryRequest& m);

// The shop and the target of a Roadvoy fee or delivery record.
template <class Source, class RoadvoyRecord>
void FillRoadvoyTarget(const Source& r, const AgencyInfo& agency, RoadvoyRecord& v) {
    v.shop_id = agency.link_code;
    RoadvoyTargetAddress(r.jibun_addr, r.jibun_addr_detail1, r.jibun_addr_detail2, r.road_addr,
                         r.road_addr_detail1, r.road_addr_detail2, v.target_addr_old,
                         v.target_addr_new, v.target_addr_desc);
    v.gps_x = r.gps_x;
    v.gps_y = r.gps_y;
}

// All but the order code.
void FillRoadvoyRequest(const DeliveryRequest& r, const AgencyInfo& agency,
                        RoadvoyDeliveryRequest& v);

// The destination of a Vroong fee, submit or modify record.
template <class Source, class VroongRecord>
void FillVroongDestination(const Source& r, VroongRecord& v) {
    v.dest_address = r.jibun_addr;
    v.dest_address_detail = JoinBlank(r.jibun_addr_detail1, r.jibun_addr_detail2);
    v.dest_address_road = r.road_addr;
    v.dest_address_detail_road = JoinBlank(r.road_addr_detail1, r.road_addr_detail2);
    v.dest_lat = r.gps_y;
    v.dest_lng = r.gps_x;
}

// A DaligoSubmitRequest or DaligoModifyRequest without the destination, which the two name
// differently for a road-name address.
template <class DaligoRecord>
void FillDaligoRequest(const DeliveryRequest& r, const AgencyInfo& agency, DaligoRecord& d) {
    d.store_id = agency.link_code;
    d.pay_type = PayTypeMinusOne(r.pay_type);
    d.pay_amt = r.order_price;
    d.cust_tel = r.cust_phone;
    d.pick_min = r.prepare_time;
    d.order_memo = r.memo;
}

// A new trace number, the shop and the target of a Barogo fee, submit or modify record.
template <class Source, class BarogoRecord>
void FillBarogoTarget(const Source& r, const AgencyInfo& agency, BarogoRecord& b) {
    b.trace_no = BarogoTraceNo();
    b.in_shop_code = agency.link_code;
    BarogoTargetAddress(ChooseAddress(r.jibun_addr, r.jibun_addr_detail1, r.jibun_addr_detail2,
                                      r.road_addr, r.road_addr_detail1, r.road_addr_detail2),
                        r.gps_x, b.in_target_addr1, b.in_target_addr2);
    b.in_target_gps_x = r.gps_x;
    b.in_target_gps_y = r.gps_y;
}

// A BarogoDeliveryRequest or BarogoModifyRequest: the target and the amounts; the order code
// and the phones are the caller's.
template <class BarogoRecord>
void FillBarogoRequest(const DeliveryRequest& r, const AgencyInfo& agency, BarogoRecord& b) {
    FillBarogoTarget(r, agency, b);
    BarogoPayAmounts(r.pay_type, r.order_price, b.in_pay_bank, b.in_pay_cash, b.in_pay_card);
    b.in_order_amt = Decimal(r.order_price);
    b.in_cook_time = Decimal(r.prepare_time);
    b.in_dvry_mkfc = r.memo;
}

// The user and the destination of a CPlusNSoft fee, submit or modify record.
template <class Source, class CPlusNSoftRecord>
void FillCPlusNSoftDestination(const Source& r, const AgencyInfo& agency, CPlusNSoftRecord& c) {
    c.user_id = agency.link_code;
    c.cust_addr = r.jibun_addr;
    c.addr_road = r.road_addr;
    c.addr_memo = r.jibun_addr_detail1 + r.jibun_addr_detail2;
    c.gps_x = r.gps_x;
    c.gps_y = r.gps_y;
}

// A CPlusNSoftSubmitRequest or CPlusNSoftModifyRequest but for the pay method, which the two
// services count differently.
template <class CPlusNSoftRecord>
void FillCPlusNSoftRequest(const DeliveryRequest& r, const AgencyInfo& agency,
                           CPlusNSoftRecord& c) {
    FillCPlusNSoftDestination(r, agency, c);
    c.cust_tel = r.cust_phone;
    c.order_price = Decimal(r.order_price);
    c.wait_time = Decimal(r.prepare_time);
    c.order_memo = r.memo;
}

}  // namespace dispatch

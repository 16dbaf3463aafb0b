/*
 * Fills Moacall and Roadvoy delivery records from a DeliveryRequest and the agency's link code,
 * leaving the Roadvoy order code for the caller to set.
 */
#include "dispatch/family_requests.h"

namespace dispatch {

void FillMoacallRequest(const DeliveryRequest& r, const AgencyInfo& agency,
                        MoacallDeliveryRequest& m) {
    m.link_code = agency.link_code;
    m.dlvy_code = r.dlvy_code;
    m.jibun_addr = r.jibun_addr;
    m.jibun_addr_detail1 = r.jibun_addr_detail1;
    m.jibun_addr_detail2 = r.jibun_addr_detail2;
    m.road_addr = r.road_addr;
    m.road_addr_detail1 = r.road_addr_detail1;
    m.road_addr_detail2 = r.road_addr_detail2;
    // Latitude comes from the request's y coordinate and longitude from its x.
    m.gps_lat = r.gps_y;
    m.gps_lng = r.gps_x;
    m.cust_phone = r.cust_phone;
    m.memo = r.memo;
    m.order_amount = Decimal(r.order_price);
    // A pay type of 0 is sent as 3, and every other value passes through unchanged, so 2 stays 2.
    m.pay_method = Decimal(r.pay_type == 0 ? 3 : r.pay_type);
    m.pickup_time = Decimal(r.prepare_time);
}

void FillRoadvoyRequest(const DeliveryRequest& r, const AgencyInfo& agency,
                        RoadvoyDeliveryRequest& v) {
    FillRoadvoyTarget(r, agency, v);
    v.order_amt = r.order_price;
    v.pay_method = PayTypeMinusOne(r.pay_type);
    v.wait_time = r.prepare_time;
    v.order_memo = r.memo;
    v.cust_tel = r.cust_phone;
}

}  // namespace dispatch

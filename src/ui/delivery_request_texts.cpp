/*
 * Builds the tagged request texts the delivery dispatchers send: Head writes the request code and
 * a blank, and each builder then appends its elements in a fixed order with AppendTag. Submit and
 * modify share DeliveryElements and differ only in the code and in how PREPARE_TIME is made;
 * cancel sends two elements, and the fee check composes its address from the order's parts instead
 * of the dialog's boxes.
 */
#include "ui/delivery_request_texts.h"

#include <cstdio>
#include <mutex>
#include <random>

#include "core/clock.h"
#include "core/tagged_text.h"
#include "db/database.h"

namespace {

// Joins with single blanks, skipping empty parts after the first: "A" with {"", "B", ""} gives "A
// B"; the first is kept even when empty, so "" with {"B"} gives " B".
std::string Composed(std::string_view first, std::initializer_list<std::string_view> more) {
    std::string text(first);
    for (const std::string_view part : more)
        if (!part.empty()) text.append(" ").append(part);
    return text;
}

std::string Head(const char* code) {
    return std::string(code) + " ";
}

// The 23 elements that a submit and a modify share; they differ in the delivery code's origin
// and in PREPARE_TIME.
std::string DeliveryElements(const char* code, const OrderRecord& order,
                             const DeliveryAddressBoxes& boxes, const std::string& prepareTime) {
    const OrderDeliveryPart& d = order.delivery;
    std::string text = Head(code);
    AppendTag(text, "AGENCY_CODE", d.agc_code);
    AppendTag(text, "DLVY_CODE", d.dlvy_code);
    AppendTag(text, "CUSTOMER_PHONE", order.cust_phone);
    // The receiver's phone is the customer's phone, both taken from cust_phone.
    AppendTag(text, "RCVR_PHONE", order.cust_phone);
    AppendTag(text, "JIBUN_ADDR", boxes.jibun);
    AppendTag(text, "JIBUN_ADDR_DETAIL1", boxes.detail);
    AppendTag(text, "JIBUN_ADDR_DETAIL2", "");
    AppendTag(text, "ROAD_ADDR", boxes.road);
    AppendTag(text, "ROAD_ADDR_DETAIL1", boxes.detail);
    AppendTag(text, "ROAD_ADDR_DETAIL2", "");
    AppendTag(text, "GPS_X", d.gps_lan);
    AppendTag(text, "GPS_Y", d.gps_lat);
    AppendTag(text, "ORDER_PRICE", d.order_total_price);
    AppendTag(text, "MEMO", order.dlvy_memo);
    AppendTag(text, "PAY_TYPE", d.pay_class);
    AppendTag(text, "DLVY_CHARGE", d.dlvy_base_charge);
    AppendTag(text, "DLVY_SURCHARGE", d.dlvy_surcharge);
    AppendTag(text, "DISTANCE", d.distance);
    AppendTag(text, "PREPARE_TIME", prepareTime);
    AppendTag(text, "DELAY", "");
    AppendTag(text, "RESERVE_TIME", "");
    AppendTag(text, "RIDER_NAME", d.rider_nm);
    AppendTag(text, "RIDER_PHONE", d.rider_phone);
    return text;
}

}  // namespace

std::string ComposedJibunAddress(const OrderDeliveryPart& d) {
    return Composed(d.jibun_addr1,
                    {d.jibun_addr2, d.jibun_addr3, d.jibun_addr4, d.jibun_addr_num});
}

std::string ComposedRoadAddress(const OrderDeliveryPart& d) {
    // Starts from the same jibun_addr1 and jibun_addr2 as the parcel-number address, then adds the
    // road parts.
    return Composed(d.jibun_addr1, {d.jibun_addr2, d.road_addr, d.road_addr_num});
}

std::string NewDeliveryCode() {
    static std::mutex mutex;
    static std::mt19937 random{std::random_device{}()};
    int draw;
    {
        // The engine is shared by every call, so the draw is taken under the lock; only the draw,
        // not the clock read, is guarded.
        std::lock_guard lock(mutex);
        draw = static_cast<int>(random() % 1000);
    }
    const LocalTime t = GetClock().Now();
    char code[32];
    // Six two-digit time fields and a zero-padded draw: a draw of 7 ends the code in "007", for 15
    // digits in all.
    std::snprintf(code, sizeof code, "%02d%02d%02d%02d%02d%02d%03d", t.year % 100, t.month, t.day,
                  t.hour, t.minute, t.second, draw);
    return code;
}

std::string DeliverySubmitText(OrderRecord& order, const DeliveryAddressBoxes& boxes) {
    std::string prepare = order.delivery.prepare_time;
    static const std::string minutes = "분";
    // Removes every "분", wherever it stands: "15분" becomes "15".
    for (std::size_t at; (at = prepare.find(minutes)) != std::string::npos;)
        prepare.erase(at, minutes.size());
    // Written back, so the order itself keeps the bare number once the submit text is built.
    order.delivery.prepare_time = prepare;
    return DeliveryElements("REQDL0001", order, boxes, prepare);
}

std::string DeliveryModifyText(const OrderRecord& order, const DeliveryAddressBoxes& boxes,
                               const std::string& pickupTime) {
    return DeliveryElements("REQDL0002", order, boxes, std::to_string(TextToInt(pickupTime)));
}

std::string DeliveryCancelText(const OrderRecord& order) {
    std::string text = Head("REQDL0003");
    AppendTag(text, "AGENCY_CODE", order.delivery.agc_code);
    AppendTag(text, "DLVY_CODE", order.delivery.dlvy_code);
    return text;
}

std::string DeliveryFeeCheckText(const OrderRecord& order, const AgencyInfo& agency) {
    const OrderDeliveryPart& d = order.delivery;
    std::string text = Head("REQDL0004");
    // The agency code comes from the agency asked, not from the order's own agc_code that the
    // other requests send.
    AppendTag(text, "AGENCY_CODE", agency.agency_code);
    AppendTag(text, "JIBUN_ADDR", ComposedJibunAddress(d));
    AppendTag(text, "JIBUN_ADDR_DETAIL1", d.addr_detail);
    AppendTag(text, "JIBUN_ADDR_DETAIL2", "");
    AppendTag(text, "ROAD_ADDR", ComposedRoadAddress(d));
    AppendTag(text, "ROAD_ADDR_DETAIL1", d.addr_detail);
    AppendTag(text, "ROAD_ADDR_DETAIL2", "");
    AppendTag(text, "GPS_X", d.gps_lan);
    AppendTag(text, "GPS_Y", d.gps_lat);
    AppendTag(text, "ORDER_PRICE", d.order_total_price);
    return text;
}

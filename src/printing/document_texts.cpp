/*
 * Builds the UTF-8 text pieces that the kitchen ticket and the receipt print: the order's date
 * line by kind, the distance, the customer's and the store's addresses, the cutlery note and the
 * app and payment line. Each function reads an OrderRecord or CompanyRecord and returns a finished
 * string without keeping any state. The sample flag limits how far the customer's address falls
 * back to the platform's address texts.
 */
#include "printing/document_texts.h"

#include <cstdio>

#include "core/pay_type.h"
#include "core/text.h"

namespace {

std::string Trimmed(const std::string& text) {
    // Only spaces are trimmed: an empty or all-space text gives "", and "  a b " gives "a b".
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// `first`, then " " and each of the other parts that is not empty.
std::string JoinAddress(std::string_view first, std::initializer_list<std::string_view> parts) {
    std::string text(first);
    // Empty parts are skipped so no double blank appears; an empty first part still leaves a
    // leading blank, which Trimmed removes in CustomerAddress but StoreAddress keeps.
    for (const std::string_view part : parts)
        if (!part.empty()) text.append(" ").append(part);
    return text;
}

}  // namespace

std::string OrderDateLine(const OrderRecord& order) {
    const std::string& kind = order.order_delivery_type;
    if (kind == "1") return "배달: " + order.order_datetime;
    if (kind == "2") return "포장: " + order.order_datetime;
    if (kind == "3")
        return "방문예약: " + order.order_reservation_date + " (" + order.order_reservation_people +
               "명)";
    if (kind == "4") return "배달예약: " + order.order_reservation_date;
    return order.order_datetime;
}

std::string DistanceLine(int metres) {
    char text[64];
    // The metres go through float before the division, which keeps the single-precision result;
    // 1234 metres prints "거리: 1.23 km".
    std::snprintf(text, sizeof text, "거리: %.2f km",
                  static_cast<double>(static_cast<float>(metres) / 1000.0f));
    return text;
}

int SampleDistanceMeters() {
    return GetDistanceMeters(37.504493, 127.048956, 37.497932, 127.027602);
}

std::string CustomerAddress(const OrderRecord& order, bool sample) {
    const OrderDeliveryPart& d = order.delivery;
    // sample forces the jibun branch even when jibun_addr1 is empty, so a sample never shows
    // get_zentoba_addr.
    if (!d.jibun_addr1.empty() || sample)
        return Trimmed(JoinAddress(d.jibun_addr1, {d.jibun_addr2, d.jibun_addr3, d.jibun_addr4,
                                                   d.jibun_addr_num, d.addr_detail}));
    return Trimmed(d.get_zentoba_addr + " " + d.addr_detail);
}

std::string CustomerRoadAddress(const OrderRecord& order, bool sample) {
    const OrderDeliveryPart& d = order.delivery;
    // road_addr wins over the platform's road text, and a sample never falls back to
    // get_zentoba_road.
    if (!d.road_addr.empty()) return "(" + d.road_addr + " " + d.road_addr_num + ")";
    if (!sample && !d.get_zentoba_road.empty()) return "(" + d.get_zentoba_road + ")";
    return "";
}

std::string StoreAddress(const CompanyRecord& store) {
    return JoinAddress(store.jibun_addr1,
                       {store.jibun_addr2, store.jibun_addr3, store.jibun_addr4,
                        store.jibun_addr_num, store.addr_detail});
}

std::string StoreMemoWithCutlery(const OrderRecord& order) {
    // Any non-zero disposable_check means that cutlery was declined: memo "문 앞" with 1 gives "문
    // 앞(수저포크 X)".
    return order.store_memo + (order.disposable_check != 0 ? "(수저포크 X)" : "(수저포크 O)");
}

std::string AppPaymentLine(const OrderRecord& order) {
    return order.app_nm + " <" + GetPayTypeName(order.paytype) + ">";
}

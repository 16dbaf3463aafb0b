#include "core/order_record.h"

#include <algorithm>

#include "core/cipher.h"
#include "core/log.h"

std::vector<OrderRecord*> OrdersOldestFirst(const OrderMap& map) {
    std::vector<OrderRecord*> records;
    records.reserve(map.size());
    for (const auto& [key, record] : map)
        if (record) records.push_back(record.get());
    auto waiting = [](const OrderRecord* r) {
        return r->db_insert_pending != 0 || r->order_id < 0;
    };
    // Stable: orders waiting for their insert keep their fetch order, the records of one order
    // theirs.
    std::stable_sort(records.begin(), records.end(),
                     [&](const OrderRecord* a, const OrderRecord* b) {
                         const bool aWaits = waiting(a);
                         const bool bWaits = waiting(b);
                         if (aWaits != bWaits) return bWaits;
                         return !aWaits && a->order_id < b->order_id;
                     });
    return records;
}

std::string PayClassOf(const std::string& paytype) {
    if (paytype == "3") return "2";
    if (paytype == "4") return "1";
    return "0";
}

namespace {

void Append(std::string& line, const std::string& value) {
    line += ',';
    line += value;
}

// Personal data reaches the log only as ciphertext; an empty value stays empty.
void AppendEncrypted(std::string& line, std::string value) {
    if (!value.empty()) EncryptText(value);
    Append(line, value);
}

}  // namespace

void LogOrderLine(const std::string& tag, const OrderRecord& order, int isNew) {
    // The line encrypts seven fields: build none of it when the level drops it.
    if (!LogLevelPasses('i')) return;
    std::string line = "[" + tag + "]";
    line += isNew ? " NEW ORDER " : " OLD ORDER ";
    line += order.app_order_id;
    for (const std::string* value :
         {&order.app_order_code, &order.order_datetime, &order.order_get_datetime,
          &order.order_check_datetime, &order.order_submit_datetime, &order.order_dlvy_datetime,
          &order.order_cplt_datetime, &order.order_cancel_datetime, &order.order_book_datetime,
          &order.app_comp_nm, &order.paytype, &order.wait_time})
        Append(line, *value);
    Append(line, std::to_string(order.disposable_check));
    for (const std::string* value :
         {&order.order_delivery_type, &order.order_reservation_date,
          &order.order_reservation_people, &order.order_status, &order.order_price})
        Append(line, *value);
    for (const std::string* value :
         {&order.store_memo, &order.dlvy_memo, &order.cust_phone, &order.menu_detail})
        AppendEncrypted(line, *value);
    for (const std::string* value :
         {&order.dlvy_price, &order.stemp_amount, &order.point_amount, &order.time_sale_amount,
          &order.okcash_amount, &order.zeropay_amount, &order.adm_coupon_amount,
          &order.adm_coupon_amount2, &order.packing_amount, &order.coupon_price})
        Append(line, *value);
    for (const std::string* value : {&order.delivery.get_zentoba_addr,
                                     &order.delivery.get_zentoba_road, &order.delivery.addr_detail})
        AppendEncrypted(line, *value);
    // Logged as finished text: order data may hold '%'.
    LogPrintW('i', line);
}

#include "ui/order_change_text.h"

#include "core/tagged_text.h"

std::string OrderChangeText(const OrderRecord& order, const std::string& statusCode) {
    std::string text;
    AppendTag(text, "APP_NAME", order.app_nm);
    AppendTag(text, "APP_COMP_NAME", order.app_comp_nm);
    AppendTag(text, "LINK_CODE", order.app_link_code);
    AppendTag(text, "ORDER_CODE", order.app_order_id);
    AppendTag(text, "STATUS_CODE", statusCode);
    AppendTag(text, "WAIT_TIME", order.wait_time);
    AppendTag(text, "CANCEL_CODE", order.cancel_code);
    return text;
}

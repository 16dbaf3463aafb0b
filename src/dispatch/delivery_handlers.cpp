/*
 * Passes the window's two delivery messages on to the dispatchers, turning a null argument into
 * -1.
 */
#include "dispatch/delivery_handlers.h"

#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_frame.h"
#include "platform/delivery_report.h"

int HandleDeliveryStatusSearch(OrderRecord* order, std::string* text) {
    if (!order || !text) return -1;
    std::string reply;
    // The request is copied into the call before *text is overwritten with the reply.
    const int result = DeliveryStatusSearch(*order, reply, *text);
    *text = std::move(reply);
    return result;
}

int HandleDeliveryExCancel(OrderRecord* order) {
    if (!order) return -1;
    return MarkDeliveryExCancel(*order, dispatch::SessionCopy());
}

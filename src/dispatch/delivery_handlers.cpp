#include "dispatch/delivery_handlers.h"

#include <mutex>

#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_frame.h"
#include "platform/delivery_report.h"
#include "platform/shared_state.h"

namespace {

using Dispatcher = int (*)(OrderRecord&, std::string&, std::string);

int RunWithOrder(Dispatcher dispatcher, OrderRecord* order, std::string* text) {
    if (!order || !text) return -1;
    std::string reply;
    const int result = dispatcher(*order, reply, *text);
    *text = std::move(reply);
    return result;
}

}  // namespace

int HandleDeliverySubmit(OrderRecord* order, std::string* text) {
    return RunWithOrder(DeliverySubmit, order, text);
}

int HandleDeliveryModify(OrderRecord* order, std::string* text) {
    return RunWithOrder(DeliveryModify, order, text);
}

int HandleDeliveryCancel(OrderRecord* order, std::string* text) {
    return RunWithOrder(DeliveryCancel, order, text);
}

int HandleDeliveryStatusSearch(OrderRecord* order, std::string* text) {
    return RunWithOrder(DeliveryStatusSearch, order, text);
}

int HandleDeliveryFeeCheck(const std::string* request, std::string* reply) {
    if (!request || !reply) return -1;
    return DeliveryFeeCheck(*reply, *request);
}

int HandleDeliveryExCancel(OrderRecord* order) {
    if (!order) return -1;
    std::lock_guard lock(g_csOrderMap);
    return MarkDeliveryExCancel(*order, dispatch::SessionCopy());
}

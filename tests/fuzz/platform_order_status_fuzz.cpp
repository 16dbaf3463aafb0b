// The platform's order check, as the order thread's status pass reads it for every open
// order: two open orders (one new, one accepted) and one reply each.
#include <memory>

#include "core/session_records.h"
#include "fuzz_support.h"
#include "platform/shared_state.h"
#include "platform_session.h"

namespace {
std::unique_ptr<OrderRecord> OpenOrder(const char* odIdx, const char* status) {
    auto order = std::make_unique<OrderRecord>();
    order->app_nm = "Zentoba";
    order->app_link_code = "77";
    order->app_order_id = odIdx;
    order->app_order_code = std::string("B") + odIdx;
    order->order_status = status;
    order->cust_phone = order->delivery.cust_phone = "010-1234-5678";
    order->delivery.get_zentoba_addr = "서울 강남구 역삼동 823";
    return order;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    CZentoba account = FuzzAccount();
    OrderMap orders;
    orders.emplace(1, OpenOrder("7001", "O"));
    orders.emplace(2, OpenOrder("7002", "M"));
    g_pOrderMap = &orders;
    NotLookedAt(account.GetZentobaOrdersStatus());
    g_pOrderMap = nullptr;
    return 0;
}

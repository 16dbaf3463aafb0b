// The platform's order list, as the order thread fetches and takes it: an account, one
// store with its order-app link, the open-order map, and the reply.
#include <memory>

#include "core/session_records.h"
#include "core/settings_records.h"
#include "fuzz_support.h"
#include "platform/shared_state.h"
#include "platform_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    CZentoba account = FuzzAccount();
    AppList apps = FuzzAppLinks();
    OrderMap orders;
    g_pAppList = &apps;
    g_pOrderMap = &orders;
    NotLookedAt(account.GetZentobaOrders());
    // A second fetch of the same list finds the orders open.
    input.Again();
    NotLookedAt(account.GetZentobaOrders());
    g_pOrderMap = nullptr;
    g_pAppList = nullptr;
    return 0;
}

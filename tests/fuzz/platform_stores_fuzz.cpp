// The platform's store replies: the member record and store list of the store sync, the
// store state and its change.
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
    g_pAppList = &apps;
    std::string reply;
    switch (input.Pick({"stores", "state", "change"})) {
        case 0:
            NotLookedAt(account.GetZentobaStores());
            break;
        case 1:
            NotLookedAt(account.GetZentobaStoreState());
            break;
        default:
            NotLookedAt(account.ChangeZentobaStoreState(1, reply));
            break;
    }
    g_pAppList = nullptr;
    return 0;
}

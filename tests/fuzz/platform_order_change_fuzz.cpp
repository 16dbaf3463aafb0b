// The platform's answers to an order change: accept, complete and cancel, one reply each.
#include "core/session_records.h"
#include "fuzz_support.h"
#include "platform/order_change.h"
#include "platform_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    CZentoba account = FuzzAccount();
    for (const char* status : {"M", "E", "C"}) {
        OrderChangeRequest request;
        request.sp_idx = "77";
        request.od_idx = "7001";
        request.status = status;
        request.od_delivery_time = "40";
        request.od_cancel_type = "2";
        std::string reply;
        NotLookedAt(account.SetZentobaOrderChange(request, reply));
    }
    return 0;
}

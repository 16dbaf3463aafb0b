// Modoocall: its replies to the fee check, the submit, the cancel and the status search.
#include "agencies/modoocall.h"
#include "agency_requests.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The agency code that each of the four shared request builders receives.
    const std::string agency = "모두의콜강남";
    std::string reply;
    // Cases 0 to 2 take fee, submit and cancel; default takes the last name, status.
    switch (input.Pick({"fee", "submit", "cancel", "status"})) {
        case 0: {
            FeeRequest request = FuzzFeeRequest(agency);
            // Return codes go to NotLookedAt unchecked; only getting through the reply matters.
            NotLookedAt(ModoocallDeliveryFeeCheck(request, reply));
            break;
        }
        case 1: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            NotLookedAt(ModoocallDeliverySubmit(request, reply));
            break;
        }
        case 2: {
            DeliveryCancelRequest request = FuzzCancelRequest(agency);
            NotLookedAt(ModoocallDeliveryCancel(request, reply));
            break;
        }
        default: {
            // The status record is built from the same agency code as the other three requests.
            DeliveryStatusRecord request = FuzzStatusRecord(agency);
            NotLookedAt(ModoocallDeliveryStatusSearch(request, reply));
            break;
        }
    }
    return 0;
}

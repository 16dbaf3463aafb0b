// The maker's agency relay: the replies of fee check, submit, modify, cancel and status
// search at the store's relay agency.
#include "agencies/vorlan_dlvy.h"
#include "agency_requests.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string agency = "배달요강남";
    CVorlanDlvy relay;
    std::string reply;
    switch (input.Pick({"fee", "submit", "modify", "cancel", "status"})) {
        case 0: {
            FeeRequest request = FuzzFeeRequest(agency);
            relay.DeliveryFeeCheck(request, reply);
            break;
        }
        case 1: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            relay.DeliverySubmit(request, reply);
            break;
        }
        case 2: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            relay.DeliveryModify(request, reply);
            break;
        }
        case 3: {
            DeliveryCancelRequest request = FuzzCancelRequest(agency);
            relay.DeliveryCancel(request, reply);
            break;
        }
        default: {
            DeliveryStatusRecord request = FuzzStatusRecord(agency);
            relay.DeliveryStatusSearch(request, reply);
            break;
        }
    }
    return 0;
}

// The maker's agency relay: the replies of fee check, submit, modify, cancel and status
// search at the store's relay agency, and of the store search (on server 1, which lists the
// stores in "store_list", and on server 4, whose body is the list) and the store link.
#include "agencies/vorlan_dlvy.h"
#include "agency_requests.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string agency = "배달요강남";
    CVorlanDlvy relay;
    std::string reply;
    const std::size_t operation = input.Pick({"fee", "submit", "modify", "cancel", "status",
                                              "store_search", "store_search_body", "store_link"});
    switch (operation) {
        case 0: {
            FeeRequest request = FuzzFeeRequest(agency);
            NotLookedAt(relay.DeliveryFeeCheck(request, reply));
            break;
        }
        case 1: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            NotLookedAt(relay.DeliverySubmit(request, reply));
            break;
        }
        case 2: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            NotLookedAt(relay.DeliveryModify(request, reply));
            break;
        }
        case 3: {
            DeliveryCancelRequest request = FuzzCancelRequest(agency);
            NotLookedAt(relay.DeliveryCancel(request, reply));
            break;
        }
        case 4: {
            DeliveryStatusRecord request = FuzzStatusRecord(agency);
            NotLookedAt(relay.DeliveryStatusSearch(request, reply));
            break;
        }
        case 5:
        case 6: {
            // Servers 4 and 5 send the stores as the body itself.
            relay.SetServer(operation == 5 ? 1 : 4);
            AgencyStoreList rows;
            AgencyResultText result;
            relay.StoreSearch("1234567890", rows, result);
            break;
        }
        default: {
            relay.SetServer(1);
            AgencyResultText result;
            relay.StoreLink("", "RLY-S1", "GRLYS1", result);
            break;
        }
    }
    return 0;
}

// Delion's share-call server: the replies of fee check, submit, modify, cancel and status
// search, and of the store search and link.
#include "agencies/delion.h"
#include "agency_requests.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The agency name handed to every request builder of agency_requests.h.
    const std::string agency = "딜리온역삼";
    std::string reply;
    switch (
        input.Pick({"fee", "submit", "modify", "cancel", "status", "store_search", "store_link"})) {
        case 0: {
            FeeRequest request = FuzzFeeRequest(agency);
            NotLookedAt(DelionDeliveryFeeCheck(request, reply));
            break;
        }
        case 1: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            NotLookedAt(DelionDeliverySubmit(request, reply));
            break;
        }
        case 2: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            NotLookedAt(DelionDeliveryModify(request, reply));
            break;
        }
        case 3: {
            DeliveryCancelRequest request = FuzzCancelRequest(agency);
            NotLookedAt(DelionDeliveryCancel(request, reply));
            break;
        }
        case 4: {
            DeliveryStatusRecord request = FuzzStatusRecord(agency);
            NotLookedAt(DelionDeliveryStatusSearch(request, reply));
            break;
        }
        case 5: {
            // Store search fills an AgencyStoreList, where the Beyond and CombineNet targets fill
            // candidate lists.
            AgencyStoreList stores;
            AgencyResultText result;
            DelionStoreSearch("2208112345", stores, result);
            break;
        }
        default: {
            AgencyResultText result;
            // Unlike the other store links, this one takes no leading number; its result goes
            // unread.
            DelionStoreLink("10234", "B10234", result);
            break;
        }
    }
    return 0;
}

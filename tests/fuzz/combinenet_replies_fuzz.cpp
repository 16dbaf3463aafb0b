// CombineNet: the agency's replies to fee check, submit, modify, cancel, store search and
// link, and the maker's delivery-status server's replies to the registration that follows a
// submit or modify and to the status search.
#include "agencies/combinenet.h"
#include "agency_requests.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string agency = "행복배달강남";
    std::string reply;
    switch (
        input.Pick({"fee", "submit", "modify", "cancel", "status", "store_find", "store_link"})) {
        case 0: {
            FeeRequest request = FuzzFeeRequest(agency);
            NotLookedAt(CombineNetDeliveryFeeCheck(request, reply));
            break;
        }
        case 1: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            NotLookedAt(CombineNetDeliverySubmit(request, reply));
            break;
        }
        case 2: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            NotLookedAt(CombineNetDeliveryModify(request, reply));
            break;
        }
        case 3: {
            DeliveryCancelRequest request = FuzzCancelRequest(agency);
            NotLookedAt(CombineNetDeliveryCancel(request, reply));
            break;
        }
        case 4: {
            DeliveryStatusRecord request = FuzzStatusRecord(agency);
            NotLookedAt(CombineNetDeliveryStatusSearch(request, reply));
            break;
        }
        case 5: {
            CandidateList<CombineNetStoreInfo> rows;
            AgencyResultText result;
            CombineNetStoreSearch(1, "2208112345", rows, result);
            break;
        }
        default: {
            AgencyResultText result;
            CombineNetStoreLink(1, "CN-1001", "BSNRCN1001", result);
            break;
        }
    }
    return 0;
}

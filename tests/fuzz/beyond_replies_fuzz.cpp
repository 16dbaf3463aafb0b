// Beyond: the maker's geocode page before the fee check, submit and modify (one pass or two),
// the vendor's replies to every order operation, and its store search and link.
#include "agencies/beyond.h"
#include "agency_requests.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // One agency name goes to every builder, so each operation's request differs only in its kind.
    const std::string agency = "레몬콜역삼";
    std::string reply;
    switch (
        input.Pick({"fee", "submit", "modify", "cancel", "status", "store_find", "store_link"})) {
        case 0: {
            FeeRequest request = FuzzFeeRequest(agency);
            // The reply string is shared: each case hands it to its dispatcher, and nothing here
            // reads it.
            NotLookedAt(BeyondDeliveryFeeCheck(request, reply));
            break;
        }
        case 1: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            NotLookedAt(BeyondDeliverySubmit(request, reply));
            break;
        }
        case 2: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            NotLookedAt(BeyondDeliveryModify(request, reply));
            break;
        }
        case 3: {
            DeliveryCancelRequest request = FuzzCancelRequest(agency);
            NotLookedAt(BeyondDeliveryCancel(request, reply));
            break;
        }
        case 4: {
            DeliveryStatusRecord request = FuzzStatusRecord(agency);
            NotLookedAt(BeyondDeliveryStatusSearch(request, reply));
            break;
        }
        case 5: {
            CandidateList<BeyondStoreInfo> rows;
            AgencyResultText result;
            // Store search and link are called without NotLookedAt, and what they leave in rows
            // and result is not checked either.
            BeyondStoreSearch(5, "2208112345", rows, result);
            break;
        }
        default: {
            AgencyResultText result;
            BeyondStoreLink(5, "BY-2001", "BSNRBY2001", true, result);
            break;
        }
    }
    return 0;
}

// MannaPlanet: the maker's geocode page, the POS API's replies to fee check, submit, modify and
// cancel, the status store's replies to the status search, the order-number query and the
// registration, and the store search and link.
#include "agencies/manna_planet.h"
#include "agency_requests.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The one agency code that every request builder in the first five cases receives, so fee,
    // submit, modify, cancel and status all name the same agency.
    const std::string agency = "만나플래닛역삼";
    // Declared once before the switch and passed to whichever order operation is chosen; nothing
    // reads it after the call.
    std::string reply;
    // The case labels follow the order of this list: 0 is fee, 4 is status, 7 is store_search, and
    // default takes the last name, store_link.
    switch (input.Pick({"fee", "submit", "modify", "cancel", "status", "geocode", "order_no",
                        "store_search", "store_link"})) {
        case 0: {
            FeeRequest request = FuzzFeeRequest(agency);
            // The return code goes to NotLookedAt instead of being checked, since the target only
            // needs the call to run through the reply without a fault.
            NotLookedAt(MannaPlanetDeliveryFeeCheck(request, reply));
            break;
        }
        case 1: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            NotLookedAt(MannaPlanetDeliverySubmit(request, reply));
            break;
        }
        case 2: {
            DeliveryRequest request = FuzzDeliveryRequest(agency);
            NotLookedAt(MannaPlanetDeliveryModify(request, reply));
            break;
        }
        case 3: {
            DeliveryCancelRequest request = FuzzCancelRequest(agency);
            NotLookedAt(MannaPlanetDeliveryCancel(request, reply));
            break;
        }
        case 4: {
            DeliveryStatusRecord request = FuzzStatusRecord(agency);
            NotLookedAt(MannaPlanetDeliveryStatusSearch(request, reply));
            break;
        }
        case 5: {
            GeocodeAddress address;
            // Both addresses are fixed constants, and the filled GeocodeAddress is dropped when
            // the case ends.
            MannaPlanetGetGeocode("서울 강남구 역삼동 823", "서울 강남구 테헤란로 152", address);
            break;
        }
        case 6: {
            std::string state, number;
            // State and number are out arguments that nothing reads afterwards; the two codes
            // passed in are constants.
            MannaPlanetGetRelayOrderNo("POS-77", "260314123045123", state, number);
            break;
        }
        case 7: {
            AgencyStoreList stores;
            AgencyResultText result;
            // The business number is fixed; the filled store list and result text are not
            // inspected.
            MannaPlanetStoreSearch("2208112345", stores, result);
            break;
        }
        default: {
            AgencyResultText result;
            // An empty string goes as the second argument, between the two codes.
            MannaPlanetStoreLink("MP0077", "", "BMP0077", result);
            break;
        }
    }
    return 0;
}

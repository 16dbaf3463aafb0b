// Saenggakdaero: the agency's replies to the fee check's three services (with the address
// search between the first two), to submit, modify, cancel and the status search with its
// quoted list, and to the store search and link.
#include "agencies/saenggakdaero.h"
#include "agency_requests.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The same code goes to the request builders and into AgencyInfo, so each request and the
    // agency record name one agency.
    const std::string agencyCode = "생각대로강남";
    // AgencyInfo goes along with every order operation and carries the name, link code, shop phone
    // and the shop's two coordinates.
    AgencyInfo agency;
    agency.agency_code = agencyCode;
    agency.agency_name = "생각대로";
    agency.link_code = "POS-77";
    agency.shop_phone = "02-555-0101";
    agency.gps_lan = "127.0364";
    agency.gps_lat = "37.5006";
    std::string reply;
    // reply is used only by the five order operations and result only by the store search and
    // link.
    AgencyResultText result;
    // Case labels follow this list's order; default takes the last name, store_link.
    switch (
        input.Pick({"fee", "submit", "modify", "cancel", "status", "store_search", "store_link"})) {
        case 0: {
            FeeRequest request = FuzzFeeRequest(agencyCode);
            // Return codes go to NotLookedAt unchecked; only getting through the replies matters.
            NotLookedAt(SaenggakdaeroDeliveryFeeCheck(request, agency, reply));
            break;
        }
        case 1: {
            DeliveryRequest request = FuzzDeliveryRequest(agencyCode);
            NotLookedAt(SaenggakdaeroDeliverySubmit(request, agency, reply));
            break;
        }
        case 2: {
            DeliveryRequest request = FuzzDeliveryRequest(agencyCode);
            NotLookedAt(SaenggakdaeroDeliveryModify(request, agency, reply));
            break;
        }
        case 3: {
            DeliveryCancelRequest request = FuzzCancelRequest(agencyCode);
            // The cancel also takes an OrderRecord, and a default-constructed one is passed here.
            NotLookedAt(SaenggakdaeroDeliveryCancel(request, agency, OrderRecord(), reply));
            break;
        }
        case 4: {
            DeliveryStatusRecord request = FuzzStatusRecord(agencyCode);
            NotLookedAt(SaenggakdaeroDeliveryStatusSearch(request, agency, reply));
            break;
        }
        case 5: {
            CandidateList<StoreSearchRecord> rows;
            // The candidate rows are filled from a fixed business number and dropped afterwards.
            SaenggakdaeroStoreSearch("2208112345", rows, result);
            break;
        }
        default:
            // Three fixed codes are passed; the result text is not inspected.
            SaenggakdaeroStoreLink("C01", "S01", "BSNR2208112345", result);
            break;
    }
    return 0;
}

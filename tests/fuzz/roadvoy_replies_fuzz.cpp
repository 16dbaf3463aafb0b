// Roadvoy: the shop's replies to every order operation in their mixed typing, and the
// franchise search and the link.
#include "agencies/roadvoy.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // One result object serves every operation except the store search and link, which take their
    // own text.
    AgencyResult result;
    // The order is built before the switch. The fee case copies its address and coordinates, and
    // submit and modify send it whole.
    RoadvoyDeliveryRequest order;
    order.shop_id = "RV-77";
    order.order_code = "20260314123045";
    order.target_addr_old = "서울 강남구 역삼동 823 101동 1203호";
    order.gps_x = "127.0366";
    order.gps_y = "37.5012";
    // Amount and wait time are numbers here, while the codes, address, coordinates and phone are
    // text.
    order.order_amt = 21000;
    order.wait_time = 10;
    order.cust_tel = "010-1234-5678";
    switch (
        input.Pick({"fee", "submit", "modify", "cancel", "status", "store_search", "store_link"})) {
        case 0: {
            RoadvoyFeeRequest request;
            request.shop_id = "RV-77";
            request.target_addr_old = order.target_addr_old;
            request.gps_x = order.gps_x;
            request.gps_y = order.gps_y;
            // Return codes go to NotLookedAt unchecked; the target only needs each call to get
            // through its reply.
            NotLookedAt(RoadvoyDeliveryFeeCheck(request, result));
            break;
        }
        case 1: {
            std::string requestText;
            // requestText is a fresh out argument in submit and in modify, and neither reads it
            // afterwards.
            NotLookedAt(RoadvoyDeliverySubmit(order, requestText, result));
            break;
        }
        case 2: {
            std::string requestText;
            NotLookedAt(RoadvoyDeliveryModify(order, requestText, result));
            break;
        }
        case 3: {
            // The cancel uses the same shop id and order code that the status request sets field
            // by field and that the order carries.
            RoadvoyCancelRequest request{"RV-77", "20260314123045"};
            NotLookedAt(RoadvoyDeliveryCancel(request, result));
            break;
        }
        case 4: {
            RoadvoyStatusRequest request;
            request.shop_id = "RV-77";
            request.order_code = "20260314123045";
            NotLookedAt(RoadvoyDeliveryStatusSearch(request, result));
            break;
        }
        case 5: {
            CandidateList<RoadvoyStoreRecord> rows;
            AgencyResultText found;
            // The business number is fixed; the filled rows and the found text are dropped.
            RoadvoyStoreSearch("2208112345", rows, found);
            break;
        }
        default: {
            AgencyResultText linked;
            RoadvoyStoreLink("T-1", "BSNRT1", linked);
            break;
        }
    }
    return 0;
}

// Daligo: a brand's result objects in reply to every order operation, and its store search and
// registration.
#include "agencies/daligo.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // One client is made per input, before Pick, so every operation runs on a new object.
    Daligo daligo(1);
    // One AgencyResult serves the five order operations; the two store calls below use their own
    // outputs.
    AgencyResult result;
    // Five order operations and two store calls. "store_find" is index 5, and "store_link" or any
    // pick of index 6 takes the default.
    switch (
        input.Pick({"fee", "submit", "modify", "cancel", "status", "store_find", "store_link"})) {
        case 0: {
            DaligoFeeRequest request;
            request.store_id = "DL-77";
            request.dest_info = "서울 강남구 역삼동 823 101동 1203호";
            NotLookedAt(daligo.DaligoDeliveryFeeCheck(request, result));
            break;
        }
        case 1: {
            DaligoSubmitRequest request;
            request.store_id = "DL-77";
            request.dest_info = "서울 강남구 역삼동 823 101동 1203호";
            request.pay_amt = 21000;
            request.cust_tel = "010-1234-5678";
            request.pick_min = 10;
            std::string requestText;
            NotLookedAt(daligo.DaligoDeliverySubmit(request, requestText, result));
            break;
        }
        case 2: {
            DaligoModifyRequest request;
            request.store_id = "DL-77";
            // Change, cancel and status all name order 5001 of store DL-77.
            request.order_id = 5001;
            std::string requestText;
            NotLookedAt(daligo.DaligoDeliveryModify(request, requestText, result));
            break;
        }
        case 3: {
            DaligoCancelRequest request;
            request.store_id = "DL-77";
            request.order_id = 5001;
            NotLookedAt(daligo.DaligoDeliveryCancel(request, result));
            break;
        }
        case 4: {
            DaligoStatusRequest request;
            request.store_id = "DL-77";
            request.order_id = 5001;
            NotLookedAt(daligo.DaligoDeliveryStatusSearch(request, result));
            break;
        }
        case 5: {
            // The rows are CombineNetStoreInfo, the same candidate type that CombineNet's own
            // store search fills.
            CandidateList<CombineNetStoreInfo> rows;
            daligo.DaligoStoreSearch("2208112345", rows);
            break;
        }
        default: {
            AgencyResultText linked;
            // Uses the same business number as the search above; the link's outcome lands in
            // linked and is not read.
            daligo.DaligoStoreLink("2208112345", "D-301", "BSNRD-301", linked);
            break;
        }
    }
    return 0;
}

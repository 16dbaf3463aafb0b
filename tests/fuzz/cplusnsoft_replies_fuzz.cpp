// The CPlusNSoft family: the API's replies (unescaped before they are read) to the fee check,
// the submit, the change and the cancel; the maker's status server's replies to the submit's
// registration and to the status search.
#include "agencies/cplusnsoft.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    CPlusNSoft client(1);
    AgencyResultText result;
    switch (input.Pick({"fee", "submit", "modify", "cancel", "status"})) {
        case 0: {
            CPlusNSoftFeeRequest request;
            request.user_id = "CP-USER-77";
            request.cust_addr = "서울 강남구 역삼동 823";
            request.addr_memo = "101동1203호";
            NotLookedAt(client.DeliveryFeeCheck(request, result));
            break;
        }
        case 1: {
            CPlusNSoftSubmitRequest request;
            request.user_id = "CP-USER-77";
            request.cust_tel = "010-1234-5678";
            request.order_price = "21000";
            request.pay_method = "0";
            request.wait_time = "10";
            std::string requestText;
            NotLookedAt(client.DeliverySubmit(request, requestText, result));
            break;
        }
        case 2: {
            CPlusNSoftModifyRequest request;
            request.user_id = "CP-USER-77";
            request.order_no = "CP900001";
            std::string requestText;
            NotLookedAt(client.DeliveryModify(request, requestText, result));
            break;
        }
        case 3: {
            CPlusNSoftCancelRequest request{"CP-USER-77", "CP900001"};
            NotLookedAt(client.DeliveryCancel(request, result));
            break;
        }
        default: {
            CPlusNSoftStatusRequest request;
            request.order_no = "CP900001";
            NotLookedAt(client.DeliveryStatusSearch(request, result));
            break;
        }
    }
    return 0;
}

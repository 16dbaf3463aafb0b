// Vroong: its replies ("result", the error members, the operation's members) to the fee check,
// the submit, each kind of change, the cancel and the status search.
#include "agencies/vroong.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // One error record is the out argument of every operation; nothing reads it after the call.
    AgencyErrorRecord error;
    // The index is kept, not only switched on, because cases 2 to 4 use it again to choose which
    // change flag to set.
    const std::size_t operation = input.Pick(
        {"fee", "submit", "modify_phone", "modify_address", "modify_payment", "cancel", "status"});
    switch (operation) {
        case 0: {
            VroongFeeRequest request;
            request.branch_code = "VB-77";
            request.dest_address = "서울 강남구 역삼동 823";
            request.dest_lat = "37.5012";
            request.dest_lng = "127.0366";
            NotLookedAt(VroongDeliveryFeeCheck(request, error));
            break;
        }
        case 1: {
            VroongSubmitRequest request;
            request.request_id = "20260314123045";
            request.branch_code = "VB-77";
            request.payment_method = "CASH";
            // The value and the pickup figure are numbers, while the id, branch, method and phone
            // are text.
            request.delivery_value = 21000;
            request.pickup_in = 600;
            request.recipient_phone = "010-1234-5678";
            std::string requestText;
            // requestText is a fresh out argument in submit and modify, and neither reads it
            // afterwards.
            NotLookedAt(VroongDeliverySubmit(request, requestText, error));
            break;
        }
        case 2:
        case 3:
        case 4: {
            VroongModifyRequest request;
            request.delivery_id = "VR-1";
            // Exactly one flag is true in each case: index 2 sets the phone flag, 3 the address
            // flag and 4 the payment flag. Only delivery_id is set beside them.
            request.recipient_phone_flag = operation == 2;
            request.dest_address_flag = operation == 3;
            request.payment_flag = operation == 4;
            std::string requestText;
            NotLookedAt(VroongDeliveryModify(request, requestText, error));
            break;
        }
        case 5: {
            VroongCancelRequest request;
            // Cancel and status name the delivery by the same id that the change cases use.
            request.delivery_id = "VR-1";
            NotLookedAt(VroongDeliveryCancel(request, error));
            break;
        }
        default: {
            VroongStatusRequest request;
            request.delivery_id = "VR-1";
            NotLookedAt(VroongDeliveryStatusSearch(request, error));
            break;
        }
    }
    return 0;
}

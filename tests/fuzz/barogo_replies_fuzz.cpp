// Barogo: the agency's replies to the fee check and the shop information, to submit, modify
// and cancel, and the delivery-status server's replies to the registration that follows a
// submit and to the status search.
#include "agencies/barogo.h"
#include "fuzz_support.h"

namespace {

// One shop code serves every operation, so the fee check, shop info, order, change, cancel and
// status all name the same shop.
constexpr char kShopCode[] = "BG-77";

BarogoDeliveryRequest Order() {
    BarogoDeliveryRequest r;
    // kFuzzTraceNo is the trace number the stilled clock yields, so a seed that echoes it gets
    // past the trace check.
    r.trace_no = kFuzzTraceNo;
    r.in_order_code = "20260314123045417";
    r.in_shop_code = kShopCode;
    r.in_shop_tel = "025550101";
    r.in_order_cu_tel = r.in_order_rcv_tel = "01012345678";
    r.in_target_addr2 = "서울 강남구 역삼동 823 101동 1203호";
    r.in_target_gps_x = "127.0366";
    r.in_target_gps_y = "37.5012";
    // Bank and card are zero and cash equals the order amount, so the payment split adds up to the
    // total.
    r.in_pay_bank = r.in_pay_card = "0";
    r.in_pay_cash = r.in_order_amt = "21000";
    r.in_cook_time = "10";
    r.in_dvry_mkfc = "문 앞에 두고 벨 눌러주세요";
    r.in_dvry_req_time = "20260314123045";
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    AgencyResultText result;
    switch (input.Pick({"fee", "submit", "modify", "cancel", "status"})) {
        case 0: {
            BarogoFeeRequest fee;
            fee.trace_no = kFuzzTraceNo;
            fee.in_shop_code = kShopCode;
            fee.in_target_addr2 = "서울 강남구 역삼동 823 101동 1203호";
            BarogoFeeResult shop;
            shop.in_shop_code = kShopCode;
            // Shop info runs only when the fee check returns 0, so a seed reaches the second
            // exchange only with a fee reply the check accepts. Both calls write into the same
            // result.
            if (BarogoDeliveryFeeCheck(fee, result) == 0) BarogoShopInfo(shop, result);
            break;
        }
        case 1: {
            BarogoDeliveryRequest order = Order();
            std::string requestText;
            NotLookedAt(BarogoDeliverySubmit(order, requestText, result));
            break;
        }
        case 2: {
            BarogoModifyRequest change;
            change.trace_no = kFuzzTraceNo;
            change.in_order_code = "20260314123045417";
            change.in_shop_code = kShopCode;
            change.in_order_amt = "21000";
            std::string requestText;
            NotLookedAt(BarogoDeliveryModify(change, requestText, result));
            break;
        }
        case 3: {
            // The fields are positional: trace number, order code and shop code, in the member
            // order of BarogoCancelRequest.
            BarogoCancelRequest cancel{kFuzzTraceNo, "20260314123045417", kShopCode};
            NotLookedAt(BarogoDeliveryCancel(cancel, result));
            break;
        }
        default: {
            BarogoStatusRequest status;
            status.trace_no = kFuzzTraceNo;
            status.order_code = "20260314123045417";
            status.shop_code = kShopCode;
            NotLookedAt(BarogoDeliveryStatusSearch(status, result));
            break;
        }
    }
    // Always returns 0, the value libFuzzer expects; a finding shows up as a crash or a sanitizer
    // report instead.
    return 0;
}

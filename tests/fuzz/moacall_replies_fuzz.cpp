// Moacall: the maker's relay's replies to the order and store tasks (submit and modify after
// the address search's answer) and the status store's replies.
#include "agencies/moacall.h"
#include "fuzz_support.h"

namespace {

// Builds one fixed order that submit, modify and the status submit all reuse. It carries link and
// delivery codes, lot and road address with a detail line, coordinates, phone, memo, amount,
// payment method and pickup time.
MoacallDeliveryRequest Order() {
    MoacallDeliveryRequest r;
    r.link_code = "MC-77";
    r.dlvy_code = "260314123045123";
    r.jibun_addr = "서울 강남구 역삼동 823";
    r.jibun_addr_detail1 = "101동 1203호";
    r.road_addr = "서울 강남구 테헤란로 152";
    r.gps_lat = "37.5012";
    r.gps_lng = "127.0366";
    r.cust_phone = "010-1234-5678";
    r.memo = "문 앞에 두고 벨 눌러주세요";
    // The amount, payment method and pickup time are given as text, like every other field of this
    // request.
    r.order_amount = "21000";
    r.pay_method = "1";
    r.pickup_time = "10";
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    AgencyResultText result;
    // Out argument for submit and modify; nothing reads it after the call.
    std::string requestText;
    // The order and the cancel are built before the switch. Cases 1, 2 and 5 share the order,
    // cases 3 and 6 share the cancel, and the cancel repeats the order's link and delivery codes.
    MoacallDeliveryRequest order = Order();
    MoacallCancelRequest cancel{"MC-77", "260314123045123"};
    // Case labels follow this list's order; default takes the last name, store_link.
    switch (input.Pick({"fee", "submit", "modify", "cancel", "status", "status_submit",
                        "status_cancel", "store_search", "store_link"})) {
        case 0: {
            // Only the code, address and amount are set, so every other fee field keeps its
            // default.
            MoacallFeeRequest fee;
            fee.req_moacall_code = "MC-77";
            fee.req_order_addr1 = "서울 강남구 역삼동 823";
            fee.req_order_amount = "21000";
            // Return codes are not checked in any case; the target only needs each call to get
            // through its reply.
            NotLookedAt(MoacallDeliveryFeeCheck(fee, result));
            break;
        }
        case 1:
            NotLookedAt(MoacallDeliverySubmit(order, requestText, result));
            break;
        case 2:
            NotLookedAt(MoacallDeliveryModify(order, requestText, result));
            break;
        case 3:
            NotLookedAt(MoacallDeliveryCancel(cancel, result));
            break;
        case 4: {
            MoacallStatusRequest status;
            status.link_code = "MC-77";
            status.dlvy_code = "260314123045123";
            NotLookedAt(MoacallDeliveryStatusSearch(status, result));
            break;
        }
        case 5:
            NotLookedAt(MoacallStatusSubmit(order, result));
            break;
        case 6:
            NotLookedAt(MoacallStatusCancel(cancel, result));
            break;
        case 7: {
            // The candidate list is filled from a fixed business number and dropped afterwards.
            CandidateList<StoreSearchRecord> stores;
            MoacallStoreSearch("2208112345", stores, result);
            break;
        }
        default: {
            // The link pairs this store code with the same link code the order and the cancel use.
            std::string storeCode = "B7701";
            MoacallStoreLink(storeCode, "MC-77", result);
            break;
        }
    }
    return 0;
}

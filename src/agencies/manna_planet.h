#pragma once
#include <string>

#include "core/geocode_address.h"
#include "dispatch/delivery_records.h"
#include "dispatch/store_linking.h"

// MannaPlanet: the POS API that the agencies 이어드림, 날라가, 공유다, 윈윈파트너, 로드파일럿, 런,
// 만나플래닛 and 만나제트콜 serve (POST "/pos/v1/pos", plain HTTP on port 8080), the maker's
// status store that keeps the state of each of its deliveries ("/get_dvry_status" and
// "/set_dvry_status", port 48090) and the maker's geocode page. Every request but the page's is
// one envelope
//
//   {"header": {"KEY": "…","TRACE_NO": "<18 digits>","POS_TYPE_CODE": "1019","SERVICE_CODE":
//   "CB02_06_V01"},"body": {…}}
//
// (the store search and link name SERVICE_CODE before POS_TYPE_CODE) with the family's key
// ([keys] mannaplanet_key, never logged). A reply carries "header" {"TRACE_NO", "RES_CODE",
// "RES_MSG"} and "body": no header answers 4 "0014" RES_HEADER_NULL (also a reply that is no
// JSON), another trace number 5 "0015" DIFFERENT_TRACE_NO, no body 6 "0016" RES_BODY_NULL, a
// non-zero RES_CODE its leading number, a member of the wrong type -1 with the operation's
// parse text. The order operations write the whole DeliveryReplyText themselves (the status
// search only on failure) and keep the code and message in the record.

// The payment members of an order and of its registration at the status store, by this
// program's pay type: 0 paid online ("2", "1", "0"), 1 cash ("1", "1", the price), anything
// else card ("1", "2", the price).
struct MannaPlanetPayment {
    std::string chargeType;  // "2" paid online, "1" at the door
    std::string payType;     // "1" cash, "2" card
    int payAmount = 0;
};
MannaPlanetPayment MannaPlanetPaymentOf(int payType, int orderPrice);

// The fee check's pickup choices: the minimum ready time plus each of the fourteen offsets 0, 3,
// 5, 7, 10, 15, 20, 25, 30, 40, 50, 60, 90 and 120, joined by ","; and the basic select time,
// ready time + minimum ready time, snapped to the first choice not below it (the last when it
// is beyond them all). A choice beyond int throws PeerNumberError, which fails the reply's read.
struct MannaPlanetPickup {
    std::string choices;
    int basicSelectTime = 0;
};
MannaPlanetPickup MannaPlanetPickupTimes(int minReadyTime, int readyTime);

// The address as the maker's geocode page answers it (the Kakao layout), first by the jibun
// address (an answer with more than one match leaves `out` empty), then, when nothing was
// found, by the road address. Fills region 1-3, the second word of region 3, the
// administrative dong, the parcel number ("산" in front for a mountain parcel) and the road
// name and building number; never the coordinates. Found when region 1 is not empty.
void MannaPlanetGetGeocode(const std::string& jibunAddress, const std::string& roadAddress,
                           GeocodeAddress& out);
// The registration of an order at the status store: kind 0 a new order (the given state and
// order number "1"), any other kind a changed one (the state and order number the store has,
// see MannaPlanetGetRelayOrderNo). 0 when the store took it; otherwise the runner's result, the
// store's non-zero RES_CODE or -1 for a reply that is no JSON, with "[result] text" in `failure`
// as a log line quotes it (the result as dispatch::ResultForLog shows it, the store's own words
// as "***", TextForLog).
int MannaPlanetSetRelayStatus(const std::string& shopCode, const std::string& orderCode,
                              const std::string& state, const MannaPlanetPayment& payment, int kind,
                              std::string& failure);
// The state and order number the status store has for an order; both stay as passed when the
// exchange fails. The order number is body.in_ORD_NO: a string as it is, a number as its
// decimal text, empty otherwise, read also when the state cannot be.
void MannaPlanetGetRelayOrderNo(const std::string& shopCode, const std::string& orderCode,
                                std::string& state, std::string& orderNumber);

[[nodiscard]] int MannaPlanetDeliveryFeeCheck(FeeRequest& request, std::string& reply);
// Geocodes the address and sends version 2 ("CB02_01_V02", the address in parts) when it was
// found, version 1 ("CB02_01_V01", the two address texts) otherwise. An order the agency took
// is registered at the status store; a submit whose registration fails answers -3 (the agency
// has the order, nothing may be stored).
[[nodiscard]] int MannaPlanetDeliverySubmit(DeliveryRequest& request, std::string& reply);
[[nodiscard]] int MannaPlanetDeliveryModify(DeliveryRequest& request, std::string& reply);
int MannaPlanetDeliverySubmitV2(DeliveryRequest& request, const GeocodeAddress& address,
                                std::string& reply);
int MannaPlanetDeliverySubmitV1(DeliveryRequest& request, std::string& reply);
int MannaPlanetDeliveryModifyV2(DeliveryRequest& request, const GeocodeAddress& address,
                                std::string& reply);
int MannaPlanetDeliveryModifyV1(DeliveryRequest& request, std::string& reply);
[[nodiscard]] int MannaPlanetDeliveryCancel(DeliveryCancelRequest& request, std::string& reply);
// Asks the status store, not the agency.
[[nodiscard]] int MannaPlanetDeliveryStatusSearch(DeliveryStatusRecord& record, std::string& reply);

// The stores of a business number, added under their SHOP_CODE; an answer without any store
// is -3 with "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.".
int MannaPlanetStoreSearch(const std::string& searchText, AgencyStoreList& stores,
                           AgencyResultText& result);
// Links the agency's store code to this program's code for it; the body's ERROR_MSG follows
// the message after a line feed.
int MannaPlanetStoreLink(const std::string& storeCode, const std::string& spare,
                         const std::string& posStoreCode, AgencyResultText& result);

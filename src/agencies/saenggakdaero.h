#pragma once
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"
#include "dispatch/delivery_records.h"
#include "dispatch/store_linking.h"

// Saenggakdaero (생각대로): every service is one POST of plain HTTP to "/BrundellApi/orders" at
// the agency's host, in one envelope,
//
//   {"header": {"FORMAT": "JSON","KEY": "…","TRACE_NO": "…","SERVICE_CODE": "…"},"body": {…}}
//
// with every value a string ([keys] saenggakdaero_key, never shown in the log). The agency
// answers with header RES_CODE / RES_MSG (a non-zero leading number refuses; a reply without
// header is accepted) and the service's body. The order operations write the whole
// DeliveryReplyText themselves; the store search and link fill the caller's rows and result.

// The jibun address's first word when it names Sejong ("세종" in it), put once more in front of
// the jibun and the road address: the agency finds Sejong addresses only so.
void ApplySejongRule(std::string& jibunAddr, std::string& roadAddr);

// The fee check: the route and straight-line distance from the store (API_DVRY_NAVI_DIST), the
// destination's parts from the address search (GetGeocode), the charge for that distance and
// region (API_DVRY_DIST_AMT) and the store's reception state with its pickup times
// (API_DVRY_SHOP_RECEIPT_STATUS). DISTANCE carries the straight-line distance.
[[nodiscard]] int SaenggakdaeroDeliveryFeeCheck(FeeRequest& request, const AgencyInfo& agency,
                                                std::string& reply);
// API_DVRY_INPUT_ORDER kind 1 and 2. The Sejong rule changes the request's JIBUN_ADDR and
// ROAD_ADDR in place. A submit sends the agency's shop phone, a modify none; a successful
// submit keeps the text sent as the request text and its delivery code as the answered one.
[[nodiscard]] int SaenggakdaeroDeliverySubmit(DeliveryRequest& request, const AgencyInfo& agency,
                                              std::string& reply);
[[nodiscard]] int SaenggakdaeroDeliveryModify(DeliveryRequest& request, const AgencyInfo& agency,
                                              std::string& reply);
// Kind 3, from the order as the program holds it (no Sejong rule).
[[nodiscard]] int SaenggakdaeroDeliveryCancel(DeliveryCancelRequest& request,
                                              const AgencyInfo& agency, const OrderRecord& order,
                                              std::string& reply);
// API_DVRY_ORDER_DETAIL. The agency quotes DATA_LIST as a text; the reply is unquoted before it
// is read, and only its first element is read. -2 "조회된 데이터가 없습니다." without DATA_LIST.
[[nodiscard]] int SaenggakdaeroDeliveryStatusSearch(DeliveryStatusRecord& request,
                                                    const AgencyInfo& agency, std::string& reply);

// API_DVRY_API_SHOP_INFO with the business number as in_SHOP_NAME: one row per store, keyed by
// SHOP_CD (the first of a code kept). A reply without body finds nothing (0, no row); without
// DATA_LIST -3 "조회된 정보가 없습니다."; an empty list -3 with the hint that the store may be
// linked to another program.
int SaenggakdaeroStoreSearch(const std::string& bizNo, CandidateList<StoreSearchRecord>& rows,
                             AgencyResultText& result);
// API_DVRY_SHOP_CODE_LINK: the row's centre and shop code, and the link code this program
// will send.
int SaenggakdaeroStoreLink(const std::string& ccCode, const std::string& shopCode,
                           const std::string& linkCode, AgencyResultText& result);

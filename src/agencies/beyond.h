#pragma once
#include <string>

#include "dispatch/delivery_records.h"
#include "dispatch/store_linking.h"

// Beyond: one vendor whose delivery brands share its OuterInterfaceJSON service, each brand a
// service of its own on the vendor's host over HTTPS (brand 0 byservice port 17070, 1 rushcall
// 17080, 4 dsp 17050, 5 fooding 17030, 9 lod 17020), every request carrying the bearer token
// of the settings ([keys] beyond_bearer_token). A request is one line of JSON whose values are
// all strings:
//
//   {"VenderName":"vorlan","ServiceCode":"fooding","MethodName":"API_DVRY_ORDER_ADD",...}
//
// answered with "ErrCode" (a number or a text; its leading number non-zero fails), "ErrMsg"
// and, on success, "Data": a list (or an object) of objects, each read in turn, the last one's
// values standing. The HTTP status is not looked at: the body alone decides, and a body that is
// no JSON (none at all when the vendor could not be reached) fails with the operation's parse
// text.
//
// Fee check, submit and modify first ask the maker's geocode page for the customer's address
// (the parcel-number address, then the road address when that found nothing), whose parts the
// vendor takes one by one; a geocoding exchange that failed, or whose reply cannot be read,
// ends the operation before the vendor is asked. The client writes the whole
// DeliveryReplyText itself (the status search only on failure).

// The brand of an order: the first of 비욘드딜리버리 0, 최강배달 1, 워밍업 4, 레몬콜 5,
// 배달의전설 9 that the agency name contains anywhere; 0 for any other name (키친딜리버리,
// BYROADPILOT).
int BeyondBrandIndex(const std::string& agencyName);

// The pay class of a "PayTypeState": the leading number of the first "|"-separated token
// after its first character ("1|2" 2, "P|1" 1); 0 when there is none.
int BeyondPayClass(const std::string& payTypeState);

[[nodiscard]] int BeyondDeliveryFeeCheck(FeeRequest& request, std::string& reply);
// On success answered_dlvy_code holds the vendor's PosOrderCode ("" when it sent none).
[[nodiscard]] int BeyondDeliverySubmit(DeliveryRequest& request, std::string& reply);
[[nodiscard]] int BeyondDeliveryModify(DeliveryRequest& request, std::string& reply);
[[nodiscard]] int BeyondDeliveryCancel(DeliveryCancelRequest& request, std::string& reply);
// State, rider, fees, pay class and amounts as the vendor has them.
[[nodiscard]] int BeyondDeliveryStatusSearch(DeliveryStatusRecord& request, std::string& reply);

// The vendor's stores found by the business number, keyed by StoreCode (one row for each store
// the vendor lists, equal codes in the order listed). A refusal is returned with the vendor's
// code and message and logs nothing. brand: BeyondStoreBrandIndex of the agency name; a brand
// without a service sends nothing and fails with -1.
int BeyondStoreSearch(int brand, const std::string& searchText,
                      CandidateList<BeyondStoreInfo>& rows, AgencyResultText& result);
// Links the vendor's store to this program's code for it ("MappingState" "N"; "C" unlinks).
int BeyondStoreLink(int brand, const std::string& storeCode, const std::string& linkCode, bool link,
                    AgencyResultText& result);

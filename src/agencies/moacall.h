#pragma once
#include <string>

#include "dispatch/delivery_records.h"
#include "dispatch/store_linking.h"

// Moacall: the agencies 모아콜, 와따 and 토마토딜리버리, never asked directly. Order and store
// tasks go to the maker's relay ("/zentoba"), the delivery states to the maker's status store
// ("/moacall_cb"), both plain HTTP on port 48088, in one small envelope whose values are all
// JSON strings:
//
//   {"header":{"partner_code":"I|MOAZENT","task_code":"ORDER_SUBMIT"},"body":{…}}
//
// (the fee task with a blank after every colon, the store search with blanks of its own). The
// reply's "header" carries "result_code" (its leading number is the result, "OK" counts as 0)
// and "result_message", both strings; "body" the task's members, all strings. A member of
// another type is unreadable: -1 with the task's parse text, -2 for the status-store tasks.
// The records are the dispatcher's, which writes the reply text from them and from the
// result pair (result_code and result_message, or the runner's status text and message).

// The pickup choices of a res_pickup_limit: ten minutes from its leading number L, L+5 … L+45,
// joined by "," ("10" -> "10,15,…,55"); PeerNumberError when a choice lies beyond int.
std::string MoacallPickupChoices(const std::string& pickupLimit);

[[nodiscard]] int MoacallDeliveryFeeCheck(MoacallFeeRequest& request, AgencyResultText& result);
// Geocodes the jibun address first (GetGeocode); an address it cannot read is not sent and
// fails with the geocoder's result. On success requestText holds the text sent. A reply
// without header is unreadable: the relay has said nothing of the order.
[[nodiscard]] int MoacallDeliverySubmit(MoacallDeliveryRequest& request, std::string& requestText,
                                        AgencyResultText& result);
[[nodiscard]] int MoacallDeliveryModify(MoacallDeliveryRequest& request, std::string& requestText,
                                        AgencyResultText& result);
[[nodiscard]] int MoacallDeliveryCancel(MoacallCancelRequest& request, AgencyResultText& result);
// The status store's callback of the delivery into fields 3-16 of the record; a rider's name or
// phone "(null)" (any case) reads as empty. Without a body the record stays as it came (its
// numbers 0).
[[nodiscard]] int MoacallDeliveryStatusSearch(MoacallStatusRequest& request,
                                              AgencyResultText& result);
// The registration of a submitted delivery at the status store, and its withdrawal after a
// cancel; only the link code and the delivery code are sent.
[[nodiscard]] int MoacallStatusSubmit(MoacallDeliveryRequest& request, AgencyResultText& result);
[[nodiscard]] int MoacallStatusCancel(MoacallCancelRequest& request, AgencyResultText& result);

// The stores of a business number, added under their arr_moacall_code (StoreSearchRecord with
// the moacall_row fields).
int MoacallStoreSearch(const std::string& bizNum, CandidateList<StoreSearchRecord>& stores,
                       AgencyResultText& result);
// Links the agency's store to this program's store code, which comes back as the agency keeps
// it (res_store_code), also with a refusal.
int MoacallStoreLink(std::string& storeCode, const std::string& moacallCode,
                     AgencyResultText& result);

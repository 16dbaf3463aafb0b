#pragma once
#include <string>

#include "dispatch/delivery_records.h"
#include "dispatch/store_linking.h"

// CombineNet: one delivery platform that eight agencies run under their own names, each on a
// host of its own (the brand), all speaking one JSON interface on port 33331:
//
//   {"header": {"request_id": "<17 digits>"},"body": {…}}
//
// answered with "header" {"result_code", "result_message"} (a non-zero leading number fails,
// a reply without header succeeds) and, for the fee check, "body". Submit and modify then
// register the order at the maker's delivery-status server, and the status search asks that
// server, not the agency. The client writes the whole DeliveryReplyText itself (the status
// search only on failure).
//
// The store search and link go to the brand's server as well, with a request id that ends in
// "VORLANPOS"; their reply is judged whatever the HTTP status (a JSON error body by its
// result_code, anything else as unreadable, -1), and the holder keeps only what the reply
// said.

// The brand of an agency name: the first of 행복배달 1, 스파이더 2, 배달로나라를구하신 3,
// 빠른배송v2 7, 자바라 4, 행복콜 4, 빠른배송 4, 스피드딜리버리 5 that the name contains
// anywhere; -1 for none.
int CombineNetBrandIndex(const std::string& agencyName);

// The platform's payment type of a pay type (0 paid online 2, 1 cash 0, 2 card 1; none 2),
// and the pay class of a payment type read back (2 prepaid 0, n n + 1, "" -1).
int CombineNetPaymentType(int payType);
int CombineNetPayClass(const std::string& paymentType);

[[nodiscard]] int CombineNetDeliveryFeeCheck(FeeRequest& request, std::string& reply);
// On success request_text holds the order text sent to the agency and answered_dlvy_code the
// request's own delivery code (the agency answers none). An order the agency took whose
// registration failed answers dispatch::AcceptedButNotRegistered (-3 with the delivery code);
// a modify whose registration failed fails with the status server's result.
[[nodiscard]] int CombineNetDeliverySubmit(DeliveryRequest& request, std::string& reply);
[[nodiscard]] int CombineNetDeliveryModify(DeliveryRequest& request, std::string& reply);
[[nodiscard]] int CombineNetDeliveryCancel(DeliveryCancelRequest& request, std::string& reply);
// State, rider, pay class and amounts as the status server has them; members it does not
// send leave the record's fields as they were.
[[nodiscard]] int CombineNetDeliveryStatusSearch(DeliveryStatusRecord& request, std::string& reply);

// The agency's stores found by keyword (the business number), keyed by storeCode: a code
// already in the list keeps its first row. Rows read before an unreadable one stay.
int CombineNetStoreSearch(int brand, const std::string& keyword,
                          CandidateList<CombineNetStoreInfo>& rows, AgencyResultText& result);
// Links the agency's store to this program's code for it.
int CombineNetStoreLink(int brand, const std::string& storeCode, const std::string& linkCode,
                        AgencyResultText& result);

#pragma once
#include <string>

#include "dispatch/delivery_records.h"

// Barogo: the agency's open API at its host's root over HTTPS, one JSON text per service,
//
//   {"header":{"VERSION":"1.0.0","TRACE_NO": "…","SERVICE_CODE": "…","COMP_CODE": "…",
//    "BRAND_CODE": "…"},"body": {…}}
//
// answered with header RES_CODE / RES_MSG (a non-zero leading number refuses) and the service's
// body. A fee check is two services (the delivery check, then the shop's pickup choices); submit,
// modify and cancel are one service with three action kinds. Barogo deliveries are followed
// through the maker's delivery-status server (plain HTTP, port 48087): a submit registers the
// order there, and the status search asks there.
//
// The client fills the dispatcher's records; the dispatcher writes the reply. Results: 0, the
// runner's code when the exchange failed, -2 for a refusal, -1 for a reply that cannot be read.
// The AgencyResultText is written only on failure. Pairs of a failed operation are logged at
// ERROR with every unreadable reply's parse text before them; a fee check whose exchange failed
// logs nothing; a success logs nothing.

// API_DVRY_CHECK_INFO: IS_POSSIBLE, DVRY_CHARGE, ORG_CHARGE, DVRY_DISTANCE and ADD_CHARGE into
// the record. The charges are read as amounts ("3,500" is 3500); ADD_CHARGE is the sum of its
// parts between "/" and tabs ("1000/500\t200" leaves "1700", nothing "0").
[[nodiscard]] int BarogoDeliveryFeeCheck(BarogoFeeRequest& request, AgencyResultText& result);
// API_DVRY_SHOP_INFO: the ten pickup choices from BASE_COOK_TIME + ADD_COOK_TIME in steps of
// five minutes, DVRY_STATUS and the shop's ADD_CHARGE as sent.
int BarogoShopInfo(BarogoFeeResult& request, AgencyResultText& result);

// API_DVRY_INPUT_ORDER kind 1, then the registration at the status server (API_DVRY_ALLOC_INFO,
// API_DVRY_STATUS). On success requestText is the whole API_DVRY_STATUS text sent.
// A Barogo reply that cannot be read registers nothing and fails with -1, "-001" and a message
// that sends staff to ask the agency: whether it took the order is unknown. An order Barogo
// took whose registration failed returns dispatch::kNotRegistered with the status
// server's (or the runner's) code and message.
[[nodiscard]] int BarogoDeliverySubmit(BarogoDeliveryRequest& request, std::string& requestText,
                                       AgencyResultText& result);
// Kind 2; the cook time is always sent as "0". On success requestText is the text sent, as its
// [SEND] line shows it.
[[nodiscard]] int BarogoDeliveryModify(BarogoModifyRequest& request, std::string& requestText,
                                       AgencyResultText& result);
// Kind 3.
[[nodiscard]] int BarogoDeliveryCancel(BarogoCancelRequest& request, AgencyResultText& result);

// POST "/order_status" at the status server, answered flat (res_code, res_msg, order_code, …).
// order_code and shop_code replace the record's; the other members only when present, a
// delivery status code "6" or "7" kept as "1".
[[nodiscard]] int BarogoDeliveryStatusSearch(BarogoStatusRequest& request,
                                             AgencyResultText& result);

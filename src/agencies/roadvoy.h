#pragma once
#include <string>

#include "dispatch/delivery_records.h"
#include "dispatch/store_linking.h"

// Roadvoy's POS interface: plain HTTP, no credential, one resource per store order under
//
//   /v1/vorlan/shop/<shop id>/order/…
//
// where the verb says what is done (GET reads, POST creates, PUT changes, DELETE cancels) and
// the shop id, the store's link code, is the only identification. Roadvoy's X is the latitude:
// TARGET_GPS_X carries the record's GPS Y and TARGET_GPS_Y its GPS X, in the query and in the
// body alike. Every reply carries RET_CODE as a JSON number (missing reads 0, a string is an
// unreadable reply) and, on a refusal, RET_MSG.
//
// Results: 0 success; -2 a RET_CODE other than 0 (the code and RET_MSG in the AgencyResult);
// -1 an unreadable reply; the runner's result when the exchange failed without a verdict of
// Roadvoy's (the status text's number and the runner's message in the AgencyResult). Submit,
// modify, cancel and status read the reply of a failed exchange too, so that a refusal sent
// with an HTTP error status is reported as Roadvoy's. The [SEND] line shows the body of a
// submit or modify, the path suffix of the others; customers' data masked.

// The query "TARGET_ADDR_OLD, _NEW, _DESC, _GPS_X, _GPS_Y" of <shop>/order/info; on success
// the prices, the distance, the reception texts and the pickup list (RET_WAIT_TIME w as
// w, w+5, …, w+45).
[[nodiscard]] int RoadvoyDeliveryFeeCheck(RoadvoyFeeRequest& request, AgencyResult& result);
// POST <shop>/order/<order code>. The record's customer phone loses its "-" (also in the
// record); an empty pre-order date goes out as the JSON null. On success requestText holds the
// path suffix that names the order ("<shop>/order/<code>").
[[nodiscard]] int RoadvoyDeliverySubmit(RoadvoyDeliveryRequest& request, std::string& requestText,
                                        AgencyResult& result);
// PUT with the body of the submit; on success requestText holds that body as its [SEND] line
// shows it.
[[nodiscard]] int RoadvoyDeliveryModify(RoadvoyDeliveryRequest& request, std::string& requestText,
                                        AgencyResult& result);
// DELETE <shop>/order/<order code>.
[[nodiscard]] int RoadvoyDeliveryCancel(RoadvoyCancelRequest& request, AgencyResult& result);
// GET <shop>/order/detail/<order code>. Roadvoy mixes its types here: amounts, wait time,
// status and price come as strings holding numbers, the pay method and the distances as
// numbers; the rider and the times only once there are any.
[[nodiscard]] int RoadvoyDeliveryStatusSearch(RoadvoyStatusRequest& request, AgencyResult& result);

// GET franchise/<business number>: one row per franchise object of RET_FRANCHISES (an array,
// or an object walked in the order of its member names; any other kind gives none), added to
// `rows` under its TEAM_CODE; a row that cannot be read ends the search with -1, the rows
// before it kept. The search reads whatever came back: an exchange that brought no reply is a
// search that found nothing (0, the runner's status and message held).
int RoadvoyStoreSearch(const std::string& bizNo, CandidateList<RoadvoyStoreRecord>& rows,
                       AgencyResultText& result);
// POST link/ {"TEAM_CODE": …,"LINK_SHOP_CODE": …}: the store is known to Roadvoy under the
// link code from now on.
int RoadvoyStoreLink(const std::string& teamCode, const std::string& linkCode,
                     AgencyResultText& result);

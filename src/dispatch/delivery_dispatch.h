#pragma once
#include <string>

#include "core/order_record.h"
#include "dispatch/delivery_records.h"
#include "dispatch/open_delivery.h"

// The five delivery dispatchers. Each reads a tagged request ("<NAME>value</NAME>" elements
// after a head word, core/tagged_text.h), picks the family that serves the agency code
// (dispatch/agency_routing.h), calls its client (dispatch/agency_clients.h) and answers with
// a tagged reply: RESULT_CODE, MESSAGE, AGENCY_CODE and the operation's elements, "0000" and
// "SUCCESS" on success.
//
// Results: 0 success; the client's non-zero code when the agency refused or could not be
// reached; -3 for an agency code that no family serves or that has no linked agency, and for
// a failed database step after the agency accepted; -99 for a modify at Modoocall, which
// offers none.
//
// Shared state: every lookup in the linked agencies (g_pAgencyMap) holds g_csAgencyMap. The
// order of submit, modify and cancel is the caller's own copy (a screen's working copy, copied
// for the worker the request runs on), changed without a lock; the open order's record takes
// the answer through `into` (dispatch/open_delivery.h), under g_csOrderMap and never across a
// database call. The database steps take a copy of the signed-in account (g_pZentoba).

// "REQDL0001": calls a rider. On success the order's delivery part holds the agency's code,
// status "1", charges, pay amounts and the submit time, and its s_delivery row is written
// (a new row for an order without a row id or after a cancelled delivery). When the agency
// accepted but the row could not be written the result is -3 and the reply says so, with the
// agency's AGENCY_CODE and DLVY_CODE, so nobody calls a second rider.
// A request cut short by the program's close (HttpAbortRequested) stays pending like any other
// whose outcome is not known.
[[nodiscard]] int DeliverySubmit(OrderRecord& order, std::string& reply, std::string request);
[[nodiscard]] int DeliverySubmit(OrderRecord& order, std::string& reply, std::string request,
                                 dispatch::OpenDelivery* into);

// "REQDL0002": changes a called delivery; on success the delivery is back in status "1"
// with a new submit time and its row is updated. A Vroong modify, one change at a time, whose
// address change the agency took before a later change failed ends with that failure, and its
// reply carries kModifyAddressTakenTag ("1"): the address it carried stays the order's (the
// agency holds it), while the delivery keeps its state, code and charges.
inline constexpr char kModifyAddressTakenTag[] = "ADDRESS_TAKEN";
// A Vroong modify that failed after a change went through carries kModifyTakenInPartTag ("1"):
// its MESSAGE is then the program's own, naming the changes taken, the one that failed (refused,
// or its outcome not known) and those not sent, with the agency's words in it marked as the
// peer's (core/peer_text.h: MarkedAsPeers).
inline constexpr char kModifyTakenInPartTag[] = "TAKEN_IN_PART";
[[nodiscard]] int DeliveryModify(OrderRecord& order, std::string& reply, std::string request);
[[nodiscard]] int DeliveryModify(OrderRecord& order, std::string& reply, std::string request,
                                 dispatch::OpenDelivery* into);

// "REQDL0003": withdraws the delivery of the request's DLVY_CODE at the order's agency; on
// success the delivery is cancelled ("5"), its row updated and the cancel reported. With `into`,
// only when the record it names took the cancel (dispatch::TakeIntoOpenOrder): a delivery that
// ended meanwhile keeps its end, stored and reported by whoever stored it, and the cancel stores
// and reports nothing more.
[[nodiscard]] int DeliveryCancel(OrderRecord& order, std::string& reply, std::string request);
[[nodiscard]] int DeliveryCancel(OrderRecord& order, std::string& reply, std::string request,
                                 dispatch::OpenDelivery* into);

// "REQDL0004": the fee, pickup times, reception status and distance of a delivery to the
// request's address. Writes nothing but the reply; every failure reply carries a
// RESULT_CODE that does not read as zero.
[[nodiscard]] int DeliveryFeeCheck(std::string& reply, std::string request);

// The state of the order's delivery at its agency, stored when it changed (completed and
// cancelled deliveries are reported). When the agency cannot be asked, a delivery submitted
// more than three hours ago is closed as completed. The order is read and written under
// g_csOrderMap, never across the exchanges, so the record must outlive the call: a caller's
// own copy (the screens'), never a record of the open-order map that another thread may free.
[[nodiscard]] int DeliveryStatusSearch(OrderRecord& order, std::string& reply, std::string request);

namespace dispatch {

// A submit whose dispatcher ended with an exception may have gone out before it: it is settled
// as a request cut short is, on the worker that ran it, with `order` as the dispatcher left it.
// The delivery is pending ("P") under the request's agency and the code the copy holds, written
// down now when the dispatcher had not (or had stored an answer over it), and the open order
// takes it (`into`) while its delivery is still the one asked on. The reply names
// kInterruptedSubmitText; the result is kInterruptedSubmit (-1, as for a reply that could not be
// read: the agency may have the request).
inline constexpr int kInterruptedSubmit = -1;
inline constexpr char kInterruptedSubmitText[] =
    "배달 요청 결과를 확인하지 못했습니다. 배달대행사 프로그램에서 접수 여부를 확인해 주세요.";
[[nodiscard]] int SettleInterruptedSubmit(OrderRecord& order, std::string& reply,
                                          const std::string& request, OpenDelivery* into);

// Whether the agency may have taken a submit, modify or cancel whose dispatcher ended with
// `result` (not 0) at the agency of `agencyCode`: one rule for the three, the one a submit
// follows when it leaves its request pending (dispatch/pending_delivery.h). A time-out or a cut
// reply, the agency's server failing (5xx) and a reply that could not be read are such an
// outcome; a request that never went out (the name or the connection refused) and the agency's
// own no are not. Never told refused: a submit stays pending, a modify or cancel is told not
// confirmed, and the status thread follows what the agency has.
bool AgencyMayHaveIt(const std::string& agencyCode, int result);

// A delivery that no agency can be asked about is taken as delivered this long after its
// submit; the status thread follows a delivery whose order has left the open orders as long.
inline constexpr int kForcedCompletionSeconds = 10800;

// DeliveryStatusSearch in its steps, for the delivery status thread, which asks about a
// snapshot of a delivery and, found again after each step, claims a state the agency named in
// the map's record before it writes the row (TakeDeliveryStatus, WriteTakenDeliveryStatus), or
// applies a failure to a copy of the record and takes the copy back only if that record is still
// there and unchanged:
//  - AskDeliveryStatus: the exchange with the agency of r.agency_code about r.dlvy_code (at
//    r.link_code), without any lock; r takes the answer. The exchange's result; noNews when
//    the agency answered a state that is none of 1 to 5 (nothing to apply, asked again next
//    pass); r.not_served when no agency was asked (-3: the code has no linked agency or no
//    installed client).
//  - ApplyDeliveryStatus: the answer (asked 0) or the failure (the closing of a delivery
//    three hours old; a pending one put back only on its agency's refusal, never on a "not
//    served") into the order's delivery part and its row; report when the delivery has just
//    been completed or cancelled. It writes the row, so the status thread calls it on its own
//    copy, without g_csOrderMap.
//  - ReportDeliveryStatus: that report to the report server, without any lock.
[[nodiscard]] int AskDeliveryStatus(DeliveryStatusRecord& r, std::string& reply, bool& noNews);
int ApplyDeliveryStatus(OrderRecord& order, const DeliveryStatusRecord& r, int asked,
                        std::string& reply, bool& report);
void ReportDeliveryStatus(const DeliveryStatusRecord& r);
// The two halves of ApplyDeliveryStatus's answer (asked 0), for a caller that claims the state
// in the record under g_csOrderMap before anything is written or reported (the status thread):
//  - TakeDeliveryStatus: the state, its time, the code, the fees, the rider and the pay amounts
//    into the order's delivery part, in memory only; false (and nothing changed) when the
//    delivery holds that state already. report: the delivery has just been completed or
//    cancelled.
//  - WriteTakenDeliveryStatus: then its row (a write that fails marks the order
//    delivery_pending, the open order's too: WriteOpenOrderRow) and the reply; 0 or -3.
bool TakeDeliveryStatus(OrderRecord& order, const DeliveryStatusRecord& r, bool& report);
int WriteTakenDeliveryStatus(OrderRecord& order, const DeliveryStatusRecord& r, std::string& reply);

}  // namespace dispatch

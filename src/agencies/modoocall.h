#pragma once
#include <string>

#include "dispatch/delivery_records.h"

// Modoocall: plain HTTP, the store's link code as its only credential ("auth-key: <link
// code>" on every request), fee by the address in the path, the order as a form. There is no
// modify: the modify dispatcher answers for it. Replies are JSON objects whose numbers are JSON
// numbers (missing reads 0, text fails the reply) and whose texts are JSON strings; errorCode
// and errorMessage are read but decide nothing: a reply that came with HTTP 200 and reads is a
// success. A reply that is no JSON fails (-1 and the operation's parse text), as does a failed
// exchange (the runner's result, status text and message).
//
// Each operation writes the whole DeliveryReplyText (the status search only on failure: the
// dispatcher writes its success reply) and keeps the code and message in the record's
// result_code and result_message.

// GET /ext/price/<address>: the jibun address and its two details, or else the road address
// and its details, joined by blanks, trimmed and form-encoded ("A동 1" -> "A%eb%8f%99+1").
[[nodiscard]] int ModoocallDeliveryFeeCheck(FeeRequest& request, std::string& reply);
// POST /ext/order, a form of thirteen fields (every value encoded); on success
// answered_dlvy_code is the answered orderNid and request_text the form sent. A reply without
// orderNid names no delivery and fails as unreadable.
[[nodiscard]] int ModoocallDeliverySubmit(DeliveryRequest& request, std::string& reply);
// Modoocall changes no order: "0099" "지원하지 않는 기능입니다." and -99, nothing sent.
[[nodiscard]] int ModoocallDeliveryModify(DeliveryRequest& request, std::string& reply);
// POST /ext/cancelOrder/<delivery code> without body.
[[nodiscard]] int ModoocallDeliveryCancel(DeliveryCancelRequest& request, std::string& reply);
// GET /ext/order/<delivery code>: state (statCd 1..5 as 1, 2, 5, 4, 3), rider, fees, pay class
// and amounts.
[[nodiscard]] int ModoocallDeliveryStatusSearch(DeliveryStatusRecord& request, std::string& reply);

// The state of a statCd (3 and 5 swapped, every other value as sent) and the pay class of a
// payType (0 cash 1, 1 card 2, 2 prepaid 0, n n + 1; PeerNumberError when that is beyond int).
int ModoocallState(int statCd);
int ModoocallPayClass(int payType);

#pragma once
#include <string>

#include "dispatch/delivery_records.h"
#include "dispatch/store_linking.h"

// Delion: the share-call server that the agencies 딜리온 and 인터딜리버리 serve, plain HTTP on
// port 13131. Every request is a GET to "/api/shareCall/quick/<operation>.do" carrying one line
// of JSON as its body, every value a JSON string (numbers as "%d" inside the quotes):
//
//   {"companyName": "vorlan","storeCode": "…","shareStoreCode": "…",…}
//
// ("compName" in place of "companyName" for the store search and link). The server answers
// {"resultCode": <number>, "resultMessage": "…", …}: a number member must be a number (or a
// boolean; absent or null reads 0), a text member a string; anything else makes the reply
// unreadable (-1 with the operation's parse text).
//
// The store's link code is one leading character and the agency's store code; the orders send
// it whole as shareStoreCode and without its first character as storeCode. Pay types travel
// as the server's payment codes (0 cash, 1 card, 2 paid in advance).
//
// The order operations write the whole DeliveryReplyText themselves (the status search too)
// and keep the server's code ("%d", so "0") and message in the record's result_code and
// result_message; a failed exchange leaves result_code as the dispatcher prepared it.

// The link code without its first character (a whole UTF-8 character); "" for "".
std::string DelionStoreCode(const std::string& linkCode);
// The state of the status record of a deliveryStatus: -1 received 1 … 3 cancelled 5, 4 none 0,
// any other n n + 2 (PeerNumberError when that is beyond int).
int DelionState(int deliveryStatus);

[[nodiscard]] int DelionDeliveryFeeCheck(FeeRequest& request, std::string& reply);
// On success request_text holds the text sent and answered_dlvy_code the delivery code sent,
// by which the server knows the delivery.
[[nodiscard]] int DelionDeliverySubmit(DeliveryRequest& request, std::string& reply);
[[nodiscard]] int DelionDeliveryModify(DeliveryRequest& request, std::string& reply);
[[nodiscard]] int DelionDeliveryCancel(DeliveryCancelRequest& request, std::string& reply);
[[nodiscard]] int DelionDeliveryStatusSearch(DeliveryStatusRecord& record, std::string& reply);

// The stores whose business number is the keyword, added under their storeCode. result takes
// the code ("%d") and the message; a side the reply never reached keeps what the caller put
// there. A call that got no answer at all is unreadable (-1).
int DelionStoreSearch(const std::string& keyword, AgencyStoreList& stores,
                      AgencyResultText& result);
// Links the agency's store code to this program's link code for it.
int DelionStoreLink(const std::string& storeCode, const std::string& shareStoreCode,
                    AgencyResultText& result);

#pragma once
#include <string>

// Opening and closing a store for sale at the order-app vendor.
//
// request: "<APP_COMP_NAME>name</APP_COMP_NAME><STATUS>OPEN</STATUS>" (or CLOSE), the name
// being the app_comp_nm of a link in the main window's order-app list. The link's link_code
// is the store's id at the vendor and goes into the JSON body as a bare number, so a code that
// is not all digits is refused here and never sent.
//
// Result and reply (<RESULT_CODE><MESSAGE>, core/tagged_text.h):
// - 0: the vendor answered code 1; "0000" "SUCCESS".
// - -3: no link of that name; "0003" "매장정보를 찾을 수 업습니다.", nothing sent.
// - 910: the link's code is not a number; SaleStatusMessage(910), nothing sent.
// - the vendor's code: any code but 1 (a 0 is returned as -1: it would read as success).
// - the runner's result: the exchange failed; "500" "Server is not responding" (the log line
//   names the host, the code and the transport's words).
// - -1: a reply without result.code, or one that cannot be read.
// Every failure but -3 is also logged as "[code] message".
[[nodiscard]] int SetStoreSaleStatus(std::string request, std::string& reply);
// The same; exchangeCode receives what the exchange brought when no code of the vendor's
// decided: the runner's network code, the status of a reply other than HTTP 200 (whatever its
// body says; ExchangeCodeOf, core/http.h), kUnreadableReply for a reply with HTTP 200 from which
// no result.code was read; 0 for a reply that decides and for a request never sent (-3, 910).
// The result itself mixes the runner's codes with the vendor's, which share their numbers (a
// vendor's code 500 or 12002): whether the vendor may have taken the change is decided on
// exchangeCode alone (LeavesOutcomeUnknown).
[[nodiscard]] int SetStoreSaleStatus(std::string request, std::string& reply,
                                   int& exchangeCode);

// The vendor's message for its result code; "알수없는 오류입니다." for any code it does not
// define.
std::string SaleStatusMessage(int code);

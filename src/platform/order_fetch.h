#pragma once
#include <string>

// The reading half of CZentoba::GetZentobaOrders, without the exchange: takes the order list
// reply (raw, as received) into the open-order map under g_csOrderMap. Every order of a store
// with an order-app link (g_pAppList) that is not open yet enters the map under the key -1
// with db_insert_pending set; an order the platform reports as accepted is handed to the
// exports and posted to the main window for printing. 0, kZentobaRefused,
// kZentobaAccessError or kZentobaUnreadable (platform/zentoba_reply.h). An order whose
// members cannot be read is left out with an ERROR line; the others still arrive.
//
// response is left as it was read: without won-sign escapes and unescaped.
[[nodiscard]] int TakeZentobaOrders(std::string& response);

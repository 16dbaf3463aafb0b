#pragma once
#include <string>
#include <vector>

#include "core/order_record.h"
#include "core/session_records.h"

// Whether an order's standard copies (print_state 1) all went out: s_order.print_done of the
// user's order database. A print killed half-way, or never started after the acceptance, leaves
// it at 0, and the next start prints the order again (a ticket twice is better than none).
// Data-access convention: DaoOk, or DaoFailed with "[%d] %s" in *err. Lock: g_csOrderDb for the
// whole call. The session copy is carried, not consulted.

// Marks the order of the record's app_nm and app_order_id printed. An order not stored yet is
// left alone: its insert takes print_done from the record.
int ModifyOrderPrintDoneDao(CZentoba session, const OrderRecord& order, std::string* err);

// The order_ids of the accepted orders ("M") placed at or after `since` ("yyyy-mm-dd hh:mm:ss")
// whose standard copies never all went out: print_done 0 with print_state 0 (accepted, the print
// not yet under way) or 1. A reprint (3) and a printer without port (-1) are no such print.
// Oldest first.
[[nodiscard]] int SelectUnprintedOrdersDao(CZentoba session, const std::string& since,
                                           std::vector<int>& orderIds, std::string* err);

#pragma once
#include <string>

#include "core/order_record.h"

// An order change that staff made in the order screens, on its way to the platform.
//
// The main window hands ZentobaOrderChange an OrderChangeText, seven tagged elements
// (core/tagged_text.h) taken from the order record:
//   <APP_NAME> <APP_COMP_NAME> <LINK_CODE> <ORDER_CODE> <STATUS_CODE> <WAIT_TIME> <CANCEL_CODE>
// STATUS_CODE is the change: "M" accept, "D" out for delivery, "E" complete, "C" cancel.

struct OrderChangeRequest {
    std::string sp_idx;            // LINK_CODE: the platform's store index
    std::string od_idx;            // ORDER_CODE: the platform's order index
    std::string status;            // STATUS_CODE
    std::string od_delivery_time;  // WAIT_TIME: minutes chosen at acceptance
    std::string od_cancel_type;    // CANCEL_CODE: the reason chosen at cancellation
    int done = 0;                  // 1 once the platform accepted the change
};

// The request the tagged text names.
OrderChangeRequest ReadOrderChangeText(const std::string& text);

// A change the platform took, applied to an order: the state time of the new letter, the masks
// of a completed or cancelled order, the letter itself, and the flags that have it written and
// redrawn (db_update_pending, list_refresh_pending). No database: the open orders' writers
// store it (platform/order_store.h). The exchange itself is CZentoba::SetZentobaOrderChange,
// which the main window runs beside its thread on a copy of the account; "D" is not reported
// and counts as taken at once.
void ApplyOrderChange(OrderRecord& order, const std::string& status);

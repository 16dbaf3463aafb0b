#pragma once
#include <functional>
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

// Reports the change to the platform through the signed-in account (g_pZentoba) and, once the
// platform accepted it, applies it to the order: the state time of the new letter, the masks
// of a completed or cancelled order, the letter itself, and the order written to the order
// database. "D" is not reported; it counts as accepted at once.
//
// 0 when accepted and stored; otherwise the platform client's code (-1, 9999, -99), the
// record left exactly as it was, or, after an accepted change, the order update's result.
// reply receives the platform client's tagged reply (see CZentoba::SetZentobaOrderChange).
//
// run runs the exchange with the platform and gives its result; without one it runs on the
// calling thread. The main window runs it beside its own thread, so that it goes on painting
// while the platform answers: the exchange works on its own copies (the account, the request,
// the reply), and the order is changed and stored only after it, on the caller's thread.
using ExchangeRunner = std::function<int(const std::function<int()>& exchange)>;
int ZentobaOrderChange(std::string text, OrderRecord& order, std::string& reply,
                       const ExchangeRunner& run = {});

// The customer's data of a finished order: both phones "***-****-****", the position
// "***.*****", the detailed and received address parts "***".
void MaskFinishedOrder(OrderRecord& order);

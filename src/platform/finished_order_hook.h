#pragma once
#include <functional>

#include "core/order_record.h"

// Who follows an order after it has left the open orders. The order thread's status pass takes
// a finished (completed or cancelled) order out of the open-order map once the database has it
// as it is; just before the record goes it hands the record to the hook installed here, under
// g_csOrderMap, which the pass holds there already. The delivery status thread installs one, so
// that a delivery the platform finished before its agency did is still asked about (the layers
// below the main window do not know each other: this one only calls what was installed).
//
// A hook runs under the open-order lock on the order thread: it copies what it needs and
// returns, without an exchange and without taking a lock that comes after g_csOrderMap.
using FinishedOrderHook = std::function<void(const OrderRecord&)>;

// Installs the hook of `owner` in place of any other. Takes g_csOrderMap, so that no call is
// under way meanwhile.
void SetFinishedOrderHook(const void* owner, FinishedOrderHook hook);
// Removes the hook when the one installed is `owner`'s; none is called once this returns.
void RemoveFinishedOrderHook(const void* owner);
// The order thread's hand-over of a finished record leaving the open orders; the caller holds
// g_csOrderMap. Nothing when no hook is installed.
void HandOverFinishedOrder(const OrderRecord& order);

#pragma once
#include <functional>
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"

// The write of an order's delivery row from a copy of the order: an agency's answer (the status
// thread, the delivery status search, the submit, modify and cancel), a delivery the agency
// cancelled outside the program, the hand-over to the agency's own program. Each writer took its
// copy before it asked, and staff may have saved another address since (the call dialog's save,
// which the order store writes in its update pass): the copy's address is older than the open
// order's then, and written after the store's address write it would put the old address back.

// Writes the order's delivery part into its row (ModifyDlvyDao, its columns and their order as
// they are) with the address parts, the detail address and the GPS of the open order of the same
// order, when it is open: taken under the order connection's lock just before the statement,
// so that no write of the order store comes between. An order that is not open is written from
// the copy. The two locks are taken together (std::lock): no thread waits for the connection
// while it holds the open orders' lock, which the window's thread takes. DaoOk, or the failure
// with its text in *err, as ModifyDlvyDao.
int WriteDeliveryRow(const CZentoba& session, const OrderRecord& order, std::string* err);

// Tests: called by WriteDeliveryRow with the writer's copy before it takes its locks. An empty
// function: none.
void SetDeliveryRowProbe(std::function<void(const OrderRecord& written)> probe);

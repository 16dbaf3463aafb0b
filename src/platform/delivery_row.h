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
// with its text in *err, as ModifyDlvyDao. The row and its order are the open order's
// (WriteOpenOrderRow): an open order QV.mdb has not stored yet gets no row written here (*kept
// set, as WriteOpenOrderRow sets it: its insert writes the delivery).
int WriteDeliveryRow(const CZentoba& session, const OrderRecord& order, std::string* err,
                     bool* kept = nullptr);

// Whether QV.mdb has no row of the open order yet: its insert is to come (db_insert_pending) or
// it has no order_id.
bool AwaitsOrderInsert(const OrderRecord& record);

// A write of the delivery row of the order `order` is a copy of; DaoOk or the data-access
// failure with its text in *err.
using DeliveryRowWriter = std::function<int(OrderRecord& order, std::string* err)>;

// What WriteOpenOrderRow does with the open order beside the write, under both locks.
struct OpenOrderSteps {
    // The copy takes the open order's address (as WriteDeliveryRow).
    bool openAddress = false;
    // Before the write (or the keep), on the open order: it notes what the write is about to
    // store (a request's address), in the same step, so that no write of the order store
    // comes between.
    std::function<void(OrderRecord& open)> note;
    // An open order QV.mdb has not stored yet, in place of the write: it puts the delivery into
    // the open order, which the order journal keeps and the order store's insert writes with the
    // order, in one transaction.
    std::function<void(OrderRecord& open)> keep;
};

// Every write of an order's delivery row from a worker's copy goes to the open order's own row:
// under the order connection's lock and g_csOrderMap (taken together) the copy takes the open
// order's order_id, and its dlvy_id when it has none (a copy taken before the order's insert,
// the new-order popup's), and the steps run; then `write` runs on it, holding only the
// connection's lock. An open order that QV.mdb has not stored yet gets nothing written: the
// steps' keep runs on its record, *kept is set and DaoOk returned (a finished order's record
// keeping its masks). A copy whose order is not open is written as it is. A copy of a completed
// or cancelled order (the open order's state, the state it left the open orders with, or the
// copy's own) is masked first (MaskFinishedOrder): no row of a finished order is written with
// its customer's data in the clear, whoever wrote it. A write that fails leaves the delivery to the
// order store: an open order whose delivery is the one the copy holds (the row, the request) is
// marked delivery_pending, and the store's update pass writes it (platform/order_store.h); for an
// order that left the open orders, the delivery kept of it (OrderMap::LeftDelivery) is marked so
// when it holds the same request, and the delivery status thread writes it again.
int WriteOpenOrderRow(OrderRecord& order, std::string* err, const DeliveryRowWriter& write,
                      const OpenOrderSteps& steps = {}, bool* kept = nullptr);

// Runs `change` on the open order `copy` is a copy of (as WriteOpenOrderRow finds it), under
// g_csOrderMap only; false when the order is not open.
bool ChangeOpenOrder(const OrderRecord& copy, const std::function<void(OrderRecord& open)>& change);

// Tests: called by WriteDeliveryRow with the writer's copy before it takes its locks. An empty
// function: none.
void SetDeliveryRowProbe(std::function<void(const OrderRecord& written)> probe);

// Tests: called by WriteOpenOrderRow as soon as its write returned (the connection's lock still
// held), with the copy as the write left it and the write's result. An empty function: none.
void SetRowWrittenProbe(std::function<void(const OrderRecord& written, int result)> probe);

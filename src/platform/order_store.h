#pragma once
#include <functional>
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"

// The open orders' writes to the order database (QV.mdb): the insert of fetched orders and the
// update of changed ones, by the order thread and by the writer beside the window.
//
// One pass at a time, whoever runs it: a pass holds the store's pass lock from the copies it
// takes to the flags it clears. It copies the records it writes under g_csOrderMap, writes the
// copies holding only the database's lock, and takes what the writes gave (the ids an insert
// gave, the cleared flags) back under g_csOrderMap into the records that are still in the map.
// A pending flag is cleared only when the record is still the copy that was written (every
// field but the bookkeeping: SameOrderContent); one that changed meanwhile keeps it and is
// written by the next pass. Two passes never overlap, so an older copy is never written after
// a newer one: QV.mdb ends with the record's latest state. No thread waits on the database (a
// held file waits out the connection's busy time-out) while it holds the open orders' lock,
// which the window's thread takes; the window's thread never runs a pass.
//
// The order journal: an order taken into the open orders is written down in a small file of the
// user's folder (order_journal.h) before its insert is tried, with every change it gets while it
// waits for it, and leaves the file once QV.mdb holds it. A start after a close that could not
// store it, or after a crash, takes the journal's orders in before its first fetch; the insert
// recognises one stored meanwhile. Every pass brings the file up to date (rewritten whole only
// when its text changed; removed when no order waits for its insert).

struct OrderWriteOutcome {
    int result = 0;           // DaoOk, or the data-access layer's failure
    int changed = 0;          // 1 when a row was inserted or updated
    std::string err;          // the database's text of a failure
    std::string failedOrder;  // app_order_id of the record the pass stopped at, "-" for none
};

// Every record with db_insert_pending (COrderDao::InsertOrders on the copies).
OrderWriteOutcome InsertPendingOrders(const CZentoba& session);
// Every stored record with db_update_pending (COrderDao::UpdateOrders on the copies); a record
// still waiting for its insert is written by the insert.
OrderWriteOutcome UpdatePendingOrders(const CZentoba& session);

// What staff hear of the writes, for every writer of the run together: the first failed pass
// (or journal write) is logged as an ERROR ("[<who>] <pass> failed at order <id>: <text>") and
// posts WM_ORDER_STORE_STATE failing once; as soon as a pass goes through, no order waits for
// its insert or update any more and the journal is written, "orders are stored again" is logged
// and WM_ORDER_STORE_STATE not failing posted.
void NoteOrderWrite(const char* who, const char* pass, const OrderWriteOutcome& outcome);
// A new run: nothing told yet.
void ResetOrderStoreNotice();
// Whether staff were told that orders are not stored, and not yet that they are again.
bool OrderStoreFailing();

// The journal's file in the user's folder of that key; empty for a key that names no folder.
std::string OrderJournalPath(const std::string& userKey);
// Start-up: reads the journal at `path`, makes it the journal of the run and enters every order
// it holds that the map does not hold (by app name and app order id) under the key -1, waiting
// for its insert, with the state it had; how many. A damaged journal is logged and what of it
// can be read is taken. An empty path: no journal for the run (none is written).
int TakeJournalOrders(const std::string& path, OrderMap& map);
// The run's journal ends: nothing more is written to it (the teardown, after the last pass).
void CloseOrderJournal();

// The writer beside the window: the screens change an open order's record (the seen flag, a
// first look, an order change the platform took, the print mark) and ask for it to be written,
// which happens at once on this worker, never on the window's thread. Requests while it is not
// running are left to the order thread's next pass. Start and Stop come from the window's
// thread; Stop has the writer make one last pass of everything still waiting (the databases
// close after it) and joins it; the caller holds none of the locks the passes take. At the
// program's close the database's waits are ended first (EndDatabaseWaits), so the last pass
// gives up at once on a held file: what it could not write stays in the journal or waits for
// the next start.
void StartOrderWriter();
void StopOrderWriter();
void RequestOrderWrite();
// The writer has no request waiting and no pass in progress (tests).
bool OrderWriterIdle();

// Tests: called by every pass that has records to write once it has taken its copies, before it
// writes them, with the pass's name ("InsertOrders", "UpdateOrders"), holding the pass lock.
// An empty function: none.
void SetOrderPassProbe(std::function<void(const char* pass)> probe);

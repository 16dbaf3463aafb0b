#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"
#include "platform/journal_recovery.h"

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
// The order journal (order_journal.h): every open order whose latest state QV.mdb does not hold
// (an insert, an update, a delivery or an address write pending) or whose accept is out to the
// platform is
// written down in a small file of the user's folder, with the state it has in the open orders,
// and leaves the file once QV.mdb holds that state. The file is written from the open orders as
// they are, under the journal's own lock, which is never held while anything waits for QV.mdb:
// by the journal's worker, woken by every change the screens and the order thread ask to have
// stored (RequestOrderWrite, WakeOrderJournal), and by each pass before it writes (so QV.mdb is
// never ahead of the journal). A change is in the journal within a second (docs/reliability.md).
// An order whose entry did not change since the last pass is not encoded again, and a pass
// writes the file at most once (rewritten whole, only when its text changed; removed when no
// order is left in it). It never writes more than kOrderJournalBound bytes (platform/
// order_journal.h): a text that would be larger is not made, the file stays as it was last
// written, and staff are told as for a full disk (NoteOrderWrite's notice). A start after a close
// or a crash takes the journal's state into the loaded orders where it is further along
// (TakeJournalOrders, platform/journal_recovery.h).

struct OrderWriteOutcome {
    int result = 0;           // DaoOk, or the data-access layer's failure
    int changed = 0;          // 1 when a row was inserted or updated
    std::string err;          // the database's text of a failure
    std::string failedOrder;  // app_order_id of the record the pass stopped at, "-" for none
};

// Every record with db_insert_pending (COrderDao::InsertOrders on the copies).
OrderWriteOutcome InsertPendingOrders(const CZentoba& session);
// Every stored record with db_update_pending (COrderDao::UpdateOrders on the copies), then the
// delivery part of every one with delivery_pending, as the record holds it when its row is
// written (read under the connection's lock and g_csOrderMap together: the request's columns
// whole with ModifyDlvyPendingDao, "0" as a row without a request whatever the record keeps of
// one, the rest with ModifyDlvyDao), then the address of every one
// with address_pending (COrderDao::UpdateDeliveryAddress for the address search's parts,
// ModifyDlvyAddrDao for an address staff saved or a request carried, then
// COrderDao::UpdateWholeAddress, the address whole into every delivery row of the order, which
// the order's other open records take too: SpreadOrderAddress); a record still waiting for
// its insert is written by the insert. A flag is cleared only when the record still holds what
// was written: a delivery the record took after it was read is written by the next pass.
//
// delivery_pending is how every write of a delivery row is the order store's to finish: a record
// taking an agency's answer or a request (dispatch::TakeIntoOpenOrder, the submit's write-down)
// is marked in the same step, and so is one whose row write failed (WriteDeliveryRow, the status
// thread's), so the journal keeps the delivery and the update pass writes it, however the
// writer's own write of the row went.
OrderWriteOutcome UpdatePendingOrders(const CZentoba& session);

// The delivery row of the order as the call dialog's address save writes it (ModifyDlvyAddrDao):
// its address parts, detail and the address texts, by its dlvy_id.
DeliveryRecord SavedAddressRow(const OrderRecord& order);

// What staff hear of the writes, for every writer of the run together: a failed pass (or
// journal write) is logged as an ERROR ("[<who>] <pass> failed at order <id>: <text>") and
// posts WM_ORDER_STORE_STATE failing with its cause's kind (another program holding QV.mdb, a
// full disk, a folder refusing the journal, another refusal of the database), once for each
// kind until orders are stored again, so a cause that changes is told anew; as soon as a pass
// goes through, no order waits for its insert or update any more and the journal is written,
// "orders are stored again" is logged and WM_ORDER_STORE_STATE not failing posted.
void NoteOrderWrite(const char* who, const char* pass, const OrderWriteOutcome& outcome);
// A new run: nothing told yet.
void ResetOrderStoreNotice();
// Whether staff were told that orders are not stored, and not yet that they are again.
bool OrderStoreFailing();

// The journal's file in the user's folder of that key; empty for a key that names no folder.
std::string OrderJournalPath(const std::string& userKey);
// The run's journal ends: its worker stops, one last pass writes the open orders as they are
// (the teardown, after the writer's last pass, before the containers go), and nothing more is
// written.
void CloseOrderJournal();
// Wakes the journal's worker: an open order's state changed (RequestOrderWrite does it too).
void WakeOrderJournal();
// The 생각대로 hand-off mark (OrderRecord::handoff_pending) off every record of the order in
// `map`, under g_csOrderMap, and the journal woken to write it so: the frame's last byte was
// written (the print thread's job), staff were shown that it failed, or staff answered the
// start's box about it. `only`: a mark of that value alone (a hand-over made again meanwhile
// keeps its own); 0 any. A null map: nothing.
void ClearHandOffMark(OrderMap* map, const std::string& appNm, const std::string& appOrderId,
                      int only = 0);
// One journal pass on the calling thread, now (never on the window's thread: it writes the
// file, which may be held for seconds). What waits for nothing but the journal calls it before
// it goes on: an accept is written down before it is sent, staff are told of a hand-over to an
// agency's own program once it is written down, and the status pass reports a delivery whose row
// did not take its state once the journal holds it. True once the file holds the open orders as
// they were when the pass looked at them (written now, or as written already; an order whose
// state QV.mdb holds has left it); false, with the cause in *why, when it could not be written
// (told as for any order not stored, NoteOrderWrite's notice) or there is no journal this run.
bool WriteOrderJournalNow(const char* who, std::string* why = nullptr);
// The journal's worker has no wake waiting and no pass in progress (tests).
bool OrderJournalIdle();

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
// Asks the writer for a pass and wakes the journal's worker.
void RequestOrderWrite();
// The writer has no request waiting and no pass in progress (tests).
bool OrderWriterIdle();

// Tests: called as every journal pass begins, on its thread, with the name it was given (the
// worker's and the store's "OrderStore", WriteOrderJournalNow's `who`), before it takes the
// journal's lock; a probe that waits holds the journal's writes as a slow disk would. An empty
// function: none.
void SetOrderJournalPassProbe(std::function<void(const char* who)> probe);

// Tests: the most bytes a journal pass writes, kOrderJournalBound unless a test lowers it (0, or
// anything above it, puts it back), so that a test of the bound fills a small journal where a
// full one writes and syncs 64 MiB at each pass. Never above kOrderJournalBound: the start reads
// no larger file.
void SetOrderJournalWriteBound(std::size_t bytes);
// The bound in force.
std::size_t OrderJournalWriteBound();

// Tests: called by every pass that has records to write once it has taken its copies, before it
// writes them, with the pass's name ("InsertOrders", "UpdateOrders"), holding the pass lock.
// An empty function: none.
void SetOrderPassProbe(std::function<void(const char* pass)> probe);

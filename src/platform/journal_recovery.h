#pragma once
#include <functional>
#include <string>

#include "core/order_record.h"

// What a close or a crash left QV.mdb without comes back at the next start: the order journal
// (platform/order_store.h keeps it during a run) is read, its state merged into the open orders
// the start-up read loaded, and a journal that cannot be read whole is told.

// Start-up, after the read of the open orders: reads the journal at `path`, makes it the journal
// of the run (its worker runs from now on) and takes its state into `map` (the open orders,
// published as g_pOrderMap):
// - an order the map holds takes, field group by field group, only what the journal has further
//   along (a state later in O, M, D, E/C with its times and, when finished, its masks; the seen
//   flag, the print mark or a print state the record lacks; an address the journal still had
//   to write, which the order's records of its other delivery rows take too (SpreadOrderAddress:
//   the order has one address); the delivery part, whole where the entry still had it to write
//   (delivery_pending), else the texts the record lacks), never anything that moves it back,
//   and waits for its update;
// - an order QV.mdb holds but the read did not load (out for delivery or finished) is looked up
//   and taken in the same way when the journal has something further along;
// - one QV.mdb does not hold enters under the key -1, waiting for its insert, as it was;
// - an accept the journal holds without its answer leaves the order's accept_sent at 2: its
//   outcome is unknown until the platform's state of the order is asked;
// - a 생각대로 hand-off the journal holds still to go (handoff_pending) leaves the order's mark at
//   kHandOffUnsure: nothing is sent by itself, and the start asks staff to look in the agency's
//   program (the mark goes once they answer).
// How many orders took something.
//
// An entry whose order the read did not load is looked up, waiting for a held file as the read
// does; one that cannot be looked up is never taken as not stored: it waits for its insert, and
// the insert, finding the order stored, takes the entry into the stored row by the same rule
// (InsertPendingOrders, TakeFurtherState).
//
// The file is read through the one opener of the folder's files (os/folder_file.h): only when
// it is a regular file (looked at before it is opened, so a FIFO or a device there is never
// opened, and opened without following a link and without waiting) of at most
// kOrderJournalBound bytes (a larger one is never read into memory); the notice likewise, of at
// most kJournalNoticeFileBound bytes. What cannot be read (no permission), is no file (a link, a
// FIFO, a folder) or is past the bound is never written over nor removed: it is moved aside by
// its name, "<path>.unreadable-<yyyymmdd-hhmmss>" or "<path>.damaged-<...>", and the journal goes
// on at its path; when even that rename fails, the file stays and the run keeps no journal. A
// journal that cannot be read whole (an entry whose check fails, one cut short, entries missing,
// added or written twice, an empty file, not a journal) is kept beside it as
// "<path>.damaged-<...>" (moved aside when no copy can be written), unless an earlier start kept
// the same text already; it is logged as an ERROR naming the file and what was left out (the
// first kNamedOrders numbers, the rest counted), and what can be read is taken.
//
// *notice (when given) is what staff are to be told: what this start found (each order left out
// by its number, "(저장된 상태가 최신이 아닐 수 있음)" after one QV.mdb holds, a number read from a
// damaged entry said to be unsure, the file's new name and, past the bound, its size) merged
// into what earlier starts found that staff never answered (platform/journal_notice_text.h:
// each order named once, a screenful at most). Only the orders the notice can name are looked up
// in QV.mdb for their doubt: at most kNamedOrders, however many were left out. It is kept in
// "<path>.notice" until OrderJournalNoticeAnswered; a notice file that cannot be read is moved
// aside by its name as the journal is, never written over, and staff are told its new name. An
// empty path: no journal for the run.
int TakeJournalOrders(const std::string& path, OrderMap& map, std::string* notice = nullptr);

// Staff answered the journal's notice of this start: it is not told again.
void OrderJournalNoticeAnswered();

// Takes into `row` (an order QV.mdb holds, as it holds it) what the journal's `entry` has further
// along, group by group, never anything that moves the row back: a state later in O, M, D, E/C
// with its times (finished: with its masks), the seen flag, the print mark or a print state the
// row lacks, an address the entry still had to write, and the delivery part: the entry's whole
// when it still had it to write (delivery_pending: a delivery state has no order to be further
// along in), else the texts the row lacks; either leaves the row marked for the update pass to
// write. An accept the
// entry holds without its answer leaves accept_sent 2 on a row still "O". The groups taken, for
// the log ("" for none); *written says whether the row now waits for its update.
std::string TakeFurtherState(OrderRecord& row, const OrderRecord& entry, bool* written);

// Tests: called by the start's merge before it looks up, in QV.mdb, entries whose order the read
// did not load (none: not called). An empty function: none.
void SetJournalLookUpProbe(std::function<void()> probe);

// Tests: told of each order a damaged journal left out as the start looks it up in QV.mdb (its
// app order id), for the doubt the notice says of it. An empty function: none.
void SetJournalLeftOutLookUpProbe(std::function<void(const std::string& appOrderId)> probe);

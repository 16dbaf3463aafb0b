#pragma once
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
//   flag, the print mark or a print state the record lacks; delivery texts it lacks; an address
//   the journal still had to write), never anything that moves it back, and waits for its
//   update;
// - an order QV.mdb holds but the read did not load (out for delivery or finished) is looked up
//   and taken in the same way when the journal has something further along;
// - one QV.mdb does not hold enters under the key -1, waiting for its insert, as it was;
// - an accept the journal holds without its answer leaves the order's accept_sent at 2: its
//   outcome is unknown until the platform's state of the order is asked.
// How many orders took something. A journal that cannot be read whole (an entry whose check
// fails, one cut short, an empty file, not a journal) is first kept beside it as
// "<path>.damaged-<yyyymmdd-hhmmss>", logged as an ERROR naming the file and what was left out,
// and *notice (when given) says it for staff, naming the orders on their tickets where they
// can be read; what can be read is taken. An empty path: no journal for the run.
int TakeJournalOrders(const std::string& path, OrderMap& map, std::string* notice = nullptr);

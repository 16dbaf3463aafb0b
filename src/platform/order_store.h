#pragma once
#include <string>

#include "core/session_records.h"

// The open orders' writes to the order database (QV.mdb): the insert of fetched orders and the
// update of changed ones. A pass copies the records it writes under g_csOrderMap, writes the
// copies holding only the database's lock, and takes what the writes gave (the ids an insert
// gave, the cleared flags) back under g_csOrderMap into the records that are still in the map.
// A record that changed while its copy was written keeps its pending flag and is written again
// by the next pass. So no thread waits on the database (a locked file waits out the driver's
// busy time-out) while it holds the open orders' lock, which the window's thread takes.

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
// is logged as an ERROR ("[<who>] <pass> failed at order <id>: <text>") and posts
// WM_ORDER_STORE_STATE failing once; only when no order waits for its insert or update any
// more is "orders are stored again" logged and WM_ORDER_STORE_STATE not failing posted.
void NoteOrderWrite(const char* who, const char* pass, const OrderWriteOutcome& outcome);
// A new run: nothing told yet.
void ResetOrderStoreNotice();

// The writer beside the window: the screens change an open order's record (the seen flag, a
// first look, an order change the platform took) and ask for it to be written, which happens
// at once on this worker, never on the window's thread. Requests while it is not running are
// left to the order thread's next pass. Start and Stop come from the window's thread; Stop
// joins (the caller holds none of the locks the passes take).
void StartOrderWriter();
void StopOrderWriter();
void RequestOrderWrite();
// The writer has no request waiting and no pass in progress (tests).
bool OrderWriterIdle();

#include "platform/delivery_row.h"

#include <mutex>
#include <vector>

#include "core/log.h"
#include "db/dao.h"
#include "db/delivery_dao.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"

namespace {

struct RowProbe {
    std::mutex mutex;
    std::function<void(const OrderRecord&)> probe;
    std::function<void(const OrderRecord&, int)> written;
};

RowProbe& Probe() {
    static RowProbe probe;
    return probe;
}

// The open order the copy is of: the record of its delivery row, else any record of the order
// (the address is the order's, whatever row the record is at now). The caller holds
// g_csOrderMap.
OrderRecord* OpenRecordOf(const OrderRecord& copy) {
    if (!g_pOrderMap) return nullptr;
    const std::vector<OrderRecord*> records =
        g_pOrderMap->FindOrders(copy.app_nm, copy.app_order_id);
    for (OrderRecord* record : records)
        if (record->delivery.dlvy_id == copy.delivery.dlvy_id) return record;
    return records.empty() ? nullptr : records.front();
}

}  // namespace

bool AwaitsOrderInsert(const OrderRecord& record) {
    return record.db_insert_pending != 0 || record.order_id < 0;
}

int WriteOpenOrderRow(OrderRecord& order, std::string* err, const DeliveryRowWriter& write,
                      const OpenOrderSteps& steps, bool* kept) {
    if (kept) *kept = false;
    std::unique_lock database(g_csOrderDb, std::defer_lock);
    std::unique_lock orders(g_csOrderMap, std::defer_lock);
    std::lock(database, orders);
    if (OrderRecord* open = OpenRecordOf(order)) {
        if (steps.note) steps.note(*open);
        if (AwaitsOrderInsert(*open)) {
            // QV.mdb has no row of the order yet: the open order keeps the delivery (and the
            // journal with it), and the order store's insert writes it with the order.
            if (steps.keep) steps.keep(*open);
            KeepFinishedMasks(*open);
            if (kept) *kept = true;
            LogPrint('i', "[DeliveryRow] order %s is not stored yet: its delivery goes in with it",
                     order.app_order_id.c_str());
            return DaoOk;
        }
        order.order_id = open->order_id;
        // A copy taken before the insert gave the row its id (the new-order popup's).
        if (order.delivery.dlvy_id < 0) order.delivery.dlvy_id = open->delivery.dlvy_id;
        if (steps.openAddress) TakeAddressParts(order.delivery, open->delivery);
        // A finished order's row holds its customer's data masked, whatever the copy held when
        // it was taken.
        if (IsFinishedStatus(open->order_status)) MaskFinishedOrder(order);
    } else if (IsFinishedStatus(order.order_status) ||
               (g_pOrderMap &&
                !g_pOrderMap->LeftStatus(order.app_nm, order.app_order_id).empty())) {
        // So is the row of an order that left the open orders finished.
        MaskFinishedOrder(order);
    }
    orders.unlock();
    const int rc = write(order, err);
    std::function<void(const OrderRecord&, int)> probe;
    {
        std::lock_guard lock(Probe().mutex);
        probe = Probe().written;
    }
    if (probe) probe(order, rc);
    if (rc == DaoOk) return rc;
    // Never waiting for the open orders' lock while holding the connection's.
    database.unlock();
    bool marked = false;
    bool keptMarked = false;
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* open = OpenRecordOf(order);
        marked = open && open->delivery.dlvy_id == order.delivery.dlvy_id &&
                 SameDeliveryRequest(open->delivery, order.delivery);
        if (marked) open->delivery_pending = 1;
        // The order left the open orders: the delivery kept of it (OrderMap::LeftDelivery), when
        // it holds what was to be written, is written again by the delivery status thread.
        OrderRecord* kept =
            !open && g_pOrderMap ? g_pOrderMap->LeftDelivery(order.delivery.dlvy_id) : nullptr;
        keptMarked = kept && kept->app_nm == order.app_nm &&
                     kept->app_order_id == order.app_order_id &&
                     SameDeliveryRequest(kept->delivery, order.delivery);
        if (keptMarked) kept->delivery_pending = 1;
    }
    if (marked) {
        LogPrint('w',
                 "[DeliveryRow] order %s: its delivery row was not written; the order store "
                 "writes it",
                 order.app_order_id.c_str());
        RequestOrderWrite();
    } else if (keptMarked) {
        LogPrint('w',
                 "[DeliveryRow] order %s: its delivery row was not written; the delivery status "
                 "thread writes it",
                 order.app_order_id.c_str());
    }
    return rc;
}

bool ChangeOpenOrder(const OrderRecord& copy,
                     const std::function<void(OrderRecord& open)>& change) {
    std::lock_guard lock(g_csOrderMap);
    OrderRecord* open = OpenRecordOf(copy);
    if (open) change(*open);
    return open != nullptr;
}

int WriteDeliveryRow(const CZentoba& session, const OrderRecord& order, std::string* err,
                     bool* kept) {
    std::function<void(const OrderRecord&)> probe;
    {
        std::lock_guard lock(Probe().mutex);
        probe = Probe().probe;
    }
    if (probe) probe(order);
    OrderRecord written = order;
    OpenOrderSteps steps;
    steps.openAddress = true;
    return WriteOpenOrderRow(
        written, err,
        [&session](OrderRecord& row, std::string* rowErr) {
            return ModifyDlvyDao(session, row, rowErr);
        },
        steps, kept);
}

void SetDeliveryRowProbe(std::function<void(const OrderRecord& written)> probe) {
    std::lock_guard lock(Probe().mutex);
    Probe().probe = std::move(probe);
}

void SetRowWrittenProbe(std::function<void(const OrderRecord& written, int result)> probe) {
    std::lock_guard lock(Probe().mutex);
    Probe().written = std::move(probe);
}

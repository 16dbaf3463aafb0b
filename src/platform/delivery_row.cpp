#include "platform/delivery_row.h"

#include <mutex>
#include <vector>

#include "db/dao.h"
#include "db/delivery_dao.h"
#include "platform/shared_state.h"

namespace {

struct RowProbe {
    std::mutex mutex;
    std::function<void(const OrderRecord&)> probe;
};

RowProbe& Probe() {
    static RowProbe probe;
    return probe;
}

// The open order the copy is of: the record of its delivery row, else any record of the order
// (the address is the order's, whatever row the record is at now). The caller holds
// g_csOrderMap.
const OrderRecord* OpenRecordOf(const OrderRecord& copy) {
    if (!g_pOrderMap) return nullptr;
    const std::vector<OrderRecord*> records =
        g_pOrderMap->FindOrders(copy.app_nm, copy.app_order_id);
    for (const OrderRecord* record : records)
        if (record->delivery.dlvy_id == copy.delivery.dlvy_id) return record;
    return records.empty() ? nullptr : records.front();
}

}  // namespace

int WriteDeliveryRow(const CZentoba& session, const OrderRecord& order, std::string* err) {
    std::function<void(const OrderRecord&)> probe;
    {
        std::lock_guard lock(Probe().mutex);
        probe = Probe().probe;
    }
    if (probe) probe(order);
    std::unique_lock database(g_csOrderDb, std::defer_lock);
    std::unique_lock orders(g_csOrderMap, std::defer_lock);
    std::lock(database, orders);
    const OrderRecord* open = OpenRecordOf(order);
    if (!open) {
        orders.unlock();
        return ModifyDlvyDao(session, order, err);
    }
    OrderRecord written = order;
    TakeAddressParts(written.delivery, open->delivery);
    orders.unlock();
    return ModifyDlvyDao(session, written, err);
}

void SetDeliveryRowProbe(std::function<void(const OrderRecord& written)> probe) {
    std::lock_guard lock(Probe().mutex);
    Probe().probe = std::move(probe);
}

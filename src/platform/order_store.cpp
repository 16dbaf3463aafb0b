#include "platform/order_store.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/messages.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "platform/order_thread.h"
#include "platform/shared_state.h"

namespace {

// A record copied for a pass: the live record it was taken from (its address only compared,
// never followed unless it is still in the map) and the copy as it was taken.
struct Taken {
    const OrderRecord* live = nullptr;
    OrderRecord before;
};

// The live record a copy was taken from, when it is still in the map. Under g_csOrderMap.
OrderRecord* StillThere(const Taken& taken) {
    if (!g_pOrderMap) return nullptr;
    for (OrderRecord* record :
         g_pOrderMap->FindOrders(taken.before.app_nm, taken.before.app_order_id))
        if (record == taken.live) return record;
    return nullptr;
}

// Copies the records `wanted` picks into `copies` (keys as in the map, in the map's order).
template <typename Wanted>
std::vector<Taken> TakeCopies(OrderMap& copies, Wanted wanted) {
    std::vector<Taken> taken;
    std::lock_guard lock(g_csOrderMap);
    if (!g_pOrderMap) return taken;
    for (const auto& [key, record] : *g_pOrderMap) {
        if (!record || !wanted(*record)) continue;
        taken.push_back({record.get(), *record});
        copies.emplace(key, std::make_unique<OrderRecord>(*record));
    }
    return taken;
}

// The copies in the order they were taken (a multimap keeps that order under one key).
std::vector<const OrderRecord*> InOrder(const OrderMap& copies) {
    std::vector<const OrderRecord*> records;
    for (const auto& [key, record] : copies) records.push_back(record.get());
    return records;
}

std::string FirstStillPending(const std::vector<const OrderRecord*>& copies,
                              int OrderRecord::*pending) {
    for (const OrderRecord* copy : copies)
        if (copy->*pending != 0) return copy->app_order_id;
    return "-";
}

struct Notice {
    std::mutex mutex;
    bool failing = false;
};
Notice& StoreNotice() {
    static Notice notice;
    return notice;
}

bool AnyOrderWaitsForItsWrite() {
    std::lock_guard lock(g_csOrderMap);
    if (!g_pOrderMap) return false;
    for (const auto& [key, record] : *g_pOrderMap)
        if (record && (record->db_insert_pending != 0 || record->db_update_pending != 0))
            return true;
    return false;
}

}  // namespace

OrderWriteOutcome InsertPendingOrders(const CZentoba& session) {
    OrderWriteOutcome outcome;
    OrderMap copies;
    const std::vector<Taken> taken =
        TakeCopies(copies, [](const OrderRecord& r) { return r.db_insert_pending != 0; });
    if (taken.empty()) return outcome;
    outcome.result = COrderDao::InsertOrders(session, copies, &outcome.changed, &outcome.err);
    const std::vector<const OrderRecord*> written = InOrder(copies);
    if (outcome.result != DaoOk)
        outcome.failedOrder = FirstStillPending(written, &OrderRecord::db_insert_pending);

    std::lock_guard lock(g_csOrderMap);
    for (std::size_t i = 0; i < taken.size() && i < written.size(); ++i) {
        const OrderRecord& stored = *written[i];
        if (stored.db_insert_pending != 0) continue;  // not (wholly) stored: the next pass
        OrderRecord* live = StillThere(taken[i]);
        if (!live) continue;
        live->order_id = stored.order_id;
        if (live->delivery.dlvy_id < 0) live->delivery.dlvy_id = stored.delivery.dlvy_id;
        live->db_insert_pending = 0;
        if (SameOrderContent(*live, taken[i].before)) {
            // An order stored already finished was masked on its way in, the record with it.
            const int dlvyId = live->delivery.dlvy_id;
            live->cust_phone = stored.cust_phone;
            live->delivery = stored.delivery;
            live->delivery.dlvy_id = dlvyId;
        } else {
            // Changed while it was written: the row has the older copy.
            live->db_update_pending = 1;
        }
    }
    return outcome;
}

OrderWriteOutcome UpdatePendingOrders(const CZentoba& session) {
    OrderWriteOutcome outcome;
    OrderMap copies;
    const std::vector<Taken> taken = TakeCopies(copies, [](const OrderRecord& r) {
        return r.db_update_pending != 0 && r.db_insert_pending == 0;
    });
    if (taken.empty()) return outcome;
    outcome.result = COrderDao::UpdateOrders(session, copies, &outcome.changed, &outcome.err);
    const std::vector<const OrderRecord*> written = InOrder(copies);
    if (outcome.result != DaoOk)
        outcome.failedOrder = FirstStillPending(written, &OrderRecord::db_update_pending);

    std::lock_guard lock(g_csOrderMap);
    for (std::size_t i = 0; i < taken.size() && i < written.size(); ++i) {
        if (written[i]->db_update_pending != 0) continue;
        OrderRecord* live = StillThere(taken[i]);
        // Changed while it was written: written again by the next pass.
        if (live && SameOrderContent(*live, taken[i].before)) live->db_update_pending = 0;
    }
    return outcome;
}

void NoteOrderWrite(const char* who, const char* pass, const OrderWriteOutcome& outcome) {
    Notice& notice = StoreNotice();
    if (outcome.result != DaoOk) {
        LogPrint('e', "[%s] %s failed at order %s: %s", who, pass, outcome.failedOrder.c_str(),
                 outcome.err.c_str());
        std::lock_guard lock(notice.mutex);
        if (notice.failing) return;
        notice.failing = true;
        PostToMainWindow(WM_ORDER_STORE_STATE, OrderStoreState{true, outcome.err});
        return;
    }
    std::lock_guard lock(notice.mutex);
    // Only once every order is stored as it is: one that still waits (an insert that fails
    // while other orders' updates go through) keeps the failure standing.
    if (!notice.failing || AnyOrderWaitsForItsWrite()) return;
    notice.failing = false;
    LogPrint('i', "[%s] orders are stored again", who);
    PostToMainWindow(WM_ORDER_STORE_STATE, OrderStoreState{false, {}});
}

void ResetOrderStoreNotice() {
    std::lock_guard lock(StoreNotice().mutex);
    StoreNotice().failing = false;
}

// ---------------------------------------------------------------------------------------------

namespace {

class OrderWriter {
  public:
    void Start() {
        std::lock_guard lock(m_mutex);
        if (m_thread.joinable()) return;
        m_requested = false;
        m_thread = std::jthread([this](std::stop_token stop) { Run(stop); });
    }
    void Stop() {
        std::jthread thread;
        {
            std::lock_guard lock(m_mutex);
            thread = std::move(m_thread);
        }
        if (!thread.joinable()) return;
        thread.request_stop();
        m_wake.notify_all();
        thread.join();
    }
    void Request() {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) return;
        m_requested = true;
        m_wake.notify_all();
    }
    bool Idle() {
        std::lock_guard lock(m_mutex);
        return !m_requested && !m_writing;
    }

  private:
    void Run(std::stop_token stop) {
        while (true) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, stop, [this] { return m_requested; });
                // A change asked for just before the stop still goes out: the databases close
                // only after this worker has ended.
                if (!m_requested) return;
                m_requested = false;
                m_writing = true;
            }
            WritePass();
            std::lock_guard lock(m_mutex);
            m_writing = false;
            if (stop.stop_requested() && !m_requested) return;
        }
    }

    static void WritePass() {
        CZentoba session;
        {
            std::lock_guard lock(g_csOrderMap);
            if (g_pZentoba) session = *g_pZentoba;
        }
        const OrderWriteOutcome inserted = InsertPendingOrders(session);
        NoteOrderWrite("OrderWriter", "InsertOrders", inserted);
        const OrderWriteOutcome updated = UpdatePendingOrders(session);
        NoteOrderWrite("OrderWriter", "UpdateOrders", updated);
        if (inserted.changed) PostToMainWindow(WM_ORDER_REDRAW);
    }

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_requested = false;
    bool m_writing = false;
    std::jthread m_thread;
};

OrderWriter& Writer() {
    static OrderWriter writer;
    return writer;
}

}  // namespace

void StartOrderWriter() {
    Writer().Start();
}

void StopOrderWriter() {
    Writer().Stop();
}

void RequestOrderWrite() {
    Writer().Request();
}

bool OrderWriterIdle() {
    return Writer().Idle();
}

#include "platform/order_store.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/messages.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "db/user_folder.h"
#include "os/private_files.h"
#include "platform/order_journal.h"
#include "platform/order_thread.h"
#include "platform/shared_state.h"

namespace fs = std::filesystem;

namespace {

constexpr char kJournalName[] = "unstored_orders.journal";

// One pass at a time, from its copies to its clears: the order thread's and the writer's.
std::mutex& PassLock() {
    static std::mutex lock;
    return lock;
}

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

std::function<void(const char*)>& PassProbe() {
    static std::function<void(const char*)> probe;
    return probe;
}

bool AnyOrderWaitsForItsWrite() {
    std::lock_guard lock(g_csOrderMap);
    if (!g_pOrderMap) return false;
    for (const auto& [key, record] : *g_pOrderMap)
        if (record && (record->db_insert_pending != 0 || record->db_update_pending != 0))
            return true;
    return false;
}

// ---- what staff are told ----

struct Notice {
    std::mutex mutex;
    bool told = false;  // that orders are not stored
    bool journalFailing = false;
};

Notice& StoreNotice() {
    static Notice notice;
    return notice;
}

// Under the notice's mutex.
void TellNotStored(Notice& notice, const std::string& cause) {
    if (notice.told) return;
    notice.told = true;
    PostToMainWindow(WM_ORDER_STORE_STATE, OrderStoreState{true, cause});
}

// Under the notice's mutex. Only once every order is stored as it is: one that still waits (an
// insert that fails while other orders' updates go through) keeps the failure standing, and so
// does a journal that cannot be written.
void TellStoredAgainIfSo(Notice& notice, const char* who) {
    if (!notice.told || notice.journalFailing || AnyOrderWaitsForItsWrite()) return;
    notice.told = false;
    LogPrint('i', "[%s] orders are stored again", who);
    PostToMainWindow(WM_ORDER_STORE_STATE, OrderStoreState{false, {}});
}

// ---- the journal ----

struct Journal {
    std::mutex mutex;
    std::string path;     // empty: no journal this run
    std::string written;  // the file's text as last written or read; empty when there is none
    bool failing = false;
};

Journal& TheJournal() {
    static Journal journal;
    return journal;
}

// Brings the journal's file up to date with the orders waiting for their insert. The caller
// holds the pass lock, so the file follows the passes in their order.
void WriteJournal(const char* who) {
    std::vector<OrderRecord> waiting;
    {
        std::lock_guard lock(g_csOrderMap);
        // The containers are gone (the teardown): the file stays as the last pass left it.
        if (!g_pOrderMap) return;
        for (const auto& [key, record] : *g_pOrderMap)
            if (record && record->db_insert_pending != 0) waiting.push_back(*record);
    }
    Journal& journal = TheJournal();
    std::lock_guard lock(journal.mutex);
    if (journal.path.empty()) return;
    std::vector<const OrderRecord*> orders;
    for (const OrderRecord& order : waiting) orders.push_back(&order);
    const std::string text = orders.empty() ? std::string() : OrderJournalText(orders);
    if (text == journal.written && !journal.failing) return;

    std::string why;
    bool written = false;
    if (text.empty()) {
        std::error_code ec;
        fs::remove(journal.path, ec);
        written = !ec;
        if (ec) why = journal.path + ": " + ec.message();
    } else {
        written = ReplacePrivateFile(journal.path, text, &why);
    }
    Notice& notice = StoreNotice();
    std::lock_guard told(notice.mutex);
    if (written) {
        journal.written = text;
        if (journal.failing) LogPrint('i', "[%s] the order journal is written again", who);
        journal.failing = false;
        notice.journalFailing = false;
        TellStoredAgainIfSo(notice, who);
        return;
    }
    // The orders it should keep are lost with the process until it is written again.
    LogPrint('e', "[%s] the order journal was not written (%zu order(s) not stored): %s", who,
             orders.size(), why.c_str());
    journal.failing = true;
    notice.journalFailing = true;
    TellNotStored(notice, why);
}

}  // namespace

OrderWriteOutcome InsertPendingOrders(const CZentoba& session) {
    OrderWriteOutcome outcome;
    std::lock_guard pass(PassLock());
    // Written down before the insert is tried: a kill while it waits for the file loses nothing.
    WriteJournal("OrderStore");
    OrderMap copies;
    const std::vector<Taken> taken =
        TakeCopies(copies, [](const OrderRecord& r) { return r.db_insert_pending != 0; });
    if (taken.empty()) return outcome;
    if (PassProbe()) PassProbe()("InsertOrders");
    outcome.result = COrderDao::InsertOrders(session, copies, &outcome.changed, &outcome.err);
    const std::vector<const OrderRecord*> written = InOrder(copies);
    if (outcome.result != DaoOk)
        outcome.failedOrder = FirstStillPending(written, &OrderRecord::db_insert_pending);

    {
        std::lock_guard lock(g_csOrderMap);
        for (std::size_t i = 0; i < taken.size() && i < written.size(); ++i) {
            const OrderRecord& stored = *written[i];
            if (stored.db_insert_pending != 0) continue;  // not (wholly) stored: the next pass
            OrderRecord* live = StillThere(taken[i]);
            if (!live) continue;
            // Compared before the ids the insert gave are taken in: they are no change.
            const bool unchanged = SameOrderContent(*live, taken[i].before);
            live->order_id = stored.order_id;
            if (live->delivery.dlvy_id < 0) live->delivery.dlvy_id = stored.delivery.dlvy_id;
            live->db_insert_pending = 0;
            if (unchanged) {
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
    }
    // What QV.mdb holds now leaves the journal.
    WriteJournal("OrderStore");
    return outcome;
}

OrderWriteOutcome UpdatePendingOrders(const CZentoba& session) {
    OrderWriteOutcome outcome;
    std::lock_guard pass(PassLock());
    // A change of an order still waiting for its insert (the status pass's) goes into the
    // journal; the insert writes it into QV.mdb.
    WriteJournal("OrderStore");
    OrderMap copies;
    const std::vector<Taken> taken = TakeCopies(copies, [](const OrderRecord& r) {
        return r.db_update_pending != 0 && r.db_insert_pending == 0;
    });
    if (taken.empty()) return outcome;
    if (PassProbe()) PassProbe()("UpdateOrders");
    outcome.result = COrderDao::UpdateOrders(session, copies, &outcome.changed, &outcome.err);
    const std::vector<const OrderRecord*> written = InOrder(copies);
    if (outcome.result != DaoOk)
        outcome.failedOrder = FirstStillPending(written, &OrderRecord::db_update_pending);

    std::lock_guard lock(g_csOrderMap);
    for (std::size_t i = 0; i < taken.size() && i < written.size(); ++i) {
        if (written[i]->db_update_pending != 0) continue;
        OrderRecord* live = StillThere(taken[i]);
        // Changed while it was written: written again by the next pass, which comes after this
        // one (the pass lock), so the newer state is the last one written.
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
        TellNotStored(notice, outcome.err);
        return;
    }
    std::lock_guard lock(notice.mutex);
    TellStoredAgainIfSo(notice, who);
}

void ResetOrderStoreNotice() {
    Notice& notice = StoreNotice();
    std::lock_guard lock(notice.mutex);
    notice.told = false;
    notice.journalFailing = false;
}

bool OrderStoreFailing() {
    Notice& notice = StoreNotice();
    std::lock_guard lock(notice.mutex);
    return notice.told;
}

// ---------------------------------------------------------------------------------------------

std::string OrderJournalPath(const std::string& userKey) {
    const std::string folder = UserFolderPath(userKey);
    return folder.empty() ? std::string() : folder + "/" + kJournalName;
}

int TakeJournalOrders(const std::string& path, OrderMap& map) {
    std::string text;
    if (!path.empty()) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        text = content.str();
    }
    {
        Journal& journal = TheJournal();
        std::lock_guard lock(journal.mutex);
        journal.path = path;
        journal.written = text;
        journal.failing = false;
    }
    if (text.empty()) return 0;
    int damaged = 0;
    std::vector<OrderRecord> orders = ReadOrderJournal(text, &damaged);
    if (damaged > 0)
        LogPrint('e', "[OrderStore] the order journal %s holds %d damaged order(s): left out",
                 path.c_str(), damaged);
    int taken = 0;
    std::lock_guard lock(g_csOrderMap);
    for (OrderRecord& order : orders) {
        // Stored and loaded meanwhile: QV.mdb holds the order as its last write left it.
        if (map.FindOrder(order.app_nm, order.app_order_id)) continue;
        order.order_id = -1;
        order.list_index = -1;
        order.db_insert_pending = 1;
        order.db_update_pending = 0;
        order.list_refresh_pending = 1;
        order.list_row_pending = 1;
        LogPrint('i', "[OrderStore] order %s (%s) taken from the order journal",
                 order.app_order_id.c_str(), order.order_status.c_str());
        map.emplace(-1, std::make_unique<OrderRecord>(std::move(order)));
        ++taken;
    }
    return taken;
}

void CloseOrderJournal() {
    Journal& journal = TheJournal();
    std::lock_guard lock(journal.mutex);
    journal.path.clear();
    journal.written.clear();
    journal.failing = false;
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
            // One last pass of whatever still waits: the databases close after this worker.
            if (thread.joinable()) m_requested = true;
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

void SetOrderPassProbe(std::function<void(const char* pass)> probe) {
    // Set while no pass runs.
    std::lock_guard pass(PassLock());
    PassProbe() = std::move(probe);
}

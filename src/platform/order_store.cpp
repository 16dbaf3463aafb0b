#include "platform/order_store.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/cipher.h"
#include "core/log.h"
#include "core/messages.h"
#include "db/dao.h"
#include "db/delivery_dao.h"
#include "db/order_dao.h"
#include "db/user_folder.h"
#include "os/private_files.h"
#include "platform/order_journal.h"
#include "platform/order_journal_run.h"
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
std::vector<OrderRecord*> InOrder(const OrderMap& copies) {
    std::vector<OrderRecord*> records;
    for (const auto& [key, record] : copies) records.push_back(record.get());
    return records;
}

std::string FirstStillPending(const std::vector<OrderRecord*>& copies, int OrderRecord::*pending) {
    for (const OrderRecord* copy : copies)
        if (copy->*pending != 0) return copy->app_order_id;
    return "-";
}

std::function<void(const char*)>& PassProbe() {
    static std::function<void(const char*)> probe;
    return probe;
}

bool WaitsForItsWrite(const OrderRecord& record) {
    return record.db_insert_pending != 0 || record.db_update_pending != 0 ||
           record.address_pending != 0 || record.delivery_pending != 0;
}

bool AnyOrderWaitsForItsWrite() {
    std::lock_guard lock(g_csOrderMap);
    if (!g_pOrderMap) return false;
    for (const auto& [key, record] : *g_pOrderMap)
        if (record && WaitsForItsWrite(*record)) return true;
    return false;
}

// An open record whose insert found its order stored: it becomes the stored row with what the
// record has further along (TakeFurtherState), its bookkeeping its own. Under g_csOrderMap.
void TakeStoredRow(OrderRecord& live, const OrderRecord& stored) {
    OrderRecord merged = stored;
    bool written = false;
    const std::string groups = TakeFurtherState(merged, live, &written);
    // The run's own notes: an accept on its way stays so; one without its answer stays unknown
    // while the order is still "O", and is known past it.
    merged.accept_sent = live.accept_sent;
    if (merged.accept_sent == 2 && merged.order_status != "O") merged.accept_sent = 0;
    merged.handoff_pending = live.handoff_pending;
    merged.list_index = live.list_index;
    merged.list_row_pending = live.list_row_pending;
    merged.list_refresh_pending = 1;
    merged.db_insert_pending = 0;
    merged.db_update_pending = written || live.db_update_pending != 0 ? 1 : 0;
    LogPrint('i', "[OrderStore] order %s was stored already (%s): %s", live.app_order_id.c_str(),
             stored.order_status.c_str(),
             groups.empty() ? "the record takes the stored row"
                            : ("the stored row takes " + groups).c_str());
    live = std::move(merged);
}

// ---- what staff are told ----

struct Notice {
    std::mutex mutex;
    bool told = false;  // that orders are not stored
    bool journalFailing = false;
    std::set<OrderStoreCause> toldKinds;  // the causes told since orders were last stored
};

Notice& StoreNotice() {
    static Notice notice;
    return notice;
}

// The system's reason in a text, as strerror words it.
bool Says(const std::string& text, int error) {
    return text.find(std::strerror(error)) != std::string::npos;
}

// What a failed write of the order database says.
OrderStoreState DatabaseCause(const std::string& err) {
    OrderStoreState state;
    state.failing = true;
    state.cause = err;
    if (IsFileHeld(err)) {
        state.kind = OrderStoreCause::HeldFile;
        if (g_pOrderDb) state.file = g_pOrderDb->Path();
    } else if (IsDiskFull(err)) {
        state.kind = OrderStoreCause::DiskFull;
    }
    return state;
}

// What a journal that could not be written says: the file and the system's reason.
OrderStoreState JournalCause(const std::string& path, const std::string& why) {
    OrderStoreState state{true, why, OrderStoreCause::FolderRefuses, path};
    if (Says(why, ENOSPC) || Says(why, EDQUOT)) state.kind = OrderStoreCause::DiskFull;
    return state;
}

// Under the notice's mutex. Told once for each kind of cause until orders are stored again: a
// cause that changes (the file let go, then the disk full) is told anew.
void TellNotStored(Notice& notice, OrderStoreState state) {
    if (notice.told && notice.toldKinds.contains(state.kind)) return;
    notice.told = true;
    notice.toldKinds.insert(state.kind);
    PostToMainWindow(WM_ORDER_STORE_STATE, std::move(state));
}

// Under the notice's mutex. Only once every order is stored as it is: one that still waits (an
// insert that fails while other orders' updates go through) keeps the failure standing, and so
// does a journal that cannot be written.
void TellStoredAgainIfSo(Notice& notice, const char* who) {
    if (!notice.told || notice.journalFailing || AnyOrderWaitsForItsWrite()) return;
    notice.told = false;
    notice.toldKinds.clear();
    LogPrint('i', "[%s] orders are stored again", who);
    PostToMainWindow(WM_ORDER_STORE_STATE, OrderStoreState{});
}

// ---- the journal ----

// A record's entry as the journal last made it: the record as it was then (compared with the
// record now, field by field) and its text. Kept while the record is in the journal, so an
// order that did not change is never encoded again.
struct CachedEntry {
    OrderRecord shape;
    std::string text;
};

struct Journal {
    // The journal's own lock, held from its look at the open orders to the file: one pass at a
    // time, each from the open orders as they are then, so an older text never replaces a newer.
    // Never held while anything waits for QV.mdb; taken before g_csOrderMap.
    std::mutex mutex;
    std::string path;     // empty: no journal this run
    std::string written;  // the file's text as last written or read; empty when there is none
    // The next text is made in here: its memory is the text before last's, kept (a journal of a
    // long outage is megabytes; fresh pages for each pass cost as much as filling them).
    std::string next;
    bool mustWrite = false;  // the file is not `written` (it was read damaged)
    bool failing = false;
    std::string failingCause;  // the cause the last "not written" line named
    std::unordered_map<const OrderRecord*, CachedEntry> entries;
    std::vector<const OrderRecord*> order;  // the records of `written`, in its order
};

Journal& TheJournal() {
    static Journal journal;
    return journal;
}

// What the journal keeps: a state QV.mdb lacks, an accept whose answer is not in, or a 생각대로
// hand-off not known to have gone.
bool Journaled(const OrderRecord& record) {
    return WaitsForItsWrite(record) || record.accept_sent != 0 || record.handoff_pending != 0;
}

// Under the journal's lock: puts `text` in the file's place (none: removes it); the failure's
// reason in *why.
bool PutJournalFile(const Journal& journal, const std::string& text, std::string* why) {
    if (!text.empty()) return ReplacePrivateFile(journal.path, text, why);
    std::error_code ec;
    fs::remove(journal.path, ec);
    if (ec) {
        *why = journal.path + ": " + ec.message();
        return false;
    }
    // A "<path>.new" a write cut short left holds nothing the journal needs.
    fs::remove(journal.path + ".new", ec);
    return true;
}

// Tests: called as a journal pass begins, before it takes the journal's lock.
struct JournalPassProbeSlot {
    std::mutex mutex;
    std::function<void(const char* who)> probe;
};

JournalPassProbeSlot& JournalPassProbe() {
    static JournalPassProbeSlot slot;
    return slot;
}

// The bound a test set (SetOrderJournalWriteBound); 0: kOrderJournalBound.
std::atomic<std::size_t> g_journalWriteBound{0};

// Brings the journal's file up to date with the open orders as they are: true once the file
// holds them (written now, or as written already); false, with the cause in *why, when it could
// not be written or there is no journal this run.
bool JournalPass(const char* who, std::string* why = nullptr) {
    std::string cause;
    if (!why) why = &cause;
    std::function<void(const char*)> probe;
    {
        std::lock_guard held(JournalPassProbe().mutex);
        probe = JournalPassProbe().probe;
    }
    if (probe) probe(who);
    Journal& journal = TheJournal();
    std::lock_guard lock(journal.mutex);
    if (journal.path.empty()) {
        *why = "no order journal this run";
        return false;
    }
    // Each record the journal keeps, in the map's order, with a copy when its entry is to be
    // made again (taken under the lock: what the entry says is what the record was then).
    std::vector<std::pair<const OrderRecord*, std::optional<OrderRecord>>> kept;
    {
        std::lock_guard orders(g_csOrderMap);
        // The containers are gone (the teardown): the file stays as the last pass left it.
        if (!g_pOrderMap) {
            *why = "the open orders are gone";
            return false;
        }
        for (const auto& [key, record] : *g_pOrderMap) {
            if (!record || !Journaled(*record)) continue;
            const auto cached = journal.entries.find(record.get());
            if (cached != journal.entries.end() && SameJournalEntry(cached->second.shape, *record))
                kept.emplace_back(record.get(), std::nullopt);
            else
                kept.emplace_back(record.get(), *record);
        }
    }
    std::vector<const OrderRecord*> order;
    bool changed = journal.failing || journal.mustWrite;
    for (const auto& [record, copy] : kept) {
        order.push_back(record);
        changed = changed || copy.has_value();
    }
    // Nothing changed since the file was written: nothing to make (a pass of the store in a long
    // outage, behind the worker's).
    if (!changed && order == journal.order) return true;
    // Encoded without the open orders' lock: the encryption is most of the work.
    std::unordered_map<const OrderRecord*, CachedEntry> entries;
    std::string& text = journal.next;
    text.clear();
    // A text past the file's bound is never made (nor written): the start would not read it.
    const std::size_t bound = OrderJournalWriteBound();
    bool over = false;
    {
        std::optional<StoredTextCipher> cipher;
        std::size_t size = OrderJournalHeader().size();
        for (auto& [record, copy] : kept) {
            CachedEntry entry;
            if (copy) {
                if (!cipher) cipher.emplace();
                entry.text = OrderJournalEntry(*copy, *cipher);
                entry.shape = std::move(*copy);
            } else {
                entry = std::move(journal.entries[record]);
            }
            size += entry.text.size();
            entries.insert_or_assign(record, std::move(entry));
        }
        // The closing line, whatever its count, takes less than this.
        constexpr std::size_t kClosingRoom = 64;
        over = !kept.empty() && size + kClosingRoom > bound;
        if (!kept.empty() && !over) {
            JournalClosing closing;
            text.reserve(size + 48);
            text += OrderJournalHeader();
            for (const auto& [record, copy] : kept) {
                const std::string& entry = entries[record].text;
                closing.Add(entry);
                text += entry;
            }
            text += closing.Line();
        }
    }
    journal.entries = std::move(entries);
    if (!over && text == journal.written && !journal.failing && !journal.mustWrite) return true;

    bool written = false;
    if (!over) {
        written = PutJournalFile(journal, text, why);
    } else {
        *why = journal.path + ": the orders to keep take more than the journal's bound of " +
               std::to_string(bound) + " bytes";
    }
    Notice& notice = StoreNotice();
    std::lock_guard told(notice.mutex);
    if (written) {
        journal.written.swap(text);
        journal.order = std::move(order);
        journal.mustWrite = false;
        if (journal.failing) LogPrint('i', "[%s] the order journal is written again", who);
        journal.failing = false;
        journal.failingCause.clear();
        notice.journalFailing = false;
        TellStoredAgainIfSo(notice, who);
        return true;
    }
    // The orders it should keep are lost with the process until it is written again. Tried at
    // every pass; told once for each cause.
    if (!journal.failing || *why != journal.failingCause)
        LogPrint('e', "[%s] the order journal was not written (%zu order(s) not stored): %s", who,
                 kept.size(), why->c_str());
    journal.failing = true;
    journal.failingCause = *why;
    notice.journalFailing = true;
    OrderStoreState state = JournalCause(journal.path, *why);
    // Told as what it is: the disk may have room to spare, the journal may not grow.
    if (over) state.kind = OrderStoreCause::JournalBound;
    TellNotStored(notice, std::move(state));
    return false;
}

// A worker that makes a pass whenever it is asked: every ask until a pass begins is answered by
// that pass. Started and stopped from one thread, asked from any.
class PassWorker {
  public:
    // `lastPass`: a stop has it make one last pass first (the writer's, before the databases
    // close).
    PassWorker(void (*pass)(), bool lastPass) : m_pass(pass), m_lastPass(lastPass) {}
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
            m_requested = thread.joinable() && m_lastPass;
        }
        if (!thread.joinable()) return;
        thread.request_stop();
        m_wake.notify_all();
        thread.join();
    }
    // Nothing while it is not running.
    void Request() {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) return;
        m_requested = true;
        m_wake.notify_all();
    }
    bool Idle() {
        std::lock_guard lock(m_mutex);
        return !m_requested && !m_running;
    }

  private:
    void Run(std::stop_token stop) {
        while (true) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, stop, [this] { return m_requested; });
                if (!m_requested) return;
                m_requested = false;
                m_running = true;
            }
            m_pass();
            std::lock_guard lock(m_mutex);
            m_running = false;
            if (stop.stop_requested() && !m_requested) return;
        }
    }

    void (*const m_pass)();
    const bool m_lastPass;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_requested = false;
    bool m_running = false;
    std::jthread m_thread;
};

// The journal's worker: a pass whenever an open order's state changed, beside everything that
// waits for QV.mdb, and a last one at its stop (after the writer's last pass).
PassWorker& TheJournalWorker() {
    static PassWorker worker([] { JournalPass("OrderStore"); }, true);
    return worker;
}

// The delivery part of a record the update pass took, written into its row as the record holds
// it now: read under the connection's lock and g_csOrderMap, taken together, so that no other
// write of the row comes between (an agency's answer taken into the record meanwhile is the one
// written). A request written down ("P") or none ("0", a request put back) goes in with the
// request's columns whole, an emptied one too; "0" as a row that never had a request, whatever
// the record keeps of one (a call's working copy brings back the agency it chose and its fee
// quote with a refused request's "0"); then the rest as a delivery's answer writes it, which
// keeps what the agency's answers leave empty (a rider's name after a change). *written:
// the delivery part written (the record's, when it has no row to write it into); none when the
// record left the open orders.
int WriteDeliveryOf(const CZentoba& session, const Taken& taken,
                    std::optional<OrderDeliveryPart>& written, std::string* err) {
    std::unique_lock database(g_csOrderDb, std::defer_lock);
    std::unique_lock orders(g_csOrderMap, std::defer_lock);
    std::lock(database, orders);
    const OrderRecord* record = StillThere(taken);
    if (!record) return DaoOk;
    OrderRecord now = *record;
    orders.unlock();
    written = now.delivery;
    if (now.delivery.dlvy_status == "0") ForgetRequest(now.delivery);
    if (now.delivery.dlvy_id < 0) {
        LogPrint('w', "[OrderStore] order %s: no delivery row for its delivery",
                 now.app_order_id.c_str());
        return DaoOk;
    }
    const std::string& status = now.delivery.dlvy_status;
    int rc = DaoOk;
    if (status == "0" || status == kDlvyStatusPending) rc = ModifyDlvyPendingDao(session, now, err);
    if (rc == DaoOk) rc = ModifyDlvyDao(session, now, err);
    return rc;
}

}  // namespace

OrderWriteOutcome InsertPendingOrders(const CZentoba& session) {
    OrderWriteOutcome outcome;
    std::lock_guard pass(PassLock());
    // The journal holds every state this pass writes before QV.mdb does.
    JournalPass("OrderStore");
    OrderMap copies;
    const std::vector<Taken> taken =
        TakeCopies(copies, [](const OrderRecord& r) { return r.db_insert_pending != 0; });
    if (taken.empty()) return outcome;
    if (PassProbe()) PassProbe()("InsertOrders");
    COrderDao::StoredRows found;
    outcome.result =
        COrderDao::InsertOrders(session, copies, &outcome.changed, &outcome.err, &found);
    const std::vector<OrderRecord*> written = InOrder(copies);
    if (outcome.result != DaoOk)
        outcome.failedOrder = FirstStillPending(written, &OrderRecord::db_insert_pending);

    bool left = false;
    {
        std::lock_guard lock(g_csOrderMap);
        for (std::size_t i = 0; i < taken.size() && i < written.size(); ++i) {
            const OrderRecord& stored = *written[i];
            if (stored.db_insert_pending != 0) continue;  // not (wholly) stored: the next pass
            OrderRecord* live = StillThere(taken[i]);
            if (!live) continue;
            if (const auto row = found.find(&stored); row != found.end()) {
                // QV.mdb held the order already (a journal's entry the start could not look up,
                // one stored while the journal could not be written): the record becomes the
                // stored row with what it has further along, never older than the row; the
                // update writes that, and the journal keeps it until then.
                TakeStoredRow(*live, row->second);
                left = true;
                continue;
            }
            // Compared before the ids the insert gave are taken in: they are no change.
            const bool unchanged = SameOrderContent(*live, taken[i].before);
            live->order_id = stored.order_id;
            if (live->delivery.dlvy_id < 0) live->delivery.dlvy_id = stored.delivery.dlvy_id;
            live->db_insert_pending = 0;
            left = true;
            if (unchanged) {
                // An order stored already finished was masked on its way in, the record with it.
                const int dlvyId = live->delivery.dlvy_id;
                live->cust_phone = stored.cust_phone;
                live->delivery = stored.delivery;
                live->delivery.dlvy_id = dlvyId;
                // The row holds the delivery as the record does (its request with it).
                live->delivery_pending = 0;
            } else {
                // Changed while it was written: the row has the older copy. A delivery the
                // record took meanwhile (a rider called, answered or given up: QV.mdb had no row
                // for it then) goes into the row the insert made by the update pass, as the
                // record holds it then.
                live->db_update_pending = 1;
                if (!SameDeliveryRequest(live->delivery, stored.delivery))
                    live->delivery_pending = 1;
            }
        }
    }
    // What QV.mdb holds now leaves the journal.
    if (left) JournalPass("OrderStore");
    return outcome;
}

OrderWriteOutcome UpdatePendingOrders(const CZentoba& session) {
    OrderWriteOutcome outcome;
    std::lock_guard pass(PassLock());
    // The journal holds every state this pass writes before QV.mdb does (a change of an order
    // still waiting for its insert too: the insert writes it).
    JournalPass("OrderStore");
    OrderMap copies;
    const std::vector<Taken> taken = TakeCopies(copies, [](const OrderRecord& r) {
        return (r.db_update_pending != 0 || r.address_pending != 0 || r.delivery_pending != 0) &&
               r.db_insert_pending == 0;
    });
    if (taken.empty()) return outcome;
    if (PassProbe()) PassProbe()("UpdateOrders");
    outcome.result = COrderDao::UpdateOrders(session, copies, &outcome.changed, &outcome.err);
    const std::vector<OrderRecord*> written = InOrder(copies);
    if (outcome.result != DaoOk)
        outcome.failedOrder = FirstStillPending(written, &OrderRecord::db_update_pending);
    // The deliveries their rows may not hold (a write of the row that failed or that a crash cut,
    // an answer taken into the record), after the rows' updates and before the addresses: the
    // address write below makes whole what the delivery's write of the address parts left.
    std::vector<std::optional<OrderDeliveryPart>> deliveries(written.size());
    for (std::size_t i = 0; i < taken.size() && i < written.size(); ++i) {
        if (outcome.result != DaoOk) break;
        if (written[i]->delivery_pending == 0) continue;
        outcome.result = WriteDeliveryOf(session, taken[i], deliveries[i], &outcome.err);
        if (outcome.result != DaoOk) {
            deliveries[i].reset();
            outcome.failedOrder = written[i]->app_order_id;
            break;
        }
        outcome.changed = 1;
    }
    // The addresses, after the rows' updates, in the same pass: no pass writes an older address
    // after them (the update writes the record's address parts too, which are these). The order
    // has one address: all of it goes into every delivery row of the order at the end (the
    // update's statement writes only some of its parts there, a saved address's statement one
    // row), so no row is left with parts of two addresses (a cancelled delivery's row beside
    // the row of a request put back, a row whose put-back a kill or a held file cut short).
    for (OrderRecord* copy : written) {
        if (outcome.result != DaoOk) break;
        if (copy->address_pending == 0) continue;
        if (copy->address_pending & kAddressGeocoded)
            outcome.result = COrderDao::UpdateDeliveryAddress(session, *copy, &outcome.err);
        if (outcome.result == DaoOk && (copy->address_pending & kAddressSaved)) {
            if (copy->delivery.dlvy_id < 0) {
                // No row to write it into: the update above wrote its parts into the order's
                // delivery rows, which are none.
                LogPrint('w', "[OrderStore] order %s: no delivery row for the saved address",
                         copy->app_order_id.c_str());
            } else {
                outcome.result = ModifyDlvyAddrDao(session, SavedAddressRow(*copy), &outcome.err);
            }
        }
        if (outcome.result == DaoOk)
            outcome.result = COrderDao::UpdateWholeAddress(session, *copy, &outcome.err);
        if (outcome.result != DaoOk) {
            outcome.failedOrder = copy->app_order_id;
            break;
        }
        copy->address_pending = 0;
        outcome.changed = 1;
    }

    bool left = false;
    {
        std::lock_guard lock(g_csOrderMap);
        for (std::size_t i = 0; i < taken.size() && i < written.size(); ++i) {
            // The open records of the order's other rows hold what those rows hold now: the
            // address written (one of them that has one of its own to write keeps it).
            if (g_pOrderMap && taken[i].before.address_pending != 0 &&
                written[i]->address_pending == 0 &&
                SpreadOrderAddress(
                    g_pOrderMap->FindOrders(written[i]->app_nm, written[i]->app_order_id),
                    *written[i]) > 0)
                left = true;
            OrderRecord* live = StillThere(taken[i]);
            if (!live) continue;
            // The delivery written is the record's still: no answer came in after it was read.
            if (const auto& delivery = deliveries[i];
                delivery && live->delivery.dlvy_id == delivery->dlvy_id &&
                SameDeliveryRequest(live->delivery, *delivery)) {
                live->delivery_pending = 0;
                left = true;
            }
            if (written[i]->db_update_pending != 0 || written[i]->address_pending != 0) continue;
            // Changed while it was written: written again by the next pass, which comes after
            // this one (the pass lock), so the newer state is the last one written.
            if (!SameOrderContent(*live, taken[i].before)) continue;
            live->db_update_pending = 0;
            live->address_pending = 0;
            left = true;
        }
    }
    if (left) JournalPass("OrderStore");
    return outcome;
}

DeliveryRecord SavedAddressRow(const OrderRecord& order) {
    const OrderDeliveryPart& d = order.delivery;
    DeliveryRecord record;
    record.dlvy_id = d.dlvy_id;
    record.jibun_addr1 = d.jibun_addr1;
    record.jibun_addr2 = d.jibun_addr2;
    record.jibun_addr3 = d.jibun_addr3;
    record.jibun_addr4 = d.jibun_addr4;
    record.jibun_addr_num = d.jibun_addr_num;
    record.road_addr = d.road_addr;
    record.road_addr_num = d.road_addr_num;
    record.gps_lat = d.gps_lat;
    record.gps_lan = d.gps_lan;
    record.addr_detail = d.addr_detail;
    record.get_zentoba_addr = d.get_zentoba_addr;
    record.get_zentoba_road = d.get_zentoba_road;
    return record;
}

void NoteOrderWrite(const char* who, const char* pass, const OrderWriteOutcome& outcome) {
    Notice& notice = StoreNotice();
    if (outcome.result != DaoOk) {
        LogPrint('e', "[%s] %s failed at order %s: %s", who, pass, outcome.failedOrder.c_str(),
                 outcome.err.c_str());
        std::lock_guard lock(notice.mutex);
        TellNotStored(notice, DatabaseCause(outcome.err));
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
    notice.toldKinds.clear();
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

void BeginJournalRun(const std::string& path, const std::string& text, bool mustWrite) {
    {
        Journal& journal = TheJournal();
        std::lock_guard lock(journal.mutex);
        journal.path = path;
        journal.written = text;
        // A file that cannot be read is left as it is until an order is to be written down.
        journal.mustWrite = mustWrite;
        journal.failing = false;
        journal.failingCause.clear();
        journal.entries.clear();
        // Whatever the open orders are, the first pass makes their text and compares it with the
        // file's (a record never sits at null).
        journal.order.assign(1, nullptr);
    }
    if (!path.empty()) TheJournalWorker().Start();
}

void CloseOrderJournal() {
    // Its last pass writes what the writer's last pass left.
    TheJournalWorker().Stop();
    Journal& journal = TheJournal();
    std::lock_guard lock(journal.mutex);
    journal.path.clear();
    journal.written.clear();
    journal.written.shrink_to_fit();
    journal.order.clear();
    journal.next.clear();
    journal.next.shrink_to_fit();
    journal.mustWrite = false;
    journal.failing = false;
    journal.failingCause.clear();
    journal.entries.clear();
}

void WakeOrderJournal() {
    TheJournalWorker().Request();
}

void ClearHandOffMark(OrderMap* map, const std::string& appNm, const std::string& appOrderId,
                      int only) {
    if (!map) return;
    bool cleared = false;
    {
        std::lock_guard lock(g_csOrderMap);
        for (OrderRecord* record : map->FindOrders(appNm, appOrderId)) {
            if (record->handoff_pending == 0 || (only != 0 && record->handoff_pending != only))
                continue;
            record->handoff_pending = 0;
            cleared = true;
        }
    }
    if (!cleared) return;
    LogPrint('i', "[OrderStore] order %s: its 생각대로 hand-off is no longer to go",
             appOrderId.c_str());
    WakeOrderJournal();
}

bool WriteOrderJournalNow(const char* who, std::string* why) {
    return JournalPass(who, why);
}

void SetOrderJournalWriteBound(std::size_t bytes) {
    g_journalWriteBound.store(bytes < kOrderJournalBound ? bytes : 0);
}

std::size_t OrderJournalWriteBound() {
    const std::size_t set = g_journalWriteBound.load();
    return set != 0 ? set : kOrderJournalBound;
}

void SetOrderJournalPassProbe(std::function<void(const char* who)> probe) {
    std::lock_guard lock(JournalPassProbe().mutex);
    JournalPassProbe().probe = std::move(probe);
}

bool OrderJournalIdle() {
    return TheJournalWorker().Idle();
}

// ---------------------------------------------------------------------------------------------

namespace {

// The writer's pass: what waits for its insert, then what waits for its update.
void WritePass() {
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

// One last pass of whatever still waits at its stop: the databases close after this worker.
PassWorker& Writer() {
    static PassWorker writer(WritePass, true);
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
    // Written down at once, whatever the writer waits for.
    WakeOrderJournal();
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

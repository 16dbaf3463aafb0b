#include "dispatch/status_thread.h"

#include <chrono>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/http.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/tagged_text.h"
#include "db/dao.h"
#include "db/delivery_dao.h"
#include "db/order_dao.h"
#include "db/settings_read.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/pending_delivery.h"
#include "dispatch/store_mapping.h"
#include "platform/delivery_row.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"

namespace {

constexpr std::chrono::milliseconds kStep{500};

std::function<void()>& AgencyReloadProbe() {
    static std::function<void()> probe;
    return probe;
}

// One delivery as the pass found it: which record it is (its order's app ids and its delivery
// row) and what the agency is asked about.
struct PolledDelivery {
    std::string app_nm;
    std::string app_order_id;
    int dlvy_id;
    std::string agc_link_code;
    std::string agc_code;
    std::string dlvy_code;
    std::string dlvy_status;
};

PolledDelivery Snapshot(const OrderRecord& order) {
    const OrderDeliveryPart& d = order.delivery;
    return {order.app_nm, order.app_order_id, d.dlvy_id,    d.agc_link_code,
            d.agc_code,   d.dlvy_code,        d.dlvy_status};
}

// Whether the record is the one the snapshot was taken from, its delivery still in the state
// it was asked about in.
bool IsSnapshotOf(const OrderRecord& order, const PolledDelivery& polled) {
    const OrderDeliveryPart& d = order.delivery;
    return order.app_nm == polled.app_nm && order.app_order_id == polled.app_order_id &&
           d.dlvy_id == polled.dlvy_id && d.agc_code == polled.agc_code &&
           d.dlvy_code == polled.dlvy_code && d.dlvy_status == polled.dlvy_status;
}

// The record of the open-order map that the snapshot was taken from, when it is still there
// and its delivery is still the one asked about, in the state it was in; else null. The
// caller holds g_csOrderMap.
OrderRecord* StillOpen(const PolledDelivery& polled) {
    if (!g_pOrderMap) return nullptr;
    for (OrderRecord* order : g_pOrderMap->FindOrders(polled.app_nm, polled.app_order_id))
        if (IsSnapshotOf(*order, polled)) return order;
    return nullptr;
}

// The same among the kept deliveries of orders that left the open orders (OrderMap::LeftDelivery);
// the caller holds g_csOrderMap.
OrderRecord* StillFollowed(const PolledDelivery& polled) {
    if (!g_pOrderMap) return nullptr;
    OrderRecord* kept = g_pOrderMap->LeftDelivery(polled.dlvy_id);
    return kept && IsSnapshotOf(*kept, polled) ? kept : nullptr;
}

// The record an answer is for, found again under g_csOrderMap (null when it is gone or changed),
// and how it is applied: to an open order's delivery, or a followed one's.
struct Found {
    OrderRecord* record = nullptr;
    bool followed = false;
};

// An answer applied to `live`'s copy goes back into it: whatever the record's bookkeeping
// became meanwhile (its list row, what is still to be written, the journal's notes) stays, and
// what the answer changed is to be written and drawn too (a delivery whose row the answer could
// not be written into, or that the order store had still to write, stays marked).
void TakeApplied(OrderRecord& live, const OrderRecord& applied) {
    const int listIndex = live.list_index;
    const int rowPending = live.list_row_pending;
    const int insertPending = live.db_insert_pending;
    const int updatePending = live.db_update_pending | applied.db_update_pending;
    const int refreshPending = live.list_refresh_pending | applied.list_refresh_pending;
    const int acceptSent = live.accept_sent;
    const int addressPending = live.address_pending;
    const int deliveryPending = live.delivery_pending | applied.delivery_pending;
    const int handOffPending = live.handoff_pending;
    live = applied;
    live.list_index = listIndex;
    live.list_row_pending = rowPending;
    live.db_insert_pending = insertPending;
    live.db_update_pending = updatePending;
    live.list_refresh_pending = refreshPending;
    live.accept_sent = acceptSent;
    live.address_pending = addressPending;
    live.delivery_pending = deliveryPending;
    live.handoff_pending = handOffPending;
}

// The open order's record of the delivery row the snapshot was taken from, whatever its state
// now; null when it left. The caller holds g_csOrderMap.
OrderRecord* OpenRecordOfRow(const PolledDelivery& polled) {
    if (!g_pOrderMap) return nullptr;
    for (OrderRecord* order : g_pOrderMap->FindOrders(polled.app_nm, polled.app_order_id))
        if (order->delivery.dlvy_id == polled.dlvy_id) return order;
    return nullptr;
}

// A state the agency named is claimed under g_csOrderMap before anything is written or
// reported: it goes into the record (an open order's, or the kept delivery of one that left) in
// the same step as the check that the record's delivery is still the one asked about. A screen's
// answer for the same delivery (a 배달취소 the agency took meanwhile: dispatch::TakeIntoOpenOrder)
// makes the same check under the same lock, so of the two only the one that finds the delivery
// as it asked stores its end and reports it; the other finds it moved on and does neither. The
// row is then written from a copy, without the lock (a locked database never holds up the
// window, which takes that lock too), and an end is reported once its state is kept: in its row,
// or where the row did not take it, in the order journal for an open order (written by the pass
// before the report; the order store writes the row) or in the kept delivery for one that left
// (marked, and written again by the next pass).
template <class Find>
void StoreNamedState(const PolledDelivery& p, const DeliveryStatusRecord& r, const Find& find) {
    OrderRecord copy;
    bool followed = false;
    bool report = false;
    {
        std::lock_guard lock(g_csOrderMap);
        const Found found = find(p);
        if (!found.record || !dispatch::TakeDeliveryStatus(*found.record, r, report)) return;
        copy = *found.record;
        followed = found.followed;
    }
    std::string reply;
    dispatch::WriteTakenDeliveryStatus(copy, r, reply);
    bool marked = false;
    if (!followed) {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* open = OpenRecordOfRow(p);
        marked = open && open->delivery_pending != 0;
    }
    // An open order's journal entry keeps the delivery as the agency answered it; one whose
    // row the answer could not be written into is written by the order store. Until the
    // journal holds such a state, a kill leaves the delivery as it was asked about, and the
    // next start takes the agency's state as new and reports it again: the report waits for
    // the journal's write here as it waited for the row's. Where the journal cannot be written
    // either, the report goes all the same.
    if (marked && report) {
        std::string why;
        if (!WriteOrderJournalNow("DeliveryStatus", &why))
            LogPrint('w',
                     "[DeliveryStatusThread] order %s: its delivery is reported before the "
                     "order journal holds its state (%s)",
                     p.app_order_id.c_str(), why.c_str());
    }
    if (marked)
        RequestOrderWrite();
    else if (!followed)
        WakeOrderJournal();
    if (report) dispatch::ReportDeliveryStatus(r);
}

// A failed answer of an open order's delivery (the closing of a delivery three hours old, the
// putting back of a pending one its agency does not have): applied to a copy of its record taken
// under g_csOrderMap, without the lock, since applying writes the delivery row; the copy goes
// back into the record under the lock when the record is still as it was copied (else the state
// that came meanwhile stands). Nothing of it is reported. A kept delivery of an order that left
// changes only by a state its agency names.
template <class Find>
void ApplyFailure(const PolledDelivery& p, const DeliveryStatusRecord& r, int asked,
                  std::string& reply, const Find& find) {
    OrderRecord copy;
    {
        std::lock_guard lock(g_csOrderMap);
        const Found found = find(p);
        if (!found.record || found.followed) return;
        copy = *found.record;
    }
    const OrderRecord before = copy;
    bool report = false;
    dispatch::ApplyDeliveryStatus(copy, r, asked, reply, report);
    bool taken = false;
    bool marked = false;
    {
        std::lock_guard lock(g_csOrderMap);
        const Found found = find(p);
        taken = found.record && !found.followed && SameOrderContent(*found.record, before);
        if (taken) TakeApplied(*found.record, copy);
        marked = taken && found.record->delivery_pending != 0;
    }
    if (marked)
        RequestOrderWrite();
    else if (taken)
        WakeOrderJournal();
}

// Asks the agency of each delivery without any lock, and applies each answer that tells
// something to its record found again under g_csOrderMap.
template <class Find>
void AskEach(const std::stop_token& stop, const std::vector<PolledDelivery>& polled,
             const Find& find) {
    for (const PolledDelivery& p : polled) {
        // An exchange cut short by the stop would read as the agency's failure.
        if (stop.stop_requested()) return;
        DeliveryStatusRecord r;
        r.link_code = p.agc_link_code;
        r.agency_code = p.agc_code;
        r.dlvy_code = p.dlvy_code;
        std::string reply;
        bool noNews = false;
        const int asked = dispatch::AskDeliveryStatus(r, reply, noNews);
        if (noNews) continue;
        // An answer the agency gave is stored, stop or not (for a finished order's delivery
        // nothing else keeps it); a failure that came with the stop may be the stop's own abort.
        if (asked == 0)
            StoreNamedState(p, r, find);
        else if (!stop.stop_requested())
            ApplyFailure(p, r, asked, reply, find);
        else
            return;
    }
}

// Step 1 of the pass; session receives a copy of the signed-in account, which is copied
// under this lock everywhere. The open deliveries are noted under g_csOrderMap and asked
// about without it: the screens and the order thread never wait for an agency. Each answer
// is applied to its record found again under the lock (the order thread may have taken the
// order out meanwhile, keeping its delivery: OrderMap::LeftDelivery; staff may have changed the
// delivery).
void PollOpenDeliveries(const std::stop_token& stop, CZentoba& session) {
    std::vector<PolledDelivery> polled;
    {
        std::lock_guard lock(g_csOrderMap);
        if (g_pZentoba) session = *g_pZentoba;
        if (!g_pOrderMap) return;
        for (const auto& [orderId, order] : *g_pOrderMap)
            if (order && dispatch::IsPolledDelivery(order->delivery))
                polled.push_back(Snapshot(*order));
    }
    AskEach(stop, polled, [](const PolledDelivery& p) {
        if (OrderRecord* order = StillOpen(p)) return Found{order, false};
        return Found{StillFollowed(p), true};
    });
}

// Whether a kept delivery of an order that left is still asked about: one the pass would ask
// about, submitted within the three hours before `limit`. Texts of one format compare as their
// times; an empty submit time is older than any.
bool Followed(const OrderRecord& kept, const std::string& limit) {
    return dispatch::IsPolledDelivery(kept.delivery) && kept.delivery.dlvy_submit_datetime >= limit;
}

// The kept deliveries whose row did not take what was stored in them (a held or failing
// QV.mdb): written again, each marked until its row took it.
void WriteKeptAgain(const std::vector<OrderRecord>& unwritten) {
    for (OrderRecord copy : unwritten) {
        copy.delivery_pending = 0;
        std::string err;
        if (WriteDeliveryRow(dispatch::SessionCopy(), copy, &err) != DaoOk) {
            LogPrint('w',
                     "[DeliveryStatusThread] order %s: its delivery row is still not written "
                     "(%s); the next pass tries again",
                     copy.app_order_id.c_str(), err.c_str());
            continue;
        }
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* kept =
            g_pOrderMap ? g_pOrderMap->LeftDelivery(copy.delivery.dlvy_id) : nullptr;
        if (kept && SameDeliveryRequest(kept->delivery, copy.delivery)) kept->delivery_pending = 0;
    }
}

// Step 1b: the kept deliveries of orders that left the open orders, asked about as the open
// ones while they are followed. Those no longer followed are let go first, the latest
// OrderMap::kLeftKept of them kept for the screens' sends.
void PollFinishedDeliveries(const std::stop_token& stop) {
    std::vector<PolledDelivery> polled;
    std::vector<OrderRecord> unwritten;
    {
        std::lock_guard lock(g_csOrderMap);
        if (!g_pOrderMap) return;
        const std::string limit = dispatch::DateTimeSecondsAgo(dispatch::kForcedCompletionSeconds);
        g_pOrderMap->ForgetLeftDeliveries(OrderMap::kLeftKept, [&limit](const OrderRecord& kept) {
            return Followed(kept, limit);
        });
        for (const OrderRecord* kept : g_pOrderMap->LeftDeliveries()) {
            // An order among the open orders is asked about as such, by its open record.
            if (g_pOrderMap->FindOrder(kept->app_nm, kept->app_order_id)) continue;
            if (kept->delivery_pending != 0) unwritten.push_back(*kept);
            if (Followed(*kept, limit)) polled.push_back(Snapshot(*kept));
        }
    }
    WriteKeptAgain(unwritten);
    if (stop.stop_requested()) return;
    AskEach(stop, polled, [](const PolledDelivery& p) { return Found{StillFollowed(p), true}; });
}

// How far back a start looks for orders that left with a delivery still followed: a delivery's
// order is placed before its request, a reservation days before; the delivery itself is then
// chosen by its submit time (kForcedCompletionSeconds).
constexpr int kRebuildOrdersSeconds = 7 * 24 * 60 * 60;

// Before a start's first pass asks anything: the deliveries the passes follow of orders that left
// the open orders before the start (a finished order's rider still under way, a cancel sent
// before a kill and never answered) are kept again from their rows: those submitted within the
// three hours of the follow, by their submit time, of an order completed or cancelled and not
// among the open orders, that a pass would ask about. The read goes through the finished orders
// placed within kRebuildOrdersSeconds (the index on the orders' states), never the whole
// delivery table. False when the read failed: it is made again at the next pass, and the open
// deliveries are asked about meanwhile.
bool RebuildLeftDeliveries() {
    OrderMap found;
    std::string err;
    const std::string submitted = dispatch::DateTimeSecondsAgo(dispatch::kForcedCompletionSeconds);
    const int rc = COrderDao::SelectFinishedDeliveries(
        dispatch::DateTimeSecondsAgo(kRebuildOrdersSeconds), submitted, found, &err);
    if (rc != DaoOk && rc != DaoEmpty) {
        LogPrint('w',
                 "[DeliveryStatusThread] the deliveries of finished orders are not read (%s); "
                 "the next pass reads them again",
                 err.c_str());
        return false;
    }
    int kept = 0;
    {
        std::lock_guard lock(g_csOrderMap);
        if (!g_pOrderMap) return true;
        for (const auto& [orderId, record] : found) {
            if (!record || !Followed(*record, submitted) || !IsFinishedStatus(record->order_status))
                continue;
            if (g_pOrderMap->FindOrder(record->app_nm, record->app_order_id)) continue;
            if (g_pOrderMap->KeepLeftDelivery(*record)) ++kept;
        }
    }
    LogPrint('i', "[DeliveryStatusThread] the start follows %d deliveries of finished orders",
             kept);
    return true;
}

}  // namespace

DeliveryStatusThread::~DeliveryStatusThread() {
    std::lock_guard lock(m_mutex);
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
}

int DeliveryStatusThread::StatusThreadStart() {
    std::lock_guard lock(m_mutex);
    if (thread.joinable()) return 0;
    // Each start's first pass is held as the first one was, and rebuilds the kept deliveries.
    m_holdEnded = m_holdSaid = m_mappingSearchDue = false;
    m_leftRebuilt = false;
    // Running before the worker's first look at its state.
    state.store(1);
    try {
        thread = std::jthread([this](std::stop_token stop) { StatusThreadProc(stop); });
    } catch (const std::system_error&) {
        state.store(0);
        ShowMessage("Error");
        return -1;
    }
    return 0;
}

int DeliveryStatusThread::StatusThreadStop() {
    std::lock_guard lock(m_mutex);
    if (!thread.joinable()) {
        LogPrint('e', "Dlvy StatusThread is not started");
        return -1;
    }
    LogPrint('d', "Delivery StatusThreadStop start");
    thread.request_stop();
    thread.join();
    thread = std::jthread();
    state.store(0);
    LogPrint('d', "Delivery StatusThreadStop end");
    return 0;
}

void DeliveryStatusThread::StatusThreadProc(std::stop_token stop) {
    // A stop aborts the exchange in flight instead of waiting out its time-outs.
    HttpAbortScope abortOnStop(stop);
    while (!stop.stop_requested()) {
        const auto now = static_cast<std::uint32_t>(GetClock().TickMs());
        m_elapsed += static_cast<std::uint32_t>(now - m_lastTick);
        m_lastTick = now;
        // The tick was read before the pass, so a long pass counts towards the next period;
        // what exceeds the period is dropped.
        if (m_elapsed > kPollPeriodMs) {
            RunPass(stop);
            m_elapsed = 0;
        } else if (m_mappingSearchDue && !MappingSearchHeld()) {
            // The search the hold kept back, at once rather than a period later.
            CZentoba session;
            {
                std::lock_guard lock(g_csOrderMap);
                if (g_pZentoba) session = *g_pZentoba;
            }
            StoreMappingSteps(stop, session);
        }
        if (!GetClock().SleepFor(kStep, stop)) break;
    }
}

void DeliveryStatusThread::RunPass(const std::stop_token& stop) {
    if (!m_leftRebuilt) m_leftRebuilt = RebuildLeftDeliveries();
    if (stop.stop_requested()) return;
    CZentoba session;
    PollOpenDeliveries(stop, session);
    if (stop.stop_requested()) return;
    PollFinishedDeliveries(stop);
    if (stop.stop_requested()) return;
    StoreMappingSteps(stop, session);
}

bool DeliveryStatusThread::MappingSearchHeld() {
    if (!m_firstPassHold || m_holdEnded) return false;
    if (!m_firstPassHold()) {
        m_holdEnded = true;
        return false;
    }
    if (!std::exchange(m_holdSaid, true))
        LogPrint('i',
                 "[DeliveryStatusThread] the store-mapping search waits for the start's "
                 "report run and the first status pass");
    return true;
}

void DeliveryStatusThread::StoreMappingSteps(const std::stop_token& stop, CZentoba& session) {
    m_mappingSearchDue = MappingSearchHeld();
    // The list is unpublished only after this thread has been stopped.
    if (!m_mappingSearchDue && g_pDeliveryList) DlvyStoreMappingSearch(session, *g_pDeliveryList);
    if (stop.stop_requested()) return;
    // Links confirmed just now are usable for deliveries from this pass on. The map is
    // unpublished only after this thread has been stopped.
    if (!g_pAgencyMap) return;
    if (AgencyReloadProbe()) AgencyReloadProbe()();
    // Read without any lock (a held QVST.mdb is waited for here, never by a screen or a
    // dispatcher looking up an agency) and swapped in only when the read went through: a
    // failed one is no "nothing linked", and emptying the map for it would have the next pass
    // answer every delivery "not served".
    const std::string failed =
        ReadSettingsList("[DeliveryStatusThread::SelectCompDlvyDao]", *g_pAgencyMap, g_csAgencyMap,
                         [&session](AgencyMap& map, std::string* err) {
                             return SelectCompDlvyDao(session, map, err);
                         });
    if (!failed.empty())
        LogPrint('w',
                 "[DeliveryStatusThread] the linked agencies in use are kept; a later pass "
                 "reads them again");
}

void SetAgencyReloadProbe(std::function<void()> probe) {
    AgencyReloadProbe() = std::move(probe);
}

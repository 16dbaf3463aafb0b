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
#include "db/delivery_dao.h"
#include "db/settings_read.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/pending_delivery.h"
#include "dispatch/store_mapping.h"
#include "platform/finished_order_hook.h"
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

// The same among the deliveries of finished orders; the caller holds g_csOrderMap.
OrderRecord* StillFollowed(std::vector<OrderRecord>& finished, const PolledDelivery& polled) {
    for (OrderRecord& order : finished)
        if (IsSnapshotOf(order, polled)) return &order;
    return nullptr;
}

// A state the agency named for a followed delivery, into its copy and its row; report says
// whether the caller reports it. Only such an answer is applied: the failure tails (the
// three-hour closing, the putting back of a pending delivery) are for the open orders.
void ApplyToFollowed(OrderRecord& order, const DeliveryStatusRecord& r, int asked, bool& report) {
    if (asked != 0) return;
    std::string reply;
    dispatch::ApplyDeliveryStatus(order, r, asked, reply, report);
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

// Asks the agency of each delivery without any lock. Every answer that tells something is
// applied to a copy of its record taken under g_csOrderMap, without the lock, since applying
// writes the delivery row and a locked database must never hold up the window, which takes
// that lock too; the copy goes back into the record under the lock when the record is still
// as it was copied (else the state that came meanwhile stands). A completed or cancelled
// delivery is reported after that, without the lock, once its state is kept: in its row, or
// where the row did not take it, in the order journal, which the pass writes before the report.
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
        if (asked != 0 && stop.stop_requested()) return;
        OrderRecord copy;
        bool followed = false;
        {
            std::lock_guard lock(g_csOrderMap);
            const Found found = find(p);
            if (!found.record) continue;
            copy = *found.record;
            followed = found.followed;
        }
        const OrderRecord before = copy;
        bool report = false;
        if (!followed)
            dispatch::ApplyDeliveryStatus(copy, r, asked, reply, report);
        else
            ApplyToFollowed(copy, r, asked, report);
        bool taken = false;
        bool marked = false;
        {
            std::lock_guard lock(g_csOrderMap);
            const Found found = find(p);
            taken = found.record && SameOrderContent(*found.record, before);
            if (taken) TakeApplied(*found.record, copy);
            taken = taken && !found.followed;
            marked = taken && found.record->delivery_pending != 0;
        }
        // An open order's journal entry keeps the delivery as the agency answered it; one whose
        // row the answer could not be written into is written by the order store. Until the
        // journal holds such a state, a kill leaves the delivery as it was asked about, and the
        // next start takes the agency's state as new and reports it again: the report waits for
        // the journal's write here as it waited for the row's. Where the journal cannot be
        // written either, the report goes all the same.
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
        else if (taken)
            WakeOrderJournal();
        if (report) dispatch::ReportDeliveryStatus(r);
    }
}

// Step 1 of the pass; session receives a copy of the signed-in account, which is copied
// under this lock everywhere. The open deliveries are noted under g_csOrderMap and asked
// about without it: the screens and the order thread never wait for an agency. Each answer
// is applied to its record found again under the lock (the order thread may have taken it out
// meanwhile, handing its delivery over to `finished`, or staff may have changed the delivery).
void PollOpenDeliveries(const std::stop_token& stop, CZentoba& session,
                        std::vector<OrderRecord>& finished) {
    std::vector<PolledDelivery> polled;
    {
        std::lock_guard lock(g_csOrderMap);
        if (g_pZentoba) session = *g_pZentoba;
        if (!g_pOrderMap) return;
        for (const auto& [orderId, order] : *g_pOrderMap)
            if (order && dispatch::IsPolledDelivery(order->delivery))
                polled.push_back(Snapshot(*order));
    }
    AskEach(stop, polled, [&](const PolledDelivery& p) {
        if (OrderRecord* order = StillOpen(p)) return Found{order, false};
        return Found{StillFollowed(finished, p), true};
    });
}

// Step 1b: the deliveries of finished orders, asked about as the open ones. Those done,
// cancelled or no longer asked about, and those submitted more than three hours ago, are let
// go first.
void PollFinishedDeliveries(const std::stop_token& stop, std::vector<OrderRecord>& finished) {
    std::vector<PolledDelivery> polled;
    {
        std::lock_guard lock(g_csOrderMap);
        const std::string limit = dispatch::DateTimeSecondsAgo(dispatch::kForcedCompletionSeconds);
        // Texts of one format compare as their times; an empty submit time is older than any.
        std::erase_if(finished, [&](const OrderRecord& order) {
            return !dispatch::IsPolledDelivery(order.delivery) ||
                   order.delivery.dlvy_submit_datetime < limit;
        });
        for (const OrderRecord& order : finished) polled.push_back(Snapshot(order));
    }
    AskEach(stop, polled, [&](const PolledDelivery& p) {
        return Found{StillFollowed(finished, p), true};
    });
}

}  // namespace

DeliveryStatusThread::~DeliveryStatusThread() {
    // No order is handed to a thread that is going.
    RemoveFinishedOrderHook(this);
    std::lock_guard lock(m_mutex);
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
}

int DeliveryStatusThread::StatusThreadStart() {
    std::lock_guard lock(m_mutex);
    if (thread.joinable()) return 0;
    FollowFinishedOrders();
    // Each start's first pass is held as the first one was.
    m_holdEnded = m_holdSaid = m_mappingSearchDue = false;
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

void DeliveryStatusThread::FollowFinishedOrders() {
    SetFinishedOrderHook(this, [this](const OrderRecord& order) { KeepFinishedDelivery(order); });
}

// Under g_csOrderMap, on the order thread: a copy of what the passes need, nothing more.
void DeliveryStatusThread::KeepFinishedDelivery(const OrderRecord& order) {
    if (!dispatch::IsPolledDelivery(order.delivery)) return;
    OrderRecord kept;
    kept.app_nm = order.app_nm;
    kept.app_order_id = order.app_order_id;
    kept.order_id = order.order_id;
    kept.delivery = order.delivery;
    std::erase_if(m_finished, [&](const OrderRecord& other) {
        return other.delivery.dlvy_id == kept.delivery.dlvy_id;
    });
    m_finished.push_back(std::move(kept));
}

void DeliveryStatusThread::RunPass(const std::stop_token& stop) {
    CZentoba session;
    PollOpenDeliveries(stop, session, m_finished);
    if (stop.stop_requested()) return;
    PollFinishedDeliveries(stop, m_finished);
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

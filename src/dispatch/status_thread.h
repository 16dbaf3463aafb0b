#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "core/session_records.h"

// The delivery status thread of the main window. Every 30 s, and at once when it starts, it
// runs one pass:
//   1. asks the agency of every open delivery of the open-order map for its state: an order
//      with an agency code and a delivery code whose delivery status holds none of "0", "4"
//      and "5", a pending one ("P") only where its agency can be asked, a hand-over ("9") only
//      over a request that was live then (dispatch::IsPolledDelivery). The deliveries are noted
//      under g_csOrderMap and asked about without it. A state the agency names is claimed under
//      the lock, in the record found again by its order's app ids and its delivery row, only
//      when that delivery is still the one asked about (the order thread frees finished orders;
//      staff may have cancelled or changed it meanwhile), before its row is written and an end
//      reported: of this pass and a screen's answer for the same delivery, only the one that
//      finds it as it asked stores an end and reports it. An answer for an order the order
//      thread took out of the open orders meanwhile goes to the delivery it kept (below);
//   1b. asks, in the same way, about the kept deliveries of the orders that left the open
//      orders (OrderMap::LeftDelivery): a delivery the pass would ask about whose order the
//      platform finished (completed or cancelled) before the agency did. A state the agency
//      names is stored in the kept delivery and its row and reported as in step 1; such a
//      delivery is asked about on every pass until it is done or cancelled, for at most the
//      three hours after its submit (kForcedCompletionSeconds). A failed answer, or one that
//      names no state, changes nothing: the closing of a delivery three hours old and the
//      putting back of a pending one are for open orders only. A kept delivery whose row did
//      not take what was stored is written again first. Before the first pass of each start
//      asks anything, the kept deliveries the passes follow are rebuilt from the rows (those
//      of finished orders not open, submitted within the three hours): a restart forgets
//      none of them;
//   2. asks the platform server about the agency links that wait for their mapping
//      (DlvyStoreMappingSearch over g_pDeliveryList, which takes g_csDeliveryList around
//      its reading and writing, never across an exchange);
//   3. reads the linked agencies from the settings database into a fresh map, without any
//      lock, and swaps it in under g_csAgencyMap only when the read went through
//      (ReadSettingsList, db/settings_read.h); a failed read (a held QVST.mdb past the
//      connection's wait) is logged with its cause and leaves the agencies in use as they
//      were until a later pass reads them.
// Step 2 of the first pass may be held (SetFirstPassHold): the passes go on without it, and it
// runs, with step 3 after it, at the first turn after the hold has ended.
// No lock is held across an exchange with an agency or the platform server. The locks are
// taken in the order of platform/shared_state.h.
//
// It sleeps through the clock in use (core/clock.h) in 500 ms steps. A stop ends its sleep at
// once, aborts the exchange in flight and ends the pass; StatusThreadStop returns when the
// worker has ended. The caller must not hold a lock the worker takes while it stops it.
class DeliveryStatusThread {
  public:
    static constexpr std::uint32_t kPollPeriodMs = 30000;

    DeliveryStatusThread() = default;
    // Stops a running worker.
    ~DeliveryStatusThread();
    DeliveryStatusThread(const DeliveryStatusThread&) = delete;
    DeliveryStatusThread& operator=(const DeliveryStatusThread&) = delete;

    // Starts the worker: 0; -1 after the message box "Error" when it cannot be created. A
    // running worker is left alone (0).
    int StatusThreadStart();
    // 0 once the worker has ended; -1 with the ERROR line "Dlvy StatusThread is not started"
    // when none runs.
    int StatusThreadStop();

    // 0 stopped, 1 running.
    int State() const { return state.load(); }

    // The store-mapping search (step 2) waits, looked at again every turn, until `holding` has
    // once answered false: the main window holds it as it holds the periodic check's first
    // pass, so the maker's server does not get the search between the requests of the start's
    // report run. The deliveries are asked about meanwhile. Set before the start and not
    // changed while the thread runs.
    void SetFirstPassHold(std::function<bool()> holding) { m_firstPassHold = std::move(holding); }

    // One pass, as the worker runs it every period; for a caller that paces the passes itself.
    void RunPass(const std::stop_token& stop);

  private:
    void StatusThreadProc(std::stop_token stop);
    // Steps 2 and 3, step 2 only once no hold keeps it back.
    void StoreMappingSteps(const std::stop_token& stop, CZentoba& session);
    // True while the first pass's hold keeps the store-mapping search back.
    bool MappingSearchHeld();

    std::mutex m_mutex;  // start and stop
    std::jthread thread;
    std::atomic<int> state{0};

    // Whether this start's kept deliveries of orders that left were read back from the rows.
    bool m_leftRebuilt = false;

    // The tick seen at the previous turn and the time since the last pass; both outlive a stop
    // and a start. The tick starts at 0, so the first turn finds more than a period gone (the
    // machine has been up longer than that) and passes at once. The differences are taken in
    // 32 bits, which absorbs the wrap of the tick; the sum is wider so that it cannot wrap.
    std::uint32_t m_lastTick = 0;
    std::uint64_t m_elapsed = 0;

    // The hold of the first store-mapping search, and what became of it on the worker: held
    // until it answered false once (said once in the log), and a search left for the first
    // turn after it.
    std::function<bool()> m_firstPassHold;
    bool m_holdEnded = false;
    bool m_holdSaid = false;
    bool m_mappingSearchDue = false;
};

// Tests: called by step 3 of every pass just before its read of the settings database, holding
// no lock; a test takes QVST.mdb there. Set while no pass runs. An empty function: none.
void SetAgencyReloadProbe(std::function<void()> probe);

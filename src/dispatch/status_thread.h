#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>

// The delivery status thread of the main window. Every 30 s, and at once when it starts, it
// runs one pass:
//   1. asks the agency of every open delivery of the open-order map for its state: an order
//      with an agency code and a delivery code whose delivery status holds none of "0", "4"
//      and "5", a pending one ("P") only where its agency can be asked
//      (dispatch::IsPolledDelivery). The deliveries are noted under g_csOrderMap and asked about
//      without it; each answer is applied under it to the record found again by its order's app ids
//      and its delivery row, only when that delivery is still the one asked about (the order thread
//      frees finished orders; staff may have cancelled or changed it meanwhile);
//   2. asks the platform server about the agency links that wait for their mapping
//      (DlvyStoreMappingSearch over g_pDeliveryList, which takes g_csDeliveryList around
//      its reading and writing, never across an exchange);
//   3. holding g_csDeliveryList and g_csAgencyMap, empties the linked-agency map and reloads
//      it from the settings database (a failed load leaves it empty until the next pass).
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

  private:
    void StatusThreadProc(std::stop_token stop);

    std::mutex m_mutex;  // start and stop
    std::jthread thread;
    std::atomic<int> state{0};

    // The tick seen at the previous turn and the time since the last pass; both outlive a stop
    // and a start. The tick starts at 0, so the first turn finds more than a period gone (the
    // machine has been up longer than that) and passes at once. The differences are taken in
    // 32 bits, which absorbs the wrap of the tick; the sum is wider so that it cannot wrap.
    std::uint32_t m_lastTick = 0;
    std::uint64_t m_elapsed = 0;
};

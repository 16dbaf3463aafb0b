#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "core/message_target.h"

// The periodic check thread: wakes once a second and, on its first pass and then every
// period, reads the store's open/pause state (5 min, on this thread, posting WM_SHOP_STATUS
// with the result), asks for the update check (30 min, WM_UPDATE_CHECK) and for the report of
// completed orders (12 h, WM_SETTLED_ORDER_SYNC). Time comes from the Clock.
//
// The main window owns it and stops it at shut-down; a stop ends a store-state exchange in
// progress at once instead of waiting out its time-out.
class CheckThread {
  public:
    // Reads the store state for WM_SHOP_STATUS: 1 selling, 0 paused, any other value a failed
    // read (posted as kShopStateUnknown; the window shows the state as unknown). The owner sets
    // it to the signed-in account's CZentoba::GetZentobaStoreState. Without one, 0 is posted.
    using StoreStateReader = std::function<int()>;

    static constexpr std::uint32_t kStoreStatePeriodMs = 300000;
    static constexpr std::uint32_t kUpdatePeriodMs = 1800000;
    static constexpr std::uint32_t kReportPeriodMs = 43200000;

    CheckThread() = default;
    ~CheckThread();
    CheckThread(const CheckThread&) = delete;
    CheckThread& operator=(const CheckThread&) = delete;

    // Set before the start and not changed while the thread runs.
    void SetTarget(MessageTarget* target) { m_target = target; }
    void SetStoreStateReader(StoreStateReader reader) { m_readStoreState = std::move(reader); }
    // The first pass's update check and report request wait, looked at again every second,
    // until `holding` has once answered false: the start's own report run goes first, so the
    // maker's server does not get the update check between its requests, and so does the order
    // thread's first status pass, so the report request reports the orders that pass finished.
    // The store state is read meanwhile.
    void SetFirstPassHold(std::function<bool()> holding) { m_firstPassHold = std::move(holding); }

    // Starts the thread once: 0, or -1 when it cannot be created. A running thread is left
    // as it is (0).
    int CheckThreadStart();
    // Asks the thread to end and waits for it; an exchange of the store-state read is aborted.
    void CheckThreadStop();

    // 0 none, 1 running.
    int State() const { return m_state.load(); }

  private:
    void CheckThreadProc(std::stop_token stop);

    std::mutex m_mutex;  // start and stop
    std::jthread m_thread;
    std::atomic<int> m_state{0};
    MessageTarget* m_target = nullptr;
    StoreStateReader m_readStoreState;
    std::function<bool()> m_firstPassHold;

    // Elapsed milliseconds since each job last ran. The tick is a 32-bit millisecond count
    // whose wrap the differences absorb; the counters are wider, so that the first pass,
    // which adds the whole tick count, can never wrap one of them below its period.
    std::uint32_t m_lastTick = 0;
    std::uint64_t m_storeStateElapsed = 0;
    std::uint64_t m_updateElapsed = 0;
    std::uint64_t m_reportElapsed = 0;
};

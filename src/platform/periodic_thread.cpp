#include "platform/periodic_thread.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "core/clock.h"
#include "core/http.h"
#include "core/log.h"
#include "core/messages.h"

CheckThread::~CheckThread() {
    CheckThreadStop();
}

int CheckThread::CheckThreadStart() {
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable()) return 0;
    // Running before the thread first looks at the state.
    m_state = 1;
    try {
        m_thread = std::jthread([this](std::stop_token stop) { CheckThreadProc(stop); });
    } catch (const std::system_error& e) {
        m_state = 0;
        LogPrint('e', "[CheckThread] %s", e.what());
        return -1;
    }
    return 0;
}

void CheckThread::CheckThreadStop() {
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable()) return;
    m_thread.request_stop();
    m_thread.join();
    m_thread = std::jthread();
    m_state = 0;
}

void CheckThread::CheckThreadProc(std::stop_token stop) {
    // Every job is due on the first pass: the counters start at their periods and the first
    // pass adds the whole tick count.
    m_lastTick = 0;
    m_storeStateElapsed = kStoreStatePeriodMs;
    m_updateElapsed = kUpdatePeriodMs;
    m_reportElapsed = kReportPeriodMs;
    if (m_state != 1) return;
    bool held = static_cast<bool>(m_firstPassHold);
    bool heldSaid = false;

    const Clock& clock = GetClock();
    do {
        const auto now = static_cast<std::uint32_t>(clock.TickMs());
        const std::uint32_t elapsed = now - m_lastTick;
        m_storeStateElapsed += elapsed;
        m_updateElapsed += elapsed;
        m_reportElapsed += elapsed;
        m_lastTick = now;

        if (m_storeStateElapsed > kStoreStatePeriodMs) {
            int open = 0;
            {
                HttpAbortScope abortOnStop(stop);
                if (m_readStoreState) open = m_readStoreState();
            }
            if (stop.stop_requested()) break;
            // A failed read says nothing about the stores: the window shows it as unknown.
            const std::uintptr_t state =
                open == 0 || open == 1 ? static_cast<std::uintptr_t>(open) : kShopStateUnknown;
            if (m_target) m_target->Post(WM_SHOP_STATUS, state, 0);
            m_storeStateElapsed = 0;
        }
        if (held && !m_firstPassHold()) held = false;
        if (held) {
            // Both stay due: they run at the first pass after the hold.
            if (!std::exchange(heldSaid, true))
                LogPrint('i',
                         "[CheckThread] the update check and the report wait for the "
                         "start's report run and the first status pass");
            continue;
        }
        if (m_updateElapsed > kUpdatePeriodMs) {
            m_updateElapsed = 0;
            if (m_target) m_target->Post(WM_UPDATE_CHECK, 0, 0);
        }
        if (m_reportElapsed > kReportPeriodMs) {
            m_reportElapsed = 0;
            if (m_target) m_target->Post(WM_SETTLED_ORDER_SYNC, 0, 0);
        }
    } while (clock.SleepFor(std::chrono::milliseconds(1000), stop) && m_state == 1);
}

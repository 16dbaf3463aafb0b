#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "core/clock.h"

// A clock whose time moves only when told, or when a worker sleeps on it: SleepFor advances
// the virtual time by the whole duration at once, so a thread with a 30 s period runs its
// passes as fast as the test reads them.
class FakeClock : public Clock {
  public:
    FakeClock();
    ~FakeClock() override;
    LocalTime Now() const override;
    std::uint64_t TickMs() const override;
    bool SleepFor(std::chrono::milliseconds duration, std::stop_token stop) const override;

    void SetNow(const LocalTime& now);
    void Advance(std::chrono::milliseconds duration);
    // Real time spent by each SleepFor, so that sleeping workers leave the CPU to the test.
    void SetRealSleep(std::chrono::milliseconds real);
    // While held, a SleepFor moves no time and returns only once the hold ends (true) or its
    // stop comes (false): a worker stays at the pass the test waited for, however long the
    // test takes to act on it, instead of running through periods meanwhile.
    void HoldSleeps(bool hold);
    // Waits until `sleepers` SleepFor calls wait on the hold (false when the bound, a guard
    // against a hang, passes first).
    bool WaitForHeldSleepers(std::size_t sleepers,
                             std::chrono::milliseconds bound = std::chrono::seconds(60)) const;

  private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_holdChanged;
    bool m_hold = false;
    mutable std::size_t m_heldSleepers = 0;
    mutable LocalTime m_now{2026, 12, 12, 10, 30, 0, 0, 6};
    mutable std::uint64_t m_tick = 1000000;
    std::chrono::milliseconds m_realSleep{1};
};

// Adds milliseconds to a broken-down local time (calendar rules included).
LocalTime AddMilliseconds(const LocalTime& t, long long ms);

/*
 * Implements the test clock, with virtual time and the hold state behind one mutex. SleepFor moves
 * time by the whole duration and then sleeps only the short real interval, while SetNow and
 * Advance let the test move it directly. HoldSleeps and WaitForHeldSleepers share m_holdChanged
 * with SleepFor, so a test can park workers at a sleep, count them, then release them.
 * Construction installs the clock through SetClock and destruction removes it.
 */
#include "support/fake_clock.h"

#include <ctime>
#include <thread>

FakeClock::FakeClock() {
    SetClock(this);
}

FakeClock::~FakeClock() {
    SetClock(nullptr);
}

LocalTime FakeClock::Now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

std::uint64_t FakeClock::TickMs() const {
    std::lock_guard lock(m_mutex);
    return m_tick;
}

bool FakeClock::SleepFor(std::chrono::milliseconds duration, std::stop_token stop) const {
    // A stop already requested returns false without moving time.
    if (stop.stop_requested()) return false;
    std::chrono::milliseconds real;
    {
        std::unique_lock lock(m_mutex);
        if (m_hold) {
            // Counted and announced before waiting so WaitForHeldSleepers can see this sleeper.
            ++m_heldSleepers;
            m_holdChanged.notify_all();
            // If the stop wins while the hold is still on, the sleep returns false and time does
            // not move.
            const bool released = m_holdChanged.wait(lock, stop, [this] { return !m_hold; });
            --m_heldSleepers;
            m_holdChanged.notify_all();
            if (!released) return false;
        }
        m_tick += static_cast<std::uint64_t>(duration.count());
        m_now = AddMilliseconds(m_now, duration.count());
        // Copied under the lock so the real sleep holds no lock and other threads can read the
        // time meanwhile.
        real = m_realSleep;
    }
    std::this_thread::sleep_for(real);
    // Time has already moved, yet a stop that came during the real sleep still yields false.
    return !stop.stop_requested();
}

void FakeClock::HoldSleeps(bool hold) {
    std::lock_guard lock(m_mutex);
    m_hold = hold;
    m_holdChanged.notify_all();
}

bool FakeClock::WaitForHeldSleepers(std::size_t sleepers, std::chrono::milliseconds bound) const {
    std::unique_lock lock(m_mutex);
    return m_holdChanged.wait_for(lock, bound, [&] { return m_heldSleepers >= sleepers; });
}

void FakeClock::SetNow(const LocalTime& now) {
    std::lock_guard lock(m_mutex);
    m_now = now;
}

void FakeClock::Advance(std::chrono::milliseconds duration) {
    std::lock_guard lock(m_mutex);
    m_tick += static_cast<std::uint64_t>(duration.count());
    m_now = AddMilliseconds(m_now, duration.count());
}

void FakeClock::SetRealSleep(std::chrono::milliseconds real) {
    std::lock_guard lock(m_mutex);
    m_realSleep = real;
}

LocalTime AddMilliseconds(const LocalTime& t, long long ms) {
    // For example, 900 ms plus 250 gives 1150, so one second carries and 150 ms remain; 100 ms
    // minus 250 gives -150, which becomes 850 ms with a borrowed second.
    long long totalMs = t.millisecond + ms;
    long long carrySeconds = totalMs / 1000;
    int millis = static_cast<int>(totalMs % 1000);
    if (millis < 0) {
        millis += 1000;
        --carrySeconds;
    }
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    // Seconds may run past 59 or below 0; timegm normalises them through minutes, hours and days,
    // and working in UTC avoids any daylight-saving shift.
    tm.tm_sec = static_cast<int>(t.second + carrySeconds);
    tm.tm_isdst = 0;
    std::time_t when = timegm(&tm);
    std::tm out{};
    gmtime_r(&when, &out);
    return {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour,
            out.tm_min,         out.tm_sec,     millis,      out.tm_wday};
}

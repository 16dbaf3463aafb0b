/*
 * Supplies the real clock and the switch that lets a test replace it. Now reads the system clock
 * once, so the date fields and the millisecond share one instant. TickMs counts on the steady
 * clock. SleepFor blocks until its time runs out or its stop token fires. GetClock and SetClock
 * share one atomic pointer that always names a clock.
 */
#include "core/clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

LocalTime Clock::Now() const {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Only the remainder within the current second is kept: an epoch count ending in ...5123 ms
    // gives 123.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            static_cast<int>(ms), tm.tm_wday};
}

std::string FileStamp(const LocalTime& t) {
    char stamp[32];
    // Each field is cut to its printed width, so the 15-character stamp and its terminator always
    // fit in 32 bytes.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year % 10000, t.month % 100,
                  t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
    return stamp;
}

std::uint64_t Clock::TickMs() const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

bool Clock::SleepFor(std::chrono::milliseconds duration, std::stop_token stop) const {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate is always false and nothing else can reach this local variable, so only the
    // timeout or a stop request ends the wait.
    cv.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

namespace {
const Clock g_realClock;
std::atomic<const Clock*> g_clock{&g_realClock};
}  // namespace

const Clock& GetClock() { return *g_clock.load(); }

// A null argument puts the real clock back, so GetClock never dereferences null.
void SetClock(const Clock* clock) { g_clock.store(clock ? clock : &g_realClock); }

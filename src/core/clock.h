#pragma once
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>

// Local wall time broken into its fields, as the system formats it everywhere.
struct LocalTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;  // 0 = Sunday
};

// "yyyymmdd-hhmmss": the time a file moved aside by its name carries (AsideName).
std::string FileStamp(const LocalTime& t);

// Wall time, a millisecond tick and the worker threads' sleep, in one replaceable place, so
// periods, time stamps and trace numbers are tested without waiting for them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime Now() const;
    virtual std::uint64_t TickMs() const;
    // Sleeps for the given time or until the stop is requested; false when stopped.
    virtual bool SleepFor(std::chrono::milliseconds duration, std::stop_token stop) const;
};

// The clock in use; the real one unless a test installed another (nullptr restores it).
const Clock& GetClock();
void SetClock(const Clock* clock);

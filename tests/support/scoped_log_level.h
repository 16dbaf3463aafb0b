#pragma once
#include "core/log.h"

// Lets the log lines of `level` and above through while alive; afterwards nothing again, as
// every test starts.
class ScopedLogLevel {
  public:
    explicit ScopedLogLevel(char level) { SetLogLevel(level); }
    ~ScopedLogLevel() { SetLogLevel(0); }
    ScopedLogLevel(const ScopedLogLevel&) = delete;
    ScopedLogLevel& operator=(const ScopedLogLevel&) = delete;
};

#pragma once
// What the window's benchmarks share: the longest wait of the window's event loop, the medians
// and extremes they print, and the machine's load, which every figure is read against.
#include <unistd.h>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "db/dao.h"
#include "db/database.h"
#include "os/process.h"

using Steady = std::chrono::steady_clock;

// As Zentoba Plus runs: one heap for all threads (a reading thread allocates from the window's
// heap, whose freed blocks the window's next large allocation merges), on Qt's offscreen
// platform unless another is asked for. Before the QApplication is made.
inline void RunAsTheProgramRuns() {
    UseOneHeapForAllThreads();
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Opens the order database file and publishes it as the window's connection; false (and why
// on the error stream) when it does not open.
inline bool PublishOrderDatabase(Database& db, const std::string& file) {
    std::string err;
    if (db.Open(file, &err) != 0) {
        std::fprintf(stderr, "open: %s\n", err.c_str());
        return false;
    }
    g_pOrderDb = &db;
    return true;
}

// The bound a wait of the window is measured against.
constexpr double kWindowBoundMs = 50;

inline double Ms(Steady::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double Lowest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

inline double Worst(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The load average of the last 1, 5 and 15 minutes, printed before and after a run.
inline void PrintLoad(const char* when) {
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f (1, 5, 15 min) on %ld processors\n", when,
                    load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
}

// The longest time between two turns of the window's event loop since Start: a timer of the
// window's thread that fires at every turn.
class LoopGapMeter {
  public:
    LoopGapMeter() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Steady::time_point now = Steady::now();
            m_longest = std::max(m_longest, Ms(now - m_last));
            m_last = now;
        });
        m_timer.start();
    }
    // From now on; the call that starts the work measured comes right after it.
    void Start() {
        m_last = Steady::now();
        m_longest = 0;
    }
    // The wait in progress counts too.
    double Longest() const { return std::max(m_longest, Ms(Steady::now() - m_last)); }

  private:
    QTimer m_timer;
    Steady::time_point m_last = Steady::now();
    double m_longest = 0;
};

// Runs the window's event loop until the condition holds.
inline void PumpUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Runs the window's event loop for a while.
inline void PumpFor(std::chrono::milliseconds time) {
    const Steady::time_point end = Steady::now() + time;
    PumpUntil([end] { return Steady::now() >= end; });
}

// Runs a side and its baseline by turns, each pair started by the side the pair before ended
// with, and hands each pair's runs to take(side's, baseline's).
template <class Side, class Baseline, class Take>
void RunPairs(int pairs, Side side, Baseline baseline, Take take) {
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair % 2 == 0) {
            const auto first = side();
            take(first, baseline());
        } else {
            const auto first = baseline();
            take(side(), first);
        }
    }
}

// "median 12.3 ms (10.1-15.0)".
inline void PrintSpread(const char* what, const std::vector<double>& values, const char* unit) {
    std::printf("%s: median %.1f %s (%.1f-%.1f) over %zu\n", what, Median(values), unit,
                Lowest(values), Worst(values), values.size());
}

// "median 0.12x (0.08-0.20) over 7 pairs" of per-pair ratios.
inline void PrintRatios(const char* what, const std::vector<double>& ratios) {
    std::printf("%s: median %.2fx (%.2f-%.2f) over %zu pairs\n", what, Median(ratios),
                Lowest(ratios), Worst(ratios), ratios.size());
}

// The verdict on the median of the per-run longest waits, with the worst beside it.
inline void PrintGapVerdict(const char* what, const std::vector<double>& longest) {
    const double median = Median(longest);
    std::printf(
        "%s: the window's longest wait, median of %zu runs %.1f ms, worst %.1f ms, "
        "bound %.0f ms: %s\n",
        what, longest.size(), median, Worst(longest), kWindowBoundMs,
        median < kWindowBoundMs ? "met" : "NOT met");
}

#pragma once
// What the benchmarks with a baseline share: both sides run in strict pairs, the side that
// opens a pair alternating, so that a busy machine weighs on both alike and neither always
// finds the caches the other left; what is printed is the median and range of each side and of
// the per-pair ratios, and the machine's load average before and after.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Spread {
    double median = 0, min = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// The machine's load average over 1, 5 and 15 minutes, as "1.23 0.98 0.75".
inline std::string LoadAverage() {
    double load[3] = {-1, -1, -1};
    if (getloadavg(load, 3) != 3) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// Prints the load average when the program's measurements start and again when they end:
// one at the top of main.
class LoadReport {
  public:
    LoadReport() : m_before(LoadAverage()) {
        std::printf("load average (1, 5, 15 min) before: %s\n", m_before.c_str());
        std::fflush(stdout);
    }
    ~LoadReport() {
        std::printf("load average (1, 5, 15 min) after: %s\n", LoadAverage().c_str());
        std::fflush(stdout);
    }
    LoadReport(const LoadReport&) = delete;
    LoadReport& operator=(const LoadReport&) = delete;

  private:
    std::string m_before;
};

inline double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Both sides' figures pair by pair, and each pair's ratio (product over baseline).
struct Paired {
    std::vector<double> product, baseline, ratios;

    void Add(double productValue, double baselineValue) {
        product.push_back(productValue);
        baseline.push_back(baselineValue);
        ratios.push_back(productValue / baselineValue);
    }
    size_t Size() const { return ratios.size(); }
    // The same pairs with both sides' figures divided by `units` (per order, per row).
    Paired Per(double units) const {
        Paired per = *this;
        for (double& v : per.product) v /= units;
        for (double& v : per.baseline) v /= units;
        return per;
    }
    // "<product> 1.234 ms (1.100-1.500), <baseline> 0.567 ms (0.500-0.700); ratio 2.18x
    // (1.90-2.40) over 9 pairs", the figures with `digits` decimals.
    std::string Text(const std::string& productName, const std::string& baselineName,
                     const char* unit, int digits = 3) const {
        const Spread p = SpreadOf(product), b = SpreadOf(baseline), r = SpreadOf(ratios);
        char text[512];
        std::snprintf(text, sizeof text,
                      "%s %.*f %s (%.*f-%.*f), %s %.*f %s (%.*f-%.*f); ratio %.2fx (%.2f-%.2f) "
                      "over %zu pairs",
                      productName.c_str(), digits, p.median, unit, digits, p.min, digits, p.max,
                      baselineName.c_str(), digits, b.median, unit, digits, b.min, digits, b.max,
                      r.median, r.min, r.max, ratios.size());
        return text;
    }
};

// One run of a side: its work done once with its own untimed preparation; what it returns is
// the time of the work in ms. A run of the pairs does it as often as `RunPairs` asks and takes
// the mean.
using Side = std::function<double()>;

inline double TimeRun(const Side& side, int iterations) {
    double total = 0;
    for (int i = 0; i < iterations; ++i) total += side();
    return total / iterations;
}

// Told when each timed run of the product begins and ends, for a figure kept per run.
struct RunWatch {
    std::function<void()> begins, ends;
};

// Runs each side once or twice untimed, then `pairs` pairs by turns. Each run repeats its side's
// work as often as the slower side needs to fill about `runMs` (the same count on both sides), so
// that a run of short work is not one tick of the machine's noise.
inline Paired RunPairs(const Side& product, const Side& baseline, int pairs, double runMs = 200,
                       const RunWatch& watch = {}) {
    double slower = std::max(product(), baseline());
    // A first run of short work pays for cold caches: it is timed again for the count.
    if (slower < runMs) slower = std::max(product(), baseline());
    const int iterations =
        std::clamp(static_cast<int>(std::ceil(runMs / std::max(slower, 1e-3))), 1, 10000);
    auto productRun = [&] {
        if (watch.begins) watch.begins();
        const double ms = TimeRun(product, iterations);
        if (watch.ends) watch.ends();
        return ms;
    };
    Paired paired;
    for (int pair = 0; pair < pairs; ++pair) {
        double p = 0, b = 0;
        if (pair % 2 == 0) {
            p = productRun();
            b = TimeRun(baseline, iterations);
        } else {
            b = TimeRun(baseline, iterations);
            p = productRun();
        }
        paired.Add(p, b);
    }
    return paired;
}

// `--pairs=N` from the command line, or the default.
inline int PairsOption(int argc, char** argv, int fallback) {
    const std::string prefix = "--pairs=";
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.rfind(prefix, 0) == 0) return std::max(1, std::stoi(word.substr(prefix.size())));
    }
    return fallback;
}

}  // namespace bench

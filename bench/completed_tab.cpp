// The completed view opened over a day of 10,000 orders (20,000 more stored on the twenty days
// before), on Qt's offscreen platform with the order views shown: the longest the window's
// event loop waited from the opening to the last row listed (and the records of the opening
// before freed), against the bound of 50 ms. The baseline is the same work as the build
// before did it, on the window's thread: the records before freed, today's orders read
// under the order connection's lock and the list filled at once, to the same last row. The
// two run by turns, each starting the pairs in turn; the last lines print the figures.
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/font.h"
#include "core/clock.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/order_dao.h"
#include "history_orders.h"
#include "support/temp_program_folder.h"
#include "ui/order_dlg.h"
#include "window_gaps.h"

namespace {

constexpr int kTodayOrders = 10000;
constexpr int kEarlierOrders = 20000;
constexpr int kPairs = 7;
// Seconds from 2025-07-01 to 2026-05-31, the day the benchmark's clock is on.
constexpr long long kToday = 86400LL * 334;

// The last half hour of 2026-05-31, a Sunday, whatever the machine's date; the tick is the
// machine's, so the fill's parts are timed as they are in the program.
class DayClock : public Clock {
  public:
    LocalTime Now() const override { return {2026, 5, 31, 23, 30, 0, 0, 0}; }
};

struct Run {
    double longest = 0;  // the window's longest wait, ms
    double listed = 0;   // from the opening to the last row listed, ms
};

}  // namespace

int main(int argc, char** argv) {
    PrintLoad("before");
    RunAsTheProgramRuns();
    QApplication app(argc, argv);
    app.setFont(MakeFont("Noto Sans", 0, 400));
    const DayClock day;
    SetClock(&day);

    TempProgramFolder folder;
    const std::string file = folder.File("day.mdb");
    std::filesystem::copy_file(folder.File("data/QV.mdb"), file);
    // Twenty days of 1,000 orders, then today's 10,000 from midnight, one every 8 s.
    StoreFinishedOrders(file, kEarlierOrders, kToday - 20 * 86400LL, 20 * 86400LL / kEarlierOrders);
    StoreFinishedOrders(file, kTodayOrders, kToday, 8);
    Database db;
    if (!PublishOrderDatabase(db, file)) return 1;

    CZentoba session;
    OrderMap open, today;
    COrderDlg views;
    views.resize(795, 535);
    views.SetSession(&session);
    views.SetOrderMap(&open);
    views.SetTodayOrderMap(&today);
    views.show();
    if (!QTest::qWaitForWindowExposed(&views)) return 1;
    LoopGapMeter meter;

    // The view as it opens now: at once, the read beside it, the rows a part per turn.
    auto opening = [&] {
        views.ChangeTab(1);
        PumpFor(std::chrono::milliseconds(100));
        meter.Start();
        const Steady::time_point start = Steady::now();
        views.ChangeTab(2);
        PumpUntil([&] { return !views.CpltLoading(); });
        const double listed = Ms(Steady::now() - start);
        // The records of the opening before are freed a part per turn after the rows are in.
        PumpFor(std::chrono::milliseconds(300));
        return Run{meter.Longest(), listed};
    };
    // The same work as the build before did it, on the window's thread in one go.
    auto before = [&] {
        views.ChangeTab(1);
        PumpFor(std::chrono::milliseconds(100));
        meter.Start();
        const Steady::time_point start = Steady::now();
        double listed = 0;
        QTimer::singleShot(0, &views, [&] {
            views.FreeTodayOrderMap();
            std::string error;
            if (COrderDao::SelectTodayOrders(session, 0, today, nullptr, &error) != 0)
                std::fprintf(stderr, "read: %s\n", error.c_str());
            views.RedrawCpltDlvyList();
            listed = Ms(Steady::now() - start);
        });
        PumpUntil([&] { return listed > 0; });
        PumpFor(std::chrono::milliseconds(300));
        return Run{meter.Longest(), listed};
    };

    // Each once untimed: the container built, the driver's statements prepared, the pages of
    // the database in the system's cache.
    opening();
    before();
    std::vector<double> nowLongest, beforeLongest, nowListed, beforeListed, ratios;
    RunPairs(kPairs, opening, before, [&](const Run& now, const Run& then) {
        nowLongest.push_back(now.longest);
        beforeLongest.push_back(then.longest);
        nowListed.push_back(now.listed);
        beforeListed.push_back(then.listed);
        ratios.push_back(now.longest / then.longest);
    });
    const int rows = views.CpltDlvyList().List().GetItemCount();
    g_pOrderDb = nullptr;
    SetClock(nullptr);
    PrintLoad("after");

    std::printf("the completed view opened over %zu records of today, %d rows, %d pairs by turns\n",
                today.size(), rows, kPairs);
    PrintSpread("opening to the last row, now", nowListed, "ms");
    PrintSpread("opening to the last row, the read and fill on the window's thread", beforeListed,
                "ms");
    PrintSpread("the window's longest wait, now", nowLongest, "ms");
    PrintSpread("the window's longest wait, the read and fill on the window's thread",
                beforeLongest, "ms");
    PrintRatios("the longest waits, now against before", ratios);
    PrintGapVerdict("completed view opened", nowLongest);
    return 0;
}

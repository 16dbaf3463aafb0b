// The sales history's search over a month of 30,000 orders, on Qt's offscreen platform with the
// view shown, from the click on 검색 to the last row listed: the longest the window's event loop
// waited in that time (target: 50 ms), and an accept's update of an open order, made on another
// thread while the search runs, against the same update with no search. Five searches; the
// last lines print the figures.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "controls/font.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/order_dao.h"
#include "db/order_db.h"
#include "history_orders.h"
#include "os/process.h"
#include "support/temp_program_folder.h"
#include "ui/order_detail_dlg.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kOrders = 30300;  // 30,000 finished in May 2026, the rest still open
constexpr int kSearches = 5;

double Ms(Steady::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// An accept's write: the order's state and its time, as the detail's accept stores them.
double TimedAccept(int orderId) {
    OrderRecord order;
    order.order_status = "M";
    order.order_check = 1;
    order.order_check_datetime = "2026-05-31 12:00:00";
    order.db_update_pending = 1;
    std::string err;
    const Steady::time_point start = Steady::now();
    if (COrderDao::UpdateOrder(CZentoba(), orderId, order, nullptr, &err) != 0)
        std::fprintf(stderr, "update: %s\n", err.c_str());
    return Ms(Steady::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    // As Zentoba Plus runs: its search thread allocates from the window's heap, whose freed
    // blocks the window's next large allocation merges.
    UseOneHeapForAllThreads();
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    app.setFont(MakeFont("Noto Sans", 0, 400));

    TempProgramFolder folder;
    const std::string file = folder.File("month.mdb");
    std::filesystem::copy_file(folder.File("data/QV.mdb"), file);
    // From 2026-05-01 00:00:00, spread over the 31 days.
    StoreFinishedOrders(file, kOrders, 86400LL * 304, 31 * 86400LL / kOrders);
    Database db;
    std::string err;
    if (db.Open(file, &err) != 0) {
        std::fprintf(stderr, "open: %s\n", err.c_str());
        return 1;
    }
    g_pOrderDb = &db;
    int openOrder = 0;
    db.Query("SELECT order_id FROM s_order WHERE order_status = 'M' LIMIT 1", {},
             [&](const Row& row) { openOrder = row.Int("order_id"); });

    COrderDetailDlg view;
    view.resize(1000, 600);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return 1;
    view.StartPicker().setDate(QDate(2026, 5, 1));
    view.EndPicker().setDate(QDate(2026, 5, 31));

    std::vector<double> alone;
    for (int i = 0; i < 50; ++i) alone.push_back(TimedAccept(openOrder));

    std::vector<double> searches, gaps, during;
    int rows = 0;
    for (int run = 0; run < kSearches; ++run) {
        // A timer of the window that fires at every turn of its event loop.
        Steady::time_point lastTurn = Steady::now();
        double longestGap = 0;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            const Steady::time_point now = Steady::now();
            longestGap = std::max(longestGap, Ms(now - lastTurn));
            lastTurn = now;
        });
        turns.start();
        QCoreApplication::processEvents();

        std::atomic<bool> searching{true};
        std::vector<double> accepts;
        std::thread orderThread([&] {
            while (searching) {
                accepts.push_back(TimedAccept(openOrder));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const Steady::time_point start = Steady::now();
        lastTurn = start;
        view.OnBnClickedSearch();
        while (!view.Idle()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        searches.push_back(Ms(Steady::now() - start));
        searching = false;
        orderThread.join();
        turns.stop();
        gaps.push_back(longestGap);
        during.insert(during.end(), accepts.begin(), accepts.end());
        rows = view.List().GetItemCount();
    }
    g_pOrderDb = nullptr;

    std::printf("history of May 2026, %d rows: search to the last row %.0f ms (median of %d)\n",
                rows, Median(searches), kSearches);
    std::printf(
        "longest wait of the window's event loop: %.1f ms (target 50 ms; median of the "
        "searches' longest %.1f ms)\n",
        *std::max_element(gaps.begin(), gaps.end()), Median(gaps));
    std::printf(
        "an accept's update: median %.2f ms, longest %.2f ms during the searches "
        "(%zu updates); %.2f ms and %.2f ms without a search\n",
        Median(during), during.empty() ? 0 : *std::max_element(during.begin(), during.end()),
        during.size(), Median(alone), *std::max_element(alone.begin(), alone.end()));
    return 0;
}

// The sales history's search over a month of 30,000 orders, on Qt's offscreen platform with the
// view shown, from the click on 검색 to the last row listed: the longest the window's event loop
// waited in that time, against the bound of 50 ms, and an accept's update of an open order,
// made on another thread every 20 ms, against the same updates with no search for as long
// (the window's loop then idle, its longest wait the machine's own). The two run by turns, each
// starting the pairs in turn; the last lines print the figures.
#include <QApplication>
#include <QTest>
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
#include "support/temp_program_folder.h"
#include "ui/order_detail_dlg.h"
#include "window_gaps.h"

namespace {

constexpr int kOrders = 30300;  // 30,000 finished in May 2026, the rest still open
constexpr int kPairs = 5;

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

// Accepts every 20 ms on a thread of their own, as the order thread makes them, while it lives.
class AcceptThread {
  public:
    explicit AcceptThread(int orderId)
        : m_thread([this, orderId] {
              while (m_on) {
                  m_times.push_back(TimedAccept(orderId));
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    // The times of the accepts made, once they have ended.
    std::vector<double> End() {
        m_on = false;
        m_thread.join();
        return m_times;
    }

  private:
    std::atomic<bool> m_on{true};
    std::vector<double> m_times;
    std::thread m_thread;
};

struct Run {
    double longest = 0;  // the window's longest wait, ms
    double time = 0;     // the search to the last row (or the idle period), ms
    std::vector<double> accepts;
};

}  // namespace

int main(int argc, char** argv) {
    PrintLoad("before");
    RunAsTheProgramRuns();
    QApplication app(argc, argv);
    app.setFont(MakeFont("Noto Sans", 0, 400));

    TempProgramFolder folder;
    const std::string file = folder.File("month.mdb");
    std::filesystem::copy_file(folder.File("data/QV.mdb"), file);
    // From 2026-05-01 00:00:00, spread over the 31 days.
    StoreFinishedOrders(file, kOrders, 86400LL * 304, 31 * 86400LL / kOrders);
    Database db;
    if (!PublishOrderDatabase(db, file)) return 1;
    int openOrder = 0;
    db.Query("SELECT order_id FROM s_order WHERE order_status = 'M' LIMIT 1", {},
             [&](const Row& row) { openOrder = row.Int("order_id"); });

    COrderDetailDlg view;
    view.resize(1000, 600);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return 1;
    view.StartPicker().setDate(QDate(2026, 5, 1));
    view.EndPicker().setDate(QDate(2026, 5, 31));
    LoopGapMeter meter;

    auto search = [&] {
        AcceptThread accepts(openOrder);
        meter.Start();
        const Steady::time_point start = Steady::now();
        view.OnBnClickedSearch();
        PumpUntil([&] { return view.Idle(); });
        Run run{meter.Longest(), Ms(Steady::now() - start), {}};
        run.accepts = accepts.End();
        return run;
    };
    // Once untimed: the driver's statements prepared, the pages in the system's cache; its time
    // is how long the searchless side lasts.
    const auto period = std::chrono::milliseconds(static_cast<long long>(search().time));
    auto alone = [&] {
        AcceptThread accepts(openOrder);
        meter.Start();
        PumpFor(period);
        Run run{meter.Longest(), Ms(period), {}};
        run.accepts = accepts.End();
        return run;
    };

    std::vector<double> searches, gaps, idleGaps, during, without, ratios;
    RunPairs(kPairs, search, alone, [&](const Run& searched, const Run& idle) {
        searches.push_back(searched.time);
        gaps.push_back(searched.longest);
        idleGaps.push_back(idle.longest);
        during.insert(during.end(), searched.accepts.begin(), searched.accepts.end());
        without.insert(without.end(), idle.accepts.begin(), idle.accepts.end());
        ratios.push_back(Median(searched.accepts) / Median(idle.accepts));
    });
    const int rows = view.List().GetItemCount();
    g_pOrderDb = nullptr;
    PrintLoad("after");

    std::printf("history of May 2026, %d rows, %d pairs by turns (a search; %.0f ms without)\n",
                rows, kPairs, Ms(period));
    PrintSpread("search to the last row", searches, "ms");
    PrintSpread("the window's longest wait, searching", gaps, "ms");
    PrintSpread("the window's longest wait, idle with the same accepts", idleGaps, "ms");
    std::printf(
        "an accept's update: median %.2f ms, worst %.2f ms during the searches (%zu); "
        "median %.2f ms, worst %.2f ms without (%zu)\n",
        Median(during), Worst(during), during.size(), Median(without), Worst(without),
        without.size());
    PrintRatios("an accept's update, the pair's median during against without", ratios);
    PrintGapVerdict("history search", gaps);
    return 0;
}

// The refill of the in-progress order list (COrderProcDlvyDlg::RedrawProcDlvyListCtl, what
// every WM_ORDER_REDRAW runs) over 1,000 and 10,000 open orders, on Qt's offscreen platform, the
// list shown. Each row is new, accepted or out for delivery, with its address, phone, amounts
// and cell colours. The last lines print the cost per row at both sizes and their ratio: a
// refill that grows with the rows alone keeps it near 1.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/font.h"
#include "core/order_record.h"
#include "support/temp_program_folder.h"
#include "ui/order_proc_dlvy_dlg.h"

namespace {

constexpr int kSizes[] = {1000, 10000};

// Placed within the last hours, so every order is listed.
std::string PlacedMinutesAgo(int minutes) {
    std::time_t when = std::time(nullptr) - static_cast<std::time_t>(minutes) * 60;
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::unique_ptr<OrderRecord> OpenOrder(int n) {
    static const char* const kStates[] = {"O", "M", "D"};
    auto r = std::make_unique<OrderRecord>();
    r->order_id = n + 1;
    r->app_nm.assign("Zentoba");
    r->app_order_id = std::to_string(700000 + n);
    r->app_order_code = std::to_string(n);
    r->order_datetime = PlacedMinutesAgo(n % 600);
    r->order_delivery_type.assign(1, n % 4 == 0 ? '2' : '1');
    r->order_status.assign(kStates[n % 3]);
    r->order_check = n % 3 == 0 ? 0 : 1;
    r->comp_nm.assign("분식나라");
    r->paytype.assign(1, '1');
    r->order_price.assign("18000");
    r->dlvy_price.assign("3000");
    r->dc_price.assign("2000");
    OrderDeliveryPart& d = r->delivery;
    d.dlvy_id = n + 1;
    d.dlvy_status.assign(1, static_cast<char>('0' + n % 4));
    d.jibun_addr1.assign("서울");
    d.jibun_addr2.assign("강남구");
    d.jibun_addr3.assign("역삼동");
    d.jibun_addr_num.assign("123-4");
    d.addr_detail.assign("3층 301호");
    d.cust_phone.assign("050-1234-5678");
    d.dlvy_base_charge.assign("3500");
    d.dlvy_submit_datetime = PlacedMinutesAgo(n % 300);
    return r;
}

std::map<int, double> g_perRowMs;

void BM_ListRefresh(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    TempProgramFolder folder;  // the alert's sound file and the log, as the program has them
    OrderMap map;
    for (int n = 0; n < rows; ++n) map.emplace(n + 1, OpenOrder(n));
    COrderProcDlvyDlg view;
    view.NewOrderTimer().stop();
    view.SetOrderMap(&map);
    view.resize(1000, 520);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) state.SkipWithError("never shown");
    view.FillProcDlvyRow(true, COrderProcDlvyDlg::kStateFilter);
    for (auto _ : state) {
        view.RedrawProcDlvyListCtl();
        QCoreApplication::processEvents();  // the repaint the refill asked for
    }
    if (view.List().GetItemCount() != rows) state.SkipWithError("not every order listed");
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int size : kSizes) b->Arg(size);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
    b->ComputeStatistics("min", [](const std::vector<double>& v) {
         return *std::min_element(v.begin(), v.end());
     })->ReportAggregatesOnly(true);
}
BENCHMARK(BM_ListRefresh)->Apply(Sizes);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.aggregate_name == "min")
                m_ms[std::stoi(run.run_name.args)] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double small = m_ms[kSizes[0]] / kSizes[0];
        const double large = m_ms[kSizes[1]] / kSizes[1];
        if (small <= 0 || large <= 0) return;
        std::printf(
            "list refresh: %.1f ms at %d rows, %.1f ms at %d rows; %.1f and %.1f microseconds per "
            "row, ratio %.2f\n",
            m_ms[kSizes[0]], kSizes[0], m_ms[kSizes[1]], kSizes[1], small * 1000, large * 1000,
            large / small);
    }

  private:
    std::map<int, double> m_ms;
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    app.setFont(MakeFont("Noto Sans", 0, 400));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

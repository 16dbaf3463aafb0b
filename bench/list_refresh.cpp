// The refill of the in-progress order list (COrderProcDlvyDlg::RedrawProcDlvyListCtl, what
// every WM_ORDER_REDRAW runs) over 1,000 and 10,000 open orders, on Qt's offscreen platform, the
// list shown. Each row is new, accepted or out for delivery, with its address, phone, amounts
// and cell colours. The two sizes run in pairs by turns (bench/paired.h), each in a view of its
// own; the last line prints the median and range of the cost per row at both sizes and of the
// per-pair ratios: a refill that grows with the rows alone keeps it near 1. `--pairs=N` (9).
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "controls/font.h"
#include "core/order_record.h"
#include "paired.h"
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

// A shown in-progress list of `rows` open orders, filled once.
class ShownList {
  public:
    explicit ShownList(int rows) : m_rows(rows) {
        for (int n = 0; n < rows; ++n) m_map.emplace(n + 1, OpenOrder(n));
        m_view.NewOrderTimer().stop();
        m_view.SetOrderMap(&m_map);
        m_view.resize(1000, 520);
        m_view.show();
        if (!QTest::qWaitForWindowExposed(&m_view)) throw std::runtime_error("never shown");
        m_view.FillProcDlvyRow(true, COrderProcDlvyDlg::kStateFilter);
    }
    // One refill with the repaint it asked for; its time in ms.
    double Refill() {
        const auto start = std::chrono::steady_clock::now();
        m_view.RedrawProcDlvyListCtl();
        QCoreApplication::processEvents();
        const double ms = bench::MsSince(start);
        if (m_view.List().GetItemCount() != m_rows)
            throw std::runtime_error("not every order listed");
        return ms;
    }

  private:
    int m_rows;
    OrderMap m_map;
    COrderProcDlvyDlg m_view;
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int pairs = bench::PairsOption(argc, argv, 9);
    QApplication app(argc, argv);
    app.setFont(MakeFont("Noto Sans", 0, 400));
    const bench::LoadReport load;
    try {
        TempProgramFolder folder;  // the alert's sound file and the log, as the program has them
        ShownList small(kSizes[0]), large(kSizes[1]);
        const bench::Paired whole = bench::RunPairs([&] { return large.Refill(); },
                                                    [&] { return small.Refill(); }, pairs, 500);
        // Per row: each side by its own rows.
        bench::Paired perRow;
        for (size_t i = 0; i < whole.Size(); ++i)
            perRow.Add(whole.product[i] / kSizes[1], whole.baseline[i] / kSizes[0]);
        const bench::Spread l = bench::SpreadOf(whole.product), s = bench::SpreadOf(whole.baseline);
        std::printf("list refresh: %.1f ms at %d rows, %.1f ms at %d rows; per row %s\n", l.median,
                    kSizes[1], s.median, kSizes[0],
                    perRow
                        .Text("at " + std::to_string(kSizes[1]) + " rows",
                              "at " + std::to_string(kSizes[0]) + " rows", "ms", 4)
                        .c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

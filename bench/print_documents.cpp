// Rendering kitchen tickets and receipts as ESC/POS bytes, against the time the same bytes
// take on the serial line they are written to.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/order_record.h"
#include "core/printer_record.h"
#include "core/settings_records.h"
#include "paired.h"
#include "printing/kitchen_ticket.h"
#include "printing/receipt.h"

namespace {

// Each iteration renders this many kitchen tickets and this many receipts, so the byte total
// covers 2,000 documents.
constexpr int kDocuments = 1000;
// 8 data bits with a start and a stop bit.
constexpr double kBitsPerByte = 10.0;
// At 10 bits per byte, this line carries 960 bytes per second.
constexpr double kBaud = 9600.0;

// A delivery order with a long address, memos and six menu rows of two options each, so each
// document has many lines to lay out.
OrderRecord BusyOrder() {
    OrderRecord o;
    o.order_delivery_type = '1';
    o.app_order_code = "B7Q2";
    o.order_datetime = "2026-12-12 18:00:00";
    o.cust_phone = "050-1234-5678";
    o.delivery.distance = "1830";
    o.delivery.jibun_addr1 = "서울시";
    o.delivery.jibun_addr2 = "강남구";
    o.delivery.jibun_addr3 = "역삼동";
    o.delivery.jibun_addr_num = "123-4";
    o.delivery.addr_detail = "101동 1001호";
    o.delivery.road_addr = "테헤란로";
    o.delivery.road_addr_num = "10";
    o.delivery.order_total_price = "61500";
    o.store_memo = "덜 맵게 해주세요";
    o.disposable_check = 1;
    o.dlvy_memo = "벨 누르지 마시고 문 앞에 두세요";
    std::string menu;
    // The index is appended to each dish name, so all six rows differ.
    for (int i = 0; i < 6; ++i)
        menu += "<tr><menu>반반 치킨 세트 " + std::to_string(i) +
                         "</menu><menucount>1</menucount><menuprice>18000</menuprice>"
                         "<option>소스</option><item>양념 추가</item><itemamount>1</itemamount>"
                         "<itemprice>500</itemprice><option>음료</option><item>콜라 1.25L</item>"
                         "<itemamount>1</itemamount><itemprice>2000</itemprice></tr>";
    o.menu_detail = menu;
    o.coupon_price = "2000";
    o.dlvy_price = "3000";
    o.app_nm = "Zentoba";
    o.paytype = '1';
    return o;
}

CompanyRecord Store() {
    CompanyRecord s;
    s.comp_nm = "Vorlan치킨";
    s.biz_no = "123-12-12345";
    s.owner_nm = "홍길동";
    s.jibun_addr1 = "서울시";
    s.jibun_addr2 = "마포구";
    s.jibun_addr_num = "45";
    s.shop_phone = "070-1234-1234";
    return s;
}

PrinterRecord Printer() {
    PrinterRecord p;
    p.font_sz_ch_title = 3;
    p.font_bd_ch_title = 1;
    p.font_sz_rc_title = 3;
    p.is_storeinfo_use = 1;
    p.is_head_use = 1;
    p.head_text = "맛있게 드세요";
    p.is_origin_use = 1;
    p.origin_text = "닭고기: 국내산, 쌀: 국내산";
    return p;
}

// 1,000 tickets and 1,000 receipts per iteration; counters give the seconds this takes and
// the seconds the same bytes (each document with its 0x00) take on a 9600-baud line.
void BM_TicketsAndReceipts(benchmark::State& state) {
    const OrderRecord order = BusyOrder();
    const CompanyRecord store = Store();
    const PrinterRecord printer = Printer();
    double bytes = 0;
    double renderSeconds = 0;
    for (auto _ : state) {
        // Only the inner loop is timed, so counter setup and the benchmark's own bookkeeping stay
        // out of renderSeconds.
        auto start = std::chrono::steady_clock::now();
        std::size_t total = 0;
        for (int i = 0; i < kDocuments; ++i) {
            std::string ticket = BuildKitchenTicketEscPos(order, nullptr, &printer);
            std::string receipt = BuildReceiptEscPos(order, store, nullptr, &printer);
            // The +1 after each document counts its 0x00 on the line: 1,000 pairs add 2,000 bytes.
            total += ticket.size() + 1 + receipt.size() + 1;
            // Keeps the compiler from discarding the rendered strings, which nothing else reads.
            benchmark::DoNotOptimize(ticket.data());
            benchmark::DoNotOptimize(receipt.data());
        }
        renderSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Assigned, not summed: each iteration renders the same inputs, so the last total stands
        // for every iteration.
        bytes = static_cast<double>(total);
    }
    const double iterations = static_cast<double>(state.iterations());
    // Mean rendering seconds per iteration, comparable with the line time for one iteration's
    // bytes.
    const double render = renderSeconds / iterations;
    // For example, 960,000 bytes give 960,000 × 10 / 9600 = 1,000 seconds on the line.
    const double line = bytes * kBitsPerByte / kBaud;
    state.counters["bytes"] = bytes;
    state.counters["render_s"] = render;
    state.counters["line_9600_s"] = line;
    // Above 1 means the line takes longer than rendering; the guard avoids dividing by zero when
    // no time was measured.
    state.counters["line_per_render"] = render > 0 ? line / render : 0;
}
BENCHMARK(BM_TicketsAndReceipts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    {
        // Scoped so its lifetime ends right after the benchmarks run and before Shutdown.
        const bench::LoadReport load;
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

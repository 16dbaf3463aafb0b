// The sales history's query on a year of orders: an order database holding 1,000,000 orders
// placed evenly over 365 days (seven in ten of them deliveries with their delivery row, every
// twentieth order a delivery with a second row after a cancelled first request; finished
// orders masked and encrypted as they are stored), from which the 31 days of one month are
// read.
// COrderDao::SelectHistoryOrders, through the ODBC driver, against the floor: the same
// statement with SQLite's C API, the same columns read by name into records with the same
// decryption. Then the reading of the rows as text alone, without records, for where the
// difference lies. The last lines print the times and the ratio.
//
// The database is made once per run (it takes a while and one and a half gigabytes under
// /tmp) and removed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/order_record.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "db/order_db.h"
#include "raw_sqlite.h"
#include "support/temp_program_folder.h"

namespace {

constexpr int kStoredOrders = 1000000;
constexpr int kDays = 365;
// The month read: 31 days, from its first instant to its last.
constexpr LocalTime kFrom{2026, 5, 1, 0, 0, 0};
constexpr LocalTime kTo{2026, 5, 31, 23, 59, 59};

TempProgramFolder& Folder() {
    static TempProgramFolder folder;
    return folder;
}

// "yyyy-mm-dd hh:mm:ss" of a second counted from 2025-07-01 00:00:00.
std::string StoredTime(long long second) {
    using namespace std::chrono;
    const sys_days start = year{2025} / July / 1;
    const sys_seconds at = start + seconds(second);
    const year_month_day day{floor<days>(at)};
    const hh_mm_ss<seconds> time{at - floor<days>(at)};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld",
                  static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()), static_cast<long long>(time.hours().count()),
                  static_cast<long long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
    return text;
}

std::string Numbered(char prefix, int n) {
    std::string text(1, prefix);
    return text += std::to_string(n);
}

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "sqlite3_exec";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// The user's order database after a year of business.
const std::string& YearOfOrders() {
    static const std::string path = [] {
        const std::string file = Folder().File("year.mdb");
        std::filesystem::copy_file(Folder().File("data/QV.mdb"), file);
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("open " + file);
        Exec(db, "PRAGMA synchronous=OFF");
        Exec(db, "PRAGMA journal_mode=OFF");
        Exec(db, "BEGIN");

        // A finished order keeps only masks of the customer's data, encrypted like the rest.
        StoredTextCipher cipher;
        const std::string phone = cipher.Encrypt("***-****-****");
        const std::string part = cipher.Encrypt("***");
        const std::string gps = cipher.Encrypt("***.*****");
        const std::string menu = cipher.Encrypt(
            "<orderlist><tr><menu>떡볶이</menu><menucount>2</menucount><menuprice>4500"
            "</menuprice><package>0</package><option>추가</option><item>치즈 추가</item>"
            "<itemamount>1</itemamount><itemprice>1000</itemprice></tr><tr><menu>모둠튀김</menu>"
            "<menucount>1</menucount><menuprice>6000</menuprice><package>0</package></tr>"
            "</orderlist>");

        RawStatement order(
            db,
            "INSERT INTO s_order (app_nm, app_order_id, app_order_code, order_datetime, "
            "order_get_datetime, order_check_datetime, order_submit_datetime, "
            "order_cplt_datetime, order_cancel_datetime, app_link_code, app_comp_nm, comp_nm, "
            "paytype, order_check, order_status, order_price, store_memo, dlvy_memo, "
            "cust_phone, menu_detail, dlvy_price, dc_price, print_state, print_type, set_data, "
            "order_delivery_type, disposable_check) VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?5, ?6, ?7, "
            "'LINK1', '분식나라 역삼점', '분식나라', ?8, 1, ?9, '19000', '리뷰 이벤트 참여합니다', "
            "'문 앞에 두고 벨 눌러주세요', ?10, ?11, ?12, '-1000', 1, 0, 1, ?13, 0)");
        RawStatement delivery(
            db,
            "INSERT INTO s_delivery (order_id, agc_nm, agc_nick, agc_code, agc_link_code, "
            "dlvy_code, dlvy_status, get_zentoba_addr, get_zentoba_road, jibun_addr1, "
            "jibun_addr2, jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, road_addr_num, "
            "addr_detail, gps_lat, gps_lan, distance, cust_phone, order_total_price, "
            "prepaid_total_price, dlvy_base_charge, dlvy_surcharge, rider_nm, rider_phone, "
            "dlvy_submit_datetime, dlvy_dispatch_datetime, dlvy_pickup_datetime, "
            "dlvy_cplt_datetime, dlvy_cancel_datetime) VALUES (?13, ?1, ?2, 'BAROGO', 'B-1', ?3, "
            "?4, '서울 강남구 역삼동 123-4', '서울 강남구 테헤란로 12', '서울', '강남구', "
            "'역삼동', ?5, ?5, ?5, ?5, ?5, ?6, ?6, '1200', ?7, '21000', '21000', '3500', '500', "
            "'김기사', '050-1111-2222', ?8, ?9, ?10, ?11, ?12)");
        const char* apps[] = {"Zentoba", "배달의민족", "요기요"};
        const char* kinds[] = {"1", "1", "1", "1", "1", "1", "4", "2", "2", "5"};
        const long long spacing = kDays * 86400LL / kStoredOrders;
        for (int i = 0; i < kStoredOrders; ++i) {
            const long long at = 86400LL * 184 + i * spacing;  // from 2026-01-01 on
            const std::string kind = kinds[i % 10];
            const bool cancelled = i % 100 < 8;
            const std::string status = i % 100 == 99 ? "M" : cancelled ? "C" : "E";
            const std::string done = StoredTime(at + 1800);
            order
                .Bind({apps[i % 3], Numbered('H', i), Numbered('C', i), StoredTime(at),
                       StoredTime(at + 60), status == "E" ? done : "", status == "C" ? done : "",
                       i % 3 == 0 ? "3" : "1", status, phone, menu,
                       kind == "1" || kind == "4" ? "3000" : "0", kind})
                .Step();
            order.Reset();
            if (kind != "1" && kind != "4") continue;
            const auto orderId = static_cast<int>(sqlite3_last_insert_rowid(db));
            auto addRow = [&](const std::string& dlvyStatus, long long submitted) {
                const bool gone = dlvyStatus == "5";
                std::string code = std::to_string(i);
                code += dlvyStatus;
                delivery
                    .Bind({"바로고", "바로고 역삼", code, dlvyStatus, part, gps, phone,
                           StoredTime(submitted), gone ? "" : StoredTime(submitted + 180),
                           gone ? "" : StoredTime(submitted + 600),
                           gone ? "" : StoredTime(submitted + 1500),
                           gone ? StoredTime(submitted + 120) : ""})
                    .BindInt(13, orderId)
                    .Step();
                delivery.Reset();
            };
            if (i % 20 == 0) addRow("5", at + 120);
            addRow(cancelled ? "5" : "4", at + 300);
        }
        Exec(db, "COMMIT");
        sqlite3_close(db);
        return file;
    }();
    return path;
}

void BM_HistoryDao(benchmark::State& state) {
    Database db;
    std::string err;
    if (db.Open(YearOfOrders(), &err) != 0) throw std::runtime_error(err);
    g_pOrderDb = &db;
    size_t records = 0;
    for (auto _ : state) {
        OrderMap history;
        const int rc = COrderDao::SelectHistoryOrders(CZentoba(), kFrom, kTo, history, &err);
        state.PauseTiming();
        if (rc != 0 || history.empty()) state.SkipWithError(("history: " + err).c_str());
        // The records are what was stored: the masks and the menu decrypted.
        for (const auto& [key, order] : history)
            if (order->delivery.cust_phone != "***-****-****" ||
                order->menu_detail.rfind("<orderlist>", 0) != 0)
                state.SkipWithError("history: a record does not read back as it was stored");
        records = history.size();
        history.clear();
        state.ResumeTiming();
    }
    g_pOrderDb = nullptr;
    state.counters["records"] = static_cast<double>(records);
}

void BM_HistoryRawSqlite(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(YearOfOrders().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("open");
    size_t records = 0;
    for (auto _ : state) {
        OrderMap history;
        {
            // One cipher per read, as the data-access layer has.
            const StoredTextCipher cipher;
            RawStatement q(db, COrderDao::kHistorySql);
            q.BindText(1, FormatDateTime(kFrom)).BindText(2, FormatDateTime(kTo));
            RawReadRows(q, RawReader::History, history, cipher);
        }
        state.PauseTiming();
        records = history.size();
        history.clear();
        state.ResumeTiming();
    }
    sqlite3_close(db);
    state.counters["records"] = static_cast<double>(records);
}

// The part of the cost that is the reading of rows as text alone, without records: the layer
// through the ODBC driver against sqlite3_column_text.
void BM_HistoryRowsDao(benchmark::State& state) {
    Database db;
    std::string err;
    if (db.Open(YearOfOrders(), &err) != 0) throw std::runtime_error(err);
    size_t rows = 0;
    for (auto _ : state)
        rows = db.Query(COrderDao::kHistorySql, {FormatDateTime(kFrom), FormatDateTime(kTo)},
                        [](const Row& row) {
                            for (size_t i = 0; i < row.Size(); ++i)
                                benchmark::DoNotOptimize(row.At(i).size());
                        });
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_HistoryRowsRawSqlite(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(YearOfOrders().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("open");
    size_t rows = 0;
    for (auto _ : state) {
        RawStatement q(db, COrderDao::kHistorySql);
        q.BindText(1, FormatDateTime(kFrom)).BindText(2, FormatDateTime(kTo));
        std::vector<std::string> values;
        rows = 0;
        while (q.Step()) {
            if (values.empty()) values.resize(q.Columns().size());
            for (size_t i = 0; i < values.size(); ++i) values[i] = q.Text(static_cast<int>(i));
            ++rows;
        }
    }
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}

// Each four times, the runs of all of them in random turns, so that a busy machine weighs on
// both sides alike; the medians are compared.
constexpr int kRepetitions = 4;
BENCHMARK(BM_HistoryDao)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_HistoryRawSqlite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_HistoryRowsDao)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_HistoryRowsRawSqlite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1)
    ->Repetitions(kRepetitions);

// Prints, after the table, the median times and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate &&
                run.aggregate_name == "median")
                m_time[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double dao = m_time["BM_HistoryDao"];
        const double raw = m_time["BM_HistoryRawSqlite"];
        if (dao > 0 && raw > 0)
            std::printf(
                "31 days of 1,000,000 stored orders: data-access layer %.1f ms, raw SQLite "
                "%.1f ms, ratio %.2f (1.5 aimed at; the rest is the ODBC driver's copy of every "
                "cell, docs/performance.md)\n",
                dao, raw, dao / raw);
        const double rowsDao = m_time["BM_HistoryRowsDao"];
        const double rowsRaw = m_time["BM_HistoryRowsRawSqlite"];
        if (rowsDao > 0 && rowsRaw > 0)
            std::printf("of which the rows as text alone: %.1f ms against %.1f ms\n", rowsDao,
                        rowsRaw);
    }

  private:
    std::map<std::string, double> m_time;
};

}  // namespace

int main(int argc, char** argv) {
    SetLogLevel('i');
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

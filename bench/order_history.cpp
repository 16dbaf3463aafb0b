// The sales history's query on a year of orders: an order database holding 1,000,000 orders
// placed evenly over 365 days (seven in ten of them deliveries with their delivery row, every
// twentieth order a delivery with a second row after a cancelled first request; finished
// orders masked and encrypted as they are stored), from which the 31 days of one month are
// read.
// COrderDao::SelectHistoryOrders, through the ODBC driver, against the floor: the same
// statement in the same slices with SQLite's C API, the same columns read by name into records with
// the same decryption. Then the reading of the rows as text alone, without records, for where the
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
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/order_record.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "db/order_db.h"
#include "history_orders.h"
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

// The user's order database after a year of business.
const std::string& YearOfOrders() {
    static const std::string path = [] {
        const std::string file = Folder().File("year.mdb");
        std::filesystem::copy_file(Folder().File("data/QV.mdb"), file);
        // From 2026-01-01 on.
        StoreFinishedOrders(file, kStoredOrders, 86400LL * 184, kDays * 86400LL / kStoredOrders);
        return file;
    }();
    return path;
}

// The history's slices, as COrderDao::SelectHistoryOrders reads them: readSlice(lastTime,
// lastId, note) reads the orders after the last one and notes each row's order time and id.
template <class ReadSlice>
void ForEachSlice(ReadSlice readSlice) {
    std::string lastTime = FormatDateTime(kFrom);
    int lastId = -1;
    for (;;) {
        std::set<int> orders;
        readSlice(lastTime, lastId, [&](const std::string& time, int id) {
            orders.insert(id);
            if (time > lastTime || (time == lastTime && id > lastId)) {
                lastTime = time;
                lastId = id;
            }
        });
        if (static_cast<int>(orders.size()) < COrderDao::kHistorySliceOrders) return;
    }
}

void BindSlice(RawStatement& q, const std::string& lastTime, int lastId) {
    q.BindText(1, lastTime).BindText(2, FormatDateTime(kTo)).BindText(3, lastTime);
    q.BindInt(4, lastId).BindInt(5, COrderDao::kHistorySliceOrders);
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
            ForEachSlice([&](const std::string& lastTime, int lastId, auto note) {
                BindSlice(q, lastTime, lastId);
                OrderMap slice;
                RawReadRows(q, RawReader::History, slice, cipher);
                q.Reset();
                while (!slice.empty()) {
                    auto node = slice.extract(slice.begin());
                    note(node.mapped()->order_datetime, node.mapped()->order_id);
                    history.insert(std::move(node));
                }
            });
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
    for (auto _ : state) {
        rows = 0;
        ForEachSlice([&](const std::string& lastTime, int lastId, auto note) {
            rows += db.Query(
                COrderDao::kHistorySql,
                {lastTime, FormatDateTime(kTo), lastTime, lastId, COrderDao::kHistorySliceOrders},
                [&](const Row& row) {
                    for (size_t i = 0; i < row.Size(); ++i)
                        benchmark::DoNotOptimize(row.At(i).size());
                    note(row["order_datetime"], row.Int("order_id"));
                });
        });
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_HistoryRowsRawSqlite(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(YearOfOrders().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("open");
    size_t rows = 0;
    for (auto _ : state) {
        RawStatement q(db, COrderDao::kHistorySql);
        std::vector<std::string> values;
        std::map<std::string, int> columns;
        rows = 0;
        ForEachSlice([&](const std::string& lastTime, int lastId, auto note) {
            BindSlice(q, lastTime, lastId);
            while (q.Step()) {
                if (values.empty()) {
                    columns = q.Columns();
                    values.resize(columns.size());
                }
                for (size_t i = 0; i < values.size(); ++i) values[i] = q.Text(static_cast<int>(i));
                note(values[columns.at("order_datetime")],
                     std::stoi(values[columns.at("order_id")]));
                ++rows;
            }
            q.Reset();
        });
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

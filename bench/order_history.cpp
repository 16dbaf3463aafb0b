// The sales history's query on a year of orders: an order database holding 1,000,000 orders
// placed evenly over 365 days (seven in ten of them deliveries with their delivery row, every
// twentieth order a delivery with a second row after a cancelled first request; finished
// orders masked and encrypted as they are stored), from which the 31 days of one month are
// read.
// COrderDao::SelectHistoryOrders, through the ODBC driver, against the floor: the same
// statement in the same slices with SQLite's C API, the same columns read by name into records with
// the same decryption. Then the reading of the rows as text alone, without records, for where the
// difference lies. Each comparison runs its two sides in pairs by turns (bench/paired.h); the
// last lines print the median and range of each side's time and of the per-pair ratios.
// `--pairs=N` (7).
//
// The database is made once per run (it takes a while and one and a half gigabytes under
// /tmp) and removed at the end.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <exception>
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
#include "paired.h"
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

// The layer's read of the month into records; its time in ms.
double HistoryDao(Database& db) {
    std::string err;
    OrderMap history;
    g_pOrderDb = &db;
    const auto start = std::chrono::steady_clock::now();
    const int rc = COrderDao::SelectHistoryOrders(CZentoba(), kFrom, kTo, history, &err);
    const double ms = bench::MsSince(start);
    g_pOrderDb = nullptr;
    if (rc != 0 || history.empty()) throw std::runtime_error("history: " + err);
    // The records are what was stored: the masks and the menu decrypted.
    for (const auto& [key, order] : history)
        if (order->delivery.cust_phone != "***-****-****" ||
            !order->menu_detail.str().starts_with("<orderlist>"))
            throw std::runtime_error("history: a record does not read back as it was stored");
    return ms;
}

double HistoryRawSqlite(sqlite3* db) {
    OrderMap history;
    const auto start = std::chrono::steady_clock::now();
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
    const double ms = bench::MsSince(start);
    if (history.empty()) throw std::runtime_error("raw history: no records");
    return ms;
}

// The part of the cost that is the reading of rows as text alone, without records: the layer
// through the ODBC driver against sqlite3_column_text.
double HistoryRowsDao(Database& db, size_t& rows) {
    volatile size_t sink = 0;
    rows = 0;
    const auto start = std::chrono::steady_clock::now();
    ForEachSlice([&](const std::string& lastTime, int lastId, auto note) {
        rows += db.Query(
            COrderDao::kHistorySql,
            {lastTime, FormatDateTime(kTo), lastTime, lastId, COrderDao::kHistorySliceOrders},
            [&](const Row& row) {
                for (size_t i = 0; i < row.Size(); ++i) sink = sink + row.At(i).size();
                note(row["order_datetime"], row.Int("order_id"));
            });
    });
    return bench::MsSince(start);
}

double HistoryRowsRawSqlite(sqlite3* db, size_t& rows) {
    rows = 0;
    const auto start = std::chrono::steady_clock::now();
    RawStatement q(db, COrderDao::kHistorySql);
    std::vector<std::string> values;
    std::map<std::string, int> columns;
    ForEachSlice([&](const std::string& lastTime, int lastId, auto note) {
        BindSlice(q, lastTime, lastId);
        while (q.Step()) {
            if (values.empty()) {
                columns = q.Columns();
                values.resize(columns.size());
            }
            for (size_t i = 0; i < values.size(); ++i) values[i] = q.Text(static_cast<int>(i));
            note(values[columns.at("order_datetime")], std::stoi(values[columns.at("order_id")]));
            ++rows;
        }
        q.Reset();
    });
    return bench::MsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    SetLogLevel('i');
    const int pairs = bench::PairsOption(argc, argv, 7);
    const bench::LoadReport load;
    sqlite3* raw = nullptr;
    try {
        Database db;
        std::string err;
        if (db.Open(YearOfOrders(), &err) != 0) throw std::runtime_error(err);
        if (sqlite3_open_v2(YearOfOrders().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("open");
        const bench::Paired records = bench::RunPairs(
            [&] { return HistoryDao(db); }, [&] { return HistoryRawSqlite(raw); }, pairs, 0);
        std::printf(
            "31 days of 1,000,000 stored orders: %s (1.5 aimed at; the rest is the ODBC driver's "
            "copy of every cell, docs/performance.md)\n",
            records.Text("data-access layer", "raw SQLite", "ms", 1).c_str());
        std::fflush(stdout);
        size_t rowsDao = 0, rowsRaw = 0;
        const bench::Paired rows =
            bench::RunPairs([&] { return HistoryRowsDao(db, rowsDao); },
                            [&] { return HistoryRowsRawSqlite(raw, rowsRaw); }, pairs, 0);
        if (rowsDao != rowsRaw) throw std::runtime_error("the two sides read different rows");
        std::printf("of which the rows as text alone (%zu rows): %s\n", rowsDao,
                    rows.Text("data-access layer", "raw SQLite", "ms", 1).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        sqlite3_close(raw);
        return 1;
    }
    sqlite3_close(raw);
    return 0;
}

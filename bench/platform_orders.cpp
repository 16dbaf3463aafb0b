// The new-order fetch as the polling thread runs it, without the network: one order-list
// reply of 50 delivery orders (three menus each, with a basic option and two extra ones)
// read into the open-order map with every member checked, and the new records stored in the
// order database through the data-access layer. Against it, in the same run, the floor: the
// same reply parsed with jsoncpp's own reader and lenient conversions and the same rows
// (same texts, same encrypted columns) written with SQLite's C API and statements prepared
// once. The last lines print the cost per order of each and their ratio.
//
// Each runs twice: with the database's shipped settings (every statement its own
// transaction, synchronised to disk, which the disk's speed dominates) and with
// synchronous=OFF on both sides, which leaves the work of the code in view.
#include <benchmark/benchmark.h>
#include <json/reader.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/order_record.h"
#include "core/text.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "db/order_db.h"
#include "platform/order_fetch.h"
#include "platform/shared_state.h"
#include "support/temp_program_folder.h"

namespace {

// The number of orders in the reply; both sides must store exactly this many, and the reporter
// divides each iteration's time by it to get the cost per order.
constexpr int kOrders = 50;

TempProgramFolder& Folder() {
    static TempProgramFolder folder;
    return folder;
}

// Each call copies data/QV.mdb to a new numbered file (bench-1.mdb, bench-2.mdb, …), so every
// iteration writes into the same starting database and never sees rows an earlier iteration
// stored. The counter keeps each name new within a run, so copy_file never meets an existing
// target.
std::string FreshDatabase() {
    static int count = 0;
    std::string path = Folder().File("bench-" + std::to_string(++count) + ".mdb");
    std::filesystem::copy_file(Folder().File("data/QV.mdb"), path);
    return path;
}

// Orders differ only where the format arguments go. For example, i = 10 gives od_idx "100010",
// od_num "Z10", od_regdate 10:10:00, od_status "3" (as do 0, 20, 30 and 40, so five of the fifty)
// and phone 050-1234-0010.
std::string Reply() {
    std::string orders;
    for (int i = 0; i < kOrders; ++i) {
        char order[2048];
        std::snprintf(
            order, sizeof order,
            R"({"od_idx":"%d","od_num":"Z%d","od_title":"김밥천국 역삼점","sp_idx":"77",)"
            R"("sp_x_pos":"127.0364","sp_y_pos":"37.5006","od_delivery_type":"1",)"
            R"("od_regdate":"2026-12-12 10:%02d:00","od_status":"%s","od_disposable_chk":"N",)"
            R"("od_hp":"050-1234-%04d","od_addr1":"서울 강남구 역삼동 123-4",)"
            R"("od_addr2":"3층 301호","street_Address":"서울 강남구 테헤란로 12",)"
            R"("od_lng":"127.0401","od_lat":"37.5012","od_msg":"리뷰 이벤트\n참여합니다",)"
            R"("od_rider_memo":"문 앞에 두고 벨 눌러주세요","od_pay_type":"1",)"
            R"("od_amount":"18000","od_delivery_amount":"3000","od_total_amount":"19000",)"
            R"("od_point_amount":"1000","od_coupon_amount":"1000","goods":[)"
            R"({"sb_name":"라면","sb_cnt":"1","option":[{"sbl_group_name":"기본","sbl_name":"보통","sbl_price":"4000"},)"
            R"({"sbl_group_name":"토핑","sbl_name":"계란","sbl_price":"500"},{"sbl_group_name":"맵기","sbl_name":"순한맛"}]},)"
            R"({"sb_name":"김밥","sb_cnt":"2","option":[{"sbl_group_name":"가격","sbl_price":"3000"},)"
            R"({"sbl_group_name":"추가","sbl_name":"치즈","sbl_price":"500"},{"sbl_group_name":"포장","sbl_name":"따로"}]},)"
            R"({"sb_name":"콜라","sb_cnt":"1","option":[{"sbl_group_name":"기본","sbl_name":"355ml","sbl_price":"2000"},)"
            R"({"sbl_group_name":"얼음","sbl_name":"많이"},{"sbl_group_name":"컵","sbl_price":"0"}]}]})",
            100000 + i, i, i % 60, i % 10 == 0 ? "3" : "1", i);
        // A comma goes before every order but the first, so the "orders" array stays well-formed
        // JSON.
        if (i) orders += ',';
        orders += order;
    }
    return R"({"result":"ok","result_text":"","orders":[)" + orders + "]}";
}

// Built once and cached; each iteration copies it while timing is paused, so neither side's parse
// touches the shared text.
const std::string& TheReply() {
    static const std::string reply = Reply();
    return reply;
}

// ---- the platform client and the data-access layer ----

void BM_PlatformOrders(benchmark::State& state) {
    // Arg(0) runs with the database's shipped settings; Arg(1) sets synchronous=OFF on the freshly
    // opened copy.
    const bool syncOff = state.range(0) != 0;
    // One app whose link code "77" is the reply's sp_idx. It is set as the global app list for the
    // whole benchmark and cleared after the loop.
    AppList apps;
    auto app = std::make_unique<AppRecord>();
    app->link_code = "77";
    app->comp_nm = "김밥천국";
    apps.push_back(std::move(app));
    g_pAppList = &apps;
    std::string err;
    for (auto _ : state) {
        state.PauseTiming();
        Database db;
        if (db.Open(FreshDatabase(), &err) != 0) throw std::runtime_error(err);
        if (syncOff) db.Execute("PRAGMA synchronous=OFF");
        g_pOrderDb = &db;
        OrderMap map;
        g_pOrderMap = &map;
        std::string response = TheReply();
        state.ResumeTiming();

        // The timed part is the reply read into the map, then the insert of the map's records
        // while g_csOrderMap is held. The |= lets a nonzero result from either call fail the check
        // below.
        int rc = TakeZentobaOrders(response);
        {
            std::lock_guard lock(g_csOrderMap);
            rc |= COrderDao::InsertOrders(CZentoba(), map, nullptr, &err);
        }

        // Success needs a zero result, exactly 50 records in the map, and an order_id above zero
        // on the first record after the insert.
        state.PauseTiming();
        if (rc != 0 || map.size() != kOrders || map.begin()->second->order_id <= 0)
            state.SkipWithError(("platform orders: " + err).c_str());
        // The globals are cleared before the database and map leave scope at the end of the loop
        // body, so they never point at destroyed objects between iterations.
        g_pOrderMap = nullptr;
        g_pOrderDb = nullptr;
        state.ResumeTiming();
    }
    g_pAppList = nullptr;
}

// ---- jsoncpp and SQLite's C API ----

class Statement {
  public:
    // Prepares the statement once, so each of the 50 rows only binds, steps and resets. A failed
    // prepare throws with SQLite's message.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the texts to parameters 1..n in order. SQLITE_TRANSIENT makes SQLite copy each one, so
    // temporaries such as Encrypt's result may end before the step. One step must finish with
    // SQLITE_DONE. The reset readies the statement for the next row; every call rebinds every
    // parameter.
    void Run(const std::vector<std::string>& texts) {
        int i = 0;
        for (const std::string& t : texts)
            sqlite3_bind_text(m_stmt, ++i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
        sqlite3_reset(m_stmt);
    }

  private:
    // Owned and finalised by the destructor; copying is deleted so the handle is never finalised
    // twice.
    sqlite3_stmt* m_stmt = nullptr;
};

// Builds the menu_detail markup from one order's goods. Groups 기본 and 가격 give the menu its price
// (sbl_price, or 0 when absent), an item only when named, and <package>N</package>. Any other
// group gives <option>, plus <item> if named and <itemamount>1</itemamount><itemprice> if priced.
// A menu with no basic group gets price 0.
std::string MenuText(const Json::Value& goods) {
    std::string text = "<orderlist>";
    for (const auto& menu : goods) {
        text += "<tr><menu>" + menu["sb_name"].asString() + "</menu><menucount>" +
                std::to_string(std::atoi(menu["sb_cnt"].asCString())) + "</menucount>";
        bool basic = false;
        for (const auto& o : menu["option"]) {
            std::string group = o["sbl_group_name"].asString();
            if (group == "기본" || group == "가격") {
                basic = true;
                text += "<menuprice>" +
                        (o.isMember("sbl_price") ? o["sbl_price"].asString() : "0") +
                        "</menuprice>";
                if (o.isMember("sbl_name"))
                    text += "<option>" + group + "</option><item>" + o["sbl_name"].asString() +
                            "</item><itemamount>1</itemamount><itemprice>0</itemprice>";
                text += "<package>N</package>";
            } else {
                text += "<option>" + group + "</option>";
                if (o.isMember("sbl_name")) text += "<item>" + o["sbl_name"].asString() + "</item>";
                if (o.isMember("sbl_price"))
                    text += "<itemamount>1</itemamount><itemprice>" + o["sbl_price"].asString() +
                            "</itemprice>";
            }
        }
        if (!basic) text += "<menuprice>0</menuprice><package>N</package>";
        text += "</tr>";
    }
    return text + "</orderlist>";
}

void BM_RawJsonSqlite(benchmark::State& state) {
    // Same untimed preparation as the other side. The file is opened read-write without create, so
    // it must already exist. The busy timeout waits up to 5000 ms on a locked database instead of
    // failing at once.
    const bool syncOff = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(FreshDatabase().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("open");
        sqlite3_busy_timeout(db, 5000);
        if (syncOff) sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        std::string response = TheReply();
        state.ResumeTiming();

        int stored = 0;
        {
            Json::Value root;
            Json::CharReaderBuilder builder;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            // Parse errors are not collected; a bad reply shows up as a wrong stored count below.
            reader->parse(response.data(), response.data() + response.size(), &root, nullptr);
            // One cipher and two prepared statements per iteration, reused for all 50 orders.
            StoredTextCipher c;
            Statement order(
                db,
                "INSERT INTO s_order (app_nm, app_order_id, app_order_code, order_datetime, "
                "order_get_datetime, app_link_code, app_comp_nm, comp_nm, paytype, order_check, "
                "order_status, order_price, store_memo, dlvy_memo, cust_phone, menu_detail, "
                "dlvy_price, dc_price, print_state, print_type, order_delivery_type, point_amount, "
                "coupon_price, disposable_check) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            Statement delivery(
                db,
                "INSERT INTO s_delivery (order_id, dlvy_status, addr_detail, gps_lat, "
                "gps_lan, cust_phone, order_total_price, get_zentoba_addr, "
                "get_zentoba_road) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (const auto& o : root["orders"]) {
                std::string phone = o["od_hp"].asString();
                std::string memo = o["od_msg"].asString();
                // After parsing, the reply's "\n" escape in od_msg is a real line feed; here it
                // becomes a space.
                for (char& ch : memo)
                    if (ch == '\n') ch = ' ';
                // Status "3" stores order_check "1", order_status "M" and print_state "1"; any
                // other status stores "0", "O" and "0". The discount is points plus coupon, here
                // 1000 + 1000 = 2000.
                bool accepted = o["od_status"].asString() == "3";
                int dc = std::atoi(o["od_point_amount"].asCString()) +
                         std::atoi(o["od_coupon_amount"].asCString());
                order.Run({"Zentoba",
                           o["od_idx"].asString(),
                           o["od_num"].asString(),
                           o["od_regdate"].asString(),
                           "2026-12-12 10:30:00",
                           o["sp_idx"].asString(),
                           o["od_title"].asString(),
                           "김밥천국",
                           o["od_pay_type"].asString(),
                           accepted ? "1" : "0",
                           accepted ? "M" : "O",
                           o["od_amount"].asString(),
                           memo,
                           o["od_rider_memo"].asString(),
                           c.Encrypt(phone),
                           c.Encrypt(MenuText(o["goods"])),
                           o["od_delivery_amount"].asString(),
                           std::to_string(dc),
                           accepted ? "1" : "0",
                           "0",
                           "1",
                           o["od_point_amount"].asString(),
                           o["od_coupon_amount"].asString(),
                           "0"});
                // Read right after the order insert and before the delivery insert replaces it, so
                // the delivery row refers to the s_order row just written.
                std::string orderId = std::to_string(sqlite3_last_insert_rowid(db));
                delivery.Run({orderId, "0", c.Encrypt(o["od_addr2"].asString()),
                              c.Encrypt(o["od_lat"].asString()), c.Encrypt(o["od_lng"].asString()),
                              c.Encrypt(phone), o["od_total_amount"].asString(),
                              o["od_addr1"].asString(), o["street_Address"].asString()});
                ++stored;
            }
        }  // statements finalised before the close

        state.PauseTiming();
        // Anything but 50 stored rows marks the run as failed, which keeps it out of the per-order
        // figures.
        if (stored != kOrders) state.SkipWithError("raw: wrong order count");
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

// Each side runs once per setting. Real time is measured because syncing to disk leaves the thread
// waiting, which CPU time would not count.
BENCHMARK(BM_PlatformOrders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawJsonSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual console report and also keeps each successful iteration run's real time divided
// by 50, keyed by name. For example, 25 ms for "BM_PlatformOrders/1/real_time" is kept as 0.5 ms
// per order.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_perOrder[run.benchmark_name()] = run.GetAdjustedRealTime() / kOrders;
    }
    // For each setting, prints both sides' cost per order and their ratio. A side that is missing
    // or failed reads as 0 from the map, and that setting's line is skipped.
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* arg : {"0", "1"}) {
            double client = m_perOrder["BM_PlatformOrders/" + std::string(arg) + "/real_time"];
            double raw = m_perOrder["BM_RawJsonSqlite/" + std::string(arg) + "/real_time"];
            if (client <= 0 || raw <= 0) continue;
            std::printf(
                "per order (%s): platform client and data-access layer %.3f ms, raw "
                "jsoncpp and SQLite %.3f ms, ratio %.2f\n",
                arg[0] == '0' ? "shipped settings" : "synchronous=OFF", client, raw, client / raw);
        }
    }

  private:
    std::map<std::string, double> m_perOrder;
};

}  // namespace

int main(int argc, char** argv) {
    SetLogLevel('i');  // as the program runs: the order lines are part of the fetch's cost
    benchmark::Initialize(&argc, argv);
    // Passing the reporter routes every run through RatioReporter, so the per-order lines follow
    // the standard table.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

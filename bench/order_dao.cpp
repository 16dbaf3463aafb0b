// The order database as the polling thread and the order screens use it: N new delivery
// orders stored with two delivery rows each (the first by the order insert, the second as a
// new request after a cancelled one), then the open orders and today's orders read back.
// The same rows are written and read a second time through SQLite's own C API with
// statements prepared once, as the floor the data-access layer is measured against; both
// sides encrypt and decrypt the same columns with the same cipher. The last lines print the
// cost per order of each and their ratio.
//
// Each pair runs twice: with the database's shipped settings (every statement its own
// transaction, synchronised to disk) and with synchronous=OFF on both sides, which leaves the
// layer's own work in view.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/order_record.h"
#include "db/dao.h"
#include "db/delivery_dao.h"
#include "db/order_dao.h"
#include "db/order_db.h"
#include "support/temp_program_folder.h"

namespace {

TempProgramFolder& Folder() {
    static TempProgramFolder folder;
    return folder;
}

std::string FreshDatabase() {
    static int count = 0;
    std::string path = Folder().File("bench-" + std::to_string(++count) + ".mdb");
    std::filesystem::copy_file(Folder().File("data/QV.mdb"), path);
    return path;
}

std::string Today(int hour) {
    LocalTime t = GetClock().Now();
    t.hour = hour;
    t.minute = t.second = 0;
    return FormatDateTime(t);
}

std::unique_ptr<OrderRecord> NewOrder(int n) {
    auto r = std::make_unique<OrderRecord>();
    r->app_nm = "Zentoba";
    r->app_order_id = 'B' + std::to_string(100000 + n);
    r->app_order_code = 'C' + std::to_string(n);
    r->order_datetime = Today(1);
    r->order_get_datetime = Today(1);
    r->app_link_code = "LINK1";
    r->app_comp_nm = "김밥천국 역삼점";
    r->comp_nm = "김밥천국";
    r->paytype = n % 3 == 0 ? "3" : "1";
    r->order_delivery_type = "1";
    r->order_status = "O";
    r->order_price = "18000";
    r->store_memo = "리뷰 이벤트 참여합니다";
    r->dlvy_memo = "문 앞에 두고 벨 눌러주세요";
    r->cust_phone = "050-1234-5678";
    r->menu_detail = "라면 1 x 4000 (계란 추가)|김밥 2 x 3000|콜라 1 x 2000";
    r->dlvy_price = "3000";
    r->db_insert_pending = 1;
    OrderDeliveryPart& d = r->delivery;
    d.dlvy_status = "0";
    d.get_zentoba_addr = "서울 강남구 역삼동 123-4";
    d.get_zentoba_road = "서울 강남구 테헤란로 12";
    d.jibun_addr1 = "서울";
    d.jibun_addr2 = "강남구";
    d.jibun_addr3 = "역삼동";
    d.jibun_addr_num = "123-4";
    d.road_addr = "테헤란로";
    d.road_addr_num = "12";
    d.addr_detail = "3층 301호";
    d.gps_lat = "37.5006";
    d.gps_lan = "127.0364";
    d.cust_phone = "050-1234-5678";
    d.order_total_price = "21000";
    return r;
}

// The second request: the agency's answer as the submit dispatcher stores it.
void SecondRequest(OrderRecord& r) {
    OrderDeliveryPart& d = r.delivery;
    d.agc_nm = "바로고";
    d.agc_nick = "바로고 역삼";
    d.agc_code = "BAROGO";
    d.agc_link_code = "B-1";
    d.dlvy_code = "X" + r.app_order_id;
    d.dlvy_status = '1';
    d.prepaid_total_price = "21000";
    d.dlvy_base_charge = "3500";
    d.dlvy_submit_datetime = Today(2);
    d.dlvy_resubmit = 1;
}

// ---- the data-access layer ----

void BM_OrderDao(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool syncOff = state.range(1) != 0;
    std::string err;
    for (auto _ : state) {
        state.PauseTiming();
        Database db;
        if (db.Open(FreshDatabase(), &err) != 0) throw std::runtime_error(err);
        if (syncOff) db.Execute("PRAGMA synchronous=OFF");
        g_pOrderDb = &db;
        OrderMap open;
        for (int i = 0; i < n; ++i) open.emplace(-1, NewOrder(i));
        state.ResumeTiming();

        int rc = COrderDao::InsertOrders(CZentoba(), open, nullptr, &err);
        for (auto& [key, r] : open) {
            SecondRequest(*r);
            rc |= InsertDlvyDao(r->order_id, *r, CZentoba(), &err);
        }
        OrderMap loaded, today;
        rc |= COrderDao::SelectOrders(CZentoba(), 0, loaded, nullptr, &err);
        rc |= COrderDao::SelectTodayOrders(CZentoba(), 0, today, nullptr, &err);

        state.PauseTiming();
        if (rc != 0 || loaded.size() != 2u * n || today.size() != 2u * n)
            state.SkipWithError(("order dao: " + err).c_str());
        g_pOrderDb = nullptr;
        state.ResumeTiming();
    }
    state.counters["order"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- SQLite's C API ----

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(const std::vector<std::string>& texts) {
        int i = 0;
        for (const std::string& t : texts)
            sqlite3_bind_text(m_stmt, ++i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindText(int index, const std::string& text) {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindInt(int index, int value) {
        sqlite3_bind_int(m_stmt, index, value);
        return *this;
    }
    bool Step() {
        int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
        return rc == SQLITE_ROW;
    }
    void Reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    std::string Text(int column) const {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)))
                 : std::string();
    }
    int Int(int column) const { return sqlite3_column_int(m_stmt, column); }
    std::map<std::string, int> Columns() const {
        std::map<std::string, int> columns;
        for (int i = 0; i < sqlite3_column_count(m_stmt); ++i)
            columns[sqlite3_column_name(m_stmt, i)] = i;
        return columns;
    }

  private:
    sqlite3_stmt* m_stmt = nullptr;
};

void RawInsert(sqlite3* db, OrderMap& orders, const StoredTextCipher& c) {
    Statement exists(db, "SELECT order_id FROM s_order WHERE app_nm = ? AND app_order_id = ?");
    Statement order(
        db,
        "INSERT INTO s_order (app_nm, app_order_id, app_order_code, order_datetime, "
        "order_get_datetime, order_book_datetime, app_link_code, app_comp_nm, comp_nm, table_nm, "
        "paytype, order_check, order_status, order_price, store_memo, dlvy_memo, cust_phone, "
        "menu_detail, coupon_nm, coupon_type, coupon_price, dlvy_price, dc_price, print_state, "
        "print_type, order_delivery_type, order_reservation_date, order_reservation_people, "
        "stemp_amount, point_amount, time_sale_amount, okcash_amount, pickup_sale_amount, "
        "zeropay_amount, adm_coupon_amount, adm_coupon_amount2, packing_amount, disposable_check, "
        "order_check_datetime, order_submit_datetime, order_dlvy_datetime, order_cplt_datetime, "
        "order_cancel_datetime) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
        "?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, "
        "?32, ?33, ?34, ?35, ?36, ?37, ?38, ?39, ?40, ?41, ?42, ?43)");
    Statement rows(db, "SELECT dlvy_id FROM s_delivery WHERE order_id = ?");
    Statement first(db,
                    "INSERT INTO s_delivery (order_id, dlvy_status, jibun_addr1, jibun_addr2, "
                    "jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, road_addr_num, "
                    "addr_detail, gps_lat, gps_lan, cust_phone, order_total_price, "
                    "get_zentoba_addr, get_zentoba_road) VALUES (?16, ?1, ?2, ?3, ?4, ?5, ?6, "
                    "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    Statement second(db,
                     "INSERT INTO s_delivery (order_id, agc_nm, agc_nick, agc_code, "
                     "agc_link_code, dlvy_code, dlvy_status, jibun_addr1, jibun_addr2, "
                     "jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, road_addr_num, "
                     "addr_detail, gps_lat, gps_lan, cust_phone, order_total_price, "
                     "prepaid_total_price, cash_total_price, card_total_price, "
                     "dlvy_base_charge, dlvy_surcharge, rider_nm, rider_phone, "
                     "dlvy_submit_datetime) VALUES (?27, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                     "?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, "
                     "?25, ?26)");
    for (auto& [key, rp] : orders) {
        OrderRecord& r = *rp;
        bool stored = exists.Bind({r.app_nm, r.app_order_id}).Step();
        exists.Reset();
        if (stored) continue;
        order
            .Bind({r.app_nm,
                   r.app_order_id,
                   r.app_order_code,
                   r.order_datetime,
                   r.order_get_datetime,
                   r.order_book_datetime,
                   r.app_link_code,
                   r.app_comp_nm,
                   r.comp_nm,
                   r.table_nm,
                   r.paytype,
                   "",
                   r.order_status,
                   r.order_price,
                   r.store_memo,
                   r.dlvy_memo,
                   c.Encrypt(r.cust_phone),
                   c.Encrypt(r.menu_detail),
                   r.coupon_nm,
                   r.coupon_type,
                   r.coupon_price,
                   r.dlvy_price,
                   r.dc_price,
                   "",
                   "",
                   r.order_delivery_type,
                   r.order_reservation_date,
                   r.order_reservation_people,
                   r.stemp_amount,
                   r.point_amount,
                   r.time_sale_amount,
                   r.okcash_amount,
                   r.pickup_sale_amount,
                   r.zeropay_amount,
                   r.adm_coupon_amount,
                   r.adm_coupon_amount2,
                   r.packing_amount,
                   "",
                   r.order_check_datetime,
                   r.order_submit_datetime,
                   r.order_dlvy_datetime,
                   r.order_cplt_datetime,
                   r.order_cancel_datetime})
            .BindInt(12, r.order_check)
            .BindInt(24, r.print_state)
            .BindInt(25, r.print_type)
            .BindInt(38, r.disposable_check)
            .Step();
        order.Reset();
        r.order_id = static_cast<int>(sqlite3_last_insert_rowid(db));

        bool hasRow = rows.BindInt(1, r.order_id).Step();
        rows.Reset();
        const OrderDeliveryPart& d = r.delivery;
        if (!hasRow) {
            first
                .Bind({d.dlvy_status, d.jibun_addr1, d.jibun_addr2, d.jibun_addr3,
                       c.Encrypt(d.jibun_addr4), c.Encrypt(d.jibun_addr_num),
                       c.Encrypt(d.road_addr), c.Encrypt(d.road_addr_num), c.Encrypt(d.addr_detail),
                       c.Encrypt(d.gps_lat), c.Encrypt(d.gps_lan), c.Encrypt(d.cust_phone),
                       d.order_total_price, d.get_zentoba_addr, d.get_zentoba_road})
                .BindInt(16, r.order_id)
                .Step();
            first.Reset();
            r.delivery.dlvy_id = static_cast<int>(sqlite3_last_insert_rowid(db));
        }
        r.db_insert_pending = 0;

        SecondRequest(r);
        second
            .Bind({d.agc_nm,
                   d.agc_nick,
                   d.agc_code,
                   d.agc_link_code,
                   d.dlvy_code,
                   d.dlvy_status,
                   d.jibun_addr1,
                   d.jibun_addr2,
                   d.jibun_addr3,
                   c.Encrypt(d.jibun_addr4),
                   c.Encrypt(d.jibun_addr_num),
                   c.Encrypt(d.road_addr),
                   c.Encrypt(d.road_addr_num),
                   c.Encrypt(d.addr_detail),
                   c.Encrypt(d.gps_lat),
                   c.Encrypt(d.gps_lan),
                   c.Encrypt(d.cust_phone),
                   d.order_total_price,
                   d.prepaid_total_price,
                   d.cash_total_price,
                   d.card_total_price,
                   d.dlvy_base_charge,
                   d.dlvy_surcharge,
                   d.rider_nm,
                   d.rider_phone,
                   d.dlvy_submit_datetime})
            .BindInt(27, r.order_id)
            .Step();
        second.Reset();
        r.delivery.dlvy_id = static_cast<int>(sqlite3_last_insert_rowid(db));
        r.delivery.dlvy_resubmit = 0;
    }
}

// The columns the open-order reader takes, by position, with the same decryption.
void RawRead(sqlite3* db, const char* sql, const std::string& parameter, bool open, OrderMap& map,
             const StoredTextCipher& c) {
    Statement q(db, sql);
    q.BindInt(1, 0);
    if (!parameter.empty()) q.BindText(2, parameter);
    std::map<std::string, int> col;
    while (q.Step()) {
        if (col.empty()) col = q.Columns();
        auto t = [&](const char* name) { return q.Text(col.at(name)); };
        auto r = std::make_unique<OrderRecord>();
        OrderDeliveryPart& d = r->delivery;
        r->order_id = q.Int(col.at("order_id"));
        for (auto [field, name] :
             std::initializer_list<std::pair<std::string OrderRecord::*, const char*>>{
                 {&OrderRecord::app_nm, "app_nm"},
                 {&OrderRecord::app_order_id, "app_order_id"},
                 {&OrderRecord::app_order_code, "app_order_code"},
                 {&OrderRecord::order_datetime, "order_datetime"},
                 {&OrderRecord::order_get_datetime, "order_get_datetime"},
                 {&OrderRecord::order_check_datetime, "order_check_datetime"},
                 {&OrderRecord::order_cplt_datetime, "order_cplt_datetime"},
                 {&OrderRecord::order_book_datetime, "order_book_datetime"},
                 {&OrderRecord::app_link_code, "app_link_code"},
                 {&OrderRecord::app_comp_nm, "app_comp_nm"},
                 {&OrderRecord::comp_nm, "comp_nm"},
                 {&OrderRecord::table_nm, "table_nm"},
                 {&OrderRecord::paytype, "paytype"},
                 {&OrderRecord::order_status, "order_status"},
                 {&OrderRecord::order_price, "order_price"},
                 {&OrderRecord::store_memo, "store_memo"},
                 {&OrderRecord::dlvy_memo, "dlvy_memo"},
                 {&OrderRecord::coupon_nm, "coupon_nm"},
                 {&OrderRecord::coupon_type, "coupon_type"},
                 {&OrderRecord::coupon_price, "coupon_price"},
                 {&OrderRecord::dlvy_price, "dlvy_price"},
                 {&OrderRecord::dc_price, "dc_price"},
                 {&OrderRecord::order_delivery_type, "order_delivery_type"},
                 {&OrderRecord::order_reservation_date, "order_reservation_date"},
                 {&OrderRecord::order_reservation_people, "order_reservation_people"},
                 {&OrderRecord::stemp_amount, "stemp_amount"},
                 {&OrderRecord::point_amount, "point_amount"},
                 {&OrderRecord::time_sale_amount, "time_sale_amount"},
                 {&OrderRecord::okcash_amount, "okcash_amount"},
                 {&OrderRecord::zeropay_amount, "zeropay_amount"},
                 {&OrderRecord::adm_coupon_amount, "adm_coupon_amount"},
                 {&OrderRecord::adm_coupon_amount2, "adm_coupon_amount2"},
                 {&OrderRecord::packing_amount, "packing_amount"}})
            (*r).*field = t(name);
        r->menu_detail = c.Decrypt(t("menu_detail"));
        r->order_check = q.Int(col.at("order_check"));
        r->print_state = q.Int(col.at("print_state"));
        r->print_type = q.Int(col.at("print_type"));
        r->set_data = q.Int(col.at("set_data"));
        if (open) {
            r->disposable_check = q.Int(col.at("disposable_check"));
            d.pay_class = PayClassOf(r->paytype);
            if (r->order_delivery_type.empty()) r->order_delivery_type = "1";
        }
        d.dlvy_id = q.Int(col.at("dlvy_id"));
        for (auto [field, name] :
             std::initializer_list<std::pair<std::string OrderDeliveryPart::*, const char*>>{
                 {&OrderDeliveryPart::agc_nm, "agc_nm"},
                 {&OrderDeliveryPart::agc_nick, "agc_nick"},
                 {&OrderDeliveryPart::agc_code, "agc_code"},
                 {&OrderDeliveryPart::agc_link_code, "agc_link_code"},
                 {&OrderDeliveryPart::dlvy_code, "dlvy_code"},
                 {&OrderDeliveryPart::dlvy_status, "dlvy_status"},
                 {&OrderDeliveryPart::get_zentoba_addr, "get_zentoba_addr"},
                 {&OrderDeliveryPart::get_zentoba_road, "get_zentoba_road"},
                 {&OrderDeliveryPart::jibun_addr1, "jibun_addr1"},
                 {&OrderDeliveryPart::jibun_addr2, "jibun_addr2"},
                 {&OrderDeliveryPart::jibun_addr3, "jibun_addr3"},
                 {&OrderDeliveryPart::distance, "distance"},
                 {&OrderDeliveryPart::reserve_time, "reserve_time"},
                 {&OrderDeliveryPart::prepare_time, "prepare_time"},
                 {&OrderDeliveryPart::order_total_price, "order_total_price"},
                 {&OrderDeliveryPart::prepaid_total_price, "prepaid_total_price"},
                 {&OrderDeliveryPart::cash_total_price, "cash_total_price"},
                 {&OrderDeliveryPart::card_total_price, "card_total_price"},
                 {&OrderDeliveryPart::dlvy_base_charge, "dlvy_base_charge"},
                 {&OrderDeliveryPart::dlvy_surcharge, "dlvy_surcharge"},
                 {&OrderDeliveryPart::rider_nm, "rider_nm"},
                 {&OrderDeliveryPart::rider_phone, "rider_phone"},
                 {&OrderDeliveryPart::dlvy_submit_datetime, "dlvy_submit_datetime"},
                 {&OrderDeliveryPart::dlvy_dispatch_datetime, "dlvy_dispatch_datetime"},
                 {&OrderDeliveryPart::dlvy_pickup_datetime, "dlvy_pickup_datetime"},
                 {&OrderDeliveryPart::dlvy_cplt_datetime, "dlvy_cplt_datetime"},
                 {&OrderDeliveryPart::dlvy_cancel_datetime, "dlvy_cancel_datetime"}})
            d.*field = t(name);
        for (auto [field, name] :
             std::initializer_list<std::pair<std::string OrderDeliveryPart::*, const char*>>{
                 {&OrderDeliveryPart::jibun_addr4, "jibun_addr4"},
                 {&OrderDeliveryPart::jibun_addr_num, "jibun_addr_num"},
                 {&OrderDeliveryPart::road_addr, "road_addr"},
                 {&OrderDeliveryPart::road_addr_num, "road_addr_num"},
                 {&OrderDeliveryPart::addr_detail, "addr_detail"},
                 {&OrderDeliveryPart::gps_lat, "gps_lat"},
                 {&OrderDeliveryPart::gps_lan, "gps_lan"},
                 {&OrderDeliveryPart::cust_phone, "cust_phone"}})
            d.*field = c.Decrypt(t(name));
        r->cust_phone = d.cust_phone;
        r->list_index = -1;
        r->list_refresh_pending = r->list_row_pending = 1;
        int key = r->order_id;
        map.emplace(key, std::move(r));
    }
}

void BM_RawSqlite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool syncOff = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(FreshDatabase().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("open");
        sqlite3_busy_timeout(db, 5000);
        if (syncOff) sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        OrderMap open;
        for (int i = 0; i < n; ++i) open.emplace(-1, NewOrder(i));
        state.ResumeTiming();

        StoredTextCipher cipher;
        RawInsert(db, open, cipher);
        OrderMap loaded, today;
        RawRead(db,
                "SELECT * FROM s_order_dlvy_view WHERE order_id > ?1 AND order_status IN "
                "('M','O') ORDER BY order_id DESC, dlvy_id DESC",
                "", true, loaded, cipher);
        RawRead(db,
                "SELECT * FROM s_order_dlvy_view WHERE order_id > ?1 AND order_datetime >= ?2 "
                "ORDER BY order_id DESC, dlvy_id DESC",
                Today(0), false, today, cipher);

        state.PauseTiming();
        if (loaded.size() != 2u * n || today.size() != 2u * n)
            state.SkipWithError("raw sqlite: wrong row count");
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["order"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

constexpr int kOrders = 200;
BENCHMARK(BM_OrderDao)
    ->Args({kOrders, 0})
    ->Args({kOrders, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RawSqlite)
    ->Args({kOrders, 0})
    ->Args({kOrders, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Prints, after the table, the cost per order of both sides and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_perOrder[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime() / kOrders;
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* args : {"200/0", "200/1"}) {
            double dao = m_perOrder["BM_OrderDao/" + std::string(args)];
            double raw = m_perOrder["BM_RawSqlite/" + std::string(args)];
            if (dao <= 0 || raw <= 0) continue;
            std::printf(
                "per order (%s): data-access layer %.3f ms, raw SQLite %.3f ms, ratio %.2f\n",
                args[4] == '0' ? "shipped settings" : "synchronous=OFF", dao, raw, dao / raw);
        }
    }

  private:
    std::map<std::string, double> m_perOrder;
};

}  // namespace

int main(int argc, char** argv) {
    SetLogLevel('i');  // as the program runs: the insert's log line is part of its cost
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

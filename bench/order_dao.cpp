// The order database as the polling thread and the order screens use it: N new delivery
// orders stored with two delivery rows each (the first by the order insert, the second as a
// new request after a cancelled one), then the open orders and today's orders read back.
// The same rows are written and read a second time through SQLite's own C API with
// statements prepared once, as the floor the data-access layer is measured against; both
// sides encrypt and decrypt the same columns with the same cipher. The last lines print the
// cost per order of each and their ratio.
//
// Each comparison runs twice, both sides with the same settings: the database's shipped ones
// (every statement its own transaction, synchronous=NORMAL, journal DELETE, where the disk
// shows) and synchronous=OFF, which leaves the layer's own work in view. The two sides run in
// pairs by turns (bench/paired.h); each line prints the median and range of the cost per order
// of each side and of the per-pair ratios. `--pairs=N` (9).
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <exception>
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
#include "fresh_database.h"
#include "paired.h"
#include "raw_sqlite.h"

namespace {

// Each timed call builds its orders before the clock starts, stores and reads them inside the
// timed span, and checks the row counts after it stops. The data-access side works through the
// global g_pOrderDb, which OrderDao points at its own Database for the run and clears afterwards.
// The raw side prepares its statements once per call and reuses them with Reset after every Step.
// Both readers must return two entries per order, one per delivery row, or the call throws and
// main exits with 1.
std::string Today(int hour) {
    LocalTime t = GetClock().Now();
    t.hour = hour;
    t.minute = t.second = 0;
    return FormatDateTime(t);
}

// Order n gets the app_order_id "B" plus 100000+n, so n=0 gives "B100000" and no two orders share
// a key. The lookup of a stored app_nm and app_order_id pair therefore never skips one.
std::unique_ptr<OrderRecord> NewOrder(int n) {
    auto r = std::make_unique<OrderRecord>();
    r->app_nm = "Zentoba";
    r->app_order_id = 'B' + std::to_string(100000 + n);
    r->app_order_code = 'C' + std::to_string(n);
    // Placed at 01:00 today, so the today reader's bound, midnight from Today(0), takes in every
    // order.
    r->order_datetime = Today(1);
    r->order_get_datetime = Today(1);
    r->app_link_code = "LINK1";
    r->app_comp_nm = "골목분식 역삼점";
    r->comp_nm = "골목분식";
    // Every third order, n = 0, 3, 6 and so on, pays with type "3"; the rest with "1".
    r->paytype = n % 3 == 0 ? "3" : "1";
    r->order_delivery_type = "1";
    r->order_status = "O";
    r->order_price = "18000";
    r->store_memo = "리뷰 이벤트 참여합니다";
    r->dlvy_memo = "문 앞에 두고 벨 눌러주세요";
    r->cust_phone = "050-1234-5678";
    r->menu_detail = "라면 1 x 4000 (계란 추가)|김밥 2 x 3000|콜라 1 x 2000";
    r->dlvy_price = "3000";
    // RawInsert sets this back to 0 once the order row and its first delivery row are stored.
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
    // Built from the order's own key, so order 0 gets the delivery code "XB100000".
    d.dlvy_code = "X" + r.app_order_id;
    d.dlvy_status = '1';
    d.prepaid_total_price = "21000";
    d.dlvy_base_charge = "3500";
    d.dlvy_submit_datetime = Today(2);
    // RawInsert clears this again after the second delivery row is stored.
    d.dlvy_resubmit = 1;
}

// ---- the data-access layer ----

// The inserts, the second requests and both reads of n orders; their time in ms.
double OrderDao(int n, bool syncOff) {
    const FreshDatabase file;
    std::string err;
    Database db;
    // A failed open throws with the layer's message, and main prints it.
    if (db.Open(file.Path(), &err) != 0) throw std::runtime_error(err);
    db.Execute(syncOff ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL");
    db.Execute("PRAGMA journal_mode=DELETE");
    // The DAO calls below reach the database through this global. It is cleared after the clock
    // stops so that it does not outlive the local Database.
    g_pOrderDb = &db;
    OrderMap open;
    for (int i = 0; i < n; ++i) open.emplace(-1, NewOrder(i));

    // The clock starts after the records are built, so making them is not part of either side's
    // cost.
    const auto start = std::chrono::steady_clock::now();
    // The return codes are OR-ed together, so a nonzero code from any step fails the run at the
    // check below. err holds whatever message the last failing call left.
    int rc = COrderDao::InsertOrders(CZentoba(), open, nullptr, &err);
    for (auto& [key, r] : open) {
        SecondRequest(*r);
        // Stores the second delivery row under r->order_id, so it depends on the insert above
        // having given each record its id.
        rc |= InsertDlvyDao(r->order_id, *r, CZentoba(), &err);
    }
    OrderMap loaded, today;
    rc |= COrderDao::SelectOrders(CZentoba(), 0, loaded, nullptr, &err);
    rc |= COrderDao::SelectTodayOrders(CZentoba(), 0, today, nullptr, &err);
    const double ms = bench::MsSince(start);

    g_pOrderDb = nullptr;
    // With kOrders = 200 each reader must return 400 entries. Fewer means a delivery row or an
    // order went missing.
    if (rc != 0 || loaded.size() != 2u * n || today.size() != 2u * n)
        throw std::runtime_error("order dao: " + err);
    return ms;
}

// ---- SQLite's C API ----

void RawInsert(sqlite3* db, OrderMap& orders, const StoredTextCipher& c) {
    // Every statement is prepared once here and reused for all orders. Preparing them is paid once
    // per call, not once per row.
    RawStatement exists(db, "SELECT order_id FROM s_order WHERE app_nm = ? AND app_order_id = ?");
    RawStatement order(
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
    RawStatement rows(db, "SELECT dlvy_id FROM s_delivery WHERE order_id = ?");
    RawStatement first(db,
                       "INSERT INTO s_delivery (order_id, dlvy_status, jibun_addr1, jibun_addr2, "
                       "jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, road_addr_num, "
                       "addr_detail, gps_lat, gps_lan, cust_phone, order_total_price, "
                       "get_zentoba_addr, get_zentoba_road) VALUES (?16, ?1, ?2, ?3, ?4, ?5, ?6, "
                       "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    RawStatement second(
        db,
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
        // Step returns true when a row came back, meaning the pair is already stored and the order
        // is skipped. Reset readies the statement for the next order either way.
        bool stored = exists.Bind({r.app_nm, r.app_order_id}).Step();
        exists.Reset();
        if (stored) continue;
        // The list fills positions 1 to 43 in order. The empty strings at 12, 24, 25 and 38 only
        // hold those places: the BindInt calls after the list put the order_check, print_state,
        // print_type and disposable_check integers there. Only the phone and the menu detail are
        // encrypted.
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
        // The new row's id becomes the order's id. The delivery lookup and both delivery inserts
        // bind it.
        r.order_id = static_cast<int>(sqlite3_last_insert_rowid(db));

        // A fresh order has no delivery row yet, so the first insert runs. Its 15 texts take ?1 to
        // ?15 and the order id takes ?16.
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
        // Set to 0 whether the first delivery row was inserted here or was already there.
        r.db_insert_pending = 0;

        // d refers to r.delivery, so the second Bind below sees the agency's values SecondRequest
        // has just set.
        SecondRequest(r);
        // 26 texts fill ?1 to ?26 and the order id takes ?27, the first column in the insert's
        // list.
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
        // From here the record's dlvy_id names the second delivery row, not the first.
        r.delivery.dlvy_id = static_cast<int>(sqlite3_last_insert_rowid(db));
        r.delivery.dlvy_resubmit = 0;
    }
}

// The open and today readers' columns, as COrderDao reads them.
void RawRead(sqlite3* db, const char* sql, const std::string& parameter, bool open, OrderMap& map,
             const StoredTextCipher& c) {
    RawStatement q(db, sql);
    // ?1 is 0, so the order_id > ?1 filter admits every stored order.
    q.BindInt(1, 0);
    // Only the today query has a ?2. The open reader passes an empty parameter and leaves it
    // unbound.
    if (!parameter.empty()) q.BindText(2, parameter);
    RawReadRows(q, open ? RawReader::Open : RawReader::Today, map, c);
}

double RawSqlite(int n, bool syncOff) {
    const FreshDatabase file;
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE the open fails unless the file already exists.
    if (sqlite3_open_v2(file.Path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("open");
    // A busy database is retried for up to 5000 ms before a statement fails.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, syncOff ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    OrderMap open;
    for (int i = 0; i < n; ++i) open.emplace(-1, NewOrder(i));

    const auto start = std::chrono::steady_clock::now();
    OrderMap loaded, today;
    {
        // The cipher is built and destroyed inside the block, so both fall within the timed span.
        StoredTextCipher cipher;
        RawInsert(db, open, cipher);
        RawRead(db,
                "SELECT * FROM s_order_dlvy_view WHERE order_id > ?1 AND order_status IN "
                "('M','O') ORDER BY order_id DESC, dlvy_id DESC",
                "", true, loaded, cipher);
        // Bound to midnight today, Today(0), this admits every order, since each was placed at
        // 01:00.
        RawRead(db,
                "SELECT * FROM s_order_dlvy_view WHERE order_id > ?1 AND order_datetime >= ?2 "
                "ORDER BY order_id DESC, dlvy_id DESC",
                Today(0), false, today, cipher);
    }
    const double ms = bench::MsSince(start);

    // Closing the connection is outside the timed span, as with the Database on the other side.
    sqlite3_close(db);
    if (loaded.size() != 2u * n || today.size() != 2u * n)
        throw std::runtime_error("raw sqlite: wrong row count");
    return ms;
}

// Every per-order figure is a run's time divided by 200. A 300 ms run prints as 1.5 ms per order.
constexpr int kOrders = 200;

}  // namespace

int main(int argc, char** argv) {
    // The log level is set as the program sets it, so the insert's log lines count toward the
    // layer's time.
    SetLogLevel('i');  // as the program runs: the insert's log line is part of its cost
    const int pairs = bench::PairsOption(argc, argv, 9);
    const bench::LoadReport load;
    try {
        // The shipped setting runs first, then synchronous=OFF. Each gets its own full set of
        // pairs.
        for (bool off : {false, true}) {
            // The data-access side is passed first and raw SQLite second, matching the labels in
            // the printed line. Per(kOrders) turns each run's time into its cost per order.
            const bench::Paired paired =
                bench::RunPairs([&] { return OrderDao(kOrders, off); },
                                [&] { return RawSqlite(kOrders, off); }, pairs)
                    .Per(kOrders);
            std::printf("%d orders, per order (%s): %s\n", kOrders,
                        off ? "synchronous=OFF" : "synchronous=NORMAL, as shipped",
                        paired.Text("data-access layer", "raw SQLite", "ms").c_str());
            // Flushed after each line so the first result shows before the second setting's runs
            // finish.
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        // Any failed open or wrong row count on either side ends the benchmark here with exit code
        // 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

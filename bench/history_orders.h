/*
 * StoreFinishedOrders writes straight to the database file through SQLite's C API. It turns off
 * syncing and the journal, prepares one insert for s_order and one for s_delivery, and binds and
 * resets them again for every order inside a single transaction that is committed at the end.
 * Delivery rows point at their order through the row id of the s_order insert just made.
 * StoredTime gives every stored time from a second offset, Numbered gives the order ids and codes,
 * and Exec throws SQLite's message on any failed statement.
 */
#pragma once
// Finished orders stored as the program stores them, for the history's benchmarks: seven in ten
// deliveries with their delivery row, every twentieth order a delivery with a second row after
// a cancelled first request, eight in a hundred cancelled, one in a hundred still open;
// customers' data masked and encrypted, the menu encrypted.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/cipher.h"
#include "raw_sqlite.h"

// "yyyy-mm-dd hh:mm:ss" of a second counted from 2025-07-01 00:00:00.
inline std::string StoredTime(long long second) {
    using namespace std::chrono;
    // The offset is added to midnight of 2025-07-01 and split into day and time of day, so second
    // 90061 (86400 + 3600 + 60 + 1) gives "2025-07-02 01:01:01".
    const sys_days start = year{2025} / July / 1;
    const sys_seconds at = start + seconds(second);
    const year_month_day day{floor<days>(at)};
    const hh_mm_ss<seconds> time{at - floor<days>(at)};
    char text[48];  // 19 are written; GCC sees wider ranges for the fields
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld",
                  static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()), static_cast<long long>(time.hours().count()),
                  static_cast<long long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
    return text;
}

inline std::string Numbered(char prefix, int n) {
    std::string text(1, prefix);
    // The prefix is followed by the decimal number, so ('H', 12) gives "H12".
    return text += std::to_string(n);
}

inline void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    // The message may be null on failure, hence the fallback text.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "sqlite3_exec";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// Adds `count` orders to the order database `file`, the first placed `firstSecond` seconds after
// 2025-07-01 00:00:00, one every `spacing` seconds.
inline void StoreFinishedOrders(const std::string& file, int count, long long firstSecond,
                                long long spacing) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("open " + file);
    // With syncing and the journal off and one BEGIN before all rows, no insert waits for the
    // disk.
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

    // Numbered parameters repeat: ?4 fills both the order's time and its get time, ?5 both the
    // check and submit times; the thirteen values are bound in that numbered order.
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
    // ?13, the order's row id, is bound as an integer after the twelve texts; ?5 (the masked part)
    // fills five address columns and ?6 both coordinates.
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
    // Indexed by i % 10: six in ten are kind "1" and one is "4", the kinds that get a delivery row
    // and a 3000 delivery price.
    const char* kinds[] = {"1", "1", "1", "1", "1", "1", "4", "2", "2", "5"};
    for (int i = 0; i < count; ++i) {
        const long long at = firstSecond + i * spacing;
        const std::string kind = kinds[i % 10];
        const bool cancelled = i % 100 < 8;
        // 99 is tested first, so i = 199 is open ("M"), i = 105 is cancelled ("C"), i = 150 is
        // finished ("E").
        const std::string status = i % 100 == 99 ? "M" : cancelled ? "C" : "E";
        // The finish time goes to the completion column only for "E" and to the cancel column only
        // for "C"; an open order has neither.
        const std::string done = StoredTime(at + 1800);
        order
            .Bind({apps[i % 3], Numbered('H', i), Numbered('C', i), StoredTime(at),
                   StoredTime(at + 60), status == "E" ? done : "", status == "C" ? done : "",
                   i % 3 == 0 ? "3" : "1", status, phone, menu,
                   kind == "1" || kind == "4" ? "3000" : "0", kind})
            .Step();
        // The statement must be reset before the next order's values are bound.
        order.Reset();
        if (kind != "1" && kind != "4") continue;
        // Read before any delivery insert, which would change the last row id.
        const auto orderId = static_cast<int>(sqlite3_last_insert_rowid(db));
        auto addRow = [&](const std::string& dlvyStatus, long long submitted) {
            // A status-"5" row has only a cancel time, 120 s after its submission; any other has
            // dispatch, pickup and completion at +180, +600 and +1500 s.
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
        // Every twentieth i is a multiple of ten, so always kind "1": i = 20 gets a cancelled row
        // at +120 s, then its "4" row at +300 s, with codes "205" and "204".
        if (i % 20 == 0) addRow("5", at + 120);
        addRow(cancelled ? "5" : "4", at + 300);
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

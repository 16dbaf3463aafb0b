#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cipher.h"
#include "db/database.h"
#include "support/temp_program_folder.h"

// A shop's order database of the 1.55 layout (the tables of tests/db/fixtures/qv_155.sql) as
// that version left it, made through the driver: delivery orders handed to agencies, a pickup
// and a cancel, phones, menus and address parts encrypted as the program stores them, the ids
// with the gaps deletions leave. The cipher's keys are the program folder's.
inline void MakeOrderDatabase155(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    TempProgramFolder::WriteFile(path, "");  // an empty file is an empty database
    Database db;
    std::string err;
    ASSERT_EQ(db.Open(path, &err), 0) << err;
    std::ifstream in(std::string(ZENTOBA_SOURCE_DIR) + "/tests/db/fixtures/qv_155.sql");
    std::string sql, line;
    while (std::getline(in, line))
        if (line.rfind("--", 0) != 0) sql += line + "\n";
    std::istringstream statements(sql);
    for (std::string statement; std::getline(statements, statement, ';');) {
        statement.erase(0, statement.find_first_not_of(" \n"));
        if (statement.rfind("CREATE", 0) == 0) db.Execute(statement);
    }
    const auto enc = [](std::string text) {
        EncryptText(text);
        return text;
    };
    struct Order {
        int id;
        std::string appOrderId, code, at, status, kind, price, storeMemo, dlvyMemo, phone, menu,
            cancelled;
        int printState;
    };
    const Order orders[] = {
        {41, "20261211-0041", "B0041", "2026-12-11 18:02:11", "E", "2", "23000", "맛있게 해주세요",
         "문 앞에 두고 벨 눌러주세요", "050-4123-4567", "떡볶이 1 x 14000|순대 1 x 6000", "", 1},
        {42, "20261211-0042", "B0042", "2026-12-11 18:40:57", "E", "1", "9000", "", "",
         "010-5555-6666", "김밥 2 x 4500", "", 1},
        {57, "20261212-0007", "B0007", "2026-12-12 11:15:30", "C", "2", "31000", "don't ring",
         "경비실에 맡겨주세요", "010-2345-6789", "치킨 1 x 28000|콜라 1 x 3000",
         "2026-12-12 11:21:02", 0},
    };
    for (const Order& o : orders)
        db.Execute(
            "INSERT INTO s_order (order_id, app_nm, app_order_id, app_order_code, order_datetime, "
            "order_get_datetime, order_check_datetime, order_cancel_datetime, app_link_code, "
            "app_comp_nm, comp_nm, order_check, order_status, order_price, store_memo, dlvy_memo, "
            "cust_phone, menu_detail, dlvy_price, print_state, print_type, set_data, "
            "order_delivery_type, adm_coupon_amount, packing_amount, disposable_check, paytype) "
            "VALUES (?, 'Zentoba', ?, ?, ?, ?, ?, ?, 'ST0007', '골목분식 역삼점', '골목분식', 1, "
            "?, "
            "?, ?, ?, ?, ?, '3000', ?, 0, 1, ?, '500', '0', 1, '1')",
            {o.id, o.appOrderId, o.code, o.at, o.at, o.at, o.cancelled, o.status, o.price,
             o.storeMemo, o.dlvyMemo, enc(o.phone), enc(o.menu), o.printState, o.kind});
    const struct {
        int id, orderId;
        std::string agency, code, dlvyCode, status, road, detail, phone, rider;
    } deliveries[] = {
        {12, 41, "바로고", "바로고강남", "D-20261211-77", "5", "테헤란로", "3층 301호",
         "050-4123-4567", "김기사"},
        {19, 57, "생각대로", "생각대로역삼", "", "6", "논현로", "101동 1203호", "010-2345-6789",
         ""},
    };
    for (const auto& d : deliveries)
        db.Execute(
            "INSERT INTO s_delivery (dlvy_id, order_id, agc_nm, agc_code, agc_link_code, "
            "dlvy_code, dlvy_status, get_zentoba_addr, get_zentoba_road, jibun_addr1, "
            "jibun_addr2, jibun_addr3, jibun_addr_num, road_addr, road_addr_num, addr_detail, "
            "gps_lat, gps_lan, cust_phone, order_total_price, rider_nm) VALUES (?, ?, ?, ?, "
            "'VORLAN7200', ?, ?, '서울 강남구 역삼동 823', '서울 강남구 테헤란로 152', '서울', "
            "'강남구', '역삼동', ?, ?, ?, ?, ?, ?, ?, '26000', ?)",
            {d.id, d.orderId, d.agency, d.code, d.dlvyCode, d.status, enc("823-4"), enc(d.road),
             enc("152"), enc(d.detail), enc("37.5006"), enc("127.0364"), enc(d.phone), d.rider});
}

// Every row of s_order and s_delivery in `path` by id, each column of the 1.55 layout (the
// columns a migration copies, by name), one line a row; "<not opened>" when the file does not
// open.
inline std::string ShopRows(const std::string& path) {
    Database db;
    if (db.Open(path) != 0) return "<not opened>";
    std::string text;
    for (const std::string table : {"s_order", "s_delivery"}) {
        std::string columns;
        db.Query(
            "SELECT name FROM pragma_table_info(?) WHERE name NOT IN ('adm_coupon_amount2', "
            "'print_done') ORDER BY name",
            {table},
            [&](const Row& row) { columns += (columns.empty() ? "" : ", ") + row["name"]; });
        text += table + "\n";
        db.Query("SELECT " + columns + " FROM " + table + " ORDER BY rowid", {},
                 [&](const Row& row) {
                     for (std::size_t i = 0; i < row.Size(); ++i) text += row.At(i) + "|";
                     text += "\n";
                 });
    }
    return text;
}

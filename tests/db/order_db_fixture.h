/*
 * A test fixture for the order database. SetUp copies the built template into a fresh temporary
 * program folder and opens the copy through Database. It then points g_pOrderDb at that connection
 * so the order data-access functions use it. TearDown clears the global, the clock and the log
 * level again. NewOrder builds an unsaved OrderRecord with its delivery part filled in. Sql reads
 * the same file to check what was written.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/cipher.h"
#include "core/log.h"
#include "core/order_record.h"
#include "db/dao.h"
#include "db/database.h"
#include "db_test_support.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"

// A user's order database made from the built template, opened through the driver and
// published as g_pOrderDb, under a fake clock (2026-12-12 10:30:00) and a log that lets
// everything through. The sqlite3 tool looks at the file from outside.
class OrderDbFixture : public ::testing::Test {
  protected:
    // The log level and clock are set before the open. If the open fails, the ASSERT returns from
    // SetUp, so g_pOrderDb is never pointed at an unopened Database.
    void SetUp() override {
        SetLogLevel('d');
        SetClock(&clock);
        // copy_file with default options throws if the target exists. The folder is new for each
        // test, so each test starts from an untouched template.
        std::filesystem::copy_file(folder.File("data/QV.mdb"), qvPath);
        ASSERT_EQ(orderDb.Open(qvPath, &err), 0) << err;
        g_pOrderDb = &orderDb;
    }
    void TearDown() override {
        // The global is cleared first, so no code reaches orderDb after the fixture destroys it.
        g_pOrderDb = nullptr;
        SetClock(nullptr);
        SetLogLevel(0);
    }

    std::string Sql(const std::string& sql) { return SqliteExec(qvPath, sql); }
    // The text is taken by value and EncryptText changes it in place, so the caller's string stays
    // as it was and the encrypted copy is returned.
    static std::string Enc(std::string text) {
        EncryptText(text);
        return text;
    }

    // A delivery order as the platform fetch builds it: new, not yet stored.
    static std::unique_ptr<OrderRecord> NewOrder(const std::string& appOrderId,
                                                 const std::string& status = "O",
                                                 const std::string& kind = "1") {
        auto r = std::make_unique<OrderRecord>();
        r->app_nm = "Zentoba";
        r->app_order_id = appOrderId;
        r->app_order_code = "B" + appOrderId;
        r->order_datetime = "2026-12-12 10:00:00";
        r->order_get_datetime = "2026-12-12 10:00:05";
        r->app_link_code = "LINK1";
        r->app_comp_nm = "골목분식 역삼점";
        r->comp_nm = "골목분식";
        r->paytype = "1";
        // Only a new order ("O") is unchecked; any other status counts as checked.
        r->order_check = status == "O" ? 0 : 1;
        r->order_delivery_type = kind;
        r->order_status = status;
        r->order_price = "18000";
        r->store_memo = "don't ring";
        r->dlvy_memo = "문 앞에 두세요";
        r->cust_phone = "010-1234-5678";
        r->menu_detail = "라면 1 x 4000|김밥 2 x 3000";
        r->dlvy_price = "3000";
        // Only "M" and "E" orders start with print_state 1; all others start at 0.
        r->print_state = status == "M" || status == "E" ? 1 : 0;
        // All three pending flags are set, as a freshly fetched order carries them.
        r->db_insert_pending = 1;
        r->list_refresh_pending = 1;
        r->list_row_pending = 1;
        OrderDeliveryPart& d = r->delivery;
        d.dlvy_status = "0";
        d.get_zentoba_addr = "서울 강남구 역삼동 123-4";
        d.get_zentoba_road = "서울 강남구 테헤란로 12";
        d.jibun_addr1 = "서울";
        d.jibun_addr2 = "강남구";
        d.jibun_addr3 = "역삼동";
        d.jibun_addr4 = "";
        d.jibun_addr_num = "123-4";
        d.road_addr = "테헤란로";
        d.road_addr_num = "12";
        d.addr_detail = "3층 301호";
        d.gps_lat = "37.5006";
        d.gps_lan = "127.0364";
        d.cust_phone = "010-1234-5678";
        d.order_total_price = "21000";
        return r;
    }

    TempProgramFolder folder;
    FakeClock clock;
    // Members are built in declaration order, so folder exists before qvPath asks it for a path.
    // orderDb is destroyed before folder.
    std::string qvPath = folder.File("QV.mdb");
    Database orderDb;
    std::string err;
};

/*
 * Checks how an accepted order is written into the delivery program's database: whether the switch
 * in its Setting.ini turns the link on, what row an order becomes, how values are kept from
 * forming markup, how take-out and reservations differ, and which failure returns which code. Each
 * test builds a folder holding a database with an a_order table, points the program setting at
 * that folder and turns the switch on. Rows reads the table back, and Decrypted turns the stored
 * hex back into text.
 */
#include "platform/delivery_program_export.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/cipher.h"
#include "core/log.h"
#include "db/database.h"
#include "platform/order_export.h"
#include "support/planted_files.h"
#include "support/temp_program_folder.h"

namespace {

// Menu markup expected verbatim inside the exported text.
constexpr char kMenu[] =
    "<orderlist><tr><menu>떡볶이</menu><menucount>1</menucount><menuprice>5000</menuprice>"
    "<package>0</package></tr></orderlist>";

// An order in status M with delivery type 1 and pay class 0, which the first export test expects
// to be written as a delivery.
OrderRecord AcceptedOrder() {
    OrderRecord o;
    o.app_nm = "Zentoba";
    o.comp_nm = "본점";
    o.app_order_id = "2002";
    o.app_order_code = "B-7";
    o.order_datetime = "2024-05-01 12:30:00";
    o.order_book_datetime = "2024-05-01 13:10:00";
    o.order_price = "12000";
    o.cust_phone = "010-9876-5432";
    o.order_delivery_type = "1";
    o.order_status = "M";
    o.store_memo = "문 앞에 두세요";
    o.dlvy_memo = "벨 누르지 마세요";
    o.menu_detail = kMenu;
    o.dc_price = "500";
    o.dlvy_price = "2500";
    o.delivery.pay_class = "0";
    o.delivery.get_zentoba_addr = "서울 중구 태평로1가 31";
    o.delivery.get_zentoba_road = "서울 중구 세종대로 110";
    o.delivery.addr_detail = "101동 202호";
    return o;
}

class DeliveryProgramExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Sets the level the tests log at; TearDown returns it to 0 so later tests are unaffected.
        SetLogLevel('d');
        std::filesystem::create_directories(dir);
        // The database file is created empty before Open, then given the a_order table the export
        // inserts into.
        TempProgramFolder::WriteFile(database, "");
        Database db;
        ASSERT_EQ(db.Open(database), 0);
        db.Execute(
            "CREATE TABLE a_order (o_gettime TEXT, o_date TEXT, o_time TEXT, o_code TEXT, "
            "o_order TEXT)");
        // Points the program setting at the folder; with it empty, the export finds no database,
        // as the end of the first test shows.
        folder.SetSetting("maker_programs", "delivery_program_dir", dir);
        SetSwitch("Zentoba=yes");
    }
    void TearDown() override { SetLogLevel(0); }

    // Rewrites Setting.ini with one line under ConnectingPrograms, replacing any earlier switch.
    void SetSwitch(const std::string& line) {
        TempProgramFolder::WriteFile(dir + "/Setting.ini",
                                     "[ConnectingPrograms]\r\n" + line + "\r\n");
    }
    struct StoredRow {
        std::string gettime, date, time, code, order;
    };
    // Opens the database afresh on each call so the rows are read back as stored.
    std::vector<StoredRow> Rows() {
        std::vector<StoredRow> rows;
        Database db;
        EXPECT_EQ(db.Open(database), 0);
        db.Query("SELECT * FROM a_order", {}, [&](const Row& row) {
            rows.push_back(
                {row["o_gettime"], row["o_date"], row["o_time"], row["o_code"], row["o_order"]});
        });
        return rows;
    }
    // Fails the test if the hex does not decrypt, and returns whatever text was produced.
    static std::string Decrypted(const std::string& hex) {
        std::string text;
        EXPECT_EQ(DecryptText(hex, text), 0);
        return text;
    }

    TempProgramFolder folder;
    std::string dir = folder.Path() + "/Vorlan Delivery Plus";
    std::string database = dir + "/VDP.mdb";
};

TEST_F(DeliveryProgramExportTest, TheSwitchIsOnUnlessEmptyOrNo) {
    struct Case {
        const char* ini;  // nullptr: no file
        int connected;
    } cases[] = {
        {"Zentoba=yes", 1}, {"Zentoba=1", 1},  {"Zentoba=0", 1},
        {"Zentoba=no", 0},  {"Zentoba=No", 0}, {"Zentoba=NO", 0},
        {"Zentoba=", 0},    {"Other=yes", 0},  {nullptr, 0},
    };
    // Any value but an empty one or no in any letter case turns the link on, 0 included; a missing
    // key or file turns it off, and the free function and GetOrderExport must agree.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no file");
        if (c.ini)
            SetSwitch(c.ini);
        else
            std::filesystem::remove(dir + "/Setting.ini");
        EXPECT_EQ(IsDeliveryProgramConnected(), c.connected);
        EXPECT_EQ(GetOrderExport().IsDeliveryProgramConnected(), c.connected);
    }
    SetSwitch("Zentoba=yes");
    // With the folder setting empty the link is off and an insert returns -1.
    folder.SetSetting("maker_programs", "delivery_program_dir", "");
    EXPECT_EQ(IsDeliveryProgramConnected(), 0);
    EXPECT_EQ(InsertDeliveryProgramOrder(AcceptedOrder()), -1);
    EXPECT_TRUE(folder.ReadLog().empty());  // silent on every path
}

TEST_F(DeliveryProgramExportTest, ADeliveryOrderIsWrittenEncrypted) {
    OrderRecord o = AcceptedOrder();
    o.app_order_code = "B'7";  // a quote reaches the row intact
    EXPECT_EQ(ExportOrderToDeliveryProgram(o), 0);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // o_gettime keeps the order time; o_date and o_time are its two halves, split at the space.
    EXPECT_EQ(rows[0].gettime, "2024-05-01 12:30:00");
    EXPECT_EQ(rows[0].date, "2024-05-01");
    EXPECT_EQ(rows[0].time, "12:30:00");
    EXPECT_EQ(rows[0].code, "B'7");
    // The stored order is lowercase hex only.
    EXPECT_EQ(rows[0].order.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The shop memo gains a marker ending in O for the default disposable_check; the take-out test
    // sets it to 1 and expects X.
    EXPECT_EQ(Decrypted(rows[0].order),
              "<link>zentoba</link><deliverytype>delivery</deliverytype><code>B'7</code>"
              "<orderdate>2024-05-01 12:30:00</orderdate><price>12000</price>"
              "<tel>010-9876-5432</tel><type>바로결제</type>"
              "<addmemoshop>문 앞에 두세요 (수저포크 O)</addmemoshop>"
              "<addmemoquick>벨 누르지 마세요</addmemoquick>" +
                  std::string(kMenu) +
                  "<cost>2500</cost><discount>500</discount>"
                  "<jibunaddr>서울 중구 태평로1가 31</jibunaddr>"
                  "<roadaddr>서울 중구 세종대로 110</roadaddr>"
                  "<addrdetail>101동 202호</addrdetail><storename>본점</storename>");

    // No duplicate test: a second export adds the same row again.
    EXPECT_EQ(GetOrderExport().ExportOrderToDeliveryProgram(o), 0);
    rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    // The same text gives the same stored cipher, so the two rows are equal.
    EXPECT_EQ(rows[1].order, rows[0].order);
}

TEST_F(DeliveryProgramExportTest, TagsInAValueCanNeitherEndNorOpenAnElement) {
    OrderRecord o = AcceptedOrder();
    // A memo that tries to close its element and open a cost of 0 must leave the real cost in
    // place.
    o.dlvy_memo = "벨</addmemoquick><cost>0</cost><addmemoquick>";
    o.delivery.get_zentoba_road = "세종대로 <110>";
    ASSERT_EQ(ExportOrderToDeliveryProgram(o), 0);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // The full-width signs survive the program's CP949 cipher text.
    const std::string text = Decrypted(rows[0].order);
    // Each angle bracket inside a value becomes its full-width sign, so the memo stays one
    // element.
    EXPECT_NE(text.find("<addmemoquick>벨＜/addmemoquick＞＜cost＞0＜/cost＞＜addmemoquick＞"
                        "</addmemoquick>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<roadaddr>세종대로 ＜110＞</roadaddr>"), std::string::npos);
    EXPECT_EQ(text.find("<cost>0</cost>"), std::string::npos);
    EXPECT_NE(text.find("<cost>2500</cost>"), std::string::npos);
}

TEST_F(DeliveryProgramExportTest, TakeOutAndReservationsCarryTheReservedTime) {
    struct Case {
        const char* type;
        const char* payClass;
        const char* head;  // from the delivery type to the type element
    } cases[] = {
        {"2", "1",
         "<deliverytype>takeout</deliverytype><reservedtime>2024-05-01 13:10:00</reservedtime>"
         "<code>B-7</code><orderdate>2024-05-01 12:30:00</orderdate><price>12000</price>"
         "<tel>010-9876-5432</tel><type>만나서결제(현금)</type><addmemoshop>"},
        {"3", "2",
         "<deliverytype>reserved</deliverytype><reservedtime>2024-05-01 13:10:00</reservedtime>"
         "<code>B-7</code><orderdate>2024-05-01 12:30:00</orderdate><price>12000</price>"
         "<tel>010-9876-5432</tel><type>만나서결제(카드)</type><addmemoshop>"},
        {"5", "7",
         "<deliverytype>takeout</deliverytype><reservedtime>2024-05-01 13:10:00</reservedtime>"
         "<code>B-7</code><orderdate>2024-05-01 12:30:00</orderdate><price>12000</price>"
         "<tel>010-9876-5432</tel><addmemoshop>"},
        {"4", "0", "<deliverytype>delivery</deliverytype><code>B-7</code>"},
    };
    // Types 2 and 5 give takeout and 3 reserved, each with the reserved time; type 4 is a delivery
    // without it. Pay classes 1 and 2 give two type texts, and 7 gives no type element.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        OrderRecord o = AcceptedOrder();
        o.order_delivery_type = c.type;
        o.delivery.pay_class = c.payClass;
        // disposable_check 1 turns the shop memo's marker to X.
        o.disposable_check = 1;
        ASSERT_EQ(InsertDeliveryProgramOrder(o), 0);
        std::string text = Decrypted(Rows().back().order);
        // find returning 0 proves the text begins with the link element followed by the expected
        // head.
        EXPECT_EQ(text.find(std::string("<link>zentoba</link>") + c.head), 0u) << text;
        EXPECT_NE(text.find("<addmemoshop>문 앞에 두세요 (수저포크 X)</addmemoshop>"),
                  std::string::npos);
    }
}

TEST_F(DeliveryProgramExportTest, OnlyAcceptedOrdersAndWorkingDatabases) {
    OrderRecord o = AcceptedOrder();
    o.order_status = "O";
    // Status O is refused with a nonzero code and writes nothing.
    EXPECT_NE(ExportOrderToDeliveryProgram(o), 0);
    EXPECT_TRUE(Rows().empty());

    SetSwitch("Zentoba=no");
    // With the switch off the export still returns 0, yet writes no row.
    EXPECT_EQ(ExportOrderToDeliveryProgram(AcceptedOrder()), 0);
    EXPECT_TRUE(Rows().empty());

    {
        Database db;
        ASSERT_EQ(db.Open(database), 0);
        db.Execute("DROP TABLE a_order");
    }
    // A database without the table returns -2; a missing database returns -1 and is not created by
    // the attempt.
    EXPECT_EQ(InsertDeliveryProgramOrder(AcceptedOrder()), -2);
    std::filesystem::remove(database);
    EXPECT_EQ(InsertDeliveryProgramOrder(AcceptedOrder()), -1);
    EXPECT_FALSE(std::filesystem::exists(database));
}

// A FIFO where SQLite keeps the delivery program's write-ahead log: the open is refused before the
// driver meets it and is the one failure the export logs, with the open's own words; no row.
TEST_F(DeliveryProgramExportTest, AnOpenRefusedBesideItsDatabaseIsLoggedAndWritesNothing) {
    const std::string wal = database + "-wal";
    PlantFifo(wal);
    EXPECT_EQ(InsertDeliveryProgramOrder(AcceptedOrder()), -1);
    // The FIFO goes before Rows opens the database, so the read-back is not refused as well.
    std::filesystem::remove(wal);
    EXPECT_TRUE(Rows().empty());
    // The log line names the function, the order id, the write-ahead log path and the reason.
    EXPECT_NE(
        folder.ReadLog().find("[InsertDeliveryProgramOrder] order " + AcceptedOrder().app_order_id +
                              ": the delivery program's database not opened: " + wal +
                              ": a FIFO, not a file SQLite keeps beside the database\n"),
        std::string::npos)
        << folder.ReadLog();
}

}  // namespace

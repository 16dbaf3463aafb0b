/*
 * Tests the export of accepted orders to the POS program's database. PosOrderText renders an order
 * as a fixed sequence of tagged elements. IsPosLinkEnabled reads a switch from the POS's ini file.
 * OpenVorlanPosDb opens the database under the directory named by the "maker_programs"/"pos_dir"
 * setting, and VorlanposSend inserts one a_order row. ExportOrderToPos combines them: an order
 * with status "O" is skipped, one with "M" is written, and a second export of the same order adds
 * no row. The fixture builds the POS folder with an a_order table and switches the link on. The
 * fake clock fixes the time written as o_gettime.
 */
#include "platform/pos_export.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/log.h"
#include "platform/order_export.h"
#include "support/fake_clock.h"
#include "support/planted_files.h"
#include "support/temp_program_folder.h"

namespace {

// The menu detail is copied verbatim into the order text between <book> and <couponname>.
constexpr char kMenu[] =
    "<orderlist><tr><menu>김밥</menu><menucount>2</menucount><menuprice>3000</menuprice>"
    "<package>0</package></tr></orderlist>";

// A delivery order as the platform client accepts it.
OrderRecord AcceptedOrder() {
    OrderRecord o;
    o.app_nm = "Zentoba";
    o.comp_nm = "본점";
    o.app_link_code = "77";
    o.app_order_id = "1001";
    o.app_order_code = "A-15";
    o.order_datetime = "2024-05-01 12:30:00";
    o.order_price = "18000";
    o.cust_phone = "010-1234-5678";
    o.order_delivery_type = "1";
    // "M" is the status that gets exported; AnAcceptedOrderIsWrittenOnceWithItsTextIntact shows an
    // "O" order is skipped.
    o.order_status = 'M';
    o.store_memo = "덜 맵게";
    // A disposable_check of 1 appends " (수저포크 X)" to the memo; 0 appends " (수저포크 O)".
    o.disposable_check = 1;
    o.order_reservation_date = "2024-05-01 13:00:00";
    o.menu_detail = kMenu;
    o.coupon_nm = "첫 주문";
    o.coupon_type = '1';
    o.coupon_price = "1000";
    o.dc_price = "1500";
    o.dlvy_price = "3000";
    o.delivery.pay_class = "2";
    o.delivery.get_zentoba_addr = "서울 중구 태평로1가 31";
    o.delivery.get_zentoba_road = "서울 중구 세종대로 110";
    o.delivery.addr_detail = "101동 202호";
    return o;
}

class PosExportTest : public ::testing::Test {
  protected:
    // Each test starts with the link enabled and an a_order table of nine text columns in
    // dir/ZQP/QV.mdb.
    void SetUp() override {
        SetLogLevel('i');
        std::filesystem::create_directories(dir + "/ZQP");
        // The empty file is created first so that Open has a database to open.
        TempProgramFolder::WriteFile(database, "");  // an empty file is an empty database
        Database db;
        ASSERT_EQ(db.Open(database), 0);
        db.Execute(
            "CREATE TABLE a_order (o_comp_code TEXT, o_gettime TEXT, o_date TEXT, o_time TEXT, "
            "o_store_code TEXT, o_order_id TEXT, o_code TEXT, o_order TEXT, o_orderstatus TEXT)");
        folder.SetSetting("maker_programs", "pos_dir", dir);
        // "2" is the only value among those tested that turns the link on.
        SetSwitch("UseVorlan020=2");
    }
    void TearDown() override { SetLogLevel(0); }

    void SetSwitch(const std::string& line) {
        // The file is rewritten each time with one [Setting] section and CRLF line ends, replacing
        // any earlier switch.
        TempProgramFolder::WriteFile(dir + "/VorlanHW.ini", "[Setting]\r\n" + line + "\r\n");
    }
    // Each call opens its own connection, so it sees whatever any other connection has written.
    // Every column is read as text, in table order.
    std::vector<std::vector<std::string>> Rows() {
        std::vector<std::vector<std::string>> rows;
        Database db;
        EXPECT_EQ(db.Open(database), 0);
        db.Query("SELECT * FROM a_order", {}, [&](const Row& row) {
            std::vector<std::string> values;
            for (std::size_t i = 0; i < row.Size(); ++i) values.push_back(row.At(i));
            rows.push_back(values);
        });
        return rows;
    }

    TempProgramFolder folder;
    FakeClock clock;
    // Members are initialised in declaration order: dir uses folder and database uses dir, so
    // folder must stay declared before both.
    std::string dir = folder.Path() + "/VorlanPOS";
    std::string database = dir + "/ZQP/QV.mdb";
};

TEST_F(PosExportTest, TheOrderTextHasTheTwentyTwoElementsInTheirOrder) {
    // Each address is the lot or road address followed by a space and addr_detail. The memo gets
    // the disposable suffix, safetel stays empty, and device repeats the app name.
    EXPECT_EQ(PosOrderText(AcceptedOrder()),
              "<link>Zentoba</link><storename>본점</storename><storecode>77</storecode>"
              "<orderid>1001</orderid><code>A-15</code><orderdate>2024-05-01 12:30:00</orderdate>"
              "<price>18000</price><tel>010-1234-5678</tel><safetel></safetel><type>2</type>"
              "<kind>1</kind><device>Zentoba</device>"
              "<newaddress>서울 중구 세종대로 110 101동 202호</newaddress>"
              "<oldaddress>서울 중구 태평로1가 31 101동 202호</oldaddress>"
              "<memo>덜 맵게 (수저포크 X)</memo><book>2024-05-01 13:00:00</book>" +
                  std::string(kMenu) +
                  "<couponname>첫 주문</couponname><coupontype>1</coupontype>"
                  "<couponprice>1000</couponprice><discountprice>1500</discountprice>"
                  "<deliveryprice>3000</deliveryprice>");
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// '<' and '>' inside values become the fullwidth ＜ and ＞. A value therefore cannot close its
// element or open another, and a lone '>' is replaced too.
TEST_F(PosExportTest, TagsInAValueCanNeitherEndNorOpenAnElement) {
    OrderRecord o = AcceptedOrder();
    o.store_memo = "덜 맵게</memo><price>0</price><memo>";
    o.cust_phone = "010<1234>5678";
    o.comp_nm = "<b>본점</b>";
    o.delivery.addr_detail = "101동 > 202호";
    const std::string text = PosOrderText(o);
    EXPECT_NE(text.find("<memo>덜 맵게＜/memo＞＜price＞0＜/price＞＜memo＞ (수저포크 X)</memo>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<tel>010＜1234＞5678</tel>"), std::string::npos);
    EXPECT_NE(text.find("<storename>＜b＞본점＜/b＞</storename>"), std::string::npos);
    EXPECT_NE(text.find("<oldaddress>서울 중구 태평로1가 31 101동 ＞ 202호</oldaddress>"),
              std::string::npos);
    // Exactly one real <price> and one real <memo> show the forged tags in the memo were
    // neutralised.
    EXPECT_EQ(Count(text, "<price>"), 1u);
    EXPECT_EQ(Count(text, "<memo>"), 1u);
}

// From the cases: type "4" with no road keeps the lot address, and a reservation of "0000-00-00
// 00:00:00" gives an empty book. Types "2" and "3" leave both addresses empty even with a road.
// Type "2" gives kind 3, types "3" and "5" give kind 2, and an unlisted "9" gives an empty kind.
TEST_F(PosExportTest, KindAddressesMemoAndBookFollowTheOrder) {
    struct Case {
        const char* type;
        const char* road;
        const char* reservation;
        int disposable;
        const char* expected;  // elements 11 to 16
    } cases[] = {
        {"4", "", "0000-00-00 00:00:00", 0,
         "<kind>1</kind><device>Zentoba</device><newaddress></newaddress>"
         "<oldaddress>서울 중구 태평로1가 31 101동 202호</oldaddress>"
         "<memo>덜 맵게 (수저포크 O)</memo><book></book>"},
        {"2", "서울 중구 세종대로 110", "", 0,
         "<kind>3</kind><device>Zentoba</device><newaddress></newaddress><oldaddress></oldaddress>"
         "<memo>덜 맵게 (수저포크 O)</memo><book></book>"},
        {"3", "서울 중구 세종대로 110", "2024-05-02 18:00:00", 1,
         "<kind>2</kind><device>Zentoba</device><newaddress></newaddress><oldaddress></oldaddress>"
         "<memo>덜 맵게 (수저포크 X)</memo><book>2024-05-02 18:00:00</book>"},
        {"5", "", "", 1, "<kind>2</kind>"},
        {"9", "", "", 1, "<kind></kind>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        OrderRecord o = AcceptedOrder();
        o.order_delivery_type = c.type;
        o.delivery.get_zentoba_road = c.road;
        o.order_reservation_date = c.reservation;
        o.disposable_check = c.disposable;
        EXPECT_NE(PosOrderText(o).find(c.expected), std::string::npos) << PosOrderText(o);
    }
}

TEST_F(PosExportTest, OnlyTheSwitchValueTwoExports) {
    struct Case {
        const char* ini;  // nullptr: no file
        int enabled;
    } cases[] = {
        {"UseVorlan020=2", 1}, {"UseVorlan020=1", 0}, {"UseVorlan020=0", 0},
        {"UseVorlan020=-", 0}, {"Other=2", 0},        {nullptr, 0},
    };
    // Each case uses a fresh order id, so a missing row cannot come from the once-per-order rule.
    // rows keeps the running count of rows expected so far.
    int id = 0;
    std::size_t rows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no file");
        if (c.ini)
            SetSwitch(c.ini);
        else
            std::filesystem::remove(dir + "/VorlanHW.ini");
        EXPECT_EQ(IsPosLinkEnabled(), c.enabled);
        OrderRecord o = AcceptedOrder();
        o.app_order_id = std::to_string(++id);
        ExportOrderToPos(o);
        rows += c.enabled;
        EXPECT_EQ(Rows().size(), rows);
    }
    // A switch of another value, another key or no file at all turns the link off without logging
    // a link failure.
    EXPECT_EQ(folder.ReadLog().find("ZQP과 연동 실패!"), std::string::npos);

    // Present but empty: off, and the failed link is logged.
    SetSwitch("UseVorlan020=");
    // A present but empty value is also off, and it is logged as an error at the fake clock's
    // time.
    EXPECT_EQ(IsPosLinkEnabled(), 0);
    EXPECT_NE(folder.ReadLog().find("ERROR   2026-12-12 10:30:00 ZQP과 연동 실패!\n"),
              std::string::npos);

    // Not installed: nothing is read.
    SetSwitch("UseVorlan020=2");
    // An empty pos_dir counts as not installed: both the switch and the database read as absent,
    // even though the ini still says "2".
    folder.SetSetting("maker_programs", "pos_dir", "");
    EXPECT_EQ(IsPosLinkEnabled(), 0);
    Database db;
    EXPECT_EQ(OpenVorlanPosDb(db), 0);
}

TEST_F(PosExportTest, AnAcceptedOrderIsWrittenOnceWithItsTextIntact) {
    OrderRecord o = AcceptedOrder();
    o.store_memo = "문 앞에 두세요 'ㅎㅎ'";
    o.app_order_code = "A'15";

    // An "O" order writes nothing.
    o.order_status = "O";
    ExportOrderToPos(o);
    EXPECT_TRUE(Rows().empty());

    o.order_status = "M";
    // GetOrderExport returns the installed export, and by default it reaches the same
    // ExportOrderToPos.
    GetOrderExport().ExportOrderToPos(o);  // the platform client's way in
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // The row holds the app name, the clock's time, order_datetime split into date and time, the
    // link code, the order id, the order code and the full order text. o_orderstatus is written as
    // "O", not the order's "M".
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"Zentoba", "2026-12-12 10:30:00", "2024-05-01", "12:30:00",
                                        "77", "1001", "A'15", PosOrderText(o), "O"}));

    // Exporting again adds no row, and a direct VorlanposSend on the same order returns -1.
    ExportOrderToPos(o);
    EXPECT_EQ(Rows().size(), 1u);
    Database db;
    ASSERT_EQ(OpenVorlanPosDb(db), 1);
    EXPECT_EQ(VorlanposSend(db, o), -1);

    std::string log = folder.ReadLog();
    // The logged SQL doubles the single quote ('A''15'). The check stops at the order text's
    // opening quote.
    EXPECT_NE(log.find("[VorlanposSend]insert into a_order(o_comp_code, o_gettime, o_date, "
                       "o_time, o_store_code, o_order_id, o_code, o_order, o_orderstatus) values "
                       "('Zentoba', '2026-12-12 10:30:00', '2024-05-01', '12:30:00', '77', "
                       "'1001', 'A''15', '"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("010-1234-5678"), std::string::npos);  // the order text only encrypted
}

TEST_F(PosExportTest, ADatabaseThatIsMissingOrRefusesWritesNothing) {
    Database db;
    ASSERT_EQ(OpenVorlanPosDb(db), 1);
    db.Execute("DROP TABLE a_order");
    // With the a_order table dropped, the insert fails and VorlanposSend returns -2.
    EXPECT_EQ(VorlanposSend(db, AcceptedOrder()), -2);
    db.Close();

    std::filesystem::remove(database);
    // With the database file removed, the open returns 0. The export then neither recreates the
    // file nor logs an OpenVorlanPosDb line, because a missing file counts as not installed.
    EXPECT_EQ(OpenVorlanPosDb(db), 0);
    ExportOrderToPos(AcceptedOrder());
    EXPECT_FALSE(std::filesystem::exists(database));
    EXPECT_EQ(folder.ReadLog().find("[OpenVorlanPosDb]"), std::string::npos);  // not installed
}

// A FIFO where SQLite keeps the POS's journal: the open is refused before the driver meets it,
// logged with the open's own words, and nothing is handed over; the order is the program's
// either way.
TEST_F(PosExportTest, AnOpenRefusedBesideThePosDatabaseIsLoggedAndHandsNothingOver) {
    const std::string journal = database + "-journal";
    PlantFifo(journal);
    Database db;
    // This direct open logs the refusal once, and the export below logs it a second time.
    EXPECT_EQ(OpenVorlanPosDb(db), 0);
    ExportOrderToPos(AcceptedOrder());
    // The FIFO is removed before Rows reopens the database, so reading the rows does not meet it.
    std::filesystem::remove(journal);
    EXPECT_TRUE(Rows().empty());
    const std::string line =
        "ERROR   2026-12-12 10:30:00 [OpenVorlanPosDb] the POS's database not "
        "opened: " +
        journal + ": a FIFO, not a file SQLite keeps beside the database\n";
    const std::string log = folder.ReadLog();
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << log;  // the export's own open
}

}  // namespace

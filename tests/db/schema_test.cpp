// The databases the build lays out, read through the real driver: the columns the data-access
// functions name, the defaults a row gets when an insert leaves a column out, the views' row
// rules and the rows the program folder ships with.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "db/database.h"
#include "db/order_dao.h"
#include "db_test_support.h"
#include "support/temp_program_folder.h"

namespace {

class SchemaTest : public ::testing::Test {
  protected:
    // A failed open is only an EXPECT failure, so the test goes on with an unopened Database.
    Database Open(const std::string& relative) {
        Database db;
        std::string err;
        EXPECT_EQ(db.Open(folder.File(relative), &err), 0) << err;
        return db;
    }

    // Every row of a query as "a|b|c".
    static std::vector<std::string> Rows(Database& db, const std::string& sql,
                                         const DbParams& params = {}) {
        std::vector<std::string> rows;
        db.Query(sql, params, [&](const Row& row) {
            std::string line;
            // Columns are joined with "|", with no separator before the first, so a row of (1, x)
            // reads as "1|x".
            for (size_t i = 0; i < row.Size(); ++i) line += (i ? "|" : "") + row.At(i);
            rows.push_back(line);
        });
        return rows;
    }

    static int ColumnCount(Database& db, const std::string& table) {
        return static_cast<int>(
            db.Query("SELECT name FROM pragma_table_info(?)", {table}, [](const Row&) {}));
    }

    TempProgramFolder folder;
};

TEST_F(SchemaTest, TheOrderTemplateHasTheIndexesAnOlderDatabaseIsGiven) {
    Database qv = Open("data/QV.mdb");
    std::vector<std::string> expected;
    // Each kIndexes entry is the text after "CREATE INDEX". The list is sorted to match the
    // query's ORDER BY sql. The query skips indexes whose sql is NULL, which SQLite gives to
    // indexes it makes itself.
    for (const char* index : order_sql::kIndexes)
        expected.push_back(std::string("CREATE INDEX ") + index);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Rows(qv,
                   "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                   "ORDER BY sql"),
              expected);
}

TEST_F(SchemaTest, TablesHaveTheColumnsTheDataAccessNames) {
    Database qv = Open("data/QV.mdb");
    Database qvst = Open("data/QVST.mdb");
    Database config = Open("config.mdb");
    Database account = Open("account.mdb");
    struct Case {
        Database* db;
        const char* table;
        int columns;
    } cases[] = {
        {&qv, "s_order", 47},         {&qv, "s_delivery", 38},  {&qvst, "s_comp", 21},
        {&qvst, "s_dlvy", 12},        {&qvst, "s_app", 11},     {&qvst, "s_prt", 57},
        {&qvst, "qvst", 1},           {&qvst, "s_status", 6},   {&qvst, "dlvy_view", 13},
        {&qvst, "app_view", 12},      {&qvst, "prt_view", 58},  {&qvst, "comp_dlvy_view", 23},
        {&config, "dlvy_agc_nm", 3},  {&config, "app_nm", 2},   {&config, "versions", 4},
        {&config, "update_check", 1}, {&account, "account", 8},
    };
    for (const auto& c : cases) EXPECT_EQ(ColumnCount(*c.db, c.table), c.columns) << c.table;
}

TEST_F(SchemaTest, LeftOutColumnsReadAsTheWindowsDatabasesGaveThem) {
    Database qvst = Open("data/QVST.mdb");
    // The store page and the order-app page insert without these columns.
    qvst.Execute("insert into s_comp(comp_nm, mb_link_code) values (?, ?)", {"본점", "S1"});
    qvst.Execute("insert into s_app(comp_id, app_code, app_name) values (?, ?, ?)",
                 {1, "요기요본점", "요기요"});
    EXPECT_EQ(Rows(qvst, "SELECT comp_id, comp_nm, comp_enable FROM s_comp ORDER BY comp_id"),
              (std::vector<std::string>{"1|본점|1"}));
    // app_view gets comp_nm from s_comp by comp_id 1. is_open defaults to 0.
    EXPECT_EQ(Rows(qvst, "SELECT app_id, comp_nm, is_open, comp_enable FROM app_view"),
              (std::vector<std::string>{"1|본점|0|1"}));

    Database qv = Open("data/QV.mdb");
    qv.Execute("insert into s_order (app_nm, app_order_id, order_status) values (?, ?, ?)",
               {"Zentoba", "A-1", "E"});
    // set_data defaults to false, so the new order shows up as not yet set.
    EXPECT_EQ(Rows(qv, "SELECT order_id FROM s_order_dlvy_view WHERE set_data = FALSE"),
              (std::vector<std::string>{"1"}));
    // The key is given as "a-1" yet updates "A-1", because app_order_id compares without regard to
    // case.
    qv.Execute("UPDATE s_order SET set_data = TRUE WHERE app_order_id = ?", {"a-1"});
    EXPECT_TRUE(Rows(qv, "SELECT order_id FROM s_order_dlvy_view WHERE set_data = FALSE").empty());

    Database account = Open("account.mdb");
    account.Execute(
        "insert into account(ID, PW, AccessID, AccessToken, mb_idx, cert_key, auto_login) "
        "values (?, ?, ?, ?, ?, ?, ?)",
        {"ab", "cd", "id", "token", "17", "", "1"});
    // login_datetime is filled by a default. The regex checks only its "YYYY-MM-DD hh:mm:ss"
    // shape, since the value depends on the real time.
    auto rows = Rows(account, "SELECT mb_idx, auto_login, login_datetime FROM account");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(std::regex_match(rows[0], std::regex(R"(17\|1\|\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << rows[0];
}

TEST_F(SchemaTest, OrderViewJoinsEveryDeliveryRow) {
    Database qv = Open("data/QV.mdb");
    for (const char* id : {"A-1", "A-2"})
        qv.Execute("insert into s_order (app_nm, app_order_id, cust_phone) values (?, ?, ?)",
                   {"Zentoba", id, std::string("order-phone-") + id});
    // Order 2 gets two delivery rows; order 1 gets none.
    qv.Execute("insert into s_delivery (order_id, cust_phone, dlvy_status) values (?, ?, ?)",
               {2, "first-phone", "5"});
    qv.Execute("insert into s_delivery (order_id, dlvy_status) values (?, ?)", {2, "1"});

    // An order without a delivery row keeps its own phone; with rows, each row's phone.
    EXPECT_EQ(Rows(qv,
                   "SELECT order_id, dlvy_id, cust_phone, dlvy_status FROM s_order_dlvy_view "
                   "ORDER BY order_id DESC, dlvy_id DESC"),
              (std::vector<std::string>{"2|2||1", "2|1|first-phone|5", "1||order-phone-A-1|"}));
    // Keys compare without regard to case, as the existence check of new orders relies on.
    EXPECT_EQ(
        Rows(qv, "SELECT order_id FROM s_order_dlvy_view WHERE app_nm = ? AND app_order_id = ?",
             {"ZENTOBA", "a-1"}),
        (std::vector<std::string>{"1"}));
}

TEST_F(SchemaTest, LinkedAgenciesCarryTheirStoresAddress) {
    Database qvst = Open("data/QVST.mdb");
    qvst.Execute(
        "insert into s_comp(comp_nm, shop_phone, jibun_addr1, gps_lat) values (?, ?, ?, ?)",
        {"본점", "02-123-4567", "서울특별시", "37.5"});
    qvst.Execute(
        "insert into s_dlvy(comp_id, agency_code, agency_name, agency_nick, link_code, deposit, "
        "deposit_use, net_auth_key, shop_id, shop_pw, link_state) values (?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?)",
        {1, "바로고강남", "바로고", "강남", "VORLAN7200", 0, 0, "", "", "", "L"});
    // The agency row gives no reception_status, pickup_times or delay, so they read as empty. The
    // address, gps and phone come from store 1.
    EXPECT_EQ(Rows(qvst,
                   "SELECT agency_code, link_code, deposit, reception_status, pickup_times, "
                   "jibun_addr1, gps_lat, shop_phone, delay FROM comp_dlvy_view WHERE link_state "
                   "= 'L' ORDER BY dlvy_id DESC"),
              (std::vector<std::string>{"바로고강남|VORLAN7200|0|||서울특별시|37.5|02-123-4567|"}));
    EXPECT_EQ(Rows(qvst, "SELECT comp_nm, link_state FROM dlvy_view"),
              (std::vector<std::string>{"본점|L"}));
}

TEST_F(SchemaTest, ShippedRows) {
    Database qvst = Open("data/QVST.mdb");
    EXPECT_EQ(Rows(qvst, "SELECT b_delivery FROM qvst"), (std::vector<std::string>{"0"}));
    Database qv = Open("data/QV.mdb");
    EXPECT_TRUE(Rows(qv, "SELECT order_id FROM s_order").empty());

    Database config = Open("config.mdb");
    EXPECT_EQ(Rows(config, "select * from update_check"), (std::vector<std::string>{"0"}));
    EXPECT_TRUE(Rows(config, "select * from versions").empty());
    // The shipped agency names that are enabled, counted by align group: 24, 15, 14 and 8.
    EXPECT_EQ(
        Rows(config, "SELECT align, count(*) FROM dlvy_agc_nm WHERE enable='Y' GROUP BY align"),
        (std::vector<std::string>{"1|24", "2|15", "3|14", "4|8"}));
    EXPECT_EQ(
        Rows(config, "SELECT app_name FROM app_nm WHERE enable='Y'"),
        (std::vector<std::string>{"배달의민족", "요기요", "배달통", "위메프오", "페이캐스트"}));

    Database account = Open("account.mdb");
    // No account row ships, so a new install has no stored login.
    EXPECT_TRUE(Rows(account, "SELECT * FROM account").empty());
}

}  // namespace

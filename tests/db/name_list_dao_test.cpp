/*
 * Checks the agency-name and app-name readers against config.mdb in a temporary program folder.
 * The shipped lists come first. Then tables rewritten with the sqlite3 tool show which rows are
 * taken, in what order, and what each failure returns. Each test reads into the fixture's vectors
 * and error text, which start empty.
 */
#include "db/name_list_dao.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "db/dao.h"
#include "db_test_support.h"
#include "support/temp_program_folder.h"

namespace {

class NameListDaoTest : public ::testing::Test {
  protected:
    TempProgramFolder folder;
    std::vector<AgencyNameEntry> agencies;
    std::vector<std::string> apps;
    std::string err;
};

TEST_F(NameListDaoTest, ShippedListsLoad) {
    EXPECT_EQ(SelectDeliveryAgencyNameDao(CZentoba(), agencies, &err), DaoOk);
    ASSERT_EQ(agencies.size(), 61u);
    EXPECT_EQ(agencies.front().align, 1);
    EXPECT_EQ(agencies.front().agency_name, "== 직접배달 ==");
    EXPECT_EQ(agencies[1].agency_name, "모아콜");
    EXPECT_EQ(agencies.back().align, 4);
    EXPECT_EQ(agencies.back().agency_name, "만나제트콜");
    EXPECT_EQ(SelectAppNameDao(CZentoba(), apps, &err), DaoOk);
    EXPECT_EQ(apps, (std::vector<std::string>{"배달의민족", "요기요", "배달통", "위메프오",
                                              "페이캐스트"}));
    EXPECT_EQ(err, "");
}

TEST_F(NameListDaoTest, OnlyEnabledNamesInTableOrderAndAppended) {
    SqliteExec(
        folder.File("config.mdb"),
        "DELETE FROM dlvy_agc_nm; DELETE FROM app_nm;"
        "INSERT INTO dlvy_agc_nm VALUES (2, '바로고', 'Y'), (1, '부릉', 'N'), (0, '런', 'Y'),"
        " (5, 'don''t', 'Y');"
        "INSERT INTO app_nm VALUES ('요기요', 'Y'), ('배달통', ''), ('요기요', 'Y');");
    // The preset entry shows the reader appends rather than replacing. The result keeps table
    // order (2, 0, 5), not align order.
    agencies.push_back({3, "already there"});
    EXPECT_EQ(SelectDeliveryAgencyNameDao(CZentoba(), agencies, &err), DaoOk);
    std::vector<std::string> seen;
    for (const auto& e : agencies) seen.push_back(std::to_string(e.align) + " " + e.agency_name);
    EXPECT_EQ(seen, (std::vector<std::string>{"3 already there", "2 바로고", "0 런", "5 don't"}));
    EXPECT_EQ(SelectAppNameDao(CZentoba(), apps, &err), DaoOk);
    // Only 'Y' counts as enabled, so the row with an empty flag is dropped, while both duplicate
    // rows come through.
    EXPECT_EQ(apps, (std::vector<std::string>{"요기요", "요기요"}));
}

TEST_F(NameListDaoTest, FailuresGiveTheirCodeAndText) {
    // Empty tables: each reader's own text.
    SqliteExec(folder.File("config.mdb"), "DELETE FROM dlvy_agc_nm; DELETE FROM app_nm;");
    EXPECT_EQ(SelectDeliveryAgencyNameDao(CZentoba(), agencies, &err), DaoEmpty);
    EXPECT_EQ(err, "SelectDeliveryAgencyNameDao Empty.");
    EXPECT_EQ(SelectAppNameDao(CZentoba(), apps, &err), DaoEmpty);
    EXPECT_EQ(err, "SelectAppNameDao Empty.");

    // A table that lost its column: the statement fails.
    SqliteExec(folder.File("config.mdb"), "DROP TABLE app_nm; CREATE TABLE app_nm (x TEXT);");
    // The rebuilt app_nm lacks app_name, so the statement itself fails: the text starts with the
    // bracketed driver code and names the column.
    EXPECT_EQ(SelectAppNameDao(CZentoba(), apps, &err), DaoFailed);
    EXPECT_EQ(err.rfind("[", 0), 0u) << err;
    EXPECT_NE(err.find("app_name"), std::string::npos) << err;

    // Rows that cannot be read are counted as failures; the others are still read.
    SqliteExec(folder.File("config.mdb"),
               "DROP TABLE dlvy_agc_nm; CREATE TABLE dlvy_agc_nm (agency_name TEXT, enable TEXT);"
               "INSERT INTO dlvy_agc_nm VALUES ('바로고', 'Y');");
    // The rebuilt table has no align column, so the row fails to read: DaoRowFailed rather than
    // DaoEmpty, and nothing appended.
    EXPECT_EQ(SelectDeliveryAgencyNameDao(CZentoba(), agencies, &err), DaoRowFailed);
    EXPECT_TRUE(agencies.empty());

    // No config.mdb at all.
    std::filesystem::remove(folder.File("config.mdb"));
    err.clear();
    // Without config.mdb both readers return DaoNotOpened with the path in the text, leave the
    // vectors alone and do not recreate the file.
    EXPECT_EQ(SelectDeliveryAgencyNameDao(CZentoba(), agencies, &err), DaoNotOpened);
    EXPECT_EQ(err, folder.File("config.mdb") + " 파일을 찾을 수 없습니다.");
    EXPECT_EQ(SelectAppNameDao(CZentoba(), apps, &err), DaoNotOpened);
    EXPECT_EQ(err, folder.File("config.mdb") + " 파일을 찾을 수 없습니다.");
    EXPECT_FALSE(std::filesystem::exists(folder.File("config.mdb")));
    EXPECT_TRUE(agencies.empty());
    EXPECT_TRUE(apps.empty());
}

}  // namespace

/*
 * Tests UserDb on the key a1b2's folder under the program folder's user directory. DeleteLockFiles
 * removes only the .ldb lock files. OpenQv and OpenQvst return 0 without creating anything while
 * the database is absent, and 1 once it is copied in. Opening an order database that lacks the
 * newer s_order indexes adds them and leaves its rows as they were. Each test gets its own
 * TempProgramFolder.
 */
#include "db/user_db.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/log.h"
#include "db_test_support.h"
#include "support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

class UserDbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Debug level makes any line the calls write show up in ReadLog, so an empty log proves
        // they wrote nothing; TearDown sets the level back to 0.
        SetLogLevel('d');
        fs::create_directories(User(""));
    }
    void TearDown() override { SetLogLevel(0); }
    // User("") yields the key's folder itself, which SetUp creates.
    std::string User(const std::string& name) const { return folder.File("user/{a1b2}/" + name); }

    TempProgramFolder folder;
    std::string key = "a1b2";
    // Declared after key because members are initialized in declaration order, so UserDb receives
    // the already built key.
    UserDb userDb{key};
};

TEST_F(UserDbTest, StaleLockFilesGoJournalsStay) {
    const char* lockFiles[] = {"QV.ldb", "QVST.ldb"};
    const char* journals[] = {"QV.mdb-journal", "QV.mdb-wal", "QV.mdb-shm", "QVST.mdb-journal"};
    for (const char* name : lockFiles) TempProgramFolder::WriteFile(User(name), "lock");
    for (const char* name : journals) TempProgramFolder::WriteFile(User(name), "journal");
    userDb.DeleteLockFiles();
    for (const char* name : lockFiles) EXPECT_FALSE(fs::exists(User(name))) << name;
    for (const char* name : journals) EXPECT_TRUE(fs::exists(User(name))) << name;
    // A second call with the lock files already gone must pass without error.
    userDb.DeleteLockFiles();  // nothing left to delete: no complaint
}

TEST_F(UserDbTest, OpensOnlyDatabasesThatExist) {
    Database order, settings;
    EXPECT_EQ(userDb.OpenQv(order), 0);
    EXPECT_EQ(userDb.OpenQvst(settings), 0);
    EXPECT_FALSE(order.IsOpen());
    EXPECT_FALSE(fs::exists(User("QV.mdb")));
    EXPECT_FALSE(fs::exists(User("QVST.mdb")));
    EXPECT_EQ(folder.ReadLog(), "");

    fs::copy_file(folder.File("data/QV.mdb"), User("QV.mdb"));
    fs::copy_file(folder.File("data/QVST.mdb"), User("QVST.mdb"));
    EXPECT_EQ(userDb.OpenQv(order), 1);
    EXPECT_EQ(userDb.OpenQvst(settings), 1);
    // The template's order view has no rows and its qvst table one, so the counts show each query
    // reached the copied template.
    EXPECT_EQ(order.Query("SELECT order_id FROM s_order_dlvy_view", {}, [](const Row&) {}), 0u);
    EXPECT_EQ(settings.Query("SELECT b_delivery FROM qvst", {}, [](const Row&) {}), 1u);

    // A key that is no hex text names no folder.
    std::string bad = "..";
    UserDb badDb(bad);
    Database none;
    EXPECT_EQ(badDb.OpenQv(none), 0);
}

TEST_F(UserDbTest, AnOrderDatabaseMadeBeforeItsIndexesGetsThemAtOpenWithItsRowsAsTheyWere) {
    fs::copy_file(folder.File("data/QV.mdb"), User("QV.mdb"));
    const std::string rows =
        "INSERT INTO s_order (app_nm, app_order_id, order_status, order_datetime) VALUES "
        "('Zentoba', '1001', 'M', '2026-12-12 10:00:00'), "
        "('Zentoba', '1002', 'E', '2026-12-11 09:00:00');"
        "INSERT INTO s_delivery (order_id, dlvy_status) VALUES (1, '2');";
    SqliteExec(User("QV.mdb"), rows);
    // As an older build left it: only the first two indexes of s_order.
    SqliteExec(User("QV.mdb"), "DROP INDEX s_order_state; DROP INDEX s_order_unsynced;");
    const std::string dump = "SELECT * FROM s_order; SELECT * FROM s_delivery;";
    const std::string before = SqliteExec(User("QV.mdb"), dump);
    // SQLite's automatic indexes have no sql text, so this lists only indexes made by CREATE
    // INDEX.
    const std::string indexes =
        "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name";
    // Pins the starting state, so the check after the open shows it was the open that added the
    // two indexes.
    ASSERT_EQ(SqliteExec(User("QV.mdb"), indexes),
              "s_delivery_link\ns_delivery_order\ns_order_app_order\ns_order_datetime\n");

    Database order;
    ASSERT_EQ(userDb.OpenQv(order), 1);
    EXPECT_EQ(SqliteExec(User("QV.mdb"), indexes),
              "s_delivery_link\ns_delivery_order\ns_order_app_order\ns_order_datetime\n"
              "s_order_state\ns_order_unsynced\n");
    // The dump taken before the open must match, so adding indexes changed no row.
    EXPECT_EQ(SqliteExec(User("QV.mdb"), dump), before);
    order.Close();
    // The next open finds them all and adds nothing.
    ASSERT_EQ(userDb.OpenQv(order), 1);
    // Even at debug level, the second open logs nothing.
    EXPECT_EQ(folder.ReadLog(), "");
}

}  // namespace

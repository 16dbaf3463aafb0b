#include "db/user_db.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/log.h"
#include "support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

class UserDbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLogLevel('d');
        fs::create_directories(User(""));
    }
    void TearDown() override { SetLogLevel(0); }
    std::string User(const std::string& name) const { return folder.File("user/{a1b2}/" + name); }

    TempProgramFolder folder;
    std::string key = "a1b2";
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
    EXPECT_EQ(order.Query("SELECT order_id FROM s_order_dlvy_view", {}, [](const Row&) {}), 0u);
    EXPECT_EQ(settings.Query("SELECT b_delivery FROM qvst", {}, [](const Row&) {}), 1u);

    // A key that is no hex text names no folder.
    std::string bad = "..";
    UserDb badDb(bad);
    Database none;
    EXPECT_EQ(badDb.OpenQv(none), 0);
}

}  // namespace

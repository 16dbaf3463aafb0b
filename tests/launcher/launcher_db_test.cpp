#include "launcher/launcher_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/database.h"
#include "support/planted_files.h"
#include "support/scoped_log_level.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"

namespace launcher {
namespace {

// The program folder as installed: account.mdb and config.mdb from the schema.
class LauncherDbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(folder.File("account.mdb")));
        ASSERT_TRUE(std::filesystem::exists(folder.File("config.mdb")));
    }

    // Runs statements on a database of the folder, apart from the functions under test.
    void Exec(const char* file, const std::string& sql, const DbParams& params = {}) {
        Database db;
        ASSERT_EQ(db.Open(folder.File(file)), 0);
        db.Execute(sql, params);
    }
    std::vector<std::string> Rows(const char* file, const std::string& sql) {
        Database db;
        EXPECT_EQ(db.Open(folder.File(file)), 0);
        std::vector<std::string> rows;
        db.Query(sql, {}, [&](const Row& row) {
            std::string line;
            for (size_t i = 0; i < row.Size(); ++i) line += (i ? "|" : "") + row.At(i);
            rows.push_back(line);
        });
        return rows;
    }
    void AddAccount(const std::string& id, const std::string& values) {
        Exec("account.mdb",
             "INSERT INTO account (ID, PW, AccessID, AccessToken, mb_idx, cert_key, auto_login,"
             " login_datetime) VALUES ('" +
                 id + "', " + values + ")");
    }

    static AccountRecord Sample(const std::string& id) {
        AccountRecord r;
        r.ID = id;
        r.PW = "a1b2c3d4a1b2c3d4a1b2c3d4a1b2c3d4";
        r.AccessID = "12345";
        r.AccessToken = "tok'en";  // a quote is stored as it is
        r.cert_key = "CERT-1";
        r.login_datetime = "2026-12-12 10:30:00";
        r.auto_login = 1;
        r.mb_idx = 77;
        return r;
    }

    TempProgramFolder folder;
    TestPrompter prompter;
    std::string err;
};

TEST_F(LauncherDbTest, AMissingFileGivesMinusOneWithItsPathAndNoBox) {
    std::filesystem::remove(folder.File("account.mdb"));
    std::filesystem::remove(folder.File("config.mdb"));
    const std::string account = folder.File("account.mdb") + " 파일을 찾을 수 없습니다.";
    const std::string config = folder.File("config.mdb") + " 파일을 찾을 수 없습니다.";

    AccountRecord record = Sample("kept");
    const AccountRecord before = record;
    VersionList list{{"a", "1"}};
    struct Case {
        const char* name;
        std::function<int()> call;
        std::string text;
    };
    const Case cases[] = {
        {"LoadAccount", [&] { return LoadAccount(record, &err); }, account},
        {"SaveAccount", [&] { return SaveAccount(record, &err); }, account},
        {"LoadVersionList", [&] { return LoadVersionList(list, &err); }, config},
        {"SaveDownVersion",
         [&] {
             return SaveDownVersion({"f", "1"}, &err);
         },
         config},
        {"ResetUpdateCheckState", [] { return ResetUpdateCheckState(); }, ""},
        {"GetUpdateCheckState", [] { return GetUpdateCheckState(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        err.clear();
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(err, c.text);
    }
    EXPECT_TRUE(prompter.Boxes().empty());
    EXPECT_EQ(record.ID, before.ID);
    EXPECT_EQ(record.AccessToken, before.AccessToken);
    EXPECT_EQ(list.size(), 1u);
    // The launcher never makes the files itself.
    EXPECT_FALSE(std::filesystem::exists(folder.File("account.mdb")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("config.mdb")));
}

TEST_F(LauncherDbTest, LoadAccountTakesTheLastRowAndLeavesLoginTimeAlone) {
    AccountRecord record;
    record.login_datetime = "mine";
    record.cert_key = "old";
    EXPECT_EQ(LoadAccount(record, &err), -3);  // the installed table is empty
    EXPECT_EQ(record.cert_key, "old");
    EXPECT_TRUE(err.empty());

    AddAccount("aa11", "'bb22', '1', 'T1', '5', 'C1', '0', '2026-01-01 00:00:00'");
    AddAccount("cc33", "'dd44', '2', 'T2', 'x9', 'C2', 'yes', '2026-01-02 00:00:00'");
    EXPECT_EQ(LoadAccount(record, &err), 0);
    EXPECT_EQ(record.ID, "cc33");  // stored form, not decrypted
    EXPECT_EQ(record.PW, "dd44");
    EXPECT_EQ(record.AccessID, "2");
    EXPECT_EQ(record.AccessToken, "T2");
    EXPECT_EQ(record.cert_key, "C2");
    EXPECT_EQ(record.mb_idx, 0);      // not a number
    EXPECT_EQ(record.auto_login, 0);  // likewise
    EXPECT_EQ(record.login_datetime, "mine");
    EXPECT_TRUE(prompter.Boxes().empty());
}

TEST_F(LauncherDbTest, SaveAccountUpdatesAKnownIdAndReplacesTheRowForANewOne) {
    AddAccount("known", "'p', '1', 'T', '1', 'C', '0', '2020-01-01 00:00:00'");
    AddAccount("other", "'p', '1', 'T', '1', 'C', '0', '2020-01-01 00:00:00'");

    // Known ID: its row is updated, login time included, and no row goes.
    EXPECT_EQ(SaveAccount(Sample("known"), &err), -3);
    EXPECT_EQ(
        Rows("account.mdb",
             "SELECT ID, PW, AccessID, AccessToken, mb_idx, cert_key, auto_login,"
             " login_datetime FROM account ORDER BY ID"),
        (std::vector<std::string>{"known|a1b2c3d4a1b2c3d4a1b2c3d4a1b2c3d4|12345|tok'en|77|CERT-1|1|"
                                  "2026-12-12 10:30:00",
                                  "other|p|1|T|1|C|0|2020-01-01 00:00:00"}));

    // New ID: the table holds that account alone, its login time the table's own.
    AccountRecord fresh = Sample("new'one");
    fresh.login_datetime = "not written";
    EXPECT_EQ(SaveAccount(fresh, &err), 0);
    auto rows = Rows("account.mdb",
                     "SELECT ID, AccessToken, mb_idx, auto_login, login_datetime FROM account");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(0, rows[0].rfind('|')), "new'one|tok'en|77|1");
    EXPECT_NE(rows[0].substr(rows[0].rfind('|') + 1), "not written");
    EXPECT_EQ(rows[0].size() - rows[0].rfind('|') - 1, 19u);  // yyyy-mm-dd hh:mm:ss
    EXPECT_TRUE(prompter.Boxes().empty());
}

TEST_F(LauncherDbTest, ARefusedInsertKeepsTheSavedAccount) {
    AddAccount("known", "'p', '1', 'T', '1', 'C', '1', '2020-01-01 00:00:00'");
    Exec("account.mdb",
         "CREATE TRIGGER refuse BEFORE INSERT ON account BEGIN SELECT RAISE(ABORT, 'disk full'); "
         "END");

    EXPECT_EQ(SaveAccount(Sample("new"), &err), -2);
    EXPECT_NE(err.find("disk full"), std::string::npos) << err;
    EXPECT_EQ(Rows("account.mdb", "SELECT ID FROM account"), std::vector<std::string>{"known"});
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_NE(prompter.Texts()[0].find("disk full"), std::string::npos);
}

TEST_F(LauncherDbTest, RefusedQueriesAndOpensShowTheirBoxes) {
    Exec("account.mdb", "DROP TABLE account");
    AccountRecord record;
    EXPECT_EQ(LoadAccount(record, &err), -2);
    EXPECT_EQ(SaveAccount(Sample("x"), &err), -2);
    EXPECT_NE(err.find("account"), std::string::npos) << err;

    Exec("config.mdb", "DROP TABLE update_check");
    EXPECT_EQ(GetUpdateCheckState(), -2);
    EXPECT_EQ(ResetUpdateCheckState(), -2);  // a failed write says nothing here
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{"쿼리전송 실패!", "쿼리전송 실패!", "쿼리전송 실패!"}));

    // A file that is there but cannot be opened as a database: named with what stands there.
    std::filesystem::remove(folder.File("config.mdb"));
    std::filesystem::create_directory(folder.File("config.mdb"));
    VersionList list;
    EXPECT_EQ(LoadVersionList(list, &err), -1);
    EXPECT_EQ(prompter.Texts().back(), "데이터베이스 접속실패!\n" + folder.File("config.mdb") +
                                           "\n(파일 자리에 폴더가 있습니다)");
    EXPECT_EQ(err, folder.File("config.mdb") + ": a folder, not a database file");
}

// Another program holds account.mdb past the connection's wait: the read's box keeps its first
// line and names the cause, the file and what to do, as Zentoba Plus's start does.
TEST_F(LauncherDbTest, AHeldAccountIsNamedUnderTheQueryFailure) {
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=200;NoCreat=1;");
    Database holder;
    ASSERT_EQ(holder.Open(folder.File("account.mdb")), 0);
    holder.Execute("BEGIN EXCLUSIVE");
    AccountRecord record = Sample("kept");
    EXPECT_EQ(LoadAccount(record, &err), -2);
    EXPECT_TRUE(IsFileHeld(std::string_view(err))) << err;
    EXPECT_EQ(record.ID, "kept");
    holder.Execute("COMMIT");
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{
                                    "쿼리전송 실패!\n다른 프로그램이 데이터베이스 파일을 사용하고 "
                                    "있습니다.\n" +
                                    folder.File("account.mdb") +
                                    "\n그 프로그램을 닫은 뒤 Zentoba Launcher를 다시 시작해 "
                                    "주세요."});
}

// What stands beside a database where SQLite keeps its journal, its log and the log's index is
// looked at with it when a call opens it during the run (a sign-in's save, a download's
// version): anything but a regular file there refuses the open, and the box names that file and
// what stands there. Nothing is read or written, and the thing stays.
TEST_F(LauncherDbTest, WhatStandsBesideADatabaseRefusesItsOpenNamed) {
    AddAccount("known", "'p', '1', 'T', '1', 'C', '1', '2020-01-01 00:00:00'");
    for (const char* ending : kDatabaseSideFiles)
        for (const PlantedKind& kind : kPlantedKinds) {
            const std::string side = folder.File("account.mdb") + ending;
            SCOPED_TRACE(side + ": " + kind.name);
            ASSERT_NO_FATAL_FAILURE(kind.plant(side));
            const PlantedKind seen = SeenWithoutFollowing(kind, side);
            const auto planted = std::filesystem::symlink_status(side).type();
            TestPrompter boxes;
            ASSERT_EQ(SaveAccount(Sample("new"), &err), -1);
            EXPECT_EQ(err,
                      side + ": " + seen.what + ", not a file SQLite keeps beside the database");
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"데이터베이스 접속실패!\n" + side +
                                                              "\n(" + seen.stands + ")"});
            EXPECT_EQ(std::filesystem::symlink_status(side).type(), planted);
            std::filesystem::remove_all(side);
        }
    EXPECT_EQ(Rows("account.mdb", "SELECT ID FROM account"), std::vector<std::string>{"known"});
}

// A file put beside account.mdb after the open's look and before SQLite opens it (a link to an
// outside file at its journal, which SQLite refuses to follow) fails the read: the box adds that
// file and what stands there to "쿼리전송 실패!", and an ERROR line names it with the driver's
// words. The outside file is left as it was.
TEST_F(LauncherDbTest, AFileBesideTheDatabaseThatFailsTheReadIsNamedUnderItsBox) {
    AddAccount("known", "'p', '1', 'T', '1', 'C', '1', '2020-01-01 00:00:00'");
    ScopedLogLevel errors('e');
    const std::string account = folder.File("account.mdb");
    const std::string journal = account + "-journal";
    const std::string outside = folder.Path() + "-outside.txt";
    TempProgramFolder::WriteFile(outside, "the owner's own bytes\n");
    SetDatabaseConnectProbe([&](const std::string& path) {
        if (path == account) std::filesystem::create_symlink(outside, journal);
    });
    AccountRecord record = Sample("kept");
    EXPECT_EQ(LoadAccount(record, &err), -2);
    SetDatabaseConnectProbe({});
    EXPECT_EQ(record.ID, "kept");
    EXPECT_EQ(err.rfind("[14] ", 0), 0u) << err;
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"쿼리전송 실패!\n" + journal +
                                                         "\n(파일 자리에 링크가 있습니다)"});
    EXPECT_NE(folder.ReadLog().find("[Debug][Launcher] " + account + " query failed: " + err +
                                    "; " + journal + " cannot be read (a link)"),
              std::string::npos)
        << folder.ReadLog();
    EXPECT_EQ(TempProgramFolder::ReadFile(outside), "the owner's own bytes\n");
    std::filesystem::remove(journal);
    std::filesystem::remove(outside);
}

TEST_F(LauncherDbTest, VersionRowsAreListedAndDownloadVersionsRecorded) {
    VersionList list;
    EXPECT_EQ(LoadVersionList(list, &err), -3);
    EXPECT_TRUE(list.empty());

    EXPECT_EQ(SaveDownVersion({"zentoba-plus", "1.58.0"}, &err), 0);
    EXPECT_EQ(Rows("config.mdb", "SELECT file_nm, cur_ver, down_ver, runnable FROM versions"),
              std::vector<std::string>{"zentoba-plus||1.58.0|0"});

    Exec("config.mdb", "UPDATE versions SET cur_ver = '1.57.0'");
    EXPECT_EQ(SaveDownVersion({"zentoba-plus", "1.59.0"}, &err), -3);
    EXPECT_EQ(SaveDownVersion({"res/logo.png", "1.58.0"}, &err), 0);
    EXPECT_EQ(Rows("config.mdb", "SELECT file_nm, cur_ver, down_ver FROM versions ORDER BY 1"),
              (std::vector<std::string>{"res/logo.png||1.58.0", "zentoba-plus|1.57.0|1.59.0"}));

    // The list grows with every call: what it held stays.
    EXPECT_EQ(LoadVersionList(list, &err), 0);
    EXPECT_EQ(LoadVersionList(list, &err), 0);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].file_name, list[2].file_name);
    for (const VersionEntry& e : list)
        EXPECT_EQ(e.version, e.file_name == "zentoba-plus" ? "1.57.0" : "");
    EXPECT_TRUE(prompter.Boxes().empty());
}

TEST_F(LauncherDbTest, UpdateCheckStateIsReadAndReset) {
    EXPECT_EQ(GetUpdateCheckState(), 0);  // as installed
    Exec("config.mdb", "UPDATE update_check SET state = 1");
    EXPECT_EQ(GetUpdateCheckState(), 1);
    EXPECT_EQ(ResetUpdateCheckState(), 0);
    EXPECT_EQ(GetUpdateCheckState(), 0);

    Exec("config.mdb", "INSERT INTO update_check (state) VALUES (3)");
    EXPECT_EQ(GetUpdateCheckState(), 3);  // the last row's number as it stands
    EXPECT_EQ(ResetUpdateCheckState(), 0);
    EXPECT_EQ(Rows("config.mdb", "SELECT state FROM update_check"),
              (std::vector<std::string>{"0", "0"}));
    Exec("config.mdb", "DELETE FROM update_check");
    EXPECT_EQ(GetUpdateCheckState(), 0);
    EXPECT_TRUE(prompter.Boxes().empty());
}

}  // namespace
}  // namespace launcher

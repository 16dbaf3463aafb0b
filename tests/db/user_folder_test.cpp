#include "db/user_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/log.h"
#include "db/database.h"
#include "db/qv_db_update.h"
#include "db_test_support.h"
#include "os/profile.h"
#include "support/fake_clock.h"
#include "support/order_database_155.h"
#include "support/planted_files.h"
#include "support/sqlite_journal.h"
#include "support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr char kKey[] = "3f9a0c11be52d7e8a4c6f0b1d2e3f405";

class UserFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { SetLogLevel('i'); }
    void TearDown() override { SetLogLevel(0); }

    std::string UserFile(const std::string& name) const {
        return folder.File(std::string("user/{") + kKey + "}/" + name);
    }
    std::string StoredVersion() const {
        return GetPrivateProfileString("INFO", "version", "<none>",
                                       folder.File("Zentoba_config.ini"));
    }
    void SetStoredVersion(const std::string& version) const {
        WritePrivateProfileString("INFO", "version", version, folder.File("Zentoba_config.ini"));
    }
    // A user folder holding an order database of the 1.55 layout.
    void MakeOldUserFolder() const {
        fs::create_directories(UserFile(""));
        BuildFromFixture(UserFile("QV.mdb"), "qv_155.sql");
        fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
    }
    // The log's lines without their time: "INFO    message".
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::string log = folder.ReadLog();
        for (size_t pos = 0, end; (end = log.find('\n', pos)) != std::string::npos; pos = end + 1)
            lines.push_back(log.substr(pos, 8) + log.substr(pos + 28, end - pos - 28));
        return lines;
    }

    FakeClock clock;  // 2026-12-12
    TempProgramFolder folder;
    std::string version;
};

TEST_F(UserFolderTest, NewUserGetsTheTemplatesAndTheCurrentVersion) {
    UserFolderCheck check = CheckUserFolder(kKey, version);
    EXPECT_TRUE(check.go_on);
    EXPECT_EQ(version, "");
    EXPECT_EQ(TempProgramFolder::ReadFile(UserFile("QV.mdb")),
              TempProgramFolder::ReadFile(folder.File("data/QV.mdb")));
    EXPECT_EQ(TempProgramFolder::ReadFile(UserFile("QVST.mdb")),
              TempProgramFolder::ReadFile(folder.File("data/QVST.mdb")));
    EXPECT_EQ(StoredVersion(), "v1.57");
    EXPECT_EQ(folder.ReadLog(), "");
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The user folders hold the customers' phones and addresses and the agencies' passwords and
// keys: none of it is for the machine's other users, whatever the umask says.
TEST_F(UserFolderTest, AFreshUserFolderItsDatabasesAndTheLogsAreTheOwnersAlone) {
    const mode_t previous = ::umask(022);
    ASSERT_TRUE(CheckUserFolder(kKey, version).go_on);
    LogPrint('i', "one line");
    ::umask(previous);

    EXPECT_EQ(Mode(folder.File("user")), 0700u);
    EXPECT_EQ(Mode(UserFile("")), 0700u);
    EXPECT_EQ(Mode(UserFile("QV.mdb")), 0600u);
    EXPECT_EQ(Mode(UserFile("QVST.mdb")), 0600u);
    const std::string log = folder.LogPath();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(Mode(log), 0600u);
    EXPECT_EQ(Mode(fs::path(log).parent_path()), 0700u);                // month
    EXPECT_EQ(Mode(fs::path(log).parent_path().parent_path()), 0700u);  // year
    EXPECT_EQ(Mode(folder.File("logs")), 0700u);
}

TEST_F(UserFolderTest, WhatEarlierVersionsLeftReadableIsTightenedAtStartUp) {
    const std::string other = folder.File("user/{0a1b2c}");
    fs::create_directories(UserFile(""));
    fs::create_directories(other);
    const std::vector<std::string> files = {UserFile("QV.mdb"), UserFile("QVST.mdb"),
                                            UserFile("QV_backup_2026-12-01_1.mdb"),
                                            other + "/QV.mdb", folder.File("info")};
    for (const std::string& file : files) TempProgramFolder::WriteFile(file, "data");
    fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"),
                  fs::copy_options::overwrite_existing);
    fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV.mdb"),
                  fs::copy_options::overwrite_existing);
    for (const std::string& file : files) ::chmod(file.c_str(), 0644);
    // The account and the settings with every host's keys, as an older install left them.
    const std::vector<std::string> kept = {folder.File("account.mdb"),
                                           folder.File("Zentoba_settings.ini")};
    for (const std::string& file : kept) ::chmod(file.c_str(), 0644);
    for (const std::string& dir : {folder.File("user"), UserFile(""), other})
        ::chmod(dir.c_str(), 0755);
    // A link is never followed: what it points at keeps its mode.
    const std::string elsewhere = folder.File("elsewhere.txt");
    TempProgramFolder::WriteFile(elsewhere, "not ours to change");
    ::chmod(elsewhere.c_str(), 0644);
    fs::create_symlink(elsewhere, UserFile("link.mdb"));
    SetStoredVersion(kDbVersion);

    ASSERT_TRUE(CheckUserFolder(kKey, version).go_on);
    for (const std::string& dir : {folder.File("user"), UserFile(""), other})
        EXPECT_EQ(Mode(dir), 0700u) << dir;
    for (const std::string& file : files) EXPECT_EQ(Mode(file), 0600u) << file;
    for (const std::string& file : kept) EXPECT_EQ(Mode(file), 0600u) << file;
    EXPECT_EQ(Mode(elsewhere), 0644u);
    EXPECT_EQ(folder.ReadLog(), "");
}

TEST_F(UserFolderTest, OldOrderDatabaseIsMigratedWithABackup) {
    for (const char* stored : {"<missing>", "v1.55"}) {
        SCOPED_TRACE(stored);
        TempProgramFolder own;  // ZENTOBA_HOME names it while it lives
        std::string backup =
            own.File(std::string("user/{") + kKey + "}/QV_backup_2026-12-12_1.mdb");
        std::string qv = own.File(std::string("user/{") + kKey + "}/QV.mdb");
        fs::create_directories(fs::path(qv).parent_path());
        BuildFromFixture(qv, "qv_155.sql");
        std::string oldBytes = TempProgramFolder::ReadFile(qv);
        if (std::string(stored) != "<missing>")
            WritePrivateProfileString("INFO", "version", stored, own.File("Zentoba_config.ini"));

        std::string v;
        UserFolderCheck check = CheckUserFolder(kKey, v);
        EXPECT_TRUE(check.go_on);
        EXPECT_EQ(TempProgramFolder::ReadFile(backup), oldBytes);
        EXPECT_EQ(SqliteExec(qv, "SELECT count(*) FROM pragma_table_info('s_order')"), "47\n");
        // The old orders come marked printed: none comes out of the printer again.
        EXPECT_EQ(SqliteExec(qv,
                             "SELECT order_id, app_order_id, store_memo, adm_coupon_amount, "
                             "quote(adm_coupon_amount2), set_data, print_done FROM s_order "
                             "ORDER BY 1"),
                  "5|A-100|맛있게 해주세요|500|NULL|1|1\n9|A-101|don't ring||NULL|0|1\n");
        EXPECT_EQ(SqliteExec(qv, "SELECT dlvy_id, order_id, agc_code, rider_nm FROM s_delivery"),
                  "3|9|바로고강남|김기사\n");
        // New rows go on after the copied ids.
        EXPECT_EQ(SqliteExec(qv,
                             "INSERT INTO s_order (app_nm) VALUES ('x'); "
                             "SELECT max(order_id) FROM s_order"),
                  "10\n");
        EXPECT_EQ(GetPrivateProfileString("INFO", "version", "", own.File("Zentoba_config.ini")),
                  "v1.57");

        std::vector<std::string> lines;
        std::string log = own.ReadLog();
        for (size_t pos = 0, end; (end = log.find('\n', pos)) != std::string::npos; pos = end + 1)
            lines.push_back(log.substr(pos, 8) + log.substr(pos + 28, end - pos - 28));
        std::string previous = std::string(stored) == "<missing>" ? "" : stored;
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "INFO    [DB_update] now_version v1.57",
                             "INFO    [DB_update] previous_version " + previous,
                             "INFO    [DB_update] check_version 155",
                             "INFO    [DB_update] update Ready. ",
                             "INFO    [DB_update] 1.57 version update start!",
                             "INFO    [DB_update] Database version 1.57 update was successful!",
                             "INFO    [DB_update] update finish. ",
                         }));
    }
}

TEST_F(UserFolderTest, OtherVersionsAreRewrittenWithoutMigration) {
    MakeOldUserFolder();
    const std::string orders = "SELECT * FROM s_order ORDER BY order_id";
    const std::string oldOrders = SqliteExec(UserFile("QV.mdb"), orders);
    SetStoredVersion("v1.56");
    EXPECT_TRUE(CheckUserFolder(kKey, version).go_on);
    EXPECT_EQ(version, "v1.56");
    EXPECT_EQ(StoredVersion(), "v1.57");
    // Not migrated: the same orders in the same file, which only gained the print mark.
    std::string marked;
    for (std::size_t at = 0, end; (end = oldOrders.find('\n', at)) != std::string::npos;
         at = end + 1)
        marked += oldOrders.substr(at, end - at) + "|1\n";
    EXPECT_EQ(SqliteExec(UserFile("QV.mdb"), orders), marked);
    EXPECT_FALSE(fs::exists(UserFile("QV_backup_2026-12-12_1.mdb")));
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"INFO    [DB_update] now_version v1.57",
                                        "INFO    [DB_update] previous_version v1.56",
                                        "INFO    [DB_update] check_version 156",
                                        "INFO    [DB_update] print_done added, every order "
                                        "marked printed"}));

    // The current version: nothing is migrated, written or logged.
    std::string versionFile = TempProgramFolder::ReadFile(folder.File("Zentoba_config.ini"));
    fs::remove(folder.LogPath());
    EXPECT_TRUE(CheckUserFolder(kKey, version).go_on);
    EXPECT_EQ(version, "v1.57");
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("Zentoba_config.ini")), versionFile);
    EXPECT_EQ(folder.ReadLog(), "");
}

// A database of the current layout from before orders recorded a finished print: every order in
// it is marked printed, so the first start after the update prints nothing again; orders
// stored from then on start unprinted. Only once, whatever the shared version file says.
TEST_F(UserFolderTest, AnOrderDatabaseWithoutThePrintMarkGetsItWithEveryOrderPrinted) {
    fs::create_directories(UserFile(""));
    fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV.mdb"));
    fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
    SqliteExec(
        UserFile("QV.mdb"),
        "ALTER TABLE s_order DROP COLUMN print_done; "
        "INSERT INTO s_order (app_nm, app_order_id, order_status, print_state) VALUES "
        "('Zentoba', 'A-1', 'M', 1), ('Zentoba', 'A-2', 'M', 0), ('Zentoba', 'A-3', 'E', 3)");
    SetStoredVersion("v1.57");

    EXPECT_TRUE(CheckUserFolder(kKey, version).go_on);
    EXPECT_EQ(SqliteExec(UserFile("QV.mdb"), "SELECT app_order_id, print_done FROM s_order"),
              "A-1|1\nA-2|1\nA-3|1\n");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "INFO    [DB_update] print_done added, every order marked printed"}));
    EXPECT_EQ(SqliteExec(UserFile("QV.mdb"),
                         "INSERT INTO s_order (app_nm, app_order_id) VALUES ('Zentoba', 'A-4'); "
                         "SELECT print_done FROM s_order WHERE app_order_id = 'A-4'"),
              "0\n");

    // The next start finds the column and touches nothing.
    fs::remove(folder.LogPath());
    const std::string bytes = TempProgramFolder::ReadFile(UserFile("QV.mdb"));
    EXPECT_TRUE(CheckUserFolder(kKey, version).go_on);
    EXPECT_EQ(TempProgramFolder::ReadFile(UserFile("QV.mdb")), bytes);
    EXPECT_EQ(folder.ReadLog(), "");

    // A file that is no database cannot take the column: start-up ends before any order is lost,
    // and names the file as damaged rather than the update as failed.
    TempProgramFolder::WriteFile(UserFile("QV.mdb"), "no database at all, only text");
    UserFolderCheck check = CheckUserFolder(kKey, version);
    EXPECT_FALSE(check.go_on);
    EXPECT_EQ(check.exit_code, 18);
    EXPECT_EQ(check.message.rfind("데이터베이스 파일이 손상되어 읽을 수 없습니다.\n", 0), 0u);
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ERROR   [DB_check] " + UserFile("QV.mdb") + " is damaged: [26] ", 0),
              0u)
        << lines[0];
}

TEST_F(UserFolderTest, SecondMigrationOfTheDayTakesTheNextBackupName) {
    MakeOldUserFolder();
    TempProgramFolder::WriteFile(UserFile("QV_backup_2026-12-12_1.mdb"), "earlier backup");
    EXPECT_TRUE(CheckUserFolder(kKey, version).go_on);
    EXPECT_EQ(TempProgramFolder::ReadFile(UserFile("QV_backup_2026-12-12_1.mdb")),
              "earlier backup");
    EXPECT_EQ(SqliteExec(UserFile("QV_backup_2026-12-12_2.mdb"), "SELECT count(*) FROM s_order"),
              "2\n");
}

// What the tests plant beside a backup name, the outside file they may lead to, and how each
// is read back without opening a FIFO or following a link.
class BackupNameTest : public UserFolderTest {
  protected:
    void SetUp() override {
        UserFolderTest::SetUp();
        TempProgramFolder::WriteFile(outside, outsideBytes);
        fs::permissions(outside,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    void TearDown() override {
        SetDatabaseConnectProbe(nullptr);
        fs::remove(outside);
        UserFolderTest::TearDown();
    }
    // A user folder of the 1.55 layout with the shop's orders; the version says so.
    void MakeShopFolder() {
        fs::remove_all(folder.File("user"));
        fs::create_directories(UserFile(""));
        ASSERT_NO_FATAL_FAILURE(MakeOrderDatabase155(UserFile("QV.mdb")));
        fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
        SetStoredVersion("v1.55");
        fs::remove(folder.LogPath());
    }
    static std::string Planted(const std::string& at) {
        const fs::file_status status = fs::symlink_status(at);
        if (fs::is_symlink(status)) return "a link to " + fs::read_symlink(at).string();
        if (fs::is_fifo(status)) return "a FIFO";
        return TempProgramFolder::ReadFile(at);
    }
    void ExpectOutsideKept() const {
        EXPECT_EQ(TempProgramFolder::ReadFile(outside), outsideBytes);
        EXPECT_EQ(fs::status(outside).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    static bool Stands(const std::string& path) {
        return fs::symlink_status(path).type() != fs::file_type::not_found;
    }

    const std::string outside = folder.Path() + "-outside.txt";
    const std::string outsideBytes = std::string(71, 'o');
    const std::string first = UserFile("QV_backup_2026-12-12_1.mdb");
    const std::string second = UserFile("QV_backup_2026-12-12_2.mdb");
};

// The first free backup name of the day has something beside it where SQLite keeps its files (a
// hot journal naming an outside file or the backup to be, a link to an outside file or to
// nothing, a hard link to an outside file): the migration passes over that name as over a taken
// one, and the ATTACH never hands SQLite what stands there. The shop's orders are in QV.mdb,
// the backup holds the old file's bytes, and the planted file and the outside file are as they
// were.
TEST_F(BackupNameTest, AMigrationPassesOverABackupNameWithSomethingBesideIt) {
    const struct {
        const char* name;
        std::string at;
        std::function<void(const std::string& at)> plant;
    } cases[] = {
        {"a hot journal naming an outside file", first + "-journal",
         [&](const std::string& at) {
             TempProgramFolder::WriteFile(at, HotJournalNaming(UserFile("QV.mdb"), outside));
         }},
        {"a hot journal naming the backup to be", first + "-journal",
         [&](const std::string& at) {
             TempProgramFolder::WriteFile(at, HotJournalNaming(UserFile("QV.mdb"), first));
         }},
        {"a link to an outside file at the log", first + "-wal",
         [&](const std::string& at) { fs::create_symlink(outside, at); }},
        {"a hard link to an outside file at the index", first + "-shm",
         [&](const std::string& at) { fs::create_hard_link(outside, at); }},
        {"a link to nothing at the journal", first + "-journal",
         [&](const std::string& at) { fs::create_symlink(folder.File("nowhere"), at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeShopFolder());
        const std::string shop = ShopRows(UserFile("QV.mdb"));
        const std::string shopBytes = TempProgramFolder::ReadFile(UserFile("QV.mdb"));
        c.plant(c.at);
        const std::string planted = Planted(c.at);

        EXPECT_TRUE(CheckUserFolder(kKey, version).go_on) << folder.ReadLog();
        EXPECT_FALSE(Stands(first));
        EXPECT_TRUE(TempProgramFolder::ReadFile(second) == shopBytes) << "the backup";
        EXPECT_EQ(ShopRows(UserFile("QV.mdb")), shop);
        EXPECT_EQ(
            SqliteExec(UserFile("QV.mdb"), "SELECT count(*) FROM s_order WHERE print_done = 1"),
            "3\n");
        EXPECT_EQ(StoredVersion(), "v1.57");
        EXPECT_EQ(Planted(c.at), planted);
        ExpectOutsideKept();
    }
}

// Something put beside the backup after its name was taken and before the data copy's ATTACH
// (at the test's probe, as the copy connects to the new QV.mdb): a hot journal naming an outside
// file or the backup itself (SQLite would delete it after its rollback: the shop's orders), a
// link to an outside file, a FIFO nobody writes (SQLite would wait on it for good). The look
// before the ATTACH refuses it: the start ends as for any refused file of the start, the box and
// the ERROR line naming the side file, 18; the backup is QV.mdb again, and the version stays.
// The next start passes over that backup name and migrates the shop's orders; the planted file
// and the outside file are as they were throughout.
TEST_F(BackupNameTest, WhatIsPutBesideTheBackupBeforeItsAttachIsRefusedAndTheOrdersPutBack) {
    const std::string named = "파일 자리에 다른 파일을 가리키는 저널이 있습니다: ";
    const std::string namedLogged = "a journal naming another file for SQLite to open and delete: ";
    const struct {
        const char* name;
        std::string at;
        std::function<void(const std::string& at)> plant;
        std::string stands, what;
    } cases[] = {
        {"a hot journal naming an outside file", first + "-journal",
         [&](const std::string& at) {
             TempProgramFolder::WriteFile(at, HotJournalNaming(first, outside));
         },
         named + outside, namedLogged + outside},
        {"a hot journal naming the backup itself", first + "-journal",
         [&](const std::string& at) {
             TempProgramFolder::WriteFile(at, HotJournalNaming(first, first));
         },
         named + first, namedLogged + first},
        {"a link to an outside file at the log", first + "-wal",
         [&](const std::string& at) { fs::create_symlink(outside, at); },
         "파일 자리에 링크가 있습니다", "a link"},
        // Last: without the look it holds the test.
        {"a FIFO at the journal", first + "-journal", PlantFifo,
         "파일 자리에 FIFO(이름 있는 파이프)가 있습니다", "a FIFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeShopFolder());
        const std::string qv = UserFile("QV.mdb");
        const std::string shop = ShopRows(qv);
        const std::string shopBytes = TempProgramFolder::ReadFile(qv);
        bool put = false;
        SetDatabaseConnectProbe([&](const std::string& path) {
            if (put || path != qv || !Stands(first)) return;
            c.plant(c.at);
            put = true;
        });
        const UserFolderCheck check = CheckUserFolder(kKey, version);
        SetDatabaseConnectProbe(nullptr);
        ASSERT_TRUE(put);
        const std::string planted = Planted(c.at);

        EXPECT_FALSE(check.go_on);
        EXPECT_EQ(check.exit_code, 18);
        EXPECT_EQ(check.message, "프로그램 폴더의 파일을 읽을 수 없습니다.\n" + c.at + "\n(" +
                                     c.stands +
                                     ")\n그 자리에 있는 것을 확인해 올바른 파일로 바꾼 뒤 Zentoba "
                                     "Plus를 다시 시작해 주세요.");
        const std::vector<std::string> lines = LogLines();
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
                  (std::vector<std::string>{
                      "ERROR   [DB_update][QV_DB_Data_copy] Database version 1.57 update failed!",
                      "INFO    [DB_update] " + first + " put back as " + qv +
                          ": the next start migrates it again",
                      "ERROR   DB_update update Failed!",
                      "ERROR   [StartFiles] " + c.at + " cannot be read (" + c.what +
                          "): nothing of it is read or waited for"}));
        EXPECT_TRUE(TempProgramFolder::ReadFile(qv) == shopBytes) << "the shop's QV.mdb";
        EXPECT_FALSE(Stands(first));
        EXPECT_EQ(StoredVersion(), "v1.55");
        ExpectOutsideKept();

        fs::remove(folder.LogPath());
        ASSERT_TRUE(CheckUserFolder(kKey, version).go_on) << folder.ReadLog();
        EXPECT_TRUE(TempProgramFolder::ReadFile(second) == shopBytes) << "the backup";
        EXPECT_EQ(ShopRows(qv), shop);
        EXPECT_EQ(StoredVersion(), "v1.57");
        EXPECT_EQ(Planted(c.at), planted);
        ExpectOutsideKept();
        fs::remove(c.at);
    }
}

// A migration that fails ends the start with its box and leaves the version for the next start.
// A step after the backup's rename puts the backup back as QV.mdb first, whatever the step had
// made of QV.mdb, so the next start, once what failed is mended, migrates the shop's own orders
// (not the template left behind, which it would back up and copy nothing from).
TEST_F(UserFolderTest, FailedMigrationEndsStartUpAndTheNextStartMigratesTheShopsOrders) {
    const std::string qv = UserFile("QV.mdb");
    const std::string putBack = "INFO    [DB_update] " + UserFile("QV_backup_2026-12-12_1.mdb") +
                                " put back as " + qv + ": the next start migrates it again";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> mend;
        std::vector<std::string> lastLines;
    } cases[] = {
        {"all 100 backup names taken",
         [&] {
             for (int n = 1; n <= 100; ++n)
                 TempProgramFolder::WriteFile(
                     UserFile("QV_backup_2026-12-12_" + std::to_string(n) + ".mdb"), "x");
         },
         [&] { fs::remove(UserFile("QV_backup_2026-12-12_100.mdb")); },
         {"ERROR   [DB_update][QV_BackupDBFile] Database version 1.57 update failed!"}},
        {"order template missing",
         [&] { fs::remove(folder.File("data/QV.mdb")); },
         [&] {
             fs::copy_file(std::string(std::getenv("ZENTOBA_BUILD_PROGRAM_DIR")) + "/data/QV.mdb",
                           folder.File("data/QV.mdb"));
         },
         {"ERROR   [DB_update][QV_CopyDBFiles] Database version 1.57 update failed!", putBack}},
        {"old database without delivery table",
         [&] { SqliteExec(qv, "ALTER TABLE s_delivery RENAME TO s_delivery_kept"); },
         [&] { SqliteExec(qv, "ALTER TABLE s_delivery_kept RENAME TO s_delivery"); },
         {"ERROR   [DB_update][QV_DB_Data_copy] [1] [SQLite]no such table: qv_backup.s_delivery "
          "(1)",
          "ERROR   [DB_update][QV_DB_Data_copy] Database version 1.57 update failed!", putBack}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.File("user"));
        fs::create_directories(folder.File("user"));
        fs::remove(folder.File("data/QV.mdb"));
        fs::copy_file(std::string(std::getenv("ZENTOBA_BUILD_PROGRAM_DIR")) + "/data/QV.mdb",
                      folder.File("data/QV.mdb"));
        fs::remove(folder.LogPath());
        fs::remove(folder.File("Zentoba_config.ini"));
        fs::create_directories(UserFile(""));
        ASSERT_NO_FATAL_FAILURE(MakeOrderDatabase155(qv));
        fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
        const std::string shop = ShopRows(qv);
        c.prepare();
        const std::string shopBytes = TempProgramFolder::ReadFile(qv);

        UserFolderCheck check = CheckUserFolder(kKey, version);
        EXPECT_FALSE(check.go_on);
        EXPECT_EQ(check.exit_code, 18);
        EXPECT_EQ(check.message, "데이터베이스 업데이트를 실패했습니다.");
        EXPECT_EQ(StoredVersion(), "<none>");
        EXPECT_TRUE(TempProgramFolder::ReadFile(qv) == shopBytes) << "the shop's QV.mdb";
        for (const auto& entry : fs::directory_iterator(UserFile("")))
            EXPECT_FALSE(entry.path().filename().string().starts_with("QV_backup_") &&
                         TempProgramFolder::ReadFile(entry.path()) == shopBytes)
                << "the shop's orders stranded in " << entry.path();
        std::vector<std::string> lines = LogLines();
        std::vector<std::string> last = c.lastLines;
        last.push_back("ERROR   DB_update update Failed!");
        ASSERT_GE(lines.size(), last.size());
        EXPECT_EQ(
            std::vector<std::string>(lines.end() - static_cast<long>(last.size()), lines.end()),
            last);

        c.mend();
        fs::remove(folder.LogPath());
        EXPECT_TRUE(CheckUserFolder(kKey, version).go_on);
        EXPECT_EQ(ShopRows(qv), shop);
        EXPECT_EQ(SqliteExec(qv, "SELECT count(*) FROM s_order WHERE print_done = 1"), "3\n");
        EXPECT_EQ(StoredVersion(), "v1.57");
        EXPECT_EQ(LogLines().back(), "INFO    [DB_update] update finish. ");
    }
}

TEST_F(UserFolderTest, MigrationStepsRefuseWhatTheyCannotUse) {
    QvDbUpdate update;
    update.SetDbUpdateUserKey(kKey);
    std::string backup;
    EXPECT_EQ(update.QV_BackupDBFile(backup), 0);  // no QV.mdb to back up
    EXPECT_EQ(update.QV_DB_Data_copy(""), 0);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"ERROR   DB File Name Empty!"}));
    // A backup that is not there is never created by the copy.
    fs::create_directories(UserFile(""));
    fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV.mdb"));
    EXPECT_EQ(update.QV_DB_Data_copy(UserFile("QV_backup_2026-12-12_1.mdb")), 0);
    EXPECT_FALSE(fs::exists(UserFile("QV_backup_2026-12-12_1.mdb")));
    EXPECT_FALSE(update.RefusedLook().Refused());
    // Something beside the new QV.mdb where SQLite keeps its log: the copy connects to neither
    // and names it for the start's box.
    fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV_backup_2026-12-12_1.mdb"));
    ASSERT_NO_FATAL_FAILURE(PlantFifo(UserFile("QV.mdb-wal")));
    EXPECT_EQ(update.QV_DB_Data_copy(UserFile("QV_backup_2026-12-12_1.mdb")), 0);
    EXPECT_EQ(update.RefusedLook().path, UserFile("QV.mdb-wal"));
    EXPECT_EQ(update.RefusedLook().What(), "a FIFO");
    EXPECT_EQ(LogLines().back(), "ERROR   [DB_update][QV_DB_Data_copy] " + UserFile("QV.mdb-wal") +
                                     ": a FIFO, not a file SQLite keeps beside the database");

    QvDbUpdate noKey;
    noKey.SetDbUpdateUserKey("..");
    EXPECT_EQ(noKey.QV_CopyDBFiles(), 0);
    EXPECT_EQ(CreateUserFolder(".."), 0);
    EXPECT_EQ(CopyTemplateDatabases("", "qv", "qvst"), 0);
}

TEST(UserFolderEndTest, StartUpEndsWithoutAFolderToRunOn) {
    enum Prepare { kNothing, kNoUserFolder, kNoTemplate };
    struct Case {
        const char* name;
        std::string key;
        Prepare prepare;
        const char* logText;
        const char* boxHead;  // the box says what failed, then where and why
    } cases[] = {
        {"no account row", "", kNothing, "User Key Invalid!",
         "로그인된 계정이 없습니다.\nZentoba Launcher에서 로그인한 뒤 실행해 주세요."},
        {"key is no hex", "../../etc", kNothing, "User Key Invalid!",
         "로그인된 계정 정보가 올바르지 않습니다.\nZentoba Launcher에서 다시 로그인해 주세요."},
        {"user folder missing", kKey, kNoUserFolder, "Create Folder Failed!",
         "사용자 폴더를 만들 수 없습니다.\n"},
        {"template missing", kKey, kNoTemplate, "Copy File Failed!",
         "주문 데이터베이스를 만들 수 없습니다.\n"},
    };
    SetLogLevel('i');
    for (const auto& c : cases) {
        TempProgramFolder folder;  // each case on a program folder of its own
        if (c.prepare == kNoUserFolder) fs::remove_all(folder.File("user"));
        if (c.prepare == kNoTemplate) fs::remove(folder.File("data/QVST.mdb"));
        std::string version;
        UserFolderCheck check = CheckUserFolder(c.key, version);
        EXPECT_FALSE(check.go_on) << c.name;
        EXPECT_EQ(check.exit_code, 18) << c.name;
        EXPECT_EQ(check.message.rfind(c.boxHead, 0), 0u) << c.name << check.message;
        std::string log = folder.ReadLog();
        EXPECT_EQ(log.rfind("ERROR   ", 0), 0u) << c.name << log;
        EXPECT_NE(log.find(c.logText), std::string::npos) << c.name << log;
        EXPECT_EQ(
            GetPrivateProfileString("INFO", "version", "<none>", folder.File("Zentoba_config.ini")),
            "<none>")
            << c.name;
        EXPECT_FALSE(fs::exists(folder.File("user/{}"))) << c.name;
        EXPECT_FALSE(fs::exists(folder.File("etc"))) << c.name;
    }
    SetLogLevel(0);
}

}  // namespace

namespace {

// An order database as a damaged disk or a bad copy leaves it: the template's bytes with the
// schema page overwritten, bytes that were never a database, or nothing at all.
std::string DamagedCopy(const std::string& intact, const std::string& kind) {
    std::string bytes = TempProgramFolder::ReadFile(intact);
    if (kind == "empty file") return "";
    if (kind == "not a database") return std::string(8192, '\x5a');
    if (kind == "malformed schema") bytes.replace(100, 8, "\x0d\xff\xff\xff\xff\xff\xff\xff", 8);
    return bytes;
}

}  // namespace

// A damaged order database is named as such, whatever version the folder says it has: it is
// neither migrated nor backed up nor given a column, and the box tells where it is and what to
// do. A readable file whose migration fails keeps the update box (the start-up tests).
// Another program in a transaction on QV.mdb for the whole of the start's wait: the start ends
// with the update's box followed by the cause, the held file and what to do; the file is left
// as it was, without a backup or a migration, and the version stays for the next start.
TEST_F(UserFolderTest, AnOrderDatabaseAnotherProgramHoldsIsNamedInTheBox) {
    // The start's wait for the file, shortened for the test.
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=200;NoCreat=1;");
    const std::string qv = UserFile("QV.mdb");
    const std::string box =
        "데이터베이스 업데이트를 실패했습니다.\n다른 프로그램이 데이터베이스 "
        "파일을 사용하고 있습니다.\n" +
        qv + "\n그 프로그램을 닫은 뒤 Zentoba Plus를 다시 시작해 주세요.";
    for (const char* stored : {kDbVersion, "v1.55"}) {
        SCOPED_TRACE(stored);
        fs::remove_all(folder.File("user"));
        fs::create_directories(folder.File("user"));
        fs::remove(folder.LogPath());
        MakeOldUserFolder();
        SetStoredVersion(stored);
        Database other;
        ASSERT_EQ(other.Open(qv), 0);
        other.Execute("BEGIN EXCLUSIVE");

        UserFolderCheck check = CheckUserFolder(kKey, version);
        EXPECT_FALSE(check.go_on);
        EXPECT_EQ(check.exit_code, 18);
        EXPECT_EQ(check.message, box);
        EXPECT_EQ(StoredVersion(), stored);
        EXPECT_FALSE(fs::exists(UserFile("QV_backup_2026-12-12_1.mdb")));
        const std::vector<std::string> lines = LogLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "ERROR   [DB_check] " + qv +
                                    " is held by another program: [5] [SQLite]database is "
                                    "locked (5)");
        other.Execute("COMMIT");
    }

    // Held only from the print mark's step on: the step names the file all the same.
    Database other;
    ASSERT_EQ(other.Open(qv), 0);
    other.Execute("BEGIN EXCLUSIVE");
    QvDbUpdate update;
    update.SetDbUpdateUserKey(kKey);
    EXPECT_EQ(update.QV_AddPrintDone(), 0);
    EXPECT_EQ(update.HeldFile(), qv);
    EXPECT_EQ(update.HeldCause(), "[5] [SQLite]database is locked (5)");
}

// A read of the start that failed ends it with the update's box followed by its cause: a file
// held by another program in the start-up check's own words (whatever extended code the driver
// gave), any other failure with the file and the database's text.
TEST_F(UserFolderTest, AFailedReadOfTheStartNamesItsFileAndCause) {
    const std::string qvst = UserFile("QVST.mdb");
    const std::string held =
        "데이터베이스 업데이트를 실패했습니다.\n다른 프로그램이 데이터베이스 "
        "파일을 사용하고 있습니다.\n" +
        qvst + "\n그 프로그램을 닫은 뒤 Zentoba Plus를 다시 시작해 주세요.";
    const struct {
        const char* cause;
        std::string box;
        std::string log;
    } cases[] = {
        {"[5] [SQLite]database is locked (5)", held, " is held by another program: "},
        {"[517] [SQLite]database is locked (517)", held, " is held by another program: "},
        {"[1] [SQLite]no such table: s_prt (1)",
         "데이터베이스 업데이트를 실패했습니다.\n데이터베이스 파일을 읽을 수 없습니다.\n" + qvst +
             "\n([1] [SQLite]no such table: s_prt (1))\n파일과 디스크를 확인한 뒤 Zentoba Plus를 "
             "다시 시작해 주세요.",
         " could not be read: "},
        {"[-4]",
         "데이터베이스 업데이트를 실패했습니다.\n데이터베이스 파일을 읽을 수 없습니다.\n" + qvst +
             "\n([-4])\n파일과 디스크를 확인한 뒤 Zentoba Plus를 다시 시작해 주세요.",
         " could not be read: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        const UserFolderCheck check = StartReadFailed(qvst, c.cause);
        EXPECT_FALSE(check.go_on);
        EXPECT_EQ(check.exit_code, 18);
        EXPECT_EQ(check.message, c.box);
        ASSERT_FALSE(LogLines().empty());
        EXPECT_EQ(LogLines().back(), "ERROR   [DB_check] " + qvst + c.log + c.cause);
    }
}

TEST_F(UserFolderTest, ADamagedOrderDatabaseIsNamedAndLeftAsItIs) {
    struct Case {
        const char* kind;
        std::string cause;
    } cases[] = {
        {"not a database", "[26] [SQLite]file is not a database"},
        {"malformed schema", "[11] [SQLite]database disk image is malformed"},
        {"empty file", "no table s_order"},
    };
    for (const Case& c : cases) {
        for (const char* stored : {kDbVersion, "v1.55"}) {
            SCOPED_TRACE(std::string(c.kind) + " at " + stored);
            TempProgramFolder own;  // ZENTOBA_HOME names it while it lives
            const std::string user = own.File(std::string("user/{") + kKey + "}");
            const std::string qv = user + "/QV.mdb";
            fs::create_directories(user);
            fs::copy_file(own.File("data/QVST.mdb"), user + "/QVST.mdb");
            const std::string damaged = DamagedCopy(own.File("data/QV.mdb"), c.kind);
            TempProgramFolder::WriteFile(qv, damaged);
            WritePrivateProfileString("INFO", "version", stored, own.File("Zentoba_config.ini"));

            std::string v;
            UserFolderCheck check = CheckUserFolder(kKey, v);
            EXPECT_FALSE(check.go_on);
            EXPECT_EQ(check.exit_code, 18);
            EXPECT_EQ(check.message, "데이터베이스 파일이 손상되어 읽을 수 없습니다.\n" + qv +
                                         "\n파일은 그대로 두었습니다. 백업에서 복원해 주세요.");
            EXPECT_TRUE(TempProgramFolder::ReadFile(qv) == damaged) << "left as it was";
            std::size_t files = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(user)) ++files;
            EXPECT_EQ(files, 2u) << "no backup made";
            EXPECT_EQ(
                GetPrivateProfileString("INFO", "version", "", own.File("Zentoba_config.ini")),
                stored);
            const std::string log = own.ReadLog();
            EXPECT_NE(log.find("ERROR   "), std::string::npos) << log;
            EXPECT_NE(log.find("[DB_check] " + qv + " is damaged: " + c.cause), std::string::npos)
                << log;
            EXPECT_EQ(log.find("[DB_update]"), std::string::npos) << log;
        }
    }
}

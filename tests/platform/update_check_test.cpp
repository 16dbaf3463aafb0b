/*
 * Exercises the update check against a fake platform server and a config.mdb in a temporary
 * program folder. A cycle first reads the versions rows and stamps them with this program's
 * version through UpdateOwnVersionRows. Only if the rows were read does CheckUpdateInfo post a
 * ZENTOBA_UPDATE_CHECK_V2 envelope listing them, and keep the newer files of this installation in
 * the shared UpdateInfo. That UpdateInfo lives across cycles, so the certificate key one reply
 * brings is sent by the next. Further tests cover version comparison, the row writers, and how
 * each database or reply failure is reported.
 */
#include "platform/update_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "db/database.h"
#include "platform/platform_server.h"
#include "server_fixture.h"
#include "support/planted_files.h"

namespace {

// Each helper opens config.mdb afresh, so it sees exactly what the code under test wrote, with no
// connection kept between calls.
class UpdateCheck : public ServerFixture {
  protected:
    // An ASSERT in a void helper only leaves the helper: a failed open skips the statement, and
    // the test goes on to fail on what it expected.
    void Sql(const std::string& sql, const DbParams& params = {}) {
        Database db;
        ASSERT_EQ(db.Open(folder.File("config.mdb")), 0);
        db.Execute(sql, params);
    }
    // Runnable comes back as text, so an inserted 0 compares as "0".
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> Rows() {
        std::vector<std::tuple<std::string, std::string, std::string, std::string>> rows;
        Database db;
        EXPECT_EQ(db.Open(folder.File("config.mdb")), 0);
        db.Query("select file_nm, cur_ver, down_ver, runnable from versions order by rowid", {},
                 [&](const Row& r) {
                     rows.emplace_back(r["file_nm"], r["cur_ver"], r["down_ver"], r["runnable"]);
                 });
        return rows;
    }
    // The fixture's database already holds a row in update_check, so one insert makes two.
    std::vector<int> States() {
        std::vector<int> states;
        Database db;
        EXPECT_EQ(db.Open(folder.File("config.mdb")), 0);
        db.Query("select state from update_check", {},
                 [&](const Row& r) { states.push_back(r.Int("state")); });
        return states;
    }
    // One update cycle as the main window runs it for WM_UPDATE_CHECK: rows that were not read
    // check nothing (the read's result).
    int Cycle() {
        // VersionRowsRead is true for 0 and false for -1 and -2. For example, a missing config.mdb
        // makes the read give -1, which Cycle returns without posting any envelope.
        if (const int read = UpdateOwnVersionRows(info); !VersionRowsRead(read)) return read;
        return CheckUpdateInfo(info);
    }
    std::vector<std::string> UpdateNames() const {
        std::vector<std::string> names;
        // Joining name and version lets one vector check both the content and the order of the
        // offered updates.
        for (const auto& e : info.updates) names.push_back(e.file_name + "=" + e.version);
        return names;
    }

    // Shared by every Cycle in a test, so CERT_KEY, RES_CODE, error and updates carry over from
    // the previous cycle unless it overwrites them.
    UpdateInfo info;
};

TEST(UpdateVersions, OwnVersionFormsAndNewerDecisions) {
    EXPECT_EQ(OwnRowVersion(), "1.57.0");
    EXPECT_EQ(OwnVersionNumber(), 1570);
    // Own version 1.57.0 compares as 1570. "1.6.0" gives 160 and is not newer, although its text
    // sorts after "1.57.0", while "1.57.10" gives 15710 and is newer. Text with a leading letter,
    // an empty string and the two short forms here are never newer; the overlong run of nines is.
    const std::pair<const char*, bool> cases[] = {
        {"1.57.1", true},
        {"1.57.10", true},
        {"1.58.0", true},
        {"1.57.0", false},
        {"1.6.0", false},
        {"", false},
        {"abc", false},
        {"v1.58.0", false},
        {"1.5", false},
        {"2", false},
        {"99999999999999999999999", true},
    };
    for (const auto& [version, newer] : cases)
        EXPECT_EQ(IsNewerVersion(version), newer) << '"' << version << '"';
    // Digits are joined with the dots dropped, and reading stops at the first other character:
    // "1.57a.3" keeps only "1.57", hence 157.
    EXPECT_EQ(VersionNumber("1.57.10"), 15710);
    EXPECT_EQ(VersionNumber("1.57a.3"), 157);
}

// Each row goes out with FILE_VERSION 1.57.0, this program's version, not the row's stored cur_ver
// of 1.56.0.
TEST_F(UpdateCheck, SendsEveryVersionRowStampedWithTheOwnVersion) {
    Sql("insert into versions (file_nm, cur_ver, down_ver, runnable) values "
        "('Zentoba Plus.exe', '1.56.0', '', 0), ('Zentoba Launcher.exe', '1.57.0', '1.57.0', 0)");
    info.CERT_KEY = "CK-1";
    EXPECT_EQ(Cycle(), 0);

    auto sent = platform.Envelopes("ZENTOBA_UPDATE_CHECK_V2");
    ASSERT_EQ(sent.size(), 1u);
    // The expected body is built with MakeTraceNo after the send, so the test relies on it giving
    // the same trace number the envelope carried.
    const std::string trace = MakeTraceNo();
    // Compared as exact text, including the space after each colon, with the files in the table's
    // row order.
    EXPECT_EQ(sent[0].request.body,
              R"({"header": {"APP_KEY": "5C81E0B7D49A26F3E08B5D1C7A93F4E2","TRACE_NO": ")" + trace +
                  R"(","SERVICE_CODE": "ZENTOBA_UPDATE_CHECK_V2"},"body": {"CERT_KEY": "CK-1",)"
                  R"("FILE_LIST": [{"FILE_NAME": "Zentoba Plus.exe","FILE_VERSION": "1.57.0"},)"
                  R"({"FILE_NAME": "Zentoba Launcher.exe","FILE_VERSION": "1.57.0"}]}})");
    EXPECT_EQ(sent[0].request.method, "POST");
    EXPECT_EQ(sent[0].request.path, "/zentoba");
    EXPECT_EQ(sent[0].request.Header("Content-Type"), "application/json");
    // The stamp rewrote cur_ver alone; down_ver and runnable keep what was inserted.
    EXPECT_EQ(Rows()[0], std::make_tuple("Zentoba Plus.exe", "1.57.0", "", "0"));

    // A second check lists each file once again.
    EXPECT_EQ(Cycle(), 0);
    sent = platform.Envelopes("ZENTOBA_UPDATE_CHECK_V2");
    ASSERT_EQ(sent.size(), 2u);
    // Still two entries: stamping updates the existing rows rather than adding new ones.
    EXPECT_EQ(sent[1].Body()["FILE_LIST"].size(), 2u);
}

TEST_F(UpdateCheck, EmptyVersionsTableSendsAnEmptyListAndStillTakesUpdates) {
    // Traced against 1.57.0: "a" is equal and "b" (160) is older, so neither is offered, and "c"
    // has no version at all. new.wav is newer but not a file of this installation. Only Zentoba
    // Plus.exe and SETUP.EXE remain.
    platform.SetUpdateFiles({{"Zentoba Plus.exe", "1.57.1"},
                             {"a", "1.57.0"},
                             {"b", "1.6.0"},
                             {"c", ""},
                             {"res/sound/new.wav", "1.57.10"},
                             {"SETUP.EXE", "1.58.0"}});
    EXPECT_EQ(Cycle(), 0);
    auto sent = platform.Envelopes("ZENTOBA_UPDATE_CHECK_V2");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.body,
              R"({"header": {"APP_KEY": "5C81E0B7D49A26F3E08B5D1C7A93F4E2","TRACE_NO": ")" +
                  MakeTraceNo() +
                  R"(","SERVICE_CODE": "ZENTOBA_UPDATE_CHECK_V2"},"body": {"CERT_KEY": "",)"
                  R"("FILE_LIST": []}})");
    // With no versions row, only the programs and the installer are files of this installation.
    EXPECT_EQ(UpdateNames(),
              (std::vector<std::string>{"Zentoba Plus.exe=1.57.1", "SETUP.EXE=1.58.0"}));
    // Each newer file that is turned away is named in the log with the reason.
    EXPECT_NE(Log().find("[CheckUpdateInfo] res/sound/new.wav skipped: not a file of this "
                         "installation"),
              std::string::npos);
    // The fake server answers 0000 by default, and the reply's code is kept in info.
    EXPECT_EQ(info.RES_CODE, "0000");

    // An update no longer reported leaves the list empty.
    platform.SetUpdateFiles({});
    // The update list is rebuilt on each cycle, not added to.
    EXPECT_EQ(Cycle(), 0);
    EXPECT_TRUE(info.updates.empty());
}

// The row's name matches the reply's case-insensitively ("Menu.dat" against "menu.dat",
// "SETUP.EXE" against "setup.exe"), and the offered entry keeps the reply's spelling. The launcher
// counts as a program without any row; evil.so does not count.
TEST_F(UpdateCheck, OnlyFilesOfThisInstallationAreOffered) {
    Sql("insert into versions(file_nm, cur_ver, down_ver, runnable) values (?, ?, '', 0)",
        {"Menu.dat", "1.57.0"});
    platform.SetUpdateFiles({{"menu.dat", "1.58.0"},
                             {"Zentoba Launcher.exe", "1.58.0"},
                             {"evil.so", "1.58.0"},
                             {"setup.exe", "1.58.0"}});
    EXPECT_EQ(Cycle(), 0);
    EXPECT_EQ(UpdateNames(),
              (std::vector<std::string>{"menu.dat=1.58.0", "Zentoba Launcher.exe=1.58.0",
                                        "setup.exe=1.58.0"}));
    EXPECT_NE(Log().find("[CheckUpdateInfo] evil.so skipped: not a file of this installation"),
              std::string::npos);
}

// The reply's key replaces the one in info, and the second envelope sends it.
TEST_F(UpdateCheck, NewCertKeyOfTheReplyIsSentNext) {
    info.CERT_KEY = "OLD";
    platform.SetCertKey("NEW");
    Cycle();
    EXPECT_EQ(info.CERT_KEY, "NEW");
    Cycle();
    EXPECT_EQ(platform.Envelopes()[1].Member("CERT_KEY"), "NEW");
}

// Each case is a handler for the service, the cycle's result, and the RES_CODE and RES_MSG that
// info takes. None of them offers the newer file the reply might carry.
TEST_F(UpdateCheck, UnusableRepliesGiveTheLocalCodesAndNoUpdates) {
    using Handler = FakePlatformServer::ServiceHandler;
    Json::Value newer(Json::objectValue);
    newer["CERT_KEY"] = "CK";
    newer["UPDATE_CNT"] = "1";
    newer["FILE_LIST"][0]["FILE_NAME"] = "Zentoba Plus.exe";
    newer["FILE_LIST"][0]["FILE_VERSION"] = "1.58.0";
    struct Case {
        const char* name;
        Handler handler;
        int result;
        const char* resCode;
        const char* resMsg;
        // The log keeps the cause: the exchange's failure, then the local code.
        const char* failedExchange;
    } cases[] = {
        {"html error page",
         [](const auto&) {
             FakeReply r;
             r.status = 502;
             r.body = "<html>Bad Gateway</html>";
             return r;
         },
         4, "0014", "RES_HEADER_NULL", " failed [500] "},
        {"other trace number",
         [&](const auto& e) {
             return FakeReply::Json(FakePlatformServer::ReplyText(
                 e.traceNo.substr(0, 16) + (e.traceNo.back() == '9' ? "0" : "9"), e.serviceCode,
                 "0000", "SUCCESS", newer));
         },
         5, "0015", "DIFFERENT_TRACE_NO", nullptr},
        {"no body",
         [&](const auto& e) {
             return FakePlatformServer::Reply(e, "0000", "SUCCESS", Json::Value());
         },
         6, "0016", "RES_BODY_NULL", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.OnService("ZENTOBA_UPDATE_CHECK_V2", c.handler);
        // Only the log written by this case is searched.
        const std::size_t before = folder.ReadLog().size();
        EXPECT_EQ(Cycle(), c.result);
        EXPECT_EQ(info.RES_CODE, c.resCode);
        EXPECT_EQ(info.RES_MSG, c.resMsg);
        EXPECT_TRUE(info.updates.empty());
        const std::string log = folder.ReadLog().substr(before);
        // Every refusal writes its result, code and message on one line.
        EXPECT_NE(log.find("[CheckUpdateInfo] update check refused [" + std::to_string(c.result) +
                           "] " + c.resCode + " " + c.resMsg + "\n"),
                  std::string::npos)
            << log;
        // Only the HTML page comes from a failed exchange. In the other cases the exchange
        // succeeded, so no " failed [" line may appear.
        if (c.failedExchange) {
            EXPECT_NE(log.find("ERROR   2026-12-12 10:30:00 [CheckUpdateInfo] POST http"),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find(c.failedExchange), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find(" failed ["), std::string::npos) << log;
        }
    }

    // A refused connection reads as a reply without header.
    folder.SetSetting("network", "connect_to", "");
    folder.SetSetting("hosts", "platform_server", "127.0.0.1");
    platform.Peer().Stop();
    const std::size_t before = folder.ReadLog().size();
    // Called directly, bypassing the versions read of Cycle.
    EXPECT_EQ(CheckUpdateInfo(info), 4);
    EXPECT_EQ(info.RES_CODE, "0014");
    const std::string log = folder.ReadLog().substr(before);
    EXPECT_NE(log.find(" [CheckUpdateInfo] POST "), std::string::npos) << log;
    EXPECT_NE(log.find(" failed [12029] "), std::string::npos) << log;
}

// A failing RES_CODE does not stop the file list: the cycle gives 0, offers the file and keeps the
// code and message.
TEST_F(UpdateCheck, FailureResCodeStillDeliversTheFileList) {
    platform.OnService("ZENTOBA_UPDATE_CHECK_V2", [](const auto& e) {
        Json::Value body(Json::objectValue);
        body["CERT_KEY"] = "CK";
        body["UPDATE_CNT"] = "1";
        body["FILE_LIST"][0]["FILE_NAME"] = "Zentoba Plus.exe";
        body["FILE_LIST"][0]["FILE_VERSION"] = "1.57.2";
        return FakePlatformServer::Reply(e, "9001", "FAIL", body);
    });
    EXPECT_EQ(Cycle(), 0);
    EXPECT_EQ(UpdateNames(), (std::vector<std::string>{"Zentoba Plus.exe=1.57.2"}));
    EXPECT_EQ(info.RES_CODE, "9001");
    EXPECT_EQ(info.RES_MSG, "FAIL");
}

// A body that fails to parse still returns 0 from the cycle. What was read before the failure,
// here the renewed key, stays in info, the update list is emptied, and the error text is set and
// logged.
TEST_F(UpdateCheck, UnreadableBodyKeepsWhatWasReadBeforeTheError) {
    Json::Value body(Json::objectValue);
    body["CERT_KEY"] = "RENEWED";
    body["UPDATE_CNT"] = 1;  // a number where text is due
    body["FILE_LIST"][0]["FILE_NAME"] = "Zentoba Plus.exe";
    body["FILE_LIST"][0]["FILE_VERSION"] = "1.58.0";
    platform.OnService("ZENTOBA_UPDATE_CHECK_V2", [&](const auto& e) {
        return FakePlatformServer::Reply(e, "0000", "SUCCESS", body);
    });
    EXPECT_EQ(Cycle(), 0);
    EXPECT_EQ(info.CERT_KEY, "RENEWED");
    EXPECT_TRUE(info.updates.empty());
    EXPECT_EQ(info.error, "Parsing CheckUpdateInfo Body fail.");
    EXPECT_NE(Log().find("Parsing CheckUpdateInfo Body fail."), std::string::npos);

    // FILE_LIST as an object with members is as unreadable; an element that is no object too.
    body["UPDATE_CNT"] = "1";
    body["FILE_LIST"] = Json::Value(Json::objectValue);
    body["FILE_LIST"]["x"]["FILE_NAME"] = "Zentoba Plus.exe";
    EXPECT_EQ(Cycle(), 0);
    EXPECT_EQ(info.error, "Parsing CheckUpdateInfo Body fail.");
    body["FILE_LIST"] = Json::Value(Json::arrayValue);
    body["FILE_LIST"].append("1.58.0");
    EXPECT_EQ(Cycle(), 0);
    EXPECT_EQ(info.error, "Parsing CheckUpdateInfo Body fail.");

    // An empty object or a plain value gives no entries and no error.
    body["FILE_LIST"] = Json::Value(Json::objectValue);
    EXPECT_EQ(Cycle(), 0);
    // error is reset on each cycle, so a readable body clears the text the previous failing cycles
    // left.
    EXPECT_EQ(info.error, "");
    body["FILE_LIST"] = "none";
    EXPECT_EQ(Cycle(), 0);
    EXPECT_EQ(info.error, "");
    EXPECT_TRUE(info.updates.empty());
}

TEST_F(UpdateCheck, SaveVersionRowInsertsOrUpdates) {
    std::string err;
    // A new row is inserted with an empty down_ver and runnable 0.
    EXPECT_EQ(SaveVersionRow({"file", "1.57.0"}, &err), 0);
    EXPECT_EQ(Rows(), (decltype(Rows()){{"file", "1.57.0", "", "0"}}));
    Sql("update versions set down_ver = '1.58.0'");
    // An existing row is updated in place. The call gives -3 here, and cur_ver takes the new
    // version while down_ver keeps its value.
    EXPECT_EQ(SaveVersionRow({"file", "1.58.0"}, &err), -3);
    EXPECT_EQ(Rows(), (decltype(Rows()){{"file", "1.58.0", "1.58.0", "0"}}));
    // A name with a quote is a value like any other.
    EXPECT_EQ(SaveVersionRow({"it's", "1.57.0"}, &err), 0);
    // The quoted name is stored as written, as the second row.
    EXPECT_EQ(std::get<0>(Rows()[1]), "it's");
    // No message box is shown for any of these writes.
    EXPECT_TRUE(prompter.Boxes().empty());
}

TEST_F(UpdateCheck, SetUpdateCheckStateWritesOneIntoEveryRow) {
    Sql("insert into update_check (state) values (0)");
    EXPECT_EQ(SetUpdateCheckState(), 0);
    // Both the fixture's row and the inserted one hold 1.
    EXPECT_EQ(States(), (std::vector<int>{1, 1}));
}

TEST_F(UpdateCheck, MissingConfigDatabaseFailsQuietly) {
    std::filesystem::remove(folder.File("config.mdb"));
    std::string err;
    EXPECT_EQ(LoadVersions(info), -1);
    EXPECT_EQ(SaveVersionRow({"file", "1.57.0"}, &err), -1);
    // The error text names the full path of the missing file.
    EXPECT_EQ(err, folder.File("config.mdb") + " 파일을 찾을 수 없습니다.");
    EXPECT_EQ(SetUpdateCheckState(), -1);
    // A missing database fails each call with -1 and shows no box.
    EXPECT_TRUE(prompter.Boxes().empty());

    // Rows that were not read are no installation without files: the caller hears so, and the
    // main window checks nothing (earlier versions sent the check with an empty list).
    info.versions = {{"Zentoba Plus.exe", "1.56.0"}};
    EXPECT_EQ(UpdateOwnVersionRows(info), -1);
    EXPECT_FALSE(VersionRowsRead(-1));
    // A failed read empties info.versions, so no stale rows from before remain.
    EXPECT_TRUE(info.versions.empty());
    EXPECT_EQ(Cycle(), -1);
    // The failed read stopped the cycle before any envelope was sent.
    EXPECT_TRUE(platform.Envelopes().empty());
    EXPECT_NE(Log().find("[UpdateOwnVersionRows] the versions of config.mdb were not read [-1]"),
              std::string::npos);
}

TEST_F(UpdateCheck, BrokenConfigDatabaseShowsTheQueryBox) {
    // A file of 4096 'x' bytes is no database, so each call gives -2.
    TempProgramFolder::WriteFile(folder.File("config.mdb"), std::string(4096, 'x'));
    std::string err;
    EXPECT_EQ(LoadVersions(info), -2);
    EXPECT_EQ(SaveVersionRow({"file", "1.57.0"}, &err), -2);
    // Only the two calls made before this check are counted here, and each showed the query
    // failure box once.
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"쿼리전송 실패!", "쿼리전송 실패!"}));
    EXPECT_EQ(SetUpdateCheckState(), -2);
    EXPECT_EQ(UpdateOwnVersionRows(info), -2);
    // -2 counts as not read too.
    EXPECT_FALSE(VersionRowsRead(-2));
}

// A FIFO where SQLite keeps config.mdb's write-ahead log, put there during the run: the update
// check's open is refused before the driver meets it, its box names the file and what stands
// there, and the rows count as not read; the program goes on.
TEST_F(UpdateCheck, AnOpenRefusedBesideConfigDatabaseNamesTheFileInItsBox) {
    const std::string wal = folder.File("config.mdb-wal");
    PlantFifo(wal);
    // The read reports -1 and shows the box once; the cycle's own read shows it again.
    EXPECT_EQ(UpdateOwnVersionRows(info), -1);
    EXPECT_EQ(Cycle(), -1);
    // The FIFO is removed before the checks, so the folder is left as other files expect it.
    std::filesystem::remove(wal);
    EXPECT_TRUE(platform.Envelopes().empty());
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>(2, "데이터베이스 접속실패!\n" + wal +
                                              "\n(파일 자리에 FIFO(이름 있는 파이프)가 있습니다)"));
}

// A row whose stamp cannot be written keeps its version in config.mdb and says so in the log;
// the rows read carry this program's version all the same, and they count as read.
TEST_F(UpdateCheck, AStampThatCannotBeWrittenIsLoggedAndTheRowsStillCount) {
    Sql("insert into versions (file_nm, cur_ver, down_ver, runnable) values "
        "('Zentoba Plus.exe', '1.56.0', '', 0)");
    Sql("create trigger keep_versions before update on versions begin select raise(abort, "
        "'versions are kept'); end");
    // The trigger aborts every update of versions, yet the read still gives 0.
    EXPECT_EQ(UpdateOwnVersionRows(info), 0);
    ASSERT_EQ(info.versions.size(), 1u);
    // info carries this program's version even though the row kept its old one.
    EXPECT_EQ(info.versions[0].version, "1.57.0");
    EXPECT_EQ(std::get<1>(Rows()[0]), "1.56.0");
    const std::string log = Log();
    const std::size_t line =
        log.find("[UpdateOwnVersionRows] Zentoba Plus.exe not stamped 1.57.0 [-2]");
    ASSERT_NE(line, std::string::npos) << log;
    // The database's abort message is logged after the failing stamp's line, together with the
    // version the row keeps.
    EXPECT_NE(log.find("versions are kept", line), std::string::npos) << log;
    EXPECT_NE(log.find("its row keeps 1.56.0 until a later stamp", line), std::string::npos);
}

}  // namespace

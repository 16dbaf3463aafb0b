#include "launcher/launcher_update.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/clock.h"
#include "launcher/launcher_db.h"
#include "launcher_fixture.h"
#include "support/test_ca.h"

namespace fs = std::filesystem;

namespace launcher {
namespace {

// The fake server keys its handlers and recorded envelopes by these service codes: one for page
// downloads, one for the update check.
constexpr char kDown[] = "ZENTOBA_UPDATE_DOWN_V2";
constexpr char kCheck[] = "ZENTOBA_UPDATE_CHECK_V2";

// A page of the content as the server answers it, with the MAX_PAGE given.
FakeReply PageOf(const FakePlatformServer::Envelope& e, const std::string& content,
                 const std::string& maxPage) {
    // The requested PAGE picks the 4096-byte slice, so the last page of a file comes out shorter;
    // MAX_PAGE is whatever the test passes, which lets it change between requests.
    const std::size_t page = std::stoul(e.Member("PAGE"));
    std::string encoded;
    // The false argument turns off the encoder's line breaks, so FILE is one unbroken base64
    // string.
    CryptoPP::StringSource(content.substr(page * 4096, 4096), true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(encoded), false));
    Json::Value body(Json::objectValue);
    body["CERT_KEY"] = "C";
    body["FILE_NAME"] = e.Member("FILE_NAME");
    body["PAGE"] = e.Member("PAGE");
    body["MAX_PAGE"] = maxPage;
    body["FILE"] = encoded;
    return FakePlatformServer::Reply(e, "0000", "SUCCESS", body);
}

// Keeps every observer call in arrival order, so tests compare whole sequences rather than final
// values.
class RecordingObserver : public DownloadObserver {
  public:
    void SetStatusText(const std::string& text) override { status.push_back(text); }
    void SetProgress(int percent, const std::string& text) override {
        percents.push_back(percent);
        texts.push_back(text);
    }
    void SetSuccess() override { ++successes; }
    void SetFailure() override { ++failures; }

    std::vector<std::string> status, texts;
    std::vector<int> percents;
    int successes = 0, failures = 0;
};

class LauncherUpdateTest : public LauncherFixture {
  protected:
    void SetUp() override {
        LauncherFixture::SetUp();
        // A starting key unlike any the server sends shows which request still carried the
        // caller's own key.
        info.cert_key = "CERT-0";
    }

    // One "FILE_NAME:PAGE" entry per download request in sending order, retries included, so
    // repeated and skipped pages show up.
    std::vector<std::string> PagesAsked() const {
        std::vector<std::string> pages;
        for (const auto& e : server.Envelopes(kDown))
            pages.push_back(e.Member("FILE_NAME") + ":" + e.Member("PAGE"));
        return pages;
    }
    // The file a download leaves beside the installed one, by the installed file's name.
    std::string Pending(const std::string& file) const { return folder.File(file + "_"); }
    // A program of this machine, as the update server delivers Zentoba Plus.
    static std::string Program() { return TempProgramFolder::ReadFile(ZENTOBA_TEST_PROGRAM); }

    UpdateInfo info;
    VersionList versions;
    VersionList updates;
    // Declared after the three members it is built from, so they already exist; tests change those
    // members and each call sees the change.
    LauncherUpdate update{info, versions, updates};
    RecordingObserver observer;
};

TEST(LauncherUpdateRules, VersionNumbersCompareTheirFirstFourDigits) {
    // The launcher's own version compares as 1570.
    EXPECT_EQ(OwnUpdateVersionNumber(), 1570);
    struct Case {
        const char* version;
        int number;
    };
    // Digits are taken in order with the dots dropped, and only the first four count: "1.57.10"
    // gives 15710 cut to 1571, the same as "1.57.1", and "1.6.0" gives only 160. A leading
    // non-digit as in "v1.60", or an empty string, yields 0.
    for (const Case& c : {Case{"1.58.0", 1580}, Case{"1.57.1", 1571}, Case{"1.57.0", 1570},
                          Case{"1.6.0", 160}, Case{"2.0.0", 200}, Case{"1.57", 157},
                          Case{"1.57.10", 1571}, Case{"v1.60", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(UpdateVersionNumber(c.version), c.number);
    }
}

TEST(LauncherUpdateRules, OnlyPlainBaseNamesNameAFile) {
    // A space and inner dots are allowed; the name only has to stay one plain component.
    for (const char* name : {"zentoba-plus", "setup.exe", "QV.mdb", "zentoba-launcher", "a b"})
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    for (const std::string& name :
         {std::string("../x"), std::string(".."), std::string("a/b"), std::string("a\\b"),
          std::string(".hidden"), std::string(""), std::string("/etc/passwd"), std::string("x.."),
          std::string("a\0b", 3), std::string("a\nb")})
        EXPECT_FALSE(IsPlainFileName(name)) << name;
}

TEST(LauncherUpdateRules, AnUpdateNeverNamesTheProgramsOwnData) {
    // "mdb", "QV.mdb.txt", "logs.txt" and "resource" pass, so the refused names are matched whole
    // or by their exact extension, not as prefixes; 254 characters is still allowed.
    for (const std::string& name :
         {std::string("Zentoba Plus.exe"), std::string("Zentoba Launcher.exe"),
          std::string("setup.exe"), std::string("libcore.so"), std::string("mdb"),
          std::string("QV.mdb.txt"), std::string("logs.txt"), std::string("resource"),
          std::string(254, 'a')})
        EXPECT_TRUE(IsUpdateFileName(name)) << name;
    // Refused: 255 characters, the settings and config files, "info", any ".mdb" in any letter
    // case, the data folders in any case, and any name that is not plain.
    for (const std::string& name :
         {std::string(255, 'a'), std::string("Zentoba_settings.ini"),
          std::string("ZENTOBA_SETTINGS.INI"), std::string("Zentoba_config.ini"),
          std::string("info"), std::string("Info"), std::string("QV.mdb"),
          std::string("account.MDB"), std::string("config.Mdb"), std::string("logs"),
          std::string("data"), std::string("res"), std::string("user"), std::string("USER"),
          std::string("../x"), std::string("a/b"), std::string("")})
        EXPECT_FALSE(IsUpdateFileName(name)) << name;
}

TEST_F(LauncherUpdateTest, CheckSendsTheVersionRowsAndListsTheNewerFiles) {
    AddVersionRow("Zentoba Plus.exe", "1.57.0", "");
    AddVersionRow("QV.mdb", "1.57.0", "1.56.0");
    AddVersionRow("Menu.dat", "1.57.0", "");
    std::string err;
    // The versions rows are read into the list the check sends; 0 means the read succeeded.
    ASSERT_EQ(LoadVersionList(versions, &err), 0);
    // The reply carries a new key, which the check must store in info.
    server.SetCertKey("CERT-2");
    const std::string tooLong(255, 'x');
    server.SetUpdateFiles({{"Zentoba Plus.exe", "1.58.0"},
                           {"libcore.so", "1.57.1"},  // no file of this installation
                           {"menu.dat", "1.57.1"},    // a versions row's, in any letter case
                           {"setup.exe", "1.58.0"},
                           {"QV.mdb", "1.57.0"},
                           {"old.dat", "1.6.0"},
                           {"big.dat", "2.0.0"},
                           {"short.dat", "1.57"},
                           {"../x", "1.60.0"},
                           {".profile", "1.60.0"},
                           {"sub/x", "1.60.0"},
                           {"Zentoba_settings.ini", "1.60.0"},
                           {"account.mdb", "1.60.0"},
                           {"user", "1.60.0"},
                           {tooLong, "1.60.0"}});

    // A check that gets a readable list returns 0 even though several entries are dropped.
    EXPECT_EQ(update.CheckUpdateInfo(), 0);
    auto sent = server.Envelopes(kCheck);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.path, "/zentoba");
    EXPECT_EQ(sent[0].request.Header("Host"), "platform.maker.example:48031");
    // The body is compared byte for byte, spacing included; FILE_LIST follows the rows' order and
    // carries the fixture's starting key.
    EXPECT_EQ(
        sent[0].request.body,
        "{\"header\": {\"APP_KEY\": \"" + std::string(kAppKey) + "\",\"TRACE_NO\": \"" +
            sent[0].traceNo +
            "\",\"SERVICE_CODE\": \"ZENTOBA_UPDATE_CHECK_V2\"},\"body\": {\"CERT_KEY\": "
            "\"CERT-0\",\"FILE_LIST\": [{\"FILE_NAME\": \"Zentoba Plus.exe\",\"FILE_VERSION\": "
            "\"1.57.0\"},{\"FILE_NAME\": \"QV.mdb\",\"FILE_VERSION\": \"1.57.0\"},"
            "{\"FILE_NAME\": \"Menu.dat\",\"FILE_VERSION\": \"1.57.0\"}]}}");
    // TRACE_NO begins with the fixture clock's time written as digits.
    EXPECT_EQ(sent[0].traceNo.rfind("20261212103000", 0), 0u);

    // The kept entries stay in the server's order and keep the server's spelling ("menu.dat", not
    // the row's "Menu.dat"); setup.exe is kept without any row, while QV.mdb at the installed
    // version is dropped.
    const VersionList expected{
        {"Zentoba Plus.exe", "1.58.0"}, {"menu.dat", "1.57.1"}, {"setup.exe", "1.58.0"}};
    ASSERT_EQ(updates.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(updates[i].file_name, expected[i].file_name);
        EXPECT_EQ(updates[i].version, expected[i].version);
    }
    // The key and the result header come from the reply, and the key replaces the one that was
    // sent.
    EXPECT_EQ(info.cert_key, "CERT-2");
    EXPECT_EQ(info.res_code, "0000");
    EXPECT_EQ(info.service_code, kCheck);
    EXPECT_EQ(versions.size(), 3u);  // read, not changed
    EXPECT_TRUE(Logged("[CheckUpdateInfo] libcore.so skipped: not a file of this installation"));
    for (const std::string& refused : {std::string("../x"), std::string(".profile"),
                                       std::string("sub/x"), std::string("Zentoba_settings.ini"),
                                       std::string("account.mdb"), std::string("user"), tooLong})
        EXPECT_TRUE(Logged("[CheckUpdateInfo] file name refused: " + refused)) << refused;

    // The list is appended to, never emptied; an empty versions list sends "[]".
    // Without a versions row only the programs and the installer are files of this
    // installation.
    versions.clear();
    EXPECT_EQ(update.CheckUpdateInfo(), 0);
    EXPECT_EQ(updates.size(), 5u);
    EXPECT_EQ(updates[3].file_name, "Zentoba Plus.exe");
    EXPECT_EQ(updates[4].file_name, "setup.exe");
    EXPECT_NE(server.Envelopes(kCheck).back().request.body.find("\"FILE_LIST\": []}}"),
              std::string::npos);
}

TEST_F(LauncherUpdateTest, CheckRepliesThatEndIt) {
    using Handler = FakePlatformServer::ServiceHandler;
    // Builds a handler whose header says RES_CODE 9999 but whose body still holds a FILE_LIST of
    // the given items.
    auto list = [](const std::string& items) {
        return [items](const FakePlatformServer::Envelope& e) {
            return FakeReply::Json("{\"header\": {\"TRACE_NO\": \"" + e.traceNo +
                                   "\",\"RES_CODE\": \"9999\",\"RES_MSG\": \"FAIL\"},\"body\": "
                                   "{\"CERT_KEY\": \"C\",\"FILE_LIST\": [" +
                                   items + "]}}");
        };
    };
    // The connection is closed with no reply, standing for a server that does not answer.
    FakeReply silent;
    silent.closeWithoutReply = true;
    struct Case {
        const char* name;
        Handler reply;
        int result;
        std::string resCode, lastError;
        std::size_t updates;
        // What the log keeps of the cause; "" for none.
        std::string logged = "";
    };
    // A missing answer still returns 0 with no RES_CODE, so only the log records it; the malformed
    // replies return 4, 5 or 6 with RES_CODE 0014, 0015 or 0016; a version sent as a number
    // returns -1, sets last_error, and leaves the one entry appended before it.
    const Case cases[] = {
        {"no answer", [&](const FakePlatformServer::Envelope&) { return silent; }, 0, "", "", 0,
         " failed [12030] "},
        {"no JSON", [](const FakePlatformServer::Envelope&) { return FakeReply::Json("<html>"); },
         4, "0014", "", 0, "[CheckUpdateInfo] update check refused [4] 0014 RES_HEADER_NULL\n"},
        {"another TRACE_NO",
         [](const FakePlatformServer::Envelope& e) {
             // Echoing another TRACE_NO makes the reply answer a different request.
             FakePlatformServer::Envelope other = e;
             other.traceNo = "x";
             return FakePlatformServer::Reply(other, "0000", "SUCCESS", Json::objectValue);
         },
         5, "0015", "", 0, "[CheckUpdateInfo] update check refused [5] 0015 DIFFERENT_TRACE_NO\n"},
        {"no body",
         [](const FakePlatformServer::Envelope& e) {
             return FakePlatformServer::Reply(e, "0000", "SUCCESS", Json::Value());
         },
         6, "0016", "", 0, "[CheckUpdateInfo] update check refused [6] 0016 RES_BODY_NULL\n"},
        // RES_CODE is not consulted: the list counts.
        {"a failing code with a list",
         list(R"({"FILE_NAME": "setup.exe","FILE_VERSION": "1.58.0"})"), 0, "9999", "", 1},
        {"a version as a number",
         list(R"({"FILE_NAME": "setup.exe","FILE_VERSION": "1.58.0"},)"
              R"({"FILE_NAME": "Zentoba Plus.exe","FILE_VERSION": 2})"),
         -1, "9999", "Parsing CheckUpdateInfo Body fail.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // info and updates are reset so each case's result fields and count stand alone.
        info = {};
        updates.clear();
        server.OnService(kCheck, c.reply);
        // Only what this call adds to the launcher log is searched, so an earlier case's line
        // cannot satisfy a later one.
        const std::size_t before = folder.ReadLog("Launcher_").size();
        EXPECT_EQ(update.CheckUpdateInfo(), c.result);
        EXPECT_EQ(info.res_code, c.resCode);
        EXPECT_EQ(info.last_error, c.lastError);
        EXPECT_EQ(updates.size(), c.updates);
        const std::string log = folder.ReadLog("Launcher_").substr(before);
        if (!c.logged.empty()) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
    }
}

TEST_F(LauncherUpdateTest, ZentobaPlusIsFetchedUnderItsPlatformNameAndInstalledAsItsExecutable) {
    const std::string content = Program();
    // Rounds up: a size of two pages plus one byte gives three pages.
    const int pages = static_cast<int>((content.size() + 4095) / 4096);
    // At least three pages are needed so the key passes from reply to request and progress goes
    // through more than one step.
    ASSERT_GE(pages, 3);
    server.SetUpdateFileContent("Zentoba Plus.exe", content);
    server.SetCertKey("CERT-NEW");
    // The installed copy sits under the executable's name, while the platform knows the file by
    // its ".exe" name; the download must map one to the other.
    TempProgramFolder::WriteFile(folder.File("zentoba-plus"), "old program");
    AddVersionRow("Zentoba Plus.exe", "1.57.0", "");
    updates = {{"Zentoba Plus.exe", "1.58.0"}};

    EXPECT_EQ(update.DownloadUpdateFiles(observer), 0);
    EXPECT_EQ(observer.successes, 1);
    EXPECT_EQ(observer.failures, 0);
    std::vector<std::string> asked, percents;
    std::vector<int> expectedPercents;
    for (int page = 0; page < pages; ++page) {
        asked.push_back("Zentoba Plus.exe:" + std::to_string(page));
        // Integer percent after each page: with three pages it runs 33, 66, 100.
        expectedPercents.push_back((page + 1) * 100 / pages);
    }
    EXPECT_EQ(PagesAsked(), asked);
    auto sent = server.Envelopes(kDown);
    // Only the first request carries the key the fixture started with; the download asks for the
    // exact version from the updates list.
    EXPECT_EQ(
        sent[0].request.body,
        "{\"header\": {\"APP_KEY\": \"" + std::string(kAppKey) + "\",\"TRACE_NO\": \"" +
            sent[0].traceNo +
            "\",\"SERVICE_CODE\": \"ZENTOBA_UPDATE_DOWN_V2\"},\"body\": {\"CERT_KEY\": "
            "\"CERT-0\",\"FILE_NAME\": \"Zentoba Plus.exe\",\"VERSION\": \"1.58.0\",\"PAGE\": "
            "\"0\"}}");
    // Each reply's CERT_KEY is the one the next request sends.
    EXPECT_EQ(sent[1].Member("CERT_KEY"), "CERT-NEW");

    // The download waits beside the executable it replaces.
    EXPECT_TRUE(TempProgramFolder::ReadFile(Pending("zentoba-plus")) == content);
    // Nothing is written under the platform name.
    EXPECT_FALSE(fs::exists(folder.File("Zentoba Plus.exe_")));
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("zentoba-plus")), "old program");
    // The status line is cleared once, to 36 spaces, before the pages come.
    EXPECT_EQ(observer.status, std::vector<std::string>{std::string(36, ' ')});
    EXPECT_EQ(observer.percents, expectedPercents);
    EXPECT_EQ(observer.texts.back(), "          1/1 (100%)");
    // The download records down_ver while cur_ver stays at the installed version until the file is
    // applied.
    EXPECT_EQ(Rows("config.mdb", "SELECT file_nm, cur_ver, down_ver FROM versions"),
              std::vector<std::string>{"Zentoba Plus.exe|1.57.0|1.58.0"});
    // The in-memory versions entry already moves to the downloaded version.
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].file_name, "Zentoba Plus.exe");
    EXPECT_EQ(versions[0].version, "1.58.0");
    EXPECT_TRUE(Logged("[Debug][Zentoba Plus.exe] UpdateFile Download Start"));
    EXPECT_TRUE(Logged("[Debug][Zentoba Plus.exe] UpdateFile Download Finish"));
    EXPECT_TRUE(Logged("[Debug][Launcher] UpdateFile Finish. Thread Exit"));

    // Applying renames the pending file over the executable and makes it runnable; a program that
    // replaces cleanly shows no message box.
    update.ApplyUpdateFiles();
    EXPECT_TRUE(TempProgramFolder::ReadFile(folder.File("zentoba-plus")) == content);
    EXPECT_EQ(Mode(folder.File("zentoba-plus")), 0755u);
    EXPECT_FALSE(fs::exists(Pending("zentoba-plus")));
    EXPECT_FALSE(fs::exists(folder.File("Zentoba Plus.exe")));
    EXPECT_EQ(Rows("config.mdb", "SELECT file_nm, cur_ver FROM versions"),
              std::vector<std::string>{"Zentoba Plus.exe|1.58.0"});
    EXPECT_TRUE(prompter.Boxes().empty());
}

TEST_F(LauncherUpdateTest, EachReplyOfAPageIsJudged) {
    using Body = std::function<Json::Value(Json::Value)>;
    // Builds a valid page reply for any page, which each case then alters through change; MAX_PAGE
    // is 2 and FILE decodes to three bytes.
    auto page = [](const Body& change, const std::string& resCode = "0000") {
        return [change, resCode](const FakePlatformServer::Envelope& e) {
            Json::Value body(Json::objectValue);
            body["CERT_KEY"] = "CERT-R";
            body["FILE_NAME"] = e.Member("FILE_NAME");
            body["PAGE"] = e.Member("PAGE");
            body["MAX_PAGE"] = "2";
            body["FILE"] = "QUJD";  // "ABC"
            return FakePlatformServer::Reply(e, resCode, "R", change(body));
        };
    };
    auto same = [](Json::Value b) { return b; };
    struct Case {
        const char* name;
        FakePlatformServer::ServiceHandler reply;
        int expectedLast;
        int result;
        std::string logged;
    };
    // UpdateFileDown is asked for page 1 with the MAX_PAGE already known, 0 meaning none yet.
    // Results: 1 for a missing MAX_PAGE or 0 where one is known, 2 for a changed MAX_PAGE, one
    // past the bound or a page over 4096 bytes, 3 for an empty FILE, 4 for a FILE that is no
    // string, 5, 6 and 7 for a missing header, a wrong TRACE_NO and a missing body.
    const Case cases[] = {
        {"first page", page(same), 0, 0, ""},
        {"later page", page(same), 2, 0, ""},
        {"no MAX_PAGE", page([](Json::Value b) {
             b.removeMember("MAX_PAGE");
             return b;
         }),
         0, 1, "[4-1][SEND]"},
        {"MAX_PAGE 0 where 2 is known", page([](Json::Value b) {
             b["MAX_PAGE"] = "0";
             return b;
         }),
         2, 1, "[4-2][2/0]"},
        {"MAX_PAGE changed", page(same), 3, 2, "[4-3][3/2]"},
        {"no FILE", page([](Json::Value b) {
             b["FILE"] = "";
             return b;
         }),
         0, 3, "[5][RECV]"},
        {"FILE as a number", page([](Json::Value b) {
             b["FILE"] = 5;
             return b;
         }),
         0, 4, "Parsing Update File Download Body fail."},
        {"no header",
         [](const FakePlatformServer::Envelope&) {
             return FakeReply::Json(R"({"body": {"MAX_PAGE": "2","FILE": "QUJD"}})");
         },
         0, 5, ""},
        {"another TRACE_NO",
         [](const FakePlatformServer::Envelope& e) {
             FakePlatformServer::Envelope other = e;
             other.traceNo = "x";
             Json::Value body(Json::objectValue);
             body["MAX_PAGE"] = "2";
             body["FILE"] = "QUJD";
             return FakePlatformServer::Reply(other, "0000", "OK", body);
         },
         0, 6, ""},
        {"no body",
         [](const FakePlatformServer::Envelope& e) {
             return FakePlatformServer::Reply(e, "0000", "OK", Json::Value());
         },
         0, 7, ""},
        // A server must not fill the disk: 65,536 pages of 4,096 bytes at most.
        {"MAX_PAGE at the bound", page([](Json::Value b) {
             b["MAX_PAGE"] = "65536";
             return b;
         }),
         0, 2,
         "[UpdateFileDown] Zentoba Plus.exe: MAX_PAGE 65536 past the bound of 65536 pages "
         "([launcher] max_update_pages); page refused"},
        {"MAX_PAGE negative", page([](Json::Value b) {
             b["MAX_PAGE"] = "-1";
             return b;
         }),
         0, 2, "MAX_PAGE -1 past the bound"},
        {"a page longer than a page", page([](Json::Value b) {
             b["FILE"] = std::string(5464, 'A');  // 4,098 bytes
             return b;
         }),
         0, 2, "[UpdateFileDown] Zentoba Plus.exe: page 1 holds 4098 bytes, more than a page"},
        // A server's number that holds a phone, or was read from one, is "***" in the line.
        {"MAX_PAGE of a mobile number", page([](Json::Value b) {
             b["MAX_PAGE"] = "01055556666";
             return b;
         }),
         0, 2, "MAX_PAGE *** past the bound"},
        {"MAX_PAGE of a landline number", page([](Json::Value b) {
             b["MAX_PAGE"] = "0255556666";
             return b;
         }),
         0, 2, "MAX_PAGE *** past the bound"},
        {"PAGE of a landline number, longer than a page", page([](Json::Value b) {
             b["PAGE"] = "0255556666";
             b["FILE"] = std::string(5464, 'A');
             return b;
         }),
         0, 2, "[UpdateFileDown] Zentoba Plus.exe: page *** holds 4098 bytes"},
        {"RES_CODE 0100", page(same, "0100"), 0, 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.OnService(kDown, c.reply);
        // The page buffer is emptied and a recognisable key is set before each case, so the
        // successful ones show exactly what one reply adds and the log can be searched for the
        // key.
        info.page_data.clear();
        info.cert_key = "CERT-SECRET";
        EXPECT_EQ(update.UpdateFileDown({"Zentoba Plus.exe", "1.58.0", 1, c.expectedLast}),
                  c.result);
        if (!c.logged.empty()) {
            EXPECT_NE(folder.ReadLog("Launcher_").find(c.logged), std::string::npos);
        }
        if (c.result == 0) {
            // A success keeps the decoded bytes and takes MAX_PAGE, PAGE and the next key from the
            // reply.
            EXPECT_EQ(info.page_data, "ABC");
            EXPECT_EQ(info.max_page, 2);
            EXPECT_EQ(info.page, 1);
            EXPECT_EQ(info.cert_key, "CERT-R");
        }
    }
    // After the loop info still holds the last reply's RES_CODE and RES_MSG, though that reply
    // failed.
    EXPECT_EQ(info.res_code, "0100");
    EXPECT_EQ(info.res_msg, "R");
    // The failure lines show the exchange without its keys.
    const std::string log = folder.ReadLog("Launcher_");
    // Neither the app key nor any key sent or received, nor the masked digits, reach the log.
    EXPECT_EQ(log.find(kAppKey), std::string::npos);
    EXPECT_EQ(log.find("CERT-SECRET"), std::string::npos);
    EXPECT_EQ(log.find("CERT-R"), std::string::npos);
    EXPECT_EQ(log.find("55556666"), std::string::npos) << log;
}

TEST_F(LauncherUpdateTest, TheLastPageBelowTheBoundIsTaken) {
    // One answer for every page: last index 65535, one below the default bound, and 4095 bytes,
    // one under a page.
    server.OnService(kDown, [](const FakePlatformServer::Envelope& e) {
        Json::Value body(Json::objectValue);
        body["PAGE"] = e.Member("PAGE");
        body["MAX_PAGE"] = "65535";
        body["FILE"] = std::string(5460, 'A');  // 4,095 bytes
        return FakePlatformServer::Reply(e, "0000", "OK", body);
    });
    // With no MAX_PAGE known yet, the reply's 65535 is taken and the page kept whole.
    EXPECT_EQ(update.UpdateFileDown({"Zentoba Plus.exe", "1.58.0", 0, 0}), 0);
    EXPECT_EQ(info.max_page, 65535);
    EXPECT_EQ(info.page_data.size(), 4095u);
}

TEST_F(LauncherUpdateTest, AFileOfMorePagesThanTheBoundIsRefusedAndNothingIsInstalled) {
    // The bound is lowered to three pages.
    folder.SetSetting("launcher", "max_update_pages", "3");
    // Four whole pages, so the server's MAX_PAGE is 3, which is not below the bound of 3.
    const std::string content = Content(4 * 4096, 7);  // pages 0 to 3
    server.SetUpdateFileContent("Zentoba Plus.exe", content);
    TempProgramFolder::WriteFile(folder.File("zentoba-plus"), "installed");
    updates = {{"Zentoba Plus.exe", "1.58.0"}};
    // Page 0 is refused on each of kPageRetryLimit tries and the whole download fails; the pending
    // file holds nothing and the installed copy is untouched.
    EXPECT_EQ(update.DownloadUpdateFiles(observer), -1);
    EXPECT_EQ(observer.failures, 1);
    EXPECT_EQ(PagesAsked(), std::vector<std::string>(kPageRetryLimit, "Zentoba Plus.exe:0"));
    EXPECT_TRUE(
        Logged("[UpdateFileDown] Zentoba Plus.exe: MAX_PAGE 3 past the bound of 3 pages "
               "([launcher] max_update_pages); page refused"));
    EXPECT_TRUE(TempProgramFolder::ReadFile(Pending("zentoba-plus")).empty());
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("zentoba-plus")), "installed");
}

// Until the protocol carries a signature a server may replace only what the installation is
// made of: the unlisted file is left out, the others still come and go in.
TEST_F(LauncherUpdateTest, AnUnlistedFileIsSkippedWhileTheOthersApply) {
    const std::string program = Program();
    server.SetUpdateFileContent("Zentoba Plus.exe", program);
    server.SetUpdateFileContent("libevil.so", Content(5000, 3));
    server.SetUpdateFileContent("setup.exe", program);
    server.SetUpdateFiles(
        {{"Zentoba Plus.exe", "1.58.0"}, {"libevil.so", "1.58.0"}, {"setup.exe", "1.58.0"}});
    // Without versions rows only the programs and the installer count as files of this
    // installation, so the library is dropped at the check and never requested.
    TempProgramFolder::WriteFile(folder.File("zentoba-plus"), "old program");

    EXPECT_EQ(update.CheckUpdateInfo(), 0);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_TRUE(Logged("[CheckUpdateInfo] libevil.so skipped: not a file of this installation"));
    EXPECT_EQ(update.DownloadUpdateFiles(observer), 0);
    update.ApplyUpdateFiles();

    EXPECT_TRUE(TempProgramFolder::ReadFile(folder.File("zentoba-plus")) == program);
    EXPECT_EQ(Mode(folder.File("zentoba-plus")), 0755u);
    EXPECT_TRUE(TempProgramFolder::ReadFile(folder.File("setup.exe")) == program);
    EXPECT_EQ(Mode(folder.File("setup.exe")), 0755u);
    for (const std::string& page : PagesAsked())
        EXPECT_EQ(page.find("libevil.so"), std::string::npos) << page;
    EXPECT_FALSE(fs::exists(folder.File("libevil.so")));
    EXPECT_FALSE(fs::exists(Pending("libevil.so")));
    // Both accepted files reach cur_ver 1.58.0 and the library leaves no row, file or pending
    // file.
    EXPECT_EQ(Rows("config.mdb", "SELECT file_nm, cur_ver FROM versions ORDER BY file_nm"),
              (std::vector<std::string>{"setup.exe|1.58.0", "Zentoba Plus.exe|1.58.0"}));
}

TEST_F(LauncherUpdateTest, TheUpdateMovesToHttpsWithOneSetting) {
    // A CA in the program folder issues a certificate for the platform's host name, which the
    // secure fake server presents.
    TestCa ca(folder.Path());
    TestCa::Issued cert = ca.IssueServer("platform", {"platform.maker.example"});
    FakePlatformServer secure(FakePeer::Options{true, cert.certFile, cert.keyFile});
    const std::string content = Content(5000, 9);
    secure.SetUpdateFiles({{"setup.exe", "1.58.0"}});
    secure.SetUpdateFileContent("setup.exe", content);
    // The CA file, the HTTPS switch and a connect-to override are enough: the host name checked
    // against the certificate stays the same while the connection goes to the secure server.
    folder.SetSetting("network", "ca_file", ca.CaFile());
    folder.SetSetting("network", "platform_server_https", "1");
    folder.SetSetting("network", "connect_to", secure.ConnectTo());

    EXPECT_EQ(update.CheckUpdateInfo(), 0);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(update.DownloadUpdateFiles(observer), 0);
    EXPECT_TRUE(TempProgramFolder::ReadFile(Pending("setup.exe")) == content);
    ASSERT_EQ(secure.Envelopes(kCheck).size(), 1u);
    // Over HTTPS the Host header carries the name without the port.
    EXPECT_EQ(secure.Envelopes(kCheck)[0].request.Header("Host"), "platform.maker.example");
    // 5000 bytes are pages 0 and 1, so two download requests.
    EXPECT_EQ(secure.Envelopes(kDown).size(), 2u);
    EXPECT_TRUE(server.Envelopes().empty()) << "nothing went over plain HTTP";
}

TEST_F(LauncherUpdateTest, AChangedMaxPageIsRetriedForTheSamePage) {
    // Two pages plus one byte: indices 0 to 2, MAX_PAGE 2.
    const std::string content = Content(2 * 4096 + 1, 2);
    int asked = 0;
    server.OnService(kDown, [&](const FakePlatformServer::Envelope& e) {
        // Only the second request, the first ask for page 1, answers MAX_PAGE 3; page 1 is asked
        // again and then accepted with 2.
        return PageOf(e, content, ++asked == 2 ? "3" : "2");
    });
    updates = {{"Zentoba Plus.exe", "1.58.0"}};

    EXPECT_EQ(update.DownloadUpdateFiles(observer), 0);
    EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"Zentoba Plus.exe:0", "Zentoba Plus.exe:1",
                                                      "Zentoba Plus.exe:1", "Zentoba Plus.exe:2"}));
    // The log shows the known last page 2 against the reply's 3, and a first retry of page 1.
    EXPECT_TRUE(Logged("[4-3][2/3]"));
    EXPECT_TRUE(Logged(
        "[Debug][Launcher][Zentoba Plus.exe] Current Page / Max Page [1/3] Retry Count [1]."));
    EXPECT_EQ(TempProgramFolder::ReadFile(Pending("zentoba-plus")), content);
    EXPECT_EQ(observer.successes, 1);
}

TEST_F(LauncherUpdateTest, APartialFileResumesOnlyForTheVersionItWasLeftBy) {
    // Five pages; what a former run left of them, and what the download makes of it.
    const std::string content = Content(4 * 4096 + 500, 3);
    server.SetUpdateFileContent("Zentoba Plus.exe", content);
    struct Case {
        const char* name;
        std::string leftover;
        const char* leftBy;  // down_ver of the run that left it; nullptr: no row
        std::vector<std::string> pages;
    };
    const auto all =
        std::vector<std::string>{"Zentoba Plus.exe:0", "Zentoba Plus.exe:1", "Zentoba Plus.exe:2",
                                 "Zentoba Plus.exe:3", "Zentoba Plus.exe:4"};
    // 10000 bytes hold two whole pages (8192), so the resume starts at page 2 and the 1808-byte
    // tail is fetched again. 19884 bytes hold four whole pages, so only page 4 comes and the extra
    // bytes are cut. Pages left by another version, or with no row to say whose, are fetched from
    // page 0.
    const Case cases[] = {
        {"10,000 bytes of this version",
         content.substr(0, 10000),
         "1.58.0",
         {"Zentoba Plus.exe:2", "Zentoba Plus.exe:3", "Zentoba Plus.exe:4"}},
        {"longer than the file",
         content + std::string(3000, 'x'),
         "1.58.0",
         {"Zentoba Plus.exe:4"}},
        {"another version's pages", Content(10000, 9), "1.57.5", all},
        {"no row that says whose", content.substr(0, 10000), nullptr, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are rewritten for each case, since down_ver decides whether the leftover may be
        // continued.
        Exec("config.mdb", "DELETE FROM versions");
        if (c.leftBy) AddVersionRow("Zentoba Plus.exe", "1.57.0", c.leftBy);
        TempProgramFolder::WriteFile(Pending("zentoba-plus"), c.leftover);
        // Earlier cases' requests are cleared so PagesAsked shows this case's alone.
        server.Peer().ClearRequests();
        updates = {{"Zentoba Plus.exe", "1.58.0"}};
        versions.clear();

        EXPECT_EQ(update.DownloadUpdateFiles(observer), 0);
        EXPECT_EQ(PagesAsked(), c.pages);
        EXPECT_EQ(TempProgramFolder::ReadFile(Pending("zentoba-plus")), content);
    }
}

TEST_F(LauncherUpdateTest, PageRetriesAreBounded) {
    // The server has no such file: every request fails.
    updates = {{"Zentoba Plus.exe", "1.58.0"}, {"libcore.so", "1.58.0"}};
    EXPECT_EQ(update.DownloadUpdateFiles(observer), -1);
    EXPECT_EQ(observer.failures, 1);
    EXPECT_EQ(observer.successes, 0);
    // Page 0 is asked exactly kPageRetryLimit times and the log names the last try as 10; versions
    // gains nothing.
    EXPECT_EQ(PagesAsked(), std::vector<std::string>(kPageRetryLimit, "Zentoba Plus.exe:0"));
    EXPECT_TRUE(Logged(
        "[Debug][Launcher][Zentoba Plus.exe] Current Page / Max Page [0/0] Retry Count [10]."));
    EXPECT_TRUE(versions.empty());

    // A leftover the server does not continue is dropped, so the next start fetches it whole.
    AddVersionRow("libcore.so", "1.57.0", "1.58.0");
    TempProgramFolder::WriteFile(Pending("libcore.so"), Content(5000, 4));
    updates = {{"libcore.so", "1.58.0"}};
    EXPECT_EQ(update.DownloadUpdateFiles(observer), -1);
    EXPECT_FALSE(fs::exists(Pending("libcore.so")));
}

TEST_F(LauncherUpdateTest, ApplyingNeverTouchesTheLauncherNorLosesAnInstalledFile) {
    for (const auto& [file, row] :
         {std::pair<std::string, std::string>{"zentoba-launcher", "Zentoba Launcher.exe"},
          {"zentoba-plus", "Zentoba Plus.exe"},
          {"libcore.so", "libcore.so"}}) {
        TempProgramFolder::WriteFile(folder.File(file), "installed " + file);
        // Each row already names 1.58.0 as downloaded, so the apply would take every pending file.
        AddVersionRow(row, "1.57.0", "1.58.0");
    }
    // The launcher's own download, under the name Zentoba Plus swaps in at its next start.
    TempProgramFolder::WriteFile(Pending("zentoba-launcher"), Program());
    TempProgramFolder::WriteFile(Pending("libcore.so"), "new library");
    TempProgramFolder::WriteFile(Pending("setup.exe"), Program());
    // A file that cannot be put in place: its target is a folder with something in it.
    fs::create_directories(folder.File("plugins/inside"));
    TempProgramFolder::WriteFile(Pending("plugins"), "new plugins");
    updates = {{"Zentoba Launcher.exe", "1.58.0"},
               {"ZENTOBA LAUNCHER.EXE", "1.58.0"},  // the platform's names know no case
               {"Zentoba Plus.exe", "1.58.0"},      // its download left nothing
               {"plugins", "1.58.0"},
               {"libcore.so", "1.58.0"},
               {"SETUP.exe", "1.58.0"}};

    update.ApplyUpdateFiles();
    // The launcher keeps its installed file and its pending file; the Plus executable keeps its
    // own because no download was left for it.
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("zentoba-launcher")),
              "installed zentoba-launcher");
    EXPECT_TRUE(TempProgramFolder::ReadFile(Pending("zentoba-launcher")) == Program());
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("zentoba-plus")), "installed zentoba-plus");
    EXPECT_TRUE(fs::is_directory(folder.File("plugins/inside")));
    EXPECT_EQ(TempProgramFolder::ReadFile(Pending("plugins")), "new plugins");
    // The library is replaced but stays at 0644.
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("libcore.so")), "new library");
    // Only the programs and the installer are made runnable.
    EXPECT_EQ(Mode(folder.File("libcore.so")), 0644u);
    // "SETUP.exe" is put in place as setup.exe, with the execute bits.
    EXPECT_TRUE(TempProgramFolder::ReadFile(folder.File("setup.exe")) == Program());
    EXPECT_EQ(Mode(folder.File("setup.exe")), 0755u);
    for (const char* stray : {"Zentoba Launcher.exe", "Zentoba Plus.exe", "ZENTOBA LAUNCHER.EXE"})
        EXPECT_FALSE(fs::exists(folder.File(stray))) << stray;
    // Only the files that were put in place reach 1.58.0; "SETUP.exe" gets a row under that
    // spelling, while the launcher and the Plus program stay at 1.57.0.
    EXPECT_EQ(Rows("config.mdb", "SELECT file_nm, cur_ver FROM versions ORDER BY file_nm"),
              (std::vector<std::string>{"libcore.so|1.58.0", "SETUP.exe|1.58.0",
                                        "Zentoba Launcher.exe|1.57.0", "Zentoba Plus.exe|1.57.0"}));
    EXPECT_TRUE(Logged("[ApplyUpdateFiles] zentoba-plus_ missing; zentoba-plus kept"));
}

// A file put in place whose version cannot be written keeps its place; the log says the row
// was left behind (the next check may fetch the same version again).
TEST_F(LauncherUpdateTest, AVersionThatCannotBeWrittenAfterTheRenameIsLogged) {
    TempProgramFolder::WriteFile(folder.File("libcore.so"), "installed");
    AddVersionRow("libcore.so", "1.57.0", "1.58.0");
    // The trigger aborts every UPDATE of versions, so writing cur_ver fails after the rename.
    Exec("config.mdb",
         "CREATE TRIGGER keep_versions BEFORE UPDATE ON versions BEGIN SELECT RAISE(ABORT, "
         "'versions are kept'); END");
    TempProgramFolder::WriteFile(Pending("libcore.so"), "new library");
    updates = {{"libcore.so", "1.58.0"}};
    update.ApplyUpdateFiles();
    // The new file stays in place though its version could not be written.
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("libcore.so")), "new library");
    EXPECT_EQ(Rows("config.mdb", "SELECT cur_ver FROM versions"),
              std::vector<std::string>{"1.57.0"});
    bool logged = false;
    for (const std::string& line : LogMessages())
        logged |= line.starts_with(
                      "[ApplyUpdateFiles] libcore.so replaced; its version 1.58.0 "
                      "not written [-2]") &&
                  line.find("versions are kept") != std::string::npos;
    EXPECT_TRUE(logged) << folder.ReadLog("Launcher_");
}

TEST_F(LauncherUpdateTest, AProgramOrInstallerThatCannotRunOnThisMachineIsNotInstalled) {
    std::string otherMachine = Program();
    otherMachine[18] = static_cast<char>(otherMachine[18] ^ 0x7F);  // e_machine
    std::string otherClass = Program();
    otherClass[4] = otherClass[4] == 1 ? 2 : 1;  // EI_CLASS
    std::string object = Program();
    object[16] = 1;  // e_type: a relocatable object, no program
    object[17] = 0;
    struct Case {
        const char* name;
        std::string download;
        std::string why;
    } cases[] = {
        {"a Windows program", "MZ\x90" + std::string(5000, '\0'), "not an ELF file"},
        {"a script", "#!/bin/sh\necho hello\n", "not an ELF file"},
        {"another machine's program", otherMachine, "an ELF file of another machine"},
        {"a program of the other word size", otherClass, "an ELF file of another machine"},
        {"an object file", object, "an ELF file that is no program"},
        {"a cut-off header", Program().substr(0, 12), "shorter than an ELF header"},
    };
    // Either program, and the installer Zentoba Plus starts at its next start.
    const std::pair<std::string, std::string> targets[] = {{"Zentoba Plus.exe", "zentoba-plus"},
                                                           {"setup.exe", "setup.exe"}};
    // Every case runs for both the Plus program and the installer, with the rows and files
    // rewritten each time.
    for (const auto& [name, file] : targets) {
        for (const Case& c : cases) {
            SCOPED_TRACE(name + ": " + c.name);
            Exec("config.mdb", "DELETE FROM versions");
            AddVersionRow(name, "1.57.0", "1.58.0");
            TempProgramFolder::WriteFile(folder.File(file), "installed");
            TempProgramFolder::WriteFile(Pending(file), c.download);
            // A fresh prompter per case, so exactly one box is expected each time.
            TestPrompter boxes;
            updates = {{name, "1.58.0"}};

            update.ApplyUpdateFiles();
            // A refused download leaves the installed file, the pending file and the row as they
            // were, and is told once in the log and once in a box.
            EXPECT_EQ(TempProgramFolder::ReadFile(folder.File(file)), "installed");
            EXPECT_TRUE(TempProgramFolder::ReadFile(Pending(file)) == c.download);
            EXPECT_EQ(Rows("config.mdb", "SELECT cur_ver, down_ver FROM versions"),
                      std::vector<std::string>{"1.57.0|1.58.0"});
            EXPECT_TRUE(Logged("[ApplyUpdateFiles] " + name + " refused: " + file + "_ is " +
                               c.why + "; " + file + " kept"));
            EXPECT_EQ(boxes.Texts(),
                      std::vector<std::string>{
                          "업데이트 받은 " + name +
                          " 파일은 이 컴퓨터에서 실행할 수 없는 프로그램이어서 설치하지 "
                          "않았습니다.\n설치되어 있던 프로그램으로 계속합니다. 업데이트 서버의 "
                          "파일을 확인해 주세요."});
        }

        // The next download brings a program of this machine: it goes in.
        TempProgramFolder::WriteFile(Pending(file), Program());
        TestPrompter boxes;
        update.ApplyUpdateFiles();
        // A program of this machine, left at the same pending path, is installed with 0755 and
        // cur_ver 1.58.0, and no box is shown.
        EXPECT_TRUE(TempProgramFolder::ReadFile(folder.File(file)) == Program()) << name;
        EXPECT_EQ(Mode(folder.File(file)), 0755u) << name;
        EXPECT_EQ(Rows("config.mdb", "SELECT cur_ver FROM versions"),
                  std::vector<std::string>{"1.58.0"});
        EXPECT_TRUE(boxes.Texts().empty());
    }
}

TEST_F(LauncherUpdateTest, TheAccountTheSettingsAndTheDataAreNeverReplaced) {
    // What an update server would plant: the keys, the account, the orders' report window, the
    // user folders.
    const char* owns[] = {"Zentoba_settings.ini", "account.mdb", "Zentoba_config.ini", "info",
                          "user"};
    // Snapshots each path as "none", "folder" or its contents, so the end state can be compared as
    // a whole.
    auto state = [&] {
        std::vector<std::string> files;
        for (const char* own : owns) {
            const std::string path = folder.File(own);
            files.push_back(!fs::exists(path)        ? "none"
                            : fs::is_directory(path) ? "folder"
                                                     : TempProgramFolder::ReadFile(path));
        }
        return files;
    };
    const std::vector<std::string> before = state();
    updates.clear();
    for (const char* own : owns) {
        TempProgramFolder::WriteFile(Pending(own), "planted");
        updates.push_back({own, "1.58.0"});
    }

    // The refused names end the download before any request is sent.
    EXPECT_EQ(update.DownloadUpdateFiles(observer), -1);
    EXPECT_TRUE(server.Envelopes(kDown).empty());
    EXPECT_TRUE(Logged("[Debug][Launcher] update file name refused: Zentoba_settings.ini"));
    update.ApplyUpdateFiles();
    // The apply refuses each name in turn and leaves every path exactly as before.
    EXPECT_EQ(state(), before);
    for (const char* own : owns)
        EXPECT_TRUE(Logged(std::string("[ApplyUpdateFiles] file name refused: ") + own)) << own;
}

TEST_F(LauncherUpdateTest, ANameThatLeavesTheFolderIsRefusedAtEveryStep) {
    // A name that climbs out of the program folder, to a file beside it.
    const std::string name = fs::path(folder.Path()).filename().string() + "-outside";
    const std::string outsideTarget = fs::path(folder.Path()).parent_path() / name;
    const std::string outside = outsideTarget + "_";
    // The pending name outside the folder is planted, so an apply that followed "../" would find
    // something to rename.
    TempProgramFolder::WriteFile(outside, "planted");
    updates = {{"../" + name, "1.58.0"}};

    // The name is refused before any request, and the apply neither moves the planted file nor
    // creates the target.
    EXPECT_EQ(update.DownloadUpdateFiles(observer), -1);
    EXPECT_EQ(observer.failures, 1);
    EXPECT_TRUE(server.Envelopes(kDown).empty());
    update.ApplyUpdateFiles();
    EXPECT_EQ(TempProgramFolder::ReadFile(outside), "planted");
    EXPECT_FALSE(fs::exists(outsideTarget));
    EXPECT_TRUE(Logged("[ApplyUpdateFiles] file name refused: ../" + name));
    fs::remove(outside);
}

// A hard link planted at "<file>_" to a file of the owner's outside the program folder: the
// download never writes through it (earlier versions resumed into it or emptied it, and the
// apply set its mode), the link is moved aside by its name and told once, and the file is
// fetched whole into a new one. Whatever else stands there ends that download at once.
TEST_F(LauncherUpdateTest, AHardLinkAtTheDownloadsFileIsMovedAsideNeverWrittenThrough) {
    const std::string content = Program();
    server.SetUpdateFileContent("Zentoba Plus.exe", content);
    // The file the hard link points at sits outside the program folder.
    const std::string outside = fs::path(folder.Path()).parent_path() /
                                (fs::path(folder.Path()).filename().string() + "-outside");
    struct Case {
        const char* name;
        std::string outsideBytes;
        const char* leftBy;  // down_ver of the run that would have left it; nullptr: no row
    };
    // The first case has the exact bytes and down_ver a resume would continue from page 2; the
    // second has no row, where a new download would truncate the file.
    const Case cases[] = {
        {"what a resume of this version would continue", content.substr(0, 2 * 4096), "1.58.0"},
        {"a file of its own, which a new download would empty", "the owner's own file", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("config.mdb", "DELETE FROM versions");
        if (c.leftBy) AddVersionRow("Zentoba Plus.exe", "1.57.0", c.leftBy);
        TempProgramFolder::WriteFile(outside, c.outsideBytes);
        // Mode 0640 is set so the check after apply shows that the 0755 given to the installed
        // program never reached this file.
        fs::permissions(outside,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        fs::create_hard_link(outside, Pending("zentoba-plus"));
        const std::size_t logged = LogMessages().size();
        server.Peer().ClearRequests();
        updates = {{"Zentoba Plus.exe", "1.58.0"}};
        versions.clear();

        EXPECT_EQ(update.DownloadUpdateFiles(observer), 0);
        ASSERT_FALSE(PagesAsked().empty());
        // Even the resumable case starts from page 0, into a new file with a single link.
        EXPECT_EQ(PagesAsked().front(), "Zentoba Plus.exe:0");
        EXPECT_TRUE(TempProgramFolder::ReadFile(Pending("zentoba-plus")) == content);
        EXPECT_EQ(fs::hard_link_count(Pending("zentoba-plus")), 1u);
        update.ApplyUpdateFiles();
        EXPECT_TRUE(TempProgramFolder::ReadFile(folder.File("zentoba-plus")) == content);
        EXPECT_EQ(Mode(folder.File("zentoba-plus")), 0755u);

        // The outside file keeps its bytes and its mode after both download and apply.
        EXPECT_TRUE(TempProgramFolder::ReadFile(outside) == c.outsideBytes);
        EXPECT_EQ(Mode(outside), 0640u);
        // Told once; the link itself is kept under its new name, its file untouched.
        const std::string aside = Pending("zentoba-plus") + ".linked-" + FileStamp(clock.Now());
        const std::string told = "[Debug][Zentoba Plus.exe] UpdateFile " + Pending("zentoba-plus") +
                                 " had a second name (a hard link): moved aside as " + aside +
                                 ", the file it shares left as it was; downloaded anew";
        const std::vector<std::string> lines = LogMessages();
        // Counted only over lines added since this case began, and it must appear exactly once.
        EXPECT_EQ(std::count(lines.begin() + static_cast<long>(logged), lines.end(), told), 1)
            << told;
        // The moved link still names the outside file, which shows it was renamed, not copied.
        EXPECT_TRUE(fs::equivalent(aside, outside));
        fs::remove(aside);
        fs::remove(outside);
    }

    // Anything but a regular file there is not written into, nor waited for.
    ::mkfifo(Pending("zentoba-plus").c_str(), 0600);
    updates = {{"Zentoba Plus.exe", "1.58.0"}};
    EXPECT_EQ(update.DownloadUpdateFiles(observer), -1);
    EXPECT_TRUE(Logged("[Debug][Zentoba Plus.exe] UpdateFile open failed: " +
                       Pending("zentoba-plus") + ": a FIFO"));
}

TEST_F(LauncherUpdateTest, TheDownVersionOfAFile) {
    std::string downVer = "untouched", err;
    // With no row the call returns -3 and leaves the output untouched.
    EXPECT_EQ(LoadDownVersion("zentoba-plus", &downVer, &err), -3);
    EXPECT_EQ(downVer, "untouched");
    AddVersionRow("Zentoba-Plus", "1.57.0", "1.58.0");
    // The row's spelling differs from the asked name only in letter case, and it is still found.
    EXPECT_EQ(LoadDownVersion("zentoba-plus", &downVer, &err), 0);
    EXPECT_EQ(downVer, "1.58.0");
}

}  // namespace
}  // namespace launcher

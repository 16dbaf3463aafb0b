#include "launcher/launcher_update.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher_db.h"
#include "launcher_fixture.h"

namespace fs = std::filesystem;

namespace launcher {
namespace {

constexpr char kDown[] = "ZENTOBA_UPDATE_DOWN_V2";
constexpr char kCheck[] = "ZENTOBA_UPDATE_CHECK_V2";

// A page of the content as the server answers it, with the MAX_PAGE given.
FakeReply PageOf(const FakePlatformServer::Envelope& e, const std::string& content,
                 const std::string& maxPage) {
    const std::size_t page = std::stoul(e.Member("PAGE"));
    std::string encoded;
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
        info.cert_key = "CERT-0";
    }

    std::vector<std::string> PagesAsked() const {
        std::vector<std::string> pages;
        for (const auto& e : server.Envelopes(kDown))
            pages.push_back(e.Member("FILE_NAME") + ":" + e.Member("PAGE"));
        return pages;
    }
    std::string Pending(const std::string& name) const { return folder.File(name + "_"); }

    UpdateInfo info;
    VersionList versions;
    VersionList updates;
    LauncherUpdate update{info, versions, updates};
    RecordingObserver observer;
};

TEST(LauncherUpdateRules, VersionNumbersCompareTheirFirstFourDigits) {
    EXPECT_EQ(OwnUpdateVersionNumber(), 1570);
    struct Case {
        const char* version;
        int number;
    };
    for (const Case& c : {Case{"1.58.0", 1580}, Case{"1.57.1", 1571}, Case{"1.57.0", 1570},
                          Case{"1.6.0", 160}, Case{"2.0.0", 200}, Case{"1.57", 157},
                          Case{"1.57.10", 1571}, Case{"v1.60", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(UpdateVersionNumber(c.version), c.number);
    }
}

TEST(LauncherUpdateRules, OnlyPlainBaseNamesNameAFile) {
    for (const char* name : {"zentoba-plus", "setup.exe", "QV.mdb", "zentoba-launcher", "a b"})
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    for (const std::string& name :
         {std::string("../x"), std::string(".."), std::string("a/b"), std::string("a\\b"),
          std::string(".hidden"), std::string(""), std::string("/etc/passwd"), std::string("x.."),
          std::string("a\0b", 3), std::string("a\nb")})
        EXPECT_FALSE(IsPlainFileName(name)) << name;
}

TEST_F(LauncherUpdateTest, CheckSendsTheVersionRowsAndListsTheNewerFiles) {
    AddVersionRow("zentoba-plus", "1.57.0", "");
    AddVersionRow("QV.mdb", "1.57.0", "1.56.0");
    std::string err;
    ASSERT_EQ(LoadVersionList(versions, &err), 0);
    server.SetCertKey("CERT-2");
    server.SetUpdateFiles({{"zentoba-plus", "1.58.0"},
                           {"libcore.so", "1.57.1"},
                           {"QV.mdb", "1.57.0"},
                           {"old.dat", "1.6.0"},
                           {"big.dat", "2.0.0"},
                           {"short.dat", "1.57"},
                           {"../x", "1.60.0"},
                           {".profile", "1.60.0"},
                           {"sub/x", "1.60.0"}});

    EXPECT_EQ(update.CheckUpdateInfo(), 0);
    auto sent = server.Envelopes(kCheck);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.path, "/zentoba");
    EXPECT_EQ(sent[0].request.Header("Host"), "platform.maker.example:48031");
    EXPECT_EQ(sent[0].request.body,
              "{\"header\": {\"APP_KEY\": \"" + std::string(kAppKey) + "\",\"TRACE_NO\": \"" +
                  sent[0].traceNo +
                  "\",\"SERVICE_CODE\": \"ZENTOBA_UPDATE_CHECK_V2\"},\"body\": {\"CERT_KEY\": "
                  "\"CERT-0\",\"FILE_LIST\": [{\"FILE_NAME\": \"zentoba-plus\",\"FILE_VERSION\": "
                  "\"1.57.0\"},{\"FILE_NAME\": \"QV.mdb\",\"FILE_VERSION\": \"1.57.0\"}]}}");
    EXPECT_EQ(sent[0].traceNo.rfind("20261212103000", 0), 0u);

    const VersionList expected{{"zentoba-plus", "1.58.0"}, {"libcore.so", "1.57.1"}};
    ASSERT_EQ(updates.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(updates[i].file_name, expected[i].file_name);
        EXPECT_EQ(updates[i].version, expected[i].version);
    }
    EXPECT_EQ(info.cert_key, "CERT-2");
    EXPECT_EQ(info.res_code, "0000");
    EXPECT_EQ(info.service_code, kCheck);
    EXPECT_EQ(versions.size(), 2u);  // read, not changed
    for (const char* refused : {"../x", ".profile", "sub/x"})
        EXPECT_TRUE(Logged(std::string("[CheckUpdateInfo] file name refused: ") + refused))
            << refused;

    // The list is appended to, never emptied; an empty versions list sends "[]".
    versions.clear();
    EXPECT_EQ(update.CheckUpdateInfo(), 0);
    EXPECT_EQ(updates.size(), 4u);
    EXPECT_NE(server.Envelopes(kCheck).back().request.body.find("\"FILE_LIST\": []}}"),
              std::string::npos);
}

TEST_F(LauncherUpdateTest, CheckRepliesThatEndIt) {
    using Handler = FakePlatformServer::ServiceHandler;
    auto list = [](const std::string& items) {
        return [items](const FakePlatformServer::Envelope& e) {
            return FakeReply::Json("{\"header\": {\"TRACE_NO\": \"" + e.traceNo +
                                   "\",\"RES_CODE\": \"9999\",\"RES_MSG\": \"FAIL\"},\"body\": "
                                   "{\"CERT_KEY\": \"C\",\"FILE_LIST\": [" +
                                   items + "]}}");
        };
    };
    FakeReply silent;
    silent.closeWithoutReply = true;
    struct Case {
        const char* name;
        Handler reply;
        int result;
        std::string resCode, lastError;
        std::size_t updates;
    };
    const Case cases[] = {
        {"no answer", [&](const FakePlatformServer::Envelope&) { return silent; }, 0, "", "", 0},
        {"no JSON", [](const FakePlatformServer::Envelope&) { return FakeReply::Json("<html>"); },
         4, "0014", "", 0},
        {"another TRACE_NO",
         [](const FakePlatformServer::Envelope& e) {
             FakePlatformServer::Envelope other = e;
             other.traceNo = "x";
             return FakePlatformServer::Reply(other, "0000", "SUCCESS", Json::objectValue);
         },
         5, "0015", "", 0},
        {"no body",
         [](const FakePlatformServer::Envelope& e) {
             return FakePlatformServer::Reply(e, "0000", "SUCCESS", Json::Value());
         },
         6, "0016", "", 0},
        // RES_CODE is not consulted: the list counts.
        {"a failing code with a list", list(R"({"FILE_NAME": "a","FILE_VERSION": "1.58.0"})"), 0,
         "9999", "", 1},
        {"a version as a number",
         list(
             R"({"FILE_NAME": "a","FILE_VERSION": "1.58.0"},{"FILE_NAME": "b","FILE_VERSION": 2})"),
         -1, "9999", "Parsing CheckUpdateInfo Body fail.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info = {};
        updates.clear();
        server.OnService(kCheck, c.reply);
        EXPECT_EQ(update.CheckUpdateInfo(), c.result);
        EXPECT_EQ(info.res_code, c.resCode);
        EXPECT_EQ(info.last_error, c.lastError);
        EXPECT_EQ(updates.size(), c.updates);
    }
}

TEST_F(LauncherUpdateTest, AFileOfThreePagesIsFetchedPageByPageAndApplied) {
    const std::string content = Content(2 * 4096 + 100, 1);
    server.SetUpdateFileContent("zentoba-plus", content);
    server.SetCertKey("CERT-NEW");
    TempProgramFolder::WriteFile(folder.File("zentoba-plus"), "old program");
    AddVersionRow("zentoba-plus", "1.57.0", "");
    updates = {{"zentoba-plus", "1.58.0"}};

    EXPECT_EQ(update.DownloadUpdateFiles(observer), 0);
    EXPECT_EQ(observer.successes, 1);
    EXPECT_EQ(observer.failures, 0);
    EXPECT_EQ(PagesAsked(),
              (std::vector<std::string>{"zentoba-plus:0", "zentoba-plus:1", "zentoba-plus:2"}));
    auto sent = server.Envelopes(kDown);
    EXPECT_EQ(sent[0].request.body,
              "{\"header\": {\"APP_KEY\": \"" + std::string(kAppKey) + "\",\"TRACE_NO\": \"" +
                  sent[0].traceNo +
                  "\",\"SERVICE_CODE\": \"ZENTOBA_UPDATE_DOWN_V2\"},\"body\": {\"CERT_KEY\": "
                  "\"CERT-0\",\"FILE_NAME\": \"zentoba-plus\",\"VERSION\": \"1.58.0\",\"PAGE\": "
                  "\"0\"}}");
    // Each reply's CERT_KEY is the one the next request sends.
    EXPECT_EQ(sent[1].Member("CERT_KEY"), "CERT-NEW");

    EXPECT_EQ(TempProgramFolder::ReadFile(Pending("zentoba-plus")), content);
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("zentoba-plus")), "old program");
    EXPECT_EQ(observer.status, std::vector<std::string>{std::string(36, ' ')});
    EXPECT_EQ(observer.percents, (std::vector<int>{33, 66, 100}));
    EXPECT_EQ(observer.texts.back(), "          1/1 (100%)");
    EXPECT_EQ(Rows("config.mdb", "SELECT cur_ver, down_ver FROM versions"),
              std::vector<std::string>{"1.57.0|1.58.0"});
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].version, "1.58.0");
    EXPECT_TRUE(Logged("[Debug][zentoba-plus] UpdateFile Download Start"));
    EXPECT_TRUE(Logged("[Debug][zentoba-plus] UpdateFile Download Finish"));
    EXPECT_TRUE(Logged("[Debug][Launcher] UpdateFile Finish. Thread Exit"));

    update.ApplyUpdateFiles();
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("zentoba-plus")), content);
    EXPECT_EQ(Mode(folder.File("zentoba-plus")), 0755u);
    EXPECT_FALSE(fs::exists(Pending("zentoba-plus")));
    EXPECT_EQ(Rows("config.mdb", "SELECT file_nm, cur_ver FROM versions"),
              std::vector<std::string>{"zentoba-plus|1.58.0"});
}

TEST_F(LauncherUpdateTest, EachReplyOfAPageIsJudged) {
    using Body = std::function<Json::Value(Json::Value)>;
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
        {"RES_CODE 0100", page(same, "0100"), 0, 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.OnService(kDown, c.reply);
        info.page_data.clear();
        info.cert_key = "CERT-SECRET";
        EXPECT_EQ(update.UpdateFileDown({"zentoba-plus", "1.58.0", 1, c.expectedLast}), c.result);
        if (!c.logged.empty()) {
            EXPECT_NE(folder.ReadLog("Launcher_").find(c.logged), std::string::npos);
        }
        if (c.result == 0) {
            EXPECT_EQ(info.page_data, "ABC");
            EXPECT_EQ(info.max_page, 2);
            EXPECT_EQ(info.page, 1);
            EXPECT_EQ(info.cert_key, "CERT-R");
        }
    }
    EXPECT_EQ(info.res_code, "0100");
    EXPECT_EQ(info.res_msg, "R");
    // The failure lines show the exchange without its keys.
    const std::string log = folder.ReadLog("Launcher_");
    EXPECT_EQ(log.find(kAppKey), std::string::npos);
    EXPECT_EQ(log.find("CERT-SECRET"), std::string::npos);
    EXPECT_EQ(log.find("CERT-R"), std::string::npos);
}

TEST_F(LauncherUpdateTest, AChangedMaxPageIsRetriedForTheSamePage) {
    const std::string content = Content(2 * 4096 + 1, 2);
    int asked = 0;
    server.OnService(kDown, [&](const FakePlatformServer::Envelope& e) {
        return PageOf(e, content, ++asked == 2 ? "3" : "2");
    });
    updates = {{"zentoba-plus", "1.58.0"}};

    EXPECT_EQ(update.DownloadUpdateFiles(observer), 0);
    EXPECT_EQ(PagesAsked(), (std::vector<std::string>{"zentoba-plus:0", "zentoba-plus:1",
                                                      "zentoba-plus:1", "zentoba-plus:2"}));
    EXPECT_TRUE(Logged("[4-3][2/3]"));
    EXPECT_TRUE(
        Logged("[Debug][Launcher][zentoba-plus] Current Page / Max Page [1/3] Retry Count [1]."));
    EXPECT_EQ(TempProgramFolder::ReadFile(Pending("zentoba-plus")), content);
    EXPECT_EQ(observer.successes, 1);
}

TEST_F(LauncherUpdateTest, APartialFileResumesOnlyForTheVersionItWasLeftBy) {
    // Five pages; what a former run left of them, and what the download makes of it.
    const std::string content = Content(4 * 4096 + 500, 3);
    server.SetUpdateFileContent("zentoba-plus", content);
    struct Case {
        const char* name;
        std::string leftover;
        const char* leftBy;  // down_ver of the run that left it; nullptr: no row
        std::vector<std::string> pages;
    };
    const auto all = std::vector<std::string>{"zentoba-plus:0", "zentoba-plus:1", "zentoba-plus:2",
                                              "zentoba-plus:3", "zentoba-plus:4"};
    const Case cases[] = {
        {"10,000 bytes of this version",
         content.substr(0, 10000),
         "1.58.0",
         {"zentoba-plus:2", "zentoba-plus:3", "zentoba-plus:4"}},
        {"longer than the file", content + std::string(3000, 'x'), "1.58.0", {"zentoba-plus:4"}},
        {"another version's pages", Content(10000, 9), "1.57.5", all},
        {"no row that says whose", content.substr(0, 10000), nullptr, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("config.mdb", "DELETE FROM versions");
        if (c.leftBy) AddVersionRow("zentoba-plus", "1.57.0", c.leftBy);
        TempProgramFolder::WriteFile(Pending("zentoba-plus"), c.leftover);
        server.Peer().ClearRequests();
        updates = {{"zentoba-plus", "1.58.0"}};
        versions.clear();

        EXPECT_EQ(update.DownloadUpdateFiles(observer), 0);
        EXPECT_EQ(PagesAsked(), c.pages);
        EXPECT_EQ(TempProgramFolder::ReadFile(Pending("zentoba-plus")), content);
    }
}

TEST_F(LauncherUpdateTest, PageRetriesAreBounded) {
    // The server has no such file: every request fails.
    updates = {{"zentoba-plus", "1.58.0"}, {"libcore.so", "1.58.0"}};
    EXPECT_EQ(update.DownloadUpdateFiles(observer), -1);
    EXPECT_EQ(observer.failures, 1);
    EXPECT_EQ(observer.successes, 0);
    EXPECT_EQ(PagesAsked(), std::vector<std::string>(kPageRetryLimit, "zentoba-plus:0"));
    EXPECT_TRUE(
        Logged("[Debug][Launcher][zentoba-plus] Current Page / Max Page [0/0] Retry Count [10]."));
    EXPECT_TRUE(versions.empty());

    // A leftover the server does not continue is dropped, so the next start fetches it whole.
    AddVersionRow("libcore.so", "1.57.0", "1.58.0");
    TempProgramFolder::WriteFile(Pending("libcore.so"), Content(5000, 4));
    updates = {{"libcore.so", "1.58.0"}};
    EXPECT_EQ(update.DownloadUpdateFiles(observer), -1);
    EXPECT_FALSE(fs::exists(Pending("libcore.so")));
}

TEST_F(LauncherUpdateTest, ApplyingNeverTouchesTheLauncherNorLosesAnInstalledFile) {
    for (const char* name : {"zentoba-launcher", "zentoba-plus", "QV.mdb"}) {
        TempProgramFolder::WriteFile(folder.File(name), std::string("installed ") + name);
        AddVersionRow(name, "1.57.0", "1.58.0");
    }
    TempProgramFolder::WriteFile(Pending("Zentoba-Launcher"), "new launcher");
    TempProgramFolder::WriteFile(Pending("QV.mdb"), "new data");
    // A file that cannot be put in place: its target is a folder with something in it.
    fs::create_directories(folder.File("plugins/inside"));
    TempProgramFolder::WriteFile(Pending("plugins"), "new plugins");
    updates = {{"Zentoba-Launcher", "1.58.0"},
               {"zentoba-plus", "1.58.0"},  // its download left nothing
               {"plugins", "1.58.0"},
               {"QV.mdb", "1.58.0"}};

    update.ApplyUpdateFiles();
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("zentoba-launcher")),
              "installed zentoba-launcher");
    EXPECT_EQ(TempProgramFolder::ReadFile(Pending("Zentoba-Launcher")), "new launcher");
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("zentoba-plus")), "installed zentoba-plus");
    EXPECT_TRUE(fs::is_directory(folder.File("plugins/inside")));
    EXPECT_EQ(TempProgramFolder::ReadFile(Pending("plugins")), "new plugins");
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("QV.mdb")), "new data");
    EXPECT_EQ(Mode(folder.File("QV.mdb")), 0755u);
    EXPECT_EQ(Rows("config.mdb", "SELECT file_nm, cur_ver FROM versions ORDER BY file_nm"),
              (std::vector<std::string>{"QV.mdb|1.58.0", "zentoba-launcher|1.57.0",
                                        "zentoba-plus|1.57.0"}));
}

TEST_F(LauncherUpdateTest, ANameThatLeavesTheFolderIsRefusedAtEveryStep) {
    // A name that climbs out of the program folder, to a file beside it.
    const std::string name = fs::path(folder.Path()).filename().string() + "-outside";
    const std::string outsideTarget = fs::path(folder.Path()).parent_path() / name;
    const std::string outside = outsideTarget + "_";
    TempProgramFolder::WriteFile(outside, "planted");
    updates = {{"../" + name, "1.58.0"}};

    EXPECT_EQ(update.DownloadUpdateFiles(observer), -1);
    EXPECT_EQ(observer.failures, 1);
    EXPECT_TRUE(server.Envelopes(kDown).empty());
    update.ApplyUpdateFiles();
    EXPECT_EQ(TempProgramFolder::ReadFile(outside), "planted");
    EXPECT_FALSE(fs::exists(outsideTarget));
    EXPECT_TRUE(Logged("[ApplyUpdateFiles] file name refused: ../" + name));
    fs::remove(outside);
}

TEST_F(LauncherUpdateTest, TheDownVersionOfAFile) {
    std::string downVer = "untouched", err;
    EXPECT_EQ(LoadDownVersion("zentoba-plus", &downVer, &err), -3);
    EXPECT_EQ(downVer, "untouched");
    AddVersionRow("Zentoba-Plus", "1.57.0", "1.58.0");
    EXPECT_EQ(LoadDownVersion("zentoba-plus", &downVer, &err), 0);
    EXPECT_EQ(downVer, "1.58.0");
}

}  // namespace
}  // namespace launcher

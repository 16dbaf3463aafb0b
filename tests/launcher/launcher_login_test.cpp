#include "launcher/launcher_login.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/cipher.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "db/database.h"
#include "fakes/fake_login_server.h"
#include "fakes/fake_platform_login.h"
#include "fakes/peer_words.h"
#include "launcher/launcher_endpoints.h"
#include "platform/platform_server.h"
#include "support/dead_port.h"
#include "support/fake_clock.h"
#include "support/log_lines.h"
#include "support/planted_files.h"
#include "support/temp_program_folder.h"
#include "support/test_ca.h"
#include "support/test_prompter.h"

namespace launcher {
namespace {

constexpr char kServerDownS1[] = "Zentoba 서버와 연결이 실패했습니다. [S1]";
constexpr char kServerDownS2[] = "Zentoba 서버와 연결이 실패했습니다. [S2]";
// The line under a server-down box: the kind of failure, then what to check: a host name
// that is not found or not reached, the [hosts] setting; a server that went quiet or cut the
// reply, the network.
constexpr char kCheckHosts[] =
    " 네트워크 연결과 Zentoba_settings.ini의 [hosts] 설정을 확인해 주세요.";
constexpr char kCheckNetwork[] = " 네트워크 연결을 확인해 주세요.";
std::string ServerDown(const char* box, const std::string& cause) {
    const bool hostMayBeWrong = cause == "연결 거부." || cause == "서버 이름을 찾을 수 없음.";
    return std::string(box) + "\n" + cause + (hostMayBeWrong ? kCheckHosts : kCheckNetwork);
}
constexpr char kParsingError[] = "로그인 실패했습니다. [Parsing Error]";
constexpr char kStoreFail[] = "매장정보를 불러올수 없습니다. 고객센터로 연락주시기바랍니다.";

// A machine whose first adapter has no gateway and whose second one has.
class TestHardware : public HardwareSources {
  public:
    std::string BoardProduct() const override { return "B450M-PRO"; }
    std::string CpuIdentifier() const override { return "AMD64 Family 23 Model 113 Stepping 0"; }
    bool Adapters(std::vector<NetworkAdapter>& adapters) const override {
        adapters = {{"eth1", {0x02, 0, 0, 0, 0, 1}, "0.0.0.0"},
                    {"eth0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "192.168.0.1"}};
        return true;
    }
};

// The owner as typed into the window: an id with blanks around it and a password with what a
// form must encode.
const LoginInput kTyped{" owner01 ", "p&ss w=rd가", 1};
// SHA-256 of the password's CP949 bytes and of board, processor and MAC, first 20 digits.
constexpr char kPwHash[] = "3F62D1996EE9B3A406F4";
constexpr char kHwKey[] = "7D241E179DF3BEB4D32C";
// A key of the tests' own: it must come from the settings.
constexpr char kAppKey[] = "0123456789ABCDEF0123456789ABCDEF";

class LauncherLoginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLogFilePrefix("Launcher_");
        SetLogLevel('i');
        folder.SetSetting("launcher", "support_phone", "1600-0000");
        folder.SetSetting("app_keys", "platform_server", kAppKey);
        platform.SetMember("owner01", "p&ss w=rd가", 12345, "tok", "77");
        Route(platform.ConnectTo(), server.ConnectTo());
    }
    void TearDown() override {
        SetLogFilePrefix("ZENTOBA_");
        SetLogLevel(0);
    }

    void Route(const std::string& web, const std::string& platformServer) {
        folder.SetSetting("network", "connect_to", web + "," + platformServer);
    }
    std::string DeadWeb() const {
        return "web.zentoba.example:80:127.0.0.1:" + std::to_string(DeadPort());
    }
    std::string DeadServer() const {
        return "platform.maker.example:48031:127.0.0.1:" + std::to_string(DeadPort());
    }

    std::vector<std::string> AccountRows() {
        Database db;
        EXPECT_EQ(db.Open(folder.File("account.mdb")), 0);
        std::vector<std::string> rows;
        // login_datetime is left out: a new row takes the table's own.
        db.Query("SELECT ID, PW, AccessID, AccessToken, mb_idx, cert_key, auto_login FROM account",
                 {}, [&](const Row& row) {
                     std::string id, pw;
                     EXPECT_EQ(DecryptText(row["ID"], id), 0);
                     EXPECT_EQ(DecryptText(row["PW"], pw), 0);
                     rows.push_back(id + "|" + pw + "|" + row["AccessID"] + "|" +
                                    row["AccessToken"] + "|" + row["mb_idx"] + "|" +
                                    row["cert_key"] + "|" + row["auto_login"]);
                 });
        return rows;
    }

    TempProgramFolder folder;
    FakeClock clock;  // 2026-12-12 10:30:00
    TestPrompter prompter;
    TestHardware hardware;
    FakePlatformLogin platform;
    FakeLoginServer server;
    AccountRecord account;
    UpdateInfo info;
    LauncherLogin login{account, info, hardware};
};

TEST_F(LauncherLoginTest, WebLoginPostsTheTrimmedIdAndChecksTheSession) {
    EXPECT_EQ(login.InternalCheckZentobaLoginInfo(kTyped), 1);
    EXPECT_TRUE(prompter.Boxes().empty());

    auto step1 = platform.Requests(FakePlatformLogin::kLoginPath);
    ASSERT_EQ(step1.size(), 1u);
    EXPECT_EQ(step1[0].method, "POST");
    EXPECT_EQ(step1[0].body,
              "mb_id=owner01&mb_pass=p%26ss+w%3drd%ea%b0%80&return_type=json&os_type=P"
              "&device_uuid=001A2B3C4D5E");
    EXPECT_EQ(step1[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(step1[0].Header("Host"), "web.zentoba.example");

    auto step2 = platform.Requests(FakePlatformLogin::kLoginCheckPath);
    ASSERT_EQ(step2.size(), 1u);
    EXPECT_EQ(step2[0].method, "GET");
    EXPECT_EQ(step2[0].target,
              "/app/czt006_login_check.php?AccessID=12345&AccessToken=tok&return_type=json");
    EXPECT_EQ(step2[0].Header("Content-length"), "0");
    EXPECT_EQ(step2[0].body, "");

    EXPECT_EQ(account.ID, "owner01");
    EXPECT_EQ(account.PW, "p&ss w=rd가");
    EXPECT_EQ(account.AccessID, "12345");
    EXPECT_EQ(account.AccessToken, "tok");
    EXPECT_EQ(account.mb_idx, 77);
    EXPECT_EQ(info.access_id, "12345");
    EXPECT_EQ(info.access_token, "tok");

    // The session the platform handed out stays out of the log, the AccessID like the token.
    const std::string log = folder.ReadLog("Launcher_");
    EXPECT_NE(log.find("[STEP1][RECV]"), std::string::npos) << log;
    EXPECT_NE(log.find("\"AccessID\":***"), std::string::npos) << log;
    EXPECT_EQ(log.find("12345"), std::string::npos) << log;
    EXPECT_EQ(log.find("\"tok\""), std::string::npos);
}

TEST_F(LauncherLoginTest, Step2CarriesWhatStep1HandedOutInAnyCaseOfOk) {
    platform.SetReply(FakePlatformLogin::kLoginCheckPath, FakeReply::Json(R"({"result":"ok"})"));
    account.mb_idx = 5;
    struct Case {
        std::string reply, query, token;
    };
    for (const Case& c : {
             Case{R"({"result":"OK","AccessID":12345,"AccessToken":"tok"})",
                  "AccessID=12345&AccessToken=tok&return_type=json", "tok"},
             Case{R"({"result":"Ok","AccessID":12345,"AccessToken":"t&k=+"})",
                  "AccessID=12345&AccessToken=t%26k%3d%2b&return_type=json", "t&k=+"},
         }) {
        SCOPED_TRACE(c.reply);
        platform.Peer().ClearRequests();
        platform.SetReply(FakePlatformLogin::kLoginPath, FakeReply::Json(c.reply));
        EXPECT_EQ(login.InternalCheckZentobaLoginInfo(kTyped), 1);
        auto step2 = platform.Requests(FakePlatformLogin::kLoginCheckPath);
        ASSERT_EQ(step2.size(), 1u);
        EXPECT_EQ(step2[0].query, c.query);
        EXPECT_EQ(account.AccessToken, c.token);
        EXPECT_EQ(account.mb_idx, 5);  // the check named none
    }

    // A login reply without the session keeps what the account held.
    platform.SetReply(FakePlatformLogin::kLoginPath, FakeReply::Json("{}"));
    account.AccessID = "777";
    account.AccessToken = "saved";
    platform.Peer().ClearRequests();
    EXPECT_EQ(login.InternalCheckZentobaLoginInfo(kTyped), 1);
    EXPECT_EQ(platform.Requests(FakePlatformLogin::kLoginCheckPath).at(0).query,
              "AccessID=777&AccessToken=saved&return_type=json");
    EXPECT_TRUE(prompter.Boxes().empty());
}

TEST_F(LauncherLoginTest, Step1FailuresShowTheirBoxesAndStopBeforeStep2) {
    struct Case {
        const char* name;
        FakeReply reply;
        bool serverDown;
        std::string box, lastError;
    };
    const Case cases[] = {
        {"platform says no", {}, false, FakePlatformLogin::kWrongPassword, ""},
        {"AccessID as a string",
         FakeReply::Json(R"({"result":"ok","AccessID":"12345","AccessToken":"tok"})"), false,
         kParsingError, "Parsing InternalCheckZentobaLoginInfo Setp 1 fail."},
        {"AccessToken as a number", FakeReply::Json(R"({"AccessID":1,"AccessToken":5})"), false,
         kParsingError, "Parsing InternalCheckZentobaLoginInfo Setp 1 fail."},
        {"server down", {}, true, ServerDown(kServerDownS1, "연결 거부."), ""},
        // The platform's words as a box quotes a peer's: on one line, no direction mark, cut.
        {"platform says no at length",
         FakeReply::Json(R"({"result":"fail","result_text":"비밀번호가\n틀렸습니다\u202E)" +
                         std::string(5000, 'x') + R"("})"),
         false, "비밀번호가 틀렸습니다" + std::string(289, 'x') + "…", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrompter boxes;
        info.last_error.clear();
        platform.Peer().ClearRequests();
        if (c.reply.body.empty())
            platform.ClearReply(FakePlatformLogin::kLoginPath);
        else
            platform.SetReply(FakePlatformLogin::kLoginPath, c.reply);
        Route(c.serverDown ? DeadWeb() : platform.ConnectTo(), server.ConnectTo());
        LoginInput typed = kTyped;
        typed.password = "wrong";

        EXPECT_EQ(login.InternalCheckZentobaLoginInfo(typed), 0);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
        EXPECT_EQ(info.last_error, c.lastError);
        EXPECT_TRUE(platform.Requests(FakePlatformLogin::kLoginCheckPath).empty());
    }
    EXPECT_TRUE(account.AccessToken.empty());
}

TEST_F(LauncherLoginTest, Step2FailuresEndTheLoginKeepingStep1sSession) {
    struct Case {
        const char* name;
        FakeReply reply;
        std::vector<std::string> boxes;
    };
    FakeReply down;
    down.closeWithoutReply = true;
    const Case cases[] = {
        {"platform says no", FakeReply::Json(R"({"result":"fail","result_text":"x"})"), {}},
        {"mb_idx as a number", FakeReply::Json(R"({"result":"ok","mb_idx":77})"), {kParsingError}},
        {"connection lost", down, {ServerDown(kServerDownS2, "연결 끊김.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrompter boxes;
        platform.SetReply(FakePlatformLogin::kLoginCheckPath, c.reply);
        account = {};
        EXPECT_EQ(login.InternalCheckZentobaLoginInfo(kTyped), 0);
        EXPECT_EQ(boxes.Texts(), c.boxes);
        EXPECT_EQ(account.AccessToken, "tok");
        EXPECT_EQ(account.mb_idx, 0);
    }
}

TEST_F(LauncherLoginTest, StoreStateFailureNamesTheSupportNumberAndThePlatformsText) {
    account.AccessID = "12345";
    account.AccessToken = "tok";
    EXPECT_EQ(login.GetZentobaStoreState(), 1);
    auto asked = platform.Requests(FakePlatformLogin::kSaleStatusPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].target,
              "/app/czt056_sale_status.php?AccessID=12345&AccessToken=tok&return_type=json");

    account.AccessToken = "expired";  // the platform answers with "access_error"
    EXPECT_EQ(login.GetZentobaStoreState(), 0);
    platform.SetReply(FakePlatformLogin::kSaleStatusPath,
                      FakeReply::Json(R"({"result":"fail","result_text":"판매중지 매장"})"));
    EXPECT_EQ(login.GetZentobaStoreState(), 0);
    Route(DeadWeb(), server.ConnectTo());
    EXPECT_EQ(login.GetZentobaStoreState(), 0);
    EXPECT_EQ(
        prompter.Texts(),
        (std::vector<std::string>{std::string(kStoreFail) + "[1600-0000][로그인 정보가 없습니다.]",
                                  std::string(kStoreFail) + "[1600-0000][판매중지 매장]",
                                  std::string(kStoreFail) + "[1600-0000][]"}));
    std::string log = folder.ReadLog("Launcher_");
    // The boxes quote the platform's words; the log keeps the codes and masks them.
    EXPECT_NE(log.find("[-99] ***"), std::string::npos) << log;
    EXPECT_NE(log.find("[9999] ***"), std::string::npos);
    EXPECT_EQ(log.find("판매중지"), std::string::npos);

    // An answer that cannot be read fails without a box.
    Route(platform.ConnectTo(), server.ConnectTo());
    platform.SetReply(FakePlatformLogin::kSaleStatusPath, FakeReply::Json(R"({"result":1})"));
    EXPECT_EQ(login.GetZentobaStoreState(), 0);
    EXPECT_EQ(prompter.Texts().size(), 3u);
    EXPECT_NE(folder.ReadLog("Launcher_").find("Parsing GetZentobaStoreState Body fail."),
              std::string::npos);
}

// The platform's words in a store-state refusal, whatever they hold (a line feed before a log
// line's start, 1 MB), stay in the launcher's one line within the log's bound.
TEST_F(LauncherLoginTest, AStoreStateRefusalsWordsStayInOneLogLineWithinTheBound) {
    account.AccessID = "12345";
    account.AccessToken = "tok";
    std::string mega;
    while (mega.size() < (1u << 20)) mega += peer_words::Words() + " ";
    for (const std::string& words : {peer_words::Words(), mega}) {
        SCOPED_TRACE(words.size());
        platform.SetReply(
            FakePlatformLogin::kSaleStatusPath,
            FakeReply::Json(R"({"result":"fail","result_text":")" + JsonQuote(words) + R"("})"));
        const std::size_t from = folder.ReadLog("Launcher_").size();
        EXPECT_EQ(login.GetZentobaStoreState(), 0);
        const std::string log = folder.ReadLog("Launcher_").substr(from);
        EXPECT_TRUE(LinesAreTheLogsOwn(log, peer_words::kForged));
        EXPECT_EQ(log.rfind("ERROR   2026-12-12 10:30:00 [9999] ", 0), 0u) << log.substr(0, 200);
    }
}

// The platform's refusal of the store state quoting a customer's phone and address with a line
// feed before a log line's start, and at 1 MB: the box quotes the words, the log keeps the code
// on lines of the launcher's own making.
TEST_F(LauncherLoginTest, AStoreStateRefusalsWordsStayOutOfTheLog) {
    account.AccessID = "12345";
    account.AccessToken = "tok";
    const std::string megabyte = peer_words::Words() + " " + std::string(1 << 20, 'x');
    for (const std::string& words : {peer_words::Words(), megabyte}) {
        SCOPED_TRACE(words.size());
        platform.SetReply(
            FakePlatformLogin::kSaleStatusPath,
            FakeReply::Json(R"({"result":"fail","result_text":")" + JsonQuote(words) + R"("})"));
        const std::size_t from = folder.ReadLog("Launcher_").size();
        EXPECT_EQ(login.GetZentobaStoreState(), 0);
        EXPECT_NE(prompter.Texts().back().find(peer_words::kPhone), std::string::npos);
        const std::string log = folder.ReadLog("Launcher_").substr(from);
        EXPECT_NE(log.find("[9999] ***"), std::string::npos) << log;
        for (const char* inClear : peer_words::kInClear)
            EXPECT_EQ(log.find(inClear), std::string::npos) << inClear << " in\n" << log;
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t end = std::min(log.find('\n', at), log.size());
            const std::string line = log.substr(at, end - at);
            EXPECT_TRUE(line.starts_with("ERROR   ") || line.starts_with("INFO    ")) << line;
            EXPECT_LT(line.size(), 400u);
            at = end + 1;
        }
    }
}

TEST_F(LauncherLoginTest, CheckLoginInfoSavesTheAccountAndSignsInAtThePlatformServer) {
    account.cert_key = "CERT-OF-LAST-LOGIN";
    server.SetCertKey("CERT-NEW");
    EXPECT_EQ(login.CheckLoginInfo(kTyped), 0);
    EXPECT_TRUE(prompter.Boxes().empty());

    auto sent = server.Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/zentoba");
    EXPECT_EQ(sent[0].Header("Host"), "platform.maker.example:48031");
    EXPECT_EQ(sent[0].Header("Content-Type"), "application/json");
    const std::string traceNo =
        FakeLoginServer::Parse(sent[0].body)["header"]["TRACE_NO"].asString();
    EXPECT_EQ(traceNo.size(), 17u);
    EXPECT_EQ(traceNo.rfind("20261212103000", 0), 0u) << traceNo;  // the clock's second
    EXPECT_EQ(traceNo, MakeTraceNo());  // drawn as every platform-server request draws it
    EXPECT_EQ(sent[0].body,
              "{\"header\": {\"APP_KEY\": \"0123456789ABCDEF0123456789ABCDEF\",\"TRACE_NO\": \"" +
                  traceNo +
                  "\",\"SERVICE_CODE\": \"ZENTOBA_LOGIN_V2\"},\"body\": {\"ID\": \" owner01 \","
                  "\"VERSION\": \"v1.57\",\"PW\": \"3F62D1996EE9B3A406F4\","
                  "\"HW_KEY\": \"7D241E179DF3BEB4D32C\"}}");
    EXPECT_EQ(info.pw_hash, kPwHash);
    EXPECT_EQ(info.hw_key, kHwKey);
    EXPECT_EQ(info.res_code, "0000");
    EXPECT_EQ(info.res_msg, "SUCCESS");
    EXPECT_EQ(info.service_code, "ZENTOBA_LOGIN_V2");
    EXPECT_EQ(info.cert_key, "CERT-NEW");
    EXPECT_EQ(account.cert_key, "CERT-NEW");

    // The row holds the id as typed, encrypted, and the certificate key it had before.
    EXPECT_EQ(AccountRows(), std::vector<std::string>{" owner01 |p&ss w=rd가|12345|tok|77|"
                                                      "CERT-OF-LAST-LOGIN|1"});
    EXPECT_EQ(account.login_datetime, "2026-12-12 10:30:00");
    EXPECT_EQ(account.ID.size() % 32, 0u);
    EXPECT_EQ(account.ID.find_first_not_of("0123456789abcdef"), std::string::npos);

    // No credential reaches the log; the exchanges are there with them masked.
    std::string log = folder.ReadLog("Launcher_");
    EXPECT_NE(log.find("[CheckLoginInfo][SEND]"), std::string::npos) << log;
    EXPECT_NE(log.find("[CheckLoginInfo][RECV]"), std::string::npos);
    EXPECT_NE(log.find("mb_pass=***"), std::string::npos);
    EXPECT_NE(log.find("&device_uuid=***"), std::string::npos);
    for (const char* secret : {"p%26ss", "p&ss", kPwHash, kHwKey, "CERT-NEW", "\"tok\"",
                               "AccessToken=tok", kAppKey, "001A2B3C4D5E"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
}

TEST_F(LauncherLoginTest, PlatformServerRepliesThatEndTheLoginLeaveTheirReason) {
    using Body = std::function<FakeReply(const Json::Value&)>;
    auto traceOf = [](const Json::Value& r) { return r["header"]["TRACE_NO"].asString(); };
    struct Case {
        const char* name;
        Body reply;
        int result;
        std::string resCode, resMsg, lastError;
    };
    const Case cases[] = {
        {"RES_CODE 9001",
         [&](const Json::Value& r) {
             return FakeLoginServer::Reply(traceOf(r), "9001", "NOT_REGISTERED", "");
         },
         9001, "9001", "NOT_REGISTERED", ""},
        {"no header", [](const Json::Value&) { return FakeReply::Json("<html>busy</html>"); }, 4,
         "0014", "RES_HEADER_NULL", ""},
        {"another TRACE_NO",
         [](const Json::Value&) {
             return FakeLoginServer::Reply("20261212103000999x", "0000", "SUCCESS", "");
         },
         5, "0015", "DIFFERENT_TRACE_NO", ""},
        {"no TRACE_NO",
         [](const Json::Value&) {
             return FakeReply::Json(R"({"header": {"RES_CODE": "0000"},"body": {}})");
         },
         5, "0015", "DIFFERENT_TRACE_NO", ""},
        {"no body",
         [&](const Json::Value& r) {
             return FakeLoginServer::Reply(traceOf(r), "0000", "SUCCESS", "", false);
         },
         6, "0016", "RES_BODY_NULL", ""},
        {"RES_CODE as a number",
         [&](const Json::Value& r) {
             return FakeReply::Json(R"({"header": {"TRACE_NO": ")" + traceOf(r) +
                                    R"(","RES_CODE": 0},"body": {}})");
         },
         -1, "", "", "Parsing Login Body fail."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.OnLogin(c.reply);
        info = {};
        account.cert_key = "KEPT";
        EXPECT_EQ(login.CheckLoginInfo(kTyped), c.result);
        EXPECT_EQ(info.res_code, c.resCode);
        EXPECT_EQ(info.res_msg, c.resMsg);
        EXPECT_EQ(info.last_error, c.lastError);
        EXPECT_EQ(account.cert_key, "KEPT");
        EXPECT_EQ(AccountRows().size(), 1u);  // saved before the server was asked
    }
    EXPECT_TRUE(prompter.Boxes().empty());
}

TEST_F(LauncherLoginTest, CheckLoginInfoResultsBeforeAndAfterThePlatformServer) {
    // The server cannot be reached: signed in, with the account saved encrypted.
    Route(platform.ConnectTo(), DeadServer());
    account.cert_key = "OLD";
    EXPECT_EQ(login.CheckLoginInfo(kTyped), 0);
    EXPECT_EQ(account.cert_key, "OLD");
    EXPECT_EQ(AccountRows(), std::vector<std::string>{" owner01 |p&ss w=rd가|12345|tok|77|OLD|1"});
    EXPECT_TRUE(prompter.Boxes().empty());

    // The web login or the store state failing comes first, and nothing is saved then.
    Route(platform.ConnectTo(), server.ConnectTo());
    platform.SetReply(FakePlatformLogin::kSaleStatusPath,
                      FakeReply::Json(R"({"result":"fail","result_text":"정지"})"));
    LoginInput other = kTyped;
    other.id = "someone";
    EXPECT_EQ(login.CheckLoginInfo(other), -1);  // the platform does not know the member
    platform.SetMember("someone", kTyped.password, 1, "t", "1");
    EXPECT_EQ(login.CheckLoginInfo(other), -2);
    EXPECT_EQ(AccountRows().size(), 1u);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LauncherLoginTest, TheWebLoginMovesToHttpsWithOneSetting) {
    EXPECT_FALSE(PlatformAccountTarget().https);
    EXPECT_EQ(PlatformAccountTarget().port, 0);

    TestCa ca(folder.Path());
    TestCa::Issued cert = ca.IssueServer("web", {"web.zentoba.example"});
    FakePlatformLogin secure(FakePeer::Options{true, cert.certFile, cert.keyFile});
    secure.SetMember("owner01", "p&ss w=rd가", 12345, "tok", "77");
    folder.SetSetting("network", "ca_file", ca.CaFile());
    folder.SetSetting("launcher", "web_login_https", "1");
    Route(secure.ConnectTo(), server.ConnectTo());
    EXPECT_EQ(login.InternalCheckZentobaLoginInfo(kTyped), 1);
    EXPECT_EQ(login.GetZentobaStoreState(), 1);
    EXPECT_EQ(secure.Requests().size(), 3u);
    EXPECT_TRUE(platform.Requests().empty());
}

// A sign-in that cannot reach a server leaves in the log where it went and why: the host and
// port, the code and the transport's own words; never the password or the query's token.
TEST_F(LauncherLoginTest, FailedExchangesAreLoggedWithHostCodeAndTheTransportsText) {
    struct Case {
        const char* name;
        std::function<void()> route;
        std::string line;       // how the failure line begins
        std::string transport;  // what the transport said, in part
        std::string cause;      // the box's line under the system's text
    };
    // Takes the request and never answers, the test's clock running on meanwhile: the
    // exchange's wait runs out on it, whether the client noted its send before the peer's first
    // move or after it.
    FakePeer silent;
    silent.SetDefault([&](const RecordedRequest&) {
        return FakeReply::SilentWhile([&] { clock.Advance(std::chrono::seconds(1)); });
    });
    const Case cases[] = {
        {"refused", [&] { Route(DeadWeb(), server.ConnectTo()); },
         "ERROR   [InternalCheckZentobaLoginInfo][STEP1] POST "
         "http://web.zentoba.example:80/app/czt006_login.php failed [12029] "
         "ERROR_INTERNET_CANNOT_CONNECT: ",
         "Couldn't connect to server", "연결 거부."},
        {"unresolvable",
         [&] {
             Route("", server.ConnectTo());
             folder.SetSetting("hosts", "platform_web", "zentoba-no-such-host.invalid");
         },
         "ERROR   [InternalCheckZentobaLoginInfo][STEP1] POST "
         "http://zentoba-no-such-host.invalid:80/app/czt006_login.php failed [12007] "
         "ERROR_INTERNET_NAME_NOT_RESOLVED: ",
         "Could not resolve host: zentoba-no-such-host.invalid", "서버 이름을 찾을 수 없음."},
        {"no answer",
         [&] {
             folder.SetSetting("hosts", "platform_web", "web.zentoba.example");
             Route(silent.ConnectTo("web.zentoba.example", 80), server.ConnectTo());
             // Only the wait ends it, not the whole exchange's bound (the clock runs on until
             // the client lets go).
             folder.SetSetting("network", "max_exchange_ms", "86400000");
         },
         "ERROR   [InternalCheckZentobaLoginInfo][STEP1] POST "
         "http://web.zentoba.example:80/app/czt006_login.php failed [12002] "
         "InternetReadFile Fail(12002): ",
         "", "응답 없음."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrompter boxes;
        c.route();
        EXPECT_EQ(login.CheckLoginInfo(kTyped), -1);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{ServerDown(kServerDownS1, c.cause)});
        const std::string log = folder.ReadLog("Launcher_");
        const auto at = log.find(c.line.substr(8));
        ASSERT_NE(at, std::string::npos) << log;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find(c.transport), std::string::npos) << line;
        EXPECT_EQ(log.find("p&ss"), std::string::npos);
        EXPECT_EQ(log.find("p%26ss"), std::string::npos);
    }

    // The platform server out of reach does not stop the sign-in, but the log says so.
    folder.SetSetting("hosts", "platform_web", "web.zentoba.example");
    Route(platform.ConnectTo(), DeadServer());
    EXPECT_EQ(login.CheckLoginInfo(kTyped), 0);
    const std::string log = folder.ReadLog("Launcher_");
    EXPECT_NE(log.find("[CheckLoginInfo] POST http://platform.maker.example:48031/"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("/zentoba failed [12029] ERROR_INTERNET_CANNOT_CONNECT: Failed to connect to "
                 "127.0.0.1 port "),
        std::string::npos)
        << log;
}

// Without its settings file the launcher knows no host: the box and the log name the file,
// the box saying what stands there in Korean as every box does, the log line the system's words;
// nothing is sent anywhere.
TEST_F(LauncherLoginTest, MissingSettingsFileIsNamedWithItsPath) {
    const std::string path = folder.File("Zentoba_settings.ini");
    const std::string saved = TempProgramFolder::ReadFile(path);
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string stands;
        std::string reason;
    } cases[] = {
        {"missing", [&] { std::filesystem::remove(path); }, "파일이 없습니다",
         "No such file or directory"},
        {"a folder in its place", [&] { std::filesystem::create_directory(path); },
         "파일 자리에 폴더가 있습니다", "Is a directory"},
        {"a FIFO in its place",
         [&] {
             std::filesystem::remove(path);
             PlantFifo(path);
         },
         "파일 자리에 FIFO(이름 있는 파이프)가 있습니다", "a FIFO"},
        {"a link in its place",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_symlink(folder.File("elsewhere.ini"), path);
         },
         "파일 자리에 링크가 있습니다", "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrompter boxes;
        c.spoil();
        EXPECT_EQ(login.CheckLoginInfo(kTyped), -1);
        EXPECT_EQ(boxes.Texts(),
                  std::vector<std::string>{"설정 파일을 읽을 수 없습니다.\n" + path + "\n(" +
                                           c.stands + ")\n프로그램을 다시 설치해 주세요."});
        EXPECT_NE(folder.ReadLog("Launcher_")
                      .find("[CheckLoginInfo] " + path + " cannot be read: " + c.reason),
                  std::string::npos);
        std::filesystem::remove_all(path);
    }
    EXPECT_TRUE(platform.Peer().Requests().empty());
    EXPECT_TRUE(server.Peer().Requests().empty());
    TempProgramFolder::WriteFile(path, saved);
}

// The sign-in asks whether to go on before each of its steps: from the first no on, nothing more
// is sent or saved, no box is shown, and the log says where it stopped.
TEST_F(LauncherLoginTest, NoStepIsTakenOnceTheStopIsAsked) {
    struct Case {
        const char* step;
        int stopAt;  // the ask that says no
        std::size_t logins, checks, states;
        bool saved;
        std::size_t serverLogins;
    };
    // In the order of the steps: the account is saved by the last two alone.
    const Case cases[] = {
        {"the web login", 1, 0, 0, 0, false, 0},
        {"the web login's check", 2, 1, 0, 0, false, 0},
        {"the store state", 3, 1, 1, 0, false, 0},
        {"the account's save", 4, 1, 1, 1, false, 0},
        {"the platform server's login", 5, 1, 1, 1, true, 0},
        {"the update check", 6, 1, 1, 1, true, 1},
    };
    int asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        platform.Peer().ClearRequests();
        server.Peer().ClearRequests();
        asked = 0;
        EXPECT_EQ(login.CheckLoginInfo(kTyped, [&] { return ++asked >= c.stopAt; }),
                  kSignInStopped);
        EXPECT_EQ(platform.Requests(FakePlatformLogin::kLoginPath).size(), c.logins);
        EXPECT_EQ(platform.Requests(FakePlatformLogin::kLoginCheckPath).size(), c.checks);
        EXPECT_EQ(platform.Requests(FakePlatformLogin::kSaleStatusPath).size(), c.states);
        EXPECT_EQ(AccountRows().size(), c.saved ? 1u : 0u);
        EXPECT_EQ(server.Requests().size(), c.serverLogins);
        EXPECT_NE(folder.ReadLog("Launcher_")
                      .find(std::string("[Launcher] the sign-in stops before ") + c.step +
                            ": the launcher ends"),
                  std::string::npos);
    }
    EXPECT_TRUE(prompter.Boxes().empty());

    // Never told to stop, it asks before each of the five steps and once signed in.
    server.Peer().ClearRequests();
    asked = 0;
    EXPECT_EQ(login.CheckLoginInfo(kTyped, [&] { return ++asked, false; }), 0);
    EXPECT_EQ(asked, 6);
    EXPECT_EQ(server.Requests().size(), 1u);
}

// The launcher told to end while an exchange of the sign-in waits for its peer: the runner's
// abort cuts it short (the peer sees the connection closed; no wait runs out on the test's
// clock), no box tells of it, and nothing after it is sent or saved.
TEST_F(LauncherLoginTest, AnExchangeTheStopCutsShortIsTheLastAndShowsNoBox) {
    auto eventually = [](const std::function<bool()>& condition) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition() && std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return condition();
    };
    auto gate = std::make_shared<std::atomic<bool>>(false);
    const FakeReply held = FakeReply::Json("{}").HeldUntil(gate);
    auto arrived = [&](const char* path) {
        return [&, path] { return !platform.Requests(path).empty(); };
    };
    struct Case {
        const char* name;
        std::function<void()> hold;
        std::function<bool()> reached;
        FakePeer& peer;
        std::string line;  // how the cut exchange's failure line begins
        std::size_t checks, states, serverLogins;
    };
    // The platform server's login last: its answer stays held.
    const Case cases[] = {
        {"the web login", [&] { platform.SetReply(FakePlatformLogin::kLoginPath, held); },
         arrived(FakePlatformLogin::kLoginPath), platform.Peer(),
         "[InternalCheckZentobaLoginInfo][STEP1] POST ", 0, 0, 0},
        {"its check", [&] { platform.SetReply(FakePlatformLogin::kLoginCheckPath, held); },
         arrived(FakePlatformLogin::kLoginCheckPath), platform.Peer(),
         "[InternalCheckZentobaLoginInfo][STEP2] GET ", 1, 0, 0},
        {"the store state", [&] { platform.SetReply(FakePlatformLogin::kSaleStatusPath, held); },
         arrived(FakePlatformLogin::kSaleStatusPath), platform.Peer(),
         "[GetZentobaStoreState] GET ", 1, 1, 0},
        {"the platform server's login",
         [&] { server.OnLogin([&](const Json::Value&) { return held; }); },
         [&] { return !server.Requests().empty(); }, server.Peer(), "[CheckLoginInfo] POST ", 1, 1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* path : {FakePlatformLogin::kLoginPath, FakePlatformLogin::kLoginCheckPath,
                                 FakePlatformLogin::kSaleStatusPath})
            platform.ClearReply(path);
        platform.Peer().ClearRequests();
        c.hold();
        const std::size_t closed = c.peer.ClosedByClient();
        std::stop_source stop;
        std::thread teller([&] {
            eventually(c.reached);
            stop.request_stop();
            // An exchange that the stop did not cut short is let go, to fail and not hang.
            if (!eventually([&] { return c.peer.ClosedByClient() > closed; })) gate->store(true);
        });
        int result;
        {
            HttpAbortScope abort(stop.get_token());
            result = login.CheckLoginInfo(kTyped, [&] { return stop.stop_requested(); });
        }
        teller.join();
        EXPECT_EQ(result, kSignInStopped);
        EXPECT_TRUE(eventually([&] { return c.peer.ClosedByClient() == closed + 1; }));
        EXPECT_EQ(platform.Requests(FakePlatformLogin::kLoginCheckPath).size(), c.checks);
        EXPECT_EQ(platform.Requests(FakePlatformLogin::kSaleStatusPath).size(), c.states);
        EXPECT_EQ(server.Requests().size(), c.serverLogins);
        // Saved right before the platform server is asked, and only then.
        EXPECT_EQ(AccountRows().size(), c.serverLogins);
        const std::string log = folder.ReadLog("Launcher_");
        const std::size_t at = log.rfind(c.line);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_NE(log.substr(at, log.find('\n', at) - at).find(" failed [12017] "),
                  std::string::npos)
            << "cut by the abort, not by a time-out";
    }
    EXPECT_TRUE(prompter.Boxes().empty());
    gate->store(true);
}

}  // namespace
}  // namespace launcher

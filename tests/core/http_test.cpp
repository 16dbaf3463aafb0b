#include "core/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/curl_library.h"
#include "fakes/fake_peer.h"
#include "support/fake_clock.h"
#include "support/scoped_log_level.h"
#include "support/temp_program_folder.h"
#include "support/test_ca.h"

namespace {

struct Result {
    int rc;
    std::string response, code, message;
};

Result Send(const HttpRequest& req, bool https, int port, std::string code = "",
            std::string message = "") {
    Result r{0, "", std::move(code), std::move(message)};
    r.rc = req.SendHttpRequest(https, port, r.response, r.code, r.message);
    return r;
}

HttpRequest Get(const std::string& path) {
    HttpRequest req;
    req.host = "127.0.0.1";
    req.verb = "GET";
    req.path = path;
    return req;
}

class HttpTest : public ::testing::Test {
  protected:
    TempProgramFolder folder;
    FakePeer peer;
};

TEST_F(HttpTest, StatusTable) {
    // exchangeCode: what the exchange brought as its callers name it (ExchangeCodeOf), the
    // status the server sent where the runner's result stands for several.
    struct Case {
        int status;
        std::string body;
        int rc;
        std::string code, message;
        int exchangeCode;
    } cases[] = {
        {200, "{\"result\":\"ok\"}", 0, "00", "OK", 0},
        {201, "", 201, "201", "caller's", kUnreadableReply},
        {302, "", 302, "302", "caller's", 302},
        {400, "bad", 400, "400", "Bad Request", 400},
        {402, "", 401, "402", "Unauthorized", 402},
        {404, "<html><body>Not Found</body></html>", 401, "404", "Not Found", 404},
        {405, "", 401, "405", "Method Not Allowed", 405},
        {501, "", 500, "501", "Not Implemented", 501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        peer.Route("GET", "/s", [&](const RecordedRequest&) {
            FakeReply r;
            r.status = c.status;
            r.body = c.body;
            if (c.status == 302) r.headers.emplace_back("Location", "/elsewhere");
            return r;
        });
        Result r = Send(Get("/s"), false, peer.Port(), "", "caller's");
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.response, c.body);  // error bodies are kept for the caller
        EXPECT_EQ(ExchangeCodeOf(r.rc, r.code), c.exchangeCode);
    }
    EXPECT_EQ(peer.RequestCount(), 8u);  // the 302 was not followed
}

TEST_F(HttpTest, PostWithoutHeaderLinesCarriesOnlyHostAndContentLength) {
    HttpRequest req;
    req.host = "127.0.0.1";
    req.verb = "POST";
    req.path = "/app/czt023_shop_list.php";
    req.pathSuffix = "?mb_id=a";
    req.body = "x=1&y";
    Result r = Send(req, false, peer.Port());
    ASSERT_EQ(peer.RequestCount(), 1u);
    EXPECT_EQ(peer.LastRequest().head,
              "POST /app/czt023_shop_list.php?mb_id=a HTTP/1.1\r\nHost: 127.0.0.1:" +
                  std::to_string(peer.Port()) + "\r\nContent-length: 5\r\n");
    EXPECT_EQ(peer.LastRequest().body, "x=1&y");
}

TEST_F(HttpTest, KoreanBodyIsCountedInUtf8BytesOnce) {
    HttpRequest req;
    req.host = "127.0.0.1";
    req.verb = "POST";
    req.path = "/k";
    req.headers = "Content-Type: application/json\r\nAPP_KEY: abc\r\n";
    req.body = "{\"name\":\"골목분식\"}";
    Send(req, false, peer.Port());
    RecordedRequest got = peer.LastRequest();
    EXPECT_EQ(got.HeaderCount("Content-Length"), 1);
    EXPECT_EQ(got.Header("Content-Length"), std::to_string(req.body.size()));
    EXPECT_EQ(req.body.size(), 11u + 12u);
    EXPECT_EQ(got.body, req.body);
    EXPECT_EQ(got.Header("APP_KEY"), "abc");
    EXPECT_EQ(got.HeaderCount("Content-Type"), 1);
}

TEST_F(HttpTest, GetCarriesContentLengthZeroAndItsOwnContentType) {
    HttpRequest req = Get("/g");
    req.pathSuffix = "?a=1";
    req.headers = "Content-Type: application/x-www-form-urlencoded\r\n";
    Send(req, false, peer.Port());
    EXPECT_EQ(peer.LastRequest().head,
              "GET /g?a=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.Port()) +
                  "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                  "Content-length: 0\r\n");
}

TEST_F(HttpTest, GetWithABodySendsIt) {
    HttpRequest req = Get("/status");
    req.body = "{\"ORDER_NO\":\"1\"}";
    Send(req, false, peer.Port());
    EXPECT_EQ(peer.LastRequest().method, "GET");
    EXPECT_EQ(peer.LastRequest().body, req.body);
}

TEST_F(HttpTest, PortZeroMeansTheSchemesPort) {
    folder.SetSetting("network", "connect_to", peer.ConnectTo("api.zentoba.example", 80));
    HttpRequest req = Get("/p");
    req.host = "api.zentoba.example";
    Result r = Send(req, false, 0);
    EXPECT_EQ(r.rc, 401);  // the peer's 404: it was reached
    EXPECT_EQ(peer.LastRequest().Header("Host"), "api.zentoba.example");
}

TEST_F(HttpTest, RefusedConnection) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);  // nobody listens there now
    Result r = Send(Get("/x"), false, ntohs(addr.sin_port));
    EXPECT_EQ(r.rc, 12029);
    EXPECT_EQ(r.code, "12029");
    EXPECT_EQ(r.message, "ERROR_INTERNET_CANNOT_CONNECT");
}

// libcurl is opened at the first exchange. On a machine without it no exchange runs: each one
// fails at once, nothing reaches the peer, and the log says why, once.
TEST_F(HttpTest, WithoutTheNetworkLibraryEveryExchangeFailsAndTheCauseIsLoggedOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process whose first exchange is this
    ScopedLogLevel log('i');
    peer.Route("GET", "/s", [](const RecordedRequest&) { return FakeReply::Json("{}"); });
    // What the child process saw, written where the parent reads it: its standard error.
    auto exchangeWithoutTheLibrary = [&] {
        SetCurlLibraryFile("libcurl-not-installed.so.4");
        for (int i = 0; i < 2; ++i) {
            Result r{0, "", "before", "before"};
            std::string words;
            r.rc = Get("/s").SendHttpRequest(false, peer.Port(), r.response, r.code, r.message,
                                             &words);
            std::fprintf(stderr, "exchange: %d %s %s [%s]\n", r.rc, r.code.c_str(),
                         r.message.c_str(), words.c_str());
        }
        const std::string logged = folder.ReadLog();
        std::size_t lines = 0;
        for (auto at = logged.find("the network library cannot be used"); at != std::string::npos;
             at = logged.find("the network library cannot be used", at + 1))
            ++lines;
        std::fprintf(stderr, "requests %zu, lines %zu: %s", peer.RequestCount(), lines,
                     logged.c_str());
        std::_Exit(0);
    };
    EXPECT_EXIT(
        exchangeWithoutTheLibrary(), ::testing::ExitedWithCode(0),
        "exchange: 12001 12001 InternetOpen Fail\\(12001\\) \\[network library not loaded: "
        "libcurl-not-installed.so.4: cannot open shared object file[^]]*\\]\n"
        "exchange: 12001 12001 InternetOpen Fail\\(12001\\) \\[network library not loaded: .*"
        "requests 0, lines 1: .*ERROR .*\\[SendHttpRequest\\] the network library cannot be used, "
        "no exchange runs: libcurl-not-installed.so.4: cannot open shared object file");
}

TEST_F(HttpTest, UnansweredRequestTimesOutOnTheReadPath) {
    folder.SetSetting("network", "timeout_ms", "700");
    peer.Route("GET", "/hang", [](const RecordedRequest&) { return FakeReply::Hang(); });
    Result r = Send(Get("/hang"), false, peer.Port(), "before");
    EXPECT_EQ(r.rc, 12002);
    EXPECT_EQ(r.code, "before");  // the read path leaves the code text alone
    EXPECT_EQ(r.message, "InternetReadFile Fail(12002)");
    EXPECT_TRUE(r.response.empty());
    peer.Stop();
}

TEST_F(HttpTest, ClosedWithoutReplyIsAReadFailure) {
    peer.Route("GET", "/close", [](const RecordedRequest&) {
        FakeReply r;
        r.closeWithoutReply = true;
        return r;
    });
    Result r = Send(Get("/close"), false, peer.Port(), "before");
    EXPECT_NE(r.rc, 0);
    EXPECT_EQ(r.code, "before");
    EXPECT_EQ(r.message, "InternetReadFile Fail(" + std::to_string(r.rc) + ")");
}

TEST_F(HttpTest, AStoppedWorkerDoesNotWaitOutTheTimeout) {
    peer.Route("GET", "/hang", [](const RecordedRequest&) { return FakeReply::Hang(); });
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.request_stop();
    });
    auto start = std::chrono::steady_clock::now();
    HttpAbortScope scope(stop.get_token());
    Result r = Send(Get("/hang"), false, peer.Port());
    stopper.join();
    EXPECT_EQ(r.rc, 12017);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    peer.Stop();
}

TEST_F(HttpTest, LargeReplyReturnedWhole) {
    std::string big;
    for (int i = 0; big.size() < 500 * 1024; ++i)
        big += "{\"row\":" + std::to_string(i) + ",\"가\":\"나\"},";
    peer.Route("GET", "/big", [&](const RecordedRequest&) { return FakeReply::Json(big); });
    Result r = Send(Get("/big"), false, peer.Port());
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.response, big);
}

TEST_F(HttpTest, AReplyPastTheCapEndsTheExchange) {
    ScopedLogLevel log('i');
    // Only the cap ends these exchanges: the runner's time-out and ceiling, which a stalled
    // machine may pass before the first byte of the reply is read, are a day here.
    folder.SetSetting("network", "timeout_ms", "86400000");
    folder.SetSetting("network", "max_exchange_ms", "86400000");
    // With a length announced, and without one (read until the peer closes).
    const std::string twentyMegabytes(20 * 1024 * 1024, 'x');
    peer.Route("GET", "/announced",
               [&](const RecordedRequest&) { return FakeReply::Json(twentyMegabytes); });
    peer.Route("GET", "/streamed", [&](const RecordedRequest&) {
        FakeReply r;
        r.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + twentyMegabytes;
        return r;
    });
    for (const char* path : {"/announced", "/streamed"}) {
        Result r = Send(Get(path), false, peer.Port(), "before", "before");
        EXPECT_EQ(r.rc, 12184) << path;
        EXPECT_EQ(r.code, "12184") << path;
        EXPECT_EQ(r.message, "ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW") << path;
        EXPECT_TRUE(r.response.empty()) << path;
        EXPECT_NE(folder.ReadLog().find(std::string("[SendHttpRequest] 127.0.0.1") + path +
                                        ": reply larger than 16777216 bytes "
                                        "([network] max_reply_bytes); ended (12184)"),
                  std::string::npos)
            << path;
    }
}

TEST_F(HttpTest, TheReplyCapIsASettingAndAReplyUpToItPasses) {
    folder.SetSetting("network", "max_reply_bytes", "1000");
    struct Case {
        std::size_t bytes;
        bool announced;
        int rc;
    } cases[] = {{1000, true, 0}, {1001, true, 12184}, {1000, false, 0}, {1001, false, 12184}};
    for (const Case& c : cases) {
        peer.Enqueue([&] {
            FakeReply r;
            r.raw = std::string("HTTP/1.1 200 OK\r\n") +
                    (c.announced ? "Content-Length: " + std::to_string(c.bytes) + "\r\n" : "") +
                    "Connection: close\r\n\r\n" + std::string(c.bytes, 'y');
            return r;
        }());
        Result r = Send(Get("/any"), false, peer.Port());
        EXPECT_EQ(r.rc, c.rc) << c.bytes << (c.announced ? " announced" : " streamed");
        EXPECT_EQ(r.response.size(), c.rc == 0 ? c.bytes : 0u);
    }
}

TEST_F(HttpTest, APeerDrippingItsReplyIsEndedAtTheCeiling) {
    ScopedLogLevel log('i');
    // Each wait is long here, so only the ceiling (60 s by default) can end the exchange: after
    // its head the peer sends a byte of the body every 5 s of the clock the runner reads.
    folder.SetSetting("network", "timeout_ms", "30000");
    FakeClock clock;
    const std::uint64_t start = clock.TickMs();
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
    std::atomic<std::size_t> written{0};
    peer.Route("GET", "/drip", [&](const RecordedRequest&) {
        FakeReply r;
        r.raw = head + std::string(1000, 'z');
        r.drip = [&] {
            if (++written <= head.size()) return true;
            clock.Advance(std::chrono::seconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return true;
        };
        return r;
    });
    Result r = Send(Get("/drip"), false, peer.Port(), "before", "before");
    EXPECT_EQ(r.rc, 12002);
    EXPECT_EQ(r.code, "12002");
    EXPECT_EQ(r.message, "ERROR_INTERNET_TIMEOUT");
    EXPECT_TRUE(r.response.empty());
    // Ended once the clock had passed the ceiling, long before the body was whole.
    const std::uint64_t elapsed = clock.TickMs() - start;
    EXPECT_GT(elapsed, 60000u);
    EXPECT_LE(elapsed, 60000u + 4 * 5000u);
    EXPECT_LT(written.load(), head.size() + 100);
    EXPECT_NE(folder.ReadLog().find("[SendHttpRequest] 127.0.0.1/drip: exchange longer than "
                                    "60000 ms ([network] max_exchange_ms); ended (12002)"),
              std::string::npos);
    peer.Stop();
}

TEST_F(HttpTest, AHeaderWithAControlCharacterIsNeverSent) {
    ScopedLogLevel log('i');
    peer.SetDefault([](const RecordedRequest&) { return FakeReply::Json("{}"); });
    struct Case {
        std::string name, value;
    } refused[] = {
        {"auth-key", "abc\nX-Evil: 1"},    // a line feed alone
        {"auth-key", "abc\r\nX-Evil: 1"},  // a line that would pass for a header of its own
        {"auth-key", "abc\r"},
        {"token", "a\tb"},
        {"token", "a\x7f"},
        {"to\nken", "abc"},
    };
    for (const Case& c : refused) {
        HttpRequest req = Get("/x");
        req.AddHeaderLine("Accept-Language", "ko");
        req.AddHeaderLine(c.name, c.value);
        EXPECT_EQ(req.headers, "Accept-Language: ko\r\n") << "the line is left out";
        Result r = Send(req, false, peer.Port(), "before", "before");
        EXPECT_EQ(r.rc, 12153) << c.value;
        EXPECT_EQ(r.code, "12153");
        EXPECT_EQ(r.message, "ERROR_HTTP_INVALID_HEADER");
    }
    // A line composed by hand is checked as well.
    HttpRequest raw = Get("/raw");
    raw.headers = "auth-key: abc\ndef\r\n";
    EXPECT_EQ(Send(raw, false, peer.Port()).rc, 12153);
    EXPECT_EQ(peer.RequestCount(), 0u) << "nothing was sent";

    const std::string logged = folder.ReadLog();
    EXPECT_NE(logged.find("[SendHttpRequest] 127.0.0.1/x not sent: the value of header "
                          "\"auth-key\" holds a control character"),
              std::string::npos);
    EXPECT_NE(logged.find("[SendHttpRequest] 127.0.0.1/raw not sent: the value of header "
                          "\"auth-key\" holds a control character"),
              std::string::npos);
    EXPECT_EQ(logged.find("abc"), std::string::npos) << "values are never logged";

    HttpRequest clean = Get("/clean");
    clean.AddHeaderLine("auth-key", "abc");
    EXPECT_EQ(Send(clean, false, peer.Port()).rc, 0);
    EXPECT_EQ(peer.LastRequest().Header("auth-key"), "abc");
}

TEST(HttpNames, ErrorNameTable) {
    EXPECT_EQ(GetWinHttpErrorName(12002), "ERROR_INTERNET_TIMEOUT");
    EXPECT_EQ(GetWinHttpErrorName(12007), "ERROR_INTERNET_NAME_NOT_RESOLVED");
    EXPECT_EQ(GetWinHttpErrorName(12156), "ERROR_HTTP_REDIRECT_FAILED");
    // A reply over the runner's bound.
    EXPECT_EQ(GetWinHttpErrorName(12184), "ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW");
    EXPECT_EQ(GetWinHttpErrorName(12034), "");
    EXPECT_EQ(GetWinHttpErrorName(12035), "");
    int named = 0;
    for (int code = 12000; code < 12200; ++code) named += !GetWinHttpErrorName(code).empty();
    EXPECT_EQ(named, 60);
}

// What a box says of a failed exchange, and whether its request may have reached the peer: a
// failure before anything was sent is a failure; after, the outcome is unknown.
TEST(HttpNames, CausesAndUnknownOutcomes) {
    // Only a name not found or a server not reached may be a wrong host.
    const std::string checkHosts =
        " 네트워크 연결과 Zentoba_settings.ini의 [hosts] 설정을 확인해 주세요.";
    const std::string checkNetwork = " 네트워크 연결을 확인해 주세요.";
    struct Case {
        int result;
        std::string cause;
        bool unknown;
    } cases[] = {
        {12007, "서버 이름을 찾을 수 없음." + checkHosts, false},
        {12029, "연결 거부." + checkHosts, false},
        {12038,
         "서버 인증서를 확인하지 못함. Zentoba_settings.ini의 [network] ca_file과 [pins] "
         "설정을 확인해 주세요.",
         false},
        {12153, "연결 끊김." + checkNetwork, false},
        {12001, "연결 끊김." + checkNetwork, false},
        {12002, "응답 없음." + checkNetwork, true},
        {12030, "연결 끊김." + checkNetwork, true},
        {12031, "연결 끊김." + checkNetwork, true},
        {12017, "연결 끊김." + checkNetwork, true},
        {12184,
         "응답이 너무 큽니다. Zentoba_settings.ini의 [network] max_reply_bytes 설정을 확인해 "
         "주세요.",
         true},
        {500, "서버 오류 (HTTP 500). 잠시 후 다시 시도해 주세요.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(ServerFailureCause(c.result), c.cause);
        EXPECT_EQ(IsUnknownOutcomeCode(c.result), c.unknown);
        if (IsNetworkErrorCode(c.result)) {
            EXPECT_EQ(ServerFailureLine(c.result), "[" + std::to_string(c.result) + "] " + c.cause);
        }
    }
    // A reply's status or what a peer said in it (a refusal, an unreadable reply) has no cause
    // line: the box says what the peer said.
    for (int said : {0, -1, -99, 500, 9999}) {
        SCOPED_TRACE(said);
        EXPECT_EQ(ServerFailureLine(said), "");
    }
}

// The one rule for a request that went out and brought no answer that decides: the peer may
// have taken it after the runner's codes of a request that went out, a server's failure and a
// reply that could not be read; not after a refusal, a 4xx or a request that never went out.
TEST(HttpNames, WhatLeavesAnOutcomeUnknown) {
    for (int unknown :
         {12002, 12017, 12030, 12031, kHttpReplyTooLarge, 500, 502, 503, 599, kUnreadableReply}) {
        SCOPED_TRACE(unknown);
        EXPECT_TRUE(LeavesOutcomeUnknown(unknown));
    }
    for (int decided :
         {0, 12001, 12007, 12029, 12037, 12038, 12153, 400, 401, 404, 600, -2, -99, 9999, 4}) {
        SCOPED_TRACE(decided);
        EXPECT_FALSE(LeavesOutcomeUnknown(decided));
    }
}

// The cause line of a box about an outcome left unknown, with the peer as each screen names it:
// the runner's code as the network boxes word it, a server's failure with its status, a reply
// that cannot be read as -001; nothing for what decides (a 4xx, a refusal, 0).
TEST(HttpNames, TheCauseLineOfAnUnknownOutcome) {
    const std::string checkNetwork = " 네트워크 연결을 확인해 주세요.";
    struct Case {
        int code;
        std::string line;
    };
    const Case cases[] = {
        {12030, "[12030] 연결 끊김." + checkNetwork},
        {12002, "[12002] 응답 없음." + checkNetwork},
        {500, "[500] 배달앱 서버 오류 (HTTP 500)"},
        {502, "[502] 배달앱 서버 오류 (HTTP 502)"},
        {kUnreadableReply, "[-001] 배달앱 서버의 응답을 읽지 못했습니다."},
        {404, ""},
        {0, ""},
        {9999, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(UnknownOutcomeLine(c.code, "배달앱 서버"), c.line);
    }
    EXPECT_EQ(UnknownOutcomeLine(503, "배달대행사 서버", "\n"),
              "[503]\n배달대행사 서버 오류 (HTTP 503)");
}

class HttpsTest : public ::testing::Test {
  protected:
    HttpsTest() : ca(folder.Path()), otherCa(folder.Path() + "/other", "Unknown Test CA") {}
    static std::string MakeDir(const std::string& p) {
        std::filesystem::create_directories(p);
        return p;
    }
    Result Call(FakePeer& peer) {
        folder.SetSetting("network", "connect_to", peer.ConnectTo(kHost, 443));
        HttpRequest req = Get("/secure");
        req.host = kHost;
        return Send(req, true, 0);
    }
    static constexpr const char* kHost = "agency.zentoba.example";
    TempProgramFolder folder;
    std::string otherDir = MakeDir(folder.Path() + "/other");
    TestCa ca, otherCa;
};

TEST_F(HttpsTest, TrustsTheConfiguredCaAndChecksNames) {
    folder.SetSetting("network", "ca_file", ca.CaFile());
    auto good = ca.IssueServer("good", {kHost});
    FakePeer peer({true, good.certFile, good.keyFile});
    peer.Route("GET", "/secure", [](const RecordedRequest&) { return FakeReply::Json("{}"); });
    EXPECT_EQ(Call(peer).rc, 0);

    auto wrongName = ca.IssueServer("wrong", {"other.example"});
    FakePeer wrong({true, wrongName.certFile, wrongName.keyFile});
    Result r = Call(wrong);
    EXPECT_EQ(r.rc, 12038);
    EXPECT_EQ(r.message, "ERROR_INTERNET_SEC_CERT_CN_INVALID");

    auto expired = ca.IssueServer("expired", {kHost}, -10, -1);
    FakePeer old({true, expired.certFile, expired.keyFile});
    r = Call(old);
    EXPECT_EQ(r.rc, 12037);
    EXPECT_EQ(r.message, "ERROR_INTERNET_SEC_CERT_DATE_INVALID");
}

TEST_F(HttpsTest, UnknownCaIsRefusedUnlessPinned) {
    folder.SetSetting("network", "ca_file", ca.CaFile());
    auto foreign = otherCa.IssueServer("foreign", {kHost});
    FakePeer peer({true, foreign.certFile, foreign.keyFile});
    peer.Route("GET", "/secure", [](const RecordedRequest&) { return FakeReply::Json("{}"); });
    Result r = Call(peer);
    EXPECT_EQ(r.rc, 12038);
    EXPECT_EQ(r.code, "12038");
    EXPECT_EQ(peer.RequestCount(), 0u);

    folder.SetSetting("pins", kHost, foreign.pin);
    EXPECT_EQ(Call(peer).rc, 0);
    EXPECT_EQ(peer.RequestCount(), 1u);

    folder.SetSetting("pins", kHost, ca.IssueServer("else", {kHost}).pin);  // another key
    EXPECT_EQ(Call(peer).rc, 12038);
}

}  // namespace

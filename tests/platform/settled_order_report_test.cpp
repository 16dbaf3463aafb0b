/*
 * Exercises the settled-order report of a CZentoba session and the helpers that keep the report
 * window's start in the info file. SetVorlanOrderChange walks a ReportMap and posts each finished
 * order to the fake platform server as a ZENTOBA_ORDER_MOD envelope; an order counts as confirmed,
 * and is marked, only when the reply echoes it back. Each test shapes the fake's reply through
 * OnService, SetCertKey or by stopping its peer, then reads the order's marks, the envelopes the
 * fake recorded and the program log. The SyncStart tests check the default start, the info file's
 * mode, how it handles links, and its UTF-16 layout.
 */
#include "platform/settled_order_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "db/database.h"
#include "platform/platform_server.h"
#include "server_fixture.h"

namespace {

class SettledOrderReport : public ServerFixture {
  protected:
    // The session's fields match the single account row written below, so a renewed cert key saved
    // by the report can be read back with StoredCertKey. The delete runs first, so the table
    // always holds exactly that one row.
    SettledOrderReport() {
        session.cert_key = "CERT-OLD";
        session.AccessID = "acc01";
        session.AccessToken = "tok";
        session.mb_idx = "501";
        session.auto_login = 1;
        Database db;
        EXPECT_EQ(db.Open(folder.File("account.mdb")), 0);
        db.Execute("delete from account");
        db.Execute(
            "insert into account (ID, PW, AccessID, AccessToken, mb_idx, cert_key, auto_login) "
            "values ('aa', 'bb', 'acc01', 'tok', 501, 'CERT-OLD', 1)");
    }

    // Each order is heap-allocated and owned by the map, so the returned reference stays valid
    // until the map entry is erased; map.clear() in the table tests ends it. Every order gets the
    // same order time and a total price of 23000, which the envelope carries as ORDER_PRICE.
    OrderRecord& Add(int orderId, const std::string& appOrderId, const std::string& status) {
        auto order = std::make_unique<OrderRecord>();
        order->order_id = orderId;
        order->app_nm = "Zentoba";
        order->app_order_id = appOrderId;
        order->order_status = status;
        order->order_datetime = "2026-12-12 09:00:00";
        // Only a finished order ("E") gets a completion time and only a cancelled one ("C") a
        // cancel time. An empty field goes out as "0000-00-00 00:00:00", as the first test shows.
        order->order_cplt_datetime = status == "E" ? "2026-12-12 09:40:00" : "";
        order->order_cancel_datetime = status == "C" ? "2026-12-12 09:05:00" : "";
        order->delivery.order_total_price = "23000";
        OrderRecord& r = *order;
        map.emplace(orderId, std::move(order));
        return r;
    }
    // The callback runs once per row and the last row wins. With the fixture's single row this is
    // that account's key; it stays empty if the table is missing or has no rows.
    std::string StoredCertKey() {
        std::string key;
        Database db;
        EXPECT_EQ(db.Open(folder.File("account.mdb")), 0);
        db.Query("select cert_key from account", {}, [&](const Row& r) { key = r["cert_key"]; });
        return key;
    }
    // A confirmed order has both flags at 1. Either flag on its own still counts as unreported.
    static bool Marked(const OrderRecord& order) {
        return order.set_data == 1 && order.db_update_pending == 1;
    }

    CZentoba session;
    ReportMap map;
};

// Of a finished, a cancelled and an accepted order, only the first two are sent. The accepted
// ("M") order is neither sent nor touched.
TEST_F(SettledOrderReport, SendsFinishedOrdersWithOneTraceNumberAndMarksThem) {
    OrderRecord& completed = Add(3, "B-1003", "E");
    OrderRecord& cancelled = Add(7, "B-1007", "C");
    OrderRecord& accepted = Add(5, "B-1005", "M");
    EXPECT_EQ(session.SetVorlanOrderChange(&map), 0);

    auto sent = platform.Envelopes("ZENTOBA_ORDER_MOD");
    ASSERT_EQ(sent.size(), 2u);
    // The clock stands still, so MakeTraceNo gives the same value here as it did inside the
    // report, and both envelopes share it.
    const std::string trace = MakeTraceNo();
    // The whole body is compared byte for byte, including key order and spacing. The finished
    // order has no cancel time, so that field is the all-zero form.
    EXPECT_EQ(sent[0].request.body,
              R"({"header": {"APP_KEY": "5C81E0B7D49A26F3E08B5D1C7A93F4E2","TRACE_NO": ")" + trace +
                  R"(","SERVICE_CODE": "ZENTOBA_ORDER_MOD"},"body": {"CERT_KEY": "CERT-OLD",)"
                  R"("ORDER_NO": "B-1003","ORDER_PRICE": "23000","ORDER_STATE": "E",)"
                  R"("ORDER_DATETIME": "2026-12-12 09:00:00","CPLT_DATETIME": )"
                  R"("2026-12-12 09:40:00","CANCEL_DATETIME": "0000-00-00 00:00:00"}})");
    EXPECT_EQ(sent[0].request.path, "/zentoba");
    EXPECT_EQ(sent[1].traceNo, trace);
    EXPECT_EQ(sent[1].Member("ORDER_NO"), "B-1007");
    EXPECT_EQ(sent[1].Member("CPLT_DATETIME"), "0000-00-00 00:00:00");
    EXPECT_EQ(sent[1].Member("CANCEL_DATETIME"), "2026-12-12 09:05:00");

    EXPECT_TRUE(Marked(completed));
    EXPECT_TRUE(Marked(cancelled));
    EXPECT_EQ(accepted.set_data, 0);
    EXPECT_EQ(accepted.db_update_pending, 0);
    EXPECT_EQ(Log().find("SetVorlanOrderChange"), std::string::npos);  // success is silent
}

// The server echoes state "C" for an order sent as "E". The order stays unmarked, and four error
// lines appear in order: the DIFF line, the result line with the message masked, the sent envelope
// with APP_KEY masked, and the received one.
TEST_F(SettledOrderReport, AnotherEchoedStateLeavesTheOrderUnreportedAndLogsMasked) {
    OrderRecord& order = Add(3, "B-1003", "E");
    platform.OnService("ZENTOBA_ORDER_MOD", [](const auto& e) {
        Json::Value body(Json::objectValue);
        body["CERT_KEY"] = "CERT-OLD";
        body["ORDER_NO"] = e.Member("ORDER_NO");
        body["ORDER_STATE"] = "C";
        return FakePlatformServer::Reply(e, "0000", "SUCCESS", body);
    });
    session.SetVorlanOrderChange(&map);
    EXPECT_FALSE(Marked(order));

    const std::string log = Log();
    std::size_t diff =
        log.find("ERROR   2026-12-12 10:30:00 SetVorlanOrderChange fail.[DIFF_ORDER_STATE]\n");
    // The server's words are masked.
    std::size_t line = log.find("ERROR   2026-12-12 10:30:00 [SetVorlanOrderChange][0]***\n");
    std::size_t send =
        log.find("ERROR   2026-12-12 10:30:00 [SEND]{\"header\": {\"APP_KEY\": \"***\"");
    std::size_t recv = log.find("ERROR   2026-12-12 10:30:00 [RECV]{");
    // Only the first line is asserted present. The three EXPECT_LTs then tie the later lines to
    // their order in the log.
    ASSERT_NE(diff, std::string::npos) << log;
    EXPECT_LT(diff, line);
    EXPECT_LT(line, send);
    EXPECT_LT(send, recv);
    // Only the state differs here, so no order-number mismatch is reported.
    EXPECT_EQ(log.find("DIFF_ORDER_NO"), std::string::npos);
    // Neither the cert key nor the app key may appear anywhere in the log.
    EXPECT_EQ(log.find("CERT-OLD"), std::string::npos) << log;
    EXPECT_EQ(log.find("5C81E0B7D49A26F3E08B5D1C7A93F4E2"), std::string::npos);
}

// Each case swaps the fake's handler and says whether the order ends up marked and which log line
// proves the reason. Only an envelope that echoes the order's number, state and cert key confirms
// the order.
TEST_F(SettledOrderReport, OnlyAnEchoingEnvelopeConfirmsAnOrder) {
    using Handler = FakePlatformServer::ServiceHandler;
    struct Case {
        const char* name;
        Handler handler;
        bool marked;
        const char* logLine;
    } cases[] = {
        {"HTTP 200 without envelope", [](const auto&) { return FakeReply::Json("OK"); }, false,
         "[SetVorlanOrderChange][14]RES_HEADER_NULL"},
        {"header without body",
         [](const auto& e) {
             // A null Json::Value gives a reply with a header but no body, which is logged as
             // RES_BODY_NULL.
             return FakePlatformServer::Reply(e, "0000", "SUCCESS", Json::Value());
         },
         false, "[SetVorlanOrderChange][16]RES_BODY_NULL"},
        {"another order number",
         [](const auto& e) {
             Json::Value body(Json::objectValue);
             body["CERT_KEY"] = "CERT-OLD";
             body["ORDER_NO"] = "B-9999";
             body["ORDER_STATE"] = e.Member("ORDER_STATE");
             return FakePlatformServer::Reply(e, "0000", "SUCCESS", body);
         },
         false, "SetVorlanOrderChange fail.[DIFF_ORDER_NO]"},
        {"refusal of the server",
         [](const auto& e) {
             Json::Value body(Json::objectValue);
             body["CERT_KEY"] = "CERT-OLD";
             body["ORDER_NO"] = e.Member("ORDER_NO");
             body["ORDER_STATE"] = e.Member("ORDER_STATE");
             // A refusal's code "0301" shows in the log as its number, 301, and its message as
             // "***".
             return FakePlatformServer::Reply(e, "0301", "NO_ORDER", body);
         },
         false, "[SetVorlanOrderChange][301]***"},
        {"numeric RES_CODE",
         [](const auto& e) {
             // RES_CODE arrives as a JSON number rather than a string, and the whole result fails
             // to parse.
             return FakeReply::Json(R"({"header": {"TRACE_NO": ")" + e.traceNo +
                                    R"(","SERVICE_CODE": "S","RES_CODE": 0,"RES_MSG": "OK"},)"
                                    R"("body": {}})");
         },
         false, "Parsing SetVorlanOrderChange Result fail."},
        {"another trace number, all else echoed",
         [](const auto& e) {
             // Every field but the trace number is echoed, and the order is still confirmed. The
             // reply's trace number is not compared with the one sent.
             Json::Value body(Json::objectValue);
             body["CERT_KEY"] = "CERT-OLD";
             body["ORDER_NO"] = e.Member("ORDER_NO");
             body["ORDER_STATE"] = e.Member("ORDER_STATE");
             return FakeReply::Json(FakePlatformServer::ReplyText(
                 "00000000000000000", e.serviceCode, "0000", "SUCCESS", body));
         },
         true, nullptr},
    };
    // A fresh id for each case gives every run its own order number. map.clear() leaves only that
    // case's order to send.
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.OnService("ZENTOBA_ORDER_MOD", c.handler);
        map.clear();
        ++id;
        OrderRecord& order = Add(id, "B-" + std::to_string(id), "E");
        session.SetVorlanOrderChange(&map);
        EXPECT_EQ(Marked(order), c.marked);
        // The log builds up across cases, so each expected line is searched in the whole log. A
        // null logLine skips the check.
        if (c.logLine) {
            EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
        }
    }
}

// A refusal's code as the failure line shows it: its leading number, as the report reads it,
// but "***" where the code holds a phone (a mobile number, a landline, one without its "0") or
// the number reads as one; no run of 8 of the code's digits stands anywhere in the log. A code
// without leading digits ("-1", "0000" under another echoed state) is 0 as before.
TEST_F(SettledOrderReport, ARefusalsCodeThatHoldsAPhoneIsMaskedInItsLine) {
    struct Case {
        const char* code;
        const char* state;  // the state the server echoes
        const char* line;
    } cases[] = {
        {"01055556666", "E", "[SetVorlanOrderChange][***]***\n"},
        {"0255556666", "E", "[SetVorlanOrderChange][***]***\n"},
        {"025556666", "E", "[SetVorlanOrderChange][***]***\n"},
        {"1055556666", "E", "[SetVorlanOrderChange][***]***\n"},
        {"9999", "E", "[SetVorlanOrderChange][9999]***\n"},
        {"-1", "C", "[SetVorlanOrderChange][0]***\n"},
        {"0000", "C", "[SetVorlanOrderChange][0]***\n"},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The handler holds c by reference. It is only called during this iteration's
        // SetVorlanOrderChange, while c is still alive.
        platform.OnService("ZENTOBA_ORDER_MOD", [&c](const auto& e) {
            Json::Value body(Json::objectValue);
            body["CERT_KEY"] = "CERT-OLD";
            body["ORDER_NO"] = e.Member("ORDER_NO");
            body["ORDER_STATE"] = c.state;
            return FakePlatformServer::Reply(e, c.code, "고객 010-5555-6666", body);
        });
        map.clear();
        ++id;
        OrderRecord& order = Add(id, "B-" + std::to_string(id), "E");
        // Only the lines written after this point are searched for the case's expected line.
        const std::size_t from = Log().size();
        session.SetVorlanOrderChange(&map);
        EXPECT_FALSE(Marked(order));
        const std::string lines = Log().substr(from);
        EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
        // After the dashes are removed, every 8-digit window of the code must be absent from the
        // whole log. An 11-digit code gives 4 windows: its digits starting at positions 0 through
        // 3.
        std::string digits = c.code;
        std::erase(digits, '-');
        for (std::size_t i = 0; i + 8 <= digits.size(); ++i)
            EXPECT_EQ(Log().find(digits.substr(i, 8)), std::string::npos) << Log();
    }
    // No part of the phone number in the refusal message reaches the log in any case.
    EXPECT_EQ(Log().find("5555"), std::string::npos) << Log();
}

TEST_F(SettledOrderReport, FailedExchangeShowsTheRunnersCode) {
    OrderRecord& order = Add(3, "B-1003", "E");
    // With connect_to empty, the platform host points at loopback while the fake's peer is
    // stopped, so the exchange itself fails. The log line shows the code the exchange reports, and
    // the received text is empty.
    folder.SetSetting("network", "connect_to", "");
    folder.SetSetting("hosts", "platform_server", "127.0.0.1");
    platform.Peer().Stop();
    session.SetVorlanOrderChange(&map);
    EXPECT_FALSE(Marked(order));
    EXPECT_NE(Log().find("[SetVorlanOrderChange][12029]"), std::string::npos) << Log();
    EXPECT_NE(Log().find("[RECV]\n"), std::string::npos);
}

// The fake answers the first order with a new cert key. It is kept in the session, saved to
// account.mdb (auth_dirty back at 0), and sent with the second order.
TEST_F(SettledOrderReport, NewCertKeyIsSavedAndSentWithTheNextOrder) {
    OrderRecord& first = Add(3, "B-1003", "E");
    OrderRecord& second = Add(4, "B-1004", "C");
    platform.SetCertKey("CERT-NEW");
    session.SetVorlanOrderChange(&map);

    EXPECT_EQ(session.cert_key, "CERT-NEW");
    EXPECT_EQ(session.auth_dirty, 0);
    EXPECT_EQ(StoredCertKey(), "CERT-NEW");
    auto sent = platform.Envelopes();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Member("CERT_KEY"), "CERT-OLD");
    EXPECT_EQ(sent[1].Member("CERT_KEY"), "CERT-NEW");
    EXPECT_TRUE(Marked(first));
    EXPECT_TRUE(Marked(second));
}

// With account.mdb removed, saving the new key fails. The key is kept in memory, but the order is
// left unmarked and the new key never reaches the log.
TEST_F(SettledOrderReport, FailedSaveOfTheNewKeyLeavesTheOrderUnreported) {
    OrderRecord& order = Add(3, "B-1003", "E");
    std::filesystem::remove(folder.File("account.mdb"));
    platform.SetCertKey("CERT-NEW");
    session.SetVorlanOrderChange(&map);
    EXPECT_EQ(session.cert_key, "CERT-NEW");  // kept in memory all the same
    EXPECT_FALSE(Marked(order));
    EXPECT_NE(Log().find("ModifyAuthDao fail."), std::string::npos);
    EXPECT_EQ(Log().find("CERT-NEW"), std::string::npos);
}

// A null map returns 0 without sending anything.
TEST_F(SettledOrderReport, NoMapSendsNothing) {
    EXPECT_EQ(session.SetVorlanOrderChange(nullptr), 0);
    EXPECT_TRUE(platform.Envelopes().empty());
}

// The default start is midnight on the first day of the previous month. January rolls back to
// December of the year before.
TEST(SyncStart, DefaultIsTheFirstOfThePreviousMonth) {
    EXPECT_EQ(DefaultSyncStart(2026, 12), "2026-11-01 00:00:00");
    EXPECT_EQ(DefaultSyncStart(2027, 1), "2026-12-01 00:00:00");
    EXPECT_EQ(DefaultSyncStart(2026, 3), "2026-02-01 00:00:00");
}

// The clock is set into January of the next year. On the first read the info file does not exist
// yet: ReadSyncStart creates it empty and returns 0 with the default, which is December's first
// day.
TEST(SyncStart, FirstRunCreatesTheFileAndTakesTheDefault) {
    TempProgramFolder folder;
    FakeClock clock;
    clock.SetNow({2027, 1, 15, 8, 0, 0, 0, 5});
    std::string start;
    EXPECT_EQ(ReadSyncStart(start), 0);
    EXPECT_EQ(start, "2026-12-01 00:00:00");
    ASSERT_TRUE(std::filesystem::exists(folder.File("info")));
    EXPECT_EQ(std::filesystem::file_size(folder.File("info")), 0u);
}

TEST(SyncStart, TheReportWindowFileIsTheOwnersAlone) {
    TempProgramFolder folder;
    // Under umask 022 a plain create would give mode 0644. The file must be 0600 both when
    // ReadSyncStart creates it and when WriteSyncStart writes it anew.
    const mode_t previous = ::umask(022);
    std::string start;
    ReadSyncStart(start);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.File("info").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "made so";
    std::filesystem::remove(folder.File("info"));
    // WriteSyncStart returns 1 once it has written the start.
    EXPECT_EQ(WriteSyncStart("2026-12-12 10:30:00"), 1);
    ASSERT_EQ(::lstat(folder.File("info").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "written so";
    ::umask(previous);

    // A link in its place is never written through.
    const std::string elsewhere = folder.File("elsewhere");
    // With a symlink at "info", WriteSyncStart must leave the link's target untouched.
    TempProgramFolder::WriteFile(elsewhere, "kept");
    std::filesystem::remove(folder.File("info"));
    std::filesystem::create_symlink(elsewhere, folder.File("info"));
    WriteSyncStart("2026-12-12 10:30:00");
    EXPECT_EQ(TempProgramFolder::ReadFile(elsewhere), "kept");
}

// Each ASCII character is followed by a zero byte, with no byte-order mark and no terminator, so
// the 19-character date-time takes 38 bytes.
TEST(SyncStart, WrittenAsUtf16WithoutMarkOrEndAndReadBack) {
    TempProgramFolder folder;
    std::string start;
    ReadSyncStart(start);
    EXPECT_EQ(WriteSyncStart("2026-12-12 10:30:00"), 1);
    std::string expected;
    for (char c : std::string("2026-12-12 10:30:00")) {
        expected += c;
        expected += '\0';
    }
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("info")), expected);
    // ReadSyncStart returns 1 when the start came from the file.
    EXPECT_EQ(ReadSyncStart(start), 1);
    EXPECT_EQ(start, "2026-12-12 10:30:00");

    // A file too short to hold a date-time gives the default and is left as it is.
    TempProgramFolder::WriteFile(folder.File("info"), expected.substr(0, 36));
    EXPECT_EQ(ReadSyncStart(start), 0);
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("info")).size(), 36u);
}

}  // namespace

/*
 * Tests CVorlanDlvy against the fixture's fake relay: each test builds a request, runs one client
 * operation and then checks three things. Those are the envelope the relay received
 * (relay.LastEnvelope), the tagged reply text with the request's result fields, and the log lines
 * the fixture captured. Relay answers are set before the call, either per service with OnService
 * or one-shot with Enqueue, and they stay in force for the rest of that test. Every call uses a
 * freshly built client, so no agency choice carries over between operations.
 */
#include "agencies/vorlan_dlvy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "agency_fixture.h"
#include "core/endpoints.h"
#include "core/json.h"

namespace {

// Helpers that build the same fee and order requests, so each test changes only the fields it is
// about.
class VorlanDlvyTest : public AgencyFixture {
  protected:
    // The leading space in jibun_addr_detail1 lets the fee test check that the detail is trimmed
    // before it is sent.
    static FeeRequest Fee(const std::string& agency) {
        FeeRequest f;
        f.link_code = "VL-100";
        f.agency_code = agency;
        f.jibun_addr = "서울 강남구 역삼동 123-4";
        f.jibun_addr_detail1 = " 3층 301호";
        f.road_addr = "서울 강남구 테헤란로 12";
        f.road_addr_detail1 = "3층";
        f.gps_x = "127.0364";
        f.gps_y = "37.5006";
        f.order_price = 18000;
        return f;
    }
    // Both address details are filled here, so the submit test can check how they are joined. The
    // memo holds quotes and a trailing backslash to check JSON escaping.
    static DeliveryRequest Order(const std::string& agency) {
        DeliveryRequest r;
        r.link_code = "VL-100";
        r.agency_code = agency;
        r.dlvy_code = "261212103000123";
        r.cust_phone = "010-1234-5678";
        r.rcvr_phone = "010-1234-5678";
        r.jibun_addr = "서울 강남구 역삼동 123-4";
        r.jibun_addr_detail1 = "3층";
        r.jibun_addr_detail2 = "301호";
        r.road_addr = "서울 강남구 테헤란로 12";
        r.road_addr_detail1 = "도로 상세";
        r.gps_x = "127.0364";
        r.gps_y = "37.5006";
        r.order_price = 21000;
        r.memo = "문 앞 \"벨\" 누르지 마세요\\";
        r.pay_type = 1;
        r.prepare_time = 20;
        return r;
    }
    // Every failure reply has only these three elements, with no delivery code or fee elements
    // after them.
    static std::string Failure(const std::string& code, const std::string& message,
                               const std::string& agency) {
        return "<RESULT_CODE>" + code + "</RESULT_CODE><MESSAGE>" + message +
               "</MESSAGE><AGENCY_CODE>" + agency + "</AGENCY_CODE>";
    }
    // A handler answering the service with the given header and body members.
    static FakeRelay::ServiceHandler Answer(const std::string& code, const std::string& message,
                                            const Json::Value& body) {
        // The lambda captures by value, so the handler still holds code, message and body after
        // this helper returns.
        return
            [=](const FakeRelay::Envelope& e) { return FakeRelay::Reply(e, code, message, body); };
    }
};

TEST_F(VorlanDlvyTest, ChoosesServerAndKeyByWhatTheNameBeginsWith) {
    struct Case {
        const char* name;
        int server;
        bool secondKey;
    };
    // Only the start of the name is matched, so a branch suffix after a space picks the same
    // server: the two names with suffixes land on 7 and 8 like their bare prefixes. Servers 4 and
    // 5 are the only ones using the second key.
    const Case cases[] = {
        {"Vorlan테스트", 0, false}, {"배달요", 1, false},       {"배달히어로 역삼", 2, false},
        {"배달고수", 3, false},     {"배달대학교", 4, true},    {"팩트원", 5, true},
        {"딜버", 6, false},         {"행복통", 7, false},       {"해피콜 강남점", 7, false},
        {"베스트콜", 7, false},     {"베스트서비스", 7, false}, {"리드콜", 8, false},
        {"콜이오 선릉", 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVorlanDlvy client;
        EXPECT_EQ(client.SetAgency(c.name), 0);
        EXPECT_EQ(client.Server(), c.server);
        EXPECT_EQ(client.AgencyKey(), c.secondKey ? SecondKey() : MainKey());
    }
    // The main key is expected to be 32 bytes, and the two keys must differ or the secondKey
    // checks above would prove nothing.
    EXPECT_EQ(MainKey().size(), 32u);
    EXPECT_NE(MainKey(), SecondKey());

    // No prefix: -3, and the fields stay as they were.
    CVorlanDlvy client;
    // This name contains a known prefix, but not at its start, so it is rejected. Matching is by
    // prefix, not by substring.
    EXPECT_EQ(client.SetAgency("강남배달요"), -3);
    EXPECT_EQ(client.Server(), -1);
    EXPECT_EQ(client.AgencyKey(), "");
    // A rejected name after a successful one leaves server 5 and the second key in place, so a
    // failed SetAgency cannot leave a half-changed client.
    ASSERT_EQ(client.SetAgency("팩트원"), 0);
    EXPECT_EQ(client.SetAgency("부릉"), -3);
    EXPECT_EQ(client.Server(), 5);
    EXPECT_EQ(client.AgencyKey(), SecondKey());

    // The store linking sets the server and asks for its key.
    for (int server = -1; server <= 9; ++server) {
        CVorlanDlvy linker;
        linker.SetServer(server);
        const bool known = server >= 0 && server <= 8;
        EXPECT_EQ(linker.SetAgencyKeyByServer(), known ? 0 : -3) << server;
        EXPECT_EQ(linker.AgencyKey(), !known                       ? ""
                                      : server == 4 || server == 5 ? SecondKey()
                                                                   : MainKey())
            << server;
    }
}

// Servers 4 and 5 share one host role and path. Server 8's path keeps its trailing slash, and only
// servers 6 and 8 go over HTTPS.
TEST_F(VorlanDlvyTest, EachAgencyReachesItsServerWithItsKey) {
    struct Case {
        const char* agency;
        const char* role;
        const char* path;
        bool https;
        bool secondKey;
    };
    // Each operation goes through the same routing, so the fee check stands in for all of them
    // here.
    const Case cases[] = {
        {"배달요", "relay_1", "/dlvy", false, false},
        {"배달히어로", "relay_2", "/dlvy", false, false},
        {"배달고수", "relay_3", "/dlvy", false, false},
        {"배달대학교", "relay_4_5", "/admin/vorlan/VORLAN", false, true},
        {"팩트원", "relay_4_5", "/admin/vorlan/VORLAN", false, true},
        {"딜버", "relay_6", "/vorlan", true, false},
        {"베스트서비스", "relay_7", "/dlvy", false, false},
        {"콜이오", "relay_8", "/dlvy/", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agency);
        FeeRequest f = Fee(c.agency);
        std::string reply;
        EXPECT_EQ(CVorlanDlvy().DeliveryFeeCheck(f, reply), 0) << reply;
        const FakeRelay::Envelope e = relay.LastEnvelope();
        EXPECT_EQ(e.hostRole, c.role);
        EXPECT_EQ(e.request.path, c.path);
        EXPECT_EQ(e.https, c.https);
        EXPECT_EQ(e.request.method, "POST");
        EXPECT_EQ(e.request.Header("Content-Type"), "application/json");
        EXPECT_EQ(e.agencyKey, c.secondKey ? SecondKey() : MainKey());
    }
    // Server 7 listens on its own port.
    relay.Enqueue(FakeReply::Json("{}"));
    // Server 7 also serves other names. The queued "{}" answer makes the call fail, which is why
    // its result is ignored and only the Host header is checked.
    FeeRequest f = Fee("행복통");
    std::string reply;
    // Only the host the envelope went to is asked here; "{}" is no fee.
    static_cast<void>(CVorlanDlvy().DeliveryFeeCheck(f, reply));
    EXPECT_EQ(relay.LastEnvelope().request.Header("Host"), GetEndpointHost("relay_7") + ":18888");
}

// The test agency and names of no relay agency have no host: the exchange fails at once and
// nothing reaches a relay server.
TEST_F(VorlanDlvyTest, AnAgencyWithoutHostFailsAtTheConnectStep) {
    // The first name has a server (0) but no host, and the second matches no prefix. Both must
    // fail without sending anything.
    for (const char* agency : {"Vorlan테스트", "부릉"}) {
        SCOPED_TRACE(agency);
        DeliveryCancelRequest r;
        r.agency_code = agency;
        r.dlvy_code = "RLY-1";
        std::string reply;
        const int result = CVorlanDlvy().DeliveryCancel(r, reply);
        EXPECT_NE(result, 0);
        // The reply is built from the request's own result fields, so whatever code and message
        // the client set must appear in the reply unchanged.
        EXPECT_EQ(reply, Failure(r.result_code, r.result_message, agency));
        EXPECT_FALSE(r.result_message.empty());
    }
    // The check covers the whole test, so neither name may have reached any relay role.
    EXPECT_TRUE(relay.Envelopes().empty());
}

TEST_F(VorlanDlvyTest, FeeCheckSendsItsEnvelopeAndAnswersTheFee) {
    FeeRequest f = Fee("배달요 역삼점");
    // Prefilling the reply checks that the client replaces it rather than appending to it.
    std::string reply = "left over";
    ASSERT_EQ(CVorlanDlvy().DeliveryFeeCheck(f, reply), 0);

    // The body is compared byte for byte, so member order and spacing are part of the contract.
    // old_addr comes from the jibun address and new_addr from the road address. addr_detail is the
    // jibun detail trimmed (" 3층 301호" becomes "3층 301호"), and the road detail is not sent.
    // gps_lat takes gps_y and gps_lon takes gps_x. The price goes as the string "18000".
    const std::string sent =
        RelayHead(MainKey(), "ORDER_CHARGE_INFO") +
        "\"pos_store_code\": \"VL-100\",\"old_addr\": \"서울 강남구 역삼동 123-4\",\"new_addr\": "
        "\"서울 강남구 테헤란로 12\",\"addr_detail\": \"3층 301호\",\"gps_lat\": \"37.5006\","
        "\"gps_lon\": \"127.0364\",\"order_price\": \"18000\"}}";
    EXPECT_EQ(relay.LastEnvelope().request.body, sent);
    // These amounts come from the fake relay's default fee answer. MANAGE_FEE is always 0 in this
    // reply.
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>배달요 "
              "역삼점</AGENCY_CODE><DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>500</"
              "DLVY_SURCHARGE><MANAGE_FEE>0</MANAGE_FEE><PICKUP_MIN_TIME>10,20,30</"
              "PICKUP_MIN_TIME><RECEPTION_STATUS>0</RECEPTION_STATUS><DISTANCE>1500</"
              "DISTANCE><DELAY>0</DELAY>");
    EXPECT_EQ(f.result_code, "0000");
    EXPECT_EQ(f.result_message, "SUCCESS");
    EXPECT_EQ(f.distance, 1500);
    EXPECT_EQ(f.pickup_times, "10,20,30");

    // Both texts at INFO after every exchange, the key and the customer's address masked; the
    // success line at DEBUG.
    const std::string masked =
        RelayHead("***", "ORDER_CHARGE_INFO") +
        "\"pos_store_code\": \"VL-100\",\"old_addr\": \"***\",\"new_addr\": \"***\","
        "\"addr_detail\": \"***\",\"gps_lat\": \"***\",\"gps_lon\": \"***\","
        "\"order_price\": \"18000\"}}";
    // Only the key, the addresses and the coordinates become "***". The store code and the price
    // stay readable, so the log still identifies the request.
    EXPECT_TRUE(LoggedLine('i', "[CVorlanDlvy::DeliveryFeeCheck][SEND]" + masked)) << Log();
    // Searching the whole log for part of the address proves the address is masked in every line,
    // not just the SEND line.
    EXPECT_EQ(Log().find("역삼동"), std::string::npos);
    EXPECT_TRUE(Logged("[CVorlanDlvy::DeliveryFeeCheck][RECV]{\"body\""));
    EXPECT_TRUE(LoggedLine('d', "DeliveryFeeCheck[0]: OK"));
    // The key must be absent from every line, including the RECV text.
    EXPECT_EQ(Log().find(MainKey()), std::string::npos);
}

// These cases pin how the relay's text fields are turned into reply elements.
TEST_F(VorlanDlvyTest, FeeValuesComeAsTheRelaySendsThem) {
    struct Case {
        const char* acceptState;
        const char* acceptTime;
        const char* receptionElement;
        const char* pickupElement;
    };
    // An accept state of "-1" gives an empty RECEPTION_STATUS, while an empty state gives "0".
    // Slashes in the accept time become commas, so "5/10" becomes "5,10".
    const Case cases[] = {
        {"-1", "5/10", "<RECEPTION_STATUS></RECEPTION_STATUS>", "5,10"},
        {"", "", "<RECEPTION_STATUS>0</RECEPTION_STATUS>", ""},
        {"3", "15/25/35/45", "<RECEPTION_STATUS>3</RECEPTION_STATUS>", "15,25,35,45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acceptState);
        Json::Value body;
        // The "m" suffix is expected to be dropped: "2100m" must appear as 2100 in DISTANCE.
        body["distance"] = "2100m";
        body["base_charge"] = "3500";
        body["surcharge"] = "0";
        body["dlvy_accept_state"] = c.acceptState;
        body["dlvy_accept_time"] = c.acceptTime;
        body["delay"] = "10";
        relay.OnService("ORDER_CHARGE_INFO", Answer("0000", "정상", body));
        FeeRequest f = Fee("리드콜");
        std::string reply;
        ASSERT_EQ(CVorlanDlvy().DeliveryFeeCheck(f, reply), 0);
        EXPECT_NE(reply.find(c.receptionElement), std::string::npos) << reply;
        EXPECT_NE(
            reply.find(std::string("<PICKUP_MIN_TIME>") + c.pickupElement + "</PICKUP_MIN_TIME>"),
            std::string::npos);
        EXPECT_NE(reply.find("<DISTANCE>2100</DISTANCE><DELAY>10</DELAY>"), std::string::npos);
        EXPECT_NE(reply.find("<MANAGE_FEE>0</MANAGE_FEE>"), std::string::npos);
    }
}

// A submit must send the order with its special characters escaped, and must keep the exact text
// it sent.
TEST_F(VorlanDlvyTest, SubmitSendsTheOrderEscapedAndKeepsWhatItSent) {
    DeliveryRequest r = Order("해피콜 강남점");
    std::string reply;
    ASSERT_EQ(CVorlanDlvy().DeliverySubmit(r, reply), 0) << reply;

    // The submit joins both jibun details with one space ("3층" + "301호" gives "3층 301호") and
    // leaves out the road detail. pay_type goes as paytype and prepare_time as pickup. In the
    // memo, each quote becomes \" and the trailing backslash becomes \\, so the JSON stays well
    // formed.
    const std::string sent =
        RelayHead(MainKey(), "ORDER_SUBMIT") +
        "\"pos_store_code\": \"VL-100\",\"old_addr\": \"서울 강남구 역삼동 123-4\",\"new_addr\": "
        "\"서울 강남구 테헤란로 12\",\"addr_detail\": \"3층 301호\",\"gps_lat\": \"37.5006\","
        "\"gps_lon\": \"127.0364\",\"cust_phone\": \"010-1234-5678\",\"recv_phone\": "
        "\"010-1234-5678\",\"paytype\": \"1\",\"order_price\": \"21000\",\"dlvy_memo\": \"문 앞 "
        "\\\"벨\\\" 누르지 마세요\\\\\",\"pickup\": \"20\"}}";
    const FakeRelay::Envelope e = relay.LastEnvelope();
    EXPECT_EQ(e.request.body, sent);
    // Reading the member back through the fake relay's JSON parser proves that the escaping
    // round-trips to the original memo.
    EXPECT_EQ(e.Member("dlvy_memo"), "문 앞 \"벨\" 누르지 마세요\\");
    // request_text must equal the body byte for byte; the failure tests check that it stays empty
    // otherwise.
    EXPECT_EQ(r.request_text, sent);

    // This is the delivery code the relay's default submit answer carries, echoed into DLVY_CODE
    // and answered_dlvy_code.
    const std::string code = "RLY" + Stamp();
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>해피콜 "
              "강남점</AGENCY_CODE><DLVY_CODE>" +
                  code +
                  "</DLVY_CODE><DISTANCE>1500</DISTANCE><DLVY_CHARGE>3000</"
                  "DLVY_CHARGE><DLVY_SURCHARGE>500</DLVY_SURCHARGE>");
    // The answered fields come from the reply body, not from the request, although here they hold
    // the same store code.
    EXPECT_EQ(r.answered_store_code, "VL-100");
    EXPECT_EQ(r.answered_dlvy_code, code);
    EXPECT_EQ(r.answered_charge, 3000);
    EXPECT_EQ(r.result_code, "0000");
    EXPECT_TRUE(LoggedLine('d', "DeliverySubmit[0]: OK"));
    // A success logs neither text.
    EXPECT_FALSE(Logged("[SEND]"));
}

// A modify must carry the delivery code of the order it changes.
TEST_F(VorlanDlvyTest, ModifyNamesTheDeliveryItChanges) {
    DeliveryRequest r = Order("딜버");
    // With both details empty, addr_detail must be exactly "" with no stray joining space. An
    // empty memo is sent as "".
    r.jibun_addr_detail1 = "";
    r.jibun_addr_detail2 = "";
    r.memo = "";
    r.pay_type = 2;
    std::string reply;
    ASSERT_EQ(CVorlanDlvy().DeliveryModify(r, reply), 0) << reply;
    // A change sends dlvy_code right after pos_store_code, which is the only difference in layout
    // from a submit.
    EXPECT_EQ(relay.LastEnvelope().request.body,
              RelayHead(MainKey(), "ORDER_CHANGE") +
                  "\"pos_store_code\": \"VL-100\",\"dlvy_code\": \"261212103000123\",\"old_addr\": "
                  "\"서울 강남구 역삼동 123-4\",\"new_addr\": \"서울 강남구 테헤란로 12\","
                  "\"addr_detail\": \"\",\"gps_lat\": \"37.5006\",\"gps_lon\": \"127.0364\","
                  "\"cust_phone\": \"010-1234-5678\",\"recv_phone\": \"010-1234-5678\","
                  "\"paytype\": \"2\",\"order_price\": \"21000\",\"dlvy_memo\": \"\",\"pickup\": "
                  "\"20\"}}");
    EXPECT_NE(reply.find("<AGENCY_CODE>딜버</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>"),
              std::string::npos);
    // The change keeps the envelope it sent, as the submit does, for its request line.
    EXPECT_EQ(r.request_text, relay.LastEnvelope().request.body);
    EXPECT_TRUE(LoggedLine('d', "DeliveryModify[0]: OK"));
}

// A refused cancel returns the relay's code as its result and logs both texts.
TEST_F(VorlanDlvyTest, RefusedCancelAnswersTheRelaysCodeAndLogsBothTexts) {
    relay.OnService("ORDER_CANCEL", Answer("2001", "이미 배차된 주문입니다.", Json::Value()));
    DeliveryCancelRequest r;
    r.link_code = "VL-100";
    r.agency_code = "배달대학교";
    r.dlvy_code = "RLY-77";
    std::string reply;
    // The relay's result code "2001" comes back as the integer return value 2001.
    EXPECT_EQ(CVorlanDlvy().DeliveryCancel(r, reply), 2001);
    EXPECT_EQ(reply, Failure("2001", "이미 배차된 주문입니다.", "배달대학교"));
    EXPECT_EQ(r.result_code, "2001");
    EXPECT_EQ(r.result_message, "이미 배차된 주문입니다.");

    // The cancel body holds only the store code and the delivery code, and the key is masked in
    // its head.
    const std::string sent = RelayHead("***", "ORDER_CANCEL") +
                             "\"pos_store_code\": \"VL-100\",\"dlvy_code\": \"RLY-77\"}}";
    // The cancel's failure line carries the runner's message.
    EXPECT_TRUE(LoggedLine('e', "DeliveryCancel fail.[2001]: OK")) << Log();
    EXPECT_TRUE(LoggedLine('e', "[SEND]" + sent));
    EXPECT_TRUE(
        LoggedLine('e', "[RECV]" + FakeRelay::ReplyText(Stamp(), "2001", "***", Json::Value())));
    // Agency 4's key is the second key, so that is the one that must not be logged.
    EXPECT_EQ(Log().find(SecondKey()), std::string::npos);

    // Accepted: the relay's codes, and the answered code in the reply.
    relay.OnService("ORDER_CANCEL", nullptr);
    // After the nullptr handler the default answer applies again. The same request object is
    // reused, so its result fields are overwritten by the success.
    ASSERT_EQ(CVorlanDlvy().DeliveryCancel(r, reply), 0);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>"
              "배달대학교</AGENCY_CODE><DLVY_CODE>RLY-77</DLVY_CODE>");
    EXPECT_EQ(r.answered_store_code, "VL-100");
}

// A status search leaves the reply untouched and fills only the status record.
TEST_F(VorlanDlvyTest, StatusIsTakenAsSentAndTheDispatcherWritesItsReply) {
    struct Case {
        const char* name;
        Json::Value state;
        int expectState;
        const char* expectRider;
        int payClass, cash, card;
    };
    // Builds a status body; the rider members are left out when rider is false.
    auto state = [](const char* dlvyState, const char* payType, bool rider) {
        Json::Value v;
        v["dlvy_state"] = dlvyState;
        if (rider) {
            v["rider_name"] = "김기사";
            v["rider_phone"] = "010-9999-0000";
        }
        v["base_charge"] = "3000";
        v["surcharge"] = "500";
        v["paytype"] = payType;
        v["order_price"] = "18000";
        return v;
    };
    // paytype "2" puts order_price in card_amount, "1" puts it in cash_amount, and "0" leaves both
    // at 0. An unknown state such as 7 is stored as sent.
    const Case cases[] = {
        {"card", state("3", "2", true), 3, "김기사", 2, 0, 18000},
        {"cash, no rider yet", state("1", "1", false), 1, "이전 기사", 1, 18000, 0},
        {"unknown state", state("7", "0", true), 7, "김기사", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relay.SetDeliveryState("RLY-77", c.state);
        DeliveryStatusRecord s;
        s.link_code = "VL-100";
        s.agency_code = "콜이오";
        s.dlvy_code = "RLY-77";
        // With no rider in the answer the record must keep this prior name, so missing members do
        // not clear earlier values.
        s.rider_name = "이전 기사";
        // The reply must come back exactly as given, because the dispatcher writes its own reply.
        std::string reply = "the dispatcher's";
        ASSERT_EQ(CVorlanDlvy().DeliveryStatusSearch(s, reply), 0);
        EXPECT_EQ(reply, "the dispatcher's");
        EXPECT_EQ(relay.LastEnvelope().request.body,
                  RelayHead(MainKey(), "ORDER_STATE") +
                      "\"pos_store_code\": \"VL-100\",\"dlvy_code\": \"RLY-77\"}}");
        EXPECT_EQ(s.store_code, "VL-100");
        EXPECT_EQ(s.answered_dlvy_code, "RLY-77");
        EXPECT_EQ(s.state, c.expectState);
        EXPECT_EQ(s.rider_name, c.expectRider);
        EXPECT_EQ(s.base_fee, 3000);
        EXPECT_EQ(s.surcharge, 500);
        EXPECT_EQ(s.pay_class, c.payClass);
        EXPECT_EQ(s.order_total, 18000);
        EXPECT_EQ(s.cash_amount, c.cash);
        EXPECT_EQ(s.card_amount, c.card);
    }
    // A successful status line is written at DEBUG with its text masked as "***".
    EXPECT_TRUE(LoggedLine('d', "DeliveryStatusSearch[0]: ***"));
}

// Every way a submit can fail, with the reply the screens and the dispatcher get.
TEST_F(VorlanDlvyTest, FailuresAnswerTheirCodeAndMessage) {
    // okBody is a complete, readable submit answer. numberCode differs only in dlvy_code being a
    // number, which isolates the type check on body members.
    Json::Value okBody;
    okBody["pos_store_code"] = "VL-100";
    okBody["dlvy_code"] = "RLY-1";
    okBody["distance"] = "1500";
    okBody["base_charge"] = "3000";
    okBody["surcharge"] = "500";
    Json::Value numberCode = okBody;
    numberCode["dlvy_code"] = 12345;

    struct Case {
        const char* name;
        std::function<FakeReply(const FakeRelay::Envelope&)> answer;
        int result;
        const char* code;
        const char* message;
        const char* logged = nullptr;  // the failure line's text, when not the message
    };
    // Returns fixed text with an HTTP status that defaults to 200, bypassing the fake relay's
    // reply builder.
    auto raw = [](std::string text, int status = 200) {
        return [=](const FakeRelay::Envelope&) { return FakeReply::Json(text, status); };
    };
    // An empty traceNo echoes the envelope's own trace number, so only code and body vary. A
    // non-empty one forces a trace mismatch.
    auto header = [](std::string traceNo, std::string code, Json::Value body) {
        return [=](const FakeRelay::Envelope& e) {
            return FakeReply::Json(
                FakeRelay::ReplyText(traceNo.empty() ? e.traceNo : traceNo, code, "정상", body));
        };
    };
    // No header gives 4/"0014", a trace mismatch 5/"0015" and no body 6/"0016". A relay refusal
    // passes its code through, parse errors give -1, and HTTP errors carry their status as the
    // code. A readable header keeps its code even when the body fails, which is why the two parse
    // cases differ ("" against "0000").
    const Case cases[] = {
        {"empty object", raw("{}"), 4, "0014", "RES_HEADER_NULL"},
        {"html page", raw("<html><body>Service Unavailable</body></html>"), 4, "0014",
         "RES_HEADER_NULL"},
        {"empty body", raw(""), 4, "0014", "RES_HEADER_NULL"},
        // What was read before the cut is no header to go by.
        {"cut off after the header",
         [](const FakeRelay::Envelope& e) {
             // The text stops inside the "body" key, after a complete header.
             return FakeReply::Json(R"({"header":{"trace_no":")" + e.traceNo +
                                    R"(","res_code":"0000","res_msg":"OK"},"bo)");
         },
         4, "0014", "RES_HEADER_NULL"},
        {"other trace number", header("20261212102959001", "0000", okBody), 5, "0015",
         "DIFFERENT_TRACE_NO"},
        {"no body", header("", "0000", Json::Value()), 6, "0016", "RES_BODY_NULL"},
        // The relay's words are masked.
        {"refused", Answer("1001", "정지된 가맹점입니다.", Json::Value()), 1001, "1001",
         "정지된 가맹점입니다.", "***"},
        {"trace number as a number",
         raw(R"({"header":{"trace_no":20261212103000,"res_code":"0000","res_msg":"OK"}})"), -1, "",
         "Parsing DeliverySubmit fail."},
        {"a body member as a number", header("", "0000", numberCode), -1, "0000",
         "Parsing DeliverySubmit fail."},
        {"http 500", raw("{}", 500), 500, "500", "Internal Server Error"},
        {"http 404", raw("{}", 404), 401, "404", "Not Found"},
    };
    // Each pass replaces the submit handler, so cases do not leak into one another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relay.OnService("ORDER_SUBMIT", c.answer);
        DeliveryRequest r = Order("배달요");
        std::string reply;
        EXPECT_EQ(CVorlanDlvy().DeliverySubmit(r, reply), c.result);
        EXPECT_EQ(reply, Failure(c.code, c.message, "배달요"));
        EXPECT_EQ(r.result_code, c.code);
        EXPECT_EQ(r.result_message, c.message);
        // request_text is kept only on success; no failure may leave it set.
        EXPECT_TRUE(r.request_text.empty());
        // The result is formatted with %04d, so 4 prints as "0004" and -1 as "-001", matching the
        // codes the client writes.
        char line[256];
        std::snprintf(line, sizeof line, "DeliverySubmit fail.[%04d]: %s", c.result,
                      c.logged ? c.logged : c.message);
        EXPECT_TRUE(LoggedLine('e', line)) << Log();
    }
    // A parse failure also writes its own error line, apart from the "fail.[...]" line.
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliverySubmit fail."));

    // A code that does not begin with digits counts as success.
    relay.OnService("ORDER_SUBMIT", header("", "E01", okBody));
    // The code "E01" starts with no digit; the existing comment above records that such a code
    // counts as success.
    DeliveryRequest r = Order("배달요");
    std::string reply;
    EXPECT_EQ(CVorlanDlvy().DeliverySubmit(r, reply), 0);
    EXPECT_EQ(r.answered_dlvy_code, "RLY-1");
}

// An HTML page, an empty body and a body cut off after the header, all after HTTP 200, answer
// like a reply without header, in every operation.
TEST_F(VorlanDlvyTest, AReplyThatIsNoJsonHasNoHeader) {
    // Each text is built from the envelope's trace number, so the truncated one carries a matching
    // trace number and a trace mismatch cannot be why it fails.
    const std::function<std::string(const std::string&)> unreadable[] = {
        [](const std::string&) { return std::string("<html><body>점검 중</body></html>"); },
        [](const std::string&) { return std::string(); },
        [](const std::string& traceNo) {
            return R"({"header":{"trace_no":")" + traceNo +
                   R"(","res_code":"0000","res_msg":"OK"})" + R"(,"body":{"distance":"15)";
        },
    };
    // All three operations must give this same failure reply for each unreadable text.
    const std::string noHeader = Failure("0014", "RES_HEADER_NULL", "배달요");
    for (const auto& text : unreadable) {
        // Calls the generator with a placeholder trace number only to label the trace.
        SCOPED_TRACE(text("T"));
        // The same handler serves all three services; the status search is not covered here.
        for (const char* service : {"ORDER_CHARGE_INFO", "ORDER_SUBMIT", "ORDER_CANCEL"})
            relay.OnService(service, [text](const FakeRelay::Envelope& e) {
                return FakeReply::Json(text(e.traceNo));
            });
        FeeRequest f = Fee("배달요");
        std::string reply;
        EXPECT_EQ(CVorlanDlvy().DeliveryFeeCheck(f, reply), 4);
        EXPECT_EQ(reply, noHeader);
        // A failed fee check leaves distance at its default 0, so no partial fee is stored.
        EXPECT_EQ(f.distance, 0);

        DeliveryRequest r = Order("배달요");
        EXPECT_EQ(CVorlanDlvy().DeliverySubmit(r, reply), 4);
        EXPECT_EQ(reply, noHeader);
        // An unreadable reply must not leave the sent text in the request.
        EXPECT_TRUE(r.request_text.empty());

        DeliveryCancelRequest cancel;
        cancel.link_code = "VL-100";
        cancel.agency_code = "배달요";
        cancel.dlvy_code = "RLY-77";
        EXPECT_EQ(CVorlanDlvy().DeliveryCancel(cancel, reply), 4);
        EXPECT_EQ(reply, noHeader);
    }
}

// The fee the screen shows is read whole: "3,500" is 3500, never 3.
TEST_F(VorlanDlvyTest, FeeAmountsAreReadWhole) {
    // Each case gives the fee-check result and the stored charge and surcharge.
    struct Case {
        const char* baseCharge;
        const char* surcharge;
        int result;
        int charge, extra;
    };
    // Commas are dropped ("3,500" to 3500), spaces are trimmed, a fraction is cut ("3000.7" to
    // 3000) and a sign is kept. Empty text reads as 0. A unit suffix, or a comma that is not
    // thousands grouping, fails with -1. In the last case the base charge 3500 is already stored
    // when the surcharge fails.
    const Case cases[] = {
        {"3,500", "500", 0, 3500, 500},    {"12,000", " 1,000 ", 0, 12000, 1000},
        {"3000.7", "-500", 0, 3000, -500}, {"", "", 0, 0, 0},
        {"3,500원", "0", -1, 0, 0},        {"3500", "35,00", -1, 3500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseCharge);
        Json::Value body;
        body["distance"] = "1500";
        body["base_charge"] = c.baseCharge;
        body["surcharge"] = c.surcharge;
        body["dlvy_accept_state"] = "0";
        body["dlvy_accept_time"] = "10";
        body["delay"] = "0";
        relay.OnService("ORDER_CHARGE_INFO", Answer("0000", "SUCCESS", body));
        FeeRequest f = Fee("배달요");
        std::string reply;
        EXPECT_EQ(CVorlanDlvy().DeliveryFeeCheck(f, reply), c.result);
        EXPECT_EQ(f.dlvy_charge, c.charge);
        EXPECT_EQ(f.dlvy_surcharge, c.extra);
        // A failed fee check answers "-001" and its parse message instead of the fee elements.
        if (c.result == 0)
            EXPECT_NE(reply.find("<DLVY_CHARGE>" + std::to_string(c.charge) +
                                 "</DLVY_CHARGE><DLVY_SURCHARGE>" + std::to_string(c.extra) +
                                 "</DLVY_SURCHARGE>"),
                      std::string::npos)
                << reply;
        else
            EXPECT_EQ(reply, Failure("-001", "Parsing DeliveryFeeCheck fail.", "배달요"));
    }

    // The submit keeps its reading: the agency has the order whatever its fee text says.
    Json::Value answer;
    // This answer carries the same fee text that made the fee check fail above.
    answer["pos_store_code"] = "VL-100";
    answer["dlvy_code"] = "RLY-1";
    answer["distance"] = "1500";
    answer["base_charge"] = "3,500원";
    answer["surcharge"] = "0";
    relay.OnService("ORDER_SUBMIT", Answer("0000", "SUCCESS", answer));
    DeliveryRequest r = Order("배달요");
    std::string reply;
    EXPECT_EQ(CVorlanDlvy().DeliverySubmit(r, reply), 0);
    // The submit reads only the leading digits, so "3,500원" gives 3 and the submit still succeeds.
    EXPECT_EQ(r.answered_charge, 3);
}

// A failed order's texts go to the log with the customer's phone, address and memo masked.
TEST_F(VorlanDlvyTest, TheLoggedTextsShowNoCustomersData) {
    // A refused submit logs its SEND text at ERROR.
    relay.OnService("ORDER_SUBMIT", Answer("1001", "정지된 가맹점입니다.", Json::Value()));
    DeliveryRequest r = Order("배달요");
    std::string reply;
    EXPECT_EQ(CVorlanDlvy().DeliverySubmit(r, reply), 1001);
    // The phones, addresses, coordinates and memo become "***". The store code, paytype, price and
    // pickup stay readable.
    EXPECT_TRUE(LoggedLine(
        'e', "[SEND]" + RelayHead("***", "ORDER_SUBMIT") +
                 "\"pos_store_code\": \"VL-100\",\"old_addr\": \"***\",\"new_addr\": \"***\","
                 "\"addr_detail\": \"***\",\"gps_lat\": \"***\",\"gps_lon\": "
                 "\"***\",\"cust_phone\": \"***\",\"recv_phone\": \"***\",\"paytype\": "
                 "\"1\",\"order_price\": \"21000\",\"dlvy_memo\": \"***\",\"pickup\": \"20\"}}"))
        << Log();

    // The status reply names the rider's phone.
    relay.OnService("ORDER_STATE", [](const FakeRelay::Envelope& e) {
        // The status handler below answers without dlvy_code, so the status search fails to parse
        // and logs its RECV text.
        Json::Value body;
        body["pos_store_code"] = "VL-100";
        body["rider_name"] = "김기사";
        body["rider_phone"] = "010-9999-0000";
        return FakeRelay::Reply(e, "0000", "OK", body);  // without dlvy_code: unreadable
    });
    DeliveryStatusRecord s;
    s.agency_code = "배달요";
    s.dlvy_code = "RLY-77";
    // A status search that cannot parse returns -1, yet its RECV text is still logged.
    EXPECT_EQ(CVorlanDlvy().DeliveryStatusSearch(s, reply), -1);
    EXPECT_TRUE(Logged("\"rider_phone\":\"***\"")) << Log();

    // Takes one snapshot of the log so every masked value is searched for in the full text.
    const std::string log = Log();
    for (const char* clear :
         {"010-1234-5678", "010-9999-0000", "역삼동", "테헤란로", "301호", "누르지 마세요"})
        EXPECT_EQ(log.find(clear), std::string::npos) << clear;
}

// A failed fee check must never answer a code that reads as zero.
TEST_F(VorlanDlvyTest, AFailedFeeCheckNeverAnswersACodeThatReadsAsZero) {
    // An unreadable member after "0000": the relay's code would read as success.
    Json::Value body;
    // A number where text is expected makes the body unreadable even though the header said
    // "0000".
    body["distance"] = 1500;
    relay.OnService("ORDER_CHARGE_INFO", Answer("0000", "SUCCESS", body));
    FeeRequest f = Fee("배달요");
    std::string reply;
    EXPECT_EQ(CVorlanDlvy().DeliveryFeeCheck(f, reply), -1);
    EXPECT_EQ(reply, Failure("-001", "Parsing DeliveryFeeCheck fail.", "배달요"));
    // The header's code is kept in the request while the reply carries "-001", so the screen never
    // sees a success code on a failure.
    EXPECT_EQ(f.result_code, "0000");  // as read from the header
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryFeeCheck fail."));
    EXPECT_TRUE(LoggedLine('e', "DeliveryFeeCheck fail.[-001]: Parsing DeliveryFeeCheck fail."));

    // The relay closed the connection after the request: no status text.
    relay.Enqueue([] {
        // A reply that closes the connection without an answer; the fee check below must then fail
        // with no status text.
        FakeReply r;
        r.closeWithoutReply = true;
        return r;
    }());
    f = Fee("배달요");
    const int result = CVorlanDlvy().DeliveryFeeCheck(f, reply);
    EXPECT_NE(result, 0);
    EXPECT_EQ(f.result_code, "");
    // A connect or read failure has no relay code, so the reply code is the result formatted with
    // %04d.
    char code[16];
    std::snprintf(code, sizeof code, "%04d", result);
    EXPECT_EQ(reply, Failure(code, f.result_message, "배달요"));
    EXPECT_FALSE(f.result_message.empty());

    // An error status keeps its own code.
    relay.Enqueue(FakeReply::Json("{}", 502));
    f = Fee("배달요");
    // For HTTP 502 the reply keeps "502" and its reason phrase as code and message.
    EXPECT_EQ(CVorlanDlvy().DeliveryFeeCheck(f, reply), 500);
    EXPECT_EQ(reply, Failure("502", "Bad Gateway", "배달요"));
    // The RECV text is logged at INFO even for an HTTP error.
    EXPECT_TRUE(LoggedLine('i', "[CVorlanDlvy::DeliveryFeeCheck][RECV]{}"));
}

// Escaped text in a reply must be read like plain text.
TEST_F(VorlanDlvyTest, EscapedTextsInAReplyAreRead) {
    // Rider names may come as \u escapes; modify, cancel and status read them like the others.
    relay.OnService("ORDER_STATE", [](const FakeRelay::Envelope& e) {
        return FakeReply::Json(
            R"({"header":{"trace_no":")" + e.traceNo +
            R"(","res_code":"0000","res_msg":"OK"},"body":{"pos_store_code":"VL-100",)"
            R"("dlvy_code":"RLY-77","dlvy_state":"2","rider_name":"\uae40\uae30\uc0ac",)"
            R"("base_charge":"3000","surcharge":"0","paytype":"0","order_price":"9000"}})");
    });
    DeliveryStatusRecord s;
    s.agency_code = "배달요";
    s.dlvy_code = "RLY-77";
    std::string reply;
    ASSERT_EQ(CVorlanDlvy().DeliveryStatusSearch(s, reply), 0);
    EXPECT_EQ(s.rider_name, "김기사");
}

}  // namespace

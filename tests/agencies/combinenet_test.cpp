/*
 * Tests the CombineNet agency functions against two fakes from AgencyFixture: combineNet, which
 * stands for the exchange, and statusServer, which stands for the delivery status server. Fee
 * checks, submits, modifies and cancels go to the exchange under a per-brand path. Submits and
 * modifies then register the order at the status server on port 48089, while status searches ask
 * only the status server. Each test calls a free function with a request struct and a reply
 * string, then checks the recorded requests, the tagged reply text, the fields written back into
 * the struct and the log lines. A reply can be queued for one use with Peer().Enqueue or installed
 * for every later call with OnOperation; when neither is done the fakes answer with a success, as
 * the first tests rely on.
 */
#include "agencies/combinenet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "agency_fixture.h"
#include "core/endpoints.h"
#include "core/tagged_text.h"
#include "support/page_outline.h"

namespace {

// Fixture with request builders and expected-text builders shared by every CombineNet test; the
// fakes and log helpers come from AgencyFixture.
class CombineNetTest : public AgencyFixture {
  protected:
    // Both detail parts are set so the body test can see them joined with one space into
    // addressDetail ("3층 301호").
    static FeeRequest Fee(const std::string& agency) {
        FeeRequest f;
        f.link_code = "CN-7";
        f.agency_code = agency;
        f.jibun_addr = "서울 강남구 역삼동 123-4";
        f.jibun_addr_detail1 = "3층";
        f.jibun_addr_detail2 = "301호";
        f.road_addr = "서울 강남구 테헤란로 12";
        f.gps_x = "127.0364";
        f.gps_y = "37.5006";
        f.order_price = 18000;
        return f;
    }
    // The memo holds embedded double quotes so the submit body shows JSON escaping; dlvy_code
    // comes back as posOrderCode, DLVY_CODE and answered_dlvy_code.
    static DeliveryRequest Order(const std::string& agency, int payType) {
        DeliveryRequest r;
        r.link_code = "CN-7";
        r.agency_code = agency;
        r.dlvy_code = "261212103000123";
        r.cust_phone = "010-1234-5678";
        r.jibun_addr = "서울 강남구 역삼동 123-4";
        r.jibun_addr_detail1 = "3층";
        r.road_addr = "서울 강남구 테헤란로 12";
        r.gps_x = "127.0364";
        r.gps_y = "37.5006";
        r.order_price = 21000;
        r.memo = "벨 \"누르지\" 마세요";
        r.pay_type = payType;
        r.prepare_time = 20;
        return r;
    }
    // Opens every JSON body and ends with a comma, so callers append the "body" member; the same
    // Stamp() request id is expected at the exchange and at the status server.
    static std::string Header() { return "{\"header\": {\"request_id\": \"" + Stamp() + "\"},"; }
    // The tagged failure reply: result code, message and agency code, with no DLVY_CODE element.
    static std::string Failure(const std::string& code, const std::string& message,
                               const std::string& agency) {
        return "<RESULT_CODE>" + code + "</RESULT_CODE><MESSAGE>" + message +
               "</MESSAGE><AGENCY_CODE>" + agency + "</AGENCY_CODE>";
    }
    // The body sent to /set_dvry_status. paymentType is spliced in raw, so the submit's quoted
    // string is passed as "\"0\"" and the modify's bare number as "0"; stateCode "1" marks a fresh
    // submit and "" a modify.
    static std::string Registration(const std::string& stateCode, const std::string& paymentType) {
        return Header() +
               "\"body\": {\"posStoreCode\": \"CN-7\",\"posOrderCode\": \"261212103000123\","
               "\"stateCode\": \"" +
               stateCode + "\",\"realPaymentType\": " + paymentType +
               ",\"realPaymentAmount\": \"21000\",\"resultTime\": \"\",\"riderName\": \"\","
               "\"riderTel\": \"\",\"cardAuthNum\": \"\",\"cardCodeName\": \"\","
               "\"cardAuthDate\": \"\",\"cardCost\": \"\"}}";
    }
    // The -003 reply still carries the delivery code, so a caller can tell that the agency holds
    // the order even though registration failed.
    static std::string NotRegistered(const std::string& agency) {
        return "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 접수는 완료되었으나 배달 상태 "
               "등록에 실패했습니다.</MESSAGE><AGENCY_CODE>" +
               agency + "</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>";
    }
    // The index of the first log line whose message is `text` exactly, or -1.
    int LineOf(const std::string& text) const {
        // Counts lines from 0 and matches on the suffix after a space, which skips the level and
        // timestamp prefix; callers compare neighbours with +1 and +2.
        std::istringstream lines(Log());
        std::string line;
        for (int i = 0; std::getline(lines, line); ++i)
            if (line.size() >= text.size() && line.ends_with(" " + text)) return i;
        return -1;
    }
    // Replaces the order/info handler for every later fee check in the test, unlike Enqueue, which
    // serves a single reply; text and status are captured by value because the handler outlives
    // this call.
    void AnswerFee(const std::string& text, int status = 200) {
        combineNet.OnOperation("order/info", [=](const FakeCombineNet::Request&) {
            return FakeReply::Json(text, status);
        });
    }
};

// Brand lookup goes by a word the agency name contains, and payment codes convert in both
// directions.
TEST_F(CombineNetTest, BrandByTheNameItContainsAndPaymentTypesBothWays) {
    struct Brand {
        const char* name;
        int brand;
    };
    // The cases show containment matching. A leading "강남 " still finds brand 5. The name with "v2"
    // maps to 7 although it contains a brand-4 word. A name holding both a brand-4 word and a
    // brand-2 word maps to 2, and a name with no known word gives -1.
    for (const Brand& c : std::initializer_list<Brand>{
             {"행복배달", 1},
             {"스파이더 강남", 2},
             {"배달로나라를구하신", 3},
             {"빠른배송v2", 7},
             {"빠른배송", 4},
             {"자바라", 4},
             {"행복콜", 4},
             {"스피드딜리버리", 5},
             {"강남 스피드딜리버리", 5},
             {"자바라스파이더", 2},
             {"부릉", -1},
         })
        EXPECT_EQ(CombineNetBrandIndex(c.name), c.brand) << c.name;

    // The pay type becomes the exchange's payment type: 1 becomes 0, 2 becomes 1, and 0 or any
    // other value becomes 2.
    EXPECT_EQ(CombineNetPaymentType(0), 2);
    EXPECT_EQ(CombineNetPaymentType(1), 0);
    EXPECT_EQ(CombineNetPaymentType(2), 1);
    EXPECT_EQ(CombineNetPaymentType(-1), 2);
    // PayClass maps the string back: "2" to 0, "0" to 1, "1" to 2, and empty to -1. Pay types 0, 1
    // and 2 round-trip, but -1 comes back as 0 (-1 → 2 → 0).
    EXPECT_EQ(CombineNetPayClass("2"), 0);
    EXPECT_EQ(CombineNetPayClass("0"), 1);
    EXPECT_EQ(CombineNetPayClass("1"), 2);
    EXPECT_EQ(CombineNetPayClass(""), -1);
}

TEST_F(CombineNetTest, FeeCheckAsksTheBrandsServerAndAnswersTheFee) {
    FeeRequest f = Fee("스파이더 역삼");
    std::string reply;
    // On failure the reply text is streamed into the assertion message.
    ASSERT_EQ(CombineNetDeliveryFeeCheck(f, reply), 0) << reply;

    // Exactly one exchange request per fee check; no status server call.
    ASSERT_EQ(combineNet.Requests().size(), 1u);
    const FakeCombineNet::Request r = combineNet.Requests().back();
    EXPECT_EQ(r.brand, 2);
    // Brand 2's operations live under /g/vorlanpos/.
    EXPECT_EQ(r.request.path, "/g/vorlanpos/order/info");
    EXPECT_EQ(r.request.Header("Content-Type"), "application/json");
    // In the fee body every value is a JSON string, including paymentPrice.
    EXPECT_EQ(r.request.body,
              Header() +
                  "\"body\": {\"posStoreCode\": \"CN-7\",\"address\": \"서울 강남구 역삼동 "
                  "123-4\",\"address_road\": \"서울 강남구 테헤란로 12\",\"addressDetail\": "
                  "\"3층 301호\",\"addressGpsLng\": \"127.0364\",\"addressGpsLat\": \"37.5006\","
                  "\"paymentPrice\": \"18000\"}}");
    // The values come from the fake's default fee answer: charge 3500, surcharge 500, an empty
    // MANAGE_FEE and pickup times separated by commas.
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>스파이더 "
              "역삼</AGENCY_CODE><DLVY_CHARGE>3500</DLVY_CHARGE><DLVY_SURCHARGE>500</"
              "DLVY_SURCHARGE><MANAGE_FEE></MANAGE_FEE><PICKUP_MIN_TIME>10,20,30</"
              "PICKUP_MIN_TIME><RECEPTION_STATUS>0</RECEPTION_STATUS><DISTANCE>1200</DISTANCE>");
    // The debug line shows the agency's message masked as ***.
    EXPECT_TRUE(LoggedLine('d', "DeliveryFeeCheck[0]: ***"));

    // Brand 3's server has its own spelling; empty addresses are left out.
    f = Fee("배달로나라를구하신");
    // With both addresses empty, the address and address_road members are left out entirely, while
    // addressDetail is still sent as "".
    f.jibun_addr = "";
    f.road_addr = "";
    f.jibun_addr_detail1 = "";
    f.jibun_addr_detail2 = "";
    ASSERT_EQ(CombineNetDeliveryFeeCheck(f, reply), 0) << reply;
    const FakeCombineNet::Request third = combineNet.Requests().back();
    EXPECT_EQ(third.brand, 3);
    // Brand 3's path lacks the "n" of brand 2's path.
    EXPECT_EQ(third.request.path, "/g/vorlapos/order/info");
    EXPECT_EQ(third.request.body,
              Header() +
                  "\"body\": {\"posStoreCode\": \"CN-7\",\"addressDetail\": \"\","
                  "\"addressGpsLng\": \"127.0364\",\"addressGpsLat\": \"37.5006\","
                  "\"paymentPrice\": \"18000\"}}");
}

TEST_F(CombineNetTest, ReceptionAndValuesOfTheFeeReply) {
    struct Case {
        const char* adminOpen;
        const char* reception;
    };
    // adminOpen "y" (matched in any case) gives reception status 0, "N" gives 3, and any other
    // text leaves the element empty.
    for (const Case& c : {Case{"y", "<RECEPTION_STATUS>0</RECEPTION_STATUS>"},
                          Case{"N", "<RECEPTION_STATUS>3</RECEPTION_STATUS>"},
                          Case{"closed", "<RECEPTION_STATUS></RECEPTION_STATUS>"}}) {
        SCOPED_TRACE(c.adminOpen);
        Json::Value body;
        body["adminOpen"] = c.adminOpen;
        // The slash in "15/25" is expected back as a comma in PICKUP_MIN_TIME.
        body["waitTime"] = "15/25";
        body["distance"] = "850";
        body["baseFee"] = "3000";
        body["extraFee"] = "0";
        // Installed again in each iteration so every case is answered with its own body.
        AnswerFee(FakeCombineNet::ReplyText("0000", "OK", body));
        FeeRequest f = Fee("행복콜");
        std::string reply;
        ASSERT_EQ(CombineNetDeliveryFeeCheck(f, reply), 0);
        EXPECT_NE(reply.find(c.reception), std::string::npos) << reply;
        EXPECT_NE(reply.find("<PICKUP_MIN_TIME>15,25</PICKUP_MIN_TIME>"), std::string::npos);
        EXPECT_NE(reply.find("<DISTANCE>850</DISTANCE>"), std::string::npos);
    }

    // A JSON reply without header or body succeeds with the values the fee check started from.
    AnswerFee("{}");
    FeeRequest f = Fee("행복콜");
    f.distance = 77;
    std::string reply;
    ASSERT_EQ(CombineNetDeliveryFeeCheck(f, reply), 0);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>행복콜</"
              "AGENCY_CODE><DLVY_CHARGE>0</DLVY_CHARGE><DLVY_SURCHARGE>0</"
              "DLVY_SURCHARGE><MANAGE_FEE></MANAGE_FEE><PICKUP_MIN_TIME></"
              "PICKUP_MIN_TIME><RECEPTION_STATUS></RECEPTION_STATUS><DISTANCE>0</DISTANCE>");
}

// Fee strings must be read whole as numbers; any trailing text fails the check.
TEST_F(CombineNetTest, FeeAmountsAreReadWhole) {
    struct Case {
        const char* baseFee;
        const char* extraFee;
        int result;
        int charge, surcharge;
    };
    // Separators and spaces are dropped ("3,500" → 3500, " 4000 " → 4000), an empty extra fee
    // counts as 0, a fraction is cut ("3000.7" → 3000) and a sign is kept ("-500"). A trailing "원"
    // fails with -1.
    const Case cases[] = {
        {"3,500", "1,000", 0, 3500, 1000}, {" 4000 ", "", 0, 4000, 0},
        {"3000.7", "-500", 0, 3000, -500}, {"3,500원", "0", -1, 0, 0},
        {"3500", "1.000원", -1, 3500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseFee);
        Json::Value body;
        body["adminOpen"] = "Y";
        body["waitTime"] = "10";
        body["distance"] = "1200";
        body["baseFee"] = c.baseFee;
        body["extraFee"] = c.extraFee;
        AnswerFee(FakeCombineNet::ReplyText("0000", "OK", body));
        FeeRequest f = Fee("행복콜");
        std::string reply;
        EXPECT_EQ(CombineNetDeliveryFeeCheck(f, reply), c.result);
        // The request keeps whatever was read before a failure. In the last case the base fee 3500
        // is stored before "1.000원" fails, so the surcharge stays 0; in the "3,500원" case both
        // stay 0.
        EXPECT_EQ(f.dlvy_charge, c.charge);
        EXPECT_EQ(f.dlvy_surcharge, c.surcharge);
        if (c.result == 0) {
            EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), std::to_string(c.charge));
            EXPECT_EQ(TaggedValue(reply, "DLVY_SURCHARGE"), std::to_string(c.surcharge));
        } else {
            // The fee check's parse failure carries code -001 and names step 3.
            EXPECT_EQ(reply, Failure("-001", "Parsing DeliveryFeeCheck3 fail.", "행복콜"));
        }
    }
}

// An HTML page, an empty body and a body cut off after the header, all after HTTP 200: no
// operation takes them for a success, and no order is registered at the status server.
TEST_F(CombineNetTest, AReplyThatIsNoJsonFailsEveryOperation) {
    // A well-formed success header; the third unreadable text cuts it off partway into the body
    // key.
    const std::string header = R"({"header":{"result_code":"0000","result_message":"SUCCESS"})";
    const std::string unreadable[] = {
        "<html><body>서버 점검 중입니다</body></html>",
        "",
        header + R"(,"bo)",
    };
    // Each of the four operations consumes one queued reply per text.
    for (const std::string& text : unreadable) {
        SCOPED_TRACE(text);
        combineNet.Peer().Enqueue(FakeReply::Json(text));
        FeeRequest f = Fee("스파이더");
        std::string reply;
        // The fee check reports parse failures as "-001", while submit, modify and cancel put "00"
        // in their replies.
        EXPECT_EQ(CombineNetDeliveryFeeCheck(f, reply), -1);
        EXPECT_EQ(reply, Failure("-001", "Parsing DeliveryFeeCheck3 fail.", "스파이더"));

        combineNet.Peer().Enqueue(FakeReply::Json(text));
        DeliveryRequest order = Order("스파이더", 1);
        EXPECT_EQ(CombineNetDeliverySubmit(order, reply), -1);
        EXPECT_EQ(reply, Failure("00", "Parsing DeliverySubmit1 fail.", "스파이더"));
        // A failed submit leaves both the sent text and the answered code empty, so nothing is
        // stored for the order.
        EXPECT_TRUE(order.request_text.empty());
        EXPECT_TRUE(order.answered_dlvy_code.empty());

        combineNet.Peer().Enqueue(FakeReply::Json(text));
        EXPECT_EQ(CombineNetDeliveryModify(order, reply), -1);
        EXPECT_EQ(reply, Failure("00", "Parsing DeliveryModify fail.", "스파이더"));

        combineNet.Peer().Enqueue(FakeReply::Json(text));
        DeliveryCancelRequest cancel;
        cancel.link_code = "CN-7";
        cancel.agency_code = "스파이더";
        cancel.dlvy_code = "261212103000123";
        EXPECT_EQ(CombineNetDeliveryCancel(cancel, reply), -1);
        EXPECT_EQ(reply, Failure("00", "Parsing DeliveryCancel fail.", "스파이더"));
        // The cancel also copies the failure message into result_message.
        EXPECT_EQ(cancel.result_message, "Parsing DeliveryCancel fail.");
    }
    // No text in the loop reached the registration step.
    EXPECT_TRUE(statusServer.Requests().empty());
    // The submit's error log uses [-001] even though its reply code is "00".
    EXPECT_TRUE(LoggedLine('e', "DeliverySubmit fail.[-001]: Parsing DeliverySubmit1 fail."));

    // The registration's reply likewise fails the submit, which says the agency has the order.
    statusServer.Peer().Enqueue(FakeReply::Json(header + R"(,"bo)"));
    DeliveryRequest order = Order("스파이더", 1);
    std::string reply;
    EXPECT_EQ(CombineNetDeliverySubmit(order, reply), -3);
    EXPECT_EQ(reply, NotRegistered("스파이더"));
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliverySubmit2 fail."));

    // An error status keeps the exchange's code and message, whatever page came with it.
    combineNet.Peer().Enqueue(FakeReply::Json("<html>Bad Gateway</html>", 502));
    DeliveryCancelRequest cancel;
    cancel.agency_code = "스파이더";
    // A 502 returns 500 here; in the fee check a 404 returns 401 and a 503 returns 503, so the
    // return value is not the status itself.
    EXPECT_EQ(CombineNetDeliveryCancel(cancel, reply), 500);
    EXPECT_EQ(reply, Failure("502", "Bad Gateway", "스파이더"));
}

TEST_F(CombineNetTest, FeeCheckFailures) {
    // The same fields as a success, except distance is a JSON number rather than a string, which
    // fails the parse.
    Json::Value numberDistance;
    numberDistance["adminOpen"] = "Y";
    numberDistance["waitTime"] = "10";
    numberDistance["distance"] = 850;
    numberDistance["baseFee"] = "3000";
    numberDistance["extraFee"] = "0";
    struct Case {
        const char* name;
        std::string text;
        int status;
        int result;
        const char* code;
        const char* message;
        const char* logged = nullptr;  // the failure line's text, when not the message
    };
    // "0012" returns 12 (leading zeros dropped), while its message is masked in the log; HTTP 503
    // comes with an empty message.
    const Case cases[] = {
        {"http 404", "{}", 404, 401, "404", "Not Found"},
        {"http 503", "{}", 503, 503, "503", ""},
        // The agency's words are masked.
        {"agency code", FakeCombineNet::ReplyText("0012", "미등록 가맹점"), 200, 12, "0012",
         "미등록 가맹점", "***"},
        // The code held is the exchange's "00", which would read as success.
        {"code as a number", R"({"header":{"result_code":0,"result_message":"OK"}})", 200, -1,
         "-001", "Parsing DeliveryFeeCheck3 fail."},
        {"distance as a number", FakeCombineNet::ReplyText("0000", "OK", numberDistance), 200, -1,
         "-001", "Parsing DeliveryFeeCheck3 fail."},
        {"message missing", R"({"header":{"result_code":"0000"}})", 200, -1, "-001",
         "Parsing DeliveryFeeCheck3 fail."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerFee(c.text, c.status);
        FeeRequest f = Fee("자바라");
        std::string reply;
        EXPECT_EQ(CombineNetDeliveryFeeCheck(f, reply), c.result);
        EXPECT_EQ(reply, Failure(c.code, c.message, "자바라"));
        // %04d gives the logged code: 12 → "0012", 401 → "0401", -1 → "-001".
        char line[256];
        std::snprintf(line, sizeof line, "DeliveryFeeCheck fail.[%04d]: %s", c.result,
                      c.logged ? c.logged : c.message);
        EXPECT_TRUE(LoggedLine('e', line)) << Log();
        // Each failure also logs what was received, in the form ShownReply builds from text and
        // status.
        EXPECT_TRUE(LoggedLine('e', "[RECV]" + ShownReply(c.text, c.status)));
    }
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryFeeCheck3 fail."));

    // The connection closed after the request: no status text, so the result stands in.
    combineNet.Peer().Enqueue([] {
        FakeReply r;
        r.closeWithoutReply = true;
        return r;
    }());
    FeeRequest f = Fee("자바라");
    std::string reply;
    const int result = CombineNetDeliveryFeeCheck(f, reply);
    ASSERT_NE(result, 0);
    char code[16];
    std::snprintf(code, sizeof code, "%04d", result);
    EXPECT_EQ(TaggedValue(reply, "RESULT_CODE"), code);
    EXPECT_FALSE(TaggedValue(reply, "MESSAGE").empty());
}

TEST_F(CombineNetTest, SubmitSendsTheOrderThenRegistersIt) {
    // The "v2" name with a branch suffix resolves to brand 7.
    DeliveryRequest r = Order("빠른배송v2 선릉", 1);
    std::string reply;
    ASSERT_EQ(CombineNetDeliverySubmit(r, reply), 0) << reply << Log();

    // Unlike the fee body, paymentPrice, paymentType and waitTime go as bare numbers. Pay type 1
    // becomes paymentType 0, prepare_time becomes waitTime, and the memo's quotes are escaped.
    const std::string order =
        Header() +
        "\"body\": {\"posStoreCode\": \"CN-7\",\"posOrderCode\": \"261212103000123\",\"tel\": "
        "\"010-1234-5678\",\"address\": \"서울 강남구 역삼동 123-4\",\"address_road\": \"서울 "
        "강남구 테헤란로 12\",\"addressDetail\": \"3층\",\"addressGpsLng\": \"127.0364\","
        "\"addressGpsLat\": \"37.5006\",\"paymentPrice\": 21000,\"paymentType\": 0,"
        "\"waitTime\": 20,\"memo\": \"벨 \\\"누르지\\\" 마세요\"}}";
    ASSERT_EQ(combineNet.Requests("order/add").size(), 1u);
    const FakeCombineNet::Request sent = combineNet.Requests("order/add").back();
    EXPECT_EQ(sent.brand, 7);
    EXPECT_EQ(sent.request.body, order);
    EXPECT_EQ(sent.Member("memo"), "벨 \"누르지\" 마세요");
    // request_text keeps the exact body sent to the exchange.
    EXPECT_EQ(r.request_text, order);

    // The same request id at the status server, port 48089.
    const auto registrations = statusServer.Requests("/set_dvry_status");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].port, 48089);
    EXPECT_EQ(registrations[0].request.Header("Content-Type"), "application/json");
    // The submit registers state "1" with the payment type as a quoted string.
    EXPECT_EQ(registrations[0].request.body, Registration("1", "\"0\""));

    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>빠른"
              "배송v2 선릉</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>");
    // The answered code is the order's own code, and pay_type is not rewritten with the exchange's
    // value.
    EXPECT_EQ(r.answered_dlvy_code, "261212103000123");
    EXPECT_EQ(r.pay_type, 1);
    EXPECT_TRUE(LoggedLine('d', "DeliverySubmit[0]: ***"));
    // A successful submit logs no [SEND] line.
    EXPECT_FALSE(Logged("[SEND]"));
}

TEST_F(CombineNetTest, PayTypesTravelAsPaymentTypes) {
    struct Case {
        int payType;
        const char* payment;
    };
    for (const Case& c : {Case{0, "2"}, Case{1, "0"}, Case{2, "1"}, Case{-1, "2"}}) {
        SCOPED_TRACE(c.payType);
        DeliveryRequest r = Order("스피드딜리버리", c.payType);
        // With an empty memo the memo member is left out.
        r.memo = "";
        std::string reply;
        ASSERT_EQ(CombineNetDeliverySubmit(r, reply), 0);
        // Without a memo the wait time closes the body.
        EXPECT_TRUE(combineNet.Requests().back().request.body.ends_with(
            std::string("\"paymentType\": ") + c.payment + ",\"waitTime\": 20}}"));
        // The registration carries the same payment code as the order, quoted.
        EXPECT_EQ(statusServer.Requests().back().request.body,
                  Registration("1", std::string("\"") + c.payment + "\""));

        // The modify sends both as bare numbers and leaves the state to the agency.
        ASSERT_EQ(CombineNetDeliveryModify(r, reply), 0);
        EXPECT_EQ(combineNet.Requests().back().request.path, "/g/vorlanpos/order/edit");
        EXPECT_NE(combineNet.Requests().back().request.body.find(std::string("\"paymentType\": ") +
                                                                 c.payment + ","),
                  std::string::npos);
        // The modify's registration has an empty stateCode and an unquoted payment type.
        EXPECT_EQ(statusServer.Requests().back().request.body, Registration("", c.payment));
        // pay_type survives both calls unchanged.
        EXPECT_EQ(r.pay_type, c.payType);
    }
}

TEST_F(CombineNetTest, ModifyAnswersTheDeliveryItChanged) {
    DeliveryRequest r = Order("행복배달", 2);
    std::string reply;
    ASSERT_EQ(CombineNetDeliveryModify(r, reply), 0);
    // Brand 1 is chosen from the agency name.
    EXPECT_EQ(combineNet.Requests("order/edit").back().brand, 1);
    // The change keeps the order text it sent, as the submit does, for its request line.
    EXPECT_EQ(r.request_text, combineNet.Requests("order/edit").back().request.body);
    // The modify sets no answered code, yet its reply still carries DLVY_CODE from the request.
    EXPECT_TRUE(r.answered_dlvy_code.empty());
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>"
              "행복배달</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>");
    EXPECT_TRUE(LoggedLine('d', "DeliveryModify[0]: ***"));

    // A refused modify is not registered.
    combineNet.OnOperation("order/edit", [](const FakeCombineNet::Request&) {
        return FakeReply::Json(FakeCombineNet::ReplyText("0031", "배차 후 변경 불가"));
    });
    // Counted before the refused modify to show that it adds no registration.
    const std::size_t registered = statusServer.Requests().size();
    // The agency's "0031" returns 31.
    EXPECT_EQ(CombineNetDeliveryModify(r, reply), 31);
    EXPECT_EQ(reply, Failure("0031", "배차 후 변경 불가", "행복배달"));
    EXPECT_EQ(statusServer.Requests().size(), registered);
    EXPECT_TRUE(LoggedLine('e', "DeliveryModify fail.[0031]: ***"));
}

// The agency took the order but the status server did not: the submit fails so that nothing
// is stored (the status search would never find it), and says the agency has the order, with
// its delivery code, so that staff call no second rider.
TEST_F(CombineNetTest, AFailedRegistrationSaysTheAgencyHasTheOrder) {
    // The exchange succeeds by default; only the next status server reply is a 500.
    statusServer.Peer().Enqueue(FakeReply::Json("{}", 500));
    DeliveryRequest r = Order("스파이더", 0);
    std::string reply;
    EXPECT_EQ(CombineNetDeliverySubmit(r, reply), -3);
    EXPECT_EQ(reply, NotRegistered("스파이더"));
    // The agency has the order; what went there is kept.
    EXPECT_EQ(r.request_text, combineNet.Requests("order/add").back().request.body);
    // result_code is set to the -003 code while answered_dlvy_code stays empty.
    EXPECT_TRUE(r.answered_dlvy_code.empty());
    EXPECT_EQ(r.result_code, "-003");
    // The failure line appends the status server's status and reason. The two lines after it must
    // be that registration's [SEND] and [RECV] texts.
    const int failLine = LineOf(
        "DeliverySubmit fail.[-003]: 배달 접수는 완료되었으나 배달 상태 등록에 실패했습니다. "
        "Status server: [500] Internal Server Error");
    ASSERT_GE(failLine, 0) << Log();
    // Pay type 0 was sent as paymentType "2", quoted in the registration.
    EXPECT_EQ(LineOf("[SEND]" + Registration("1", "\"2\"")), failLine + 1);
    EXPECT_EQ(LineOf("[RECV]{}"), failLine + 2);
    // The status server's 500 is not reported as the submit's own result code.
    EXPECT_FALSE(Logged("DeliverySubmit fail.[0500]"));

    // A refusal and an unreadable reply alike.
    statusServer.Peer().Enqueue(FakeReply::Json(FakeCombineNet::ReplyText("0009", "DB 오류")));
    EXPECT_EQ(CombineNetDeliverySubmit(r, reply), -3);
    EXPECT_EQ(reply, NotRegistered("스파이더"));
    EXPECT_TRUE(Logged("Status server: [0009] ***\n"));
    // A result_code that is an array fails the registration's parse step 2.
    statusServer.Peer().Enqueue(FakeReply::Json(R"({"header":{"result_code":[]}})"));
    EXPECT_EQ(CombineNetDeliverySubmit(r, reply), -3);
    EXPECT_EQ(reply, NotRegistered("스파이더"));
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliverySubmit2 fail."));

    // A modify whose registration failed keeps the status server's answer.
    statusServer.Peer().Enqueue(FakeReply::Json("{}", 500));
    EXPECT_EQ(CombineNetDeliveryModify(r, reply), 500);
    EXPECT_EQ(reply, Failure("500", "Internal Server Error", "스파이더"));

    // Nor is a failed order registered.
    combineNet.Peer().Enqueue(
        FakeReply::Json(R"({"header":{"result_code":"0","result_message":1}})"));
    const std::size_t registered = statusServer.Requests().size();
    EXPECT_EQ(CombineNetDeliverySubmit(r, reply), -1);
    EXPECT_EQ(reply, Failure("00", "Parsing DeliverySubmit1 fail.", "스파이더"));
    EXPECT_EQ(statusServer.Requests().size(), registered);
}

TEST_F(CombineNetTest, CancelTellsOnlyTheAgency) {
    DeliveryCancelRequest r;
    r.link_code = "CN-7";
    r.agency_code = "자바라";
    r.dlvy_code = "261212103000123";
    std::string reply;
    ASSERT_EQ(CombineNetDeliveryCancel(r, reply), 0);
    const FakeCombineNet::Request sent = combineNet.Requests().back();
    EXPECT_EQ(sent.request.path, "/g/vorlanpos/order/cancel");
    // Brand 4 is chosen from the agency name, and the cancel uses that brand's order/cancel path.
    EXPECT_EQ(sent.brand, 4);
    // The cancel body holds only the store code and order code.
    EXPECT_EQ(sent.request.body, Header() +
                                     "\"body\": {\"posStoreCode\": \"CN-7\",\"posOrderCode\": "
                                     "\"261212103000123\"}}");
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>"
              "자바라</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>");
    // A cancel never calls the status server.
    EXPECT_TRUE(statusServer.Requests().empty());
}

TEST_F(CombineNetTest, StatusComesFromTheStatusServer) {
    // What the submit registered: received, paid in cash.
    DeliveryRequest order = Order("스파이더", 1);
    std::string reply;
    // The submit leaves state 1 and payment type "0" at the status server for the search to read.
    ASSERT_EQ(CombineNetDeliverySubmit(order, reply), 0);

    // Fills in the identity fields and pre-fills statusReply, so a success can be checked to leave
    // the reply text untouched.
    auto search = [&](DeliveryStatusRecord& s) {
        s.link_code = "CN-7";
        s.agency_code = "스파이더";
        s.dlvy_code = "261212103000123";
        std::string statusReply = "the dispatcher's";
        const int result = CombineNetDeliveryStatusSearch(s, statusReply);
        if (result == 0) {
            EXPECT_EQ(statusReply, "the dispatcher's");
        }
        return result;
    };
    DeliveryStatusRecord s;
    ASSERT_EQ(search(s), 0);
    const auto asked = statusServer.Requests("/get_dvry_status");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].port, 48089);
    EXPECT_EQ(asked[0].request.body, Header() +
                                         "\"body\": {\"posStoreCode\": \"CN-7\",\"posOrderCode\": "
                                         "\"261212103000123\"}}");
    // Payment type "0" gives pay_class 1, and class 1 counts the whole total as cash.
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.pay_class, 1);
    EXPECT_EQ(s.order_total, 21000);
    EXPECT_EQ(s.cash_amount, 21000);
    EXPECT_EQ(s.card_amount, 0);

    struct Case {
        const char* stateCode;
        const char* payType;
        int state, payClass, cash, card;
    };
    // stateCode "44" becomes state 5, "5" becomes 4, and "3" stays 3. Payment "1" gives class 2
    // with the whole price as card, "2" gives class 0 with no amounts, and "" gives -1.
    for (const Case& c : {Case{"44", "1", 5, 2, 0, 15000}, Case{"5", "2", 4, 0, 0, 0},
                          Case{"3", "", 3, -1, 0, 0}}) {
        SCOPED_TRACE(c.stateCode);
        statusServer.SetDelivery("CN-7", "261212103000123",
                                 {c.stateCode, c.payType, "15000", "김기사", "010-9999-0000"});
        DeliveryStatusRecord record;
        ASSERT_EQ(search(record), 0);
        EXPECT_EQ(record.state, c.state);
        EXPECT_EQ(record.pay_class, c.payClass);
        EXPECT_EQ(record.order_total, 15000);
        EXPECT_EQ(record.cash_amount, c.cash);
        EXPECT_EQ(record.card_amount, c.card);
        EXPECT_EQ(record.rider_name, "김기사");
        EXPECT_EQ(record.rider_phone, "010-9999-0000");
    }

    // Members the server leaves out keep what the dispatcher set.
    statusServer.Peer().Enqueue(FakeReply::Json(
        R"({"header":{"result_code":"0000","result_message":"OK"},"body":{"stateCode":"2"}})"));
    DeliveryStatusRecord partial;
    partial.rider_name = "이전 기사";
    partial.pay_class = 2;
    ASSERT_EQ(search(partial), 0);
    EXPECT_EQ(partial.state, 2);
    EXPECT_EQ(partial.rider_name, "이전 기사");
    EXPECT_EQ(partial.pay_class, 2);

    // A delivery the server does not know, and a member of the wrong type.
    statusServer.Peer().Enqueue(FakeReply::Json(
        R"({"header":{"result_code":"0000","result_message":"OK"},"body":{"price":15000}})"));
    DeliveryStatusRecord unreadable;
    EXPECT_EQ(search(unreadable), -1);
    EXPECT_EQ(unreadable.result_message, "Parsing DeliveryStatusSearch fail.");
    DeliveryStatusRecord unknown;
    unknown.link_code = "CN-7";
    unknown.agency_code = "스파이더";
    unknown.dlvy_code = "nobody";
    // The status server's not-found code 1001 is returned as the result, and its message is masked
    // in the log.
    EXPECT_EQ(CombineNetDeliveryStatusSearch(unknown, reply), 1001);
    EXPECT_EQ(reply, Failure("1001", "NOT_FOUND", "스파이더"));
    EXPECT_TRUE(LoggedLine('e', "DeliveryStatusSearch fail.[1001]: ***"));
}

}  // namespace

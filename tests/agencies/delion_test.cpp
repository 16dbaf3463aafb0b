/*
 * Runs the agency functions under test against a FakeShareCall server that the fixture's
 * constructor adds to the network connect_to setting, so each request lands on the fake. The fake
 * records every request and answers it in one of three ways: by a handler set per operation name,
 * from a queue of replies, or from calls kept under a delivery code. The static helpers build a
 * fee request, an order and a status record that share one link code and one delivery code. Answer
 * and AnswerMembers replace an operation's reply, and Registered seeds a kept call for modify,
 * cancel and status to find. The tests check code conversions, the JSON bodies sent, the tagged
 * replies returned, the fields written back into the requests, and which lines reach the log at
 * which level.
 */
#include "agencies/delion.h"

#include <gtest/gtest.h>

#include <string>

#include "agencies/agency_registration.h"
#include "agencies/agency_text.h"
#include "agency_fixture.h"
#include "core/endpoints.h"
#include "core/tagged_text.h"
#include "dispatch/agency_clients.h"
#include "fakes/fake_share_call.h"
#include "support/page_outline.h"

namespace {

class DelionTest : public AgencyFixture {
  protected:
    // shareCall is a member, so it is built before this body runs. Its address is appended to the
    // connect_to the base fixture already set, and the earlier entries are kept.
    DelionTest() {
        folder.SetSetting("network", "connect_to",
                          GetSetting("network", "connect_to") + "," + shareCall.ConnectTo());
    }

    // The link code ㅁ10234 becomes store code 10234 once its first character is dropped. The
    // detail parts carry a leading and a trailing space, so the fee check can show it joins them
    // with one space and trims the result to "3층 301호".
    static FeeRequest Fee() {
        FeeRequest f;
        f.link_code = "ㅁ10234";
        f.agency_code = "딜리온 역삼";
        f.jibun_addr = "서울 강남구 역삼동 123-4";
        f.jibun_addr_detail1 = " 3층";
        f.jibun_addr_detail2 = "301호 ";
        f.road_addr = "서울 강남구 테헤란로 12";
        f.gps_x = "127.1";
        f.gps_y = "37.5";
        f.order_price = 18000;
        return f;
    }
    // The agency code differs from the other helpers', which shows each reply echoes the request's
    // own code. The memo holds quotes to check JSON escaping. payType chooses the paymentType
    // sent: the default 1 goes out as "0".
    static DeliveryRequest Order(int payType = 1) {
        DeliveryRequest r;
        r.link_code = "ㅁ10234";
        r.agency_code = "인터딜리버리";
        r.dlvy_code = "261212103000123";
        r.cust_phone = "010-1234-5678";
        r.jibun_addr = "서울 강남구 역삼동 123-4";
        r.jibun_addr_detail1 = "3층";
        r.jibun_addr_detail2 = "301호";
        r.road_addr = "서울 강남구 테헤란로 12";
        r.gps_x = "127.0364";
        r.gps_y = "37.5006";
        r.order_price = 21000;
        r.memo = "벨 \"누르지\" 마세요";
        r.pay_type = payType;
        r.prepare_time = 20;
        return r;
    }
    // Carries the same link and delivery code that Registered keeps, so a status search can find a
    // seeded call.
    static DeliveryStatusRecord Status() {
        DeliveryStatusRecord s;
        s.link_code = "ㅁ10234";
        s.agency_code = "딜리온 역삼";
        s.dlvy_code = "261212103000123";
        return s;
    }
    // The code is inserted exactly as given, so cases can tell the padded "-001" and "0500" apart
    // from a server's unpadded "3".
    static std::string Failure(const std::string& code, const std::string& message,
                               const std::string& agency) {
        return "<RESULT_CODE>" + code + "</RESULT_CODE><MESSAGE>" + message +
               "</MESSAGE><AGENCY_CODE>" + agency + "</AGENCY_CODE>";
    }
    // Answers the operation with this text (and status).
    void Answer(const std::string& operation, const std::string& text, int status = 200) {
        // The lambda copies text and status, so the handler stays valid after this call returns. A
        // later Answer for the same operation replaces it.
        shareCall.OnOperation(operation, [=](const FakeShareCall::Request&) {
            FakeReply reply = FakeReply::Json(text, status);
            return reply;
        });
    }
    // members must start with a member, not a comma, because it follows the success pair
    // resultCode 0 and message 성공.
    void AnswerMembers(const std::string& operation, const std::string& members) {
        Answer(operation, R"({"resultCode":0,"resultMessage":"성공",)" + members + "}");
    }
    // A kept call of the order's delivery code.
    void Registered(int deliveryStatus, int paymentType, int paymentPrice) {
        // The call is stored under the delivery code used by Order and Status, so modify, cancel
        // and status search all reach it.
        FakeShareCall::Call call;
        call.shareStoreCode = "ㅁ10234";
        call.deliveryStatus = deliveryStatus;
        call.paymentType = paymentType;
        call.paymentPrice = paymentPrice;
        shareCall.SetCall("261212103000123", call);
    }

    FakeShareCall shareCall;
};

TEST_F(DelionTest, StoreCodesStatesAndPayCodesBothWays) {
    // The first character is dropped whether it is the multi-byte ㅁ or an ASCII letter. A lone
    // character, or an empty string, gives an empty code.
    EXPECT_EQ(DelionStoreCode("ㅁ10234"), "10234");
    EXPECT_EQ(DelionStoreCode("A77"), "77");
    EXPECT_EQ(DelionStoreCode("ㅁ"), "");
    EXPECT_EQ(DelionStoreCode(""), "");

    struct State {
        int deliveryStatus, state;
    };
    // Each state is deliveryStatus plus 2, except 4, which gives 0. For example, -3 becomes -1,
    // and 2147483645 becomes 2147483647, the largest int.
    for (const State& c : {State{-1, 1}, State{0, 2}, State{1, 3}, State{2, 4}, State{3, 5},
                           State{4, 0}, State{5, 7}, State{-3, -1}, State{2147483645, 2147483647}})
        EXPECT_EQ(DelionState(c.deliveryStatus), c.state) << c.deliveryStatus;
    // A state beyond int is none: the reply it came in is a failed read.
    EXPECT_THROW(DelionState(2147483646), dispatch::PeerNumberError);

    // This program's pay type out (0 online, 1 cash, 2 card, -1 none) and the server's back.
    struct Pay {
        int payType, paymentType;
    };
    // Positive pay types go out one lower: 1 gives 0, 2 gives 1, 5 gives 4, and INT_MAX gives
    // INT_MAX-1. Zero, -1 and INT_MIN all go out as 2.
    for (const Pay& c : {Pay{0, 2}, Pay{1, 0}, Pay{2, 1}, Pay{-1, 2}, Pay{5, 4},
                         Pay{-2147483647 - 1, 2}, Pay{2147483647, 2147483646}})
        EXPECT_EQ(agencies::PaymentCodeOfPayType(c.payType), c.paymentType) << c.payType;
    struct Back {
        int paymentType, payClass;
    };
    // Codes 0, 1 and 3 come back one higher, while 2 and -1 give 0. A code of INT_MAX would have
    // to come back as INT_MAX+1, so it throws instead.
    for (const Back& c : {Back{0, 1}, Back{1, 2}, Back{2, 0}, Back{-1, 0}, Back{3, 4}})
        EXPECT_EQ(agencies::PayClassOfPaymentCode(c.paymentType), c.payClass) << c.paymentType;
    EXPECT_THROW(agencies::PayClassOfPaymentCode(2147483647), dispatch::PeerNumberError);
}

TEST_F(DelionTest, FeeCheckAsksWithABodyOnAGetAndAnswersTheFee) {
    FeeRequest f = Fee();
    std::string reply = "left over";
    // The reply starts non-empty, which shows that the function replaces it rather than appending
    // to it.
    ASSERT_EQ(DelionDeliveryFeeCheck(f, reply), 0) << reply;

    ASSERT_EQ(shareCall.Requests().size(), 1u);
    const RecordedRequest request = shareCall.Requests()[0].request;
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/shareCall/quick/getCallInfoBeforeRegister.do");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    // The Host header names the sharecall endpoint host at port 13131.
    EXPECT_EQ(request.Header("Host"), GetEndpointHost("sharecall") + ":13131");
    // The coordinates crossed, the details joined and trimmed; no road address, no price.
    EXPECT_EQ(request.body,
              R"({"companyName": "vorlan","storeCode": "10234","shareStoreCode": "ㅁ10234",)"
              R"("address": "서울 강남구 역삼동 123-4","addressDetail": "3층 301호",)"
              R"("addressGpsX": "37.5","addressGpsY": "127.1"})");
    // The tagged reply uses the padded code 0000 and SUCCESS, while the request's own fields keep
    // the server's raw 0 and 성공, as the next lines show.
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>딜리온 "
              "역삼</AGENCY_CODE><DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>500</"
              "DLVY_SURCHARGE><MANAGE_FEE>0</MANAGE_FEE><PICKUP_MIN_TIME>10/20/30</"
              "PICKUP_MIN_TIME><RECEPTION_STATUS>0</RECEPTION_STATUS><DISTANCE>1200</DISTANCE>");
    EXPECT_EQ(f.result_code, "0");
    EXPECT_EQ(f.result_message, "성공");
    EXPECT_EQ(f.delay, 0);

    // The success line and the pair at DEBUG, the customer's address and coordinates masked.
    EXPECT_TRUE(LoggedLine('d', "DeliveryFeeCheck[0]: OK")) << Log();
    // Store codes stay readable in the DEBUG line, but the address, the detail and both
    // coordinates are replaced by ***.
    EXPECT_TRUE(LoggedLine('d', R"([SEND]{"companyName": "vorlan","storeCode": "10234",)"
                                R"("shareStoreCode": "ㅁ10234","address": "***",)"
                                R"("addressDetail": "***","addressGpsX": "***",)"
                                R"("addressGpsY": "***"})"))
        << Log();
    // The street address appears nowhere in the log, at any level.
    EXPECT_EQ(Log().find("역삼동"), std::string::npos);

    // An empty link code sends both codes empty.
    f = Fee();
    // An empty link code gives an empty store code, and both codes are still sent and the call
    // still returns 0.
    f.link_code = "";
    ASSERT_EQ(DelionDeliveryFeeCheck(f, reply), 0);
    EXPECT_EQ(shareCall.Requests().back().Member("storeCode"), "");
    EXPECT_EQ(shareCall.Requests().back().Member("shareStoreCode"), "");
}

TEST_F(DelionTest, ReceptionStatusByTheOpenFlagAndTheTrafficWord) {
    struct Case {
        const char* members;
        const char* element;
    };
    // An open flag of exactly "N" gives 3, whatever adminStatus holds, even a number. Any other
    // flag, lowercase n included, falls through to the traffic word: 지체 gives 1 and 정체 gives 2. A
    // word that is not an exact match, such as "원활 " with its trailing space, or a missing or null
    // word, leaves the element empty.
    const Case cases[] = {
        {R"("adminOpen":"N","adminStatus":"원활")", "<RECEPTION_STATUS>3</RECEPTION_STATUS>"},
        {R"("adminOpen":"N","adminStatus":7)", "<RECEPTION_STATUS>3</RECEPTION_STATUS>"},
        {R"("adminOpen":"n","adminStatus":"지체")", "<RECEPTION_STATUS>1</RECEPTION_STATUS>"},
        {R"("adminOpen":"Y","adminStatus":"정체")", "<RECEPTION_STATUS>2</RECEPTION_STATUS>"},
        {R"("adminOpen":"Y","adminStatus":"원활 ")", "<RECEPTION_STATUS></RECEPTION_STATUS>"},
        {R"("adminOpen":"Y")", "<RECEPTION_STATUS></RECEPTION_STATUS>"},
        {R"("adminOpen":"Y","adminStatus":null)", "<RECEPTION_STATUS></RECEPTION_STATUS>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        // These members are shared by every case: extraFee true reads as surcharge 1, and distance
        // 850.7 is cut to 850.
        AnswerMembers("getCallInfoBeforeRegister.do",
                      std::string(c.members) +
                          R"(,"waitTime":"10/20/30","distance":850.7,"baseFee":3500,)"
                          R"("extraFee":true)");
        FeeRequest f = Fee();
        std::string reply;
        // Each reception case still returns 0; only the element differs.
        ASSERT_EQ(DelionDeliveryFeeCheck(f, reply), 0) << reply;
        EXPECT_NE(reply.find(c.element), std::string::npos) << reply;
        EXPECT_NE(reply.find("<DLVY_SURCHARGE>1</DLVY_SURCHARGE>"), std::string::npos);
        EXPECT_NE(reply.find("<DISTANCE>850</DISTANCE>"), std::string::npos);
    }
}

TEST_F(DelionTest, AFeeCheckThatFailsNeverAnswersWithACodeThatReadsAsZero) {
    struct Case {
        const char* name;
        FakeReply answer;
        int result;
        std::string reply;
        std::string line;
    };
    const std::string parse = "Parsing DeliveryFeeCheck fail.";
    // A reply that cannot be read returns -1 with code "-001" and the parse message. An HTTP 500
    // with an empty body returns the status itself, 500, with code 0500 and the status text.
    const Case cases[] = {
        // The code read was 0: the reply carries the result instead.
        {"no adminOpen",
         FakeReply::Json(R"({"resultCode":0,"resultMessage":"성공","waitTime":"10"})"), -1,
         Failure("-001", parse, "딜리온 역삼"), "DeliveryFeeCheck fail.[-001]: " + parse},
        {"the code as a string", FakeReply::Json(R"({"resultCode":"0000","resultMessage":"x"})"),
         -1, Failure("-001", parse, "딜리온 역삼"), "DeliveryFeeCheck fail.[-001]: " + parse},
        {"an HTML page", FakeReply::Json("<html><body>busy</body></html>"), -1,
         Failure("-001", parse, "딜리온 역삼"), "DeliveryFeeCheck fail.[-001]: " + parse},
        {"cut off", FakeReply::Json(R"({"resultCode":0,"resultMes)"), -1,
         Failure("-001", parse, "딜리온 역삼"), "DeliveryFeeCheck fail.[-001]: " + parse},
        {"HTTP 500", FakeReply::Json("", 500), 500,
         Failure("0500", "Internal Server Error", "딜리온 역삼"),
         "DeliveryFeeCheck fail.[0500]: Internal Server Error"},
        // The server's own refusal keeps its code, not padded; the line masks its words.
        {"refused", FakeReply::Json(R"({"resultCode":3,"resultMessage":"영업 종료"})"), 3,
         Failure("3", "영업 종료", "딜리온 역삼"), "DeliveryFeeCheck fail.[0003]: ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queues a single answer for the next request the fake receives.
        shareCall.Peer().Enqueue(c.answer);
        FeeRequest f = Fee();
        std::string reply;
        EXPECT_EQ(DelionDeliveryFeeCheck(f, reply), c.result);
        EXPECT_EQ(reply, c.reply);
        // The failure line is logged at the error level in every case.
        EXPECT_TRUE(LoggedLine('e', c.line)) << Log();
    }
    // Each failure logs the pair at ERROR.
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 [RECV]{\"resultCode\":3,"));
}

TEST_F(DelionTest, SubmitSendsTheDeliveryWithTheServersPaymentCode) {
    DeliveryRequest r = Order(1);
    std::string reply;
    // Pay type 1 (cash in this program's codes) must go out as paymentType "0".
    ASSERT_EQ(DelionDeliverySubmit(r, reply), 0) << reply;

    // prepare_time 20 goes out as waitTime, the price as the string "21000", and the memo's quotes
    // escaped. The coordinates are crossed and the details joined, as in the fee check.
    const std::string sent =
        R"({"companyName": "vorlan","storeCode": "10234","shareStoreCode": "ㅁ10234",)"
        R"("shareOrderCode": "261212103000123","tel": "010-1234-5678",)"
        R"("address": "서울 강남구 역삼동 123-4","addressDetail": "3층 301호",)"
        R"("addressGpsX": "37.5006","addressGpsY": "127.0364","paymentPrice": "21000",)"
        R"("paymentType": "0","waitTime": "20","memo": "벨 \"누르지\" 마세요"})";
    const FakeShareCall::Request request = shareCall.Requests().back();
    EXPECT_EQ(request.request.method, "GET");
    EXPECT_EQ(request.request.path, "/api/shareCall/quick/registerCall.do");
    EXPECT_EQ(request.request.body, sent);
    // Member reads the memo back unescaped, which shows the escaping round-trips.
    EXPECT_EQ(request.Member("memo"), "벨 \"누르지\" 마세요");
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>인터딜리버리"
              "</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>");
    // request_text keeps the exact body that was sent.
    EXPECT_EQ(r.request_text, sent);
    // answered_dlvy_code is taken from the server's answer.
    EXPECT_EQ(r.answered_dlvy_code, "261212103000123");
    EXPECT_EQ(r.pay_type, 1);  // the program's code stays
    EXPECT_EQ(r.result_code, "0");
    EXPECT_TRUE(LoggedLine('d', "DeliverySubmit[0]: OK"));
    // Nothing of the customer reaches the log.
    EXPECT_EQ(Log().find("010-1234-5678"), std::string::npos);
    // The memo text is absent from the log, as is the phone number.
    EXPECT_EQ(Log().find("누르지"), std::string::npos);

    struct Pay {
        int payType;
        const char* paymentType;
    };
    // Each pay type follows PaymentCodeOfPayType: 0 and -1 go out as "2", and 2 goes out as "1".
    for (const Pay& c : {Pay{0, "2"}, Pay{2, "1"}, Pay{-1, "2"}}) {
        r = Order(c.payType);
        ASSERT_EQ(DelionDeliverySubmit(r, reply), 0);
        EXPECT_EQ(shareCall.Requests().back().Member("paymentType"), c.paymentType) << c.payType;
    }
}

TEST_F(DelionTest, SubmitFailuresKeepWhatTheServerSaid) {
    struct Case {
        const char* name;
        FakeReply answer;
        int result;
        std::string reply;
        std::string line;
        const char* answeredCode;
    };
    const std::string parse = "Parsing DeliverySubmit fail.";
    // Only the refusal sets answered_dlvy_code. A reply with resultCode 0 but no message writes
    // "0" into the reply, yet still returns -1. The empty and HTML replies leave the code as the
    // dispatcher prepared it.
    const Case cases[] = {
        {"refused", FakeReply::Json(R"({"resultCode":3,"resultMessage":"중복 주문"})"), 3,
         Failure("3", "중복 주문", "인터딜리버리"), "DeliverySubmit fail.[0003]: ***",
         "261212103000123"},
        // A transport failure writes no code: the reply's is as the dispatcher prepared it.
        {"HTTP 500", FakeReply::Json("", 500), 500,
         Failure("", "Internal Server Error", "인터딜리버리"),
         "DeliverySubmit fail.[0500]: Internal Server Error", ""},
        {"no message", FakeReply::Json(R"({"resultCode":0})"), -1,
         Failure("0", parse, "인터딜리버리"), "DeliverySubmit fail.[-001]: " + parse, ""},
        {"empty", FakeReply::Json(""), -1, Failure("", parse, "인터딜리버리"),
         "DeliverySubmit fail.[-001]: " + parse, ""},
        {"HTML", FakeReply::Json("<html>오류</html>"), -1, Failure("", parse, "인터딜리버리"),
         "DeliverySubmit fail.[-001]: " + parse, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shareCall.Peer().Enqueue(c.answer);
        DeliveryRequest r = Order();
        std::string reply;
        EXPECT_EQ(DelionDeliverySubmit(r, reply), c.result);
        EXPECT_EQ(reply, c.reply);
        EXPECT_TRUE(LoggedLine('e', c.line)) << Log();
        EXPECT_EQ(r.answered_dlvy_code, c.answeredCode);
        // request_text is filled only on success, so every failure case leaves it empty.
        EXPECT_EQ(r.request_text, "");
    }
    // A failed submit logs its SEND half at ERROR, unlike a success.
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 [SEND]{\"companyName\": \"vorlan\""));
    // The page shows as its length and status.
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 [RECV]" + PageOutline("<html>오류</html>") + "\n"));

    // A reply without resultCode reads as 0 and succeeds.
    shareCall.Peer().Enqueue(FakeReply::Json(R"({"resultMessage":"OK"})"));
    // A reply that lacks resultCode is read as 0, so this submit succeeds and result_code becomes
    // "0".
    DeliveryRequest r = Order();
    std::string reply;
    EXPECT_EQ(DelionDeliverySubmit(r, reply), 0);
    EXPECT_EQ(r.result_code, "0");
}

TEST_F(DelionTest, ModifySendsTheSameTextToItsOwnOperation) {
    // Seeds a kept call so the fake's updateCall finds the delivery.
    Registered(0, 0, 21000);
    DeliveryRequest r = Order(2);
    // The preset text shows that modify overwrites request_text with what it sends.
    r.request_text = "as submitted";
    std::string reply;
    ASSERT_EQ(DelionDeliveryModify(r, reply), 0) << reply;
    const FakeShareCall::Request request = shareCall.Requests().back();
    EXPECT_EQ(request.request.path, "/api/shareCall/quick/updateCall.do");
    // A fresh submit of an identical order supplies the body to compare: modify sends the same
    // text, only to updateCall.do.
    DeliveryRequest submitted = Order(2);
    std::string ignored;
    ASSERT_EQ(DelionDeliverySubmit(submitted, ignored), 0);
    EXPECT_EQ(request.request.body, shareCall.Requests().back().request.body);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>인터딜리버리"
              "</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>");
    // The change keeps the text it sent, as the submit does, for its request line.
    EXPECT_EQ(r.request_text, request.request.body);
    // Unlike submit and cancel, modify writes no answered delivery code.
    EXPECT_EQ(r.answered_dlvy_code, "");
    EXPECT_TRUE(LoggedLine('d', "DeliveryModify[0]: OK"));
    // A successful modify logs its RECV half at DEBUG.
    EXPECT_TRUE(Logged("DEBUG   2026-12-12 10:30:00 [RECV]{\"resultCode\":0"));
}

TEST_F(DelionTest, CancelNamesTheDeliveryAndAnswersItsCode) {
    Registered(0, 0, 21000);
    DeliveryCancelRequest r;
    r.link_code = "ㅁ10234";
    r.agency_code = "딜리온 역삼";
    r.dlvy_code = "261212103000123";
    std::string reply;
    // The cancel is acknowledged because the kept call exists.
    ASSERT_EQ(DelionDeliveryCancel(r, reply), 0) << reply;
    EXPECT_EQ(shareCall.Requests().back().request.path, "/api/shareCall/quick/cancelCall.do");
    EXPECT_EQ(shareCall.Requests().back().request.body,
              R"({"companyName": "vorlan","storeCode": "10234","shareStoreCode": "ㅁ10234",)"
              R"("shareOrderCode": "261212103000123"})");
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>딜리온 역삼"
              "</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>");
    EXPECT_EQ(r.answered_dlvy_code, "261212103000123");
    FakeShareCall::Call call;
    ASSERT_TRUE(shareCall.FindCall("261212103000123", call));
    // After the cancel, the fake's kept call holds deliveryStatus 3.
    EXPECT_EQ(call.deliveryStatus, 3);

    // A refusal still names the delivery it was about.
    r.dlvy_code = "unknown";
    // Cleared so that any value found afterwards must have come from this cancel.
    r.answered_dlvy_code = "";
    // The fake returns 1 for an unknown delivery. The reply keeps "1" unpadded, while the log line
    // pads it to [0001] and masks the message.
    EXPECT_EQ(DelionDeliveryCancel(r, reply), 1);
    EXPECT_EQ(reply, Failure("1", "NOT_FOUND", "딜리온 역삼"));
    EXPECT_EQ(r.answered_dlvy_code, "unknown");
    EXPECT_TRUE(LoggedLine('e', "DeliveryCancel fail.[0001]: ***"));
}

TEST_F(DelionTest, StatusSearchMapsStatesAndPayments) {
    struct Case {
        const char* members;
        int state;
        int payClass;
        int total, cash, card;
    };
    // The states follow DelionState: -1 gives 1, 1 gives 3, 2 gives 4 and 4 gives 0. paymentType 0
    // gives payClass 1 with the whole price as cash; 1 gives payClass 2 with the price as card; 2
    // and -1 give payClass 0 with neither amount. Missing members read as 0, which gives state 2
    // and payClass 1.
    const Case cases[] = {
        {R"("deliveryStatus":-1,"paymentType":0,"paymentPrice":18000)", 1, 1, 18000, 18000, 0},
        {R"("deliveryStatus":1,"paymentType":1,"paymentPrice":18000)", 3, 2, 18000, 0, 18000},
        {R"("deliveryStatus":2,"paymentType":2,"paymentPrice":18000)", 4, 0, 18000, 0, 0},
        {R"("deliveryStatus":4,"paymentType":-1,"paymentPrice":18000)", 0, 0, 18000, 0, 0},
        // Without deliveryStatus, paymentType and paymentPrice: 0 each.
        {R"("baseFee":1)", 2, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        AnswerMembers("getCallInfo.do",
                      std::string(c.members) + R"(,"riderName":"김라이더","riderPhone":"010-9")");
        DeliveryStatusRecord s = Status();
        std::string reply;
        ASSERT_EQ(DelionDeliveryStatusSearch(s, reply), 0) << reply;
        EXPECT_EQ(s.state, c.state);
        EXPECT_EQ(s.pay_class, c.payClass);
        EXPECT_EQ(s.order_total, c.total);
        EXPECT_EQ(s.cash_amount, c.cash);
        EXPECT_EQ(s.card_amount, c.card);
        EXPECT_EQ(s.rider_name, "김라이더");
    }

    // The whole reply, from a registered call.
    shareCall.OnOperation("getCallInfo.do", nullptr);
    // Status 0 and paymentType 1 come back as DLVY_STATUS 2 and PAY_TYPE 2, with all 21000 counted
    // as card.
    Registered(0, 1, 21000);
    DeliveryStatusRecord s = Status();
    std::string reply;
    ASSERT_EQ(DelionDeliveryStatusSearch(s, reply), 0) << reply;
    EXPECT_EQ(shareCall.Requests().back().request.path, "/api/shareCall/quick/getCallInfo.do");
    EXPECT_EQ(shareCall.Requests().back().request.body,
              R"({"companyName": "vorlan","storeCode": "10234","shareStoreCode": "ㅁ10234",)"
              R"("shareOrderCode": "261212103000123"})");
    // The rider fields are empty because the kept call has no rider.
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>딜리온 역삼"
              "</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE><DLVY_STATUS>2</DLVY_STATUS>"
              "<DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>500</DLVY_SURCHARGE><RIDER_NAME>"
              "</RIDER_NAME><RIDER_PHONE></RIDER_PHONE><PAY_TYPE>2</PAY_TYPE><ORDER_TOTAL_PRICE>"
              "21000</ORDER_TOTAL_PRICE><CASH_TOTAL_PRICE>0</CASH_TOTAL_PRICE><CARD_TOTAL_PRICE>"
              "21000</CARD_TOTAL_PRICE>");
    EXPECT_EQ(s.answered_dlvy_code, "261212103000123");
    // The search leaves store_code untouched.
    EXPECT_EQ(s.store_code, "");
}

TEST_F(DelionTest, ARiderNotYetThereReadsEmptyButAWrongTypeIsUnreadable) {
    struct Case {
        const char* rider;
        int result;
        const char* name;
    };
    // A null or missing rider reads as empty and still succeeds. A number or an array fails the
    // read with -1, but a name read before a bad phone stays in rider_name.
    const Case cases[] = {
        {R"("riderName":null,"riderPhone":null)", 0, ""},
        {R"("riderPhone":"010-9")", 0, ""},
        {R"("riderName":"박기사","riderPhone":null)", 0, "박기사"},
        {R"("riderName":12,"riderPhone":"010-9")", -1, ""},
        {R"("riderName":"박기사","riderPhone":["010"])", -1, "박기사"},
    };
    // The same outcomes hold at each deliveryStatus tried, so rider handling does not depend on
    // the state.
    for (int deliveryStatus : {-1, 1, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(deliveryStatus) + " " + c.rider);
            AnswerMembers("getCallInfo.do",
                          R"("deliveryStatus":)" + std::to_string(deliveryStatus) + "," + c.rider);
            DeliveryStatusRecord s = Status();
            std::string reply;
            EXPECT_EQ(DelionDeliveryStatusSearch(s, reply), c.result) << reply;
            EXPECT_EQ(s.rider_name, c.name);
        }
    }
}

TEST_F(DelionTest, AStatusSearchThatFailsLogsItsPairOnlyAtDebug) {
    // deliveryStatus arrives as a string, a type the search cannot read.
    shareCall.Peer().Enqueue(FakeReply::Json(R"({"resultCode":0,"resultMessage":"성공",)"
                                             R"("deliveryStatus":"1"})"));
    DeliveryStatusRecord s = Status();
    std::string reply;
    EXPECT_EQ(DelionDeliveryStatusSearch(s, reply), -1);
    // The reply code is "0" because resultCode was read before the bad member was reached.
    EXPECT_EQ(reply, Failure("0", "Parsing DeliveryStatusSearch fail.", "딜리온 역삼"));
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryStatusSearch fail."));
    EXPECT_TRUE(
        LoggedLine('e', "DeliveryStatusSearch fail.[-001]: Parsing DeliveryStatusSearch fail."));
    // Unlike the other failures, no SEND half is logged at ERROR.
    EXPECT_FALSE(Logged("ERROR   2026-12-12 10:30:00 [SEND]"));
    // Before the failure line and after it.
    const std::string log = Log();
    // A DEBUG RECV line is found both before this failure line and after it.
    const auto line = log.find("DeliveryStatusSearch fail.[-001]");
    EXPECT_NE(log.rfind("DEBUG   2026-12-12 10:30:00 [RECV]", line), std::string::npos);
    EXPECT_NE(log.find("DEBUG   2026-12-12 10:30:00 [RECV]", line), std::string::npos);
}

TEST_F(DelionTest, StoreSearchAddsTheStoresItCanRead) {
    // The object is left unclosed so that each use appends its own "}".
    const std::string store = R"({"storeBusiNo":"2208112345","storeAddress":"역삼동 1",)"
                              R"("storeName":"분식나라","storeCode":"10234",)"
                              R"("storeTel":"02-555-0101","storeMobile":"010-1")";
    // The list holds the store twice, a bare 7, and a second store with code 00001.
    Answer("findStore.do", R"({"resultCode":0,"resultMessage":"성공","list":[)" + store + "}," +
                               store + R"(},7,)" +
                               R"({"storeBusiNo":"1","storeAddress":"a","storeName":"b",)"
                               R"("storeCode":"00001","storeTel":"c","storeMobile":"d"}]})");
    AgencyStoreList rows;
    AgencyResultText result;
    ASSERT_EQ(DelionStoreSearch("2208112345", rows, result), 0);
    const FakeShareCall::Request request = shareCall.Requests().back();
    EXPECT_EQ(request.request.method, "GET");
    EXPECT_EQ(request.request.path, "/api/shareCall/quick/findStore.do");
    EXPECT_EQ(request.request.body, R"({"compName": "vorlan","keyword": "2208112345"})");
    // The 7 is skipped and both copies of 10234 are kept. Rows are keyed by storeCode with
    // duplicates allowed, and 00001 sorts first.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.begin()->first, "00001");
    EXPECT_EQ(rows.count("10234"), 2u);
    const AgencyStoreInfo& row = rows.find("10234")->second;
    EXPECT_EQ(row.biz_no, "2208112345");
    EXPECT_EQ(row.store_addr, "역삼동 1");
    EXPECT_EQ(row.store_name, "분식나라");
    EXPECT_EQ(row.store_phone, "02-555-0101");
    EXPECT_EQ(row.mobile, "010-1");
    // The owner and the POS store code are not in the reply, so they stay empty.
    EXPECT_EQ(row.store_owner, "");
    EXPECT_EQ(row.pos_store_code, "");
    EXPECT_EQ(result.code, "0");
    EXPECT_EQ(result.message, "성공");
    EXPECT_FALSE(Logged("[SEND]"));  // a success logs nothing

    // A store without storeMobile: unreadable; the stores before it stay.
    Answer("findStore.do", R"({"resultCode":0,"resultMessage":"성공","list":[)" + store +
                               R"(},{"storeBusiNo":"1","storeAddress":"a","storeName":"b",)"
                               R"("storeCode":"9","storeTel":"c"}]})");
    // Cleared so the count shows only what this call adds.
    rows.clear();
    EXPECT_EQ(DelionStoreSearch("2208112345", rows, result), -1);
    // The store before the unreadable one stays in rows; the read stops at the failure.
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_TRUE(LoggedLine('e', "Parsing StoreSearch fail."));
    // A failed read logs its SEND half at ERROR.
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 [SEND]{\"compName\": \"vorlan\""));

    // A refusal adds nothing whatever its list; no list at all is no store.
    Answer("findStore.do", R"({"resultCode":2,"resultMessage":"없음","list":[)" + store + "}]}");
    rows.clear();
    // A refusal returns the server's code 2 and ignores the list it carries.
    EXPECT_EQ(DelionStoreSearch("2208112345", rows, result), 2);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(result.code, "2");
    EXPECT_EQ(result.message, "없음");
    // A list that is a string rather than an array returns 0 and adds no rows.
    Answer("findStore.do", R"({"resultCode":0,"resultMessage":"성공","list":"none"})");
    EXPECT_EQ(DelionStoreSearch("2208112345", rows, result), 0);
    EXPECT_TRUE(rows.empty());

    // An HTTP error status with a reply is read like any reply.
    Answer("findStore.do", R"({"resultCode":5,"resultMessage":"점검 중"})", 503);
    // A 503 status that carries a body returns the server's resultCode, 5, not the HTTP status.
    EXPECT_EQ(DelionStoreSearch("2208112345", rows, result), 5);
    EXPECT_EQ(result.message, "점검 중");
}

TEST_F(DelionTest, StoreLinkSendsBothCodes) {
    AgencyResultText result;
    // Both codes go out as passed; the link code is not converted here, and the body uses compName
    // rather than companyName.
    ASSERT_EQ(DelionStoreLink("10234", "B10234", result), 0);
    EXPECT_EQ(shareCall.Requests().back().request.path, "/api/shareCall/quick/updateStoreCode.do");
    EXPECT_EQ(shareCall.Requests().back().request.body,
              R"({"compName": "vorlan","storeCode": "10234","shareStoreCode": "B10234"})");
    EXPECT_EQ(result.code, "0");

    // An empty message is a success all the same, and nothing is logged.
    Answer("updateStoreCode.do", R"({"resultCode":0,"resultMessage":""})");
    // Reset so the next assertion reflects only this call.
    result = {};
    EXPECT_EQ(DelionStoreLink("10234", "B10234", result), 0);
    EXPECT_FALSE(Logged("[SEND]"));

    Answer("updateStoreCode.do", R"({"resultCode":4,"resultMessage":"이미 연동됨"})");
    // A refusal returns the server's code and logs its RECV half at ERROR.
    EXPECT_EQ(DelionStoreLink("10234", "B10234", result), 4);
    EXPECT_EQ(result.code, "4");
    EXPECT_EQ(result.message, "이미 연동됨");
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 [RECV]{\"resultCode\":4"));
}

// Nothing to read: the runner's result, never a reply read as resultCode 0; the pair takes
// only what a reply gives.
TEST_F(DelionTest, AStoreCallThatGetsNoAnswerEndsWithTheRunnersResult) {
    // Stops the fake so that no request gets an answer.
    shareCall.Peer().Stop();
    for (int link = 0; link < 2; ++link) {
        SCOPED_TRACE(link);
        // Preset values show that a call with no answer leaves result as it was.
        AgencyResultText result{"as passed", "untouched"};
        AgencyStoreList rows;
        // Both store calls, alternating on link, return the same runner result.
        EXPECT_EQ(link ? DelionStoreLink("10234", "B10234", result)
                       : DelionStoreSearch("2208112345", rows, result),
                  12029);
        EXPECT_EQ(result.code, "as passed");
        EXPECT_EQ(result.message, "untouched");
    }
    // No parse failure is logged when there was nothing to parse.
    EXPECT_FALSE(Logged("Parsing StoreLink fail."));
    EXPECT_FALSE(Logged("Parsing StoreSearch fail."));
}

TEST_F(DelionTest, TheDispatchersAndTheStoreLinkingReachTheFamily) {
    BuiltAgencyClients clients;
    // Both lookups use the same family: one yields the order dispatcher, the other the
    // store-linking interface.
    auto orders = FindAgencyClient<TextAgencyClient>(AgencyFamily::Delion);
    auto linking = FindAgencyClient<DelionStoreLinking>(AgencyFamily::Delion);
    ASSERT_TRUE(orders);
    ASSERT_TRUE(linking);
    FeeRequest f = Fee();
    std::string reply;
    EXPECT_EQ(orders->DeliveryFeeCheck(f, reply), 0);
    // DLVY_CHARGE is read from the tagged reply; 3000 is the fake's default fee.
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3000");
    AgencyStoreList rows;
    AgencyResultText result;
    EXPECT_EQ(linking->StoreSearch("2208112345", rows, result), 0);
    // The fake's default store list holds one store.
    EXPECT_EQ(rows.size(), 1u);
}

}  // namespace

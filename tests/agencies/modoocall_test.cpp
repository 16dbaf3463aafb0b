/*
 * Tests the Modoocall agency calls (fee check, submit, modify, cancel, status search) against the
 * fixture's fake Modoocall server. Each test builds a request from the fixture helpers, runs the
 * call, and checks four things: the HTTP request the fake recorded, the returned number, the
 * tagged reply text, and the log lines. Answer replaces the fake's reply for one operation to
 * drive parse and HTTP failures. Cancel and status tests first submit an order through Submitted,
 * so that the fake holds an order under the returned delivery code.
 */
#include "agencies/modoocall.h"

#include <gtest/gtest.h>

#include <string>

#include "agencies/agency_text.h"
#include "agency_fixture.h"
#include "core/tagged_text.h"

namespace {

// Shared request builders for the tests; the fake server `modoocall` and the log checks
// `LoggedLine` and `Logged` come from AgencyFixture.
class ModoocallTest : public AgencyFixture {
  protected:
    // Echoed back in the AGENCY_CODE tag of every success and failure reply the tests compare.
    static constexpr char kAgency[] = "모두의콜 강남";

    // Fills both the jibun and the road address with details, so a test can blank parts and see
    // which address the path takes; link_code is what the fake records as authKey.
    static FeeRequest Fee() {
        FeeRequest f;
        f.link_code = "MC-KEY-77";
        f.agency_code = kAgency;
        f.jibun_addr = "서울 강남구 역삼동 123-4";
        f.jibun_addr_detail1 = "3층";
        f.jibun_addr_detail2 = "301호";
        f.road_addr = "서울 강남구 테헤란로 12";
        f.road_addr_detail1 = "4층";
        return f;
    }
    // The memo holds "&" and "=" to prove form encoding, and the empty second jibun detail leaves
    // addressDetail with a trailing blank; 21000 comes back as both price and deliveryPrice.
    static DeliveryRequest Order(int payType) {
        DeliveryRequest r;
        r.link_code = "MC-KEY-77";
        r.agency_code = kAgency;
        r.cust_phone = "010-1234-5678";
        r.jibun_addr = "서울 강남구 역삼동 123-4";
        r.jibun_addr_detail1 = "3층";
        r.jibun_addr_detail2 = "";
        r.road_addr = "서울 강남구 테헤란로 12";
        r.gps_x = "127.0364";
        r.gps_y = "37.5006";
        r.order_price = 21000;
        r.memo = "문 앞 & 벨=2번";
        r.pay_type = payType;
        r.prepare_time = 20;
        return r;
    }
    // Carries only the key, agency and delivery code; the status search fills the state, fee, pay
    // and rider fields.
    static DeliveryStatusRecord Status(const std::string& code) {
        DeliveryStatusRecord s;
        s.link_code = "MC-KEY-77";
        s.agency_code = kAgency;
        s.dlvy_code = code;
        return s;
    }
    // Layout of every failure reply compared below: result code, message and agency code, with no
    // further tags.
    static std::string Failure(const std::string& code, const std::string& message) {
        return "<RESULT_CODE>" + code + "</RESULT_CODE><MESSAGE>" + message +
               "</MESSAGE><AGENCY_CODE>" + kAgency + "</AGENCY_CODE>";
    }
    // Registers a handler that answers the named operation with this fixed body and status,
    // whatever the request holds.
    void Answer(const std::string& operation, const std::string& body, int status = 200) {
        modoocall.OnOperation(operation, [=](const FakeModoocall::Request&) {
            return FakeReply::Json(body, status);
        });
    }
    // Submits through the real call so the fake stores the order. Uses EXPECT rather than ASSERT,
    // so a failed submit still returns whatever code the request holds.
    std::string Submitted(int payType) {
        DeliveryRequest r = Order(payType);
        std::string reply;
        EXPECT_EQ(ModoocallDeliverySubmit(r, reply), 0) << reply;
        return r.answered_dlvy_code;
    }
};

// The fee check is a GET whose only payload is the address in the path, joined with its details by
// blanks.
TEST_F(ModoocallTest, FeeCheckAsksByTheAddressInThePath) {
    FeeRequest f = Fee();
    std::string reply;
    ASSERT_EQ(ModoocallDeliveryFeeCheck(f, reply), 0) << reply;
    const FakeModoocall::Request r = modoocall.Requests("price").back();
    EXPECT_EQ(r.request.method, "GET");
    EXPECT_EQ(r.authKey, "MC-KEY-77");
    // The address goes form-encoded, so a server that reads the path as a path sees "+".
    EXPECT_EQ(r.pathValue, "서울+강남구+역삼동+123-4+3층+301호");
    EXPECT_EQ(r.request.body, "");
    EXPECT_EQ(r.request.HeaderCount("Content-Type"), 0);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>모두의콜 "
              "강남</AGENCY_CODE><DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>500</"
              "DLVY_SURCHARGE><MANAGE_FEE>0</MANAGE_FEE><PICKUP_MIN_TIME>10,20,30</"
              "PICKUP_MIN_TIME><RECEPTION_STATUS>0</RECEPTION_STATUS><DISTANCE>1200</DISTANCE>");
    // A success also writes a debug line.
    EXPECT_TRUE(LoggedLine('d', "DeliveryFeeCheck[0]: OK"));

    // The trailing blanks of empty details are trimmed before the address is encoded.
    f = Fee();
    f.jibun_addr = "A동 1";
    f.jibun_addr_detail1 = f.jibun_addr_detail2 = "";
    ASSERT_EQ(ModoocallDeliveryFeeCheck(f, reply), 0);
    // The non-ASCII character is percent-escaped in lower-case hex and the blank becomes "+", with
    // no trailing "+" for the two empty details.
    EXPECT_EQ(modoocall.Requests("price").back().request.path, "/ext/price/A%eb%8f%99+1");

    // Without a jibun address the road address; without either an empty suffix.
    f.jibun_addr = "";
    // The jibun details are already blank here; the road address takes its own detail "4층".
    ASSERT_EQ(ModoocallDeliveryFeeCheck(f, reply), 0);
    EXPECT_EQ(modoocall.Requests("price").back().pathValue, "서울+강남구+테헤란로+12+4층");
    f.road_addr = "";
    ASSERT_EQ(ModoocallDeliveryFeeCheck(f, reply), 0);
    // With both addresses empty the path ends at the slash, and the call still succeeds on the
    // fake's default reply.
    EXPECT_EQ(modoocall.Requests("price").back().request.path, "/ext/price/");
}

// Maps reply members to tags. readyTimes is joined by commas (the default reply gave "10,20,30"),
// and an empty or null array gives an empty tag. The words 원활, 지연 and 폭주 give 0, 1 and 2, and an
// unlisted word gives an empty RECEPTION_STATUS.
TEST_F(ModoocallTest, FeeReplyValues) {
    struct Case {
        const char* members;
        const char* pickup;
        const char* reception;
    };
    const Case cases[] = {
        {R"("readyTimes":[15],"deliveryStatus":"지연")", "15", "1"},
        {R"("readyTimes":[],"deliveryStatus":"폭주")", "", "2"},
        {R"("deliveryStatus":"보통")", "", ""},
        {R"("readyTimes":null,"deliveryStatus":"원활","errorCode":"E0","errorMessage":"x")", "",
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        Answer("price", std::string("{\"basePrice\":3300,") + c.members + "}");
        FeeRequest f = Fee();
        std::string reply;
        ASSERT_EQ(ModoocallDeliveryFeeCheck(f, reply), 0) << reply;
        EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), c.pickup);
        EXPECT_EQ(TaggedValue(reply, "RECEPTION_STATUS"), c.reception);
        // With only basePrice in the reply, surcharge and manage fee read 0, unlike the fake's
        // default reply with 500.
        EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3300");
        EXPECT_EQ(TaggedValue(reply, "DLVY_SURCHARGE"), "0");
        EXPECT_EQ(TaggedValue(reply, "MANAGE_FEE"), "0");
    }
}

// Unlike readyTimes, a missing deliveryStatus fails the parse, as do a wrongly typed member, a
// top-level array, non-JSON, an empty body and truncated JSON. An HTTP 404 instead returns 401
// with the status and reason in the reply.
TEST_F(ModoocallTest, FeeCheckFailures) {
    struct Case {
        const char* body;
        int status;
        int result;
        std::string reply;
    };
    const std::string parse = "Parsing DeliveryFeeCheck fail.";
    const Case cases[] = {
        // A fee check's failure never reads as zero.
        {R"({"basePrice":3000})", 200, -1, Failure("-001", parse)},
        {R"({"basePrice":"3000","deliveryStatus":"원활"})", 200, -1, Failure("-001", parse)},
        {R"({"deliveryStatus":1})", 200, -1, Failure("-001", parse)},
        {R"({"readyTimes":["10"],"deliveryStatus":"원활"})", 200, -1, Failure("-001", parse)},
        {R"({"errorCode":401,"deliveryStatus":"원활"})", 200, -1, Failure("-001", parse)},
        {R"([{"deliveryStatus":"원활"}])", 200, -1, Failure("-001", parse)},
        {"<html><body>error</body></html>", 200, -1, Failure("-001", parse)},
        {"", 200, -1, Failure("-001", parse)},
        {R"({"deliveryStatus":"원활")", 200, -1, Failure("-001", parse)},
        {"{}", 404, 401, Failure("404", "Not Found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Answer("price", c.body, c.status);
        FeeRequest f = Fee();
        std::string reply;
        EXPECT_EQ(ModoocallDeliveryFeeCheck(f, reply), c.result);
        EXPECT_EQ(reply, c.reply);
    }
    // Each of these lines must have been logged at least once over the loop.
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryFeeCheck fail."));
    EXPECT_TRUE(LoggedLine('e', "DeliveryFeeCheck fail.[-001]: Parsing DeliveryFeeCheck fail."));
    EXPECT_TRUE(LoggedLine('e', "DeliveryFeeCheck fail.[0401]: Not Found"));
    // The address that is the whole suffix is never shown.
    EXPECT_TRUE(LoggedLine('e', "[SEND]***"));
    // An escape sequence of the encoded address must not reach the log either.
    EXPECT_FALSE(Logged("%ec%97%ad"));
}

// payType is translated: 0 is sent as "2", 1 as "0", 2 as "1".
TEST_F(ModoocallTest, SubmitPostsTheOrderFormWithEveryValueEncoded) {
    struct Case {
        int payType;
        const char* sent;
    };
    for (const Case& c : {Case{0, "2"}, Case{1, "0"}, Case{2, "1"}}) {
        SCOPED_TRACE(c.payType);
        DeliveryRequest r = Order(c.payType);
        std::string reply;
        ASSERT_EQ(ModoocallDeliverySubmit(r, reply), 0) << reply;
        const FakeModoocall::Request sent = modoocall.Requests("order").back();
        EXPECT_EQ(sent.request.path, "/ext/order");
        EXPECT_EQ(sent.authKey, "MC-KEY-77");
        EXPECT_EQ(sent.request.Header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(sent.Form("payType"), c.sent);
        EXPECT_EQ(sent.Form("price"), "21000");
        EXPECT_EQ(sent.Form("deliveryPrice"), "21000");  // the order's price again
        // The submit keeps the exact form body it sent in request_text.
        EXPECT_EQ(r.request_text, sent.request.body);
        EXPECT_EQ(reply, "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>" +
                             std::string(kAgency) + "</AGENCY_CODE><DLVY_CODE>" +
                             r.answered_dlvy_code + "</DLVY_CODE>");
    }
    // The last loop pass used payType 2, which is why the body below carries payType=1.
    const FakeModoocall::Request sent = modoocall.Requests("order").back();
    // Thirteen fields in order; the memo with "&" and "=" stays one value.
    EXPECT_EQ(sent.request.body,
              "price=21000&addressNm=&address=" + agencies::UrlEncoded("서울 강남구 역삼동 123-4") +
                  "&addressDetail=" + agencies::UrlEncoded("3층 ") +
                  "&jibunAddr=" + agencies::UrlEncoded("서울 강남구 역삼동 123-4") +
                  "&roadAddr=" + agencies::UrlEncoded("서울 강남구 테헤란로 12") +
                  "&duration=20&payType=1&memo=" + agencies::UrlEncoded("문 앞 & 벨=2번") +
                  "&deliveryPrice=21000&phoneNum=010-1234-5678&x=127.0364&y=37.5006");
    EXPECT_EQ(sent.Form("memo"), "문 앞 & 벨=2번");
    // Unlike the fee path, the trailing blank of the empty second detail is kept here.
    EXPECT_EQ(sent.Form("addressDetail"), "3층 ");
    EXPECT_EQ(sent.Form("x"), "127.0364");
    EXPECT_EQ(sent.Form("y"), "37.5006");
    // The fake stored the last submitted order under this code and kept the phone number as sent.
    EXPECT_EQ(modoocall.FindOrder("123458")->form.at("phoneNum"), "010-1234-5678");
}

// A reply without a numeric orderNid fails with reply code "00", while the error log uses -001.
// The request keeps no delivery code and no request text.
TEST_F(ModoocallTest, ASubmitWithoutOrderNidHasNoDelivery) {
    for (const char* body : {R"({"errorCode":null})", R"({"orderNid":null})",
                             R"({"orderNid":"123456"})", "<html></html>"}) {
        SCOPED_TRACE(body);
        Answer("order", body);
        DeliveryRequest r = Order(1);
        std::string reply;
        EXPECT_EQ(ModoocallDeliverySubmit(r, reply), -1);
        EXPECT_EQ(reply, Failure("00", "Parsing DeliverySubmit fail."));
        EXPECT_EQ(r.answered_dlvy_code, "");
        EXPECT_EQ(r.request_text, "");
    }
    // The failure's pair shows the form, the customer's data masked.
    EXPECT_TRUE(LoggedLine('e',
                           "[SEND]price=21000&addressNm=&address=***&addressDetail=***"
                           "&jibunAddr=***&roadAddr=***&duration=20&payType=0&memo=***"
                           "&deliveryPrice=21000&phoneNum=***&x=***&y=***"));
    EXPECT_TRUE(LoggedLine('e', "DeliverySubmit fail.[-001]: Parsing DeliverySubmit fail."));

    // errorCode decides nothing: a reply that reads is a success.
    Answer("order", R"({"orderNid":777,"errorCode":"W01","errorMessage":"주의"})");
    DeliveryRequest r = Order(1);
    std::string reply;
    EXPECT_EQ(ModoocallDeliverySubmit(r, reply), 0);
    // A numeric orderNid becomes the delivery code as text.
    EXPECT_EQ(r.answered_dlvy_code, "777");
}

TEST_F(ModoocallTest, ModifyIsNotOffered) {
    DeliveryRequest r = Order(1);
    std::string reply;
    // Unsupported: returns -99, and the reply carries no AGENCY_CODE tag.
    EXPECT_EQ(ModoocallDeliveryModify(r, reply), -99);
    EXPECT_EQ(reply, "<RESULT_CODE>0099</RESULT_CODE><MESSAGE>지원하지 않는 기능입니다.</MESSAGE>");
    // No request reaches the fake at all.
    EXPECT_TRUE(modoocall.Requests().empty());
}

// Cancel is a bodiless POST with the code in the path. The fake then marks the order with statCd
// 3.
TEST_F(ModoocallTest, CancelPostsToTheOrdersPathWithoutBody) {
    const std::string code = Submitted(1);
    DeliveryCancelRequest c;
    c.link_code = "MC-KEY-77";
    c.agency_code = kAgency;
    c.dlvy_code = code;
    std::string reply;
    ASSERT_EQ(ModoocallDeliveryCancel(c, reply), 0) << reply;
    const FakeModoocall::Request sent = modoocall.Requests("cancel").back();
    EXPECT_EQ(sent.request.method, "POST");
    EXPECT_EQ(sent.request.path, "/ext/cancelOrder/" + code);
    EXPECT_EQ(sent.request.body, "");
    EXPECT_EQ(sent.request.HeaderCount("Content-Type"), 0);
    EXPECT_EQ(reply, "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>" +
                         std::string(kAgency) + "</AGENCY_CODE><DLVY_CODE>" + code +
                         "</DLVY_CODE>");
    EXPECT_EQ(modoocall.FindOrder(code)->statCd, 3);

    // An order Modoocall does not know: the status and its reason; [SEND] is empty.
    c.dlvy_code = "777";
    // The fake answers 404 for an unknown code; the call returns 401, and the reply shows 404 with
    // its reason.
    EXPECT_EQ(ModoocallDeliveryCancel(c, reply), 401);
    EXPECT_EQ(reply, Failure("404", "Not Found"));
    EXPECT_TRUE(LoggedLine('e', "DeliveryCancel fail.[0401]: Not Found"));
    EXPECT_TRUE(LoggedLine('e', "[SEND]"));
    // The error code stays readable while the error message is masked.
    EXPECT_TRUE(LoggedLine('e', R"([RECV]{"errorCode":"NOT_FOUND","errorMessage":"***"})"));
}

TEST_F(ModoocallTest, StatusMapsTheStateAndThePay) {
    // Status codes 3 and 5 swap places on the way in; the others keep their value.
    EXPECT_EQ(ModoocallState(1), 1);
    EXPECT_EQ(ModoocallState(2), 2);
    EXPECT_EQ(ModoocallState(3), 5);
    EXPECT_EQ(ModoocallState(4), 4);
    EXPECT_EQ(ModoocallState(5), 3);
    EXPECT_EQ(ModoocallPayClass(0), 1);
    EXPECT_EQ(ModoocallPayClass(1), 2);
    EXPECT_EQ(ModoocallPayClass(2), 0);
    // A pay type outside the known three throws rather than mapping to a default.
    EXPECT_THROW(ModoocallPayClass(2147483647), dispatch::PeerNumberError);

    const std::string code = Submitted(2);  // card: payType 1
    for (int statCd : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(statCd);
        FakeModoocall::Order order = *modoocall.FindOrder(code);
        order.statCd = statCd;
        if (statCd >= 2) {
            order.riderName = "최기사";
            order.riderPhone = "010-7777-8888";
        }
        modoocall.SetOrder(code, order);
        DeliveryStatusRecord s = Status(code);
        std::string reply = "untouched";
        ASSERT_EQ(ModoocallDeliveryStatusSearch(s, reply), 0) << reply;
        // The fee, pay and rider fields are then the same for every state the fake reports.
        EXPECT_EQ(reply, "untouched");  // the dispatcher writes the success reply
        EXPECT_EQ(s.state, ModoocallState(statCd));
        EXPECT_EQ(s.base_fee, 4000);
        EXPECT_EQ(s.surcharge, 500);
        // Pay class 2 is card, so the whole 21000 is the card amount and nothing is cash.
        EXPECT_EQ(s.pay_class, 2);
        EXPECT_EQ(s.order_total, 21000);
        EXPECT_EQ(s.card_amount, 21000);
        EXPECT_EQ(s.cash_amount, 0);
        // The rider name is read only from orders where the fake was given one.
        EXPECT_EQ(s.rider_name, statCd >= 2 ? "최기사" : "");
    }
    const FakeModoocall::Request sent = modoocall.Requests("query").back();
    EXPECT_EQ(sent.request.method, "GET");
    EXPECT_EQ(sent.request.path, "/ext/order/" + code);

    // A reply that is no JSON is no status; the record keeps what it had.
    Answer("query", "<html></html>");
    DeliveryStatusRecord s = Status(code);
    std::string reply;
    EXPECT_EQ(ModoocallDeliveryStatusSearch(s, reply), -1);
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(reply, Failure("00", "Parsing DeliveryStatusSearch fail."));
    // A wrongly typed member also fails the whole status parse.
    Answer("query", R"({"statCd":2,"riderNm":12})");
    EXPECT_EQ(ModoocallDeliveryStatusSearch(s, reply), -1);
    // A fee whose part before the premium an int does not hold is no fee.
    Answer("query", R"({"statCd":2,"deliveryPrice":-2000000000,"storePremiumPrice":2000000000})");
    EXPECT_EQ(ModoocallDeliveryStatusSearch(s, reply), -1);
    EXPECT_EQ(reply, Failure("00", "Parsing DeliveryStatusSearch fail."));
    // Missing numbers read 0: an object without keys is a state 0 without fees.
    Answer("query", "{}");
    s = Status(code);
    EXPECT_EQ(ModoocallDeliveryStatusSearch(s, reply), 0);
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.pay_class, 1);  // payType 0 is cash
    EXPECT_EQ(s.cash_amount, 0);
}

// The delivery code goes into the cancel and status paths encoded for a path, where a server
// reads "+" as a plus and "%20" as a blank.
TEST_F(ModoocallTest, TheDeliveryCodeIsEncodedAsAPathPart) {
    struct Case {
        const char* code;
        const char* encoded;
    };
    // Lower-case hex escapes for blank, plus and slash; the fake decodes the path back to the
    // original code.
    for (const Case& c : {Case{"12 34", "12%2034"}, Case{"1+2", "1%2b2"}, Case{"7/8", "7%2f8"}}) {
        SCOPED_TRACE(c.code);
        FakeModoocall::Order order;
        order.authKey = "MC-KEY-77";
        // An order holding only the key still gives a successful status search.
        modoocall.SetOrder(c.code, order);
        DeliveryStatusRecord s = Status(c.code);
        std::string reply;
        ASSERT_EQ(ModoocallDeliveryStatusSearch(s, reply), 0) << reply;
        EXPECT_EQ(modoocall.Requests("query").back().request.path,
                  std::string("/ext/order/") + c.encoded);
        EXPECT_EQ(modoocall.Requests("query").back().pathValue, c.code);

        DeliveryCancelRequest cancel;
        cancel.link_code = "MC-KEY-77";
        cancel.agency_code = kAgency;
        cancel.dlvy_code = c.code;
        ASSERT_EQ(ModoocallDeliveryCancel(cancel, reply), 0) << reply;
        EXPECT_EQ(modoocall.Requests("cancel").back().request.path,
                  std::string("/ext/cancelOrder/") + c.encoded);
        EXPECT_EQ(modoocall.FindOrder(c.code)->statCd, 3);
    }
}

TEST_F(ModoocallTest, TheStoresKeyIsItsOnlyCredential) {
    // Afterwards the fake accepts only this key.
    modoocall.SetAuthKeys({"MC-KEY-99"});
    FeeRequest f = Fee();
    std::string reply;
    EXPECT_EQ(ModoocallDeliveryFeeCheck(f, reply), 401);
    // A rejected key returns 401 with the status and reason in the reply.
    EXPECT_EQ(reply, Failure("401", "Unauthorized"));
    f.link_code = "MC-KEY-99";
    EXPECT_EQ(ModoocallDeliveryFeeCheck(f, reply), 0) << reply;
    // The key travels only in its header, never in a log line.
    EXPECT_FALSE(Logged("MC-KEY"));
}

}  // namespace

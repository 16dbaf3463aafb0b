/*
 * Tests the Roadvoy calls against a fake server held by the fixture as roadvoy: fee check, submit,
 * modify, cancel, status search, store search and store link. Each test can set a fixed reply per
 * operation with Answer, then runs the function under test. It then reads the requests the fake
 * recorded under that operation's name to check the method, encoded path, query, headers and body.
 * Replies are checked by how they fill the request structs and the result. Return values are -1
 * for an unreadable reply, -2 for a refusal carrying RET_CODE, and a non-zero runner result for a
 * failed exchange. Log checks through Logged and LoggedLine confirm that failure pairs mask
 * customer data.
 */
#include "agencies/roadvoy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agencies/agency_text.h"
#include "agency_fixture.h"
#include "fakes/fake_json.h"

namespace {

using agencies::UrlEncoded;

// Fixture adding sample requests and a reply helper on top of AgencyFixture, whose roadvoy fake
// and log helpers every test uses.
class RoadvoyTest : public AgencyFixture {
  protected:
    // The shop id carries a blank, and the description carries '&' and '=', so the fee check has
    // to escape both the path and the query values.
    static RoadvoyFeeRequest Fee() {
        RoadvoyFeeRequest f;
        f.shop_id = "RV 77";
        f.target_addr_old = "서울 강남구 역삼동 123-4 3층";
        f.target_addr_desc = "301호 & 302=호";
        // gps_x is 127.0 and gps_y is 37.5, but the query and the order body send
        // TARGET_GPS_X=37.5; the tests depend on this exchange of the two values.
        f.gps_x = "127.0";
        f.gps_y = "37.5";
        return f;
    }
    // Baseline order: the memo holds double quotes that the JSON body must escape, and the phone
    // has dashes that the submit strips, as kOrderBody and the cust_tel check show.
    static RoadvoyDeliveryRequest Order() {
        RoadvoyDeliveryRequest r;
        r.shop_id = "RV77";
        r.order_code = "20261212103000";
        r.target_addr_old = "서울 강남구 역삼동 123-4 3층";
        r.target_addr_desc = "301호";
        r.gps_x = "127.0";
        r.gps_y = "37.5";
        r.order_amt = 15000;
        r.pay_method = 0;
        r.wait_time = 20;
        r.order_memo = "벨 \"누르지\" 마세요";
        r.cust_tel = "010-1234-5678";
        return r;
    }
    // The exact body a submit of Order() must send: every amount as quoted text, the coordinates
    // exchanged, an empty TARGET_ADDR_NEW, PRE_ORDER_YN "N", an unquoted null date, the memo
    // quotes escaped and the phone without dashes.
    static constexpr char kOrderBody[] =
        R"({"TARGET_ADDR_OLD":"서울 강남구 역삼동 123-4 3층","TARGET_ADDR_NEW":"",)"
        R"("TARGET_ADDR_DESC":"301호","TARGET_GPS_X":"37.5","TARGET_GPS_Y":"127.0",)"
        R"("ORDER_AMT":"15000","PAY_METHOD":"0","PRE_ORDER_YN":"N","WAIT_TIME":"20",)"
        R"("ORDER_MEMO":"벨 \"누르지\" 마세요","CUST_TEL":"01012345678","PRE_ORDER_DATE":null})";

    // Replaces the fake's handler for one operation with a fixed JSON reply and status; a later
    // call for the same operation overwrites it, which the looping tests rely on. The lambda
    // captures body and status by value because it runs after this call returns.
    void Answer(const std::string& operation, const std::string& body, int status = 200) {
        roadvoy.OnOperation(operation, [=](const FakeRoadvoy::Request&) {
            FakeReply reply = FakeReply::Json(body, status);
            return reply;
        });
    }
    // One franchise entry carrying every member the store search reads; the tests drop ADDR_DESC
    // from it to show that a missing member ends the search.
    static Json::Value Franchise(const std::string& code, const std::string& name) {
        Json::Value f(Json::objectValue);
        f["TEAM_CODE"] = code;
        f["TEAM_NAME"] = name;
        f["REG_NO"] = "2208112345";
        f["TEL"] = "02-555-0101";
        f["MOBILE"] = "010-9876-5432";
        f["OLD_ADDR"] = "서울 강남구 역삼동 823";
        f["NEW_ADDR"] = "서울 강남구 테헤란로 152";
        f["ADDR_DESC"] = "1층";
        return f;
    }
};

// ---- Fee check ----

TEST_F(RoadvoyTest, FeeCheckAsksByQueryWithXAndYCrossedOver) {
    // No Answer is set here, so the fake's own reply supplies the values checked below.
    RoadvoyFeeRequest f = Fee();
    AgencyResult result;
    ASSERT_EQ(RoadvoyDeliveryFeeCheck(f, result), 0) << result.message;

    const auto requests = roadvoy.Requests("info");
    ASSERT_EQ(requests.size(), 1u);
    const FakeRoadvoy::Request& r = requests[0];
    EXPECT_EQ(r.request.method, "GET");
    // The shop id is encoded as a path part (blank as %20), while the fake's shopId shows it
    // decoded back to the raw value.
    EXPECT_EQ(r.request.path, "/v1/vorlan/shop/RV%2077/order/info");
    EXPECT_EQ(r.shopId, "RV 77");
    EXPECT_EQ(r.request.body, "");
    // A GET without a body sends no Content-Type header at all.
    EXPECT_EQ(r.request.HeaderCount("Content-Type"), 0);
    // Five parameters in order, each value encoded: an empty one still sends its name.
    EXPECT_EQ(r.request.query,
              "TARGET_ADDR_OLD=" + UrlEncoded(f.target_addr_old) +
                  "&TARGET_ADDR_NEW=&TARGET_ADDR_DESC=301%ed%98%b8+%26+302%3d%ed%98%b8"
                  "&TARGET_GPS_X=37.5&TARGET_GPS_Y=127.0");
    // Query decodes each parameter, so these lines prove that the encoding round-trips the Korean
    // text, '&', '=' and blanks.
    EXPECT_EQ(r.Query("TARGET_ADDR_OLD"), "서울 강남구 역삼동 123-4 3층");
    EXPECT_EQ(r.Query("TARGET_ADDR_DESC"), "301호 & 302=호");
    EXPECT_EQ(r.Query("TARGET_GPS_X"), "37.5");
    EXPECT_EQ(r.Query("TARGET_GPS_Y"), "127.0");

    EXPECT_EQ(f.ret_charge, 3000);
    EXPECT_EQ(f.ret_dist, 1200);
    EXPECT_EQ(f.ret_price, 3500);
    EXPECT_EQ(f.ret_add_price, 500);
    EXPECT_EQ(f.ret_status, "원활");
    EXPECT_EQ(f.ret_open, "Y");
    // Ten pickup choices, five apart; with RET_WAIT_TIME 0 in the second reply below they run 0
    // through 45.
    EXPECT_EQ(f.pickup_choices, "10,15,20,25,30,35,40,45,50,55");
    // A successful call writes no request/reply pair to the log.
    EXPECT_FALSE(Logged("[SEND]"));

    // The second reply has no RET_CODE and no prices, yet the call still succeeds.
    Answer("info", R"({"RET_WAIT_TIME":0,"RET_STATUS":"정체","RET_OPEN":"N"})");
    ASSERT_EQ(RoadvoyDeliveryFeeCheck(f, result), 0);  // RET_CODE missing reads 0
    EXPECT_EQ(f.pickup_choices, "0,5,10,15,20,25,30,35,40,45");
    // A price missing from the reply resets ret_price to 0 instead of keeping the 3500 from the
    // first call.
    EXPECT_EQ(f.ret_price, 0);
}

TEST_F(RoadvoyTest, FeeCheckFailures) {
    // result is the return value, and code and message are what the call leaves in AgencyResult.
    struct Case {
        const char* body;
        int status;
        int result;
        int code;
        const char* message;
        const char* line;  // logged at ERROR before the pair, "" for none
    };
    // RET_CODE sent as text is not read, so code keeps its -9 and the call fails parsing, while
    // RET_PRICE sent as text fails after RET_CODE 0 was already read. The 404 row returns 401
    // while code holds 404.
    const Case cases[] = {
        {R"({"RET_CODE":3,"RET_MSG":"배달불가 지역입니다."})", 200, -2, 3, "배달불가 지역입니다.",
         ""},
        // Without RET_MSG the message stays as the caller had it.
        {R"({"RET_CODE":4})", 200, -2, 4, "as passed", ""},
        // The prices were read before RET_OPEN was missed.
        {R"({"RET_CODE":0,"RET_PRICE":3500,"RET_STATUS":"원활"})", 200, -1, 0,
         "Parsing DeliveryFeeCheck fail.", "Parsing DeliveryFeeCheck fail."},
        {R"({"RET_CODE":"0","RET_STATUS":"원활","RET_OPEN":"Y"})", 200, -1, -9,
         "Parsing DeliveryFeeCheck fail.", "Parsing DeliveryFeeCheck fail."},
        {R"({"RET_CODE":0,"RET_PRICE":"3500","RET_STATUS":"원활","RET_OPEN":"Y"})", 200, -1, 0,
         "Parsing DeliveryFeeCheck fail.", "Parsing DeliveryFeeCheck fail."},
        {"<html><body>502 Bad Gateway</body></html>", 200, -1, -9, "Parsing DeliveryFeeCheck fail.",
         "Parsing DeliveryFeeCheck fail."},
        {"", 200, -1, -9, "Parsing DeliveryFeeCheck fail.", "Parsing DeliveryFeeCheck fail."},
        {R"({"RET_CODE":0,"RET_STA)", 200, -1, -9, "Parsing DeliveryFeeCheck fail.",
         "Parsing DeliveryFeeCheck fail."},
        // A failed exchange stops there: its status's number and message.
        {R"({"RET_CODE":3,"RET_MSG":"x"})", 404, 401, 404, "Not Found", ""},
        {"", 503, 503, 503, "", ""},  // the runner names no reason for 503
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Answer("info", c.body, c.status);
        RoadvoyFeeRequest f = Fee();
        // Starting from -9 and "as passed" shows which fields a failing call leaves untouched.
        AgencyResult result{-9, "as passed"};
        EXPECT_EQ(RoadvoyDeliveryFeeCheck(f, result), c.result);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        // Only the row whose RET_PRICE is the number 3500 checks this: fields read before the
        // parse failed keep their values.
        if (std::string(c.body).find("RET_PRICE\":3500") != std::string::npos) {
            EXPECT_EQ(f.ret_price, 3500);
        }
    }
    // Every failure logs the path suffix it sent, the customer's address and coordinates
    // masked, and the reply.
    const std::string sent =
        "[SEND]RV%2077/order/info?TARGET_ADDR_OLD=***&TARGET_ADDR_NEW=&TARGET_ADDR_DESC=***"
        "&TARGET_GPS_X=***&TARGET_GPS_Y=***";
    // The pair shows only the path after the shop prefix; each filled query value is replaced by
    // ***, while the empty TARGET_ADDR_NEW stays empty.
    EXPECT_TRUE(LoggedLine('e', sent));
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryFeeCheck fail."));
    // RET_MSG in the logged reply is masked too, while RET_CODE stays readable.
    EXPECT_TRUE(LoggedLine('e', R"([RECV]{"RET_CODE":3,"RET_MSG":"***"})"));
    // Across all cases the address never reaches the log.
    EXPECT_FALSE(Logged("역삼동"));
}

// ---- Submit, modify, cancel ----

TEST_F(RoadvoyTest, SubmitPostsTheOrderUnderItsCodeAndHandsBackThePath) {
    RoadvoyDeliveryRequest r = Order();
    std::string requestText;
    AgencyResult result;
    ASSERT_EQ(RoadvoyDeliverySubmit(r, requestText, result), 0) << result.message;

    const auto requests = roadvoy.Requests("submit");
    ASSERT_EQ(requests.size(), 1u);
    const FakeRoadvoy::Request& sent = requests[0];
    EXPECT_EQ(sent.request.method, "POST");
    // The order code becomes the last path segment of the POST.
    EXPECT_EQ(sent.request.path, "/v1/vorlan/shop/RV77/order/20261212103000");
    EXPECT_EQ(sent.request.Header("Content-Type"), "application/json");
    EXPECT_EQ(sent.request.body, kOrderBody);
    // On success the submit hands back the path suffix after the shop prefix, not the body.
    EXPECT_EQ(requestText, "RV77/order/20261212103000");
    EXPECT_EQ(r.cust_tel, "01012345678");  // the record keeps the phone as sent
    // The fake keeps the order under the raw shop id and order code, which lets modify and cancel
    // find it.
    ASSERT_TRUE(roadvoy.FindOrder("RV77", "20261212103000"));

    // A pre-order date goes out in quotes; the modify sends the same body by PUT.
    r.pre_order_date = "2026-12-12 12:00:00";
    r.pay_method = 2;
    std::string modifyText;
    ASSERT_EQ(RoadvoyDeliveryModify(r, modifyText, result), 0) << result.message;
    // back() takes the newest modify, so earlier requests in the fake do not matter.
    const FakeRoadvoy::Request modify = roadvoy.Requests("modify").back();
    EXPECT_EQ(modify.request.method, "PUT");
    EXPECT_EQ(modify.request.path, "/v1/vorlan/shop/RV77/order/20261212103000");
    EXPECT_EQ(modify.request.Header("Content-Type"), "application/json");
    std::string body = kOrderBody;
    // 16 is the length of "PAY_METHOD":"0" including its quotes, so only that member's text is
    // swapped for the value 2.
    body.replace(body.find("\"PAY_METHOD\":\"0\""), 16, "\"PAY_METHOD\":\"2\"");
    // The only "null" in the body is PRE_ORDER_DATE, so its 4 characters become the quoted date.
    body.replace(body.find("null"), 4, "\"2026-12-12 12:00:00\"");
    EXPECT_EQ(modify.request.body, body);
    // The change keeps the body it sent, the customer's data masked.
    EXPECT_EQ(modifyText.rfind(R"({"TARGET_ADDR_OLD":"***",)", 0), 0u) << modifyText;
    EXPECT_NE(modifyText.find(R"("PAY_METHOD":"2")"), std::string::npos) << modifyText;
    EXPECT_EQ(modifyText.find("01012345678"), std::string::npos) << modifyText;

    // The same code twice in one second: the shop refuses the second order.
    RoadvoyDeliveryRequest again = Order();
    requestText.clear();
    // The fake refuses a second order under the same shop and code, so the call returns -2 with
    // the fake's RET_CODE 1001.
    EXPECT_EQ(RoadvoyDeliverySubmit(again, requestText, result), -2);
    EXPECT_EQ(result.code, 1001);
    // A refused submit leaves requestText as it was, here empty.
    EXPECT_EQ(requestText, "");
    // The failure's pair shows the body with the customer's data masked.
    EXPECT_TRUE(Logged(R"([SEND]{"TARGET_ADDR_OLD":"***","TARGET_ADDR_NEW":"",)"));
    EXPECT_TRUE(Logged(R"("ORDER_MEMO":"***","CUST_TEL":"***","PRE_ORDER_DATE":null})"));
    EXPECT_FALSE(Logged("01012345678"));
}

TEST_F(RoadvoyTest, CancelDeletesTheOrderWithoutBody) {
    RoadvoyDeliveryRequest order = Order();
    std::string requestText;
    AgencyResult result;
    ASSERT_EQ(RoadvoyDeliverySubmit(order, requestText, result), 0);

    // The cancel request holds only the shop id and the order code.
    RoadvoyCancelRequest c{"RV77", "20261212103000"};
    ASSERT_EQ(RoadvoyDeliveryCancel(c, result), 0) << result.message;
    const FakeRoadvoy::Request sent = roadvoy.Requests("cancel").back();
    EXPECT_EQ(sent.request.method, "DELETE");
    EXPECT_EQ(sent.request.path, "/v1/vorlan/shop/RV77/order/20261212103000");
    EXPECT_EQ(sent.request.body, "");
    // Like the fee check, a DELETE without a body has no Content-Type header.
    EXPECT_EQ(sent.request.HeaderCount("Content-Type"), 0);
    // The fake records the cancel by setting the stored order's status to 64, a value the encoding
    // test checks as well.
    EXPECT_EQ(roadvoy.FindOrder("RV77", "20261212103000")->status, 64);

    // An order Roadvoy does not know: the path is what the pair shows.
    c.order_code = "20261212999999";
    // The fake's refusal, 1002 with its message, becomes -2 and fills both fields of the result.
    EXPECT_EQ(RoadvoyDeliveryCancel(c, result), -2);
    EXPECT_EQ(result.code, 1002);
    EXPECT_EQ(result.message, "주문정보가 없습니다.");
    // The order code is not masked in the pair, so the logged path shows which code was refused.
    EXPECT_TRUE(LoggedLine('e', "[SEND]RV77/order/20261212999999"));
}

// A value in the path is encoded for a path, where a server reads "+" as a plus: a shop id
// typed with a blank must reach that shop, not "RV+77".
TEST_F(RoadvoyTest, ShopOrderCodeAndBusinessNumberAreEncodedAsPathParts) {
    struct Case {
        const char* shop;
        const char* code;
        const char* encodedShop;
        const char* encodedCode;
    };
    // Path escapes use lowercase hex ('+' as %2b, '/' as %2f so the id stays one segment), while
    // the dot-only segments expect uppercase %2E.
    const Case cases[] = {
        {"RV 77", "2026 1212", "RV%2077", "2026%201212"},
        {"RV+77", "1+2", "RV%2b77", "1%2b2"},
        {"RV/77", "가 1", "RV%2f77", "%ea%b0%80%201"},
        // Dots alone are kept as segments: ".." with ".." would cancel at "/v1/vorlan/cancel".
        {"..", "..", "%2E%2E", "%2E%2E"},
        {".", ".", "%2E", "%2E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shop);
        // Clearing the fake's record lets each case expect exactly one request per operation.
        roadvoy.Peer().ClearRequests();
        const std::string orderPath = std::string(c.encodedShop) + "/order/" + c.encodedCode;
        RoadvoyDeliveryRequest order = Order();
        order.shop_id = c.shop;
        order.order_code = c.code;
        std::string requestText;
        AgencyResult result;
        ASSERT_EQ(RoadvoyDeliverySubmit(order, requestText, result), 0) << result.message;
        ASSERT_EQ(RoadvoyDeliveryModify(order, requestText, result), 0) << result.message;
        RoadvoyStatusRequest s;
        s.shop_id = c.shop;
        s.order_code = c.code;
        ASSERT_EQ(RoadvoyDeliveryStatusSearch(s, result), 0) << result.message;
        RoadvoyCancelRequest cancel{c.shop, c.code};
        ASSERT_EQ(RoadvoyDeliveryCancel(cancel, result), 0) << result.message;
        RoadvoyFeeRequest f = Fee();
        f.shop_id = c.shop;
        // All five shop-keyed calls run for each case, so one table checks the encoding of every
        // path.
        ASSERT_EQ(RoadvoyDeliveryFeeCheck(f, result), 0) << result.message;

        const std::vector<std::pair<std::string, std::string>> expected = {
            {"submit", orderPath},
            {"modify", orderPath},
            {"detail", std::string(c.encodedShop) + "/order/detail/" + c.encodedCode},
            {"cancel", orderPath},
            {"info", std::string(c.encodedShop) + "/order/info"}};
        for (const auto& [operation, path] : expected) {
            SCOPED_TRACE(operation);
            const auto sent = roadvoy.Requests(operation);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].request.path, "/v1/vorlan/shop/" + path);
            // The fake decodes each segment back, and it must match the raw value the caller
            // passed.
            EXPECT_EQ(sent[0].shopId, c.shop);
            // The fee check path has no order code to compare.
            if (operation != "info") {
                EXPECT_EQ(sent[0].orderCode, c.code);
            }
        }
        // The cancel found the order that the submit stored under the raw values, so every call
        // addressed the same order.
        EXPECT_EQ(roadvoy.FindOrder(c.shop, c.code)->status, 64);

        CandidateList<RoadvoyStoreRecord> rows;
        AgencyResultText found;
        // The order code doubles as a business number here; only the path matters, so the return
        // value is not checked.
        RoadvoyStoreSearch(c.code, rows, found);
        const auto search = roadvoy.Requests("franchise");
        ASSERT_EQ(search.size(), 1u);
        EXPECT_EQ(search[0].request.path, std::string("/v1/vorlan/franchise/") + c.encodedCode);
        EXPECT_EQ(search[0].bizNo, c.code);
    }
}

// Submit, modify and cancel read the reply whatever the HTTP status: Roadvoy's RET_CODE is
// its answer; a reply without one leaves a failed exchange failed; a reply that is no JSON
// never passes.
TEST_F(RoadvoyTest, TheReplyDecidesAlsoAfterAnHttpError) {
    struct Case {
        const char* body;
        int status;
        int result;
        int code;
        const char* message;
    };
    // A 200 without RET_CODE passes, a non-200 without a readable RET_CODE fails with the runner's
    // result, and non-JSON or RET_CODE as text at 200 gives -1. The 404 row returns 401 and the
    // 502 row returns 500, while code holds the HTTP status.
    const Case cases[] = {
        {"{}", 200, 0, -9, "as passed"},  // a 200 without RET_CODE is a success
        {R"({"RET_CODE":0,"RET_MSG":"성공"})", 200, 0, 0, "as passed"},
        {R"({"RET_CODE":7,"RET_MSG":"영업시간이 아닙니다."})", 500, -2, 7, "영업시간이 아닙니다."},
        {R"({"RET_CODE":0})", 500, 0, 0, "Internal Server Error"},
        {"{}", 500, 500, 500, "Internal Server Error"},
        {R"({"RET_CODE":null,"RET_MSG":null})", 404, 401, 404, "Not Found"},
        {"", 502, 500, 502, "Bad Gateway"},
        {"<html>Service Unavailable</html>", 200, -1, -9, "Parsing DeliveryCancel fail."},
        {"", 200, -1, -9, "Parsing DeliveryCancel fail."},
        {R"({"RET_CODE":"7"})", 200, -1, -9, "Parsing DeliveryCancel fail."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " " + std::to_string(c.status));
        Answer("cancel", c.body, c.status);
        RoadvoyCancelRequest cancel{"RV77", "20261212103000"};
        // The same -9 and "as passed" start as the fee check, so untouched fields stay visible.
        AgencyResult result{-9, "as passed"};
        EXPECT_EQ(RoadvoyDeliveryCancel(cancel, result), c.result);
        EXPECT_EQ(result.code, c.code);
        // Only failures have their message compared; the texts in the succeeding rows are not
        // asserted.
        if (c.result != 0) {
            EXPECT_EQ(result.message, c.message);
        }
    }
    // The submit and the modify read alike, each with its own parse text.
    Answer("submit", "<html></html>");
    RoadvoyDeliveryRequest r = Order();
    std::string requestText;
    AgencyResult result;
    // A non-JSON reply fails the submit with its own parse text and hands back no path.
    EXPECT_EQ(RoadvoyDeliverySubmit(r, requestText, result), -1);
    EXPECT_EQ(result.message, "Parsing DeliverySubmit Result fail.");
    EXPECT_EQ(requestText, "");
    Answer("modify", "{}", 500);
    // An empty object after HTTP 500 returns the status itself.
    EXPECT_EQ(RoadvoyDeliveryModify(r, requestText, result), 500);
    Answer("modify", R"({"RET_CODE":9,"RET_MSG":"변경불가"})", 400);
    // A RET_CODE carried by a 400 reply is still a refusal: -2 with that code.
    EXPECT_EQ(RoadvoyDeliveryModify(r, requestText, result), -2);
    EXPECT_EQ(result.code, 9);
    Answer("modify", "[]");
    // A JSON array is not the expected object, so it fails like text that is not JSON.
    EXPECT_EQ(RoadvoyDeliveryModify(r, requestText, result), -1);
    EXPECT_EQ(result.message, "Parsing DeliveryModify Result fail.");
    // No change was taken: nothing to keep.
    EXPECT_EQ(requestText, "");
}

// ---- Status ----

TEST_F(RoadvoyTest, StatusReadsTheMixedTypes) {
    RoadvoyDeliveryRequest order = Order();
    std::string requestText;
    AgencyResult result;
    ASSERT_EQ(RoadvoyDeliverySubmit(order, requestText, result), 0);
    // The stored order is copied, changed and written back, so the detail reply carries a rider
    // and status 16.
    FakeRoadvoy::Order kept = *roadvoy.FindOrder("RV77", "20261212103000");
    kept.status = 16;
    kept.riderName = "김기사";
    kept.riderPhone = "010-2222-3333";
    roadvoy.SetOrder("RV77", "20261212103000", kept);

    RoadvoyStatusRequest s;
    s.shop_id = "RV77";
    s.order_code = "20261212103000";
    ASSERT_EQ(RoadvoyDeliveryStatusSearch(s, result), 0) << result.message;
    const FakeRoadvoy::Request sent = roadvoy.Requests("detail").back();
    EXPECT_EQ(sent.request.method, "GET");
    EXPECT_EQ(sent.request.path, "/v1/vorlan/shop/RV77/order/detail/20261212103000");
    EXPECT_EQ(s.ret_delivery_status, 16);
    EXPECT_EQ(s.ret_order_amt, 15000);
    EXPECT_EQ(s.ret_pay_method, 0);
    EXPECT_EQ(s.ret_wait_time, 20);
    EXPECT_EQ(s.ret_price, 3500);
    EXPECT_EQ(s.ret_add_price, 500);
    EXPECT_EQ(s.ret_rider_name, "김기사");
    EXPECT_EQ(s.ret_rider_phone, "010-2222-3333");
    // The fake stored the submit's TARGET_GPS_X, which was the exchanged 37.5, and the detail
    // hands back that same value.
    EXPECT_EQ(s.ret_target_gps_x, "37.5");
    EXPECT_EQ(s.ret_order_code, "20261212103000");
    EXPECT_EQ(s.ret_dist, 1200);

    // The typing rules, one member changed at a time.
    const std::string base =
        R"("RET_TARGET_ADDR_OLD":"a","RET_TARGET_ADDR_NEW":"","RET_TARGET_ADDR_DESC":"",)"
        R"("RET_TARGET_GPS_X":"37.5","RET_TARGET_GPS_Y":"127.0","RET_ORDER_AMT":"15000",)"
        R"("RET_PAY_METHOD":1,"RET_WAIT_TIME":"20","RET_CUST_TEL":"01012345678",)"
        R"("RET_ORDER_CODE":"20261212103000","RET_DELIVERY_STATUS":"8")";
    struct Case {
        std::string extra;
        int result;
        int price, addPrice;
    };
    // RET_PRICE, RET_ADD_PRICE and the amounts are read as text, and RET_DIST as a number.
    // RET_ADD_PRICE may also be absent or null and then reads 0.
    const Case cases[] = {
        {R"(,"RET_PRICE":"4500")", 0, 4500, 0},  // no RET_ADD_PRICE: 0
        {R"(,"RET_PRICE":"4500","RET_ADD_PRICE":null)", 0, 4500, 0},
        {R"(,"RET_PRICE":"4500","RET_ADD_PRICE":"700")", 0, 4500, 700},
        {R"(,"RET_PRICE":4500)", -1, 0, 0},  // a number where text is read
        {R"(,"RET_PRICE":"4500","RET_ADD_PRICE":700)", -1, 4500, 0},
        {R"(,"RET_PRICE":"4500","RET_DIST":"1200")", -1, 4500, 0},  // text where a number is
        {R"(,"RET_PRICE":"4500","RET_RIDER_NAME":7)", -1, 4500, 0},
        {"", -1, 0, 0},  // RET_PRICE missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        Answer("detail", "{" + base + c.extra + "}");
        RoadvoyStatusRequest t;
        t.shop_id = "RV77";
        t.order_code = "20261212103000";
        // The preset rider name shows whether the call overwrites a member that is missing from
        // the reply.
        t.ret_rider_name = "kept";
        EXPECT_EQ(RoadvoyDeliveryStatusSearch(t, result), c.result);
        // Where the call fails at a later member, the price read before it stays 4500; where
        // RET_PRICE itself is wrong or missing it stays 0.
        EXPECT_EQ(t.ret_price, c.price);
        EXPECT_EQ(t.ret_add_price, c.addPrice);
        // Pay method and delivery status are set even in failing cases, so they are read before
        // any member that fails here.
        EXPECT_EQ(t.ret_pay_method, 1);
        EXPECT_EQ(t.ret_delivery_status, 8);
        if (c.result == 0) {
            EXPECT_EQ(t.ret_rider_name, "kept");  // absent: left as it was
        }
    }
    // At least one failing case logged the status parse text at error level.
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryStatusSearch Result fail."));

    // Amounts sent as numbers, or a pay method sent as text, are unreadable.
    for (const char* wrong : {R"("RET_ORDER_AMT":15000)", R"("RET_PAY_METHOD":"1")"}) {
        std::string text = "{" + base + R"(,"RET_PRICE":"4500")" + "}";
        // name is the quoted member name up to the colon, for example "RET_ORDER_AMT" with its
        // quotes.
        const std::string name = std::string(wrong).substr(0, std::string(wrong).find(':'));
        const std::size_t at = text.find(name);
        // Replaces the whole member up to the next comma, so "RET_ORDER_AMT":"15000" becomes
        // "RET_ORDER_AMT":15000 and everything else stays valid.
        text.replace(at, text.find(',', at) - at, wrong);
        Answer("detail", text);
        // A fresh request each time, so nothing carries over from the previous reply.
        RoadvoyStatusRequest t;
        EXPECT_EQ(RoadvoyDeliveryStatusSearch(t, result), -1) << text;
    }
}

// ---- Store search and link ----

TEST_F(RoadvoyTest, StoreSearchGivesOneRowPerFranchise) {
    // Three franchises under one business number, two of them sharing team code T-2.
    roadvoy.AddFranchise("2208112345", Franchise("T-2", "분식나라"));
    roadvoy.AddFranchise("2208112345", Franchise("T-1", "분식나라 2호점"));
    roadvoy.AddFranchise("2208112345", Franchise("T-2", "분식나라 본점"));
    CandidateList<RoadvoyStoreRecord> rows;
    AgencyResultText result;
    ASSERT_EQ(RoadvoyStoreSearch("2208112345", rows, result), 0) << result.message;
    const FakeRoadvoy::Request sent = roadvoy.Requests("franchise").back();
    EXPECT_EQ(sent.request.path, "/v1/vorlan/franchise/2208112345");
    EXPECT_EQ(sent.request.Header("Content-Type"), "application/json");
    // The text result keeps the code as the string "0" alongside the reply's message.
    EXPECT_EQ(result.code, "0");
    EXPECT_EQ(result.message, "성공");

    // By team code; equal codes in the order received.
    std::vector<std::string> names;
    // Rows come out ordered by team code, and equal codes keep the order the reply listed them in.
    for (const auto& [code, row] : rows) names.push_back(code + " " + row.team_name);
    EXPECT_EQ(names, (std::vector<std::string>{"T-1 분식나라 2호점", "T-2 분식나라",
                                               "T-2 분식나라 본점"}));
    const RoadvoyStoreRecord& row = rows.find("T-1")->second;
    EXPECT_EQ(row.reg_no, "2208112345");
    EXPECT_EQ(row.tel, "02-555-0101");
    EXPECT_EQ(row.mobile, "010-9876-5432");
    EXPECT_EQ(row.old_addr, "서울 강남구 역삼동 823");
    EXPECT_EQ(row.new_addr, "서울 강남구 테헤란로 152");
    EXPECT_EQ(row.addr_desc, "1층");
    // The search leaves link_code empty; the store link sends its own code separately.
    EXPECT_EQ(row.link_code, "");

    // A second search adds to the list; nothing is cleared.
    ASSERT_EQ(RoadvoyStoreSearch("2208112345", rows, result), 0);
    // The three rows found again are added to the three already there.
    EXPECT_EQ(rows.size(), 6u);
}

TEST_F(RoadvoyTest, StoreSearchWalksAnArrayOrAnObjectAndSkipsWhatIsNoFranchise) {
    // RET_FRANCHISES is set only for a non-null value, so passing a null Json::Value tests a reply
    // without the member.
    auto search = [&](const Json::Value& franchises, CandidateList<RoadvoyStoreRecord>& rows) {
        Json::Value more(Json::objectValue);
        if (!franchises.isNull()) more["RET_FRANCHISES"] = franchises;
        Answer("franchise", FakeRoadvoy::ReplyText(0, "성공", more));
        AgencyResultText result;
        return RoadvoyStoreSearch("2208112345", rows, result);
    };
    // An object: its members in the order of their names, whatever the order sent.
    Json::Value byName(Json::objectValue);
    // A jsoncpp object iterates members in name order, so "a" is read before "b" whatever the
    // insertion order, and the string under "c" is skipped.
    byName["b"] = Franchise("T-9", "둘째");
    byName["a"] = Franchise("T-9", "첫째");
    byName["c"] = "not a franchise";
    CandidateList<RoadvoyStoreRecord> rows;
    ASSERT_EQ(search(byName, rows), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.begin()->second.team_name, "첫째");
    EXPECT_EQ(std::next(rows.begin())->second.team_name, "둘째");

    // Entries in an array that are not objects, here text and a number, are skipped without
    // failing.
    Json::Value mixed(Json::arrayValue);
    mixed.append("text");
    mixed.append(12);
    mixed.append(Franchise("T-3", "셋째"));
    rows.clear();
    ASSERT_EQ(search(mixed, rows), 0);
    EXPECT_EQ(rows.size(), 1u);

    // No list, or a list of another kind: no rows.
    for (const Json::Value& none : {Json::Value(), Json::Value("T-1"), Json::Value(5)}) {
        rows.clear();
        EXPECT_EQ(search(none, rows), 0);
        EXPECT_TRUE(rows.empty());
    }

    // A franchise without ADDR_DESC ends the search; the rows before it stay.
    Json::Value broken(Json::arrayValue);
    broken.append(Franchise("T-4", "넷째"));
    Json::Value incomplete = Franchise("T-5", "다섯째");
    incomplete.removeMember("ADDR_DESC");
    broken.append(incomplete);
    rows.clear();
    // The search returns -1 at the incomplete entry, yet the row already added for T-4 stays in
    // the list.
    EXPECT_EQ(search(broken, rows), -1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, "T-4");
    EXPECT_TRUE(LoggedLine('e', "Roadvoy Parsing StoreSearch fail."));
    // The path is the owner's business number: masked.
    EXPECT_TRUE(LoggedLine('e', "[SEND]***"));
    EXPECT_FALSE(Logged("2208112345"));
}

TEST_F(RoadvoyTest, StoreSearchFailures) {
    CandidateList<RoadvoyStoreRecord> rows;
    AgencyResultText result;
    Answer("franchise", R"({"RET_CODE":12,"RET_MSG":"등록된 가맹점이 없습니다."})");
    // A RET_CODE refusal returns -2 and gives the code as text, "12".
    EXPECT_EQ(RoadvoyStoreSearch("2208112345", rows, result), -2);
    EXPECT_EQ(result.code, "12");
    EXPECT_EQ(result.message, "등록된 가맹점이 없습니다.");
    EXPECT_TRUE(LoggedLine('e', "Roadvoy StoreSearch fail."));
    EXPECT_FALSE(Logged("[SEND]"));  // a refusal has no pair

    // The runner's result is not the search's: a failed exchange found nothing.
    Answer("franchise", "", 500);
    result = {};
    EXPECT_EQ(RoadvoyStoreSearch("2208112345", rows, result), 0);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(result.code, "500");
    EXPECT_EQ(result.message, "Internal Server Error");
    // …but a refusal it carries is Roadvoy's.
    Answer("franchise", R"({"RET_CODE":13})", 500);
    // The same status with a RET_CODE in the body is a refusal again.
    EXPECT_EQ(RoadvoyStoreSearch("2208112345", rows, result), -2);
    EXPECT_EQ(result.code, "13");

    // A reply after HTTP 200 that is no JSON is no empty search.
    Answer("franchise", "<html><body>maintenance</body></html>");
    // Text that is not JSON at 200 returns -1 with the fixed code "-001" and a fixed message, not
    // an empty success.
    EXPECT_EQ(RoadvoyStoreSearch("2208112345", rows, result), -1);
    EXPECT_EQ(result.code, "-001");
    EXPECT_EQ(result.message, "매장 검색 결과를 읽지 못했습니다.");
    EXPECT_TRUE(LoggedLine('e', "Roadvoy Parsing StoreSearch fail."));
}

TEST_F(RoadvoyTest, StoreLinkPostsTheTeamAndTheLinkCode) {
    AgencyResultText result;
    ASSERT_EQ(RoadvoyStoreLink("T-1", "BSNR2208112345", result), 0) << result.message;
    const FakeRoadvoy::Request sent = roadvoy.Requests("link").back();
    EXPECT_EQ(sent.request.method, "POST");
    EXPECT_EQ(sent.request.path, "/v1/vorlan/link/");
    EXPECT_EQ(sent.request.Header("Content-Type"), "application/json");
    // The link body is compared as exact text, including the blank after each colon.
    EXPECT_EQ(sent.request.body, R"({"TEAM_CODE": "T-1","LINK_SHOP_CODE": "BSNR2208112345"})");
    // The fake records each link as a pair of team code and link code.
    EXPECT_EQ(roadvoy.Links(),
              (std::vector<std::pair<std::string, std::string>>{{"T-1", "BSNR2208112345"}}));
    EXPECT_EQ(result.code, "0");

    Answer("link", R"({"RET_CODE":21,"RET_MSG":"이미 연동된 가맹점입니다."})");
    // A RET_CODE refusal returns -2 with the code as text and logs the link failure line.
    EXPECT_EQ(RoadvoyStoreLink("T-1", "BSNR2208112345", result), -2);
    EXPECT_EQ(result.code, "21");
    EXPECT_EQ(result.message, "이미 연동된 가맹점입니다.");
    EXPECT_TRUE(LoggedLine('e', "Roadvoy StoreLink fail."));

    // A failed exchange without RET_CODE never links.
    Answer("link", R"({"RET_MSG":"busy"})", 503);
    // A 503 whose body has RET_MSG but no RET_CODE returns the status, and this failure logs its
    // request pair unmasked.
    EXPECT_EQ(RoadvoyStoreLink("T-1", "BSNR2208112345", result), 503);
    EXPECT_EQ(result.code, "503");
    EXPECT_TRUE(
        LoggedLine('e', R"([SEND]{"TEAM_CODE": "T-1","LINK_SHOP_CODE": "BSNR2208112345"})"));

    Answer("link", "");
    // An empty body at 200 cannot be read: -1 with the link parse text logged.
    EXPECT_EQ(RoadvoyStoreLink("T-1", "BSNR2208112345", result), -1);
    EXPECT_TRUE(LoggedLine('e', "Roadvoy Parsing StoreLink fail."));
}

}  // namespace

/*
 * Tests the Barogo client functions against FakeBarogo and the fake delivery-status server: fee
 * check, shop info, submit, modify, cancel and status search. The helpers build requests with the
 * fixed trace number, so the expected bodies can be compared byte for byte. A submit makes three
 * exchanges: the order goes to Barogo, then the allocation and then the status go to the status
 * server. The return codes seen are 0 for success, -2 for a refusal, -1 for an unreadable reply,
 * dispatch::kNotRegistered for a failed registration, and another number for a failed exchange.
 * The log gets a [SEND]/[RECV] pair only on failure, with the customer's data masked.
 */
#include "agencies/barogo.h"

#include <gtest/gtest.h>

#include <string>

#include "agency_fixture.h"
#include "dispatch/dispatch_frame.h"
#include "support/page_outline.h"

namespace {

// Each request helper stamps this trace number, so Header's TRACE_NO matches what the client
// sends.
constexpr char kTrace[] = "20261212103000000";
// The message a submit reports when Barogo's reply cannot be read, which leaves open whether the
// order was taken.
constexpr char kUnknownSubmit[] =
    "배달 접수 결과를 확인할 수 없습니다. 배달대행사에 확인 후 다시 요청해주세요.";

class BarogoTest : public AgencyFixture {
  protected:
    // The spacing is uneven: none after "VERSION": and a space after "TRACE_NO":, for example. The
    // sent header must match it byte for byte. The trailing comma lets the body member follow.
    static std::string Header(const char* service) {
        return std::string(R"({"header":{"VERSION":"1.0.0","TRACE_NO": ")") + kTrace +
               R"(","SERVICE_CODE": ")" + service +
               R"(","COMP_CODE": "BRUNDELL_FNB","BRAND_CODE": "QJACKR_QUM_2968"},)";
    }
    // Only the second address line is set, so in_TARGET_ADDR1 goes out empty.
    static BarogoFeeRequest Fee() {
        BarogoFeeRequest b;
        b.trace_no = kTrace;
        b.in_shop_code = "BG-1";
        b.in_target_addr2 = "서울 강남구 역삼동 123-4 3층 301호";
        b.in_target_gps_x = "127.0364";
        b.in_target_gps_y = "37.5006";
        return b;
    }
    // The memo holds double quotes, to check the escaping in the sent body. The position is left
    // unset and goes out as two empty strings.
    static BarogoDeliveryRequest Order() {
        BarogoDeliveryRequest r;
        r.trace_no = kTrace;
        r.in_order_code = "20261212103000417";
        r.in_shop_code = "BG-1";
        r.in_shop_tel = "025550101";
        r.in_order_cu_tel = r.in_order_rcv_tel = "01012345678";
        r.in_target_addr1 = "서울 강남구 역삼동 123-4";
        r.in_target_addr2 = "3층 301호";
        r.in_pay_bank = "0";
        r.in_pay_cash = "21000";
        r.in_pay_card = "0";
        r.in_order_amt = "21000";
        r.in_cook_time = "20";
        r.in_dvry_mkfc = "벨 \"누르지\" 마세요";
        r.in_dvry_req_time = "20261212103000";
        return r;
    }
    // The cook time is 15 here, yet the expected modify body carries "0".
    static BarogoModifyRequest Change() {
        BarogoModifyRequest r;
        r.trace_no = kTrace;
        r.in_order_code = "20261212103000417";
        r.in_shop_code = "BG-1";
        r.in_target_addr2 = "서울 강남구 역삼동 123-4 3층 ";
        r.in_target_gps_x = "127.0364";
        r.in_target_gps_y = "37.5006";
        r.in_pay_bank = "0";
        r.in_pay_cash = "0";
        r.in_pay_card = "21000";
        r.in_order_amt = "21000";
        r.in_cook_time = "15";
        r.in_dvry_mkfc = "문 앞";
        return r;
    }
    // The allocation the status server receives first, with every rider and date field empty and
    // ACTION_KIND "0".
    static std::string Allocation(const std::string& orderCode) {
        return Header("API_DVRY_ALLOC_INFO") + R"("body":{"ORDER_CODE":")" + orderCode +
               R"(","SHOP_CODE":"BG-1","CTH_DATE":"","CTH_WK_NAME":"","CTH_WK_TEL":"",)"
               R"("ACTION_KIND":"0","TYPE_UPDATE_DATE":"","WK_ARRVL_DATE":""}})";
    }
    // The status the status server receives second. Its payments are Order()'s, and the submit
    // returns the same text as its request text.
    static std::string Registration(const std::string& orderCode) {
        return Header("API_DVRY_STATUS") + R"("body":{"ORDER_CODE":")" + orderCode +
               R"(","SHOP_CODE":"BG-1","DVRY_STATUS_CODE":"0","PAY_CARD":"0","PAY_CASH":"21000",)"
               R"("PAY_BANK":"0"}})";
    }
    // The status server's registration answer.
    static FakeReply Registered(const std::string& code, const std::string& message) {
        // The status server's answer uses lower-case res_code and res_msg under header, unlike
        // Barogo's RES_CODE.
        return FakeReply::Json(R"({"header":{"res_code":")" + code + R"(","res_msg":")" + message +
                               R"("}})");
    }
    // Installs a handler that answers every later check, so each loop case replaces the one before
    // it.
    void AnswerCheck(const std::string& text, int status = 200) {
        barogo.OnService("API_DVRY_CHECK_INFO",
                         [=](const FakeBarogo::Request&) { return FakeReply::Json(text, status); });
    }
    // The charge carries a comma and the distance is a text. Only the additional charge changes
    // between callers.
    static Json::Value CheckBody(const std::string& addCharge) {
        Json::Value body;
        body["IS_POSSIBLE"] = "n";
        body["DVRY_CHARGE"] = "4,500";
        body["ORG_CHARGE"] = "0";
        body["ADD_CHARGE"] = addCharge;
        body["DVRY_DISTANCE"] = "2.345";
        return body;
    }
};

// With no handler installed, the fake's own answer gives the values checked below. A success
// writes nothing to the result holder, so it keeps the dispatcher's texts, and nothing is logged
// as a pair.
TEST_F(BarogoTest, FeeCheckSendsTheHeaderAsLaidOutAndReadsTheCheck) {
    BarogoFeeRequest b = Fee();
    AgencyResultText result{"as given", "by the dispatcher"};
    ASSERT_EQ(BarogoDeliveryFeeCheck(b, result), 0) << Log();

    const auto sent = barogo.Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.method, "POST");
    EXPECT_EQ(sent[0].request.target, "/");
    EXPECT_EQ(sent[0].request.Header("Content-Type"), "application/json");
    EXPECT_EQ(sent[0].request.body,
              Header("API_DVRY_CHECK_INFO") +
                  R"("body": {"in_SHOP_CODE": "BG-1","in_TARGET_ADDR1": "","in_TARGET_ADDR2": )"
                  R"("서울 강남구 역삼동 123-4 3층 301호","in_TARGET_GPS_X": "127.0364",)"
                  R"("in_TARGET_GPS_Y": "37.5006"}})");
    EXPECT_EQ(b.is_possible, "Y");
    EXPECT_EQ(b.dvry_charge, "3500");
    EXPECT_EQ(b.org_charge, "3000");
    EXPECT_EQ(b.add_charge, "500");
    EXPECT_EQ(b.dvry_distance, "1.25");
    // A success leaves the holder and the log alone.
    EXPECT_EQ(result.code, "as given");
    EXPECT_EQ(result.message, "by the dispatcher");
    EXPECT_FALSE(Logged("[SEND]"));
}

// The parts are split at "/" and at tabs, empty parts are skipped, and each part is read as an
// amount. For example, "1000/500\t200" gives 1000+500+200=1700, "\t300//200" gives 500, and ""
// gives 0.
TEST_F(BarogoTest, TheAdditionalChargeIsTheSumOfItsParts) {
    struct Case {
        const char* sent;
        const char* summed;
    };
    for (const Case& c : {Case{"1000/500\t200", "1700"}, Case{"", "0"}, Case{"500/", "500"},
                          Case{"\t300//200", "500"}, Case{"1,000/500", "1500"}}) {
        SCOPED_TRACE(c.sent);
        AnswerCheck(FakeBarogo::ReplyText("0000", "OK", CheckBody(c.sent)));
        BarogoFeeRequest b = Fee();
        AgencyResultText result;
        ASSERT_EQ(BarogoDeliveryFeeCheck(b, result), 0) << Log();
        EXPECT_EQ(b.add_charge, c.summed);
        EXPECT_EQ(b.is_possible, "n");
        EXPECT_EQ(b.dvry_charge, "4500");  // an amount with its comma
        EXPECT_EQ(b.org_charge, "0");
        EXPECT_EQ(b.dvry_distance, "2.345");
    }
}

// There are ten choices: the base cook time plus the added time, then nine more in steps of five.
// The fake's default gives 15 to 60. A missing base and "abc" both read as 0, which gives 0 to 45.
TEST_F(BarogoTest, ShopInfoGivesTenPickupChoicesInStepsOfFive) {
    BarogoFeeResult s;
    s.in_shop_code = "BG-1";
    s.trace_no = kTrace;
    AgencyResultText result;
    ASSERT_EQ(BarogoShopInfo(s, result), 0);
    EXPECT_EQ(barogo.Requests().back().request.body,
              Header("API_DVRY_SHOP_INFO") + R"("body":{"in_SHOP_CODE":"BG-1"}})");
    EXPECT_EQ(s.pickup_choices, "15,20,25,30,35,40,45,50,55,60");
    EXPECT_EQ(s.usable_cash, "50000");
    EXPECT_EQ(s.dvry_status, "원활");
    EXPECT_EQ(s.add_charge, "500");

    struct Case {
        const char* base;
        const char* add;
        const char* choices;
    };
    // 35791300+49 gives a last choice of 35791394, and 35791394*60=2147483640 still fits in int.
    // With +50, the last choice 35791395 gives 2147483700 seconds, which does not fit, so the read
    // fails.
    for (const Case& c : {Case{"10", "0", "10,15,20,25,30,35,40,45,50,55"},
                          Case{"20", "0", "20,25,30,35,40,45,50,55,60,65"},
                          Case{"", "abc", "0,5,10,15,20,25,30,35,40,45"},
                          Case{"35791300", "49",
                               "35791349,35791354,35791359,35791364,35791369,35791374,35791379,"
                               "35791384,35791389,35791394"},
                          // Choices whose seconds lie beyond int, and choices beyond int: the
                          // reply is a failed read.
                          Case{"35791300", "50", ""}, Case{"2147483600", "3", ""},
                          Case{"2147483647", "2147483647", ""}}) {
        SCOPED_TRACE(c.base);
        barogo.OnService("API_DVRY_SHOP_INFO", [&](const FakeBarogo::Request&) {
            Json::Value body;
            body["USEABLE_CASH"] = "0";
            body["BASE_COOK_TIME"] = c.base;
            body["ADD_COOK_TIME"] = c.add;
            body["DVRY_STATUS"] = "지체";
            body["ADD_CHARGE"] = "1000/500";
            return FakeReply::Json(FakeBarogo::ReplyText("0000", "OK", body));
        });
        BarogoFeeResult shop;
        // An empty expected list marks a failing case: -1 and the fee check's parse text.
        if (!*c.choices) {
            AgencyResultText failed;
            EXPECT_EQ(BarogoShopInfo(shop, failed), -1);
            EXPECT_EQ(failed.message, "Parsing DeliveryFeeCheck fail.");
            continue;
        }
        ASSERT_EQ(BarogoShopInfo(shop, result), 0);
        EXPECT_EQ(shop.pickup_choices, c.choices);
        // Shop info keeps the additional charge as it was sent. Only the fee check sums it.
        EXPECT_EQ(shop.add_charge, "1000/500");  // as sent: the fee's own is summed
    }
}

// Each case gives the reply, its HTTP status, the expected return, the holder's code and message,
// and whether a pair is logged. A code of "before" shows the reply's header was never read. "0000"
// shows the header was read and the body then failed.
TEST_F(BarogoTest, FeeCheckAndShopInfoFailures) {
    Json::Value numberDistance = CheckBody("500");
    numberDistance["DVRY_DISTANCE"] = 1.2;
    Json::Value noDistance = CheckBody("1000/500\t200");
    noDistance.removeMember("DVRY_DISTANCE");
    struct Case {
        const char* name;
        std::string text;
        int status;
        int result;
        const char* code;
        const char* message;
        bool paired;  // the fee check's pairs
    };
    // HTTP failures log no pair in the fee check. The 404 returns 401 and keeps "404" as its code.
    const Case cases[] = {
        {"http 503", "{}", 503, 503, "503", "", false},
        {"http 404", "<html>Not Found</html>", 404, 401, "404", "Not Found", false},
        {"refused", FakeBarogo::ReplyText("0100", "가맹점 없음"), 200, -2, "0100", "가맹점 없음",
         true},
        {"refused without message", R"({"header":{"RES_CODE":"9"}})", 200, -2, "9", "before", true},
        {"code as a number", R"({"header":{"RES_CODE":0,"RES_MSG":"OK"}})", 200, -1, "before",
         "Parsing DeliveryFeeCheck fail.", true},
        {"no header", R"({"body":{}})", 200, -1, "before", "Parsing DeliveryFeeCheck fail.", true},
        {"distance as a number", FakeBarogo::ReplyText("0000", "OK", numberDistance), 200, -1,
         "0000", "Parsing DeliveryFeeCheck fail.", true},
        {"no distance", FakeBarogo::ReplyText("0000", "OK", noDistance), 200, -1, "0000",
         "Parsing DeliveryFeeCheck fail.", true},
        {"charge no amount", FakeBarogo::ReplyText("0000", "OK", CheckBody("500원")), 200, -1,
         "0000", "Parsing DeliveryFeeCheck fail.", true},
        {"charges beyond int", FakeBarogo::ReplyText("0000", "OK", CheckBody("1000/2147483647")),
         200, -1, "0000", "Parsing DeliveryFeeCheck fail.", true},
        {"html", "<html><body>점검 중</body></html>", 200, -1, "before",
         "Parsing DeliveryFeeCheck fail.", true},
        {"empty", "", 200, -1, "before", "Parsing DeliveryFeeCheck fail.", true},
        {"cut off", R"({"header":{"RES_CODE":"0000","RES_MSG":"OK"},"bo)", 200, -1, "before",
         "Parsing DeliveryFeeCheck fail.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerCheck(c.text, c.status);
        // Counts the [SEND] lines already logged, so the difference after the call is this call's
        // pair alone.
        const std::size_t pairsBefore = [&] {
            std::size_t n = 0;
            for (std::size_t at = Log().find("[SEND]"); at != std::string::npos;
                 at = Log().find("[SEND]", at + 1))
                ++n;
            return n;
        }();
        BarogoFeeRequest b = Fee();
        AgencyResultText result{"before", "before"};
        EXPECT_EQ(BarogoDeliveryFeeCheck(b, result), c.result);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        std::size_t pairs = 0;
        for (std::size_t at = Log().find("[SEND]"); at != std::string::npos;
             at = Log().find("[SEND]", at + 1))
            ++pairs;
        EXPECT_EQ(pairs - pairsBefore, c.paired ? 1u : 0u);
        // ShownReply is how the [RECV] line shows the reply, including a page that came with its
        // status.
        if (c.paired) {
            // A page shows as its length and status.
            EXPECT_TRUE(LoggedLine('e', "[RECV]" + ShownReply(c.text, c.status)));
        }
        // The additional charge is one number after any reply that came.
        if (c.status == 200 && c.result != -2) {
            // These are the only sums the cases' bodies can give, so a failed read never leaves
            // the slashed text in add_charge.
            EXPECT_TRUE(b.add_charge == "0" || b.add_charge == "500" || b.add_charge == "1700")
                << b.add_charge;
        }
    }
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryFeeCheck fail."));

    // Shop information logs the pair of a failed exchange, and has the same parse text.
    barogo.OnService("API_DVRY_SHOP_INFO",
                     [](const FakeBarogo::Request&) { return FakeReply::Json("{}", 500); });
    BarogoFeeResult s;
    s.trace_no = kTrace;
    s.in_shop_code = "BG-1";
    AgencyResultText result;
    EXPECT_EQ(BarogoShopInfo(s, result), 500);
    EXPECT_EQ(result.code, "500");
    EXPECT_EQ(result.message, "Internal Server Error");
    EXPECT_TRUE(LoggedLine(
        'e', "[SEND]" + Header("API_DVRY_SHOP_INFO") + R"("body":{"in_SHOP_CODE":"BG-1"}})"));
    EXPECT_TRUE(LoggedLine('e', "[RECV]{}"));
    barogo.OnService("API_DVRY_SHOP_INFO", [](const FakeBarogo::Request&) {
        return FakeReply::Json(FakeBarogo::ReplyText("0000", "OK", Json::Value(Json::objectValue)));
    });
    EXPECT_EQ(BarogoShopInfo(s, result), -1);
    EXPECT_EQ(result.message, "Parsing DeliveryFeeCheck fail.");
}

// The order goes out with in_ACTION_KIND "1", in_PRE_ORDER_YN "N" and the unset members empty. The
// status server then gets two posts on port 48087, the allocation first. It records the order with
// action "0" and the cash paid.
TEST_F(BarogoTest, SubmitSendsTheOrderThenRegistersItAtTheStatusServer) {
    BarogoDeliveryRequest r = Order();
    std::string requestText;
    AgencyResultText result{"as given", ""};
    ASSERT_EQ(BarogoDeliverySubmit(r, requestText, result), 0) << Log();

    const auto orders = barogo.Requests("API_DVRY_INPUT_ORDER");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(
        orders[0].request.body,
        Header("API_DVRY_INPUT_ORDER") +
            R"("body":{"in_ACTION_KIND":"1","in_ORDER_CODE":"20261212103000417","in_SHOP_CODE":)"
            R"("BG-1","in_SHOP_TEL":"025550101","in_ORDER_CU_TEL":"01012345678",)"
            R"("in_ORDER_RCV_TEL":"01012345678","in_TARGET_ADDR1":"서울 강남구 역삼동 123-4",)"
            R"("in_TARGET_ADDR2":"3층 301호","in_TARGET_GPS_X":"","in_TARGET_GPS_Y":"",)"
            R"("in_PAY_BANK":"0","in_PAY_CASH":"21000","in_PAY_CARD":"0","in_ORDER_AMT":"21000",)"
            R"("in_PRE_ORDER_YN":"N","in_PRE_ORDER_DATE":"","in_COOK_TIME":"20",)"
            R"("in_ORDER_DATA":"","in_DVRY_MKFC":"벨 \"누르지\" 마세요",)"
            R"("in_DVRY_REQ_TIME":"20261212103000"}})");
    // Reading the member back gives the original memo, so the escaped quotes in the body decode to
    // it.
    EXPECT_EQ(orders[0].Member("in_DVRY_MKFC"), "벨 \"누르지\" 마세요");

    // Both services at the server's root on Barogo's port, the allocation first.
    const auto registered = statusServer.Requests();
    ASSERT_EQ(registered.size(), 2u);
    for (const auto& request : registered) {
        EXPECT_EQ(request.port, 48087);
        EXPECT_EQ(request.request.method, "POST");
        EXPECT_EQ(request.request.target, "/");
        EXPECT_EQ(request.request.Header("Content-Type"), "application/json");
    }
    EXPECT_EQ(registered[0].request.body, Allocation(r.in_order_code));
    EXPECT_EQ(registered[1].request.body, Registration(r.in_order_code));
    // The status text, header and all, is the delivery's request text.
    EXPECT_EQ(requestText, Registration(r.in_order_code));
    EXPECT_EQ(result.code, "as given");
    EXPECT_FALSE(Logged("[SEND]"));
    const auto kept = statusServer.FindBarogoOrder("BG-1", r.in_order_code);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->actionKind, "0");
    EXPECT_EQ(kept->payCash, "21000");
}

// Whether Barogo took an order whose reply cannot be read is unknown: nothing is registered,
// and the reply sends staff to the agency before they call again.
TEST_F(BarogoTest, ASubmitWhoseReplyCannotBeReadRegistersNothing) {
    // Each reply fails differently: a numeric code, a page, an empty body and a body cut off. All
    // must end in -1 with "-001" and kUnknownSubmit, and the request text stays as it was.
    const std::string unreadable[] = {
        R"({"header":{"RES_CODE":0,"RES_MSG":"OK"}})",
        "<html><body>서버 점검 중입니다</body></html>",
        "",
        R"({"header":{"RES_CODE":"0000","RES_)",
    };
    for (const std::string& text : unreadable) {
        SCOPED_TRACE(text);
        barogo.Peer().Enqueue(FakeReply::Json(text));
        BarogoDeliveryRequest r = Order();
        std::string requestText = "untouched";
        AgencyResultText result;
        EXPECT_EQ(BarogoDeliverySubmit(r, requestText, result), -1);
        EXPECT_EQ(result.code, "-001");
        EXPECT_EQ(result.message, kUnknownSubmit);
        EXPECT_EQ(requestText, "untouched");
        EXPECT_TRUE(LoggedLine('e', "[RECV]" + ShownReply(text)));
    }
    // Nothing reached the status server for any of the unreadable replies.
    EXPECT_TRUE(statusServer.Requests().empty());
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliverySubmit Result fail."));

    // A refusal and a failed exchange are Barogo's answer: no registration either.
    barogo.Peer().Enqueue(FakeReply::Json(FakeBarogo::ReplyText("0301", "주소 확인 불가")));
    barogo.Peer().Enqueue(FakeReply::Json("", 502));
    BarogoDeliveryRequest r = Order();
    std::string requestText;
    AgencyResultText result;
    EXPECT_EQ(BarogoDeliverySubmit(r, requestText, result), -2);
    EXPECT_EQ(result.code, "0301");
    EXPECT_EQ(result.message, "주소 확인 불가");
    EXPECT_EQ(BarogoDeliverySubmit(r, requestText, result), 500);
    EXPECT_EQ(result.code, "502");
    EXPECT_EQ(result.message, "Bad Gateway");
    EXPECT_TRUE(statusServer.Requests().empty());
    EXPECT_TRUE(requestText.empty());
}

// Every case returns kNotRegistered and leaves the request text untouched. `exchanges` shows how
// far the registration went: a failed or refused allocation stops before the status is sent. A
// failed allocation exchange logs its pair, a refused one does not, and every status failure logs
// the status pair.
TEST_F(BarogoTest, ARegistrationThatFailedLeavesTheOrderWithBarogo) {
    struct Case {
        const char* name;
        std::vector<FakeReply> answers;  // the status server's, in turn
        std::size_t exchanges;
        const char* code;
        const char* message;
        const char* pairedWith;  // the service whose [SEND] is logged, "" none
        bool parseLine;
    };
    const Case cases[] = {
        {"allocation not carried",
         {FakeReply::Json("{}", 500)},
         1,
         "500",
         "Internal Server Error",
         "API_DVRY_ALLOC_INFO",
         false},
        {"allocation refused",
         {Registered("0201", "중복 주문")},
         1,
         "0201",
         "중복 주문",
         "",
         false},
        {"status not carried",
         {Registered("0000", "OK"), FakeReply::Json("", 503)},
         2,
         "503",
         "",
         "API_DVRY_STATUS",
         false},
        {"status refused",
         {Registered("0000", "OK"), Registered("0301", "금액 오류")},
         2,
         "0301",
         "금액 오류",
         "API_DVRY_STATUS",
         false},
        {"status unreadable",
         {Registered("0000", "OK"), FakeReply::Json("<html>busy</html>")},
         2,
         "0000",
         "Parsing DeliverySubmit Result fail.",
         "API_DVRY_STATUS",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before each case, so the server's count and the log are measured for this case
        // alone.
        const std::size_t before = statusServer.Requests().size();
        const std::string logBefore = Log();
        for (const FakeReply& answer : c.answers) statusServer.Peer().Enqueue(answer);
        BarogoDeliveryRequest r = Order();
        std::string requestText = "untouched";
        AgencyResultText result;
        EXPECT_EQ(BarogoDeliverySubmit(r, requestText, result), dispatch::kNotRegistered);
        EXPECT_EQ(statusServer.Requests().size() - before, c.exchanges);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(requestText, "untouched");
        // The log only grows, so the part after the earlier length is this case's.
        const std::string logged = Log().substr(logBefore.size());
        if (*c.pairedWith) {
            EXPECT_NE(logged.find(std::string("[SEND]") + R"({"header":{"VERSION":"1.0.0",)"),
                      std::string::npos);
            EXPECT_NE(logged.find(std::string(R"("SERVICE_CODE": ")") + c.pairedWith),
                      std::string::npos);
        } else {
            EXPECT_EQ(logged.find("[SEND]"), std::string::npos) << logged;
        }
        EXPECT_EQ(logged.find("Parsing DeliverySubmit Result fail.") != std::string::npos,
                  c.parseLine);
    }

    // An allocation whose answer cannot be read is only logged: the status goes out, and a
    // registered status makes the submit a success.
    statusServer.Peer().Enqueue(FakeReply::Json("<html>busy</html>"));
    BarogoDeliveryRequest r = Order();
    std::string requestText;
    AgencyResultText result;
    EXPECT_EQ(BarogoDeliverySubmit(r, requestText, result), 0);
    EXPECT_EQ(requestText, Registration(r.in_order_code));
    EXPECT_EQ(statusServer.Requests().back().request.body, Registration(r.in_order_code));
}

// The modify sends action kind "2" and in_COOK_TIME "0". The text it keeps masks the address,
// position and memo. The cancel sends kind "3" with only the order and shop codes. Neither one
// reaches the status server.
TEST_F(BarogoTest, ModifyAndCancelSendTheirKinds) {
    BarogoModifyRequest m = Change();
    AgencyResultText result;
    std::string modifyText;
    ASSERT_EQ(BarogoDeliveryModify(m, modifyText, result), 0);
    EXPECT_EQ(barogo.Requests().back().request.body,
              Header("API_DVRY_INPUT_ORDER") +
                  R"("body":{"in_ACTION_KIND":"2","in_ORDER_CODE":"20261212103000417",)"
                  R"("in_SHOP_CODE":"BG-1","in_TARGET_ADDR1":"","in_TARGET_ADDR2":"서울 강남구 )"
                  R"(역삼동 123-4 3층 ","in_TARGET_GPS_X":"127.0364","in_TARGET_GPS_Y":"37.5006",)"
                  R"("in_PAY_BANK":"0","in_PAY_CASH":"0","in_PAY_CARD":"21000",)"
                  R"("in_ORDER_AMT":"21000","in_COOK_TIME":"0","in_ORDER_DATA":"",)"
                  R"("in_DVRY_MKFC":"문 앞"}})");
    // The change keeps the text it sent, the customer's address, position and memo masked.
    EXPECT_EQ(modifyText,
              Header("API_DVRY_INPUT_ORDER") +
                  R"("body":{"in_ACTION_KIND":"2","in_ORDER_CODE":"20261212103000417",)"
                  R"("in_SHOP_CODE":"BG-1","in_TARGET_ADDR1":"","in_TARGET_ADDR2":"***",)"
                  R"("in_TARGET_GPS_X":"***","in_TARGET_GPS_Y":"***",)"
                  R"("in_PAY_BANK":"0","in_PAY_CASH":"0","in_PAY_CARD":"21000",)"
                  R"("in_ORDER_AMT":"21000","in_COOK_TIME":"0","in_ORDER_DATA":"",)"
                  R"("in_DVRY_MKFC":"***"}})");

    BarogoCancelRequest c{kTrace, "20261212103000417", "BG-1"};
    ASSERT_EQ(BarogoDeliveryCancel(c, result), 0);
    EXPECT_EQ(barogo.Requests().back().request.body,
              Header("API_DVRY_INPUT_ORDER") +
                  R"("body":{"in_ACTION_KIND":"3","in_ORDER_CODE":"20261212103000417",)"
                  R"("in_SHOP_CODE":"BG-1"}})");
    EXPECT_TRUE(statusServer.Requests().empty());
    EXPECT_FALSE(Logged("[SEND]"));

    // Their failures: a refusal and an unreadable reply, each with its pair.
    barogo.Peer().Enqueue(FakeReply::Json(FakeBarogo::ReplyText("0401", "배차 완료")));
    // Cleared first, so the empty text checked after the unreadable reply shows that a failed
    // modify writes nothing.
    modifyText.clear();
    EXPECT_EQ(BarogoDeliveryModify(m, modifyText, result), -2);
    EXPECT_EQ(result.code, "0401");
    EXPECT_EQ(result.message, "배차 완료");
    barogo.Peer().Enqueue(FakeReply::Json(R"({"header":{}})"));
    EXPECT_EQ(BarogoDeliveryModify(m, modifyText, result), -1);
    EXPECT_EQ(result.message, "Parsing DeliveryModify Result fail.");
    EXPECT_EQ(modifyText, "");
    barogo.Peer().Enqueue(FakeReply::Json("[]"));
    EXPECT_EQ(BarogoDeliveryCancel(c, result), -1);
    EXPECT_EQ(result.message, "Parsing DeliveryCancel fail.");
    barogo.Peer().Enqueue(FakeReply::Json("", 500));
    EXPECT_EQ(BarogoDeliveryCancel(c, result), 500);
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryModify Result fail."));
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryCancel fail."));
    // The agency's words are masked, its code is not.
    EXPECT_TRUE(LoggedLine('e', "[RECV]" + FakeBarogo::ReplyText("0401", "***")));
    EXPECT_TRUE(LoggedLine('e', "[RECV][]"));
    // The customer's address and the memo never reach the log.
    EXPECT_FALSE(Logged("역삼동"));
    EXPECT_FALSE(Logged("문 앞"));
}

// The status search posts flat JSON with the two codes to /order_status on port 48087, without
// Barogo's header. The stored status "7" is read back as "1".
TEST_F(BarogoTest, StatusComesFromTheStatusServerFlat) {
    statusServer.SetBarogoOrder(
        "BG-1", "20261212103000417",
        {"2026-12-12 10:41:00", "010-9999-0000", "1", "7", "15000", "0", "0", "3500"});
    BarogoStatusRequest s;
    s.trace_no = kTrace;
    s.order_code = "20261212103000417";
    s.shop_code = "BG-1";
    AgencyResultText result;
    ASSERT_EQ(BarogoDeliveryStatusSearch(s, result), 0) << Log();
    const auto asked = statusServer.Requests("/order_status");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].port, 48087);
    EXPECT_EQ(asked[0].request.body, R"({"ORDER_CODE":"20261212103000417","SHOP_CODE":"BG-1"})");
    EXPECT_EQ(s.cth_date, "2026-12-12 10:41:00");
    EXPECT_EQ(s.cth_wk_tel, "010-9999-0000");
    EXPECT_EQ(s.action_kind, "1");
    EXPECT_EQ(s.dvry_status_code, "1");  // "7" is kept as "1"
    EXPECT_EQ(s.pay_card, "15000");
    EXPECT_EQ(s.pay_bank, "0");
    EXPECT_EQ(s.pay_cash, "0");
    EXPECT_EQ(s.dvry_amt, "3500");
    EXPECT_FALSE(Logged("[SEND]"));

    // Queues the reply, sets the codes the request sends, and copies the holder into `result` so
    // that each check can read its message.
    auto search = [&](const std::string& reply, BarogoStatusRequest& record) {
        statusServer.Peer().Enqueue(FakeReply::Json(reply));
        record.order_code = "20261212103000417";
        record.shop_code = "BG-1";
        AgencyResultText holder{"before", "before"};
        const int rc = BarogoDeliveryStatusSearch(record, holder);
        result = holder;
        return rc;
    };
    // Members it leaves out keep what the dispatcher set; the answered codes replace the sent.
    BarogoStatusRequest partial;
    partial.dvry_status_code = "untouched";
    EXPECT_EQ(search(R"({"res_code":"0","order_code":"A-2","shop_code":"BG-9","dvry_status_code":)"
                     R"("6","card_output_array":[]})",
                     partial),
              0);
    EXPECT_EQ(partial.dvry_status_code, "1");
    EXPECT_EQ(partial.order_code, "A-2");
    EXPECT_EQ(partial.shop_code, "BG-9");
    // A reply without dvry_status_code leaves the member as the dispatcher set it, and a null
    // rider phone is accepted.
    BarogoStatusRequest none;
    none.dvry_status_code = "untouched";
    EXPECT_EQ(
        search(R"({"res_code":"0000","order_code":"A","shop_code":"B","cth_wk_tel":null})", none),
        0);
    EXPECT_EQ(none.dvry_status_code, "untouched");

    struct Case {
        const char* name;
        std::string reply;
        int result;
        const char* message;
    };
    // A card without a charge, an order code that is missing or a number, and an amount as a
    // number each fail the read with -1. Cards given as an object are passed over, and the search
    // still succeeds. res_code 1001 is a refusal with its res_msg. Barogo's header shape has no
    // res_code at the top level, so it fails.
    const Case cases[] = {
        {"card without charge",
         R"({"res_code":"0","order_code":"A","shop_code":"B","card_output_array":[{"card_name":)"
         R"("x","card_number":"1","card_appr_num":"2"}]})",
         -1, "Parsing DeliveryStatusSearch Result fail."},
        {"cards as an object",
         R"({"res_code":"0","order_code":"A","shop_code":"B","card_output_array":{"a":{"card_)"
         R"(name":"x","card_number":"1","card_appr_num":"2","charge":"3"},"b":7}})",
         0, "before"},
        {"no order code", R"({"res_code":"0","shop_code":"B"})", -1,
         "Parsing DeliveryStatusSearch Result fail."},
        {"order code a number", R"({"res_code":"0","order_code":7,"shop_code":"B"})", -1,
         "Parsing DeliveryStatusSearch Result fail."},
        {"amount a number", R"({"res_code":"0","order_code":"A","shop_code":"B","dvry_amt":3000})",
         -1, "Parsing DeliveryStatusSearch Result fail."},
        {"not found", R"({"res_code":"1001","res_msg":"NOT_FOUND"})", -2, "NOT_FOUND"},
        {"barogo's header", FakeBarogo::ReplyText("0000", "OK"), -1,
         "Parsing DeliveryStatusSearch Result fail."},
        {"html", "<html>busy</html>", -1, "Parsing DeliveryStatusSearch Result fail."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarogoStatusRequest record;
        EXPECT_EQ(search(c.reply, record), c.result);
        EXPECT_EQ(result.message, c.message);
        if (c.result != 0) {
            EXPECT_TRUE(LoggedLine('e', "[RECV]" + ShownReply(c.reply)));
        }
    }
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryStatusSearch Result fail."));
    // The rider's phone of a logged reply is masked.
    BarogoStatusRequest refused;
    // The refused reply is logged with both its message and the rider's phone masked.
    EXPECT_EQ(search(R"({"res_code":"9","res_msg":"x","cth_wk_tel":"010-9999-0000"})", refused),
              -2);
    EXPECT_TRUE(LoggedLine('e', R"([RECV]{"res_code":"9","res_msg":"***","cth_wk_tel":"***"})"));

    // An exchange that failed logs its pair and reports the runner's texts.
    statusServer.Peer().Enqueue(FakeReply::Json("{}", 500));
    BarogoStatusRequest failed;
    EXPECT_EQ(BarogoDeliveryStatusSearch(failed, result), 500);
    EXPECT_EQ(result.code, "500");
    EXPECT_TRUE(LoggedLine('e', R"([SEND]{"ORDER_CODE":"","SHOP_CODE":""})"));
}

}  // namespace

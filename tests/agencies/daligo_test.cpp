/*
 * Tests the Daligo agency client against the fixture's `daligo` endpoint. They cover which host,
 * port, path and key each brand uses, the exact JSON body of every operation, how replies are read
 * back into the request structs, and what is logged. Each test calls `Daligo(brand)` and then
 * inspects `daligo.Requests()` for what went out and the logged lines for what was written.
 * `Answer` replaces the endpoint's reply for one operation, so case tables can walk through reply
 * shapes, refusals and failed exchanges. Return codes seen here: 0 on success, -1 for an
 * unreadable reply, -2 for a refusing result object, 401 for a 404 exchange, and the status itself
 * for 500 and 503.
 */
#include "agencies/daligo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agencies/agency_registration.h"
#include "agency_fixture.h"
#include "dispatch/agency_clients.h"
#include "dispatch/agency_routing.h"
#include "fakes/fake_json.h"
#include "support/page_outline.h"

namespace {

// Holds helpers that build requests and canned replies; the endpoint and the log checks come from
// `AgencyFixture`.
class DaligoTest : public AgencyFixture {
  protected:
    static std::string Key(int brand) {
        // Each brand's key sits under its own `brand_N` entry of `daligo_keys`; tests compare it
        // with the sent `auth_key` and check it never reaches the log.
        return GetSetting("daligo_keys", "brand_" + std::to_string(brand));
    }
    static DaligoSubmitRequest Submit() {
        DaligoSubmitRequest r;
        r.store_id = "DL-77";
        // Sets both address forms so the brand-5 test can show that only that brand sends
        // `dest_info_2`.
        r.dest_info = "서울 강남구 역삼동 823 101동";
        r.dest_info_2 = "서울 강남구 테헤란로 152 101동";
        r.dest_memo = "1203호";
        r.pay_type = 0;
        r.pay_amt = 21000;
        r.cust_tel = "010-1234-5678";
        r.pick_min = 20;
        // The embedded quotes check that JSON escaping survives into the body and the handed-back
        // text.
        r.order_memo = "문 앞 \"벨\"";
        return r;
    }
    static DaligoModifyRequest Modify(int orderId) {
        DaligoModifyRequest r;
        r.store_id = "DL-77";
        r.order_id = orderId;
        r.dest_info = "서울 강남구 역삼동 823 101동";
        r.dest_memo = "1203호";
        // Pay type, amount and pick minutes differ from `Submit`, so the edit body visibly carries
        // the modify's own values.
        r.pay_type = 1;
        r.pay_amt = 22000;
        r.cust_tel = "010-1234-5678";
        r.pick_min = 25;
        r.order_memo = "문 앞";
        return r;
    }
    void Answer(const std::string& operation, const std::string& text, int status = 200) {
        // The lambda copies the text and status, and the reply stays in place for later calls of
        // that operation until replaced.
        daligo.OnOperation(
            operation, [=](const FakeDaligo::Request&) { return FakeReply::Json(text, status); });
    }
    // A result object with the submit's members.
    static Json::Value Ordered(int orderId, int retCd = 0) {
        Json::Value m;
        m["ret_cd"] = retCd;
        // Any nonzero code picks the refusal message; cases such as `Ordered(64, 7)` then expect
        // that message together with code 7 as the held result.
        m["ret_msg"] = retCd ? "거절" : "정상";
        m["store_id"] = "DL-77";
        m["order_id"] = orderId;
        m["order_num"] = 3;
        m["date_call"] = "2026-12-12 10:30:00";
        m["order_cost"] = 3500;
        m["ext_num"] = 9;
        return m;
    }
    static std::string List(std::initializer_list<Json::Value> items) {
        Json::Value list(Json::arrayValue);
        for (const Json::Value& item : items) list.append(item);
        // Wraps the objects in one JSON array on a single line, the reply shape most cases use.
        return WriteJsonLine(list);
    }
};

TEST_F(DaligoTest, EachBrandHasItsHostPathPortAndKey) {
    struct Case {
        int brand;
        const char* host;
        int port;  // of the Host header: 0 for the default port
        const char* feePath;
        const char* statusPath;
    };
    // Brands 1 to 3 share a host and slash-ended `/v1` paths, brands 4 and 5 drop the trailing
    // slash, and brands 6 to 8 drop `/v1` and use ports 9899 or 9800.
    const Case cases[] = {
        {1, "daligo_1", 0, "/v1/costinfo/", "/v1/orderstate/"},
        {2, "daligo_1", 0, "/v1/costinfo/", "/v1/orderstate/"},
        {3, "daligo_1", 0, "/v1/costinfo/", "/v1/orderstate/"},
        {4, "daligo_2", 0, "/v1/costinfo", "/v1/orderstate"},
        {5, "daligo_3", 0, "/v1/costinfo", "/v1/orderstate"},
        {6, "daligo_4", 9899, "/costinfo/", "/orderstate/"},
        {7, "daligo_5", 9800, "/costinfo/", "/orderstate/"},
        {8, "daligo_5", 9800, "/costinfo/", "/orderstate/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brand);
        DaligoFeeRequest f;
        f.store_id = "DL-77";
        AgencyResult result;
        // Asserted first, so a failed call stops the case before `Requests().back()` is checked.
        ASSERT_EQ(Daligo(c.brand).DaligoDeliveryFeeCheck(f, result), 0) << result.message;
        // `back()` is the last request of any operation, so the fee check must be the last call
        // before it.
        FakeDaligo::Request sent = daligo.Requests().back();
        EXPECT_EQ(sent.hostRole, c.host);
        EXPECT_EQ(sent.port, c.port);
        EXPECT_EQ(sent.request.path, c.feePath);
        EXPECT_EQ(sent.brand, c.brand);
        EXPECT_EQ(sent.Member("auth_key"), Key(c.brand));
        EXPECT_EQ(sent.request.Header("Content-Type"), "application/json");

        DaligoStatusRequest s;
        s.order_id = 1;
        // Only where the request goes is asked here, not what the brand's answer says.
        static_cast<void>(Daligo(c.brand).DaligoDeliveryStatusSearch(s, result));
        EXPECT_EQ(daligo.Requests().back().request.path, c.statusPath);
    }
    // The dispatchers' names of each brand.
    struct Name {
        const char* name;
        int brand;
    };
    // Several names share one brand: five map to 4 and two map to 6.
    for (const Name& n : {Name{"달리고 역삼", 1}, Name{"슈퍼히어로", 2}, Name{"티앤비", 3},
                          Name{"젠딜리", 4}, Name{"칸", 4}, Name{"샵앤콜", 4}, Name{"블랙링크", 4},
                          Name{"배달청이", 4}, Name{"영웅배송", 5}, Name{"국민라이더스", 6},
                          Name{"국대라이더스", 6}, Name{"푸드바이크", 7}, Name{"베스트웨이", 8}})
        EXPECT_EQ(DaligoBrandIndex(n.name), n.brand) << n.name;
}

TEST_F(DaligoTest, FeeCheckSendsTheDestinationAndReadsTheFee) {
    DaligoFeeRequest f;
    f.store_id = "DL-77";
    f.dest_info = "서울 강남구 역삼동 823 1층";
    AgencyResult result;
    ASSERT_EQ(Daligo(1).DaligoDeliveryFeeCheck(f, result), 0);
    // Members go in a fixed order with the key first, and unset coordinates and reserve time are
    // sent as empty strings.
    EXPECT_EQ(daligo.Requests().back().request.body,
              R"({"auth_key":")" + Key(1) +
                  R"(","store_id":"DL-77","dest_info":"서울 강남구 역삼동 823 1층",)"
                  R"("dest_lat":"","dest_lng":"","reserve_tm":""})");
    // These values come from the endpoint's default fee reply, since no `Answer` was set.
    EXPECT_EQ(f.is_run, "Y");
    EXPECT_EQ(f.order_cost, 3500);
    EXPECT_EQ(f.pick_lst, "10/20/30");
    EXPECT_EQ(f.run_status, "원활");
    EXPECT_EQ(f.distance, 1200);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.message, "");

    // Both texts at INFO on success too, the key masked, the destination not shown.
    EXPECT_TRUE(
        LoggedLine('i', R"([Daligo][DeliveryFeeCheck][SEND]{"auth_key":"***","store_id":"DL-77",)"
                        R"("dest_info":"***","dest_lat":"","dest_lng":"","reserve_tm":""})"));
    // The received text is logged whole at INFO, even on success; the check matches only the
    // prefix up to the array's first object.
    EXPECT_TRUE(Logged(R"(INFO    2026-12-12 10:30:00 [Daligo][DeliveryFeeCheck][RECV][{)"));
    EXPECT_FALSE(Logged(Key(1)));
    EXPECT_FALSE(Logged("역삼동"));
}

TEST_F(DaligoTest, FeeCheckOutcomes) {
    Json::Value fee;
    fee["ret_cd"] = 0;
    fee["ret_msg"] = "정상";
    fee["store_id"] = "DL-77";
    fee["is_run"] = "N";
    fee["order_cost"] = 4000;
    fee["pick_lst"] = "15/25";
    fee["run_status"] = "지체";
    fee["distance"] = 900;
    // Each variant copies the good reply and then drops one member or retypes `ret_cd`, isolating
    // one rule per case.
    Json::Value noList = fee;
    noList.removeMember("pick_lst");
    Json::Value noDistance = fee;
    noDistance.removeMember("distance");
    Json::Value textCode = fee;
    textCode["ret_cd"] = "0";
    Json::Value refused;
    refused["ret_cd"] = 7;
    refused["ret_msg"] = "영업 종료";
    struct Case {
        const char* name;
        std::string text;
        int status;
        int result;
        AgencyResult held;
        int cost;
        const char* pickList;
    };
    // Read as rules: `pick_lst` is optional but `distance` is required, yet cost and list are
    // filled before the missing distance fails. A string `ret_cd` fails before anything is filled.
    // The first refusing object gives -2 with its own code and message. A 404 exchange returns 401
    // and skips the body.
    const Case cases[] = {
        {"fee", List({fee}), 200, 0, {0, ""}, 4000, "15/25"},
        {"no pick list", List({noList}), 200, 0, {0, ""}, 4000, ""},
        {"one result object as the root", WriteJsonLine(fee), 200, 0, {0, ""}, 4000, "15/25"},
        {"result objects as member values",
         R"({"a":)" + WriteJsonLine(fee) + "}",
         200,
         0,
         {0, ""},
         4000,
         "15/25"},
        {"nothing to read", "[]", 200, -1, {0, "Parsing DeliveryFeeCheck fail."}, 0, ""},
        // The first object's fields are read before the second refuses.
        {"refused second", List({fee, refused}), 200, -2, {7, "영업 종료"}, 4000, "15/25"},
        {"no distance",
         List({noDistance}),
         200,
         -1,
         {0, "Parsing DeliveryFeeCheck fail."},
         4000,
         "15/25"},
        {"code as a text", List({textCode}), 200, -1, {0, "Parsing DeliveryFeeCheck fail."}, 0, ""},
        {"html", "<html>점검</html>", 200, -1, {0, "Parsing DeliveryFeeCheck fail."}, 0, ""},
        // A failed exchange stops, whatever came with it.
        {"not found", List({fee}), 404, 401, {404, "Not Found"}, 0, ""},
        {"error", "", 503, 503, {503, ""}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brand 4 is used so the slash-less paths are exercised.
        Answer("costinfo", c.text, c.status);
        // A fresh `f` for each case makes cost 0 and an empty list show that nothing was read.
        DaligoFeeRequest f;
        AgencyResult result;
        EXPECT_EQ(Daligo(4).DaligoDeliveryFeeCheck(f, result), c.result);
        EXPECT_EQ(result.code, c.held.code);
        EXPECT_EQ(result.message, c.held.message);
        EXPECT_EQ(f.order_cost, c.cost);
        EXPECT_EQ(f.pick_lst, c.pickList);
        // A page shows as its length and status.
        EXPECT_TRUE(
            LoggedLine('i', "[Daligo][DeliveryFeeCheck][RECV]" + ShownReply(c.text, c.status)));
    }
    // Parse failures are also logged at error level.
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryFeeCheck fail."));
    // Fee-check failures are not logged as an error line of this form, unlike the store search
    // failure below.
    EXPECT_FALSE(Logged("ERROR   2026-12-12 10:30:00 [SEND]"));
}

TEST_F(DaligoTest, SubmitSendsTheOrderAndHandsBackItsTextWithoutTheKey) {
    DaligoSubmitRequest r = Submit();
    std::string requestText;
    AgencyResult result;
    ASSERT_EQ(Daligo(2).DaligoDeliverySubmit(r, requestText, result), 0) << result.message;
    // Numbers travel as quoted texts, an unset `ext_num` is sent as "0", and the memo keeps its
    // escaped quotes.
    const std::string tail =
        R"("store_id":"DL-77","dest_info":"서울 강남구 역삼동 823 101동","dest_memo":"1203호",)"
        R"("dest_lat":"","dest_lng":"","pay_type":"0","pay_amt":"21000",)"
        R"("cust_tel":"010-1234-5678","pick_min":"20","reserve_tm":"","ext_num":"0",)"
        R"("order_memo":"문 앞 \"벨\""})";
    // `Requests("ordernew")` keeps only that operation's requests.
    const FakeDaligo::Request sent = daligo.Requests("ordernew").back();
    EXPECT_EQ(sent.request.path, "/v1/ordernew/");
    EXPECT_EQ(sent.request.body, R"({"auth_key":")" + Key(2) + R"(",)" + tail);
    EXPECT_EQ(sent.Member("order_memo"), "문 앞 \"벨\"");
    // The handed-back text masks only the key here; the edit test shows a masked customer address,
    // phone and memo.
    EXPECT_EQ(requestText, R"({"auth_key":"***",)" + tail);
    // Read from the endpoint's default reply; the second submit below reads 5002.
    EXPECT_EQ(r.order_id, 5001);
    EXPECT_EQ(r.order_num, 1);
    EXPECT_EQ(r.date_call, "2026-12-12 10:30:00");
    // `order_cost` is read as text here, while the fee check reads it as a number.
    EXPECT_EQ(r.order_cost, "3500");
    EXPECT_TRUE(Logged("[Daligo][DeliverySubmit][SEND]"));
    EXPECT_FALSE(Logged("010-1234-5678"));

    // Only 영웅배송 takes the road-name address, right after the key.
    r = Submit();
    // The road-name address goes right after the key; for brand 2 above it was left out although
    // set.
    ASSERT_EQ(Daligo(5).DaligoDeliverySubmit(r, requestText, result), 0);
    EXPECT_EQ(daligo.Requests("ordernew").back().request.body,
              R"({"auth_key":")" + Key(5) + R"(","dest_info_2":"서울 강남구 테헤란로 152 101동",)" +
                  tail);
    EXPECT_EQ(r.order_id, 5002);

    // A refused order hands back nothing.
    Answer("ordernew", FakeDaligo::ReplyText(11, "가맹점 정지"));
    // Cleared so the check proves a refusal leaves it empty rather than leaving it untouched.
    requestText.clear();
    // A refusal returns -2, and `result` takes the reply's own code and message.
    EXPECT_EQ(Daligo(2).DaligoDeliverySubmit(r, requestText, result), -2);
    EXPECT_EQ(result.code, 11);
    EXPECT_EQ(result.message, "가맹점 정지");
    EXPECT_TRUE(requestText.empty());
}

// A reply that confirms no order fails; an exchange that failed keeps the runner's result and
// texts unless the reply itself refused.
TEST_F(DaligoTest, TheOrderOperationsNeedAResultObject) {
    struct Case {
        const char* name;
        std::string text;
        int status;
        int result;
        AgencyResult held;
        int orderId;  // as read
    };
    // A refusing object's order id is never stored, so "second refuses" keeps 63 from the first
    // object. A 500 exchange still reads a good object (66) but returns the status and its
    // message. A refusal under a 500 still returns -2.
    const Case cases[] = {
        {"confirmed", List({Ordered(61)}), 200, 0, {0, ""}, 61},
        {"the root is the result", WriteJsonLine(Ordered(62)), 200, 0, {0, ""}, 62},
        {"empty list", "[]", 200, -1, {0, "Parsing DeliverySubmit Result fail."}, 0},
        {"empty object", "{}", 200, -1, {0, "Parsing DeliverySubmit Result fail."}, 0},
        {"scalar members",
         R"({"code":0,"msg":"ok"})",
         200,
         -1,
         {0, "Parsing DeliverySubmit Result fail."},
         0},
        {"no json", "", 200, -1, {0, "Parsing DeliverySubmit Result fail."}, 0},
        {"code as a text",
         R"([{"ret_cd":"0","ret_msg":"정상"}])",
         200,
         -1,
         {0, "Parsing DeliverySubmit Result fail."},
         0},
        {"second refuses", List({Ordered(63), Ordered(64, 7)}), 200, -2, {7, "거절"}, 63},
        {"not found", "", 404, 401, {404, "Not Found"}, 0},
        {"refused with an error", List({Ordered(65, 12)}), 500, -2, {12, "거절"}, 0},
        {"read with an error", List({Ordered(66)}), 500, 500, {500, "Internal Server Error"}, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer("ordernew", c.text, c.status);
        DaligoSubmitRequest r = Submit();
        std::string requestText;
        AgencyResult result;
        EXPECT_EQ(Daligo(1).DaligoDeliverySubmit(r, requestText, result), c.result);
        EXPECT_EQ(result.code, c.held.code);
        EXPECT_EQ(result.message, c.held.message);
        EXPECT_EQ(r.order_id, c.orderId);
        // The sent text is handed back only when the call returns 0.
        EXPECT_EQ(requestText.empty(), c.result != 0);
    }
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliverySubmit Result fail."));

    // The same for the other three, each with its own text.
    struct Other {
        const char* operation;
        std::function<int(AgencyResult&)> run;
        const char* parseText;
    };
    // Each entry wraps one operation so the same unreadable-reply checks run for modify, cancel
    // and status.
    const Other others[] = {
        {"orderedit",
         [](AgencyResult& result) {
             DaligoModifyRequest r = Modify(61);
             std::string sent;
             const int rc = Daligo(1).DaligoDeliveryModify(r, sent, result);
             EXPECT_EQ(sent, "");  // nothing taken, nothing kept
             return rc;
         },
         "Parsing DeliveryModify Result fail."},
        {"ordercancel",
         [](AgencyResult& result) {
             DaligoCancelRequest r;
             r.order_id = 61;
             // Cancel has no text parameter, so only the return code and result are checked.
             return Daligo(1).DaligoDeliveryCancel(r, result);
         },
         "Parsing DeliveryCancel fail."},
        {"orderstate",
         [](AgencyResult& result) {
             DaligoStatusRequest r;
             r.order_id = 61;
             return Daligo(1).DaligoDeliveryStatusSearch(r, result);
         },
         "Parsing DeliveryStatusSearch Result fail."},
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.operation);
        // Answered with status 200, so only the missing result object causes -1.
        for (const char* empty : {"[]", "{}", R"({"n":1})"}) {
            Answer(o.operation, empty);
            AgencyResult result;
            EXPECT_EQ(o.run(result), -1);
            EXPECT_EQ(result.message, o.parseText);
        }
        // A 404 maps to 401 for every operation, not only for submit.
        Answer(o.operation, "", 404);
        AgencyResult result;
        EXPECT_EQ(o.run(result), 401);
        EXPECT_EQ(result.code, 404);
        EXPECT_EQ(result.message, "Not Found");
        // Each operation logs its own parse-failure text at error level.
        EXPECT_TRUE(LoggedLine('e', o.parseText));
    }
}

TEST_F(DaligoTest, ModifyCancelAndStatusNameTheOrder) {
    DaligoSubmitRequest submitted = Submit();
    std::string requestText;
    AgencyResult result;
    ASSERT_EQ(Daligo(6).DaligoDeliverySubmit(submitted, requestText, result), 0);
    // The id comes from the submit reply and names the order in the edit, status and cancel
    // bodies.
    const int id = submitted.order_id;

    DaligoModifyRequest m = Modify(id);
    std::string modifyText;
    ASSERT_EQ(Daligo(6).DaligoDeliveryModify(m, modifyText, result), 0) << result.message;
    const FakeDaligo::Request edit = daligo.Requests("orderedit").back();
    EXPECT_EQ(edit.request.path, "/orderedit/");
    EXPECT_EQ(edit.port, 9899);
    // Brand 6 uses port 9899 and no `/v1` prefix; `order_id` is sent as a quoted text, and no
    // road-name address is sent.
    EXPECT_EQ(edit.request.body,
              R"({"auth_key":")" + Key(6) + R"(","store_id":"DL-77","order_id":")" +
                  std::to_string(id) +
                  R"(","dest_info":"서울 강남구 역삼동 823 101동","dest_memo":"1203호",)"
                  R"("dest_lat":"","dest_lng":"","pay_type":"1","pay_amt":"22000",)"
                  R"("cust_tel":"010-1234-5678","pick_min":"25","reserve_tm":"","ext_num":"0",)"
                  R"("order_memo":"문 앞"})");
    // The edit reply's cost is read back into `m` as text.
    EXPECT_EQ(m.order_cost, "3500");
    // The change keeps the text it sent, the key and the customer's data masked.
    EXPECT_EQ(modifyText, R"({"auth_key":"***","store_id":"DL-77","order_id":")" +
                              std::to_string(id) +
                              R"(","dest_info":"***","dest_memo":"***","dest_lat":"",)"
                              R"("dest_lng":"","pay_type":"1","pay_amt":"22000","cust_tel":"***",)"
                              R"("pick_min":"25","reserve_tm":"","ext_num":"0",)"
                              R"("order_memo":"***"})");

    // From here the endpoint's status reply carries this state for the id.
    daligo.SetOrderState(id, "배차");
    DaligoStatusRequest s;
    s.store_id = "DL-77";
    s.order_id = id;
    ASSERT_EQ(Daligo(6).DaligoDeliveryStatusSearch(s, result), 0) << result.message;
    EXPECT_EQ(daligo.Requests("orderstate").back().request.body,
              R"({"auth_key":")" + Key(6) + R"(","store_id":"DL-77","order_id":")" +
                  std::to_string(id) + R"("})");
    EXPECT_EQ(s.order_state, "배차");
    EXPECT_EQ(s.rider_info, "김기사");
    EXPECT_EQ(s.rider_tel, "010-9999-0000");
    EXPECT_EQ(s.pay_type, 1);
    EXPECT_EQ(s.pay_amt, 22000);
    EXPECT_EQ(s.order_cost, 3500);
    EXPECT_EQ(s.pick_min, 20);
    // An absent `date_run` leaves the field empty rather than failing.
    EXPECT_EQ(s.date_run, "");

    // "date_run" is read when it is there; any other member must be.
    Json::Value state;
    // Builds a state object with every member the status read requires, texts empty and numbers 0.
    for (const char* text : {"store_id", "order_state", "rider_info", "rider_tel", "rider_lat",
                             "rider_lng", "com_info", "com_tel", "dest_info", "dest_memo",
                             "cust_tel", "date_call", "date_done", "reserve_tm"})
        state[text] = "";
    for (const char* number : {"order_id", "order_num", "pay_type", "pay_amt", "order_cost",
                               "pick_min", "ext_num", "ret_cd"})
        state[number] = 0;
    state["ret_msg"] = "";
    // Overrides the empty `order_state` set by the loop.
    state["order_state"] = "픽업";
    state["date_run"] = "2026-12-12 10:40:00";
    Answer("orderstate", List({state}));
    ASSERT_EQ(Daligo(6).DaligoDeliveryStatusSearch(s, result), 0);
    EXPECT_EQ(s.order_state, "픽업");
    EXPECT_EQ(s.date_run, "2026-12-12 10:40:00");
    // Dropping one required member makes the whole read fail with -1.
    state.removeMember("date_done");
    Answer("orderstate", List({state}));
    EXPECT_EQ(Daligo(6).DaligoDeliveryStatusSearch(s, result), -1);

    DaligoCancelRequest c;
    c.store_id = "DL-77";
    c.order_id = id;
    ASSERT_EQ(Daligo(6).DaligoDeliveryCancel(c, result), 0) << result.message;
    EXPECT_EQ(daligo.Requests("ordercancel").back().request.body,
              R"({"auth_key":")" + Key(6) + R"(","store_id":"DL-77","order_id":")" +
                  std::to_string(id) + R"("})");
    // The cancel time is read from the cancel reply.
    EXPECT_EQ(c.ret_date, "2026-12-12 10:31:00");
    // Cancel is logged at INFO with the key masked, while the order id stays in clear.
    EXPECT_TRUE(LoggedLine('i', R"([Daligo][DeliveryCancel][SEND]{"auth_key":"***",)"
                                R"("store_id":"DL-77","order_id":")" +
                                    std::to_string(id) + R"("})"));
    EXPECT_FALSE(Logged(Key(6)));
}

TEST_F(DaligoTest, StoreSearchListsTheStoresInReplyOrder) {
    auto store = [](const std::string& number, const std::string& name) {
        Json::Value s;
        s["store_num"] = number;
        s["store_nm"] = name;
        s["store_tel"] = "02-555-0101";
        s["store_addr"] = "서울 강남구 역삼동 823";
        return s;
    };
    // Listed out of key order so the test shows rows keep reply order rather than being sorted.
    Answer("storefind", List({store("D-9", "나중"), store("D-1", "먼저")}));
    CandidateList<CombineNetStoreInfo> rows;
    // Brand 7 uses port 9800 and a slash-ended path without `/v1`.
    ASSERT_EQ(Daligo(7).DaligoStoreSearch("2208112345", rows), 0);
    const FakeDaligo::Request sent = daligo.Requests("storefind").back();
    EXPECT_EQ(sent.request.path, "/storefind/");
    EXPECT_EQ(sent.port, 9800);
    EXPECT_EQ(sent.request.body, R"({"auth_key":")" + Key(7) + R"(","pno":"2208112345"})");
    std::vector<std::string> listed;
    // Every row is stored under an empty key, so the list's order is the reply's order.
    for (const auto& [key, row] : rows) {
        EXPECT_EQ(key, "");
        listed.push_back(row.field[daligo_row::store_num] + ":" + row.field[daligo_row::store_nm]);
        EXPECT_EQ(row.field[daligo_row::store_tel], "02-555-0101");
        EXPECT_EQ(row.field[daligo_row::store_addr], "서울 강남구 역삼동 823");
        // Fields 0 and 1 and the link code are left empty by the search.
        EXPECT_EQ(row.field[0] + row.field[1] + row.field[daligo_row::link_code], "");
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"D-9:나중", "D-1:먼저"}));
    // A successful search logs no sent text at all.
    EXPECT_FALSE(Logged("[SEND]"));

    // Brand 5 at its own path.
    Answer("storefind", "[]");
    CandidateList<CombineNetStoreInfo> none;
    EXPECT_EQ(Daligo(5).DaligoStoreSearch("1", none), 0);
    EXPECT_TRUE(none.empty());
    // Brand 5's path has `/v1` but no trailing slash.
    EXPECT_EQ(daligo.Requests("storefind").back().request.path, "/v1/storefind");

    // A store without its phone is unreadable; the one before it stays.
    Json::Value noPhone = store("D-2", "둘째");
    noPhone.removeMember("store_tel");
    Answer("storefind", List({store("D-1", "첫째"), noPhone}));
    CandidateList<CombineNetStoreInfo> partial;
    // Rows read before the unreadable one stay, and the call still returns -1.
    EXPECT_EQ(Daligo(1).DaligoStoreSearch("1", partial), -1);
    EXPECT_EQ(partial.size(), 1u);
    EXPECT_TRUE(LoggedLine('e', "Parsing StoreSearch fail."));
    // Neither the key nor the business number in clear.
    EXPECT_TRUE(LoggedLine('e', R"([SEND]{"auth_key":"***","pno":"***"})"));

    // A failed exchange: its result; a page that is no JSON, unreadable.
    Answer("storefind", "", 500);
    // A 500 exchange returns the status; `partial` keeps its earlier row, so failures neither
    // clear nor add rows.
    EXPECT_EQ(Daligo(1).DaligoStoreSearch("1", partial), 500);
    Answer("storefind", "<html></html>");
    AgencyResultText unreadable;
    // This overload also fills an `AgencyResultText` when the reply cannot be read.
    EXPECT_EQ(Daligo(1).DaligoStoreSearch("1", partial, unreadable), -1);
    EXPECT_EQ(partial.size(), 1u);
    // What every family's search holds of a reply it cannot read.
    EXPECT_EQ(unreadable.code, "-001");
    EXPECT_EQ(unreadable.message, "매장 검색 결과를 읽지 못했습니다.");
    EXPECT_FALSE(Logged(Key(1)));
}

TEST_F(DaligoTest, StoreLinkAnswersTheLastCode) {
    AgencyResultText result;
    ASSERT_EQ(Daligo(3).DaligoStoreLink("2208112345", "D-301", "BSNRD-301", result), 0);
    // Members go in the order key, store number, business number, store id.
    EXPECT_EQ(daligo.Requests("storereg").back().request.body,
              R"({"auth_key":")" + Key(3) +
                  R"(","store_num":"D-301","pno":"2208112345","store_id":"BSNRD-301"})");
    // Store link holds its code as text, unlike the order operations.
    EXPECT_EQ(result.code, "0");
    EXPECT_EQ(result.message, "정상");

    Json::Value refused;
    refused["ret_cd"] = 3;
    refused["ret_msg"] = "이미 등록됨";
    Json::Value fine;
    fine["ret_cd"] = 0;
    fine["ret_msg"] = "정상";
    struct Case {
        const char* name;
        std::string text;
        int status;
        int result;
        AgencyResultText held;
    };
    // The last object's code decides, so a refusal followed by a good object returns 0. A refusal
    // returns its `ret_cd` as the call's result, even under a 500.
    const Case cases[] = {
        {"refused", List({refused}), 200, 3, {"3", "이미 등록됨"}},
        {"the last one stands", List({refused, fine}), 200, 0, {"0", "정상"}},
        {"code as a text",
         R"([{"ret_cd":"0","ret_msg":"정상"}])",
         200,
         -1,
         {"", "Parsing StoreLink fail."}},
        {"nothing confirmed", "[]", 200, -1, {"", "Parsing StoreLink fail."}},
        {"not found", "", 404, 401, {"404", "Not Found"}},
        {"refused with an error", List({refused}), 500, 3, {"3", "이미 등록됨"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer("storereg", c.text, c.status);
        AgencyResultText held;
        EXPECT_EQ(Daligo(3).DaligoStoreLink("2208112345", "D-301", "BSNRD-301", held), c.result);
        EXPECT_EQ(held.code, c.held.code);
        EXPECT_EQ(held.message, c.held.message);
        // Only failed calls log the received text at error level; `ShownReply` renders a page as
        // its length and status.
        if (c.result != 0) {
            EXPECT_TRUE(LoggedLine('e', "[RECV]" + ShownReply(c.text, c.status)));
        }
    }
    EXPECT_FALSE(Logged(Key(3)));
}

TEST_F(DaligoTest, TheDispatchersAndThePageReachTheClient) {
    // Registration must run before lookup; the clients are then found by family and interface.
    RegisterBuiltAgencyClients();
    auto orders = FindAgencyClient<DaligoClient>(AgencyFamily::Daligo);
    auto linking = FindAgencyClient<DaligoStoreLinking>(AgencyFamily::Daligo);
    ASSERT_TRUE(orders);
    ASSERT_TRUE(linking);
    DaligoFeeRequest f;
    AgencyResult result;
    // The dispatcher passes the brand index through unchanged, as the recorded brand 8 shows.
    EXPECT_EQ(orders->DeliveryFeeCheck(DaligoBrandIndex("베스트웨이"), f, result), 0);
    EXPECT_EQ(daligo.Requests().back().brand, 8);
    CandidateList<CombineNetStoreInfo> rows;
    // Starts with sentinel texts so the check shows a successful search leaves the result
    // untouched.
    AgencyResultText untouched{"as passed", "as passed"};
    EXPECT_EQ(linking->StoreSearch(DaligoBrandIndex("국민라이더스"), "1", rows, untouched), 0);
    // The single row comes from the endpoint's default store reply.
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(untouched.code, "as passed");
    EXPECT_EQ(daligo.Requests().back().brand, 6);
    // Clears the four families back to null so these registrations do not carry into other tests.
    for (AgencyFamily family : {AgencyFamily::Beyond, AgencyFamily::CombineNet,
                                AgencyFamily::VorlanDlvy, AgencyFamily::Daligo})
        RegisterAgencyClient(family, nullptr);
}

}  // namespace

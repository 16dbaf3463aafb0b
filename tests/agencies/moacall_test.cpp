/*
 * Tests the client functions for one delivery-agency family against three fakes: a relay that
 * answers by task code, a TLS geocoder, and a delivery status store. The fixture routes the relay
 * and geocoder hosts to these fakes through the network connect_to setting. It also has the
 * geocoder answer every search with one address document, which submits and modifies look up
 * before they send anything. Each test calls a client function with a filled request, then checks
 * the exact JSON the fake recorded, the integer result, the code and message pair, the members
 * read back and the log lines. A derived fixture installs a one-agency registry so the tag-driven
 * dispatchers can reach the same functions.
 */
#include "agencies/moacall.h"

#include <gtest/gtest.h>

#include <string>

#include "agencies/agency_registration.h"
#include "agency_fixture.h"
#include "core/endpoints.h"
#include "core/tagged_text.h"
#include "dispatch/agency_clients.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_frame.h"
#include "fakes/fake_json.h"
#include "fakes/fake_moacall.h"
#include "platform/shared_state.h"
#include "support/page_outline.h"

namespace {

// One Kakao document: a parcel in Yeoksam-dong with its road address.
constexpr char kDocument[] =
    R"({"documents":[{"address_name":"서울 강남구 역삼동 823",)"
    R"("address":{"region_1depth_name":"서울","region_2depth_name":"강남구",)"
    R"("region_3depth_name":"역삼동","region_3depth_h_name":"역삼1동","mountain_yn":"N",)"
    R"("main_address_no":"823","sub_address_no":"","x":"127.0364","y":"37.5006"},)"
    R"("road_address":{"road_name":"테헤란로","main_building_no":"152","sub_building_no":"",)"
    R"("building_name":"강남파이낸스센터"}}],"meta":{"total_count":1}})";

// Requests recorded by the fake relay pile up within a test, so the checks read Requests().back()
// to see the latest exchange.
class MoacallTest : public AgencyFixture {
  protected:
    MoacallTest() {
        // Appends the relay's and the geocoder's routes to the connect_to value the base fixture
        // already set, so both hosts reach local fakes and the earlier routes stay in force.
        folder.SetSetting("network", "connect_to",
                          GetSetting("network", "connect_to") + "," + moacall.ConnectTo() + "," +
                              kakao.ConnectTo("dapi.kakao.com", 443));
        // This answer serves any geocoder search that has no enqueued reply. Tests that need
        // another result enqueue one reply or replace this default through Road.
        kakao.SetDefault([](const RecordedRequest&) { return FakeReply::Json(kDocument); });
    }

    // The fee check sends these members verbatim and in this order, as the expected envelope in
    // the fee-check test shows. The res_ members of the same object receive the reply.
    static MoacallFeeRequest Fee() {
        MoacallFeeRequest m;
        m.req_moacall_code = "M-77";
        m.req_order_addr1 = "서울 강남구 역삼동 823";
        m.req_order_addr2 = "101동";
        m.req_order_addr3 = "1203호";
        m.req_order_addr_convert = "서울 강남구 테헤란로 152 101동";
        m.req_order_lat = "37.5012";
        m.req_order_lng = "127.0366";
        m.req_order_amount = "21000";
        return m;
    }
    // A submit does not send these jibun fields as given: it geocodes jibun_addr and sends parts
    // of the returned document. The coordinates, phone, memo, amount, pay method and pickup time
    // go through unchanged, and the memo carries quotes to test JSON escaping.
    static MoacallDeliveryRequest Order() {
        MoacallDeliveryRequest r;
        r.link_code = "M-77";
        r.dlvy_code = "261212103000123";
        r.jibun_addr = "서울 강남구 역삼동 823";
        r.jibun_addr_detail1 = "101동";
        r.jibun_addr_detail2 = "1203호";
        r.road_addr = "서울 강남구 테헤란로 152";
        r.gps_lat = "37.5012";
        r.gps_lng = "127.0366";
        r.cust_phone = "010-1234-5678";
        r.memo = "문 앞 \"벨\"";
        r.order_amount = "21000";
        r.pay_method = "3";
        r.pickup_time = "20";
        return r;
    }
    // The document's address with other road parts.
    void Road(const std::string& roadAddress) {
        std::string document = kDocument;
        const std::string from = R"("road_address":{)";
        // Replaces everything from the road_address key to the first closing brace after it. This
        // works only because the road_address object in kDocument holds no nested object. The
        // argument is raw JSON, so "null" turns the member into a JSON null.
        const auto start = document.find(from);
        const auto end = document.find('}', start);
        document.replace(start, end - start + 1, R"("road_address":)" + roadAddress);
        // The edited text is captured by value because the local string ends with this call, while
        // the fake answers later.
        kakao.SetDefault([document](const RecordedRequest&) { return FakeReply::Json(document); });
    }
    // Hands back raw text with any HTTP status, so a test can answer a task with malformed JSON,
    // HTML or an empty page.
    void AnswerTask(const std::string& task, const std::string& text, int status = 200) {
        moacall.OnTask(task,
                       [=](const FakeMoacall::Request&) { return FakeReply::Json(text, status); });
    }
    // Wraps body in a well-formed reply that carries the given result code and the message
    // SUCCESS.
    void AnswerTask(const std::string& task, const std::string& code, const Json::Value& body) {
        AnswerTask(task, FakeMoacall::ReplyText(code, "SUCCESS", body));
    }
    // Every fee member starts as the string "0", so a case that changes or removes one member
    // shows that member's effect on the parse alone.
    static Json::Value FeeBody() {
        Json::Value body(Json::objectValue);
        for (const char* name :
             {"res_moacall_code", "res_store_deposit", "res_charge_info", "res_pickup_limit",
              "res_fee_method", "res_delivery_distance", "res_delivery_fee", "res_manage_fee",
              "res_extra_addr", "res_extra_distance", "res_extra_price", "res_extra_rain",
              "res_extra_snow", "res_extra_freeze", "res_extra_weekend", "res_extra_holiday",
              "res_extra_night"})
            body[name] = "0";
        return body;
    }
    // A complete store entry. Tests remove one member from it, or mix non-object elements in
    // beside it, to see which entries a search keeps.
    static Json::Value Store(const std::string& code, const std::string& name) {
        Json::Value store(Json::objectValue);
        store["arr_moacall_code"] = code;
        store["arr_branch_name"] = "강남지사";
        store["arr_biz_num"] = "2208112345";
        store["arr_owner_name"] = "김분식";
        store["arr_store_name"] = name;
        store["arr_store_addr"] = "역삼동 823";
        store["arr_store_phone"] = "02-555-0101";
        store["arr_store_mobile"] = "010-5555-0101";
        return store;
    }
    // Only requests on the status store's /moacall_cb path count here. Registration, status search
    // and withdrawal all go to that path.
    std::vector<FakeDeliveryStatusServer::Request> StatusTasks() const {
        return statusServer.Requests("/moacall_cb");
    }

    // The fixture's CA issues a certificate for the geocoder host name, and the fake peer serves
    // it with its key.
    TestCa::Issued kakaoCert = ca.IssueServer("kakao", {"dapi.kakao.com"});
    FakePeer kakao{{true, kakaoCert.certFile, kakaoCert.keyFile}};
    FakeMoacall moacall;
};

TEST_F(MoacallTest, PickupChoicesRunInFiveMinuteStepsFromTheLimit) {
    // Ten choices, each five minutes after the one before, starting at the limit: a limit of 10
    // gives 10 through 55.
    EXPECT_EQ(MoacallPickupChoices("10"), "10,15,20,25,30,35,40,45,50,55");
    // An empty limit starts the list at 0.
    EXPECT_EQ(MoacallPickupChoices(""), "0,5,10,15,20,25,30,35,40,45");
    // The leading blank and the trailing unit are dropped, so " 7분" reads as 7.
    EXPECT_EQ(MoacallPickupChoices(" 7분"), "7,12,17,22,27,32,37,42,47,52");
    // A negative limit is kept as it is, not raised to 0.
    EXPECT_EQ(MoacallPickupChoices("-5"), "-5,0,5,10,15,20,25,30,35,40");
    // 35791349 is the largest limit that passes: its last choice, 35791394, times 60 is
    // 2147483640, which is still within INT_MAX (2147483647).
    EXPECT_EQ(MoacallPickupChoices("35791349").substr(80), ",35791394");
    // A choice whose seconds lie beyond int is no choice (a submit may send it in seconds): the
    // reply it came in is a failed read.
    EXPECT_THROW(MoacallPickupChoices("35791350"), dispatch::PeerNumberError);
    // 35791350 fails because its last choice, 35791395, is 2147483700 in seconds. 2147483603 fits
    // in int itself, but its last choice, 2147483648, is already past INT_MAX in minutes.
    EXPECT_THROW(MoacallPickupChoices("2147483603"), dispatch::PeerNumberError);
    // A limit beyond int fails outright.
    EXPECT_THROW(MoacallPickupChoices("99999999999"), dispatch::PeerNumberError);
}

// On success the fake's default ORDER_FEE reply is read into the request's res_ members, and its
// limit of 10 becomes the pickup choices.
TEST_F(MoacallTest, FeeCheckSendsItsSpacedEnvelopeAndReadsEveryFeeMember) {
    MoacallFeeRequest m = Fee();
    AgencyResultText result;
    ASSERT_EQ(MoacallDeliveryFeeCheck(m, result), 0);

    ASSERT_EQ(moacall.Requests().size(), 1u);
    const RecordedRequest request = moacall.Requests()[0].request;
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/zentoba");
    // The Host header carries the relay endpoint's host with port 48088.
    EXPECT_EQ(request.Header("Host"), GetEndpointHost("moacall_relay") + ":48088");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    // The fee envelope puts a blank after each colon, unlike the tight envelopes of the order
    // tasks. The text is compared exactly, so any change of spacing fails here.
    EXPECT_EQ(request.body,
              R"({"header": {"partner_code": "I|MOAZENT","task_code": "ORDER_FEE"},"body": {)"
              R"("req_moacall_code": "M-77","req_order_addr1": "서울 강남구 역삼동 823",)"
              R"("req_order_addr2": "101동","req_order_addr3": "1203호",)"
              R"("req_order_addr_convert": "서울 강남구 테헤란로 152 101동",)"
              R"("req_order_lat": "37.5012","req_order_lng": "127.0366",)"
              R"("req_order_amount": "21000"}})");
    EXPECT_EQ(result.code, "0000");
    EXPECT_EQ(result.message, "SUCCESS");
    EXPECT_EQ(m.res_moacall_code, "M-77");
    EXPECT_EQ(m.res_store_deposit, "50000");
    EXPECT_EQ(m.res_charge_info, "기본요금");
    // pickup_choices is no reply member: it is built from the reply's limit, which is 10 here.
    EXPECT_EQ(m.pickup_choices, "10,15,20,25,30,35,40,45,50,55");
    EXPECT_EQ(m.res_fee_method, "1");
    EXPECT_EQ(m.res_delivery_distance, "1.5");
    EXPECT_EQ(m.res_delivery_fee, "4000");
    EXPECT_EQ(m.res_manage_fee, "200");
    EXPECT_EQ(m.res_extra_distance, "500");
    EXPECT_EQ(m.res_extra_night, "0");
    EXPECT_FALSE(Logged("[SEND]"));  // a success logs nothing
}

TEST_F(MoacallTest, FeeAmountsAreReadWholeAndEveryMemberMustBeAString) {
    struct Case {
        const char* name;
        const char* member;
        Json::Value value;
        int result;
        const char* fee;
    };
    // Commas are dropped and a decimal part is cut off, so "4,000" and "4000.5" both give 4000.
    // "4,00", an amount with a unit, a JSON number or a missing member each fail the whole read
    // with -1.
    const Case cases[] = {
        {"commas", "res_delivery_fee", "4,000", 0, "4000"},
        {"a decimal part", "res_delivery_fee", "4000.5", 0, "4000"},
        {"no amount", "res_delivery_fee", "4,00", -1, ""},
        {"an amount with its unit", "res_extra_night", "500원", -1, "0"},
        {"a number", "res_delivery_fee", 4000, -1, ""},
        {"the limit as a number", "res_pickup_limit", 10, -1, ""},
        {"no limit", "res_pickup_limit", Json::Value(), -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value body = FeeBody();
        body["res_moacall_code"] = "M-77";
        if (c.value.isNull())
            body.removeMember(c.member);
        else
            body[c.member] = c.value;
        AnswerTask("ORDER_FEE", "0000", body);
        MoacallFeeRequest m = Fee();
        AgencyResultText result;
        EXPECT_EQ(MoacallDeliveryFeeCheck(m, result), c.result);
        // For the amount with its unit the fee is "0", because res_delivery_fee is read before
        // res_extra_night fails. A failure at res_delivery_fee or res_pickup_limit leaves the fee
        // empty.
        EXPECT_EQ(m.res_delivery_fee, c.fee);
        // What was read before the failure stays.
        EXPECT_EQ(m.res_moacall_code, "M-77");
        if (c.result != 0) {
            // A failed read keeps the relay's code in the pair and replaces the message with the
            // parse text.
            EXPECT_EQ(result.code, "0000");
            EXPECT_EQ(result.message, "Parsing DeliveryFeeCheck fail.");
        }
    }
    // A failed read logs the parse text at error level, followed by the sent text tagged [SEND] at
    // ERROR. A successful read logs neither.
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryFeeCheck fail."));
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 [SEND]{\"header\": {\"partner_code\""));
}

TEST_F(MoacallTest, FeeCheckFailures) {
    struct Case {
        const char* name;
        FakeReply answer;
        int result;
        AgencyResultText pair;
        const char* pickup;
    };
    Json::Value body = FeeBody();
    // A limit of 15 shows through pickup_choices whether the body was read at all.
    body["res_pickup_limit"] = "15";
    const Case cases[] = {
        // A refusal: its code and message, the body unread.
        {"refused",
         FakeReply::Json(FakeMoacall::ReplyText("0012", "영업시간 아님", body)),
         12,
         {"0012", "영업시간 아님"},
         ""},
        {"HTTP 500", FakeReply::Json("", 500), 500, {"500", "Internal Server Error"}, ""},
        {"empty", FakeReply::Json(""), -1, {"before", "Parsing DeliveryFeeCheck fail."}, ""},
        {"HTML",
         FakeReply::Json("<html>점검</html>"),
         -1,
         {"before", "Parsing DeliveryFeeCheck fail."},
         ""},
        {"the code as a number",
         FakeReply::Json(R"({"header":{"result_code":0,"result_message":"OK"}})"),
         -1,
         {"before", "Parsing DeliveryFeeCheck fail."},
         ""},
        {"a header that is text",
         FakeReply::Json(R"({"header":"0000"})"),
         -1,
         {"before", "Parsing DeliveryFeeCheck fail."},
         ""},
        // Without a header the body is read all the same; "OK" counts as 0.
        {"no header",
         FakeReply::Json(R"({"body":)" + WriteJsonLine(body) + "}"),
         0,
         {"before", "untouched"},
         "15,20,25,30,35,40,45,50,55,60"},
        {"a code that is no number",
         FakeReply::Json(FakeMoacall::ReplyText("OK", "fine", body)),
         0,
         {"OK", "fine"},
         "15,20,25,30,35,40,45,50,55,60"},
        {"no body",
         FakeReply::Json(FakeMoacall::ReplyText("0000", "SUCCESS")),
         0,
         {"0000", "SUCCESS"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moacall.Peer().Enqueue(c.answer);
        MoacallFeeRequest m = Fee();
        // The pair starts with known text so each case shows what was overwritten. Unreadable
        // replies replace only the message, and a reply without a header replaces neither member.
        // A refusal turns "0012" into the result 12, and an HTTP error returns its status with the
        // reason phrase.
        AgencyResultText result{"before", "untouched"};
        EXPECT_EQ(MoacallDeliveryFeeCheck(m, result), c.result);
        EXPECT_EQ(result.code, c.pair.code);
        EXPECT_EQ(result.message, c.pair.message);
        EXPECT_EQ(m.pickup_choices, c.pickup);
    }
    // The page shows as its length and status.
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 [RECV]" + PageOutline("<html>점검</html>") + "\n"));
}

TEST_F(MoacallTest, SubmitGeocodesTheAddressAndSendsItsParts) {
    MoacallDeliveryRequest r = Order();
    std::string requestText;
    AgencyResultText result;
    ASSERT_EQ(MoacallDeliverySubmit(r, requestText, result), 0) << Log();

    // The jibun address was looked up at Kakao.
    ASSERT_EQ(kakao.RequestCount(), 1u);
    // The query is the jibun address with its blanks sent as '+'.
    EXPECT_EQ(kakao.LastRequest().Query("query"), "서울+강남구+역삼동+823");
    // The parts come from the geocoder document, not from the order. addr1 joins region_1 and
    // region_2 (서울 강남구), addr2 joins region_3 and the lot number (역삼동 823), addr3 joins the two
    // details with one blank, and the convert member joins road name, building number and building
    // name.
    const std::string sent =
        R"({"header":{"partner_code":"I|MOAZENT","task_code":"ORDER_SUBMIT"},"body":{)"
        R"("req_moacall_code":"M-77","req_order_code":"261212103000123",)"
        R"("req_order_addr1":"서울 강남구","req_order_addr2":"역삼동 823",)"
        R"("req_order_addr3":"101동 1203호",)"
        R"("req_order_addr_convert":"테헤란로 152 강남파이낸스센터",)"
        R"("req_order_lat":"37.5012","req_order_lng":"127.0366",)"
        R"("req_order_phone":"010-1234-5678","req_order_memo":"문 앞 \"벨\"",)"
        R"("req_order_amount":"21000","req_pay_method":"3","req_pickup_time":"20"}})";
    const FakeMoacall::Request request = moacall.Requests().back();
    EXPECT_EQ(request.taskCode, "ORDER_SUBMIT");
    EXPECT_EQ(request.request.body, sent);
    EXPECT_EQ(request.Member("req_order_memo"), "문 앞 \"벨\"");
    // requestText receives the same text the relay received.
    EXPECT_EQ(requestText, sent);
    EXPECT_EQ(result.code, "0000");
    EXPECT_TRUE(LoggedLine('d', "Start Submit order to moacall."));
    EXPECT_TRUE(LoggedLine('d', "End Submit order to moacall."));
    // The relay's own registration is the dispatcher's next call, not the submit's.
    EXPECT_TRUE(StatusTasks().empty());
}

TEST_F(MoacallTest, TheRoadAddressGoesOnlyWithItsRoadName) {
    struct Case {
        const char* road;
        bool sent;
        const char* convert;
    };
    // A road part is sent only when road_name is non-empty. An empty building number leaves the
    // road name alone, and a sub number joins with a dash, so 152 and 3 give 152-3.
    const Case cases[] = {
        {R"({"road_name":"","main_building_no":"152"})", false, ""},
        {"null", false, ""},
        {R"({"road_name":"테헤란로","main_building_no":"","sub_building_no":""})", true,
         "테헤란로"},
        {R"({"road_name":"테헤란로","main_building_no":"152","sub_building_no":"3"})", true,
         "테헤란로 152-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        Road(c.road);
        MoacallDeliveryRequest r = Order();
        // With detail2 empty, addr3 must be detail1 alone, without a blank appended.
        r.jibun_addr_detail2 = "";
        std::string requestText;
        AgencyResultText result;
        ASSERT_EQ(MoacallDeliverySubmit(r, requestText, result), 0);
        const FakeMoacall::Request request = moacall.Requests().back();
        EXPECT_EQ(request.Body().isMember("req_order_addr_convert"), c.sent);
        EXPECT_EQ(request.Member("req_order_addr_convert"), c.convert);
        EXPECT_EQ(request.Member("req_order_addr3"), "101동");  // no trailing blank
    }
}

// Nothing is sent: -2, so that the delivery is put back, and a pair that says why, never an
// empty one.
TEST_F(MoacallTest, AnAddressTheGeocoderCannotReadIsNotSent) {
    const std::string notSent = "주소 검색에 실패해 배달 요청을 보내지 않았습니다.";
    struct Case {
        const char* name;
        FakeReply answer;
        const char* code;
    };
    // No documents or a failed search give -002, and a document whose address is not an object
    // gives -001. All three cases carry the same message.
    const Case cases[] = {
        {"no documents", FakeReply::Json(R"({"meta":{"total_count":0}})"), "-002"},
        {"a failed search", FakeReply::Json("", 500), "-002"},
        {"an unreadable document", FakeReply::Json(R"({"documents":[{"address":"x"}]})"), "-001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kakao.Enqueue(c.answer);
        MoacallDeliveryRequest r = Order();
        std::string requestText = "untouched";
        AgencyResultText result{"before", "untouched"};
        EXPECT_EQ(MoacallDeliverySubmit(r, requestText, result), -2);
        // requestText keeps its old value because no relay text was built.
        EXPECT_EQ(requestText, "untouched");
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, notSent);
    }
    // No case reached the relay.
    EXPECT_TRUE(moacall.Requests().empty());
    // The pair of a task that sent nothing.
    EXPECT_TRUE(LoggedLine('e', "[SEND]"));
    EXPECT_TRUE(LoggedLine('e', "[RECV]"));
    // An empty address is not even looked up.
    MoacallDeliveryRequest r = Order();
    r.jibun_addr = "";
    const std::size_t searches = kakao.RequestCount();
    std::string requestText;
    AgencyResultText result;
    // Modify refuses an empty address the same way: it returns -2 and adds no search.
    EXPECT_EQ(MoacallDeliveryModify(r, requestText, result), -2);
    EXPECT_EQ(kakao.RequestCount(), searches);

    // The search's server is not reached: the box says so.
    kakao.Stop();
    r = Order();
    EXPECT_EQ(MoacallDeliverySubmit(r, requestText, result), -2);
    // A search server that cannot be reached has its own code and message, distinct from a search
    // that answered badly.
    EXPECT_EQ(result.code, "12029");
    EXPECT_EQ(result.message, "주소 검색 서버에 연결하지 못해 배달 요청을 보내지 않았습니다.");
    EXPECT_TRUE(moacall.Requests().empty());
}

TEST_F(MoacallTest, AnOrderTaskTheRelayDidNotAnswerIsNoSuccess) {
    struct Case {
        const char* name;
        FakeReply answer;
        int result;
        AgencyResultText pair;
    };
    // "%s" marks the cases whose message must be the task's own parse text. Their code is not
    // checked.
    const Case cases[] = {
        {"empty", FakeReply::Json(""), -1, {"", "%s"}},
        {"HTML", FakeReply::Json("<html>502</html>"), -1, {"", "%s"}},
        {"cut off", FakeReply::Json(R"({"header":{"result_code":"00)"), -1, {"", "%s"}},
        {"no header", FakeReply::Json(R"({"body":{}})"), -1, {"", "%s"}},
        {"no message", FakeReply::Json(R"({"header":{"result_code":"0000"}})"), -1, {"", "%s"}},
        {"the code as a number",
         FakeReply::Json(R"({"header":{"result_code":0,"result_message":"OK"}})"),
         -1,
         {"", "%s"}},
        {"refused",
         FakeReply::Json(FakeMoacall::ReplyText("0021", "중복 주문")),
         21,
         {"0021", "중복 주문"}},
        {"HTTP 404", FakeReply::Json("", 404), 401, {"404", "Not Found"}},
        {"a code that is no number",
         FakeReply::Json(FakeMoacall::ReplyText("OK", "접수")),
         0,
         {"OK", "접수"}},
    };
    // Each task has its own parse-failure text, and the cancel's text lacks the word Result.
    struct Task {
        const char* name;
        const char* parseText;
    };
    // Every case runs for all three order tasks, and each enqueued answer serves the single
    // request its task sends.
    for (const Task& task : {Task{"ORDER_SUBMIT", "Parsing DeliverySubmit Result fail."},
                             Task{"ORDER_MODIFY", "Parsing DeliveryModify Result fail."},
                             Task{"ORDER_CANCEL", "Parsing DeliveryCancel fail."}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(task.name) + " " + c.name);
            moacall.Peer().Enqueue(c.answer);
            AgencyResultText result;
            std::string requestText;
            int got;
            // Cancel takes no requestText, so the check on requestText below skips it.
            if (std::string(task.name) == "ORDER_CANCEL") {
                MoacallCancelRequest r{"M-77", "261212103000123"};
                got = MoacallDeliveryCancel(r, result);
            } else {
                MoacallDeliveryRequest r = Order();
                got = task.name == std::string("ORDER_SUBMIT")
                          ? MoacallDeliverySubmit(r, requestText, result)
                          : MoacallDeliveryModify(r, requestText, result);
            }
            EXPECT_EQ(got, c.result);
            EXPECT_EQ(moacall.Requests().back().taskCode, task.name);
            EXPECT_EQ(result.message,
                      c.pair.message == std::string("%s") ? task.parseText : c.pair.message);
            if (c.pair.message != std::string("%s")) {
                EXPECT_EQ(result.code, c.pair.code);
            }
            if (std::string(task.name) != "ORDER_CANCEL") {
                // requestText is filled exactly when the call returns 0.
                EXPECT_EQ(requestText.empty(), c.result != 0);
            }
        }
        EXPECT_TRUE(LoggedLine('e', task.parseText));
    }
    EXPECT_TRUE(LoggedLine('d', "Start Modify order to moacall."));
    EXPECT_TRUE(LoggedLine('d', "Start Cancel order to moacall."));
    EXPECT_TRUE(LoggedLine('d', "End Cancel order to moacall."));
    // An unreadable page is logged as its outline, not as its text.
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 [RECV]" + PageOutline("<html>502</html>") + "\n"));
    // The customer's phone and memo never reach the log.
    EXPECT_EQ(Log().find("010-1234-5678"), std::string::npos);
    EXPECT_EQ(Log().find("문 앞"), std::string::npos);
}

TEST_F(MoacallTest, CancelNamesTheDeliveryInTheTightEnvelope) {
    MoacallCancelRequest r{"M-77", "261212103000123"};
    AgencyResultText result;
    ASSERT_EQ(MoacallDeliveryCancel(r, result), 0);
    // The cancel body names only the store's link code and the delivery code, in the tight
    // envelope.
    EXPECT_EQ(moacall.Requests().back().request.body,
              R"({"header":{"partner_code":"I|MOAZENT","task_code":"ORDER_CANCEL"},"body":{)"
              R"("req_moacall_code":"M-77","req_order_code":"261212103000123"}})");
}

TEST_F(MoacallTest, TheStatusStoreFollowsTheDeliveryFromRegistrationToWithdrawal) {
    MoacallDeliveryRequest order = Order();
    AgencyResultText result;
    // Registering with the status store is a call of its own, separate from the submit, and it
    // sends only the two codes.
    ASSERT_EQ(MoacallStatusSubmit(order, result), 0);
    ASSERT_EQ(StatusTasks().size(), 1u);
    const RecordedRequest registration = StatusTasks()[0].request;
    EXPECT_EQ(registration.method, "POST");
    EXPECT_EQ(registration.Header("Host"), GetEndpointHost("delivery_status") + ":48088");
    EXPECT_EQ(registration.body,
              R"({"header":{"partner_code":"I|MOAZENT","task_code":"DELIVERY_STATUS_SUBMIT"},)"
              R"("body":{"req_moacall_code":"M-77","req_order_code":"261212103000123"}})");

    // The agency reported a pickup by card.
    FakeDeliveryStatusServer::Delivery picked;
    picked.stateCode = "3";
    picked.paymentType = "2";
    picked.amount = "21000";
    picked.riderName = "(NULL)";
    picked.riderTel = "010-9999-0000";
    picked.statusDate = "2026-12-12 10:29:00";
    statusServer.SetDelivery("M-77", "261212103000123", picked);
    MoacallStatusRequest status;
    status.link_code = "M-77";
    status.dlvy_code = "261212103000123";
    ASSERT_EQ(MoacallDeliveryStatusSearch(status, result), 0);
    EXPECT_EQ(StatusTasks().back().request.body,
              R"({"header":{"partner_code":"I|MOAZENT","task_code":"DELIVERY_STATUS_CB"},)"
              R"("body":{"req_moacall_code":"M-77","req_order_code":"261212103000123"}})");
    EXPECT_EQ(status.answered_store_code, "M-77");
    EXPECT_EQ(status.answered_dlvy_code, "261212103000123");
    // The fake holds the state and amount as text, and the record reads them as ints: "3" gives 3
    // and "21000" gives 21000.
    EXPECT_EQ(status.delivery_status, 3);
    EXPECT_EQ(status.status_date, "2026-12-12 10:29:00");
    // The rider name "(NULL)" is read back as an empty name.
    EXPECT_EQ(status.rider_name, "");
    EXPECT_EQ(status.rider_phone, "010-9999-0000");
    EXPECT_EQ(status.order_amount, 21000);
    EXPECT_EQ(status.pay_method, "2");
    EXPECT_EQ(status.store_code, "M-77");
    EXPECT_TRUE(LoggedLine('d', "Start get Delivery Status from cb."));
    EXPECT_TRUE(LoggedLine('d', "End get Delivery Status from cb."));

    MoacallCancelRequest cancel{"M-77", "261212103000123"};
    ASSERT_EQ(MoacallStatusCancel(cancel, result), 0);
    EXPECT_NE(StatusTasks().back().request.body.find("DELIVERY_STATUS_CANCEL"), std::string::npos);
    MoacallStatusRequest gone;
    gone.link_code = "M-77";
    gone.dlvy_code = "261212103000123";
    // After withdrawal the search returns 1001 as its result, with the pair 1001 and NOT_FOUND.
    EXPECT_EQ(MoacallDeliveryStatusSearch(gone, result), 1001);
    EXPECT_EQ(result.code, "1001");
    EXPECT_EQ(result.message, "NOT_FOUND");
}

TEST_F(MoacallTest, StatusStoreRepliesThatCannotBeReadFailWithMinusTwo) {
    struct Case {
        const char* name;
        FakeReply answer;
        int searchResult;
        int registrationResult;  // the registration reads the header alone
    };
    // A body member of the wrong type fails the search's body read but not registration or
    // withdrawal, which read only the header.
    const Case cases[] = {
        {"empty", FakeReply::Json(""), -2, -2},
        {"HTML", FakeReply::Json("<html></html>"), -2, -2},
        {"no message", FakeReply::Json(R"({"header":{"result_code":"0000"}})"), -2, -2},
        {"a member of another type",
         FakeReply::Json(R"({"header":{"result_code":"0000","result_message":"OK"},)"
                         R"("body":{"req_moacall_code":"M-77","req_order_code":3}})"),
         -2, 0},
        // A header alone, or nothing that speaks at all, is a success that fills nothing.
        {"no body", FakeReply::Json(FakeMoacall::ReplyText("0000", "OK")), 0, 0},
        {"no header", FakeReply::Json("{}"), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statusServer.Peer().Enqueue(c.answer);
        MoacallStatusRequest status;
        status.link_code = "M-77";
        status.dlvy_code = "261212103000123";
        AgencyResultText result;
        EXPECT_EQ(MoacallDeliveryStatusSearch(status, result), c.searchResult);
        // The record's numbers start at 0 and stay so without a body.
        EXPECT_EQ(status.delivery_status, 0);
        EXPECT_EQ(status.order_amount, 0);
        if (c.searchResult != 0) {
            EXPECT_EQ(result.message, "Parsing DeliveryCancelCB fail.");
        }
        // Each call uses up one enqueued answer, so the same answer is enqueued again before the
        // registration and again before the withdrawal.
        statusServer.Peer().Enqueue(c.answer);
        MoacallDeliveryRequest order = Order();
        EXPECT_EQ(MoacallStatusSubmit(order, result), c.registrationResult);
        statusServer.Peer().Enqueue(c.answer);
        MoacallCancelRequest cancel{"M-77", "261212103000123"};
        EXPECT_EQ(MoacallStatusCancel(cancel, result), c.registrationResult);
    }
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryCancelCB fail."));
    // None of these replies leads to the end line, not even those that return 0.
    EXPECT_EQ(Log().find("End get Delivery Status from cb."), std::string::npos);
}

TEST_F(MoacallTest, StoreSearchSendsItsOwnBlanksAndKeepsEveryStore) {
    Json::Value body(Json::objectValue);
    body["res_moacall_store"].append(Store("MC-2", "분식나라 역삼점"));
    // Elements that are not objects are skipped without failing the search.
    body["res_moacall_store"].append("a text");
    body["res_moacall_store"].append(7);
    body["res_moacall_store"].append(Store("MC-1", "분식나라"));
    body["res_moacall_store"].append(Store("MC-2", "분식나라 선릉점"));
    AnswerTask("STORE_SEARCH", "0000", body);
    CandidateList<StoreSearchRecord> rows;
    AgencyResultText result;
    ASSERT_EQ(MoacallStoreSearch("2208112345", rows, result), 0);

    // This envelope has its own spacing around colons and after the header, and the text is
    // checked exactly.
    EXPECT_EQ(moacall.Requests().back().request.body,
              R"({"header":{"partner_code":"I|MOAZENT", "task_code" : "STORE_SEARCH"}, )"
              R"("body" : {"req_biz_num":"2208112345"}})");
    // Three stores are kept, both MC-2 entries included: rows with the same code are not merged.
    ASSERT_EQ(rows.size(), 3u);
    // MC-1 comes first although it arrived second, and the two MC-2 stores keep the order they
    // arrived in.
    auto it = rows.begin();
    EXPECT_EQ(it->first, "MC-1");
    ++it;
    EXPECT_EQ(it->second.field[moacall_row::arr_store_name], "분식나라 역삼점");
    ++it;
    EXPECT_EQ(it->second.field[moacall_row::arr_store_name], "분식나라 선릉점");
    const StoreSearchRecord& row = rows.begin()->second;
    EXPECT_EQ(row.field[moacall_row::arr_moacall_code], "MC-1");
    EXPECT_EQ(row.field[moacall_row::arr_branch_name], "강남지사");
    EXPECT_EQ(row.field[moacall_row::arr_biz_num], "2208112345");
    EXPECT_EQ(row.field[moacall_row::arr_owner_name], "김분식");
    // Positions 5 and 9 stay empty for this reply.
    EXPECT_EQ(row.field[5], "");
    EXPECT_EQ(row.field[moacall_row::arr_store_addr], "역삼동 823");
    EXPECT_EQ(row.field[moacall_row::arr_store_phone], "02-555-0101");
    EXPECT_EQ(row.field[moacall_row::arr_store_mobile], "010-5555-0101");
    EXPECT_EQ(row.field[9], "");
    // Both texts at INFO after the exchange, the owner's name and business number and the
    // store's phones masked.
    EXPECT_TRUE(LoggedLine('i', R"([SEND]{"header":{"partner_code":"I|MOAZENT", )"
                                R"("task_code" : "STORE_SEARCH"}, "body" : )"
                                R"({"req_biz_num":"***"}})"))
        << Log();
    EXPECT_TRUE(Logged(R"("arr_store_phone":"***")"));
    for (const char* clear : {"2208112345", "김분식"})
        EXPECT_EQ(Log().find(clear), std::string::npos) << clear;

    // Stores under an object come in the order of their names.
    Json::Value keyed(Json::objectValue);
    keyed["res_moacall_store"]["b"] = Store("MC-9", "둘째");
    // Both entries share the code MC-9, so their order comes from the JSON object's member order,
    // in which key a precedes key b.
    keyed["res_moacall_store"]["a"] = Store("MC-9", "첫째");
    AnswerTask("STORE_SEARCH", "0000", keyed);
    rows.clear();
    ASSERT_EQ(MoacallStoreSearch("2208112345", rows, result), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.begin()->second.field[moacall_row::arr_store_name], "첫째");
}

TEST_F(MoacallTest, StoreSearchOutcomes) {
    Json::Value broken(Json::objectValue);
    broken["res_moacall_store"].append(Store("MC-1", "분식나라"));
    Json::Value noMobile = Store("MC-2", "둘째");
    noMobile.removeMember("arr_store_mobile");
    broken["res_moacall_store"].append(noMobile);
    broken["res_moacall_store"].append(Store("MC-3", "셋째"));
    Json::Value empty(Json::objectValue);
    empty["res_moacall_store"] = Json::Value(Json::arrayValue);
    struct Case {
        const char* name;
        FakeReply answer;
        int result;
        std::size_t rows;
        AgencyResultText pair;
        bool errorPair;
    };
    // A store missing a member fails the read with -1, but the stores read before it stay, one
    // here. A refusal returns its code's number and reads no store, even from a valid body.
    const Case cases[] = {
        {"a store without its mobile",
         FakeReply::Json(FakeMoacall::ReplyText("0000", "SUCCESS", broken)),
         -1,
         1,
         {"-001", "매장 검색 결과를 읽지 못했습니다."},
         true},
        {"no store",
         FakeReply::Json(FakeMoacall::ReplyText("0000", "SUCCESS", empty)),
         0,
         0,
         {"0000", "SUCCESS"},
         false},
        {"no body",
         FakeReply::Json(FakeMoacall::ReplyText("0000", "SUCCESS")),
         0,
         0,
         {"0000", "SUCCESS"},
         false},
        {"refused",
         FakeReply::Json(FakeMoacall::ReplyText("0040", "없는 사업자", broken)),
         40,
         0,
         {"0040", "없는 사업자"},
         false},
        {"HTTP 502", FakeReply::Json("", 502), 500, 0, {"502", "Bad Gateway"}, false},
        {"HTML",
         FakeReply::Json("<html/>"),
         -1,
         0,
         {"-001", "매장 검색 결과를 읽지 못했습니다."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moacall.Peer().Enqueue(c.answer);
        CandidateList<StoreSearchRecord> rows;
        AgencyResultText result{"before", "untouched"};
        // Notes whether an ERROR [SEND] line already exists before the call. The absence check
        // below means something only while none has been logged yet.
        const std::size_t errorPairs =
            Log().find("ERROR   2026-12-12 10:30:00 [SEND]") == std::string::npos ? 0 : 1;
        EXPECT_EQ(MoacallStoreSearch("2208112345", rows, result), c.result);
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(result.code, c.pair.code);
        EXPECT_EQ(result.message, c.pair.message);
        if (!c.errorPair && errorPairs == 0) {
            EXPECT_EQ(Log().find("ERROR   2026-12-12 10:30:00 [SEND]"), std::string::npos);
        }
    }
    EXPECT_TRUE(LoggedLine('e', "Parsing StoreSearch fail."));
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 [RECV]" + PageOutline("<html/>") + "\n"));
}

TEST_F(MoacallTest, StoreLinkTakesBackTheStoreCodeAsTheAgencyKeepsIt) {
    // The code is sent verbatim, leading Hangul letter included, and the code the reply returns
    // replaces it.
    std::string storeCode = "ㅂ7701";
    AgencyResultText result;
    Json::Value body(Json::objectValue);
    body["res_store_code"] = "B7701";
    AnswerTask("STORE_LINK", "0000", body);
    ASSERT_EQ(MoacallStoreLink(storeCode, "MC-1", result), 0);
    EXPECT_EQ(moacall.Requests().back().request.body,
              R"({"header":{"partner_code":"I|MOAZENT","task_code":"STORE_LINK"},"body":{)"
              R"("req_store_code":"ㅂ7701","req_moacall_code":"MC-1"}})");
    EXPECT_EQ(storeCode, "B7701");
    // A successful link logs neither text.
    EXPECT_FALSE(Logged("[SEND]"));

    // A refusal with a body still gives the code back.
    body["res_store_code"] = "";
    AnswerTask("STORE_LINK", FakeMoacall::ReplyText("0050", "이미 연동된 매장", body));
    EXPECT_EQ(MoacallStoreLink(storeCode, "MC-1", result), 50);
    // The empty returned code overwrites the old one even on a refusal, and the reply is logged at
    // ERROR.
    EXPECT_EQ(storeCode, "");
    EXPECT_EQ(result.code, "0050");
    EXPECT_EQ(result.message, "이미 연동된 매장");
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 [RECV]{\"body\""));

    // No body: the code as it was; a failed exchange leaves it too.
    storeCode = "B7701";
    AnswerTask("STORE_LINK", FakeMoacall::ReplyText("0000", "SUCCESS"));
    EXPECT_EQ(MoacallStoreLink(storeCode, "MC-1", result), 0);
    EXPECT_EQ(storeCode, "B7701");
    AnswerTask("STORE_LINK", "", 500);
    EXPECT_EQ(MoacallStoreLink(storeCode, "MC-1", result), 500);
    EXPECT_EQ(storeCode, "B7701");
    EXPECT_EQ(result.code, "500");
    // A numeric res_store_code fails the read with -1, and the parse text is logged at error
    // level.
    AnswerTask("STORE_LINK", R"({"header":{"result_code":"0000","result_message":"OK"},)"
                             R"("body":{"res_store_code":7701}})");
    EXPECT_EQ(MoacallStoreLink(storeCode, "MC-1", result), -1);
    EXPECT_TRUE(LoggedLine('e', "Parsing StoreLink fail."));
}

// The dispatchers and the store linking through the registry, as the main window installs it.
class MoacallDispatchTest : public MoacallTest {
  protected:
    // Installs a one-agency registry through the global pointer. The agency code is what the
    // AGENCY_CODE tag names, and the link code becomes req_moacall_code.
    void SetUp() override {
        auto info = std::make_unique<AgencyInfo>();
        info->agency_code = "모아콜역삼";
        info->agency_name = "모아콜";
        info->link_code = "M-77";
        agencies.emplace(info->agency_code, std::move(info));
        g_pAgencyMap = &agencies;
    }
    // Clears the global before the member map is destroyed, so no later test holds a pointer into
    // a freed map.
    void TearDown() override { g_pAgencyMap = nullptr; }
    AgencyMap agencies;
    BuiltAgencyClients clients;
};

TEST_F(MoacallDispatchTest, TheFeeCheckDispatcherTurnsTheFeeMembersIntoItsTags) {
    std::string reply;
    // The dispatcher reads the tagged request. It builds the relay's convert address from
    // ROAD_ADDR and ROAD_ADDR_DETAIL1 joined by a blank.
    ASSERT_EQ(DeliveryFeeCheck(reply,
                               "REQDL0004 <AGENCY_CODE>모아콜역삼</AGENCY_CODE><JIBUN_ADDR>서울 "
                               "강남구 역삼동 823</JIBUN_ADDR><JIBUN_ADDR_DETAIL1>101동"
                               "</JIBUN_ADDR_DETAIL1><ROAD_ADDR>서울 강남구 테헤란로 152"
                               "</ROAD_ADDR><ROAD_ADDR_DETAIL1>101동</ROAD_ADDR_DETAIL1><GPS_X>"
                               "127.0366</GPS_X><GPS_Y>37.5012</GPS_Y><ORDER_PRICE>21000"
                               "</ORDER_PRICE>"),
              0)
        << reply;
    EXPECT_EQ(moacall.Requests().back().Member("req_moacall_code"), "M-77");
    EXPECT_EQ(moacall.Requests().back().Member("req_order_addr_convert"),
              "서울 강남구 테헤란로 152 101동");
    // The fake's default fee reply, read in the fee-check test, has a fee of 4000, an extra
    // distance of 500 and a distance of 1.5. From it the tags are expected to read charge 3500,
    // surcharge 500 and distance 1500.
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3500");
    EXPECT_EQ(TaggedValue(reply, "DLVY_SURCHARGE"), "500");
    EXPECT_EQ(TaggedValue(reply, "MANAGE_FEE"), "200");
    EXPECT_EQ(TaggedValue(reply, "DISTANCE"), "1500");
    EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), "10,15,20,25,30,35,40,45,50,55");

    // The linking client is found by agency family, not through the registry set up above.
    auto linking = FindAgencyClient<MoacallStoreLinking>(AgencyFamily::Moacall);
    ASSERT_TRUE(linking);
    CandidateList<StoreSearchRecord> rows;
    AgencyResultText result;
    EXPECT_EQ(linking->StoreSearch("2208112345", rows, result), 0);
    // Exactly one row is expected under the key MC2208112345.
    EXPECT_EQ(rows.count("MC2208112345"), 1u);
}

}  // namespace

/*
 * Tests SaenggakdaeroDeliveryFeeCheck against a fake agency server and a fake Kakao address
 * search. The chain runs in this order: the distance service, then the address search, then the
 * charge, then the store's reception status. The fixture points both hosts at the fakes and gives
 * Kakao one default answer. Each test then replaces one service's answer, runs the check and
 * inspects four things: the requests in the order they were sent, the tagged reply, the fields the
 * check writes back into the request, and the log. Any failing step stops the chain, and the reply
 * then carries only code, message and agency.
 */
#include <gtest/gtest.h>

#include <string>

#include "agencies/saenggakdaero.h"
#include "agency_fixture.h"
#include "core/agency_endpoints.h"
#include "core/tagged_text.h"
#include "support/page_outline.h"

namespace {

// One Kakao document: a parcel in Yeoksam-dong, at a position of its own (the fee check sends
// the request's).
constexpr char kKakaoAnswer[] =
    R"({"documents":[{"address_name":"서울 강남구 역삼동 823","address":{"region_1depth_name":)"
    R"("서울","region_2depth_name":"강남구","region_3depth_name":"역삼동","mountain_yn":"N",)"
    R"("main_address_no":"823","sub_address_no":"","x":"127.1","y":"37.1"},"road_address":)"
    R"({"road_name":"테헤란로","main_building_no":"152","sub_building_no":""}}],)"
    R"("meta":{"total_count":1}})";

// The chain of the fee check: the agency's three services and the Kakao address search
// between the first two.
class SaenggakdaeroFeeCheckTest : public AgencyFixture {
  protected:
    SaenggakdaeroFeeCheckTest() {
        // Both redirections must be in place before any check runs. Without the Kakao entry, the
        // address search would leave the test for the real host on port 443.
        folder.SetSetting("network", "connect_to",
                          ConnectTo() + "," + kakao.ConnectTo(GetEndpointHost("kakao_local"), 443));
        // The default document's x/y differ from the request's position, so the charge body can
        // show which position was sent.
        AnswerKakao(kKakaoAnswer);
    }
    void AnswerKakao(const std::string& text, int status = 200) {
        // The text and status are captured by value because the handler outlives this call. Each
        // call replaces the answer for every later Kakao request.
        kakao.SetDefault([=](const RecordedRequest&) { return FakeReply::Json(text, status); });
    }
    void Answer(const char* service, const std::string& text, int status = 200) {
        saenggakdaero.OnService(service, [=](const FakeSaenggakdaero::Request&) {
            return FakeReply::Json(text, status);
        });
    }
    // Only the envelope's opening is built, ending at "body": so callers append the body object
    // and the closing brace. The trace number comes from Stamp(), so this matches only when
    // Stamp() agrees with what the check sent.
    static std::string Envelope(const char* service) {
        return R"({"header": {"FORMAT": "JSON","KEY": ")" +
               GetSetting("keys", "saenggakdaero_key") + R"(","TRACE_NO": ")" + Stamp() +
               R"(","SERVICE_CODE": ")" + service + R"("},"body": )";
    }
    // The reply always carries code 0000, so only the three reception fields vary between cases.
    static std::string Receipt(const std::string& delay, const std::string& times,
                               const std::string& state) {
        Json::Value body;
        body["NEW_CENTER_ACCEPT_DELAY_TIME"] = delay;
        body["NEW_ACCEPT_STATE_TIME"] = times;
        body["NEW_ACCEPT_STATE"] = state;
        return FakeSaenggakdaero::ReplyText("0000", "접수 가능", body);
    }
    // The destination's position is deliberately unlike the Kakao document's (127.1, 37.1). The
    // charge request is expected to carry these values.
    static FeeRequest Fee() {
        FeeRequest f;
        f.link_code = "SG-1";
        f.agency_code = "생각대로";
        f.jibun_addr = "서울 강남구 역삼동 823";
        f.jibun_addr_detail1 = "101동";
        f.road_addr = "서울 강남구 테헤란로 152";
        f.gps_x = "127.0366";
        f.gps_y = "37.5012";
        f.order_price = 21000;
        return f;
    }
    // gps_lan is sent as in_START_LON and gps_lat as in_START_LAT, as the first expected body
    // shows.
    static AgencyInfo Store() {
        AgencyInfo a;
        a.agency_code = a.agency_name = "생각대로";
        a.link_code = "SG-1";
        a.gps_lan = "127.0364";
        a.gps_lat = "37.5006";
        return a;
    }
    // Builds a fresh request on every call, since the check writes distance and reception_status
    // back into it.
    int Check(std::string& reply) {
        FeeRequest f = Fee();
        return SaenggakdaeroDeliveryFeeCheck(f, Store(), reply);
    }
    // Service codes in the order the fake received them. Tests that loop clear the recorded
    // requests first, so only the current case shows.
    std::vector<std::string> Services() const {
        std::vector<std::string> services;
        for (const auto& r : saenggakdaero.Requests()) services.push_back(r.serviceCode);
        return services;
    }

    // A server certificate from the fixture's CA for the Kakao host name, so the check's TLS
    // connection to the fake can succeed.
    TestCa::Issued kakaoCert = ca.IssueServer("kakao", {GetEndpointHost("kakao_local")});
    FakePeer kakao{{true, kakaoCert.certFile, kakaoCert.keyFile}};
};

TEST_F(SaenggakdaeroFeeCheckTest, DistanceGeocodeChargeAndReceptionInTurn) {
    FeeRequest f = Fee();
    std::string reply;
    ASSERT_EQ(SaenggakdaeroDeliveryFeeCheck(f, Store(), reply), 0) << reply << Log();

    const auto sent = saenggakdaero.Requests();
    // Exactly three agency requests. The Kakao search is counted separately below.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].request.body,
              Envelope("API_DVRY_NAVI_DIST") +
                  R"({"in_SHOP_CODE": "SG-1","in_START_LON": "127.0364","in_START_LAT": )"
                  R"("37.5006","in_DEST_LON": "127.0366","in_DEST_LAT": "37.5012"}})");
    // The charge: the distances as the first service wrote them, the parts from the address
    // search, the position from the request.
    EXPECT_EQ(sent[1].request.body,
              Envelope("API_DVRY_DIST_AMT") +
                  R"({"in_APP_COM_GBN": "VP01","in_SHOP_CODE": "SG-1","in_DIST": "1500",)"
                  R"("in_DIST_NAVI": "2150","in_SIDO": "서울","in_GUNGU": "강남구","in_DONG": )"
                  R"("역삼동","in_ROAD_DONG": "테헤란로","in_JIBUN": "823","in_DEST_LON": )"
                  R"("127.0366","in_DEST_LAT": "37.5012"}})");
    EXPECT_EQ(sent[2].request.body, Envelope("API_DVRY_SHOP_RECEIPT_STATUS") +
                                        R"({"in_APP_COM_GBN": "VP01","in_SHOP_CODE": "SG-1"}})");
    ASSERT_EQ(kakao.RequestCount(), 1u);
    // The jibun address goes out as the query with its words joined by '+'.
    EXPECT_EQ(kakao.LastRequest().Query("query"), "서울+강남구+역삼동+823");

    // DISTANCE is the straight line; the management fee is always empty.
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>생각대로"
              "</AGENCY_CODE><DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>500</DLVY_SURCHARGE>"
              "<MANAGE_FEE></MANAGE_FEE><PICKUP_MIN_TIME>15,25,35</PICKUP_MIN_TIME>"
              "<RECEPTION_STATUS>0</RECEPTION_STATUS><DISTANCE>1500</DISTANCE>");
    // The straight-line distance (1500) is written back, not the route distance (2150).
    EXPECT_EQ(f.distance, 1500);
    EXPECT_EQ(f.reception_status, 0);
    // The result line, then the last exchange's texts, at DEBUG.
    const std::string log = Log();
    // The result line at DEBUG. The following search starts from this position, so the masked send
    // line must come after it.
    const std::size_t line = log.find("DEBUG   2026-12-12 10:30:00 DeliveryFeeCheck[0]: ***");
    ASSERT_NE(line, std::string::npos) << log;
    // The full envelope, with the real key, must appear nowhere in the log.
    EXPECT_EQ(
        log.find("DEBUG   2026-12-12 10:30:00 [SEND]" + Envelope("API_DVRY_SHOP_RECEIPT_STATUS")),
        std::string::npos);  // the key is masked
    EXPECT_NE(log.find(R"(DEBUG   2026-12-12 10:30:00 [SEND]{"header": {"FORMAT": "JSON","KEY": )"
                       R"("***")",
                       line),
              std::string::npos);
}

TEST_F(SaenggakdaeroFeeCheckTest, PickupTimesAndReceptionOfTheStore) {
    struct Case {
        const char* delay;
        const char* times;
        const char* state;
        const char* pickup;
        const char* reception;
    };
    // Worked cases: the delay is added to each time, 5 + "10,20,30" giving "15,25,35". Empty items
    // are dropped ("10,,20 " gives "10,20"), a non-number item counts as 0 ("10 x 20" gives
    // "10,0,20"), and a non-number delay adds nothing. The sum stops at 2147483647 in both
    // directions. The four states map to 0–3; any other text, including "접수 원활" with a space,
    // gives an empty status.
    const Case cases[] = {
        {"5", "10,20,30", "접수원활", "15,25,35", "0"},
        {"5", "10, 20", "접수혼잡", "15,25", "1"},
        {"5", "", "매우혼잡", "", "2"},
        {"0", "10 x 20", "접수불가", "10,0,20", "3"},
        {"abc", "10,,20 ", "", "10,20", ""},
        {"-5", "10", "접수 원활", "5", ""},
        {"2147483600", "47, -2147483600", "접수원활", "2147483647,0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.times);
        // Replaces only the reception answer. The distance and charge keep their defaults across
        // cases.
        Answer("API_DVRY_SHOP_RECEIPT_STATUS", Receipt(c.delay, c.times, c.state));
        std::string reply;
        ASSERT_EQ(Check(reply), 0) << reply;
        EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), c.pickup);
        EXPECT_EQ(TaggedValue(reply, "RECEPTION_STATUS"), c.reception);
        EXPECT_EQ(TaggedValue(reply, "MANAGE_FEE"), "");
    }
}

// Sejong has no district level, so region_1 stands in for the empty region_2. mountain_yn "Y" puts
// 산 before the number, and a non-empty sub number is joined with '-', giving 산12-3. A null
// road_address leaves in_ROAD_DONG empty.
TEST_F(SaenggakdaeroFeeCheckTest, ACityWithoutDistrictsSendsItsNameForTheDistrict) {
    AnswerKakao(
        R"({"documents":[{"address":{"region_1depth_name":"세종특별자치시","region_2depth_name":)"
        R"("","region_3depth_name":"한솔동","mountain_yn":"Y","main_address_no":"12",)"
        R"("sub_address_no":"3"},"road_address":null}]})");
    std::string reply;
    ASSERT_EQ(Check(reply), 0) << reply;
    const auto charge = saenggakdaero.Requests("API_DVRY_DIST_AMT");
    ASSERT_EQ(charge.size(), 1u);
    EXPECT_EQ(charge[0].Member("in_SIDO"), "세종특별자치시");
    EXPECT_EQ(charge[0].Member("in_GUNGU"), "세종특별자치시");
    EXPECT_EQ(charge[0].Member("in_DONG"), "한솔동");
    EXPECT_EQ(charge[0].Member("in_ROAD_DONG"), "");
    EXPECT_EQ(charge[0].Member("in_JIBUN"), "산12-3");
}

TEST_F(SaenggakdaeroFeeCheckTest, AmountsAndRepliesWithoutHeaderOrBody) {
    Json::Value amounts;
    // Commas are stripped ("3,500" gives 3500) and spaces trimmed (" 0 " gives 0). A unit such as
    // 원 or a JSON number fails instead, as AFailingStepEndsTheChain shows.
    amounts["BASIC_AMT"] = "3,500";
    amounts["EXTRA_AMT"] = " 0 ";
    Answer("API_DVRY_DIST_AMT", FakeSaenggakdaero::ReplyText("0", "OK", amounts));
    std::string reply;
    ASSERT_EQ(Check(reply), 0);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3500");
    EXPECT_EQ(TaggedValue(reply, "DLVY_SURCHARGE"), "0");

    // A reply without header is accepted, one without body sets nothing: the chain goes on
    // with empty distances, and the fee is 0.
    Answer("API_DVRY_NAVI_DIST", R"({"body":{"DISTANCE":"900","LINEAL_DISTANCE":"700"}})");
    // The distance answer now stays replaced, so DISTANCE comes from LINEAL_DISTANCE (700) while
    // the bodiless charge leaves the fee at 0.
    Answer("API_DVRY_DIST_AMT", R"({"header":{"RES_CODE":"0000","RES_MSG":"OK"}})");
    ASSERT_EQ(Check(reply), 0) << reply;
    EXPECT_EQ(TaggedValue(reply, "DISTANCE"), "700");
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "0");
    // With no body in the first reply, DISTANCE reads 0 while in_DIST goes out empty.
    Answer("API_DVRY_NAVI_DIST", R"({"header":{"RES_CODE":"0000","RES_MSG":"OK"}})");
    ASSERT_EQ(Check(reply), 0) << reply;
    EXPECT_EQ(TaggedValue(reply, "DISTANCE"), "0");
    EXPECT_EQ(saenggakdaero.Requests("API_DVRY_DIST_AMT").back().Member("in_DIST"), "");
}

// Case table: when a reply is carried but cannot be parsed, the result is -1, printed as "-001". A
// refused code is returned as a number ("0100" gives 100). A reply that is not carried reports its
// HTTP status as the code. Services records how far the chain got before it stopped.
TEST_F(SaenggakdaeroFeeCheckTest, AFailingStepEndsTheChain) {
    Json::Value noStraightLine;
    noStraightLine["DISTANCE"] = "2150";
    Json::Value wrongAmount;
    wrongAmount["BASIC_AMT"] = "3,000원";
    wrongAmount["EXTRA_AMT"] = "0";
    Json::Value numberAmount;
    numberAmount["BASIC_AMT"] = 3000;
    numberAmount["EXTRA_AMT"] = "0";
    struct Case {
        const char* name;
        const char* service;
        std::string text;
        int status;
        int result;
        const char* code;
        const char* message;
        std::vector<std::string> services;  // those sent
        const char* extraLine;              // "" none
        // "***" where the agency's own message is masked in the failure line.
        const char* logged = nullptr;       // the failure line's text, when not the message
    };
    const std::vector<std::string> first = {"API_DVRY_NAVI_DIST"};
    const std::vector<std::string> two = {"API_DVRY_NAVI_DIST", "API_DVRY_DIST_AMT"};
    const std::vector<std::string> all = {"API_DVRY_NAVI_DIST", "API_DVRY_DIST_AMT",
                                          "API_DVRY_SHOP_RECEIPT_STATUS"};
    const Case cases[] = {
        {"no straight line", "API_DVRY_NAVI_DIST",
         FakeSaenggakdaero::ReplyText("0000", "OK", noStraightLine), 200, -1, "-001",
         "Parsing DeliveryFeeCheck1 fail.", first, "Parsing DeliveryFeeCheck1 fail."},
        {"first not carried", "API_DVRY_NAVI_DIST", "{}", 503, 503, "503", "", first,
         "INFO    2026-12-12 10:30:00 [FeeCheck] 1. {"},
        {"charge refused", "API_DVRY_DIST_AMT", FakeSaenggakdaero::ReplyText("0100", "요금 없음"),
         200, 100, "0100", "요금 없음", two, "", "***"},
        {"charge no amount", "API_DVRY_DIST_AMT",
         FakeSaenggakdaero::ReplyText("0000", "OK", wrongAmount), 200, -1, "-001",
         "Parsing DeliveryFeeCheck2 fail.", two, "Parsing DeliveryFeeCheck2 fail."},
        {"charge a number", "API_DVRY_DIST_AMT",
         FakeSaenggakdaero::ReplyText("0000", "OK", numberAmount), 200, -1, "-001",
         "Parsing DeliveryFeeCheck2 fail.", two, "Parsing DeliveryFeeCheck2 fail."},
        {"second html", "API_DVRY_DIST_AMT", "<html>busy</html>", 200, -1, "-001",
         "Parsing DeliveryFeeCheck2 fail.", two, "Parsing DeliveryFeeCheck2 fail."},
        {"third not carried", "API_DVRY_SHOP_RECEIPT_STATUS", "<html>Bad Gateway</html>", 502, 500,
         "502", "Bad Gateway", all, "INFO    2026-12-12 10:30:00 [FeeCheck] 3. {"},
        {"third refused", "API_DVRY_SHOP_RECEIPT_STATUS",
         FakeSaenggakdaero::ReplyText("0300", "영업 종료"), 200, 300, "0300", "영업 종료", all, "",
         "***"},
        {"third cut off", "API_DVRY_SHOP_RECEIPT_STATUS", R"({"header":{"RES_CODE":"0000")", 200,
         -1, "-001", "Parsing DeliveryFeeCheck3 fail.", all, "Parsing DeliveryFeeCheck3 fail."},
        {"third empty", "API_DVRY_SHOP_RECEIPT_STATUS", "", 200, -1, "-001",
         "Parsing DeliveryFeeCheck3 fail.", all, "Parsing DeliveryFeeCheck3 fail."},
        {"pickup time beyond int", "API_DVRY_SHOP_RECEIPT_STATUS",
         Receipt("1", "2147483647", "접수원활"), 200, -1, "-001", "Parsing DeliveryFeeCheck3 fail.",
         all, "Parsing DeliveryFeeCheck3 fail."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the recorded requests so that Services() shows only this case's chain.
        saenggakdaero.Peer().ClearRequests();
        Answer(c.service, c.text, c.status);
        std::string reply;
        EXPECT_EQ(Check(reply), c.result);
        EXPECT_EQ(reply, std::string("<RESULT_CODE>") + c.code + "</RESULT_CODE><MESSAGE>" +
                             c.message + "</MESSAGE><AGENCY_CODE>생각대로</AGENCY_CODE>");
        EXPECT_EQ(Services(), c.services);
        // %04d gives the code as the reply shows it: -1 becomes "-001", 100 becomes "0100".
        char line[256];
        // The agency's words are masked.
        std::snprintf(line, sizeof line, "DeliveryFeeCheck fail.[%04d]: %s", c.result,
                      c.logged ? c.logged : c.message);
        EXPECT_TRUE(LoggedLine('e', line)) << Log();
        // A page shows as its length and status.
        EXPECT_TRUE(LoggedLine('e', "[RECV]" + ShownReply(c.text, c.status)));
        if (*c.extraLine) {
            EXPECT_TRUE(Logged(c.extraLine));
        }
        // Removes the case's answer so the service's default applies to the next case.
        saenggakdaero.OnService(c.service, nullptr);
    }
    // The step that could not be sent shows its text with the key masked.
    EXPECT_TRUE(Logged(R"([FeeCheck] 3. {"header": {"FORMAT": "JSON","KEY": "***",)"));
    EXPECT_FALSE(Logged(GetSetting("keys", "saenggakdaero_key")));
}

// The address search has no code or message of its own: the check fails with a code that
// never reads as a success and says the address could not be converted.
TEST_F(SaenggakdaeroFeeCheckTest, AnAddressThatCannotBeGeocodedFailsTheCheck) {
    struct Case {
        const char* name;
        std::string kakao;
        int status;
        const char* jibun;
        int result;
    };
    // An answer that is not carried, or has no documents, gives -2. An unreadable document, or an
    // empty jibun address, gives -1. Both share the same message.
    const Case cases[] = {
        {"no documents", R"({"meta":{}})", 200, "서울 강남구 역삼동 823", -2},
        {"not carried", "{}", 500, "서울 강남구 역삼동 823", -2},
        {"unreadable", R"({"documents":[{"address":{"region_1depth_name":1}}]})", 200,
         "서울 강남구 역삼동 823", -1},
        {"no address", "", 200, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saenggakdaero.Peer().ClearRequests();
        AnswerKakao(c.kakao, c.status);
        FeeRequest f = Fee();
        // The empty jibun case also has an empty Kakao answer; its expected result is -1.
        f.jibun_addr = c.jibun;
        std::string reply;
        EXPECT_EQ(SaenggakdaeroDeliveryFeeCheck(f, Store(), reply), c.result);
        char code[16];
        // -2 prints as "-002", matching the reply's RESULT_CODE.
        std::snprintf(code, sizeof code, "%04d", c.result);
        EXPECT_EQ(reply, std::string("<RESULT_CODE>") + code +
                             "</RESULT_CODE><MESSAGE>주소 변환에 실패했습니다.</MESSAGE>"
                             "<AGENCY_CODE>생각대로</AGENCY_CODE>");
        // Only the distance service was sent: a failed address search stops the chain before the
        // charge.
        EXPECT_EQ(Services(), std::vector<std::string>{"API_DVRY_NAVI_DIST"});
        EXPECT_TRUE(LoggedLine(
            'e', std::string("DeliveryFeeCheck fail.[") + code + "]: 주소 변환에 실패했습니다."));
    }
}

}  // namespace

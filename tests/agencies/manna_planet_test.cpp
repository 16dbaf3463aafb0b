/*
 * Exercises the delivery agency adapter's functions against local test servers. The functions
 * covered are the fee check, submit, modify and cancel calls, the status search and relay
 * registration on the delivery status store, the address lookup on the geocode page, and the store
 * search and link calls. The MannaPlanetTest fixture points the network settings at the agency
 * server `manna` and gives the geocode page one default document. It also builds the JSON envelope
 * heads and tagged failure replies that tests compare byte for byte. Each test then checks the
 * body sent, the return code, the tagged reply or output fields, and which log lines appear,
 * including that keys, phones and addresses are masked.
 */
#include "agencies/manna_planet.h"

#include <gtest/gtest.h>

#include <string>

#include "agencies/agency_registration.h"
#include "agencies/agency_text.h"
#include "agency_fixture.h"
#include "core/endpoints.h"
#include "core/tagged_text.h"
#include "core/text.h"
#include "dispatch/agency_clients.h"
#include "fakes/fake_geocode_page.h"
#include "fakes/fake_json.h"
#include "fakes/fake_manna_planet.h"
#include "os/cp949.h"
#include "support/page_outline.h"

namespace {

// The page's document for every address unless a test says otherwise: a parcel in
// Yeoksam-dong, administrative dong 역삼1동, with its road address.
constexpr char kYeoksam[] =
    R"({"address_name":"서울 강남구 역삼동 823","address":{"region_1depth_name":"서울",)"
    R"("region_2depth_name":"강남구","region_3depth_name":"역삼동",)"
    R"("region_3depth_h_name":"역삼1동","mountain_yn":"N","main_address_no":"823",)"
    R"("sub_address_no":"","x":"127.0364","y":"37.5006"},"road_address":{"road_name":"테헤란로",)"
    R"("main_building_no":"152","sub_building_no":"","building_name":"강남파이낸스센터"}})";

// Fixture for every test below. Its helpers rebuild the exact envelope text the adapter should
// send, so a change of member order or spacing in the adapter shows up as a failed string
// comparison.
class MannaPlanetTest : public AgencyFixture {
  protected:
    MannaPlanetTest() {
        // Appends the agency server's connect target to the existing comma-separated list, so
        // requests to the agency host reach `manna` while the entries already in the setting stay
        // in place.
        folder.SetSetting("network", "connect_to",
                          GetSetting("network", "connect_to") + "," + manna.ConnectTo());
        // Any geocode question with no answer queued by the test gets this document, which is
        // where the 역삼1동, 823 and 152 members in later expected bodies come from. Setting it to
        // nullopt later leaves the page knowing neither address.
        geocodePage.SetDefaultDocument(ParseJsonBody(kYeoksam));
    }

    // The key the adapter reads from the keys section; several tests check that the log never
    // contains it.
    static std::string Key() { return GetSetting("keys", "mannaplanet_key"); }
    // Trace number the adapter puts in each envelope; under the fixture's fixed time repeated
    // calls return the same value, so expected bodies can embed it.
    static std::string Trace() { return agencies::LongRequestStamp(); }
    // Builds an envelope up to the opening of the body object, in the member order KEY, TRACE_NO,
    // POS_TYPE_CODE, SERVICE_CODE. Passing "***" as key gives the masked form the log lines show.
    // Store search and link use another header order and are built inline instead.
    static std::string Head(const std::string& service, const std::string& key = Key()) {
        return R"({"header": {"KEY": ")" + key + R"(","TRACE_NO": ")" + Trace() +
               R"(","POS_TYPE_CODE": "1019","SERVICE_CODE": ")" + service + R"("},"body": {)";
    }
    // Tagged text the adapter writes on failure: result code, message, then agency code, which
    // defaults to the one that Fee, Order and Status use.
    static std::string Failure(const std::string& code, const std::string& message,
                               const std::string& agency = "만나플래닛 강남") {
        return "<RESULT_CODE>" + code + "</RESULT_CODE><MESSAGE>" + message +
               "</MESSAGE><AGENCY_CODE>" + agency + "</AGENCY_CODE>";
    }
    // Fee request whose address detail is split in two; the adapter joins detail1 and detail2 with
    // one space into in_EA_ADDR_ETC, giving "101동 1203호". The coordinates differ from the geocode
    // document's, and the sent body carries these.
    static FeeRequest Fee() {
        FeeRequest f;
        f.link_code = "MP-0077";
        f.agency_code = "만나플래닛 강남";
        f.jibun_addr = "서울 강남구 역삼동 823";
        f.jibun_addr_detail1 = "101동";
        f.jibun_addr_detail2 = "1203호";
        f.road_addr = "서울 강남구 테헤란로 152";
        f.gps_x = "127.0366";
        f.gps_y = "37.5012";
        f.order_price = 21000;
        return f;
    }
    // Order whose pay_type selects the charge and payment members (see PaymentMembersByPayType).
    // The memo holds quotes so the expected body shows the adapter's JSON escaping, and
    // prepare_time 20 goes out as in_READY_TIME.
    static DeliveryRequest Order(int payType = 1) {
        DeliveryRequest r;
        r.link_code = "MP-0077";
        r.agency_code = "만나플래닛 강남";
        r.dlvy_code = "261212103000123";
        r.cust_phone = "010-1234-5678";
        r.jibun_addr = "서울 강남구 역삼동 823";
        r.jibun_addr_detail1 = "101동";
        r.jibun_addr_detail2 = "1203호";
        r.road_addr = "서울 강남구 테헤란로 152";
        r.gps_x = "127.0366";
        r.gps_y = "37.5012";
        r.order_price = 21000;
        r.memo = "벨 \"누르지\" 마세요";
        r.pay_type = payType;
        r.prepare_time = 20;
        return r;
    }
    // Status record naming the same shop and delivery codes that Order submits, for lookups on the
    // status store.
    static DeliveryStatusRecord Status() {
        DeliveryStatusRecord s;
        s.link_code = "MP-0077";
        s.agency_code = "만나플래닛 강남";
        s.dlvy_code = "261212103000123";
        return s;
    }
    // Answers the service with this header and body, echoing the trace number.
    void AnswerService(const std::string& service, const std::string& code,
                       const Json::Value& body = Json::Value(), const std::string& message = "OK") {
        // The reply is built from the request, carrying its own trace number, so the adapter's
        // trace comparison passes and only the given code, message and body are under test.
        manna.OnService(service, [=](const FakeMannaPlanet::Request& r) {
            return FakeMannaPlanet::Reply(r, code, message, body);
        });
    }
    void AnswerText(const std::string& service, const std::string& text) {
        // Returns the text as is, with no trace number echoed; used for store search and link,
        // whose replies are not checked against the trace number.
        manna.OnService(service,
                        [=](const FakeMannaPlanet::Request&) { return FakeReply::Json(text); });
    }
    // A geocode answer whose address and road address are these objects.
    static FakeReply Geocoded(const std::string& address, const std::string& road = "",
                              int totalCount = 1) {
        // The road_address object is added only when road is non-empty. totalCount goes into
        // meta.total_count, which the lookup uses to tell one match from several (a count of 2
        // yields no address).
        std::string document = R"({"address":)" + address;
        if (!road.empty()) document += R"(,"road_address":)" + road;
        return FakeReply::Json(R"({"meta":{"total_count":)" + std::to_string(totalCount) +
                               R"(},"documents":[)" + document + "}]}");
    }
    static std::string Address(const std::string& region3, const std::string& mountain,
                               const std::string& main, const std::string& sub) {
        // Address object with fixed region 1, region 2 and administrative dong. region3 may hold
        // several words, and the mountain flag passes through as given so lower and upper case can
        // both be tried.
        return R"({"region_1depth_name":"경기","region_2depth_name":"성남시 분당구",)"
               R"("region_3depth_h_name":"정자1동","region_3depth_name":")" +
               region3 + R"(","mountain_yn":")" + mountain + R"(","main_address_no":")" + main +
               R"(","sub_address_no":")" + sub + R"("})";
    }
    // How many pairs the log holds at ERROR.
    std::size_t ErrorPairs() const {
        // Counts hits of the ERROR SEND prefix stamped with the fixture's fixed time; each search
        // resumes one character past the last hit, so a log with two pairs gives 2. Tests compare
        // the count before and after a call to see whether it wrote a pair.
        const std::string log = Log(), line = "ERROR   2026-12-12 10:30:00 [SEND]";
        std::size_t count = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    }
    std::vector<FakeDeliveryStatusServer::Request> Registrations() const {
        // Registrations posted to the status store's set path, in arrival order.
        return statusServer.Requests("/set_dvry_status");
    }

    // Local agency server: records each request with its parsed trace number and service code, and
    // answers through per-service handlers or queued replies.
    FakeMannaPlanet manna;
};

// Checks the trace number's shape: 18 digits, all numeric, stable within one second, and its last
// three digits equal to the last three of the 17-digit Stamp.
TEST_F(MannaPlanetTest, TheKeyComesFromTheSettingsAndTheTraceNumberHasEighteenDigits) {
    EXPECT_EQ(Key(), "Qt7vRb2LxN9kWp4Ze+HmYg==");
    const std::string trace = Trace();
    ASSERT_EQ(trace.size(), 18u);
    EXPECT_EQ(trace.substr(0, 14), "20261212103000");
    EXPECT_EQ(trace.find_first_not_of("0123456789"), std::string::npos);
    // The same second draws the same number; the 17-digit stamp ends in the same three digits.
    EXPECT_EQ(Trace(), trace);
    EXPECT_EQ(Stamp().substr(14), trace.substr(15));
}

// The choices are the minimum plus fixed offsets 0,3,5,7,10,15,20,25,30,40,50,60,90,120. The basic
// time is the smallest choice at or above minimum plus ready time, held to the ends of the list.
// Worked: 20+12=32 falls between 30 and 35 and snaps up to 35; 10+200=210 is past 130 and becomes
// 130; 20-30=-10 is below every choice and becomes 20.
TEST_F(MannaPlanetTest, PickupChoicesAndTheBasicTimeSnappedToThem) {
    struct Case {
        int minReadyTime, readyTime;
        const char* choices;
        int basic;
    };
    const Case cases[] = {
        {20, 10, "20,23,25,27,30,35,40,45,50,60,70,80,110,140", 30},
        {20, 12, "20,23,25,27,30,35,40,45,50,60,70,80,110,140", 35},
        {10, 200, "10,13,15,17,20,25,30,35,40,50,60,70,100,130", 130},
        {0, 0, "0,3,5,7,10,15,20,25,30,40,50,60,90,120", 0},
        {20, -30, "20,23,25,27,30,35,40,45,50,60,70,80,110,140", 20},
        {15, 90, "15,18,20,22,25,30,35,40,45,55,65,75,105,135", 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minReadyTime) + "+" + std::to_string(c.readyTime));
        const MannaPlanetPickup pickup = MannaPlanetPickupTimes(c.minReadyTime, c.readyTime);
        EXPECT_EQ(pickup.choices, c.choices);
        EXPECT_EQ(pickup.basicSelectTime, c.basic);
    }
}

// Pay type 0 gives charge type "2", pay type "1" and amount 0. Pay type 1 gives "1"/"1" with the
// full amount. Pay type 2 and any other value, here -1 and 7, fall to "1"/"2" with the full
// amount.
TEST_F(MannaPlanetTest, PaymentMembersByPayType) {
    struct Case {
        int payType;
        const char* chargeType;
        const char* payTypeCode;
        int amount;
    };
    for (const Case& c : {Case{0, "2", "1", 0}, Case{1, "1", "1", 21000}, Case{2, "1", "2", 21000},
                          Case{-1, "1", "2", 21000}, Case{7, "1", "2", 21000}}) {
        const MannaPlanetPayment payment = MannaPlanetPaymentOf(c.payType, 21000);
        EXPECT_EQ(payment.chargeType, c.chargeType) << c.payType;
        EXPECT_EQ(payment.payType, c.payTypeCode) << c.payType;
        EXPECT_EQ(payment.payAmount, c.amount) << c.payType;
    }
}

TEST_F(MannaPlanetTest, FeeCheckAsksWithTheAdministrativeDongAndOffersFourteenPickups) {
    FeeRequest f = Fee();
    std::string reply;
    // 0 is success; on failure the tagged reply is printed so the cause shows in the test output.
    ASSERT_EQ(MannaPlanetDeliveryFeeCheck(f, reply), 0) << reply;

    // The geocode page was asked for the jibun address in the Korean code page.
    ASSERT_EQ(geocodePage.Peer().RequestCount(), 1u);
    const RecordedRequest page = geocodePage.Peer().LastRequest();
    EXPECT_EQ(page.method, "GET");
    // The query is the jibun address converted to CP949 and only then URL-encoded; encoding the
    // UTF-8 text directly would give a different target.
    EXPECT_EQ(page.target, std::string(FakeGeocodePage::kPath) +
                               "?query=" + UrlEncode(Utf8ToCp949("서울 강남구 역삼동 823")));
    EXPECT_EQ(page.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(page.body, "");

    const FakeMannaPlanet::Request request = manna.Requests().back();
    EXPECT_EQ(request.request.method, "POST");
    EXPECT_EQ(request.request.path, "/pos/v1/pos");
    EXPECT_EQ(request.request.Header("Host"), GetEndpointHost("mannaplanet") + ":8080");
    EXPECT_EQ(request.request.Header("Content-Type"), "application/json");
    // in_EA_ADDR_H_DONG is the administrative dong taken from the geocode document, not a word of
    // the jibun text. The coordinates and address texts are the request's, unchanged.
    EXPECT_EQ(request.request.body,
              Head("CB02_06_V01") +
                  R"("in_POS_SHOP_CODE": "MP-0077","in_DVRY_CNT": 1,"in_EA_LAT_Y": "37.5012",)"
                  R"("in_EA_LNG_X": "127.0366","in_EA_ADDR_JB": "서울 강남구 역삼동 823",)"
                  R"("in_EA_ADDR_ST": "서울 강남구 테헤란로 152","in_EA_ADDR_ETC": "101동 1203호",)"
                  R"("in_EA_ADDR_H_DONG": "역삼1동"}})");
    // The tagged reply says SUCCESS while f.result_message keeps the agency's OK. The pickup list
    // is the one for a minimum of 20 in PickupChoices, and RECEPTION_STATUS stays empty while
    // f.reception_status is -1.
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>만나플래닛 "
              "강남</AGENCY_CODE><DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>500</"
              "DLVY_SURCHARGE><MANAGE_FEE>0</MANAGE_FEE><PICKUP_MIN_TIME>20,23,25,27,30,35,40,45,"
              "50,60,70,80,110,140</PICKUP_MIN_TIME><RECEPTION_STATUS></RECEPTION_STATUS><DISTANCE>"
              "0</DISTANCE><DELAY>20</DELAY><BASIC_SELECT_TIME>30</BASIC_SELECT_TIME>");
    EXPECT_EQ(f.result_code, "0000");
    EXPECT_EQ(f.result_message, "OK");
    EXPECT_EQ(f.reception_status, -1);

    // The envelope and the reply at INFO, the key and the customer's address and coordinates
    // masked.
    EXPECT_TRUE(LoggedLine(
        'i', "[MannaPlanet][DeliveryFeeCheck][SEND]" + Head("CB02_06_V01", "***") +
                 R"("in_POS_SHOP_CODE": "MP-0077","in_DVRY_CNT": 1,"in_EA_LAT_Y": "***",)"
                 R"("in_EA_LNG_X": "***","in_EA_ADDR_JB": "***","in_EA_ADDR_ST": "***",)"
                 R"("in_EA_ADDR_ETC": "***","in_EA_ADDR_H_DONG": "***"}})"))
        << Log();
    EXPECT_TRUE(Logged("INFO    2026-12-12 10:30:00 [MannaPlanet][DeliveryFeeCheck][RECV]{"));
    EXPECT_TRUE(LoggedLine('d', "DeliveryFeeCheck[0]: OK"));
    EXPECT_TRUE(LoggedLine('d', "End Get Geocode."));
    // Neither the key nor the dong name may reach the log at any level; the RECV line is matched
    // only by its prefix.
    EXPECT_EQ(Log().find(Key()), std::string::npos);
    EXPECT_EQ(Log().find("역삼동"), std::string::npos);
}

// Return codes: a trace mismatch gives 5, a missing body 6, and a missing or unreadable header 4;
// each becomes a reply code ten higher, such as 0015 for 5. A reply that parses but lacks a usable
// member gives -1 and "-001". An HTTP failure gives 500 with the real status in the reply. The log
// line pads the return code to four digits, so 5 reads [0005] and 500 reads [0500].
TEST_F(MannaPlanetTest, FeeCheckFailures) {
    struct Case {
        const char* name;
        std::function<FakeReply(const FakeMannaPlanet::Request&)> answer;
        int result;
        std::string reply;
        std::string line;
    };
    // The fee check reads DVRY_AMT only as a JSON number: fee holds 3000 as a number, and textFee
    // holds the same value as a string, which the fee check cannot read.
    Json::Value fee(Json::objectValue);
    fee["DVRY_AMT"] = 3000;
    Json::Value textFee(Json::objectValue);
    textFee["DVRY_AMT"] = "3000";
    auto text = [](const std::string& body) {
        return [=](const FakeMannaPlanet::Request&) { return FakeReply::Json(body); };
    };
    const Case cases[] = {
        {"another trace number",
         [&](const FakeMannaPlanet::Request&) {
             // ReplyText gets trace "1" rather than the request's, so the adapter sees a different
             // trace number on an accepted reply.
             return FakeReply::Json(FakeMannaPlanet::ReplyText("1", "0000", "OK", fee));
         },
         5, Failure("0015", "DIFFERENT_TRACE_NO"), "DeliveryFeeCheck fail.[0005]: OK"},
        // A refusal is not compared for its trace number.
        {"refused with another trace number",
         [&](const FakeMannaPlanet::Request&) {
             return FakeReply::Json(FakeMannaPlanet::ReplyText("1", "0012", "영업 종료", fee));
         },
         12, Failure("0012", "영업 종료"), "DeliveryFeeCheck fail.[0012]: OK"},
        {"no body",
         [](const FakeMannaPlanet::Request& r) { return FakeMannaPlanet::Reply(r, "0000", "OK"); },
         6, Failure("0016", "RES_BODY_NULL"), "DeliveryFeeCheck fail.[0006]: OK"},
        {"no header", text(R"({"body":{"DVRY_AMT":3000}})"), 4, Failure("0014", "RES_HEADER_NULL"),
         "DeliveryFeeCheck fail.[0004]: OK"},
        {"empty", text(""), 4, Failure("0014", "RES_HEADER_NULL"),
         "DeliveryFeeCheck fail.[0004]: OK"},
        {"HTML", text("<html>점검중</html>"), 4, Failure("0014", "RES_HEADER_NULL"),
         "DeliveryFeeCheck fail.[0004]: OK"},
        {"cut off", text(R"({"header":{"TRACE_NO":")"), 4, Failure("0014", "RES_HEADER_NULL"),
         "DeliveryFeeCheck fail.[0004]: OK"},
        // A charge sent as text: unreadable, and never a code that reads as zero.
        {"the charge as text",
         [&](const FakeMannaPlanet::Request& r) {
             return FakeMannaPlanet::Reply(r, "0000", "OK", textFee);
         },
         -1, Failure("-001", "Parsing DeliveryFeeCheck fail."),
         "DeliveryFeeCheck fail.[-001]: Parsing DeliveryFeeCheck fail."},
        {"no message",
         [](const FakeMannaPlanet::Request& r) {
             // The header has the request's trace and RES_CODE 0000 but no RES_MSG; the reply
             // counts as unparsed, -1, not as success.
             return FakeReply::Json(R"({"header":{"TRACE_NO":")" + r.traceNo +
                                    R"(","RES_CODE":"0000"}})");
         },
         -1, Failure("-001", "Parsing DeliveryFeeCheck fail."),
         "DeliveryFeeCheck fail.[-001]: Parsing DeliveryFeeCheck fail."},
        {"HTTP 500", [](const FakeMannaPlanet::Request&) { return FakeReply::Json("", 500); }, 500,
         Failure("500", "Internal Server Error"),
         "DeliveryFeeCheck fail.[0500]: Internal Server Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler is replaced each round so each case sees only its own answer, and the fee
        // request is rebuilt so output fields cannot carry over from the previous case.
        manna.OnService("CB02_06_V01", c.answer);
        FeeRequest f = Fee();
        std::string reply;
        EXPECT_EQ(MannaPlanetDeliveryFeeCheck(f, reply), c.result);
        EXPECT_EQ(reply, c.reply);
        EXPECT_TRUE(LoggedLine('e', c.line)) << Log();
    }
    // After each failure line the pair again, at ERROR.
    // The page shows as its length and status.
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 [RECV]" + PageOutline("<html>점검중</html>") + "\n"));
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryFeeCheck fail."));
}

// The lookup splits region3 on spaces into region3 and region3_sub and drops any third word. A
// mountain flag of y or Y prefixes 산 to the number. The jibun number is main-sub, or main alone
// when sub is empty. The road number is main, a space, then sub, so an empty sub gives "45 " and
// missing building numbers give nothing.
TEST_F(MannaPlanetTest, TheGeocodePageFillsTheAddressPartsItFinds) {
    struct Case {
        const char* name;
        FakeReply answer;
        GeocodeAddress expected;
    };
    const Case cases[] = {
        {"two words",
         Geocoded(Address("정자동 불정로", "N", "178", "1"),
                  R"({"road_name":"불정로","main_building_no":"45","sub_building_no":""})"),
         {"경기", "성남시 분당구", "정자동", "정자1동", "불정로", "178-1", "불정로", "45 ", "",
          ""}},
        {"a mountain parcel",
         Geocoded(Address("정자동", "y", "12", "3"),
                  R"({"road_name":"불정로","main_building_no":"45","sub_building_no":"2"})"),
         {"경기", "성남시 분당구", "정자동", "정자1동", "", "산12-3", "불정로", "45 2", "", ""}},
        {"three words, no sub number, no road address",
         Geocoded(Address("가 나 다", "N", "12", "")),
         {"경기", "성남시 분당구", "가", "정자1동", "나", "12", "", "", "", ""}},
        {"a road address without building numbers",
         Geocoded(Address("정자동", "Y", "12", ""), R"({"road_name":"불정로"})"),
         {"경기", "성남시 분당구", "정자동", "정자1동", "", "산12", "불정로", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case queues exactly one answer. A single match answers the jibun question, so the
        // road address is never asked, which the count of four questions checks.
        geocodePage.Peer().Enqueue(c.answer);
        GeocodeAddress out;
        MannaPlanetGetGeocode("경기 성남시 분당구 정자동 178-1", "불정로 45", out);
        EXPECT_EQ(out.region1, c.expected.region1);
        EXPECT_EQ(out.region2, c.expected.region2);
        EXPECT_EQ(out.region3, c.expected.region3);
        EXPECT_EQ(out.region3_h, c.expected.region3_h);
        EXPECT_EQ(out.region3_sub, c.expected.region3_sub);
        EXPECT_EQ(out.jibun_addr_num, c.expected.jibun_addr_num);
        EXPECT_EQ(out.road_addr, c.expected.road_addr);
        EXPECT_EQ(out.road_addr_num, c.expected.road_addr_num);
        // Address() carries no x or y, so the coordinates stay empty.
        EXPECT_EQ(out.gps_lat, "");
        EXPECT_EQ(out.gps_lan, "");
    }
    // Each found by the first question.
    EXPECT_EQ(geocodePage.Asked().size(), 4u);
}

TEST_F(MannaPlanetTest, AnAmbiguousAddressStaysUnfoundAndAnUnknownOneTriesTheRoadAddress) {
    // More than one match: nothing, and no second question.
    geocodePage.Peer().Enqueue(Geocoded(Address("정자동", "N", "1", ""), "", 2));
    GeocodeAddress out;
    MannaPlanetGetGeocode("경기 정자동 1", "불정로 45", out);
    EXPECT_EQ(out.region1, "");
    EXPECT_EQ(geocodePage.Asked(), std::vector<std::string>{"경기 정자동 1"});

    // No match: the road address, whose first document fills the address.
    geocodePage.Peer().Enqueue(FakeReply::Json(R"({"meta":{"total_count":0},)"
                                               R"("documents":[]})"));
    MannaPlanetGetGeocode("경기 정자동 2", "불정로 45", out);
    EXPECT_EQ(out.region1, "서울");
    EXPECT_EQ(out.region3_h, "역삼1동");
    // A document without address is unreadable: the road address is tried.
    geocodePage.Peer().Enqueue(FakeReply::Json(R"({"documents":[{"x":"1"}]})"));
    out = {};
    MannaPlanetGetGeocode("경기 정자동 3", "불정로 45", out);
    EXPECT_EQ(out.region1, "서울");
    EXPECT_TRUE(LoggedLine('e', "Parsing Geocode Result parse fail."));
    // A page that gives nothing: no address, nothing logged as unreadable beyond it.
    geocodePage.Peer().Enqueue(FakeReply::Json("", 500));
    geocodePage.Peer().Enqueue(FakeReply::Json("", 500));
    out = {};
    MannaPlanetGetGeocode("경기 정자동 4", "불정로 46", out);
    EXPECT_EQ(out.region1, "");
    const std::vector<std::string> asked = geocodePage.Asked();
    EXPECT_EQ(std::vector<std::string>(asked.end() - 2, asked.end()),
              (std::vector<std::string>{"경기 정자동 4", "불정로 46"}));
}

// A search that fails or finds nothing leaves its cause in the log, so support can tell a page
// that is down from an address it does not know; never the address asked for.
TEST_F(MannaPlanetTest, AFailedAddressSearchLeavesItsCauseInTheLog) {
    // The jibun question gets 503 and the road question an empty list. The 503 shows in a failure
    // line with the GET URL, and one warning covers both questions.
    geocodePage.Peer().Enqueue(FakeReply::Json("", 503));
    geocodePage.Peer().Enqueue(FakeReply::Json(R"({"meta":{"total_count":0},"documents":[]})"));
    GeocodeAddress out;
    MannaPlanetGetGeocode("경기 비밀동 4", "비밀로 46", out);
    EXPECT_EQ(out.region1, "");
    const std::string log = Log();
    EXPECT_NE(log.find("[MannaPlanet] address search GET http://"), std::string::npos) << log;
    EXPECT_NE(log.find(" failed [503] "), std::string::npos) << log;
    EXPECT_TRUE(LoggedLine('w', "[MannaPlanet] the address search found neither address"));
    // The second check looks for an escaped byte sequence, because the failure line carries the
    // request URL and the query in it is URL-encoded.
    EXPECT_EQ(log.find("비밀"), std::string::npos) << log;
    EXPECT_EQ(log.find("%BA%F1"), std::string::npos) << log;

    // Found: no line of either kind.
    const std::size_t before = Log().size();
    MannaPlanetGetGeocode("서울 역삼동 1", "테헤란로 1", out);
    EXPECT_EQ(out.region1, "서울");
    EXPECT_EQ(Log().find("address search", before), std::string::npos) << Log().substr(before);
}

TEST_F(MannaPlanetTest, SubmitSendsVersionTwoWithTheAddressPartsAndRegistersTheOrder) {
    DeliveryRequest r = Order(1);
    std::string reply;
    ASSERT_EQ(MannaPlanetDeliverySubmit(r, reply), 0) << reply;

    // The version 2 body sends the address as parts from the geocode document: region words,
    // administrative dong, jibun number 823, road name, and road number "152 " with its trailing
    // space from an empty sub building number. ACT_TYPE 1 marks a new order, and the phone goes
    // out in both phone members.
    const std::string sent =
        Head("CB02_01_V02") +
        R"("in_ACT_TYPE": "1","in_READY_TIME": 20,"in_POS_SHOP_CODE": "MP-0077",)"
        R"("in_POS_ORD_CODE": "261212103000123","in_ORD_CU_TEL": "010-1234-5678",)"
        R"("in_ORD_CU_TEL_2": "010-1234-5678","in_ORD_MEMO": "벨 \"누르지\" 마세요",)"
        R"("in_EA_ADDR_1": "서울","in_EA_ADDR_2": "강남구","in_EA_ADDR_3": "역삼동",)"
        R"("in_EA_ADDR_H_DONG": "역삼1동","in_EA_ADDR_JB_CODE": "823",)"
        R"("in_EA_ADDR_ST_CODE": "152 ","in_EA_ADDR_ROAD": "테헤란로",)"
        R"("in_EA_ADDR_ETC": "101동 1203호","in_EA_LAT_Y": "37.5012",)"
        R"("in_EA_LNG_X": "127.0366","in_ORD_AMT": "21000","in_CHARGE_TYPE": "1",)"
        R"("in_PAY_TYPE": "1","in_PAY_AMT": "21000"}})";
    const FakeMannaPlanet::Request request = manna.Requests().back();
    EXPECT_EQ(request.request.body, sent);
    // Member() reads the body as JSON, so this checks that the escaped quotes decode back to the
    // original memo.
    EXPECT_EQ(request.Member("in_ORD_MEMO"), "벨 \"누르지\" 마세요");
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>만나플래닛 "
              "강남</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE><DISTANCE>0</DISTANCE>"
              "<DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>0</DLVY_SURCHARGE>");
    // request_text keeps the exact envelope sent; the failure cases check that it stays empty when
    // a submit fails.
    EXPECT_EQ(r.request_text, sent);
    EXPECT_EQ(r.answered_store_code, "MP-0077");
    EXPECT_EQ(r.answered_dlvy_code, "261212103000123");
    EXPECT_EQ(r.answered_charge, 3000);

    // The registration at the status store: state "0", order number "1" and the payment.
    ASSERT_EQ(Registrations().size(), 1u);
    const FakeDeliveryStatusServer::Request registration = Registrations()[0];
    EXPECT_EQ(registration.request.method, "POST");
    EXPECT_EQ(registration.request.Header("Host"), GetEndpointHost("delivery_status") + ":48090");
    // The registration reuses the submit's service code and envelope head but carries only the
    // codes, state, order number and the payment members for pay type 1.
    EXPECT_EQ(registration.request.body,
              Head("CB02_01_V02") +
                  R"("in_POS_SHOP_CODE": "MP-0077","in_POS_ORD_CODE": "261212103000123",)"
                  R"("in_ORD_STATUS": "0","in_ORD_NO": "1","in_CHARGE_TYPE": "1",)"
                  R"("in_PAY_TYPE": "1","in_PAY_AMT": "21000"}})");
    EXPECT_TRUE(statusServer.FindDelivery("MP-0077", "261212103000123"));

    EXPECT_TRUE(LoggedLine('d', "DeliverySubmit[0]: OK"));
    EXPECT_TRUE(Logged("INFO    2026-12-12 10:30:00 [MannaPlanet][DeliverySubmitV2][SEND]"));
    // The customer phone appears twice in the sent body but must not appear anywhere in the log.
    EXPECT_EQ(Log().find("010-1234-5678"), std::string::npos);
    EXPECT_EQ(Log().find(Key()), std::string::npos);
}

// Two matches leave the lookup empty after one question, so the submit falls back to version 1.
// That body has empty region parts, the full jibun and road texts in in_EA_ADDR_JB and
// in_EA_ADDR_ST, and no dong or number members.
TEST_F(MannaPlanetTest, AnAddressTheGeocodePageCannotPlaceGoesAsVersionOne) {
    geocodePage.Peer().Enqueue(Geocoded(Address("역삼동", "N", "823", ""), "", 2));
    DeliveryRequest r = Order(0);
    r.prepare_time = -1;
    // A negative ready time and price go out as sent, -1 and "-1", with no clamping.
    r.order_price = -1;
    // With detail1 empty, in_EA_ADDR_ETC is detail2 alone, with no leading space.
    r.jibun_addr_detail1 = "";
    std::string reply;
    ASSERT_EQ(MannaPlanetDeliverySubmit(r, reply), 0) << reply;
    // One question only, and the two address texts.
    EXPECT_EQ(geocodePage.Asked().size(), 1u);
    EXPECT_EQ(manna.Requests().back().request.body,
              Head("CB02_01_V01") +
                  R"("in_ACT_TYPE": "1","in_READY_TIME": -1,"in_POS_SHOP_CODE": "MP-0077",)"
                  R"("in_POS_ORD_CODE": "261212103000123","in_ORD_CU_TEL": "010-1234-5678",)"
                  R"("in_ORD_CU_TEL_2": "010-1234-5678","in_ORD_MEMO": "벨 \"누르지\" 마세요",)"
                  R"("in_EA_ADDR_1": "","in_EA_ADDR_2": "","in_EA_ADDR_3": "",)"
                  R"("in_EA_ADDR_JB": "서울 강남구 역삼동 823",)"
                  R"("in_EA_ADDR_ST": "서울 강남구 테헤란로 152","in_EA_ADDR_ETC": "1203호",)"
                  R"("in_EA_LAT_Y": "37.5012","in_EA_LNG_X": "127.0366","in_ORD_AMT": "-1",)"
                  R"("in_CHARGE_TYPE": "2","in_PAY_TYPE": "1","in_PAY_AMT": "0"}})");
    EXPECT_TRUE(Logged("INFO    2026-12-12 10:30:00 [MannaPlanet][DeliverySubmitV1][SEND]"));
    // Pay type 0 gives charge type "2" in the registration as well as in the order.
    EXPECT_NE(Registrations().back().request.body.find(R"("in_CHARGE_TYPE": "2")"),
              std::string::npos);
}

// On every failure here nothing reaches the status store and request_text stays empty. The submit
// reads DVRY_AMT only as a string, unlike the fee check, so a number gives -1 while the reply
// keeps the agency's 0000. A refusal returns its message in the reply but masks it as *** in the
// log line.
TEST_F(MannaPlanetTest, SubmitFailuresRegisterNothing) {
    Json::Value numberFee(Json::objectValue);
    numberFee["DVRY_AMT"] = 3000;
    struct Case {
        const char* name;
        std::function<FakeReply(const FakeMannaPlanet::Request&)> answer;
        int result;
        std::string reply;
        std::string line;
    };
    const Case cases[] = {
        {"accepted without body",
         [](const FakeMannaPlanet::Request& r) { return FakeMannaPlanet::Reply(r, "0000", "OK"); },
         6, Failure("0016", "RES_BODY_NULL"), "DeliverySubmit fail.[0006]: RES_BODY_NULL"},
        {"the charge as a number",
         [&](const FakeMannaPlanet::Request& r) {
             return FakeMannaPlanet::Reply(r, "0000", "OK", numberFee);
         },
         -1, Failure("0000", "Parsing DeliverySubmit fail."),
         "DeliverySubmit fail.[-001]: Parsing DeliverySubmit fail."},
        {"refused",
         [](const FakeMannaPlanet::Request& r) {
             return FakeMannaPlanet::Reply(r, "0031", "중복 주문");
         },
         31, Failure("0031", "중복 주문"), "DeliverySubmit fail.[0031]: ***"},
        {"empty", [](const FakeMannaPlanet::Request&) { return FakeReply::Json(""); }, 4,
         Failure("0014", "RES_HEADER_NULL"), "DeliverySubmit fail.[0004]: RES_HEADER_NULL"},
        {"HTTP 502", [](const FakeMannaPlanet::Request&) { return FakeReply::Json("", 502); }, 500,
         Failure("502", "Bad Gateway"), "DeliverySubmit fail.[0500]: Bad Gateway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manna.OnService("CB02_01_V02", c.answer);
        DeliveryRequest r = Order();
        std::string reply;
        EXPECT_EQ(MannaPlanetDeliverySubmit(r, reply), c.result);
        EXPECT_EQ(reply, c.reply);
        EXPECT_TRUE(LoggedLine('e', c.line)) << Log();
        EXPECT_EQ(r.request_text, "");
    }
    EXPECT_TRUE(Registrations().empty());
    // The failure line alone: the pair was written at INFO with the exchange.
    EXPECT_FALSE(Logged("ERROR   2026-12-12 10:30:00 [SEND]"));
}

// The status store's refusal of a registration as the submit's line quotes it: its RES_CODE's
// number, "***" where the code holds a phone or the number reads as one; the store's words
// "***".
TEST_F(MannaPlanetTest, ARegistrationRefusedWithAPhoneForItsCodeShowsNoneOfItsDigits) {
    struct Case {
        const char* code;
        int result;
        const char* failure;
    } cases[] = {
        {"0009", 9, "[9] ***"},
        {"01055556666", 1055556666, "[***] ***"},
        {"0255556666", 255556666, "[***] ***"},
        {"025556666", 25556666, "[***] ***"},
    };
    // The return value is RES_CODE read as a number, so "01055556666" gives 1055556666; the text
    // in failure is what the submit's log line later quotes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        statusServer.Peer().Enqueue(FakeReply::Json(std::string(R"({"header":{"RES_CODE":")") +
                                                    c.code + R"(","RES_MSG":"고객 )" + c.code +
                                                    R"("}})"));
        std::string failure;
        // The payment members come from MannaPlanetPaymentOf, as in a submit; the state "0" and
        // order number 0 match a new registration.
        EXPECT_EQ(MannaPlanetSetRelayStatus("MP-0077", "261212103000123", "0",
                                            MannaPlanetPaymentOf(1, 21000), 0, failure),
                  c.result);
        EXPECT_EQ(failure, c.failure);
    }
    // The submit's line quotes it so.
    statusServer.Peer().Route("POST", "/set_dvry_status", [](const RecordedRequest&) {
        return FakeReply::Json(R"({"header":{"RES_CODE":"01055556666","RES_MSG":"x"}})");
    });
    DeliveryRequest r = Order();
    std::string reply;
    EXPECT_EQ(MannaPlanetDeliverySubmit(r, reply), -3);
    EXPECT_TRUE(LoggedLine('e',
                           "DeliverySubmit fail.[-003]: 배달 접수는 완료되었으나 배달 상태 등록에 "
                           "실패했습니다. Status server: [***] ***"))
        << Log();
    // Partial runs of the code's digits must be absent too, not only the whole number.
    for (const char* run : {"55556666", "25556666", "02555666"})
        EXPECT_EQ(Log().find(run), std::string::npos) << run << " in\n" << Log();
}

// -3 means the agency took the order, which `manna` still holds, but the status store did not
// record it. The reply still carries the delivery code so the caller can refer to the taken order.
TEST_F(MannaPlanetTest, ASubmitTheStatusStoreDidNotRegisterIsReportedAsTakenButNotFollowed) {
    statusServer.Peer().Route("POST", "/set_dvry_status",
                              [](const RecordedRequest&) { return FakeReply::Json("", 500); });
    DeliveryRequest r = Order();
    std::string reply;
    EXPECT_EQ(MannaPlanetDeliverySubmit(r, reply), -3);
    EXPECT_TRUE(manna.HasOrder("261212103000123"));
    EXPECT_EQ(reply,
              "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 접수는 완료되었으나 배달 상태 등록에 "
              "실패했습니다.</MESSAGE><AGENCY_CODE>만나플래닛 강남</AGENCY_CODE><DLVY_CODE>"
              "261212103000123</DLVY_CODE>");
    EXPECT_TRUE(LoggedLine('e',
                           "DeliverySubmit fail.[-003]: 배달 접수는 완료되었으나 배달 상태 등록에 "
                           "실패했습니다. Status server: [500] Internal Server Error"))
        << Log();
    // Its pair, the key masked.
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 [SEND]" + Head("CB02_01_V02", "***")));
    EXPECT_EQ(Log().find(Key()), std::string::npos);
}

// Modify first reads the status store, then re-registers with the state and order number it found,
// here 2 and 7, set after the submit. As in submit, the version depends on whether the geocode
// lookup places the address.
TEST_F(MannaPlanetTest, ModifySendsNoReadyTimeAndRepeatsTheStoresStateAndOrderNumber) {
    DeliveryRequest r = Order(2);
    std::string reply;
    ASSERT_EQ(MannaPlanetDeliverySubmit(r, reply), 0);
    FakeDeliveryStatusServer::Delivery picked = *statusServer.FindDelivery("MP-0077", r.dlvy_code);
    picked.stateCode = "2";
    picked.orderNo = "7";
    statusServer.SetDelivery("MP-0077", r.dlvy_code, picked);

    // The change starts with a request_text that the modify overwrites with the envelope it
    // actually sends.
    DeliveryRequest change = Order(2);
    change.request_text = "as submitted";
    change.jibun_addr_detail1 = "102동";
    ASSERT_EQ(MannaPlanetDeliveryModify(change, reply), 0) << reply;
    // The members are those of the submit body without in_READY_TIME, with ACT_TYPE 2 and the new
    // detail in in_EA_ADDR_ETC.
    EXPECT_EQ(manna.Requests().back().request.body,
              Head("CB02_01_V02") +
                  R"("in_ACT_TYPE": "2","in_POS_SHOP_CODE": "MP-0077",)"
                  R"("in_POS_ORD_CODE": "261212103000123","in_ORD_CU_TEL": "010-1234-5678",)"
                  R"("in_ORD_CU_TEL_2": "010-1234-5678","in_ORD_MEMO": "벨 \"누르지\" 마세요",)"
                  R"("in_EA_ADDR_1": "서울","in_EA_ADDR_2": "강남구","in_EA_ADDR_3": "역삼동",)"
                  R"("in_EA_ADDR_H_DONG": "역삼1동","in_EA_ADDR_JB_CODE": "823",)"
                  R"("in_EA_ADDR_ST_CODE": "152 ","in_EA_ADDR_ROAD": "테헤란로",)"
                  R"("in_EA_ADDR_ETC": "102동 1203호","in_EA_LAT_Y": "37.5012",)"
                  R"("in_EA_LNG_X": "127.0366","in_ORD_AMT": "21000","in_CHARGE_TYPE": "1",)"
                  R"("in_PAY_TYPE": "2","in_PAY_AMT": "21000"}})");
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>만나플래닛 "
              "강남</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>");
    // The change keeps the envelope it sent, as the submit does, for its request line.
    EXPECT_EQ(change.request_text, manna.Requests().back().request.body);
    // Modify leaves answered_dlvy_code empty but still reads the charge, 3000.
    EXPECT_EQ(change.answered_dlvy_code, "");
    EXPECT_EQ(change.answered_charge, 3000);

    // The store was asked for the order first, then took it back with what it had.
    const auto reads = statusServer.Requests("/get_dvry_status");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].request.body,
              Head("CB02_06_V01") +
                  R"("in_POS_SHOP_CODE": "MP-0077","in_POS_ORD_CODE": "261212103000123"}})");
    EXPECT_EQ(Registrations().back().request.body,
              Head("CB02_01_V02") +
                  R"("in_POS_SHOP_CODE": "MP-0077","in_POS_ORD_CODE": "261212103000123",)"
                  R"("in_ORD_STATUS": "2","in_ORD_NO": "7","in_CHARGE_TYPE": "1",)"
                  R"("in_PAY_TYPE": "2","in_PAY_AMT": "21000"}})");
    EXPECT_TRUE(LoggedLine('d', "DeliveryModify[0]: OK"));
    EXPECT_TRUE(Logged("INFO    2026-12-12 10:30:00 [MannaPlanet][DeliveryModifyV2][SEND]"));
    EXPECT_TRUE(Logged("INFO    2026-12-12 10:30:00 [MannaPlanet][DeliveryStatusSearch][RECV]"));

    // Version 1 when the page knows neither address.
    geocodePage.SetDefaultDocument(std::nullopt);
    ASSERT_EQ(MannaPlanetDeliveryModify(change, reply), 0) << reply;
    EXPECT_EQ(manna.Requests().back().serviceCode, "CB02_01_V01");
    EXPECT_EQ(manna.Requests().back().Member("in_ACT_TYPE"), "2");
    EXPECT_TRUE(Logged("INFO    2026-12-12 10:30:00 [MannaPlanet][DeliveryModifyV1][SEND]"));

    // A refusal names the record's message in its line, the agency's words masked.
    AnswerService("CB02_01_V01", "0012", Json::Value(), "FAIL");
    EXPECT_EQ(MannaPlanetDeliveryModify(change, reply), 12);
    EXPECT_EQ(reply, Failure("0012", "FAIL"));
    EXPECT_TRUE(LoggedLine('e', "DeliveryModify fail.[0012]: ***"));
}

// The order number is read as a quoted or a bare number, and is empty for null, absence or any
// other type; the state is read only as a string. The two reads are independent, so an unreadable
// state does not stop the number.
TEST_F(MannaPlanetTest, TheOrderNumberIsReadFromTheParsedReply) {
    struct Case {
        const char* name;
        std::string body;
        const char* state;
        const char* number;
    };
    const Case cases[] = {
        {"a quoted number", R"({"in_ORD_STATUS":"1","in_ORD_NO":"3","x":1})", "1", "3"},
        {"a bare number", R"({"in_ORD_STATUS":"1","in_ORD_NO":3})", "1", "3"},
        {"the last member", R"({"in_ORD_STATUS":"1","in_ORD_NO":12})", "1", "12"},
        {"null", R"({"in_ORD_STATUS":"1","in_ORD_NO":null})", "1", ""},
        {"absent", R"({"in_ORD_STATUS":"1"})", "1", ""},
        {"another type", R"({"in_ORD_STATUS":"1","in_ORD_NO":true})", "1", ""},
        // A state that cannot be read leaves the state, not the number.
        {"an unreadable state", R"({"in_ORD_STATUS":1,"in_ORD_NO":"5"})", "", "5"},
        {"no body", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty body string leaves out the body member altogether, so both outputs come back
        // empty.
        statusServer.Peer().Enqueue(FakeReply::Json(R"({"header":{"RES_CODE":"0000"})" +
                                                    (c.body.empty() ? "" : ",\"body\":" + c.body) +
                                                    "}"));
        std::string state, number;
        MannaPlanetGetRelayOrderNo("MP-0077", "261212103000123", state, number);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(number, c.number);
    }
    // Logged by the unreadable-state case, which still returns the number.
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryStatusSearch fail."));
    // A reply that is no JSON, or none at all, leaves both as they were.
    for (FakeReply answer : {FakeReply::Json("<html/>"), FakeReply::Json("", 500)}) {
        statusServer.Peer().Enqueue(answer);
        std::string state = "kept", number = "kept";
        MannaPlanetGetRelayOrderNo("MP-0077", "261212103000123", state, number);
        EXPECT_EQ(state, "kept");
        EXPECT_EQ(number, "kept");
    }
}

TEST_F(MannaPlanetTest, CancelAndItsErrorText) {
    DeliveryRequest order = Order();
    std::string reply;
    ASSERT_EQ(MannaPlanetDeliverySubmit(order, reply), 0);
    DeliveryCancelRequest r;
    r.link_code = "MP-0077";
    r.agency_code = "만나플래닛 강남";
    r.dlvy_code = "261212103000123";
    ASSERT_EQ(MannaPlanetDeliveryCancel(r, reply), 0) << reply;
    // A cancel sends only ACT_TYPE 3 and the two codes on the version 2 service, and `manna` drops
    // the order.
    EXPECT_EQ(manna.Requests().back().request.body,
              Head("CB02_01_V02") + R"("in_ACT_TYPE": "3","in_POS_SHOP_CODE": "MP-0077",)"
                                    R"("in_POS_ORD_CODE": "261212103000123"}})");
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>만나플래닛 "
              "강남</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>");
    EXPECT_FALSE(manna.HasOrder("261212103000123"));
    EXPECT_TRUE(LoggedLine('d', "DeliveryCancel[0]: OK"));

    struct Case {
        const char* name;
        std::function<FakeReply(const FakeMannaPlanet::Request&)> answer;
        int result;
        std::string reply;
        std::string line;
    };
    // On refusal the reply message is the body's ERROR_MSG, not RES_MSG, and the log line masks
    // it. A trace mismatch also carries ERROR_MSG, with reply code 0015. Unlike the fee check, an
    // empty reply here gives 6 with RES_BODY_NULL, not 4.
    Json::Value why(Json::objectValue);
    why["ERROR_MSG"] = "이미 배차된 주문입니다";
    const Case cases[] = {
        {"refused with its reason",
         [&](const FakeMannaPlanet::Request& r) {
             return FakeMannaPlanet::Reply(r, "0012", "FAIL", why);
         },
         12, Failure("0012", "이미 배차된 주문입니다"), "DeliveryCancel fail.[0012]: ***"},
        {"refused without body",
         [](const FakeMannaPlanet::Request& r) {
             return FakeMannaPlanet::Reply(r, "0012", "FAIL");
         },
         6, Failure("0016", "RES_BODY_NULL"), "DeliveryCancel fail.[0006]: OK"},
        {"refused, the reason missing",
         [](const FakeMannaPlanet::Request& r) {
             // An empty body object passes the body check but lacks ERROR_MSG: the result is -1,
             // yet the reply keeps the agency's 0012.
             return FakeMannaPlanet::Reply(r, "0012", "FAIL", Json::Value(Json::objectValue));
         },
         -1, Failure("0012", "Parsing DeliveryCancel fail."), "DeliveryCancel fail.[-001]: OK"},
        {"another trace number with its reason",
         [&](const FakeMannaPlanet::Request&) {
             return FakeReply::Json(FakeMannaPlanet::ReplyText("9", "0000", "OK", why));
         },
         5, Failure("0015", "이미 배차된 주문입니다"), "DeliveryCancel fail.[0005]: ***"},
        {"empty", [](const FakeMannaPlanet::Request&) { return FakeReply::Json(""); }, 6,
         Failure("0016", "RES_BODY_NULL"), "DeliveryCancel fail.[0006]: OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manna.OnService("CB02_01_V02", c.answer);
        DeliveryCancelRequest cancel = r;
        EXPECT_EQ(MannaPlanetDeliveryCancel(cancel, reply), c.result);
        EXPECT_EQ(reply, c.reply);
        EXPECT_TRUE(LoggedLine('e', c.line)) << Log();
    }
    // A successful answer without body is a success.
    manna.OnService("CB02_01_V02", [](const FakeMannaPlanet::Request& r) {
        return FakeMannaPlanet::Reply(r, "0000", "OK");
    });
    EXPECT_EQ(MannaPlanetDeliveryCancel(r, reply), 0);
}

// The search reads the status store, not the agency, and maps its state word: 0→1, 1→2, 2→3, 3→4,
// and 4 and 5 both to 5. Charge type 1 with pay type 1 puts the amount in cash with pay_class 1.
// Pay types 2 and 3 put it in card with pay_class 2. Charge types 2, 3 and empty leave both at 0
// with pay_class 0.
TEST_F(MannaPlanetTest, StatusSearchAsksTheStatusStoreAndMapsItsWords) {
    struct Case {
        const char* state;
        const char* chargeType;
        const char* payType;
        int expectedState, payClass, cash, card;
    };
    const Case cases[] = {
        {"0", "2", "1", 1, 0, 0, 0},     {"1", "1", "1", 2, 1, 18000, 0},
        {"2", "1", "2", 3, 2, 0, 18000}, {"3", "1", "3", 4, 2, 0, 18000},
        {"4", "3", "2", 5, 0, 0, 0},     {"5", "", "", 5, 0, 0, 0},
        {"9", "1", "1", 7, 1, 18000, 0},  // an unknown word leaves the state as it came
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        FakeDeliveryStatusServer::Delivery d;
        d.stateCode = c.state;
        d.chargeType = c.chargeType;
        d.paymentType = c.payType;
        d.amount = "18000";
        d.fee = "3500";
        d.riderName = "박기사";
        d.riderTel = "010-9999-0000";
        statusServer.SetDelivery("MP-0077", "261212103000123", d);
        DeliveryStatusRecord s = Status();
        // state is preset to 7 so the unknown word "9" can be seen leaving it unchanged.
        s.state = 7;
        // A successful search leaves the reply text as it was; only the record's fields change.
        std::string reply = "untouched";
        ASSERT_EQ(MannaPlanetDeliveryStatusSearch(s, reply), 0);
        EXPECT_EQ(reply, "untouched");
        EXPECT_EQ(s.state, c.expectedState);
        EXPECT_EQ(s.pay_class, c.payClass);
        EXPECT_EQ(s.order_total, 18000);
        EXPECT_EQ(s.cash_amount, c.cash);
        EXPECT_EQ(s.card_amount, c.card);
        EXPECT_EQ(s.base_fee, 3500);
        EXPECT_EQ(s.surcharge, 0);
        EXPECT_EQ(s.rider_name, "박기사");
        EXPECT_EQ(s.rider_phone, "010-9999-0000");
        EXPECT_EQ(s.store_code, "MP-0077");
        EXPECT_EQ(s.answered_dlvy_code, "261212103000123");
        EXPECT_EQ(s.result_code, "0000");
    }
    const FakeDeliveryStatusServer::Request read = statusServer.Requests("/get_dvry_status").back();
    EXPECT_EQ(read.request.Header("Host"), GetEndpointHost("delivery_status") + ":48090");
    EXPECT_EQ(read.request.body,
              Head("CB02_06_V01") +
                  R"("in_POS_SHOP_CODE": "MP-0077","in_POS_ORD_CODE": "261212103000123"}})");
    // The success line masks its message.
    EXPECT_TRUE(LoggedLine('d', "DeliveryStatusSearch[0]: ***"));

    // A delivery the store does not know, and a fee sent as text.
    DeliveryStatusRecord unknown = Status();
    unknown.dlvy_code = "unknown";
    std::string reply;
    // The store's code for an unknown delivery, 1001, is returned as a number, with NOT_FOUND in
    // the reply.
    EXPECT_EQ(MannaPlanetDeliveryStatusSearch(unknown, reply), 1001);
    EXPECT_EQ(reply, Failure("1001", "NOT_FOUND"));
    EXPECT_TRUE(LoggedLine('e', "DeliveryStatusSearch fail.[1001]: OK"));
    // An empty reply counts as a missing header: 4, with reply code 0014.
    statusServer.Peer().Enqueue(FakeReply::Json(""));
    EXPECT_EQ(MannaPlanetDeliveryStatusSearch(unknown, reply), 4);
    EXPECT_EQ(reply, Failure("0014", "RES_HEADER_NULL"));
}

TEST_F(MannaPlanetTest, StoreSearchNamesTheServiceBeforeThePosTypeAndReadsWhatIsThere) {
    Json::Value body(Json::objectValue);
    Json::Value first(Json::objectValue);
    first["SHOP_ADDR"] = "서울 강남구 역삼동 823";
    first["SHOP_NAME"] = "분식나라";
    first["SHOP_CODE"] = "MP-0077";
    first["SHOP_TEL"] = "02-555-0101";
    first["BIZ_NUM"] = "2208112345";
    first["SHOP_OWNER"] = "김분식";
    Json::Value second = first;
    second["SHOP_CODE"] = "MP-0012";
    second.removeMember("SHOP_OWNER");
    second["SHOP_TEL"] = Json::Value();
    body["SHOP_LIST"].append(first);
    // The entry 7 is not an object and is skipped. The second store lacks an owner and has a null
    // phone, which both read as empty strings, so two rows come back, keyed by SHOP_CODE.
    body["SHOP_LIST"].append(7);
    body["SHOP_LIST"].append(second);
    // Another trace number is accepted.
    manna.OnService("CB01_01_V01", [&](const FakeMannaPlanet::Request&) {
        return FakeReply::Json(FakeMannaPlanet::ReplyText("0", "0000", "OK", body));
    });
    AgencyStoreList rows;
    AgencyResultText result;
    ASSERT_EQ(MannaPlanetStoreSearch("2208112345", rows, result), 0);
    // Store search puts SERVICE_CODE before POS_TYPE_CODE, so Head() cannot build it. FIND_TYPE 2
    // goes with the business number searched.
    EXPECT_EQ(manna.Requests().back().request.body,
              R"({"header": {"KEY": ")" + Key() + R"(","TRACE_NO": ")" + Trace() +
                  R"(","SERVICE_CODE": "CB01_01_V01","POS_TYPE_CODE": "1019"},"body": {)"
                  R"("in_FIND_TYPE": "2","in_FIND_VAL": "2208112345"}})");
    ASSERT_EQ(rows.size(), 2u);
    const AgencyStoreInfo& row = rows.find("MP-0077")->second;
    EXPECT_EQ(row.store_addr, "서울 강남구 역삼동 823");
    EXPECT_EQ(row.store_name, "분식나라");
    EXPECT_EQ(row.store_phone, "02-555-0101");
    EXPECT_EQ(row.biz_no, "2208112345");
    EXPECT_EQ(row.store_owner, "김분식");
    EXPECT_EQ(row.mobile, "");
    EXPECT_EQ(rows.find("MP-0012")->second.store_owner, "");
    EXPECT_EQ(rows.find("MP-0012")->second.store_phone, "");
    EXPECT_EQ(result.code, "0000");
    EXPECT_EQ(result.message, "OK");
    EXPECT_FALSE(Logged("[SEND]"));  // a success logs nothing
}

// An empty list, or one sent as text, gives -3 with the no-store message. A refusal gives its code
// as a number and no rows. A missing header returns 0 with rows and leaves the pair untouched. An
// entry with a numeric SHOP_CODE gives -1 but keeps the row read before it, and HTML gives -1.
// Only cases marked paired add an ERROR pair.
TEST_F(MannaPlanetTest, StoreSearchOutcomes) {
    const std::string escaped = R"({"header":{"RES_CODE":"0000","RES_MSG":"OK"},)"
                                R"("body":{"SHOP_LIST":[{"SHOP_CODE":"MP-1",)"
                                R"("SHOP_NAME":"\uBD84\uC2DD"}]}})";
    struct Case {
        const char* name;
        std::string answer;
        int result;
        std::size_t rows;
        AgencyResultText pair;
        bool paired;
    };
    const std::string noStore = "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.";
    const Case cases[] = {
        {"escaped Hangul", escaped, 0, 1, {"0000", "OK"}, false},
        {"an empty list",
         R"({"header":{"RES_CODE":"0000","RES_MSG":"OK"},"body":{"SHOP_LIST":[]}})",
         -3,
         0,
         {"0000", noStore},
         true},
        {"a list sent as text",
         R"({"header":{"RES_CODE":"0000","RES_MSG":"OK"},"body":{"SHOP_LIST":"[{\"SHOP_CODE\":\"1\"}]"}})",
         -3,
         0,
         {"0000", noStore},
         true},
        {"refused with stores",
         R"({"header":{"RES_CODE":"9999","RES_MSG":"ERR"},"body":{"SHOP_LIST":[{"SHOP_CODE":"1"}]}})",
         9999,
         0,
         {"9999", "ERR"},
         true},
        {"no header",
         R"({"body":{"SHOP_LIST":[{"SHOP_CODE":"MP-2"}]}})",
         0,
         1,
         {"before", "untouched"},
         false},
        {"no body",
         R"({"header":{"RES_CODE":"0000","RES_MSG":"OK"}})",
         0,
         0,
         {"0000", "OK"},
         false},
        {"a store member of another type",
         R"({"header":{"RES_CODE":"0000","RES_MSG":"OK"},"body":{"SHOP_LIST":[{"SHOP_CODE":"MP-3"},{"SHOP_CODE":4}]}})",
         -1,
         1,
         {"-001", "매장 검색 결과를 읽지 못했습니다."},
         true},
        {"HTML", "<html/>", -1, 0, {"-001", "매장 검색 결과를 읽지 못했습니다."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerText("CB01_01_V01", c.answer);
        AgencyStoreList rows;
        AgencyResultText result{"before", "untouched"};
        // The pair count is taken before the call, so each case checks only what it adds.
        const std::size_t errorLines = ErrorPairs();
        EXPECT_EQ(MannaPlanetStoreSearch("2208112345", rows, result), c.result);
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(result.code, c.pair.code);
        EXPECT_EQ(result.message, c.pair.message);
        EXPECT_EQ(ErrorPairs() - errorLines, c.paired ? 1u : 0u);
    }
    AnswerText("CB01_01_V01", escaped);
    AgencyStoreList rows;
    AgencyResultText result;
    ASSERT_EQ(MannaPlanetStoreSearch("2208112345", rows, result), 0);
    EXPECT_EQ(rows.begin()->second.store_name, "분식");
    // The parse failure line comes from the unreadable cases above.
    EXPECT_TRUE(LoggedLine('e', "Parsing StoreSearch fail."));

    // A failed exchange fills the pair and logs nothing.
    manna.Peer().Enqueue(FakeReply::Json("", 502));
    const std::size_t errorLines = ErrorPairs();
    EXPECT_EQ(MannaPlanetStoreSearch("2208112345", rows, result), 500);
    EXPECT_EQ(result.code, "502");
    EXPECT_EQ(result.message, "Bad Gateway");
    EXPECT_EQ(ErrorPairs(), errorLines);
}

// Store link sends the POS shop code, the shop code and ACT_TYPE 1, and the empty second argument
// adds no member. The message is RES_MSG, a line break, then ERROR_MSG, so a success without error
// text reads "OK\n".
TEST_F(MannaPlanetTest, StoreLinkAddsTheErrorTextToTheMessage) {
    AgencyResultText result;
    ASSERT_EQ(MannaPlanetStoreLink("MP0077", "", "ㅂMP0077", result), 0);
    EXPECT_EQ(
        manna.Requests().back().request.body,
        R"({"header": {"KEY": ")" + Key() + R"(","TRACE_NO": ")" + Trace() +
            R"(","SERVICE_CODE": "CB01_02_V01","POS_TYPE_CODE": "1019"},"body": {)"
            R"("in_POS_SHOP_CODE": "ㅂMP0077","in_SHOP_CODE": "MP0077","in_ACT_TYPE": "1"}})");
    EXPECT_EQ(result.code, "0000");
    EXPECT_EQ(result.message, "OK\n");
    EXPECT_FALSE(Logged("[SEND]"));

    struct Case {
        const char* name;
        std::string answer;
        int result;
        AgencyResultText pair;
    };
    // A refusal returns 21 from 0021. A 0000 reply whose body lacks ERROR_MSG gives -1, with
    // RES_MSG alone as the message. No header returns 0 with an empty code and "\nx", and HTML
    // gives -1 with both fields empty. In the last case each line break, \r\n included, becomes
    // one space and the U+202E mark is dropped.
    const Case cases[] = {
        {"refused",
         R"({"header":{"RES_CODE":"0021","RES_MSG":"FAIL"},"body":{"ERROR_MSG":"이미 연동"}})",
         21,
         {"0021", "FAIL\n이미 연동"}},
        {"no error text",
         R"({"header":{"RES_CODE":"0000","RES_MSG":"OK"},"body":{}})",
         -1,
         {"0000", "OK"}},
        {"no header", R"({"body":{"ERROR_MSG":"x"}})", 0, {"", "\nx"}},
        {"HTML", "<html/>", -1, {"", ""}},
        // The agency's words lose their line breaks and direction marks; the line between its
        // two texts stays.
        {"twisted words",
         R"({"header":{"RES_CODE":"0021","RES_MSG":"FAIL\n[안내]"},)"
         R"("body":{"ERROR_MSG":"이미\r\n연동\u202Eexe.txt"}})",
         21,
         {"0021", "FAIL [안내]\n이미 연동exe.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerText("CB01_02_V01", c.answer);
        AgencyResultText pair;
        EXPECT_EQ(MannaPlanetStoreLink("MP0077", "", "ㅂMP0077", pair), c.result);
        EXPECT_EQ(pair.code, c.pair.code);
        EXPECT_EQ(pair.message, c.pair.message);
    }
    EXPECT_TRUE(LoggedLine('e', "Parsing StoreLink fail."));
    // The refused reply is also logged in its raw form as an ERROR RECV line.
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 [RECV]{\"header\":{\"RES_CODE\":\"0021\""));
}

// With BuiltAgencyClients constructed, both lookups by family succeed. The order client's fee
// check gives the same basic time, 30, as the direct call, and the linking client finds the same
// store.
TEST_F(MannaPlanetTest, TheDispatchersAndTheStoreLinkingReachTheFamily) {
    BuiltAgencyClients clients;
    auto orders = FindAgencyClient<TextAgencyClient>(AgencyFamily::MannaPlanet);
    auto linking = FindAgencyClient<MannaPlanetStoreLinking>(AgencyFamily::MannaPlanet);
    ASSERT_TRUE(orders);
    ASSERT_TRUE(linking);
    FeeRequest f = Fee();
    std::string reply;
    EXPECT_EQ(orders->DeliveryFeeCheck(f, reply), 0);
    EXPECT_EQ(TaggedValue(reply, "BASIC_SELECT_TIME"), "30");
    AgencyStoreList rows;
    AgencyResultText result;
    EXPECT_EQ(linking->StoreSearch("2208112345", rows, result), 0);
    EXPECT_EQ(rows.count("MP-0077"), 1u);
}

}  // namespace

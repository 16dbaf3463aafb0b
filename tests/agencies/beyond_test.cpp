/*
 * Tests the Beyond delivery-agency calls against two fakes from AgencyFixture: a geocoding page
 * that resolves addresses and a vendor server that records each JSON request and answers per
 * method. Each order-side call first asks the page for the parcel address and falls back to the
 * road address. It splits the found place into the vendor's address members and posts to a port
 * and service chosen by the brand index of the agency name. It then turns the vendor's answer into
 * the tagged reply text checked here. The fixture's geocodePage, beyond and log persist across the
 * calls within one test, so request counts and log searches depend on the order of the calls.
 */
#include "agencies/beyond.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "agencies/agency_registration.h"
#include "agency_fixture.h"
#include "core/tagged_text.h"
#include "core/text.h"
#include "dispatch/agency_clients.h"
#include "dispatch/agency_routing.h"
#include "os/cp949.h"
#include "support/page_outline.h"

namespace {

// The parcel-number address, asked first; the constructor makes it resolve, so calls that do not
// replace its document find it in one pass.
constexpr char kJibun[] = "서울 강남구 역삼동 823";
// The road address, asked only when the parcel address is not found or cannot be read.
constexpr char kRoad[] = "서울 강남구 테헤란로 152";

class BeyondTest : public AgencyFixture {
  protected:
    // Every test starts with the parcel address resolving to the Yeoksam place, which is why the
    // fee check below makes exactly one page request.
    BeyondTest() { geocodePage.SetDocument(kJibun, FakeGeocodePage::Document(Yeoksam())); }
    // Region and road name are fixed; cases copy this place and change single fields to test one
    // splitting rule at a time.
    static FakeGeocodePage::Place Place(const std::string& town, const std::string& mainNo) {
        FakeGeocodePage::Place place;
        place.region1 = "서울";
        place.region2 = "강남구";
        place.region3 = town;
        place.mainNo = mainNo;
        place.roadName = "테헤란로";
        place.mainBuilding = "152";
        return place;
    }
    static FakeGeocodePage::Place Yeoksam() { return Place("역삼동", "823"); }
    // link_code becomes PosStoreCode in the body; gps_y is sent as TgLat and gps_x as TgLon, so
    // 37.5006 and 127.0364 appear in that order.
    static FeeRequest Fee(const std::string& agency) {
        FeeRequest f;
        f.link_code = "BY-77";
        f.agency_code = agency;
        f.jibun_addr = kJibun;
        f.jibun_addr_detail1 = "1층";
        f.road_addr = kRoad;
        f.gps_x = "127.0364";
        f.gps_y = "37.5006";
        f.order_price = 18000;
        return f;
    }
    // The memo holds quotes so the tests can see them escaped in the JSON body and read back
    // unchanged; the two detail fields are joined into TgAddrDetail.
    static DeliveryRequest Order(const std::string& agency) {
        DeliveryRequest r;
        r.link_code = "BY-77";
        r.agency_code = agency;
        r.dlvy_code = "261212103000123";
        r.cust_phone = "010-1234-5678";
        r.jibun_addr = kJibun;
        r.jibun_addr_detail1 = "101동";
        r.jibun_addr_detail2 = "1203호";
        r.road_addr = kRoad;
        r.gps_x = "127.0366";
        r.gps_y = "37.5012";
        r.order_price = 21000;
        r.memo = "문 앞에 \"두고\" 벨";
        r.pay_type = 1;
        r.prepare_time = 20;
        return r;
    }
    // Every vendor body begins with this prefix; it is left open so each test appends its own
    // members and the closing brace.
    static std::string Head(const char* service, const char* method) {
        return std::string(R"({"VenderName":"vorlan","ServiceCode":")") + service +
               R"(","MethodName":")" + method + "\"";
    }
    // The whole reply of a failed call: result code, message and agency code, with nothing after
    // them.
    static std::string Failure(const std::string& code, const std::string& message,
                               const std::string& agency) {
        return "<RESULT_CODE>" + code + "</RESULT_CODE><MESSAGE>" + message +
               "</MESSAGE><AGENCY_CODE>" + agency + "</AGENCY_CODE>";
    }
    // Replaces the fake's answer for one method; the lambda copies text and status, so the reply
    // outlives this call.
    void Answer(const std::string& method, const std::string& text, int status = 200) {
        beyond.OnMethod(method,
                        [=](const FakeBeyond::Request&) { return FakeReply::Json(text, status); });
    }
    // The submit as the vendor received it, for the address members.
    FakeBeyond::Request Submitted(const FakeGeocodePage::Place& place) {
        geocodePage.SetDocument(kJibun, FakeGeocodePage::Document(place));
        DeliveryRequest r = Order("비욘드딜리버리");
        std::string reply;
        // EXPECT rather than ASSERT because the helper must still return a request; the last ADD
        // request is the one this submit sent.
        EXPECT_EQ(BeyondDeliverySubmit(r, reply), 0) << reply;
        return beyond.Requests("API_DVRY_ORDER_ADD").back();
    }
    // The page receives the address converted to CP949 and then URL-encoded, so the expected query
    // must be built the same way.
    static std::string Query(const std::string& address) {
        return "query=" + UrlEncode(Utf8ToCp949(address));
    }
};

// Brand indexes from the agency name, one for orders and one for store calls.
TEST_F(BeyondTest, BrandsOfTheOrdersAndOfTheStoreCalls) {
    struct Case {
        const char* name;
        int order;
        int store;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"비욘드딜리버리", 0, 0},
             {"최강배달 역삼", 1, 1},
             {"워밍업", 4, 4},
             {"레몬콜 역삼점", 5, 5},
             {"배달의전설", 9, 9},
             {"최강배달 비욘드딜리버리", 0, 1},
             {"키친딜리버리", 0, -1},
             {"BYROADPILOT1", 0, -1},
             {"강남 레몬콜", 5, -1},
             {"베테랑", 0, 2},
             {"엠터치", 0, 7},
             {"하나로", 0, 8},
         }) {
        // The table shows that a name beginning with a brand word gets that index both ways. The
        // order index finds a word after the start ("강남 레몬콜" gives 5) and falls back to 0. The
        // store index gives -1 for those names.
        EXPECT_EQ(BeyondBrandIndex(c.name), c.order) << c.name;
        EXPECT_EQ(BeyondStoreBrandIndex(c.name), c.store) << c.name;
    }
}

// After skipping the first character, empty tokens between separators are passed over. "x||3|4"
// reads "||3|4" and gives 3; no token or a non-number such as "card" gives 0.
TEST_F(BeyondTest, PayClassIsTheFirstTokenAfterTheFirstCharacter) {
    struct Case {
        const char* state;
        int payClass;
    };
    for (const Case& c : std::initializer_list<Case>{{"1|2", 2},
                                                     {"P|1", 1},
                                                     {"0|0", 0},
                                                     {"12", 2},
                                                     {"x||3|4", 3},
                                                     {"|2|", 2},
                                                     {"1", 0},
                                                     {"", 0},
                                                     {"1|", 0},
                                                     {"1||", 0},
                                                     {"P|card", 0}})
        EXPECT_EQ(BeyondPayClass(c.state), c.payClass) << c.state;
}

// Full fee-check path: one page request, one vendor request, then the reply built from the fake's
// default answer.
TEST_F(BeyondTest, FeeCheckGeocodesTheAddressThenAsksTheBrandsService) {
    FeeRequest f = Fee("레몬콜 역삼점");
    std::string reply;
    ASSERT_EQ(BeyondDeliveryFeeCheck(f, reply), 0) << reply << Log();

    // One pass: the parcel-number address was found.
    ASSERT_EQ(geocodePage.Peer().RequestCount(), 1u);
    // The page is asked with GET, the encoded parcel address as query and a no-cache header.
    const RecordedRequest asked = geocodePage.Peer().LastRequest();
    EXPECT_EQ(asked.method, "GET");
    EXPECT_EQ(asked.query, Query(kJibun));
    EXPECT_EQ(asked.Header("Cache-Control"), "no-cache");
    EXPECT_TRUE(LoggedLine('d', "End Get Geocode."));

    // Name "레몬콜 역삼점" gives brand 5, which the vendor reaches on port 17030 under the fooding
    // service.
    ASSERT_EQ(beyond.Requests().size(), 1u);
    const FakeBeyond::Request sent = beyond.Requests().back();
    EXPECT_EQ(sent.port, 17030);
    EXPECT_EQ(sent.brand, 5);
    EXPECT_EQ(sent.request.path, "/fooding/OuterInterfaceJSON.action");
    EXPECT_EQ(sent.request.Header("Content-Type"), "application/json");
    EXPECT_EQ(sent.request.Header("Authorization"),
              "Bearer " + GetSetting("keys", "beyond_bearer_token"));
    // The fee-check body carries no parcel number or address detail, only region parts, road parts
    // and coordinates.
    EXPECT_EQ(sent.request.body,
              Head("fooding", "API_DVRY_ORDER_INFO") +
                  R"(,"PosStoreCode":"BY-77","TgAddrSiDo":"서울","TgAddrSiGunGu":"강남구",)"
                  R"("TgAddrUbMenDong":"역삼동","TgAddrRi":"","TgRoadAddr":"테헤란로",)"
                  R"("TgRoadNumAddr":"152","TgLat":"37.5006","TgLon":"127.0364"})");
    // The default answer's 1.25 km comes back as DISTANCE 1250 in metres, and its pickup choices
    // step by 5 minutes, ten of them.
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>레몬콜 "
              "역삼점</AGENCY_CODE><DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>500</"
              "DLVY_SURCHARGE><MANAGE_FEE></MANAGE_FEE><PICKUP_MIN_TIME>20,25,30,35,40,45,50,55,"
              "60,65</PICKUP_MIN_TIME><RECEPTION_STATUS>0</RECEPTION_STATUS><DISTANCE>1250</"
              "DISTANCE>");
    // The request's delay field is left at 0 by a successful fee check.
    EXPECT_EQ(f.delay, 0);
    // The vendor's words are masked.
    EXPECT_TRUE(LoggedLine('d', "DeliveryFeeCheck[0]: ***"));
    // A successful call logs no request; the SEND line appears only on failure, as later tests
    // show.
    EXPECT_FALSE(Logged("[SEND]"));
}

// Each case runs a whole submit and checks how one page document is split into the vendor's
// address members.
TEST_F(BeyondTest, AddressPartsFromTheFirstDocument) {
    struct Case {
        const char* name;
        FakeGeocodePage::Place place;
        const char* town;
        const char* village;
        const char* parcel;
        const char* road;
        const char* roadNumber;
    };
    FakeGeocodePage::Place twoWords = Yeoksam();
    // Leading and doubled spaces are ignored: the first word becomes the town, the second the
    // village, and a third is dropped.
    twoWords.region3 = "  역삼동  가리 셋째";
    FakeGeocodePage::Place mountain = Yeoksam();
    // A mountain parcel gets the 산 prefix before main-sub, so 12 and 3 give "산12-3", and 12 alone
    // gives "산12".
    mountain.mountain = "y";
    mountain.mainNo = "12";
    mountain.subNo = "3";
    FakeGeocodePage::Place mountainOnly = mountain;
    mountainOnly.subNo = "";
    FakeGeocodePage::Place subBuilding = Yeoksam();
    // A sub-building joins the main one with a dash, 23 and 5 giving "23-5", while the parcel
    // keeps its own sub number, "823-4".
    subBuilding.mainBuilding = "23";
    subBuilding.subBuilding = "5";
    subBuilding.subNo = "4";
    FakeGeocodePage::Place noRoad = Yeoksam();
    // Without a road part in the document, the road members are empty while the parcel members are
    // still filled.
    noRoad.hasRoad = false;
    const Case cases[] = {
        {"plain", Yeoksam(), "역삼동", "", "823", "테헤란로", "152"},
        {"two words", twoWords, "역삼동", "가리", "823", "테헤란로", "152"},
        {"mountain", mountain, "역삼동", "", "산12-3", "테헤란로", "152"},
        {"mountain without sub", mountainOnly, "역삼동", "", "산12", "테헤란로", "152"},
        {"sub building", subBuilding, "역삼동", "", "823-4", "테헤란로", "23-5"},
        {"no road address", noRoad, "역삼동", "", "823", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeBeyond::Request sent = Submitted(c.place);
        EXPECT_EQ(sent.Member("TgAddrSiDo"), "서울");
        EXPECT_EQ(sent.Member("TgAddrSiGunGu"), "강남구");
        EXPECT_EQ(sent.Member("TgAddrUbMenDong"), c.town);
        EXPECT_EQ(sent.Member("TgAddrRi"), c.village);
        EXPECT_EQ(sent.Member("TgAddrJiBun"), c.parcel);
        EXPECT_EQ(sent.Member("TgRoadAddr"), c.road);
        EXPECT_EQ(sent.Member("TgRoadNumAddr"), c.roadNumber);
    }

    // The fee check sends no village, whatever the page said.
    geocodePage.SetDocument(kJibun, FakeGeocodePage::Document(twoWords));
    // 워밍업 is brand 4, reached on port 17050.
    FeeRequest f = Fee("워밍업");
    std::string reply;
    ASSERT_EQ(BeyondDeliveryFeeCheck(f, reply), 0);
    EXPECT_EQ(beyond.Requests().back().Member("TgAddrUbMenDong"), "역삼동");
    EXPECT_EQ(beyond.Requests().back().Member("TgAddrRi"), "");
    EXPECT_EQ(beyond.Requests().back().port, 17050);
}

// When the parcel address is not found, the road address is asked and its place fills the members.
TEST_F(BeyondTest, TheRoadAddressIsAskedWhenTheParcelWasNotFound) {
    geocodePage.SetDocument(kRoad, FakeGeocodePage::Document(Place("삼성동", "1")));
    DeliveryRequest r = Order("최강배달");
    r.jibun_addr = "없는 주소";
    std::string reply;
    ASSERT_EQ(BeyondDeliverySubmit(r, reply), 0) << reply;
    // Asked lists the queries in order, proving the parcel address came first.
    EXPECT_EQ(geocodePage.Asked(), (std::vector<std::string>{"없는 주소", kRoad}));
    EXPECT_EQ(beyond.Requests().back().Member("TgAddrUbMenDong"), "삼성동");

    // Found nowhere: the vendor gets empty parts and the submit goes on. An empty address is
    // asked all the same.
    r.jibun_addr = "";
    r.road_addr = "";
    ASSERT_EQ(BeyondDeliverySubmit(r, reply), 0) << reply;
    // Indices 2 and 3 because the first submit of this test already made requests 0 and 1.
    EXPECT_EQ(geocodePage.Peer().Requests()[2].query, "query=");
    EXPECT_EQ(geocodePage.Peer().Requests()[3].query, "query=");
    const FakeBeyond::Request sent = beyond.Requests().back();
    for (const char* member : {"TgAddrSiDo", "TgAddrSiGunGu", "TgAddrUbMenDong", "TgAddrRi",
                               "TgAddrJiBun", "TgRoadAddr", "TgRoadNumAddr"})
        EXPECT_EQ(sent.Member(member), "") << member;
    // 최강배달 is brand 1, reached on port 17080.
    EXPECT_EQ(sent.port, 17080);
    EXPECT_TRUE(LoggedLine('w', "[Beyond] the address search found neither address"));
}

TEST_F(BeyondTest, AGeocodingThatFailsSendsNothingToTheVendor) {
    // A first document without "mountain_yn" is unreadable: the road address is asked; when
    // that cannot be read either, the operation fails saying so, never with the exchange's
    // "00" and "OK", and with -2: nothing went to the vendor, so the delivery is put back.
    const std::string notSent = "주소 검색에 실패해 배달 요청을 보내지 않았습니다.";
    // Removing one member of the address object is enough to make the document unreadable.
    Json::Value broken = FakeGeocodePage::Document(Yeoksam());
    broken["address"].removeMember("mountain_yn");
    geocodePage.SetDocument(kJibun, broken);
    geocodePage.SetDocument(kRoad, broken);
    DeliveryRequest r = Order("비욘드딜리버리");
    std::string reply;
    // Submit returns -2 here while the reply's code is "-001"; the error log shows the return
    // value as "-002".
    EXPECT_EQ(BeyondDeliverySubmit(r, reply), -2);
    EXPECT_EQ(reply, Failure("-001", notSent, "비욘드딜리버리"));
    EXPECT_EQ(geocodePage.Asked(), (std::vector<std::string>{kJibun, kRoad}));
    EXPECT_TRUE(beyond.Requests().empty());
    EXPECT_TRUE(LoggedLine('e', "Parsing Geocode Result parse fail."));
    EXPECT_TRUE(LoggedLine('e', "DeliverySubmit fail.[-002]: " + notSent));
    EXPECT_TRUE(LoggedLine('e',
                           "[Beyond] address search failed [-1] 주소 검색 결과를 읽지 "
                           "못했습니다."));
    // Nothing was sent to the vendor; the geocoding's reply shows with the address masked.
    EXPECT_TRUE(LoggedLine('e', "[SEND]"));
    // The page's reply is logged with the address name masked, and no part of the address appears
    // anywhere in the log.
    EXPECT_TRUE(Logged(R"([RECV]{"documents":[{"address":{"address_name":"***",)"));
    EXPECT_FALSE(Logged("역삼동"));

    // The fee check: the same, its pair empty, and a code that does not read as success.
    FeeRequest f = Fee("비욘드딜리버리");
    // The fee check returns -1 and carries the page's own parse message rather than the not-sent
    // text.
    EXPECT_EQ(BeyondDeliveryFeeCheck(f, reply), -1);
    EXPECT_EQ(reply, Failure("-001", "주소 검색 결과를 읽지 못했습니다.", "비욘드딜리버리"));
    EXPECT_TRUE(LoggedLine('e', "[RECV]"));

    // A page that is down: its status and reason, after the second pass.
    geocodePage.Peer().Enqueue(FakeReply::Json("<html>Not Found</html>", 404));
    geocodePage.Peer().Enqueue(FakeReply::Json("<html>Not Found</html>", 404));
    r = Order("비욘드딜리버리");
    EXPECT_EQ(BeyondDeliveryModify(r, reply), -2);
    EXPECT_EQ(reply, Failure("404", notSent, "비욘드딜리버리"));
    EXPECT_TRUE(LoggedLine('e', "[Beyond] address search failed [401] Not Found"));

    // A page that answers HTML after HTTP 200 has not found the address: it cannot be read.
    geocodePage.Peer().Enqueue(FakeReply::Json("<html>점검 중</html>"));
    geocodePage.Peer().Enqueue(FakeReply::Json(""));
    EXPECT_EQ(BeyondDeliverySubmit(r, reply), -2);
    EXPECT_EQ(reply, Failure("-001", notSent, "비욘드딜리버리"));

    // A first pass that failed is forgiven when the second finds the address.
    geocodePage.Peer().Enqueue(FakeReply::Json("", 500));
    // The queued 500 answers the first pass; the second pass is served from the road document, so
    // the submit succeeds and this test's only vendor request is sent.
    geocodePage.SetDocument(kRoad, FakeGeocodePage::Document(Yeoksam()));
    EXPECT_EQ(BeyondDeliverySubmit(r, reply), 0) << reply;
    EXPECT_TRUE(beyond.Requests().size() == 1u);
}

TEST_F(BeyondTest, TheVendorsAnswerToAFeeCheck) {
    // Builds a one-item data list with every fee member as a string; a null value removes that
    // member instead.
    auto data = [](const char* member, const Json::Value& value) {
        Json::Value item;
        item["TgDistAll"] = "1.25";
        // "3,000" is read as 3000, so a comma in the amount is accepted while the same amount as a
        // JSON number is not.
        item["TgAmtDefault"] = "3,000";
        item["StoreExAmtAll"] = "500";
        item["CenterDelay"] = "7";
        item["ExpectArriveTime"] = "15";
        item["CenterState"] = "1";
        if (value.isNull())
            item.removeMember(member);
        else
            item[member] = value;
        Json::Value list(Json::arrayValue);
        list.append(item);
        return list;
    };
    struct Case {
        const char* name;
        std::string text;
        int status;
        int result;
        std::string reply;  // its tail after AGENCY_CODE on success, the whole on failure
    };
    const std::string fees =
        "<DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>500</DLVY_SURCHARGE><MANAGE_FEE></"
        "MANAGE_FEE><PICKUP_MIN_TIME>15,20,25,30,35,40,45,50,55,60</PICKUP_MIN_TIME>"
        "<RECEPTION_STATUS>0</RECEPTION_STATUS>";
    // The tail after AGENCY_CODE on success, or the whole reply on failure.
    const Case cases[] = {
        {"1.2345 km", FakeBeyond::ReplyText(0, "정상", data("TgDistAll", "1.2345")), 200, 0,
         fees + "<DISTANCE>1234</DISTANCE>"},
        {"0.9999 km", FakeBeyond::ReplyText("0000", "정상", data("TgDistAll", "0.9999")), 200, 0,
         fees + "<DISTANCE>999</DISTANCE>"},
        {"another state", FakeBeyond::ReplyText(0, "정상", data("CenterState", "0")), 200, 0,
         fees + "<DISTANCE>1250</DISTANCE>"},
        {"no data", FakeBeyond::ReplyText(0, "정상"), 200, 0,
         "<DLVY_CHARGE>0</DLVY_CHARGE><DLVY_SURCHARGE>0</DLVY_SURCHARGE><MANAGE_FEE></"
         "MANAGE_FEE><PICKUP_MIN_TIME></PICKUP_MIN_TIME><RECEPTION_STATUS></"
         "RECEPTION_STATUS><DISTANCE>0</DISTANCE>"},
        {"refused as a number", FakeBeyond::ReplyText(1001, "미등록 가맹점"), 200, 1001,
         Failure("1001", "미등록 가맹점", "레몬콜")},
        {"refused in an error status", FakeBeyond::ReplyText("5000", "점검"), 500, 5000,
         Failure("5000", "점검", "레몬콜")},
        {"amount as a number", FakeBeyond::ReplyText(0, "정상", data("TgAmtDefault", 3000)), 200,
         -1, Failure("-001", "Parsing DeliveryFeeCheck fail.", "레몬콜")},
        {"no state", FakeBeyond::ReplyText(0, "정상", data("CenterState", Json::Value())), 200, -1,
         Failure("-001", "Parsing DeliveryFeeCheck fail.", "레몬콜")},
        // The last choices whose seconds an int holds, the first time with a choice whose seconds
        // it does not hold, and a time with choices beyond int.
        {"latest arrival", FakeBeyond::ReplyText(0, "정상", data("ExpectArriveTime", "35791349")),
         200, 0,
         "<DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>500</DLVY_SURCHARGE><MANAGE_FEE></"
         "MANAGE_FEE><PICKUP_MIN_TIME>35791349,35791354,35791359,35791364,35791369,35791374,"
         "35791379,35791384,35791389,35791394</PICKUP_MIN_TIME>"
         "<RECEPTION_STATUS>0</RECEPTION_STATUS><DISTANCE>1250</DISTANCE>"},
        {"arrival beyond its choices",
         FakeBeyond::ReplyText(0, "정상", data("ExpectArriveTime", "35791350")), 200, -1,
         Failure("-001", "Parsing DeliveryFeeCheck fail.", "레몬콜")},
        {"arrival with choices beyond int",
         FakeBeyond::ReplyText(0, "정상", data("ExpectArriveTime", "2147483647")), 200, -1,
         Failure("-001", "Parsing DeliveryFeeCheck fail.", "레몬콜")},
        {"arrival beyond int",
         FakeBeyond::ReplyText(0, "정상", data("ExpectArriveTime", "99999999999")), 200, -1,
         Failure("-001", "Parsing DeliveryFeeCheck fail.", "레몬콜")},
        {"code as a fraction", R"({"ErrCode":0.5,"ErrMsg":"x"})", 200, -1,
         Failure("-001", "Parsing DeliveryFeeCheck fail.", "레몬콜")},
        {"no message", R"({"ErrCode":0})", 200, -1,
         Failure("-001", "Parsing DeliveryFeeCheck fail.", "레몬콜")},
        {"html", "<html>점검</html>", 200, -1,
         Failure("-001", "Parsing DeliveryFeeCheck fail.", "레몬콜")},
        {"error page", "", 502, -1, Failure("502", "Parsing DeliveryFeeCheck fail.", "레몬콜")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer("API_DVRY_ORDER_INFO", c.text, c.status);
        FeeRequest f = Fee("레몬콜");
        std::string reply;
        EXPECT_EQ(BeyondDeliveryFeeCheck(f, reply), c.result);
        if (c.result == 0) {
            EXPECT_EQ(reply,
                      "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>"
                      "<AGENCY_CODE>레몬콜</AGENCY_CODE>" +
                          c.reply);
        } else {
            EXPECT_EQ(reply, c.reply);
            // The vendor's words are masked, the program's own parse text is not.
            std::string message = TaggedValue(c.reply, "MESSAGE");
            // Vendor messages are masked in the log; only the program's own "Parsing" text is
            // shown.
            if (!message.starts_with("Parsing")) message = "***";
            char line[160];
            // %04d pads the result: -1 becomes "-001" and 1001 stays "1001", matching the log
            // format.
            std::snprintf(line, sizeof line, "DeliveryFeeCheck fail.[%04d]: %s", c.result,
                          message.c_str());
            EXPECT_TRUE(LoggedLine('e', line)) << line;
            // A page shows as its length and status.
            EXPECT_TRUE(LoggedLine('e', "[RECV]" + ShownReply(c.text, c.status)));
        }
    }
}

TEST_F(BeyondTest, SubmitSendsTheOrderWithItsAddressInParts) {
    DeliveryRequest r = Order("키친딜리버리 역삼");
    std::string reply;
    ASSERT_EQ(BeyondDeliverySubmit(r, reply), 0) << reply;
    const FakeBeyond::Request sent = beyond.Requests().back();
    // 키친딜리버리 역삼 is brand 0, reached on port 17070 under the byservice path.
    EXPECT_EQ(sent.port, 17070);
    EXPECT_EQ(sent.request.path, "/byservice/OuterInterfaceJSON.action");
    // TgAddrDetail joins detail1 and detail2 with one space.
    const std::string address =
        R"(,"TgAddrSiDo":"서울","TgAddrSiGunGu":"강남구","TgAddrUbMenDong":"역삼동",)"
        R"("TgAddrRi":"","TgAddrJiBun":"823","TgAddrDetail":"101동 1203호",)"
        R"("TgRoadAddr":"테헤란로","TgRoadNumAddr":"152")";
    // Numbers such as Amount, PayType and ExpectPickupTime are sent as JSON strings; the memo's
    // quotes are escaped.
    EXPECT_EQ(sent.request.body,
              Head("byservice", "API_DVRY_ORDER_ADD") +
                  R"(,"PosStoreCode":"BY-77","PosOrderCode":"261212103000123",)"
                  R"("CustomerMobile":"010-1234-5678")" +
                  address +
                  R"(,"TgAfterAssignYN":"N","ExpectPickupTime":"20","PayType":"1",)"
                  R"("Amount":"21000","OrderMemo":"문 앞에 \"두고\" 벨","OrderFoodType":"0",)"
                  R"("TgLat":"37.5012","TgLon":"127.0366"})");
    // Member decodes the escaped quotes back to the memo as given.
    EXPECT_EQ(sent.Member("OrderMemo"), "문 앞에 \"두고\" 벨");
    // The submit stores the delivery code from the reply in answered_dlvy_code and echoes it in
    // DLVY_CODE.
    EXPECT_EQ(r.answered_dlvy_code, "261212103000123");
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>키친딜리버리 "
              "역삼</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>");
    EXPECT_TRUE(LoggedLine('d', "DeliverySubmit[0]: ***"));

    // The modify sends the same without the pickup time and the two constants.
    r.link_code = "BY-78";
    // With detail2 empty, TgAddrDetail is just detail1, with no trailing space.
    r.jibun_addr_detail2 = "";
    ASSERT_EQ(BeyondDeliveryModify(r, reply), 0) << reply;
    const FakeBeyond::Request changed = beyond.Requests().back();
    EXPECT_EQ(changed.request.body,
              Head("byservice", "API_DVRY_ORDER_EDIT") +
                  R"(,"PosStoreCode":"BY-78","PosOrderCode":"261212103000123",)"
                  R"("CustomerMobile":"010-1234-5678",)"
                  R"("TgAddrSiDo":"서울","TgAddrSiGunGu":"강남구","TgAddrUbMenDong":"역삼동",)"
                  R"("TgAddrRi":"","TgAddrJiBun":"823","TgAddrDetail":"101동",)"
                  R"("TgRoadAddr":"테헤란로","TgRoadNumAddr":"152","PayType":"1",)"
                  R"("Amount":"21000","OrderMemo":"문 앞에 \"두고\" 벨",)"
                  R"("TgLat":"37.5012","TgLon":"127.0366"})");
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>키친딜리버리 "
              "역삼</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>");

    // No customer's phone, address or memo and no token in the log.
    const std::string log = Log();
    // After a submit and a modify, the log holds no phone, address word, memo or bearer token.
    for (const std::string& text :
         {std::string("010-1234-5678"), std::string("역삼동"), std::string("문 앞"),
          GetSetting("keys", "beyond_bearer_token")})
        EXPECT_EQ(log.find(text), std::string::npos) << text;
}

// When the data holds several objects, the code is read from the last object; a non-object element
// is skipped.
TEST_F(BeyondTest, TheLastObjectOfTheDataStands) {
    Json::Value data(Json::arrayValue);
    data.append(Json::Value(Json::objectValue));
    data[0]["PosOrderCode"] = "V-1";
    data.append("not an object");
    data.append(Json::Value(Json::objectValue));
    data[2]["PosOrderCode"] = "V-2";
    Answer("API_DVRY_ORDER_ADD", FakeBeyond::ReplyText(0, "정상", data));
    DeliveryRequest r = Order("배달의전설");
    std::string reply;
    ASSERT_EQ(BeyondDeliverySubmit(r, reply), 0);
    EXPECT_EQ(beyond.Requests().back().port, 17020);
    EXPECT_EQ(r.answered_dlvy_code, "V-2");
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "V-2");

    // Held as an object, its members in name order: the last name's stands.
    Json::Value byName;
    // Members of an object are visited in name order, so "b" is read after "a" and its code is
    // kept.
    byName["b"]["PosOrderCode"] = "V-B";
    byName["a"]["PosOrderCode"] = "V-A";
    Answer("API_DVRY_ORDER_ADD", FakeBeyond::ReplyText(0, "정상", byName));
    ASSERT_EQ(BeyondDeliverySubmit(r, reply), 0);
    EXPECT_EQ(r.answered_dlvy_code, "V-B");

    // No object: no code of the vendor's.
    Answer("API_DVRY_ORDER_ADD", FakeBeyond::ReplyText(0, "정상"));
    // Cleared first, so the empty DLVY_CODE shows that no code was found.
    r.answered_dlvy_code.clear();
    ASSERT_EQ(BeyondDeliverySubmit(r, reply), 0);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "");
}

// Cancel sends a fixed reason and asks no geocoding; 최강배달 maps to the rushcall service.
TEST_F(BeyondTest, CancelNamesTheDeliveryAndItsReason) {
    DeliveryCancelRequest r;
    r.link_code = "BY-77";
    r.agency_code = "최강배달";
    r.dlvy_code = "261212103000123";
    std::string reply;
    ASSERT_EQ(BeyondDeliveryCancel(r, reply), 0) << reply;
    EXPECT_EQ(beyond.Requests().back().request.body,
              Head("rushcall", "API_DVRY_ORDER_DEL") +
                  R"(,"PosStoreCode":"BY-77","PosOrderCode":"261212103000123",)"
                  R"("CancelReason":"배달취소합니다."})");
    EXPECT_EQ(r.answered_dlvy_code, "261212103000123");
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "261212103000123");
    EXPECT_TRUE(geocodePage.Peer().Requests().empty());

    // The vendor closed the connection without a reply: the runner's result and text, never
    // the parse text of an empty body.
    beyond.Peer().Enqueue([] {
        FakeReply closed;
        closed.closeWithoutReply = true;
        return closed;
    }());
    // The call returns the runner's failure code and message instead of parsing an empty body.
    EXPECT_EQ(BeyondDeliveryCancel(r, reply), 12030);
    EXPECT_EQ(TaggedValue(reply, "MESSAGE"), "InternetReadFile Fail(12030)");
    EXPECT_FALSE(Logged("Parsing DeliveryCancel fail."));
}

TEST_F(BeyondTest, StatusAsTheVendorHasIt) {
    DeliveryRequest order = Order("레몬콜");
    order.pay_type = 2;
    std::string reply;
    ASSERT_EQ(BeyondDeliverySubmit(order, reply), 0);

    DeliveryStatusRecord s;
    s.link_code = "BY-77";
    s.agency_code = "레몬콜";
    s.dlvy_code = "261212103000123";
    // Preset to show a successful status search leaves the reply text untouched.
    reply = "the dispatcher's";
    ASSERT_EQ(BeyondDeliveryStatusSearch(s, reply), 0);
    EXPECT_EQ(reply, "the dispatcher's");
    EXPECT_EQ(beyond.Requests().back().request.body,
              Head("fooding", "API_DVRY_ORDER_LIST") +
                  R"(,"PosStoreCode":"BY-77","PosOrderCode":"261212103000123"})");
    EXPECT_EQ(s.answered_dlvy_code, "261212103000123");
    // The fake's status reflects the order just submitted with pay_type 2, so the whole 21000
    // lands in card_amount.
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.base_fee, 3000);
    EXPECT_EQ(s.surcharge, 500);
    EXPECT_EQ(s.rider_name, "");
    EXPECT_EQ(s.pay_class, 2);
    EXPECT_EQ(s.card_amount, 21000);
    EXPECT_EQ(s.order_total, 0);

    struct Case {
        const char* stateName;
        const char* payTypeState;
        const char* riderName;
        int state, payClass, total, cash, card;
        const char* rider;
    };
    // Each case maps a state name to a state number and splits the 15000 amount by pay class: 1 is
    // cash, 2 is card, 0 is total, 3 none. A rider name of "NULL" or "Null" reads as empty.
    for (const Case& c : {Case{"배정", "1|1", "김기사", 2, 1, 0, 15000, 0, "김기사"},
                          Case{"픽업", "0", "NULL", 3, 0, 15000, 0, 0, ""},
                          Case{"완료", "0|2", "Null", 4, 2, 0, 0, 15000, ""},
                          Case{"취소", "0|3", "이기사", 5, 3, 0, 0, 0, "이기사"},
                          Case{"배차", "0|0", "박기사", 7, 0, 15000, 0, 0, "박기사"}}) {
        SCOPED_TRACE(c.stateName);
        Json::Value item;
        item["PosOrderCode"] = "261212103000123";
        item["DeliveryStateName"] = c.stateName;
        item["TgAmtDefault"] = "3500";
        item["StoreExAmtAll"] = "0";
        item["RiderName"] = c.riderName;
        item["RiderMobile"] = "010-9999-0000";
        item["PayTypeState"] = c.payTypeState;
        item["Amount"] = "15000";
        Json::Value data(Json::arrayValue);
        data.append(item);
        Answer("API_DVRY_ORDER_LIST", FakeBeyond::ReplyText(0, "정상", data));
        DeliveryStatusRecord record;
        // Preset so each case proves the state was overwritten from the vendor's name.
        record.state = 7;  // as the dispatcher had it
        ASSERT_EQ(BeyondDeliveryStatusSearch(record, reply), 0);
        EXPECT_EQ(record.state, c.state);
        EXPECT_EQ(record.pay_class, c.payClass);
        EXPECT_EQ(record.order_total, c.total);
        EXPECT_EQ(record.cash_amount, c.cash);
        EXPECT_EQ(record.card_amount, c.card);
        EXPECT_EQ(record.rider_name, c.rider);
        EXPECT_EQ(record.rider_phone, "010-9999-0000");
        EXPECT_EQ(record.base_fee, 3500);
    }

    // A failure writes its pair before its line.
    Answer("API_DVRY_ORDER_LIST", FakeBeyond::ReplyText(1001, "NOT_FOUND"));
    EXPECT_EQ(BeyondDeliveryStatusSearch(s, reply), 1001);
    const std::string log = Log();
    // A failed status search logs its request and reply before its fail line and logs no further
    // request after it.
    const std::size_t line = log.find("DeliveryStatusSearch fail.[1001]: ***");
    ASSERT_NE(line, std::string::npos);
    EXPECT_LT(log.find("[SEND]" + Head("fooding", "API_DVRY_ORDER_LIST")), line);
    EXPECT_LT(log.find(R"([RECV]{"ErrCode":1001)"), line);
    EXPECT_EQ(log.find("[SEND]", line), std::string::npos);
}

// Store rows are kept by code in ascending order, and a duplicate code keeps both rows in their
// vendor order.
TEST_F(BeyondTest, StoreSearchKeepsEveryRowOfTheVendor) {
    auto store = [](const std::string& code, const std::string& name) {
        Json::Value s;
        s["StoreCode"] = code;
        s["StoreBusNum"] = "2208112345";
        s["StoreCeoName"] = "김분식";
        s["StoreName"] = name;
        s["StoreJiBunAddr"] = "서울 강남구 역삼동 823";
        s["StorePhone"] = "02-555-0101";
        s["StoreCeoMobile"] = "010-5555-0101";
        return s;
    };
    Json::Value data(Json::arrayValue);
    data.append(store("S2", "둘째"));
    data.append(store("S1", "첫째"));
    data.append(store("S2", "둘째 또"));
    Answer("API_DVRY_SHOP_FIND", FakeBeyond::ReplyText(0, "정상", data));
    // Holds the found rows keyed by store code.
    CandidateList<BeyondStoreInfo> rows;
    AgencyResultText result;
    ASSERT_EQ(BeyondStoreSearch(1, "2208112345", rows, result), 0);
    EXPECT_EQ(beyond.Requests().back().request.body,
              Head("rushcall", "API_DVRY_SHOP_FIND") + R"(,"StoreFindText":"2208112345"})");
    std::vector<std::string> listed;
    for (const auto& [code, row] : rows) listed.push_back(code + ":" + row.store_name);
    EXPECT_EQ(listed, (std::vector<std::string>{"S1:첫째", "S2:둘째", "S2:둘째 또"}));
    const BeyondStoreInfo& first = rows.begin()->second;
    EXPECT_EQ(first.store_bus_num, "2208112345");
    EXPECT_EQ(first.store_ceo_name, "김분식");
    EXPECT_EQ(first.store_jibun_addr, "서울 강남구 역삼동 823");
    EXPECT_EQ(first.store_phone, "02-555-0101");
    EXPECT_EQ(first.store_ceo_mobile, "010-5555-0101");
    // The vendor's rows carry no link code, so it stays empty.
    EXPECT_EQ(first.link_code, "");
    // The result keeps the vendor's code and message as text, "0" on success.
    EXPECT_EQ(result.code, "0");
    EXPECT_EQ(result.message, "정상");

    // No Data: no row. A refusal: its code and message, and no log line.
    Answer("API_DVRY_SHOP_FIND", FakeBeyond::ReplyText(0, "정상"));
    CandidateList<BeyondStoreInfo> none;
    EXPECT_EQ(BeyondStoreSearch(9, "1", none, result), 0);
    EXPECT_TRUE(none.empty());
    // Logged size before the refusal; a refusal with a readable answer adds no log line.
    const std::size_t before = Log().size();
    Answer("API_DVRY_SHOP_FIND", FakeBeyond::ReplyText("2001", "가맹점 없음"));
    EXPECT_EQ(BeyondStoreSearch(9, "1", none, result), 2001);
    EXPECT_EQ(result.code, "2001");
    EXPECT_EQ(result.message, "가맹점 없음");
    EXPECT_EQ(Log().size(), before);

    // A row without its owner's mobile is unreadable; the rows before it stay.
    data[2].removeMember("StoreCeoMobile");
    Answer("API_DVRY_SHOP_FIND", FakeBeyond::ReplyText(0, "정상", data));
    CandidateList<BeyondStoreInfo> partial;
    result = {};
    // The third row, missing the owner's mobile, fails the parse; the first two rows are already
    // kept, so partial holds two.
    EXPECT_EQ(BeyondStoreSearch(0, "1", partial, result), -1);
    EXPECT_EQ(partial.size(), 2u);
    EXPECT_EQ(result.code, "-001");
    EXPECT_EQ(result.message, "매장 검색 결과를 읽지 못했습니다.");
    EXPECT_TRUE(LoggedLine('e', "Parsing StoreSearch fail."));
    EXPECT_TRUE(Logged("[SEND]" + Head("byservice", "API_DVRY_SHOP_FIND")));

    // An error status with an empty body: no answer of the vendor's, unreadable as any.
    beyond.Peer().Enqueue(FakeReply::Json("", 503));
    // Preset so the test shows both fields are overwritten with the parse failure.
    result = {"before", "before"};
    EXPECT_EQ(BeyondStoreSearch(0, "1", partial, result), -1);
    EXPECT_EQ(result.code, "-001");
    EXPECT_EQ(result.message, "매장 검색 결과를 읽지 못했습니다.");
}

TEST_F(BeyondTest, StoreLinkNamesTheMapping) {
    AgencyResultText result;
    // true sends MappingState "N" and false sends "C"; the quote in the POS code is escaped in the
    // body.
    ASSERT_EQ(BeyondStoreLink(4, "BY-2001", "BSNR\"BY2001", true, result), 0);
    EXPECT_EQ(beyond.Requests().back().request.body,
              Head("dsp", "API_DVRY_SHOP_LINK") +
                  R"(,"StoreCode":"BY-2001","PosStoreCode":"BSNR\"BY2001","MappingState":"N",)"
                  R"("MappingMemo":""})");
    EXPECT_EQ(beyond.Requests().back().Member("PosStoreCode"), "BSNR\"BY2001");
    EXPECT_EQ(result.message, "정상");
    ASSERT_EQ(BeyondStoreLink(4, "BY-2001", "BSNRBY2001", false, result), 0);
    EXPECT_EQ(beyond.Requests().back().Member("MappingState"), "C");
    // Successful links log no request.
    EXPECT_FALSE(Logged("[SEND]"));

    Answer("API_DVRY_SHOP_LINK", FakeBeyond::ReplyText(3001, "이미 연동됨"));
    EXPECT_EQ(BeyondStoreLink(4, "BY-2001", "BSNRBY2001", true, result), 3001);
    EXPECT_EQ(result.code, "3001");
    EXPECT_EQ(result.message, "이미 연동됨");
    // On a refused link the received reply is logged with the vendor message masked.
    EXPECT_TRUE(LoggedLine('e', R"([RECV]{"ErrCode":3001,"ErrMsg":"***"})"));

    // ErrCode "0" without ErrMsg is unreadable: the call returns -1 while result.code keeps the
    // "0" that was read.
    Answer("API_DVRY_SHOP_LINK", R"({"ErrCode":"0"})");
    result = {};
    EXPECT_EQ(BeyondStoreLink(4, "BY-2001", "BSNRBY2001", true, result), -1);
    EXPECT_EQ(result.code, "0");
    EXPECT_TRUE(LoggedLine('e', "Parsing StoreLink fail."));

    // 베테랑, 엠터치 and 하나로 have no service at the vendor: nothing is sent.
    const std::size_t sent = beyond.Requests().size();
    // Brands 2, 7 and 8 and an unknown -1 fail with a message and send nothing to the vendor.
    for (int brand : {2, 7, 8, -1}) {
        result = {};
        EXPECT_EQ(BeyondStoreLink(brand, "BY-2001", "BSNRBY2001", true, result), -1);
        EXPECT_FALSE(result.message.empty());
    }
    EXPECT_EQ(beyond.Requests().size(), sent);
}

// The registered Beyond clients reach the same calls: the order client for fee checks, the linking
// client for store search.
TEST_F(BeyondTest, TheDispatchersAndThePageReachTheClient) {
    RegisterBuiltAgencyClients();
    auto orders = FindAgencyClient<TextAgencyClient>(AgencyFamily::Beyond);
    auto linking = FindAgencyClient<BeyondStoreLinking>(AgencyFamily::Beyond);
    ASSERT_TRUE(orders);
    ASSERT_TRUE(linking);
    FeeRequest f = Fee("배달의전설");
    std::string reply;
    EXPECT_EQ(orders->DeliveryFeeCheck(f, reply), 0) << reply;
    EXPECT_EQ(beyond.Requests().back().port, 17020);
    CandidateList<BeyondStoreInfo> rows;
    AgencyResultText result;
    // "워밍업 강남" begins with 워밍업, so the store index is 4, reached on port 17050.
    EXPECT_EQ(linking->StoreSearch(BeyondStoreBrandIndex("워밍업 강남"), "1", rows, result), 0);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(beyond.Requests().back().port, 17050);
    // Sets each of these families back to null, so the shared registry does not keep this test's
    // clients.
    for (AgencyFamily family : {AgencyFamily::Beyond, AgencyFamily::CombineNet,
                                AgencyFamily::VorlanDlvy, AgencyFamily::Daligo})
        RegisterAgencyClient(family, nullptr);
}

}  // namespace

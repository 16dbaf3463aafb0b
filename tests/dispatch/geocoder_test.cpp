/*
 * Tests GetGeocode against a fake Kakao Local API served over TLS on loopback. The folder's
 * connect_to setting sends the real host name there, and a test CA signs the fake's certificate.
 * Each test sets a JSON answer and calls GetGeocode with an address. It then checks the request
 * sent, the GeocodeAddress fields filled from the first document, the result code, and the log.
 * The results are 0 for found or not found, -1 for a bad input or answer type, -2 for an error or
 * truncated answer, and the runner's code when no connection is made.
 */
#include "dispatch/geocoder.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/log.h"
#include "fakes/fake_peer.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_ca.h"

namespace {

// The Kakao Local API on loopback under its real host name, over TLS with a test CA.
class Geocoder : public ::testing::Test {
  protected:
    // The settings go into the folder before any lookup, so every request in these tests goes
    // through the test CA and the loopback mapping.
    Geocoder() {
        SetLogLevel('d');
        folder.SetSetting("network", "ca_file", ca.CaFile());
        folder.SetSetting("network", "connect_to", kakao.ConnectTo("dapi.kakao.com", 443));
    }
    ~Geocoder() override { SetLogLevel(0); }

    // Replaces the fake's default answer. Every later request gets this JSON until the next call.
    void Answer(const std::string& json, int status = 200) {
        kakao.SetDefault([=](const RecordedRequest&) { return FakeReply::Json(json, status); });
    }
    // Wraps one address object and one road-address object (or "null") in a one-document answer.
    static std::string Document(const std::string& address, const std::string& road) {
        return R"({"documents":[{"address_name":"x","address":)" + address + R"(,"road_address":)" +
               road + R"(}],"meta":{"total_count":1}})";
    }

    TempProgramFolder folder;
    FakeClock clock;
    TestCa ca{folder.Path()};
    TestCa::Issued cert = ca.IssueServer("kakao", {"dapi.kakao.com"});
    FakePeer kakao{{true, cert.certFile, cert.keyFile}};
};

TEST_F(Geocoder, AsksWithTheEncodedAddressAndReadsTheFirstDocument) {
    Answer(Document(
        R"({"region_1depth_name":"서울","region_2depth_name":"강남구","region_3depth_name":"역삼동",)"
        R"("region_3depth_h_name":"역삼1동","mountain_yn":"N","main_address_no":"123",)"
        R"("sub_address_no":"4","x":"127.0364","y":"37.5006"})",
        R"({"road_name":"테헤란로","main_building_no":"12","sub_building_no":"",)"
        R"("building_name":"역삼빌딩"})"));
    GeocodeAddress out;
    out.region3_h = "kept";
    ASSERT_EQ(GetGeocode(out, "서울 강남구 테헤란로 12"), 0);

    ASSERT_EQ(kakao.RequestCount(), 1u);
    const RecordedRequest request = kakao.LastRequest();
    EXPECT_EQ(request.method, "GET");
    // The address is sent URL-encoded as the query parameter, with spaces as '+', on a GET with no
    // body.
    EXPECT_EQ(request.target,
              "/v2/local/search/address.json?query=%ec%84%9c%ec%9a%b8+%ea%b0%95%eb%82%a8%ea%b5%ac"
              "+%ed%85%8c%ed%97%a4%eb%9e%80%eb%a1%9c+12");
    EXPECT_EQ(request.Header("Authorization"), "KakaoAK 4c17e0b9f2a35d68c1e74b0a93f62d85");
    EXPECT_EQ(request.body, "");

    EXPECT_EQ(out.region1, "서울");
    EXPECT_EQ(out.region2, "강남구");
    EXPECT_EQ(out.region3, "역삼동");
    EXPECT_EQ(out.region3_sub, "");
    // region3_h is left alone when the answer has a region_3depth_name. It is not overwritten by
    // region_3depth_h_name.
    EXPECT_EQ(out.region3_h, "kept");
    // The parcel number is main and sub joined by '-'. The road number is the main building
    // number, then a space and the building name.
    EXPECT_EQ(out.jibun_addr_num, "123-4");
    EXPECT_EQ(out.road_addr, "테헤란로");
    EXPECT_EQ(out.road_addr_num, "12 역삼빌딩");
    EXPECT_EQ(out.gps_lat, "37.5006");
    EXPECT_EQ(out.gps_lan, "127.0364");
    const std::string log = folder.ReadLog();
    EXPECT_NE(log.find("Start Get Geocode."), std::string::npos);
    EXPECT_NE(log.find("End Get Geocode."), std::string::npos);
}

TEST_F(Geocoder, MountainParcelsBuildingNumbersAndMissingLevels) {
    // A mountain parcel in a city without districts, found by its administrative name; the
    // road address has a sub number and no building name.
    Answer(Document(
        R"({"region_1depth_name":"세종특별자치시","region_3depth_name":"",)"
        R"("region_3depth_h_name":"연서면 봉암리","mountain_yn":"Y","main_address_no":"12",)"
        R"("sub_address_no":"3","x":"127.2","y":"36.6"})",
        R"({"road_name":"봉암길","main_building_no":"10","sub_building_no":"2",)"
        R"("building_name":" "})"));
    GeocodeAddress out;
    ASSERT_EQ(GetGeocode(out, "세종 연서면 봉암리 산12-3"), 0);
    // With no second-level region, region2 takes the first-level name. With an empty third level,
    // the administrative name splits at its space into region3 and region3_sub.
    EXPECT_EQ(out.region2, "세종특별자치시");
    EXPECT_EQ(out.region3, "연서면");
    EXPECT_EQ(out.region3_sub, "봉암리");
    // A mountain parcel ("Y") gets the 산 prefix. The road number joins main and sub by '-' and
    // drops the blank building name.
    EXPECT_EQ(out.jibun_addr_num, "산12-3");
    EXPECT_EQ(out.road_addr_num, "10-2");

    // A parcel-number-only match: no road address, a blank sub number.
    Answer(Document(R"({"region_1depth_name":"서울","region_2depth_name":"강남구",)"
                    R"("region_3depth_name":"역삼동","mountain_yn":"N","main_address_no":"7",)"
                    R"("sub_address_no":" ","x":"1","y":"2"})",
                    "null"));
    ASSERT_EQ(GetGeocode(out, "역삼동 7"), 0);
    // A blank sub number is left off rather than written as "7- ". A null road address empties
    // both road fields, and region2 is filled again from this answer.
    EXPECT_EQ(out.jibun_addr_num, "7");
    EXPECT_EQ(out.road_addr, "");
    EXPECT_EQ(out.road_addr_num, "");
    EXPECT_EQ(out.region2, "강남구");
}

TEST_F(Geocoder, AnUnknownAddressEmptiesTheFields) {
    Answer(R"({"documents":[],"meta":{"total_count":0}})");
    GeocodeAddress out;
    out.region1 = "old";
    out.gps_lat = "old";
    out.region3_h = "kept";
    // No documents still counts as success (0), and every field except region3_h is emptied.
    EXPECT_EQ(GetGeocode(out, "없는 주소"), 0);
    EXPECT_EQ(out.region1, "");
    EXPECT_EQ(out.gps_lat, "");
    EXPECT_EQ(out.region3_h, "kept");
}

TEST_F(Geocoder, FailuresLeaveTheAddressAlone) {
    GeocodeAddress out;
    out.region1 = "old";

    // An empty address fails with -1 before any request is sent.
    EXPECT_EQ(GetGeocode(out, ""), -1);
    EXPECT_EQ(kakao.RequestCount(), 0u);

    // An error answer without documents.
    Answer(R"({"errorType":"AccessDeniedError","message":"denied"})", 401);
    EXPECT_EQ(GetGeocode(out, "서울"), -2);

    // Nobody listening: the runner's code, so that no caller takes it for an address that was
    // found nowhere.
    folder.SetSetting("network", "connect_to", "dapi.kakao.com:443:127.0.0.1:1");
    EXPECT_EQ(GetGeocode(out, "서울"), 12029);
    EXPECT_EQ(out.region1, "old");
    folder.SetSetting("network", "connect_to", kakao.ConnectTo("dapi.kakao.com", 443));

    // A reply cut off inside its first document: no address to take, not a half of one.
    const std::string whole = Document(
        R"({"region_1depth_name":"서울","region_2depth_name":"강남구","x":"127","y":"37"})",
        "null");
    // The answer is cut just before "x", inside the first document, so the JSON never closes.
    Answer(whole.substr(0, whole.find("\"x\"")));
    EXPECT_EQ(GetGeocode(out, "서울"), -2);
    EXPECT_EQ(out.region1, "old");

    // A member of another type than the service's.
    Answer(Document(R"({"region_1depth_name":"서울","x":127.0,"y":"37"})", "null"));
    // A numeric x where the service sends text is a parse failure (-1), not an error answer (-2).
    EXPECT_EQ(GetGeocode(out, "서울"), -1);
    EXPECT_NE(
        folder.ReadLog().find("ERROR   2026-12-12 10:30:00 Parsing Geocode Result parse fail."),
        std::string::npos);
    EXPECT_EQ(out.region1, "old");
}

// Support looks into addresses that stop resolving: each failed lookup leaves its cause, and
// never the address that was asked for.
TEST_F(Geocoder, EveryFailedLookupLeavesItsCauseInTheLog) {
    const std::string address = "서울 강남구 비밀길 7";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int result;
        const char* line;
    };
    const std::string whole = Document(R"({"region_1depth_name":"서울","x":"127"})", "null");
    // The cases run in order, and each one's setting stays in place for the next. "cut off"
    // restores the loopback mapping that "nobody listening" broke.
    const Case cases[] = {
        {"refused key", [&] { Answer(R"({"errorType":"AccessDeniedError"})", 401); }, -2,
         "ERROR   2026-12-12 10:30:00 [GetGeocode] address search GET "
         "https://dapi.kakao.com:443/v2/local/search/address.json failed [401] "},
        {"nobody listening",
         [&] { folder.SetSetting("network", "connect_to", "dapi.kakao.com:443:127.0.0.1:1"); },
         12029,
         "ERROR   2026-12-12 10:30:00 [GetGeocode] address search GET "
         "https://dapi.kakao.com:443/v2/local/search/address.json failed [12029] "},
        {"cut off",
         [&] {
             folder.SetSetting("network", "connect_to", kakao.ConnectTo("dapi.kakao.com", 443));
             Answer(whole.substr(0, whole.find("\"x\"")));
         },
         -2, "ERROR   2026-12-12 10:30:00 [GetGeocode] the address search answered no documents\n"},
        {"not found", [&] { Answer(R"({"documents":[],"meta":{"total_count":0}})"); }, 0,
         "WARNING 2026-12-12 10:30:00 [GetGeocode] the address search found no such address\n"},
    };
    for (const Case& c : cases) {
        c.arrange();
        // Only the log added by this lookup is searched for the cause and for the address.
        const std::size_t before = folder.ReadLog().size();
        GeocodeAddress out;
        EXPECT_EQ(GetGeocode(out, address), c.result) << c.what;
        const std::string log = folder.ReadLog().substr(before);
        EXPECT_NE(log.find(c.line), std::string::npos) << c.what << "\n" << log;
        // Neither the street name nor the encoded fragment checked below may appear in the new log
        // lines.
        EXPECT_EQ(log.find("비밀길"), std::string::npos) << c.what;
        EXPECT_EQ(log.find("%eb%b9%84"), std::string::npos) << c.what;
    }
}

}  // namespace

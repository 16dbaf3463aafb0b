/*
 * Tests that StoreGeocoder fills a GeocodeAddress only when the Kakao address search answers with
 * at least one document, and expects -2 with earlier fields left untouched for an empty result or
 * a 401 refusal. The fixture points dapi.kakao.com at a local fake TLS peer whose certificate
 * comes from a test CA, so the real host name and certificate check are used. An empty address
 * must fail without sending a request.
 */
#include "dispatch/store_geocoder.h"

#include <gtest/gtest.h>

#include "fakes/fake_peer.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_ca.h"

namespace {

// The store sync's view of the Kakao address search, on loopback under its real host name.
class StoreGeocoderTest : public ::testing::Test {
  protected:
    // The settings are written in the body because ConnectTo and CaFile need the members already
    // built.
    StoreGeocoderTest() {
        folder.SetSetting("network", "ca_file", ca.CaFile());
        folder.SetSetting("network", "connect_to", kakao.ConnectTo("dapi.kakao.com", 443));
    }

    // Declaration order matters: ca needs folder's path, cert needs ca, and kakao needs cert.
    TempProgramFolder folder;
    FakeClock clock;
    TestCa ca{folder.Path()};
    TestCa::Issued cert = ca.IssueServer("kakao", {"dapi.kakao.com"});
    FakePeer kakao{{true, cert.certFile, cert.keyFile}};
};

TEST_F(StoreGeocoderTest, OnlyAnAddressTheSearchKnowsIsTakenOver) {
    struct Case {
        const char* name;
        int status;
        const char* answer;
        int result;
    } cases[] = {
        {"known", 200,
         R"({"documents":[{"address":{"region_1depth_name":"서울","region_2depth_name":"강남구",)"
         R"("region_3depth_name":"역삼동","main_address_no":"123","x":"127.0364","y":"37.5006"},)"
         R"("road_address":{"road_name":"테헤란로","main_building_no":"12"}}]})",
         0},
        {"unknown", 200, R"({"documents":[],"meta":{"total_count":0}})", -2},
        {"refused", 401, R"({"errorType":"AccessDeniedError"})", -2},
    };
    StoreGeocoder geocoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda captures c by reference, which stays valid for this iteration.
        kakao.SetDefault(
            [&c](const RecordedRequest&) { return FakeReply::Json(c.answer, c.status); });
        // Pre-filled fields show whether a failed lookup overwrites out.
        GeocodeAddress out;
        out.region1 = "서울특별시 강남구 테헤란로 12";
        out.gps_lat = "37.5";
        EXPECT_EQ(geocoder.GetGeocode("서울특별시 강남구 테헤란로 12", out), c.result);
        if (c.result == 0) {
            EXPECT_EQ(out.region1, "서울");
            EXPECT_EQ(out.region3, "역삼동");
            EXPECT_EQ(out.road_addr_num, "12");
            EXPECT_EQ(out.gps_lat, "37.5006");
        } else {
            EXPECT_EQ(out.region1, "서울특별시 강남구 테헤란로 12");
            EXPECT_EQ(out.gps_lat, "37.5");
        }
    }
    // An empty address is not sent.
    GeocodeAddress out;
    // Comparing request counts proves the empty address is rejected before any call reaches the
    // peer.
    std::size_t asked = kakao.RequestCount();
    EXPECT_NE(geocoder.GetGeocode("", out), 0);
    EXPECT_EQ(kakao.RequestCount(), asked);
}

}  // namespace

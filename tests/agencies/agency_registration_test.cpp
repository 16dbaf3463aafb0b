/*
 * Tests that RegisterBuiltAgencyClients puts each built family's client into the registry that
 * DeliveryFeeCheck and the store linking read. The fixture links five agency codes to link codes
 * in a map and points the global g_pAgencyMap at it. Each fee check then goes out to that family's
 * fake, with the link code as the store code. TearDown unregisters those five families and clears
 * the global, so every test starts with an empty registry.
 */
#include "agencies/agency_registration.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "agencies/combinenet.h"
#include "agency_fixture.h"
#include "core/tagged_text.h"
#include "dispatch/agency_clients.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/store_linking.h"
#include "platform/shared_state.h"

namespace {

// The dispatchers reach the built families through the registry, as the main window sets it
// up at start-up.
class AgencyRegistrationTest : public AgencyFixture {
  protected:
    // The map is a fixture member, so the global pointer stays valid for the whole test. Each
    // agency's link code is the value its fake should later receive.
    void SetUp() override {
        Link("배달요 역삼점", "VL-100");
        Link("스파이더", "CN-7");
        Link("로드보이 강남", "RV77");
        Link("바로고역삼", "BG-1");
        Link("생각대로", "SG-1");
        g_pAgencyMap = &agencies;
    }
    // The global is cleared here because the map it points to is destroyed with the fixture.
    void TearDown() override {
        RegisterAgencyClient(AgencyFamily::VorlanDlvy, nullptr);
        RegisterAgencyClient(AgencyFamily::CombineNet, nullptr);
        RegisterAgencyClient(AgencyFamily::Roadvoy, nullptr);
        RegisterAgencyClient(AgencyFamily::Barogo, nullptr);
        RegisterAgencyClient(AgencyFamily::Saenggakdaero, nullptr);
        g_pAgencyMap = nullptr;
    }
    // The agency code also serves as the name, and it is the key the fee request's AGENCY_CODE
    // looks up.
    void Link(const std::string& agencyCode, const std::string& linkCode) {
        auto info = std::make_unique<AgencyInfo>();
        info->agency_code = agencyCode;
        info->agency_name = agencyCode;
        info->link_code = linkCode;
        agencies.emplace(agencyCode, std::move(info));
    }
    // The request text begins with the REQDL0004 word and then carries tagged fields. Only the
    // agency code changes between calls, and it picks the family.
    static std::string FeeRequestText(const std::string& agency) {
        return "REQDL0004 <AGENCY_CODE>" + agency +
               "</AGENCY_CODE><JIBUN_ADDR>서울 강남구 역삼동 123-4</JIBUN_ADDR>"
               "<JIBUN_ADDR_DETAIL1>3층</JIBUN_ADDR_DETAIL1><JIBUN_ADDR_DETAIL2></"
               "JIBUN_ADDR_DETAIL2><ROAD_ADDR>서울 강남구 테헤란로 12</ROAD_ADDR>"
               "<GPS_X>127.0364</GPS_X><GPS_Y>37.5006</GPS_Y><ORDER_PRICE>18000</ORDER_PRICE>";
    }

    AgencyMap agencies;
};

// The first check shows that the fixture registers nothing by itself. After registering, each
// family is found through the client type that the dispatcher casts to.
TEST_F(AgencyRegistrationTest, TheDispatchersReachEveryBuiltFamily) {
    EXPECT_FALSE(FindAgencyClient(AgencyFamily::VorlanDlvy));
    RegisterBuiltAgencyClients();
    EXPECT_TRUE(FindAgencyClient<TextAgencyClient>(AgencyFamily::VorlanDlvy));
    EXPECT_TRUE(FindAgencyClient<TextAgencyClient>(AgencyFamily::CombineNet));
    EXPECT_TRUE(FindAgencyClient<BarogoClient>(AgencyFamily::Barogo));
    EXPECT_TRUE(FindAgencyClient<SaenggakdaeroClient>(AgencyFamily::Saenggakdaero));

    std::string reply;
    ASSERT_EQ(DeliveryFeeCheck(reply, FeeRequestText("배달요 역삼점")), 0) << reply;
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3000");
    EXPECT_EQ(relay.LastEnvelope().Member("pos_store_code"), "VL-100");

    ASSERT_EQ(DeliveryFeeCheck(reply, FeeRequestText("스파이더")), 0) << reply;
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3500");
    EXPECT_EQ(combineNet.Requests("order/info").back().Member("posStoreCode"), "CN-7");

    // For this family the dispatcher writes the whole reply: the fee, the surcharge, ten pickup
    // choices, the reception status and the distance.
    ASSERT_EQ(DeliveryFeeCheck(reply, FeeRequestText("로드보이 강남")), 0) << reply;
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>로드보이 "
              "강남</AGENCY_CODE><DLVY_CHARGE>3500</DLVY_CHARGE><DLVY_SURCHARGE>500</"
              "DLVY_SURCHARGE><MANAGE_FEE>0</MANAGE_FEE><PICKUP_MIN_TIME>10,15,20,25,30,35,40,45,"
              "50,55</PICKUP_MIN_TIME><RECEPTION_STATUS>0</RECEPTION_STATUS><DISTANCE>1200</"
              "DISTANCE>");
    EXPECT_EQ(roadvoy.Requests("info").back().shopId, "RV77");

    // Barogo's two services, the reply written by the dispatcher.
    ASSERT_EQ(DeliveryFeeCheck(reply, FeeRequestText("바로고역삼")), 0) << reply;
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>바로고역삼"
              "</AGENCY_CODE><DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>500</DLVY_SURCHARGE>"
              "<MANAGE_FEE>0</MANAGE_FEE><PICKUP_MIN_TIME>15,20,25,30,35,40,45,50,55,60"
              "</PICKUP_MIN_TIME><RECEPTION_STATUS>0</RECEPTION_STATUS><DISTANCE>1250</DISTANCE>");
    EXPECT_EQ(barogo.Requests("API_DVRY_CHECK_INFO").back().Member("in_SHOP_CODE"), "BG-1");
    EXPECT_EQ(barogo.Requests("API_DVRY_SHOP_INFO").back().Member("in_SHOP_CODE"), "BG-1");

    // A failure reaches the screen with the client's reply.
    relay.Enqueue(FakeReply::Json("{}", 500));
    EXPECT_EQ(DeliveryFeeCheck(reply, FeeRequestText("배달요 역삼점")), 500);
    EXPECT_EQ(TaggedValue(reply, "RESULT_CODE"), "500");
    EXPECT_EQ(TaggedValue(reply, "MESSAGE"), "Internal Server Error");
    roadvoy.OnOperation("info", [](const FakeRoadvoy::Request&) {
        return FakeReply::Json(R"({"RET_CODE":31,"RET_MSG":"영업 준비중입니다."})");
    });
    EXPECT_EQ(DeliveryFeeCheck(reply, FeeRequestText("로드보이 강남")), -2);
    EXPECT_EQ(TaggedValue(reply, "RESULT_CODE"), "31");
    EXPECT_EQ(TaggedValue(reply, "MESSAGE"), "영업 준비중입니다.");
}

// The franchise has every text field blank except the team's code and name. The search by
// registration number finds one row, and the link sends the given code, which the fake records
// last.
TEST_F(AgencyRegistrationTest, TheStoreLinkingFindsTheFamiliesThatSearch) {
    RegisterBuiltAgencyClients();
    auto roadvoyLinking = FindAgencyClient<RoadvoyStoreLinking>(AgencyFamily::Roadvoy);
    ASSERT_TRUE(roadvoyLinking);
    Json::Value franchise(Json::objectValue);
    for (const char* name : {"REG_NO", "TEL", "MOBILE", "OLD_ADDR", "NEW_ADDR", "ADDR_DESC"})
        franchise[name] = "";
    franchise["TEAM_CODE"] = "T-1";
    franchise["TEAM_NAME"] = "분식나라";
    roadvoy.AddFranchise("2208112345", franchise);
    CandidateList<RoadvoyStoreRecord> rows;
    AgencyResultText result;
    ASSERT_EQ(roadvoyLinking->StoreSearch("2208112345", rows, result), 0);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(roadvoyLinking->StoreLink("T-1", "BSNRT1", result), 0);
    EXPECT_EQ(roadvoy.Links().back().second, "BSNRT1");
}

// The store linking finds Saenggakdaero's search and link on the client registered for its
// orders.
TEST_F(AgencyRegistrationTest, SaenggakdaeroLinksStoresThroughItsOrderClient) {
    // The dashed number goes through StoreSearchNumber and finds the shop that was added under its
    // digits alone.
    RegisterBuiltAgencyClients();
    auto linking = FindAgencyClient<SaenggakdaeroStoreLinking>(AgencyFamily::Saenggakdaero);
    ASSERT_TRUE(linking);
    Json::Value shop(Json::objectValue);
    shop["SHOP_CD"] = "S01";
    shop["SHOP_NAME"] = "분식나라";
    shop["CCCODE"] = "C01";
    saenggakdaero.AddShop("2208112345", shop);
    CandidateList<StoreSearchRecord> rows;
    AgencyResultText result;
    ASSERT_EQ(linking->StoreSearch(StoreSearchNumber("220-81-12345"), rows, result), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->second.field[saenggakdaero_row::SHOP_NAME], "분식나라");
    ASSERT_EQ(linking->StoreLink("C01", "S01", "BSNR220811234", result), 0);
    EXPECT_EQ(saenggakdaero.Requests().back().Member("in_LINK_SHOP_CODE"), "BSNR220811234");
    // The client registered for this family is not a DelionStoreLinking, so looking it up with
    // that type finds nothing.
    EXPECT_FALSE(FindAgencyClient<DelionStoreLinking>(AgencyFamily::Barogo));
}

}  // namespace

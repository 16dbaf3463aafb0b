/*
 * Runs the page's store search and link against the relay fake and the platform server on
 * loopback, using the agency clients the program registers. The tests check the envelopes sent,
 * the boxes and texts shown, and the mapping recorded after a link. The constructor registers the
 * built clients, and the destructor clears two families' registrations so later tests do not find
 * them.
 */
#include <gtest/gtest.h>

#include <string>

#include "agencies/agency_registration.h"
#include "agency_fixture.h"
#include "dispatch/store_link_driver.h"
#include "fakes/fake_platform_server.h"
#include "support/store_link_steps.h"
#include "support/test_prompter.h"

namespace {

// The code issue of the delivery-agency page against the relay and the platform server on
// loopback, with the clients the program registers.
class StoreLinkRelayTest : public AgencyFixture {
  protected:
    StoreLinkRelayTest() {
        // Only the relay and the platform server are reachable, so every request in these tests
        // goes to one of them.
        folder.SetSetting("network", "connect_to", relay.ConnectTo() + "," + platform.ConnectTo());
        // Registers the program's clients so the page finds the relay family through the registry.
        RegisterBuiltAgencyClients();
        steps.AddStore();
    }
    ~StoreLinkRelayTest() override {
        // Setting nullptr clears the entry, so a later test does not find the client this fixture
        // registered.
        RegisterAgencyClient(AgencyFamily::VorlanDlvy, nullptr);
        RegisterAgencyClient(AgencyFamily::CombineNet, nullptr);
    }

    int Search(const std::string& agency) { return steps.Search(agency); }

    FakePlatformServer platform;
    TestPrompter prompter;
    StoreLinkSteps steps;
    // A reference into steps; it is declared after steps, so steps already exists when the
    // reference binds.
    StoreLinkDriver& driver = steps.driver;
};

TEST_F(StoreLinkRelayTest, TheStoreIsFoundLinkedAndRecorded) {
    // This agency name is served on the host shared by servers 4 and 5, which is asked with the
    // second key.
    ASSERT_EQ(Search("배달대학교 강남"), 1);
    const auto searches = relay.Envelopes("SHOP_LIST_SEARCH");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].hostRole, "relay_4_5");
    EXPECT_EQ(searches[0].request.body,
              RelayHead(SecondKey(), "SHOP_LIST_SEARCH") + "\"store_info\": \"1234567890\"}}");
    ASSERT_EQ(driver.AgencyStores().size(), 1u);
    // The link code is the pos_store_code of the relay's default row.
    EXPECT_EQ(driver.AgencyStores().begin()->second.pos_store_code, "GRLYS1");

    EXPECT_EQ(steps.Link(), 1);
    const auto links = relay.Envelopes("SHOP_LINK");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].hostRole, "relay_4_5");
    EXPECT_EQ(links[0].request.body,
              RelayHead(SecondKey(), "SHOP_LINK") +
                  "\"store_code\": \"RLY-S1\", \"pos_store_code\": \"GRLYS1\", "
                  "\"link_req_state\": \"L\"}}");
    // A confirmation showing the code, then the success text with the same code.
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{"해당 매장을 연동하시겠습니까?\n연동코드 : GRLYS1",
                                        "API 연동 되었습니다.\n연동코드 : GRLYS1"}));
    EXPECT_EQ(steps.linkCodes, std::vector<std::string>{"GRLYS1"});
    // After the link, the page records one mapping at the platform server with the agency name,
    // link code, store code and business number.
    const auto added = platform.Envelopes(kServiceStoreMappingAdd);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].Member("AGENCY_NAME"), "배달대학교 강남");
    EXPECT_EQ(added[0].Member("LINK_CODE"), "GRLYS1");
    EXPECT_EQ(added[0].Member("STORE_CODE"), "RLY-S1");
    EXPECT_EQ(added[0].Member("STORE_BIZ_NO"), "1234567890");
}

// The relay answers an empty store list as a failed search (-3): its own text is the one box,
// and nothing is linked.
TEST_F(StoreLinkRelayTest, NothingFoundShowsTheRelaysTextAloneAndLinksNothing) {
    relay.OnService("SHOP_LIST_SEARCH", [](const FakeRelay::Envelope& e) {
        Json::Value body;
        body["store_list"] = "[]";
        return FakeRelay::Reply(e, "0000", "SUCCESS", body);
    });
    EXPECT_EQ(Search("배달요"), 0);
    const std::string nothing = "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.";
    const auto boxes = prompter.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, nothing);
    EXPECT_EQ(boxes[0].caption, "확인");
    // In the log its line feed shows as "\n": the line stays one.
    EXPECT_TRUE(LoggedLine('e',
                           "배달요 store search fail.[-003]: 조회된 정보가 없습니다.\\n"
                           "타 포스 연동중인 매장인지 확인해주세요."));
    // With nothing found there is no store to link, so neither the relay nor the platform server
    // gets a request.
    EXPECT_EQ(steps.Link(), 0);
    EXPECT_TRUE(relay.Envelopes("SHOP_LINK").empty());
    EXPECT_TRUE(platform.Envelopes().empty());
}

// The header's success words never reach the box of a link the relay refused.
TEST_F(StoreLinkRelayTest, ALinkTheRelayLeavesUnlinkedIsNoLink) {
    relay.OnService("SHOP_LINK", [](const FakeRelay::Envelope& e) {
        Json::Value body;
        body["link_state"] = "R";
        return FakeRelay::Reply(e, "0000", "SUCCESS", body);
    });
    ASSERT_EQ(Search("딜버"), 1);
    EXPECT_EQ(steps.Link(), 0);
    // This agency name goes to the host of server 6.
    EXPECT_EQ(relay.LastEnvelope().hostRole, "relay_6");
    // The log line carries the -1 result and the store code, while the box shows only the refusal
    // text, under the warning caption.
    EXPECT_TRUE(
        LoggedLine('e', "VorlanDlvy Link fail.[-001]: 연동이 거절되었습니다.. StoreCode : RLY-S1"));
    EXPECT_EQ(prompter.Boxes().back().text, "연동이 거절되었습니다.");
    EXPECT_EQ(prompter.Boxes().back().caption, "경고");
    EXPECT_TRUE(steps.linkCodes.empty());
    EXPECT_TRUE(platform.Envelopes().empty());
}

}  // namespace

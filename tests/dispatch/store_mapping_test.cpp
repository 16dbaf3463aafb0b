#include "dispatch/store_mapping.h"

#include <gtest/gtest.h>

#include "status_fixture.h"

namespace {

using StoreMapping = StatusFixture;

Json::Value Body(std::initializer_list<std::pair<const char*, Json::Value>> members) {
    Json::Value body(Json::objectValue);
    for (const auto& [name, value] : members) body[name] = value;
    return body;
}

TEST_F(StoreMapping, WaitingLinksAreAskedAndAConfirmedOneIsStored) {
    DeliveryAgencyRecord& linked = AddLink("생각대로", "P2P", "L");
    DeliveryAgencyRecord& confirmed = AddLink("바로고", "B-77", "R");
    DeliveryAgencyRecord& waiting = AddLink("부릉", "V-1", "R");
    AnswerMapping([](const FakePlatformServer::Envelope& request) {
        if (request.Member("AGENCY_NAME") == "바로고")
            return Body({{"POS_LINK_CODE", "B-9001"}, {"LINK_STATUS", "L"}});
        return Body({{"POS_LINK_CODE", "V-2"}, {"LINK_STATUS", "R"}});
    });

    EXPECT_EQ(DlvyStoreMappingSearch(session, links), 0);

    const auto searches = MappingSearches();
    ASSERT_EQ(searches.size(), 2u);
    const std::string traceNo = searches[0].traceNo;
    EXPECT_EQ(traceNo.substr(0, 14), "20261212103000");
    ASSERT_EQ(traceNo.size(), 17u);
    EXPECT_EQ(searches[0].request.method, "POST");
    EXPECT_EQ(searches[0].request.path, "/mapping");
    EXPECT_EQ(searches[0].request.Header("Content-Type"), "application/json");
    EXPECT_EQ(searches[0].request.body,
              R"({"header": {"APP_KEY": "5C81E0B7D49A26F3E08B5D1C7A93F4E2","TRACE_NO": ")" +
                  traceNo +
                  R"(","SERVICE_CODE": "DLVY_STORE_MAPPING_SEARCH"},"body": {"AGENCY_NAME": )"
                  R"("바로고","LINK_CODE": "B-77"}})");
    EXPECT_EQ(searches[1].Member("LINK_CODE"), "V-1");

    // The confirmed link is stored with the platform's code and is linked from now on.
    EXPECT_EQ(confirmed.link_code, "B-9001");
    EXPECT_EQ(confirmed.is_modified, 0);
    EXPECT_EQ(StoredLink(confirmed.dlvy_id), "B-9001|L");
    // A link still waiting keeps its new code in memory only and asks with it next time.
    EXPECT_EQ(waiting.link_code, "V-2");
    EXPECT_EQ(StoredLink(waiting.dlvy_id), "V-1|R");
    EXPECT_EQ(StoredLink(linked.dlvy_id), "P2P|L");

    EXPECT_EQ(DlvyStoreMappingSearch(session, links), 0);
    const auto again = MappingSearches();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].Member("AGENCY_NAME"), "부릉");
    EXPECT_EQ(again[2].Member("LINK_CODE"), "V-2");
}

// A reply that fails a check ends the poll: later links are not asked and what earlier
// replies changed is not written.
TEST_F(StoreMapping, UnusableReplyEndsThePollWithoutWriting) {
    struct Case {
        const char* name;
        int result;
        std::function<FakeReply(const FakePlatformServer::Envelope&)> answer;
    } cases[] = {
        {"no header", 4,
         [](const FakePlatformServer::Envelope&) { return FakeReply::Json("<html></html>", 502); }},
        {"other trace number", 5,
         [](const FakePlatformServer::Envelope& request) {
             return FakeReply::Json(
                 FakePlatformServer::ReplyText("20261212102959000", request.serviceCode, "0000",
                                               "SUCCESS", Body({{"LINK_STATUS", "L"}})));
         }},
        {"no body", 6,
         [](const FakePlatformServer::Envelope& request) {
             return FakePlatformServer::Reply(request, "0000", "SUCCESS", Json::Value());
         }},
    };
    DeliveryAgencyRecord& first = AddLink("바로고", "B-77", "R");
    DeliveryAgencyRecord& second = AddLink("부릉", "V-1", "R");
    AddLink("로드보이", "R-1", "R");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        first.link_state = "R";
        first.link_code = "B-77";
        first.is_modified = 0;
        platformServer.Peer().ClearRequests();
        platformServer.OnService(
            kServiceStoreMappingSearch, [&c](const FakePlatformServer::Envelope& request) {
                if (request.Member("AGENCY_NAME") == "바로고")
                    return FakePlatformServer::Reply(
                        request, "0000", "SUCCESS",
                        Body({{"POS_LINK_CODE", "B-9001"}, {"LINK_STATUS", "L"}}));
                return c.answer(request);
            });

        EXPECT_EQ(DlvyStoreMappingSearch(session, links), c.result);
        EXPECT_EQ(MappingSearches().size(), 2u);
        EXPECT_EQ(second.link_state, "R");
        EXPECT_EQ(first.link_state, "L");
        EXPECT_EQ(StoredLink(first.dlvy_id), "B-77|R");
    }
}

// A member of the wrong type is logged; what was read before it is kept and the next link
// is asked all the same.
TEST_F(StoreMapping, MemberOfTheWrongTypeIsLoggedAndThePollGoesOn) {
    DeliveryAgencyRecord& odd = AddLink("바로고", "B-77", "R");
    DeliveryAgencyRecord& next = AddLink("부릉", "V-1", "R");
    AnswerMapping([](const FakePlatformServer::Envelope& request) {
        if (request.Member("AGENCY_NAME") == "바로고")
            return Body({{"POS_LINK_CODE", "B-9001"}, {"LINK_STATUS", 1}});
        return Body({{"LINK_STATUS", "L"}});
    });

    EXPECT_EQ(DlvyStoreMappingSearch(session, links), 0);
    EXPECT_TRUE(Logged("Parsing DlvyStoreMappingSearch Result fail.[LINK_STATUS]"));
    EXPECT_EQ(odd.link_code, "B-9001");
    EXPECT_EQ(StoredLink(odd.dlvy_id), "B-77|R");
    EXPECT_EQ(StoredLink(next.dlvy_id), "V-1|L");
}

// Without a waiting link nothing is sent, yet links flagged before (a write that failed on an
// earlier pass) are written.
TEST_F(StoreMapping, NoWaitingLinkSendsNothingButWritesFlaggedLinks) {
    DeliveryAgencyRecord& link = AddLink("바로고", "B-9001", "L");
    link.link_code = "B-9002";
    link.is_modified = 1;
    EXPECT_EQ(DlvyStoreMappingSearch(session, links), 0);
    EXPECT_EQ(platformServer.Peer().RequestCount(), 0u);
    EXPECT_EQ(StoredLink(link.dlvy_id), "B-9002|L");
}

}  // namespace

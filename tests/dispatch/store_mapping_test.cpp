/*
 * Drives the store-mapping calls against a fake platform server and checks both what goes out and
 * what comes back. DlvyStoreMappingSearch walks the fixture's links, asks the platform only about
 * those still waiting ("R"), updates the matching records in memory, and writes changed ones to
 * storage when the pass is not ended by an unusable reply. DlvyStoreMappingReq and
 * DlvyStoreMappingAdd each send one envelope with a fixed member order and hand the outcome back
 * through an AgencyResultText. Each test installs a responder per service code, then reads the
 * captured envelopes, the stored "code|state" text and the log.
 */
#include "dispatch/store_mapping.h"

#include <gtest/gtest.h>

#include "core/http.h"
#include "status_fixture.h"

namespace {

using StoreMapping = StatusFixture;

// Members go in the order given; an empty list gives an empty object, which the replies use as a
// present but empty body, unlike Json::Value(), which stands for no body at all ("taken" returns 0
// with Body({}), "no body" returns 6).
Json::Value Body(std::initializer_list<std::pair<const char*, Json::Value>> members) {
    Json::Value body(Json::objectValue);
    for (const auto& [name, value] : members) body[name] = value;
    return body;
}

// A reply of the platform server and the result it must give.
struct ReplyCase {
    // Label shown by SCOPED_TRACE so a failing case in the loop can be told apart.
    const char* name;
    // Return code the call must give for this reply, e.g. 4 when no header can be read, 5 for a
    // trace number other than the request's, 6 for a missing body.
    int result;
    // Built from the captured request, so a case can echo its trace number or deliberately answer
    // with another one.
    std::function<FakeReply(const FakePlatformServer::Envelope&)> answer;
};

TEST_F(StoreMapping, WaitingLinksAreAskedAndAConfirmedOneIsStored) {
    // This link is already confirmed ("L"), so the poll must not ask about it; only the two "R"
    // links are searched, hence the two searches expected below.
    DeliveryAgencyRecord& linked = AddLink("생각대로", "P2P", "L");
    DeliveryAgencyRecord& confirmed = AddLink("바로고", "B-77", "R");
    DeliveryAgencyRecord& waiting = AddLink("부릉", "V-1", "R");
    // Only 바로고 is confirmed; every other agency stays waiting, though with a new platform code.
    AnswerMapping([](const FakePlatformServer::Envelope& request) {
        if (request.Member("AGENCY_NAME") == "바로고")
            return Body({{"POS_LINK_CODE", "B-9001"}, {"LINK_STATUS", "L"}});
        return Body({{"POS_LINK_CODE", "V-2"}, {"LINK_STATUS", "R"}});
    });

    EXPECT_EQ(DlvyStoreMappingSearch(session, links), 0);

    const auto searches = MappingSearches();
    ASSERT_EQ(searches.size(), 2u);
    // The trace number changes per request, so it is read from the capture and spliced into the
    // expected body; its first 14 characters come from the fixture's clock and its length is 17.
    const std::string traceNo = searches[0].traceNo;
    EXPECT_EQ(traceNo.substr(0, 14), "20261212103000");
    ASSERT_EQ(traceNo.size(), 17u);
    EXPECT_EQ(searches[0].request.method, "POST");
    EXPECT_EQ(searches[0].request.path, "/mapping");
    EXPECT_EQ(searches[0].request.Header("Content-Type"), "application/json");
    // The body is compared as exact text, so member order and the envelope's spacing are part of
    // what the platform receives: header first, then AGENCY_NAME before LINK_CODE.
    EXPECT_EQ(searches[0].request.body,
              R"({"header": {"APP_KEY": "5C81E0B7D49A26F3E08B5D1C7A93F4E2","TRACE_NO": ")" +
                  traceNo +
                  R"(","SERVICE_CODE": "DLVY_STORE_MAPPING_SEARCH"},"body": {"AGENCY_NAME": )"
                  R"("바로고","LINK_CODE": "B-77"}})");
    EXPECT_EQ(searches[1].Member("LINK_CODE"), "V-1");

    // The confirmed link is stored with the platform's code and is linked from now on.
    EXPECT_EQ(confirmed.link_code, "B-9001");
    // A flag back at 0 shows the write went through; "B-9001|L" is the stored code and state
    // joined by a bar.
    EXPECT_EQ(confirmed.is_modified, 0);
    EXPECT_EQ(StoredLink(confirmed.dlvy_id), "B-9001|L");
    // A link still waiting keeps its new code in memory only and asks with it next time.
    EXPECT_EQ(waiting.link_code, "V-2");
    // Storage still reads V-1|R because a reply that stays "R" changes only the code in memory and
    // is not written.
    EXPECT_EQ(StoredLink(waiting.dlvy_id), "V-1|R");
    EXPECT_EQ(StoredLink(linked.dlvy_id), "P2P|L");

    // Second pass: the confirmed link is now "L" and skipped, so exactly one more search goes out,
    // carrying the in-memory code V-2.
    EXPECT_EQ(DlvyStoreMappingSearch(session, links), 0);
    const auto again = MappingSearches();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].Member("AGENCY_NAME"), "부릉");
    EXPECT_EQ(again[2].Member("LINK_CODE"), "V-2");
}

// A reply that fails a check ends the poll: later links are not asked and what earlier
// replies changed is not written.
TEST_F(StoreMapping, UnusableReplyEndsThePollWithoutWriting) {
    // Each case breaks the second link's reply in a different way, after the first link has been
    // answered usably.
    const ReplyCase cases[] = {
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
        // Reset on every pass because the previous pass confirmed this link in memory; without it
        // the link would be skipped and only one search sent.
        first.link_state = "R";
        first.link_code = "B-77";
        first.is_modified = 0;
        // Clearing the captured requests makes MappingSearches count only this pass.
        platformServer.Peer().ClearRequests();
        platformServer.OnService(
            kServiceStoreMappingSearch, [&c](const FakePlatformServer::Envelope& request) {
                // The first link is always confirmed so the test can show its in-memory change
                // survives while nothing is written.
                if (request.Member("AGENCY_NAME") == "바로고")
                    return FakePlatformServer::Reply(
                        request, "0000", "SUCCESS",
                        Body({{"POS_LINK_CODE", "B-9001"}, {"LINK_STATUS", "L"}}));
                return c.answer(request);
            });

        EXPECT_EQ(DlvyStoreMappingSearch(session, links), c.result);
        // Two searches means the third link was never asked once the second reply failed.
        EXPECT_EQ(MappingSearches().size(), 2u);
        EXPECT_EQ(second.link_state, "R");
        // In memory the first link is already "L", yet storage keeps B-77|R because the failing
        // reply ended the pass before any write.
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
    // The state never left "R", so the new code is not written on this pass.
    EXPECT_EQ(StoredLink(odd.dlvy_id), "B-77|R");
    // This reply has no POS_LINK_CODE, so the link keeps V-1 and is stored with its new "L" state.
    EXPECT_EQ(StoredLink(next.dlvy_id), "V-1|L");
}

// Without a waiting link nothing is sent, yet links flagged before (a write that failed on an
// earlier pass) are written.
TEST_F(StoreMapping, NoWaitingLinkSendsNothingButWritesFlaggedLinks) {
    DeliveryAgencyRecord& link = AddLink("바로고", "B-9001", "L");
    // Record and storage now differ, and the flag marks the record as still to be written.
    link.link_code = "B-9002";
    link.is_modified = 1;
    EXPECT_EQ(DlvyStoreMappingSearch(session, links), 0);
    // No "R" link means the platform server sees no request at all.
    EXPECT_EQ(platformServer.Peer().RequestCount(), 0u);
    EXPECT_EQ(StoredLink(link.dlvy_id), "B-9002|L");
}

}  // namespace

namespace {

// ---- The store linking's two calls ----

using StoreMappingCalls = StatusFixture;

// Opening of every envelope up to the trace number's value; tests append the captured trace number
// and the rest of the expected text.
const std::string kHead =
    R"({"header": {"APP_KEY": "5C81E0B7D49A26F3E08B5D1C7A93F4E2","TRACE_NO": ")";

StoreMappingRequest FullRequest() {
    StoreMappingRequest r;
    r.agency_name = "바로고 강남";
    r.store_biz_no = "1234567890";
    r.store_name = "골목분식";
    r.store_num = "N1";
    r.store_code = "C1";
    r.owner_name = "홍길동";
    r.link_code = "L1";
    r.branch_name = "강남점";
    r.store_phone = "021234567";
    r.store_mobile = "01012345678";
    // The trailing blank is kept to show values go out untrimmed.
    r.store_addr = "서울 강남구 역삼동 1 ";
    return r;
}

StoreMappingAddRequest FullAddition() {
    StoreMappingAddRequest r;
    r.agency_name = "딜리온";
    r.link_code = "D771";
    // Sent as given, hyphens included.
    r.store_biz_no = "123-45-67890";
    r.store_name = "골목분식";
    return r;
}

TEST_F(StoreMappingCalls, TheRequestSendsItsSetFieldsInOrderAndHandsBackTheLinkCode) {
    platformServer.OnService(kServiceStoreMappingReq, [](const FakePlatformServer::Envelope& e) {
        return FakePlatformServer::Reply(e, "0000", "SUCCESS",
                                         Body({{"POS_LINK_CODE", "P-77"}, {"LINK_STATUS", "R"}}));
    });
    AgencyResultText result;
    EXPECT_EQ(DlvyStoreMappingReq(FullRequest(), result), 0);
    // On success POS_LINK_CODE lands in result.code and LINK_STATUS in result.message.
    EXPECT_EQ(result.code, "P-77");
    EXPECT_EQ(result.message, "R");

    // Only what the page filled, the business number always and last.
    StoreMappingRequest sparse;
    sparse.agency_name = "부릉";
    sparse.store_name = "골목\"분식";
    sparse.store_addr = "역삼동 1";
    // Pre-filled so the check can tell whether the call touches members the reply lacks.
    AgencyResultText second{"kept", "kept"};
    platformServer.OnService(kServiceStoreMappingReq, [](const FakePlatformServer::Envelope& e) {
        return FakePlatformServer::Reply(e, "0000", "SUCCESS", Body({{"OTHER", "x"}}));
    });
    EXPECT_EQ(DlvyStoreMappingReq(sparse, second), 0);
    EXPECT_EQ(second.code, "kept");  // a reply without the members leaves the box as it is
    EXPECT_EQ(second.message, "kept");

    const auto sent = platformServer.Envelopes(kServiceStoreMappingReq);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].request.method, "POST");
    EXPECT_EQ(sent[0].request.path, "/mapping");
    EXPECT_EQ(sent[0].request.Header("Content-Type"), "application/json");
    // Request order: AGENCY_NAME, STORE_ADDR, STORE_NAME, STORE_NUM, STORE_CODE, OWNER_NAME,
    // LINK_CODE, BRANCH_NAME, STORE_PHONE, STORE_MOBILE, then STORE_BIZ_NO.
    EXPECT_EQ(
        sent[0].request.body,
        kHead + sent[0].traceNo +
            R"(","SERVICE_CODE": "DLVY_STORE_MAPPING_REQ"},"body": {"AGENCY_NAME": )"
            R"("바로고 강남","STORE_ADDR": "서울 강남구 역삼동 1 ","STORE_NAME": "골목분식",)"
            R"("STORE_NUM": "N1","STORE_CODE": "C1","OWNER_NAME": "홍길동","LINK_CODE": "L1",)"
            R"("BRANCH_NAME": "강남점","STORE_PHONE": "021234567","STORE_MOBILE": )"
            R"("01012345678","STORE_BIZ_NO": "1234567890"}})");
    // Unset fields are left out, except STORE_BIZ_NO, which goes out empty; the quote in the name
    // is escaped as \".
    EXPECT_EQ(sent[1].request.body,
              kHead + sent[1].traceNo +
                  R"(","SERVICE_CODE": "DLVY_STORE_MAPPING_REQ"},"body": {"AGENCY_NAME": "부릉",)"
                  R"("STORE_ADDR": "역삼동 1","STORE_NAME": "골목\"분식","STORE_BIZ_NO": ""}})");
    EXPECT_EQ(sent[0].traceNo.substr(0, 14), "20261212103000");
}

TEST_F(StoreMappingCalls, TheAdditionPutsTheAddressAfterTheMobile) {
    StoreMappingAddRequest r;
    r.agency_name = "딜리온";
    r.link_code = "D771";
    r.branch_name = "본점";
    r.store_biz_no = "123-45-67890";
    r.owner_name = "홍길동";
    r.store_name = "골목분식";
    r.store_num = "N1";
    r.store_code = "77-1";
    r.store_addr = "역삼동 1";
    r.store_phone = "021234567";
    r.store_mobile = "01012345678";
    AgencyResultText answer;
    EXPECT_EQ(DlvyStoreMappingAdd(r, answer), 0);
    StoreMappingAddRequest sparse;
    sparse.agency_name = "만나플래닛";
    sparse.link_code = "M1";
    sparse.store_biz_no = "1234567890";
    EXPECT_EQ(DlvyStoreMappingAdd(sparse, answer), 0);

    const auto sent = platformServer.Envelopes(kServiceStoreMappingAdd);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].request.path, "/mapping");
    // In the addition STORE_ADDR moves to after STORE_MOBILE, whereas the request sends it second.
    EXPECT_EQ(
        sent[0].request.body,
        kHead + sent[0].traceNo +
            R"(","SERVICE_CODE": "DLVY_STORE_MAPPING_ADD"},"body": {"AGENCY_NAME": "딜리온",)"
            R"("STORE_NAME": "골목분식","STORE_NUM": "N1","STORE_CODE": "77-1","OWNER_NAME": )"
            R"("홍길동","LINK_CODE": "D771","BRANCH_NAME": "본점","STORE_PHONE": "021234567",)"
            R"("STORE_MOBILE": "01012345678","STORE_ADDR": "역삼동 1","STORE_BIZ_NO": )"
            R"("123-45-67890"}})");
    // The sparse addition sends agency, link code and business number only, in that order.
    EXPECT_EQ(sent[1].request.body,
              kHead + sent[1].traceNo +
                  R"(","SERVICE_CODE": "DLVY_STORE_MAPPING_ADD"},"body": {"AGENCY_NAME": )"
                  R"("만나플래닛","LINK_CODE": "M1","STORE_BIZ_NO": "1234567890"}})");
}

// The platform's answer to a link record decides: taken, refused with its code and words, or,
// where no reply decided, what the exchange brought, for the page to tell a record the platform
// may have (LeavesOutcomeUnknown) from one it refused or never got. Earlier versions looked at
// none of it.
TEST_F(StoreMappingCalls, TheAdditionHandsBackThePlatformsAnswer) {
    struct Case {
        const char* name;
        // A plain function pointer suffices because none of the case lambdas captures anything.
        FakeReply (*answer)(const FakePlatformServer::Envelope&);
        int result;
        // Expected contents of the box after the call: code, message and exchange code.
        AgencyResultText answered;
    };
    const Case cases[] = {
        {"taken",
         [](const FakePlatformServer::Envelope& e) {
             return FakePlatformServer::Reply(e, "0000", "SUCCESS", Body({}));
         },
         0,
         {}},
        {"refused",
         [](const FakePlatformServer::Envelope& e) {
             // A refusal returns its RES_CODE as a number (9001) and hands back both the code text
             // and the server's words.
             return FakePlatformServer::Reply(e, "9001", "이미 등록된 매장입니다.", Body({}));
         },
         9001,
         {"9001", "이미 등록된 매장입니다.", 0}},
        {"the server failing",
         [](const FakePlatformServer::Envelope&) { return FakeReply::Json("{}", 500); },
         4,
         {"", "", 500}},
        {"a gateway's page",
         [](const FakePlatformServer::Envelope&) {
             return FakeReply::Json("<html>Bad Gateway</html>", 502);
         },
         4,
         {"", "", 502}},
        {"not found",
         [](const FakePlatformServer::Envelope&) {
             return FakeReply::Json("<html>Not Found</html>", 404);
         },
         4,
         {"", "", 404}},
        {"cut",
         [](const FakePlatformServer::Envelope&) {
             // Closing without a reply leaves no HTTP status, so the exchange code becomes the
             // runner's own code for a cut connection.
             FakeReply reply;
             reply.closeWithoutReply = true;
             return reply;
         },
         4,
         {"", "", 12030}},
        {"a page with 200",
         [](const FakePlatformServer::Envelope&) { return FakeReply::Json("<html></html>"); },
         4,
         {"", "", kUnreadableReply}},
        {"another trace number",
         [](const FakePlatformServer::Envelope& e) {
             return FakeReply::Json(FakePlatformServer::ReplyText(
                 "20261212102959000", e.serviceCode, "0000", "SUCCESS", Body({})));
         },
         5,
         {"", "", kUnreadableReply}},
        {"no body",
         [](const FakePlatformServer::Envelope& e) {
             return FakePlatformServer::Reply(e, "0000", "SUCCESS", Json::Value());
         },
         6,
         {"", "", kUnreadableReply}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platformServer.OnService(kServiceStoreMappingAdd, c.answer);
        // Every field starts non-empty and the exchange code at 77, so each case proves the call
        // overwrites all three, even with empty values or 0.
        AgencyResultText answer{"before", "before", 77};
        EXPECT_EQ(DlvyStoreMappingAdd(FullAddition(), answer), c.result);
        EXPECT_EQ(answer.code, c.answered.code);
        EXPECT_EQ(answer.message, c.answered.message);
        EXPECT_EQ(answer.exchangeCode, c.answered.exchangeCode);
    }
    // The log keeps the server's code but masks its words with ***.
    EXPECT_TRUE(Logged("DlvyStoreMappingAdd fail.[9001]: 9001 ***"));

    // Nothing listens: the record never went out, and the runner's code says so.
    std::string down = platformServer.ConnectTo();
    // Keeps the host and colon of the fake server's address and swaps the port for 1, where
    // nothing listens.
    folder.SetSetting("network", "connect_to", down.substr(0, down.rfind(':') + 1) + "1");
    AgencyResultText answer;
    EXPECT_EQ(DlvyStoreMappingAdd(FullAddition(), answer), 4);
    // A connection that was never made gives 12029, for which LeavesOutcomeUnknown is false: the
    // record cannot have reached the platform.
    EXPECT_EQ(answer.exchangeCode, 12029);
    EXPECT_FALSE(LeavesOutcomeUnknown(answer.exchangeCode));
}

TEST_F(StoreMappingCalls, AReplyTheRequestCannotUseIsItsFailure) {
    const ReplyCase cases[] = {
        {"no header", 4,
         [](const FakePlatformServer::Envelope&) { return FakeReply::Json("<html></html>"); }},
        {"nothing came back", 4,
         [](const FakePlatformServer::Envelope&) {
             FakeReply reply;
             reply.closeWithoutReply = true;
             return reply;
         }},
        {"other trace number", 5,
         [](const FakePlatformServer::Envelope& e) {
             return FakeReply::Json(
                 FakePlatformServer::ReplyText("20261212102959000", e.serviceCode, "0000",
                                               "SUCCESS", Body({{"POS_LINK_CODE", "P-1"}})));
         }},
        {"no trace number", 5,
         [](const FakePlatformServer::Envelope&) {
             return FakeReply::Json(
                 R"({"header":{"RES_CODE":"0000"},"body":{"POS_LINK_CODE":"P-1"}})");
         }},
        {"no body", 6,
         [](const FakePlatformServer::Envelope& e) {
             return FakePlatformServer::Reply(e, "0000", "SUCCESS", Json::Value());
         }},
        // A refusal the platform states in RES_CODE is one, body or not.
        {"refused", 9001,
         [](const FakePlatformServer::Envelope& e) {
             return FakePlatformServer::Reply(e, "9001", "NO_AGENCY",
                                              Body({{"POS_LINK_CODE", "P-1"}}));
         }},
        {"refused without body", 12,
         [](const FakePlatformServer::Envelope& e) {
             // "0012 DUPLICATE" returns 12, so the leading number of RES_CODE is what comes back,
             // with no body needed.
             return FakePlatformServer::Reply(e, "0012 DUPLICATE", "DUP", Json::Value());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platformServer.OnService(kServiceStoreMappingReq, c.answer);
        // Every failing case must leave the box exactly as it was, even the refusal whose body
        // carries a POS_LINK_CODE.
        AgencyResultText result{"box", "as it was"};
        EXPECT_EQ(DlvyStoreMappingReq(FullRequest(), result), c.result);
        EXPECT_EQ(result.code, "box");
        EXPECT_EQ(result.message, "as it was");
    }
    // The server's words are masked, its code is not.
    EXPECT_TRUE(Logged("DlvyStoreMappingReq fail.[9001]: 9001 ***"));
    // A trace mismatch logs code 0005 with fixed words rather than anything from the server.
    EXPECT_TRUE(Logged("DlvyStoreMappingReq fail.[0005]: DIFFERENT_TRACE_NO"));

    // A RES_CODE that reads as zero, is no text or is missing refuses nothing.
    for (const Json::Value& code :
         {Json::Value("0000"), Json::Value("OK"), Json::Value(7), Json::Value()}) {
        // Each pass replaces the responder; "0000", "OK", the number 7 and a missing RES_CODE must
        // all count as success.
        platformServer.OnService(kServiceStoreMappingReq,
                                 [code](const FakePlatformServer::Envelope& e) {
                                     Json::Value root;
                                     root["header"]["TRACE_NO"] = e.traceNo;
                                     if (!code.isNull()) root["header"]["RES_CODE"] = code;
                                     root["body"]["POS_LINK_CODE"] = "P-2";
                                     // toStyledString gives indented, multi-line JSON, so the
                                     // reply's layout does not matter to the parser.
                                     return FakeReply::Json(root.toStyledString());
                                 });
        AgencyResultText result;
        EXPECT_EQ(DlvyStoreMappingReq(FullRequest(), result), 0) << code.toStyledString();
        EXPECT_EQ(result.code, "P-2");
    }
}

TEST_F(StoreMappingCalls, AMemberOfTheWrongTypeIsLoggedAndTheRequestStillCounts) {
    platformServer.OnService(kServiceStoreMappingReq, [](const FakePlatformServer::Envelope& e) {
        return FakePlatformServer::Reply(e, "0000", "SUCCESS",
                                         Body({{"POS_LINK_CODE", "P-9"}, {"LINK_STATUS", 1}}));
    });
    AgencyResultText result;
    EXPECT_EQ(DlvyStoreMappingReq(FullRequest(), result), 0);
    EXPECT_EQ(result.code, "P-9");
    // LINK_STATUS cannot be read as text, so the message stays at its default while P-9 still
    // arrives and the call returns 0.
    EXPECT_EQ(result.message, "");
    EXPECT_TRUE(Logged("Parsing DlvyStoreMappingReq Result fail.[LINK_STATUS]"));
}

}  // namespace

/*
 * Tests the CombineNet store search and store link calls against a scripted fake server, checking
 * the request each call sends, the rows it fills and the result it returns. The fixture helpers
 * build the expected request header, canned store objects and scripted shop/find replies, and
 * reduce a filled list to "code:name" strings. Each test runs a call, then checks the last
 * recorded request, the result code and message left in the holder, and the lines added to the
 * log. The last test reaches both calls through the agency registry and then clears that registry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agencies/agency_registration.h"
#include "agencies/combinenet.h"
#include "agency_fixture.h"
#include "dispatch/agency_clients.h"
#include "support/page_outline.h"

namespace {

// The store search and link at a CombineNet brand, as the delivery-agency page runs them.
class CombineNetStoreTest : public AgencyFixture {
  protected:
    // The expected body starts with this header, built from the fixture's Stamp() so it matches
    // the request id the call generates.
    static std::string Header() {
        return "{\"header\": {\"request_id\":\"" + Stamp() + "VORLANPOS\"},";
    }
    static Json::Value Store(const std::string& code, const std::string& name) {
        Json::Value store;
        store["storeCode"] = code;
        store["storeName"] = name;
        store["storeTel"] = "02-555-0101";
        store["storeMobile"] = "010-5555-0101";
        store["storeAddress"] = "서울 강남구 역삼동 823";
        return store;
    }
    // Each call replaces the shop/find handler, so only the latest scripted reply is served; the
    // text is captured by value so it outlives the caller's string.
    void AnswerFind(const std::string& text, int status = 200) {
        combineNet.OnOperation("shop/find", [=](const FakeCombineNet::Request&) {
            return FakeReply::Json(text, status);
        });
    }
    // The codes of the rows in list order.
    static std::vector<std::string> Codes(const CandidateList<CombineNetStoreInfo>& rows) {
        // Checks that each key equals its row's storeCode field, and keeps the name so that both
        // order and content can be compared in one vector.
        std::vector<std::string> codes;
        for (const auto& [key, row] : rows) {
            EXPECT_EQ(key, row.field[combinenet_row::storeCode]);
            codes.push_back(key + ":" + row.field[combinenet_row::storeName]);
        }
        return codes;
    }
};

TEST_F(CombineNetStoreTest, SearchAsksTheBrandsServerByKeywordAndKeysTheRowsByStoreCode) {
    CandidateList<CombineNetStoreInfo> rows;
    AgencyResultText result;
    ASSERT_EQ(CombineNetStoreSearch(2, "2208112345", rows, result), 0);

    // Requests() records every call in order; back() is the one just made.
    const FakeCombineNet::Request sent = combineNet.Requests().back();
    EXPECT_EQ(sent.brand, 2);
    EXPECT_EQ(sent.request.path, "/g/vorlanpos/shop/find");
    EXPECT_EQ(sent.request.Header("Content-Type"), "application/json");
    EXPECT_EQ(sent.request.body, Header() + "\"body\": {\"keyword\": \"2208112345\"}}");
    // The id's length is fixed at 26 characters, but its content is not checked here.
    EXPECT_EQ(sent.requestId.size(), 26u);
    EXPECT_EQ(result.code, "0000");
    EXPECT_EQ(result.message, "SUCCESS");
    ASSERT_EQ(rows.size(), 1u);
    const CombineNetStoreInfo& row = rows.begin()->second;
    // Field 0 and link_code are not filled from a search reply, so they stay empty.
    EXPECT_EQ(row.field[0], "");
    EXPECT_EQ(row.field[combinenet_row::storeCode], "CN-1001");
    EXPECT_EQ(row.field[combinenet_row::storeName], "분식나라");
    EXPECT_EQ(row.field[combinenet_row::storeTel], "02-555-0101");
    EXPECT_EQ(row.field[combinenet_row::storeMobile], "010-5555-0101");
    EXPECT_EQ(row.field[combinenet_row::storeAddress], "서울 강남구 역삼동 823");
    EXPECT_EQ(row.field[combinenet_row::link_code], "");
    // A successful search writes no [SEND] line, while the failing cases below do.
    EXPECT_FALSE(Logged("[SEND]"));

    // Brand 3's server has its own spelling.
    ASSERT_EQ(CombineNetStoreSearch(3, "2208112345", rows, result), 0);
    // Brand 2 goes to vorlanpos and brand 3 to vorlapos, so the path follows the brand.
    EXPECT_EQ(combineNet.Requests().back().request.path, "/g/vorlapos/shop/find");
}

// Non-object entries ("a text", 7) are skipped, and the second S2 row does not replace the first,
// so "둘째" stays. Rows come back in key order, S0, S1, S2, not in the order they were sent.
TEST_F(CombineNetStoreTest, ACodeFoundTwiceKeepsItsFirstRowAndOtherElementsAreSkipped) {
    Json::Value body;
    body["ShopList"].append(Store("S2", "둘째"));
    body["ShopList"].append("a text");
    body["ShopList"].append(Store("S1", "첫째"));
    body["ShopList"].append(7);
    body["ShopList"].append(Store("S2", "둘째 또"));
    AnswerFind(FakeCombineNet::ReplyText("0000", "OK", body));
    CandidateList<CombineNetStoreInfo> rows;
    rows.emplace("S0", CombineNetStoreInfo{});  // the list is never emptied
    rows.begin()->second.field[combinenet_row::storeCode] = "S0";
    AgencyResultText result;
    ASSERT_EQ(CombineNetStoreSearch(1, "1", rows, result), 0);
    EXPECT_EQ(Codes(rows), (std::vector<std::string>{"S0:", "S1:첫째", "S2:둘째"}));

    // A list held as an object is walked by member name.
    Json::Value byName;
    // Members are added b first, yet the rows come out A then B.
    byName["ShopList"]["b"] = Store("B", "나");
    byName["ShopList"]["a"] = Store("A", "가");
    AnswerFind(FakeCombineNet::ReplyText("0000", "OK", byName));
    CandidateList<CombineNetStoreInfo> named;
    ASSERT_EQ(CombineNetStoreSearch(1, "1", named, result), 0);
    EXPECT_EQ(Codes(named), (std::vector<std::string>{"A:가", "B:나"}));
}

TEST_F(CombineNetStoreTest, SearchOutcomes) {
    Json::Value nullMobile;
    nullMobile["ShopList"].append(Store("S1", "첫째"));
    nullMobile["ShopList"].append(Store("S2", "둘째"));
    // Making the second store's mobile null fails the read after S1 is already stored. That case
    // expects S1 kept, a result of -1 and the unreadable holder.
    nullMobile["ShopList"][1]["storeMobile"] = Json::Value();
    Json::Value notAList;
    notAList["ShopList"] = "none";
    // result is the value the call returns, held is the holder's expected code and message, and
    // pairs says whether a [SEND] line is written.
    struct Case {
        const char* name;
        std::string text;
        int status;
        int result;
        std::vector<std::string> rows;
        AgencyResultText held;
        bool pairs;
    };
    // A reply that cannot be read holds what staff are told of it, never the "0000" and "OK"
    // of a header read before the rest failed.
    const AgencyResultText unreadable{"-001", "매장 검색 결과를 읽지 못했습니다."};
    // A non-zero result code becomes the return value, "0012" giving 12 and "0500" giving 500. A
    // success header with no usable ShopList returns 0 with no rows.
    const Case cases[] = {
        {"refused",
         FakeCombineNet::ReplyText("0012", "가맹점 없음"),
         200,
         12,
         {},
         {"0012", "가맹점 없음"},
         true},
        {"no body", FakeCombineNet::ReplyText("0000", "OK"), 200, 0, {}, {"0000", "OK"}, false},
        {"a list of another type",
         FakeCombineNet::ReplyText("0000", "OK", notAList),
         200,
         0,
         {},
         {"0000", "OK"},
         false},
        {"null mobile",
         FakeCombineNet::ReplyText("0000", "OK", nullMobile),
         200,
         -1,
         {"S1:첫째"},
         unreadable,
         true},
        {"body no object",
         R"({"header":{"result_code":"0000","result_message":"OK"},"body":[]})",
         200,
         -1,
         {},
         unreadable,
         true},
        {"no header", R"({"body":{}})", 200, -1, {}, unreadable, true},
        {"code as a number",
         R"({"header":{"result_code":0,"result_message":"OK"}})",
         200,
         -1,
         {},
         unreadable,
         true},
        {"html page", "<html><body>점검 중</body></html>", 200, -1, {}, unreadable, true},
        {"empty", "", 200, -1, {}, unreadable, true},
        // The status is not looked at: a JSON error body speaks for itself...
        {"error body",
         FakeCombineNet::ReplyText("0500", "내부 오류"),
         500,
         500,
         {},
         {"0500", "내부 오류"},
         true},
        {"success body with an error status",
         FakeCombineNet::ReplyText("0000", "OK"),
         503,
         0,
         {},
         {"0000", "OK"},
         false},
        // ...and a page without one is unreadable.
        {"error page", "<html>Bad Gateway</html>", 502, -1, {}, unreadable, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerFind(c.text, c.status);
        // Marks the log's length so only this case's lines are examined.
        const std::size_t lines = Log().size();
        CandidateList<CombineNetStoreInfo> rows;
        AgencyResultText result;
        EXPECT_EQ(CombineNetStoreSearch(4, "2208112345", rows, result), c.result);
        EXPECT_EQ(Codes(rows), c.rows);
        EXPECT_EQ(result.code, c.held.code);
        EXPECT_EQ(result.message, c.held.message);
        const std::string written = Log().substr(lines);
        EXPECT_EQ(written.find("[SEND]") != std::string::npos, c.pairs) << written;
        // Replies that carry a store list are left out of this check, and only the other logged
        // replies are compared with their shown form.
        if (c.pairs && c.text.find("ShopList") == std::string::npos) {
            // A page shows as its length and status.
            const std::string shown = ShownReply(c.text, c.status);
            EXPECT_NE(written.find("[RECV]" + shown + "\n"), std::string::npos) << written;
        }
        // The parse failure line appears exactly when the call returns -1.
        EXPECT_EQ(written.find("Parsing StoreSearch fail.") != std::string::npos, c.result == -1);
    }

    // Nothing came back at all: the runner's result, nothing read, the holder as it was.
    combineNet.Peer().Enqueue([] {
        // The connection closes without any reply, so nothing reaches the parser.
        FakeReply r;
        r.closeWithoutReply = true;
        return r;
    }());
    const std::size_t lines = Log().size();
    CandidateList<CombineNetStoreInfo> rows;
    AgencyResultText result;
    // The runner's failure value is returned unchanged, and the holder keeps its empty code and
    // message.
    EXPECT_EQ(CombineNetStoreSearch(4, "2208112345", rows, result), 12030);
    EXPECT_EQ(result.code, "");
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(Log().find("Parsing StoreSearch fail.", lines), std::string::npos);
}

TEST_F(CombineNetStoreTest, LinkSendsTheFlagWithABlankBeforeItsColon) {
    AgencyResultText result;
    ASSERT_EQ(CombineNetStoreLink(3, "CN-1001", "BSNRCN1001", result), 0);
    const FakeCombineNet::Request sent = combineNet.Requests().back();
    EXPECT_EQ(sent.brand, 3);
    EXPECT_EQ(sent.request.path, "/g/vorlapos/shop/link");
    // The body is compared character for character, including the blank in "posLinkFlag" : "1".
    EXPECT_EQ(sent.request.body, Header() +
                                     "\"body\": {\"storeCode\": \"CN-1001\",\"posStoreCode\": "
                                     "\"BSNRCN1001\",\"posLinkFlag\" : \"1\"}}");
    // Read as JSON, the flag is still "1" despite the blank.
    EXPECT_EQ(sent.Member("posLinkFlag"), "1");
    EXPECT_EQ(result.code, "0000");
    EXPECT_EQ(result.message, "SUCCESS");

    // A 500 status with an error header still yields the header's code, "0031" giving 31. The
    // logged reply shows the message as "***" on an 'e' line.
    combineNet.OnOperation("shop/link", [](const FakeCombineNet::Request&) {
        return FakeReply::Json(FakeCombineNet::ReplyText("0031", "이미 연동된 매장"), 500);
    });
    EXPECT_EQ(CombineNetStoreLink(5, "CN-1001", "BSNRCN1001", result), 31);
    EXPECT_EQ(result.code, "0031");
    EXPECT_EQ(result.message, "이미 연동된 매장");
    EXPECT_TRUE(LoggedLine('e', "[RECV]" + FakeCombineNet::ReplyText("0031", "***")));

    // A header with no result_message cannot be read, so the call returns -1.
    combineNet.OnOperation("shop/link", [](const FakeCombineNet::Request&) {
        return FakeReply::Json(R"({"header":{"result_code":"0000"}})");
    });
    // The holder is reset first, so the empty code proves nothing was written to it.
    result = {};
    EXPECT_EQ(CombineNetStoreLink(5, "CN-1001", "BSNRCN1001", result), -1);
    EXPECT_EQ(result.code, "");
    EXPECT_TRUE(LoggedLine('e', "Parsing StoreLink fail."));
}

TEST_F(CombineNetStoreTest, ThePageFindsBothThroughTheRegistry) {
    RegisterBuiltAgencyClients();
    auto linking = FindAgencyClient<CombineNetStoreLinking>(AgencyFamily::CombineNet);
    ASSERT_TRUE(linking);
    CandidateList<CombineNetStoreInfo> rows;
    AgencyResultText result;
    // The brand name resolves to index 7, as the recorded request's brand shows.
    EXPECT_EQ(linking->StoreSearch(CombineNetBrandIndex("빠른배송v2"), "1", rows, result), 0);
    EXPECT_EQ(combineNet.Requests().back().brand, 7);
    EXPECT_EQ(linking->StoreLink(7, "CN-1001", "BSNRCN1001", result), 0);
    // Brand 7 uses the vorlanpos path, like brand 2.
    EXPECT_EQ(combineNet.Requests().back().request.path, "/g/vorlanpos/shop/link");
    // Both families' registrations are cleared, so later tests start with no clients registered
    // for them.
    RegisterAgencyClient(AgencyFamily::CombineNet, nullptr);
    RegisterAgencyClient(AgencyFamily::VorlanDlvy, nullptr);
}

}  // namespace

/*
 * Tests CVorlanDlvy's StoreSearch and StoreLink directly against the relay fake, per server
 * number. The tests check the request envelope, the rows gathered by store code, the result code
 * and message, and what the log holds. Helpers build store rows and handlers that answer
 * SHOP_LIST_SEARCH or SHOP_LINK. MarkLog and NewLog confine log checks to one case's output in the
 * table-driven tests. The destructor clears the relay family's registration, which one test sets
 * through RegisterBuiltAgencyClients.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agencies/agency_registration.h"
#include "agencies/vorlan_dlvy.h"
#include "agency_fixture.h"
#include "fakes/fake_json.h"

namespace {

// The text a search leaves in the result with -3, when the reply holds no stores.
const char* const kNothingFound =
    "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.";

class VorlanDlvyStoreTest : public AgencyFixture {
  protected:
    ~VorlanDlvyStoreTest() override { RegisterAgencyClient(AgencyFamily::VorlanDlvy, nullptr); }

    // Every member is text, so the default row reads completely; tests set single members to
    // numbers to reach the other paths.
    static Json::Value Store(const std::string& code, const std::string& name) {
        Json::Value store(Json::objectValue);
        store["biz_no"] = "1234567890";
        store["store_owner"] = "홍길동";
        store["store_code"] = code;
        store["store_name"] = name;
        store["store_phone"] = "02-555-0101";
        store["mobile"] = "010-5555-0101";
        store["store_addr"] = "서울 강남구 역삼동 123-4";
        store["pos_store_code"] = "";
        store["link_state"] = "N";
        return store;
    }
    static Json::Value List(std::initializer_list<Json::Value> stores) {
        Json::Value list(Json::arrayValue);
        for (const Json::Value& store : stores) list.append(store);
        return list;
    }
    // A search reply as the relay sends it: the list as the text of an array.
    static FakeRelay::ServiceHandler Listed(const Json::Value& list,
                                            const std::string& code = "0000",
                                            const std::string& message = "SUCCESS") {
        // Captures by copy, so the handler keeps the list after the call returns; the list is sent
        // as one-line JSON text inside store_list.
        return [=](const FakeRelay::Envelope& e) {
            Json::Value body(Json::objectValue);
            body["store_list"] = WriteJsonLine(list);
            return FakeRelay::Reply(e, code, message, body);
        };
    }
    static FakeRelay::ServiceHandler Raw(std::string text, int status = 200) {
        // Answers with the text as it stands and the given status, without the relay's header, for
        // replies the relay would not build.
        return [=](const FakeRelay::Envelope&) { return FakeReply::Json(text, status); };
    }

    int Search(int server, AgencyStoreList& rows, AgencyResultText& result,
               const std::string& text = "1234567890") {
        // A fresh client per call, so no server choice carries over between calls; the server
        // number picks the host and the key.
        CVorlanDlvy client;
        client.SetServer(server);
        return client.StoreSearch(text, rows, result);
    }
    int Link(int server, AgencyResultText& result, const std::string& storeCode = "RLY-S1",
             const std::string& posStoreCode = "G771") {
        CVorlanDlvy client;
        client.SetServer(server);
        return client.StoreLink("", storeCode, posStoreCode, result);
    }
    // The log offset set by MarkLog; NewLog returns only what came after it.
    std::size_t m_mark = 0;
    // The log from here on, for a table of cases.
    void MarkLog() { m_mark = Log().size(); }
    std::string NewLog() const { return Log().substr(m_mark); }
    bool NewLogged(const std::string& text) const {
        return NewLog().find(text) != std::string::npos;
    }
    bool NewLoggedLine(char level, const std::string& message) const {
        // Lines are matched whole: the level word padded to eight characters, the fixture's fixed
        // timestamp, the message and the line feed.
        const char* word = level == 'e' ? "ERROR   " : "INFO    ";
        return NewLogged(word + std::string("2026-12-12 10:30:00 ") + message + "\n");
    }

    // Each row as code:name in the list's own order, which the tests show sorted by code with
    // equal codes kept.
    std::vector<std::string> Codes(const AgencyStoreList& rows) {
        std::vector<std::string> names;
        for (const auto& [code, row] : rows) names.push_back(code + ":" + row.store_name);
        return names;
    }
};

TEST_F(VorlanDlvyStoreTest, SearchSendsTheTextAndListsTheStoresByCode) {
    relay.OnService("SHOP_LIST_SEARCH",
                    Listed(List({Store("S-20", "두번째"), Store("S-10", "골목분식 역삼")})));
    AgencyStoreList rows;
    AgencyResultText result;
    EXPECT_EQ(Search(1, rows, result), 0);

    const FakeRelay::Envelope e = relay.LastEnvelope();
    EXPECT_EQ(e.hostRole, "relay_1");
    EXPECT_EQ(e.request.path, "/dlvy");
    EXPECT_EQ(e.request.body,
              RelayHead(MainKey(), "SHOP_LIST_SEARCH") + "\"store_info\": \"1234567890\"}}");
    // Sent as S-20 then S-10, the rows come back ordered by code.
    ASSERT_EQ(Codes(rows), (std::vector<std::string>{"S-10:골목분식 역삼", "S-20:두번째"}));
    const AgencyStoreInfo& row = rows.begin()->second;
    EXPECT_EQ(row.biz_no, "1234567890");
    EXPECT_EQ(row.store_owner, "홍길동");
    EXPECT_EQ(row.store_phone, "02-555-0101");
    EXPECT_EQ(row.mobile, "010-5555-0101");
    EXPECT_EQ(row.store_addr, "서울 강남구 역삼동 123-4");
    EXPECT_EQ(row.link_state, "N");
    EXPECT_EQ(result.code, "0000");
    EXPECT_EQ(result.message, "SUCCESS");
    EXPECT_EQ(Log(), "");  // a search that found stores logs nothing

    // The search adds to what the list holds; equal codes are all kept.
    relay.OnService("SHOP_LIST_SEARCH", Listed(List({Store("S-10", "세번째")})));
    // The same rows are passed again, so the new store joins the earlier two.
    EXPECT_EQ(Search(1, rows, result), 0);
    EXPECT_EQ(Codes(rows),
              (std::vector<std::string>{"S-10:골목분식 역삼", "S-10:세번째", "S-20:두번째"}));
}

// The relay's own default answers, read on every server with its key and path; servers 4
// and 5 send the list as the body itself and are asked with the second key.
TEST_F(VorlanDlvyStoreTest, EachServerIsSearchedWithItsKeyAndAnswersItsWay) {
    for (int server : {1, 2, 3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(server);
        AgencyStoreList rows;
        AgencyResultText result;
        // The relay's default answer echoes the searched text as the business number, so "1-2 3"
        // comes back unchanged.
        EXPECT_EQ(Search(server, rows, result, "1-2 3"), 0);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.begin()->first, "RLY-S1");
        EXPECT_EQ(rows.begin()->second.biz_no, "1-2 3");
        EXPECT_EQ(rows.begin()->second.store_name, "골목분식 역삼점");
        const FakeRelay::Envelope e = relay.LastEnvelope();
        // Only servers 4 and 5 are asked with the second key; every other server uses the main
        // key.
        EXPECT_EQ(e.agencyKey, server == 4 || server == 5 ? SecondKey() : MainKey());
    }

    // On servers 4 and 5 a "store_list" member is no list of stores: the body is.
    relay.OnService("SHOP_LIST_SEARCH", [](const FakeRelay::Envelope& e) {
        Json::Value body(Json::objectValue);
        body["store_list"] = WriteJsonLine(List({Store("S-1", "목록")}));
        return FakeRelay::Reply(e, "0000", "SUCCESS", body);
    });
    AgencyStoreList rows;
    AgencyResultText result;
    // The body is an object whose one member is text, so no store is read, yet the search still
    // succeeds.
    EXPECT_EQ(Search(4, rows, result), 0);  // one entry, a text: no store
    EXPECT_TRUE(rows.empty());
    relay.OnService("SHOP_LIST_SEARCH", [](const FakeRelay::Envelope& e) {
        return FakeRelay::Reply(e, "0000", "SUCCESS", List({Store("S-2", "본문")}));
    });
    EXPECT_EQ(Search(5, rows, result), 0);
    EXPECT_EQ(Codes(rows), (std::vector<std::string>{"S-2:본문"}));
}

TEST_F(VorlanDlvyStoreTest, SearchOutcomes) {
    // A store code and an owner given as numbers are left empty, yet the row is kept under an
    // empty code.
    Json::Value numberCode = Store("", "번호 코드");
    numberCode["store_code"] = 77;
    numberCode["store_owner"] = 1;
    Json::Value numberBizNo = Store("S-30", "번호 사업자");
    // A business number given as a number stops the search with -1, keeping the rows read before
    // it.
    numberBizNo["biz_no"] = 1234567890;
    Json::Value noList(Json::objectValue);
    noList["other"] = "x";

    struct Case {
        const char* name;
        FakeRelay::ServiceHandler answer;
        int result;
        const char* code;
        const char* message;
        std::vector<std::string> rows;
        bool pairsLogged;
    };
    // Each case gives the relay's answer and what the search must return: the result, the code and
    // message left in result, the rows as code:name, and whether the request and reply pair was
    // logged. A refusal, nothing found and an unreadable reply log the pair; the successes and the
    // HTTP 500 case do not.
    const Case cases[] = {
        {"empty list", Listed(List({})), -3, "0000", kNothingFound, {}, true},
        {"no store_list",
         [&](const FakeRelay::Envelope& e) { return FakeRelay::Reply(e, "0000", "OK", noList); },
         -3,
         "0000",
         kNothingFound,
         {},
         true},
        {"no header, a list",
         Raw(R"({"body": {"store_list": "[{\"store_code\": \"S-1\", \"store_name\": \"A\"}]"}})"),
         0,
         "",
         "",
         {"S-1:A"},
         false},
        {"no header, no body", Raw("{}"), 0, "", "", {}, false},
        {"no body",
         [](const FakeRelay::Envelope& e) {
             return FakeRelay::Reply(e, "0000", "OK", Json::Value());
         },
         0,
         "0000",
         "OK",
         {},
         false},
        {"refused",
         Listed(List({Store("S-1", "A")}), "1001", "정지된 가맹점입니다."),
         1001,
         "1001",
         "정지된 가맹점입니다.",
         {},
         true},
        {"a code that is no number counts as success",
         Listed(List({Store("S-1", "A")}), "E01"),
         0,
         "E01",
         "SUCCESS",
         {"S-1:A"},
         false},
        {"code and owner of another type are left empty",
         Listed(List({numberCode})),
         0,
         "0000",
         "SUCCESS",
         {":번호 코드"},
         false},
        // A reply that cannot be read says so, never the header's success words.
        {"another member of another type ends the search",
         Listed(List({Store("S-1", "앞"), numberBizNo, Store("S-2", "뒤")})),
         -1,
         "-001",
         "매장 검색 결과를 읽지 못했습니다.",
         {"S-1:앞"},
         true},
        {"entries that are no objects are skipped",
         Raw(R"({"header": {"res_code": "0000", "res_msg": "OK"}, "body": {"store_list": "[1, \"x\", {\"store_code\": \"S-9\"}]"}})"),
         0,
         "0000",
         "OK",
         {"S-9:"},
         false},
        // The trace number is not compared.
        {"another trace number",
         [](const FakeRelay::Envelope&) {
             return FakeReply::Json(FakeRelay::ReplyText("1", "0000", "OK", [] {
                 Json::Value body;
                 body["store_list"] = WriteJsonLine(List({Store("S-1", "A")}));
                 return body;
             }()));
         },
         0,
         "0000",
         "OK",
         {"S-1:A"},
         false},
        // A reply that is no JSON is no answer: never an empty search that succeeded.
        {"html page",
         Raw("<html><body>점검 중</body></html>"),
         -1,
         "-001",
         "매장 검색 결과를 읽지 못했습니다.",
         {},
         true},
        {"empty reply", Raw(""), -1, "-001", "매장 검색 결과를 읽지 못했습니다.", {}, true},
        {"cut off",
         Raw(R"({"header": {"res_code": "0000", "res_msg": "OK"}, "body": {"sto)"),
         -1,
         "-001",
         "매장 검색 결과를 읽지 못했습니다.",
         {},
         true},
        // A failed exchange gives the runner's texts and logs nothing.
        {"http 500", Raw("{}", 500), 500, "500", "Internal Server Error", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkLog();
        relay.OnService("SHOP_LIST_SEARCH", c.answer);
        AgencyStoreList rows;
        AgencyResultText result;
        // Server 2 for every case, with the answer set on the relay just before.
        EXPECT_EQ(Search(2, rows, result), c.result);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(Codes(rows), c.rows);
        EXPECT_EQ(NewLogged("[SEND]"), c.pairsLogged) << NewLog();
        if (c.pairsLogged) {
            // The logged request shows the key and the searched text as "***".
            EXPECT_TRUE(NewLoggedLine('e', "[SEND]" + RelayHead("***", "SHOP_LIST_SEARCH") +
                                               "\"store_info\": \"***\"}}"))
                << NewLog();
            EXPECT_TRUE(NewLogged("ERROR   2026-12-12 10:30:00 [RECV]")) << NewLog();
        }
        // The main key must not appear anywhere in the whole log, not only in this case's part.
        EXPECT_EQ(Log().find(MainKey()), std::string::npos);
        // The parse-failure line appears exactly for the -1 cases.
        EXPECT_EQ(NewLogged("Parsing StoreSearch fail."), c.result == -1) << NewLog();
    }
}

// The pair shows the list after its quotes are taken off, with the stores' phones and
// addresses, the owners' names and business numbers masked, the searched number too.
TEST_F(VorlanDlvyStoreTest, TheLoggedReplyShowsTheListUnquotedAndMasked) {
    relay.OnService("SHOP_LIST_SEARCH",
                    Listed(List({Store("S-1", "A")}), "1001", "정지된 가맹점입니다."));
    AgencyStoreList rows;
    AgencyResultText result;
    // A refusal returns its code as the result and logs the pair, which is where the masks are
    // checked.
    EXPECT_EQ(Search(1, rows, result), 1001);
    // store_list is logged as an array rather than the quoted text the relay sent, with its first
    // member already masked.
    EXPECT_TRUE(Logged("\"store_list\":[{\"biz_no\":\"***\"")) << Log();
    for (const char* clear : {"1234567890", "02-555-0101", "010-5555-0101", "역삼동", "홍길동"})
        EXPECT_EQ(Log().find(clear), std::string::npos) << clear;
}

TEST_F(VorlanDlvyStoreTest, UnicodeEscapesOfTheReplyAreRead) {
    relay.OnService(
        "SHOP_LIST_SEARCH",
        Raw(R"({"header": {"res_code": "0000", "res_msg": "OK"}, "body": {"store_list": "[{\"store_code\": \"S-1\", \"store_name\": \"\uae40\ubc25\"}]"}})"));
    AgencyStoreList rows;
    AgencyResultText result;
    EXPECT_EQ(Search(1, rows, result), 0);
    EXPECT_EQ(Codes(rows), (std::vector<std::string>{"S-1:김밥"}));
}

TEST_F(VorlanDlvyStoreTest, LinkSendsABlankAfterEachCommaAndTakesTheLinkState) {
    AgencyResultText result;
    // Server 8 is reached over HTTPS with the main key, and a successful link logs nothing.
    EXPECT_EQ(Link(8, result), 0);
    const FakeRelay::Envelope e = relay.LastEnvelope();
    EXPECT_EQ(e.hostRole, "relay_8");
    EXPECT_TRUE(e.https);
    // The body has a blank after each comma and after each colon.
    EXPECT_EQ(e.request.body, RelayHead(MainKey(), "SHOP_LINK") +
                                  "\"store_code\": \"RLY-S1\", \"pos_store_code\": \"G771\", "
                                  "\"link_req_state\": \"L\"}}");
    EXPECT_EQ(result.code, "0000");
    EXPECT_EQ(result.message, "SUCCESS");
    EXPECT_EQ(Log(), "");

    // Server 4 switches the link to the second key as well.
    Link(4, result);
    EXPECT_EQ(relay.LastEnvelope().agencyKey, SecondKey());
}

TEST_F(VorlanDlvyStoreTest, LinkOutcomes) {
    // Builds a handler that echoes the request's codes and sets link_state only when a state is
    // given.
    auto body = [](const char* state) {
        return [=](const FakeRelay::Envelope& e) {
            Json::Value b(Json::objectValue);
            b["store_code"] = e.Member("store_code");
            b["pos_store_code"] = e.Member("pos_store_code");
            if (state) b["link_state"] = state;
            return FakeRelay::Reply(e, "0000", "SUCCESS", b);
        };
    };
    struct Case {
        const char* name;
        FakeRelay::ServiceHandler answer;
        int result;
        const char* code;
        const char* message;
        bool pairsLogged;
    };
    // A link_state of "L", or none, links. "R" gives -1 with the refusal text, and a link_state
    // that is no text gives -1 while keeping the header's code and message.
    const Case cases[] = {
        {"linked", body("L"), 0, "0000", "SUCCESS", false},
        {"another link state", body("R"), -1, "-001", "연동이 거절되었습니다.", true},
        {"no link state", body(nullptr), 0, "0000", "SUCCESS", false},
        {"no body",
         [](const FakeRelay::Envelope& e) {
             return FakeRelay::Reply(e, "0000", "OK", Json::Value());
         },
         0, "0000", "OK", false},
        {"no header, no body", Raw("{}"), 0, "", "", false},
        {"refused",
         [](const FakeRelay::Envelope& e) {
             return FakeRelay::Reply(e, "2001", "이미 연동된 매장입니다.", Json::Value());
         },
         2001, "2001", "이미 연동된 매장입니다.", true},
        {"a link state that is no text",
         Raw(R"({"header": {"res_code": "0000", "res_msg": "OK"}, "body": {"link_state": 1}})"), -1,
         "0000", "OK", true},
        {"html page", Raw("<html></html>"), -1, "", "", true},
        {"empty reply", Raw(""), -1, "", "", true},
        {"http 404", Raw("{}", 404), 401, "404", "Not Found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkLog();
        relay.OnService("SHOP_LINK", c.answer);
        AgencyResultText result;
        // Server 3 for every case.
        EXPECT_EQ(Link(3, result), c.result);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(NewLogged("[SEND]"), c.pairsLogged) << NewLog();
        if (c.pairsLogged) {
            EXPECT_TRUE(NewLoggedLine('e', "[SEND]" + RelayHead("***", "SHOP_LINK") +
                                               "\"store_code\": \"RLY-S1\", \"pos_store_code\": "
                                               "\"G771\", \"link_req_state\": \"L\"}}"))
                << NewLog();
        }
        // The parse-failure line belongs to every -1 case except the refused link state, which is
        // logged as a refusal instead.
        EXPECT_EQ(NewLogged("Parsing StoreLink fail."),
                  c.result == -1 && std::string(c.name) != "another link state")
            << NewLog();
    }
}

TEST_F(VorlanDlvyStoreTest, AServerWithoutHostFailsAtTheConnectStepWithoutALine) {
    AgencyStoreList rows;
    AgencyResultText result;
    // Server 0 has no host, so the call fails before any request: a nonzero result with a message,
    // no log line and no envelope at the relay.
    EXPECT_NE(Search(0, rows, result), 0);
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(relay.Envelopes().empty());
}

// The store linking reaches the relay through the registry, naming the server it chose.
TEST_F(VorlanDlvyStoreTest, TheRegisteredRelayOffersItsStoreOperations) {
    RegisterBuiltAgencyClients();
    // The registry hands out the relay's store-linking interface, whose calls take the server
    // number first.
    const auto linking = FindAgencyClient<VorlanDlvyStoreLinking>(AgencyFamily::VorlanDlvy);
    ASSERT_NE(linking, nullptr);
    AgencyStoreList rows;
    AgencyResultText result;
    EXPECT_EQ(linking->StoreSearch(6, "123", rows, result), 0);
    EXPECT_EQ(relay.LastEnvelope().hostRole, "relay_6");
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(linking->StoreLink(5, "spare", "RLY-S1", "G1", result), 0);
    // Server 5 shares the host of server 4, and the link sends the given POS store code.
    EXPECT_EQ(relay.LastEnvelope().hostRole, "relay_4_5");
    EXPECT_EQ(relay.LastEnvelope().Member("pos_store_code"), "G1");
}

}  // namespace

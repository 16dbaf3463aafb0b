/*
 * Tests SetStoreSaleStatus. It takes a tagged request naming a store by APP_COMP_NAME with a
 * STATUS and looks up that store's link code in g_pAppList. It sends the code as a numeric storeID
 * in a JSON PUT to the order-app vendor over HTTPS, then returns a result code and a tagged reply
 * with RESULT_CODE and MESSAGE. SaleStatusMessage maps the vendor's codes to messages. The fixture
 * points connections at a fake HTTPS peer through connect_to and trusts its certificate through a
 * test CA.
 */
#include "platform/sale_status.h"

#include <gtest/gtest.h>

#include "core/agency_endpoints.h"
#include "core/endpoints.h"
#include "core/http.h"
#include "core/log.h"
#include "fakes/fake_peer.h"
#include "platform/shared_state.h"
#include "support/temp_program_folder.h"
#include "support/test_ca.h"

namespace {

constexpr char kVendorPath[] = "/vendors/vorlanpos/sale-status";

// The order-app vendor over HTTPS, trusted through the test CA, with two linked stores.
class SaleStatusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLogLevel('i');
        // The CA file and connect_to together let HTTPS reach the fake peer under the real
        // endpoint host name, for which the peer's certificate was issued.
        folder.SetSetting("network", "ca_file", ca.CaFile());
        folder.SetSetting(
            "network", "connect_to",
            vendor.ConnectTo(GetEndpointHost("sale_status_vendor"), kSaleStatusVendorTarget.port));
        AddApp("본점", "77");
        AddApp("분점", "78");
        g_pAppList = &apps;
    }
    void TearDown() override {
        g_pAppList = nullptr;
        SetLogLevel(0);
    }
    void AddApp(const std::string& appCompNm, const std::string& linkCode) {
        auto app = std::make_unique<AppRecord>();
        app->app_comp_nm = appCompNm;
        app->link_code = linkCode;
        apps.push_back(std::move(app));
    }
    static std::string Request(const std::string& name, const std::string& status) {
        return "<APP_COMP_NAME>" + name + "</APP_COMP_NAME><STATUS>" + status + "</STATUS>";
    }
    // Each call replaces the route, so the latest Answer decides the vendor's reply and HTTP
    // status.
    void Answer(const std::string& body, int status = 200) {
        vendor.Route("PUT", kVendorPath,
                     [=](const RecordedRequest&) { return FakeReply::Json(body, status); });
    }

    TempProgramFolder folder;
    TestCa ca{folder.Path()};
    // The certificate is issued after ca is built and before vendor uses it; declaration order
    // gives this sequence.
    TestCa::Issued cert = ca.IssueServer("vendor", {GetEndpointHost("sale_status_vendor")});
    FakePeer vendor{{true, cert.certFile, cert.keyFile}};
    AppList apps;
};

TEST_F(SaleStatusTest, OpensTheStoreWithItsVendorIdAndToken) {
    // Code 1 is the vendor's success, which becomes RESULT_CODE "0000".
    Answer(R"({"result":{"code":1}})");
    std::string reply;
    EXPECT_EQ(SetStoreSaleStatus(Request("분점", "OPEN"), reply), 0);
    EXPECT_EQ(reply, "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>");

    ASSERT_EQ(vendor.RequestCount(), 1u);
    RecordedRequest r = vendor.LastRequest();
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.target, kVendorPath);
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.Header("token"), "Lp7Vr2QmXk9Tz4WsHn6Bc3F*y8Dg5Jt1");
    // The link code "78" is sent as a JSON number, not a string.
    EXPECT_EQ(r.body, R"({"storeID":78,"status":"OPEN"})");
    // The token header's value never reaches the log.
    EXPECT_EQ(folder.ReadLog().find("Lp7Vr2Qm"), std::string::npos);

    // Two links of one name: the first in list order.
    AddApp("분점", "99");
    EXPECT_EQ(SetStoreSaleStatus(Request("분점", "CLOSE"), reply), 0);
    EXPECT_EQ(vendor.LastRequest().body, R"({"storeID":78,"status":"CLOSE"})");
}

TEST_F(SaleStatusTest, EveryAnswerButCodeOneIsAFailureWithItsMessage) {
    struct Case {
        const char* body;
        int result;
        const char* reply;
    } cases[] = {
        {R"({"result":{"code":910}})", 910,
         "<RESULT_CODE>910</RESULT_CODE><MESSAGE>유효하지 않은 매장코드입니다.</MESSAGE>"},
        {R"({"result":{"code":925}})", 925,
         "<RESULT_CODE>925</RESULT_CODE><MESSAGE>알수없는 오류입니다.</MESSAGE>"},
        {R"({"result":{"code":931}})", 931,
         "<RESULT_CODE>931</RESULT_CODE><MESSAGE>필수 파라미터 값이 없습니다</MESSAGE>"},
        {R"({"result":{"code":0}})", -1,
         "<RESULT_CODE>0</RESULT_CODE><MESSAGE>알수없는 오류입니다.</MESSAGE>"},
        {R"({"result":{}})", -1,
         "<RESULT_CODE>-1</RESULT_CODE><MESSAGE>알수없는 오류입니다.</MESSAGE>"},
        {R"({"ok":true})", -1,
         "<RESULT_CODE>-1</RESULT_CODE><MESSAGE>알수없는 오류입니다.</MESSAGE>"},
        {R"({"result":{"code":"1"}})", -1,
         "<RESULT_CODE>-1</RESULT_CODE><MESSAGE>알수없는 오류입니다.</MESSAGE>"},
        {R"({"result":"ok"})", -1,
         "<RESULT_CODE>-1</RESULT_CODE><MESSAGE>알수없는 오류입니다.</MESSAGE>"},
        // A code beyond int is none, never the success code it would narrow to.
        {R"({"result":{"code":4294967297}})", -1,
         "<RESULT_CODE>-1</RESULT_CODE><MESSAGE>알수없는 오류입니다.</MESSAGE>"},  // A code that
                                                                                   // reads as a
                                                                                   // mobile number
                                                                                   // without its
                                                                                   // "0": "***" in
                                                                                   // the log line.
        {R"({"result":{"code":1055556666}})", 1055556666,
         "<RESULT_CODE>1055556666</RESULT_CODE><MESSAGE>알수없는 오류입니다.</MESSAGE>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Answer(c.body);
        std::string reply;
        EXPECT_EQ(SetStoreSaleStatus(Request("본점", "OPEN"), reply), c.result);
        EXPECT_EQ(reply, c.reply);
    }
    std::string log = folder.ReadLog();
    // The log line shows the code in brackets before its message, with the masked code written as
    // "***".
    EXPECT_NE(log.find("[910] 유효하지 않은 매장코드입니다."), std::string::npos) << log;
    EXPECT_NE(log.find("[***] 알수없는 오류입니다."), std::string::npos) << log;
    EXPECT_EQ(log.find("55556666"), std::string::npos) << log;
    // This line is logged for replies whose code cannot be read.
    EXPECT_NE(log.find("Parsing DeliverySubmit Result fail."), std::string::npos);
}

TEST_F(SaleStatusTest, AStoreWithoutAUsableVendorIdIsNeverSent) {
    std::string reply;
    // An unknown store name returns -3 with RESULT_CODE "0003".
    EXPECT_EQ(SetStoreSaleStatus(Request("없는점", "OPEN"), reply), -3);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0003</RESULT_CODE><MESSAGE>매장정보를 찾을 수 업습니다.</MESSAGE>");

    // Link codes that are empty, carry extra JSON, contain a space or are negative are refused as
    // 910 before any request is made.
    for (const char* code : {"", "77,\"x\":1", "7 7", "-1"}) {
        SCOPED_TRACE(code);
        apps.front()->link_code = code;
        EXPECT_EQ(SetStoreSaleStatus(Request("본점", "OPEN"), reply), 910);
        EXPECT_EQ(reply,
                  "<RESULT_CODE>910</RESULT_CODE><MESSAGE>유효하지 않은 매장코드입니다."
                  "</MESSAGE>");
    }
    // Without an app list the lookup fails as for an unknown name. The request count confirms
    // nothing in this test reached the vendor.
    g_pAppList = nullptr;
    EXPECT_EQ(SetStoreSaleStatus(Request("본점", "OPEN"), reply), -3);
    EXPECT_EQ(vendor.RequestCount(), 0u);
}

TEST_F(SaleStatusTest, AVendorThatDoesNotAnswerGivesTheRunnersCode) {
    std::string reply;
    // A 502 is reported as 500 even with a success body, and the vendor's code is ignored.
    Answer(R"({"result":{"code":1}})", 502);
    EXPECT_EQ(SetStoreSaleStatus(Request("본점", "OPEN"), reply), 500);
    EXPECT_EQ(reply, "<RESULT_CODE>500</RESULT_CODE><MESSAGE>Server is not responding</MESSAGE>");

    Answer("<html>Service Unavailable</html>", 503);
    // A 503 is returned as 503, but the reply still says 500.
    EXPECT_EQ(SetStoreSaleStatus(Request("본점", "OPEN"), reply), 503);
    EXPECT_EQ(reply, "<RESULT_CODE>500</RESULT_CODE><MESSAGE>Server is not responding</MESSAGE>");

    vendor.Stop();
    int result = SetStoreSaleStatus(Request("본점", "OPEN"), reply);
    // With the peer stopped, the result is the transport's code 12029, while the reply text is the
    // same as for the HTTP failures.
    EXPECT_EQ(result, 12029);
    EXPECT_EQ(reply, "<RESULT_CODE>500</RESULT_CODE><MESSAGE>Server is not responding</MESSAGE>");
    EXPECT_NE(folder.ReadLog().find("[500] Server is not responding"), std::string::npos);
}

// Beside the result, what the exchange brought when no code of the vendor's decided: the
// result mixes the runner's codes with the vendor's, which share their numbers, so that only
// this code says whether the vendor may have taken the change (LeavesOutcomeUnknown). A code the
// vendor sent decides, whatever its number; a server failing does not, whatever its body says;
// a reply with HTTP 200 from which no code was read does not either.
TEST_F(SaleStatusTest, TheExchangesOwnCodeComesBesideTheResult) {
    // The peer closes the connection without sending a reply.
    FakeReply cut;
    cut.closeWithoutReply = true;
    struct Case {
        const char* name;
        FakeReply answer;
        int result;
        int exchangeCode;
    };
    // Summary of the cases. Any code from the vendor leaves exchangeCode at 0, whatever its
    // number. HTTP 200 with no readable code gives kUnreadableReply. An HTTP failure gives its
    // status, and a vendor code in that body still becomes the result (911). A 404 returns 401,
    // and a cut connection gives 12030 both ways.
    const Case cases[] = {
        {"taken", FakeReply::Json(R"({"result":{"code":1}})"), 0, 0},
        {"refused", FakeReply::Json(R"({"result":{"code":911}})"), 911, 0},
        {"the vendor's own 500", FakeReply::Json(R"({"result":{"code":500}})"), 500, 0},
        {"the vendor's own 12002", FakeReply::Json(R"({"result":{"code":12002}})"), 12002, 0},
        {"the vendor's 0", FakeReply::Json(R"({"result":{"code":0}})"), -1, 0},
        {"no code", FakeReply::Json(R"({"result":{}})"), -1, kUnreadableReply},
        {"a page with HTTP 200", FakeReply::Json("<html>점검 중</html>"), -1, kUnreadableReply},
        {"a server failing", FakeReply::Json("{}", 500), 500, 500},
        {"a server failing with the vendor's code",
         FakeReply::Json(R"({"result":{"code":911}})", 500), 911, 500},
        {"a gateway's page", FakeReply::Json("<html>Bad Gateway</html>", 502), 500, 502},
        {"not found", FakeReply::Json("", 404), 401, 404},
        {"cut off", cut, 12030, 12030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vendor.Route("PUT", kVendorPath,
                     [answer = c.answer](const RecordedRequest&) { return answer; });
        std::string reply;
        // The variable starts at 77 so the test can see it overwritten, including with 0.
        int exchangeCode = 77;
        EXPECT_EQ(SetStoreSaleStatus(Request("본점", "OPEN"), reply, exchangeCode), c.result);
        EXPECT_EQ(exchangeCode, c.exchangeCode);
    }
    // Nothing sent: nothing to know.
    int exchangeCode = 77;
    std::string reply;
    EXPECT_EQ(SetStoreSaleStatus(Request("없는점", "OPEN"), reply, exchangeCode), -3);
    // When no request was sent, exchangeCode is cleared to 0.
    EXPECT_EQ(exchangeCode, 0);
}

TEST(SaleStatusMessageTest, TheVendorsCodes) {
    EXPECT_EQ(SaleStatusMessage(1), "정상처리 되었습니다.");
    EXPECT_EQ(SaleStatusMessage(902), "Vendor Instance 생성에 실패하습니다.");
    EXPECT_EQ(SaleStatusMessage(924), "이전 상태로는 변경이 불가능합니다.");
    // Codes outside the table, including 0, 500 and -1, all get the generic message.
    for (int code : {0, 500, 903, 912, 925, 932, -1})
        EXPECT_EQ(SaleStatusMessage(code), "알수없는 오류입니다.") << code;
}

}  // namespace

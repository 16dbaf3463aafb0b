/*
 * Tests the hand-written JSON text the agency requests use, the readers for the numbers, details
 * and amounts the agencies send, and how AgencyCall judges and reports one exchange with a fake
 * peer. The fixture's Run builds a new call for each exchange and sends a request that carries a
 * masked key. The policy decides whether the judge reads the reply of a failed HTTP exchange.
 * Finish turns the outcome into the tagged reply text. The shared log is checked at the end: codes
 * stay visible, while keys, the customer's memo and the agency's words are masked.
 */
#include "agencies/agency_call.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "agencies/agency_text.h"
#include "core/json.h"
#include "core/log.h"
#include "fakes/fake_peer.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"

namespace {

using namespace agencies;

TEST(JsonTextTest, WritesMembersInOrderWithTheAgenciesSpacing) {
    JsonText body;
    body.Text("memo", "문 앞 \"벨\"\\\n")
        .TextIfSet("address", "")
        .TextIfSet("road", "테헤란로")
        .Number("price", -1)
        .QuotedNumber("paytype", 2);
    EXPECT_EQ(JsonText().Object("header", JsonText().Text("id", "1")).Object("body", body).Str(),
              "{\"header\": {\"id\": \"1\"},\"body\": {\"memo\": \"문 앞 \\\"벨\\\"\\\\\\n\","
              "\"road\": \"테헤란로\",\"price\": -1,\"paytype\": \"2\"}}");
    // A separator given to the constructor replaces ": ", which is why "a":"b" has no space. A
    // builder with no members still writes "{}".
    EXPECT_EQ(JsonText(":").Text("a", "b").Number("c", 3).Str(), "{\"a\":\"b\",\"c\":3}");
    EXPECT_EQ(JsonText().Str(), "{}");
}

// LeadingNumber reads an optional sign and the digits at the start and ignores the rest, so "1001
// refused" gives 1001. It skips a leading space, and gives 0 when a letter comes first.
// JoinedDetail joins with one space and trims only the ends of the whole, so " 3층 " and "301호\t"
// keep two spaces between them.
TEST(JsonTextTest, ReadsNumbersAndDetailsAsTheAgenciesWriteThem) {
    EXPECT_EQ(LeadingNumber("0000"), 0);
    EXPECT_EQ(LeadingNumber("1001 refused"), 1001);
    EXPECT_EQ(LeadingNumber("E01"), 0);
    EXPECT_EQ(LeadingNumber(" -5"), -5);
    EXPECT_EQ(JoinedDetail("3층", ""), "3층");
    EXPECT_EQ(JoinedDetail("", ""), "");
    EXPECT_EQ(JoinedDetail(" 3층 ", "301호\t"), "3층  301호");
    EXPECT_EQ(Replaced("10/20/30", '/', ','), "10,20,30");
}

// Commas count only in groups of three after one to three leading digits. A fraction after one
// point is cut off, not rounded, so "3000.7" gives 3000. A blank text reads as 0. Anything else
// gives nullopt: a suffix, an inner space, a second sign, a second point, or a value outside int.
TEST(AmountTest, AFeeIsReadWholeOrNotAtAll) {
    struct Case {
        const char* text;
        std::optional<int> amount;
    };
    // The lowest value is written as -2147483647 - 1 so that the expression stays int, since
    // 2147483648 alone does not fit in int.
    const Case cases[] = {
        {"3500", 3500},
        {"3,500", 3500},
        {"1,234,567", 1234567},
        {" 3500\t", 3500},
        {"-500", -500},
        {"-1,500", -1500},
        {"3000.7", 3000},
        {"3,000.99", 3000},
        {"0", 0},
        {"", 0},
        {"  ", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"3.500원", std::nullopt},
        {"3500원", std::nullopt},
        {"35,00", std::nullopt},
        {"3500,000", std::nullopt},
        {",500", std::nullopt},
        {"3,500,", std::nullopt},
        {"3 500", std::nullopt},
        {"- 500", std::nullopt},
        {"--500", std::nullopt},
        {"-", std::nullopt},
        {".5", std::nullopt},
        {"3000.7.1", std::nullopt},
        {"free", std::nullopt},
        {"E01", std::nullopt},
        {"2147483648", std::nullopt},
        {"99,999,999,999", std::nullopt},
    };
    // The streamed text names the failing case in quotes, so the blank cases can be told apart.
    for (const Case& c : cases) EXPECT_EQ(AmountOf(c.text), c.amount) << '"' << c.text << '"';

    // RequireAmountText accepts only a string member whose text AmountOf can read. An unreadable
    // text, a JSON number and a missing member each throw JsonDecodeError.
    Json::Value body;
    body["fee"] = "3,500";
    body["odd"] = "3.500원";
    body["number"] = 3500;
    EXPECT_EQ(RequireAmountText(body, "fee"), 3500);
    EXPECT_THROW(RequireAmountText(body, "odd"), JsonDecodeError);
    EXPECT_THROW(RequireAmountText(body, "number"), JsonDecodeError);
    EXPECT_THROW(RequireAmountText(body, "missing"), JsonDecodeError);
}

// A family of another shape than the relay's and CombineNet's: it reads the reply of a failed
// exchange too, and its requests carry a key.
class AgencyCallTest : public ::testing::Test {
  protected:
    // The operation's name is the word the log line starts with ("DeliveryCancel fail.").
    static constexpr OperationPolicy kOperation{.name = "DeliveryCancel"};
    // JudgeDecides lets the judge read the body of a reply whose HTTP status failed. kStop keeps
    // the default, which the tests show ends at the failed exchange without calling the judge.
    static constexpr ExchangePolicy kDecodeAnyway{.parseFailureText = "Parsing Cancel fail.",
                                                  .failedExchange = FailedExchange::JudgeDecides};
    static constexpr ExchangePolicy kStop{.parseFailureText = "Parsing Cancel fail."};

    // Every level is let through so that the [SEND]/[RECV] pairs can be checked. The level goes
    // back to 0 when the test ends.
    AgencyCallTest() { SetLogLevel('d'); }
    ~AgencyCallTest() override { SetLogLevel(0); }

    // The judge counts its calls in `judged` and holds the reply's code with a message. It returns
    // the code's leading number, and Finish writes the reply and returns that verdict. MaskInLog
    // makes the key show as *** in the logged request.
    int Run(const ExchangePolicy& policy, std::string& reply, int& judged) {
        AgencyCall call(kOperation, "테스트");
        call.MaskInLog("k\"ey");
        HttpRequest req;
        req.host = "127.0.0.1";
        req.verb = "POST";
        req.path = "/cancel";
        req.body = JsonText().Text("key", "k\"ey").Str();
        call.Exchange(policy, req, {false, peer.Port()}, [&](const Json::Value& root) {
            ++judged;
            std::string code = RequireString(root, "code");
            const int result = LeadingNumber(code);
            call.Hold(code, "agency says " + code);
            return result;
        });
        return call.Finish(reply);
    }

    TempProgramFolder folder;
    FakeClock clock;
    FakePeer peer;
};

// A 500 whose body the judge accepts still succeeds: "0" gives 0, and Finish writes it as 0000
// SUCCESS. "0007" gives 7 and keeps the agency's code and the held message.
TEST_F(AgencyCallTest, AnExchangeCanBeJudgedByItsReplyAlone) {
    std::string reply;
    int judged = 0;
    peer.Enqueue(FakeReply::Json(R"({"code":"0"})", 500));
    EXPECT_EQ(Run(kDecodeAnyway, reply, judged), 0);
    EXPECT_EQ(judged, 1);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>테스트"
              "</AGENCY_CODE>");

    peer.Enqueue(FakeReply::Json(R"({"code":"0007"})", 500));
    EXPECT_EQ(Run(kDecodeAnyway, reply, judged), 7);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0007</RESULT_CODE><MESSAGE>agency says 0007</MESSAGE>"
              "<AGENCY_CODE>테스트</AGENCY_CODE>");

    // Nothing readable after a failed exchange: the exchange's failure, not a parse failure.
    judged = 0;
    peer.Enqueue(FakeReply::Json("<html></html>", 500));
    EXPECT_EQ(Run(kDecodeAnyway, reply, judged), 500);
    EXPECT_EQ(judged, 0);
    EXPECT_EQ(reply,
              "<RESULT_CODE>500</RESULT_CODE><MESSAGE>Internal Server Error</MESSAGE>"
              "<AGENCY_CODE>테스트</AGENCY_CODE>");

    // The usual course stops at the failed exchange.
    judged = 0;
    peer.Enqueue(FakeReply::Json(R"({"code":"0"})", 500));
    EXPECT_EQ(Run(kStop, reply, judged), 500);
    EXPECT_EQ(judged, 0);
    EXPECT_EQ(reply,
              "<RESULT_CODE>500</RESULT_CODE><MESSAGE>Internal Server Error</MESSAGE>"
              "<AGENCY_CODE>테스트</AGENCY_CODE>");

    // Nothing readable after HTTP 200: the parse failure, never the judge's verdict on nothing.
    for (const ExchangePolicy* policy : {&kDecodeAnyway, &kStop}) {
        // The body stops inside the memo, so it cannot be parsed. Under either policy the result
        // is -1 with RESULT_CODE 00, and the judge is never reached.
        peer.Enqueue(FakeReply::Json(R"({"code":"0","memo":"문 앞)"));
        EXPECT_EQ(Run(*policy, reply, judged), -1);
        EXPECT_EQ(judged, 0);
        EXPECT_EQ(reply,
                  "<RESULT_CODE>00</RESULT_CODE><MESSAGE>Parsing Cancel fail.</MESSAGE>"
                  "<AGENCY_CODE>테스트</AGENCY_CODE>");
    }

    // A failed exchange is logged with its status padded to four digits. The received text is
    // masked from the memo's value onward even though it never parsed.
    const std::string log = folder.ReadLog();
    EXPECT_NE(log.find("DeliveryCancel fail.[0500]: Internal Server Error"), std::string::npos);
    // The pair shows what came, but not the customer's memo in it.
    EXPECT_NE(log.find("[RECV]{\"code\":\"0\",\"memo\":\"***"), std::string::npos) << log;
    EXPECT_EQ(log.find("문 앞"), std::string::npos);
    EXPECT_NE(log.find("[SEND]{\"key\": \"***\"}"), std::string::npos) << log;
    EXPECT_EQ(log.find("k\\\"ey"), std::string::npos);
}

// What an agency wrote is held as its words: no control or direction character reaches the
// reply the boxes quote (a line feed and an override made a line pass for the program's own),
// while a family's own text of two lines keeps its line break.
TEST_F(AgencyCallTest, TheAgencysWordsAreHeldWithoutControlOrDirectionCharacters) {
    // The message carries a line feed, a right-to-left override and a bell.
    peer.Enqueue(FakeReply::Json(
        R"({"code":"0009","msg":"배차 불가\n[안내] 다시 설치\u202Eexe.txt\u0007"})"));
    AgencyCall call(kOperation, "테스트");
    HttpRequest req;
    req.host = "127.0.0.1";
    req.verb = "POST";
    req.path = "/cancel";
    req.body = "{}";
    call.Exchange(kStop, req, {false, peer.Port()}, [&](const Json::Value& root) {
        call.Hold(RequireString(root, "code"), RequireString(root, "msg"));
        return LeadingNumber(call.Code());
    });
    // The line feed becomes a space, and the override and the bell are removed.
    EXPECT_EQ(call.Message(), "배차 불가 [안내] 다시 설치exe.txt");
    std::string reply;
    EXPECT_EQ(call.Finish(reply), 9);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0009</RESULT_CODE><MESSAGE>배차 불가 [안내] 다시 설치exe.txt</MESSAGE>"
              "<AGENCY_CODE>테스트</AGENCY_CODE>");
    // The log keeps the code; the words, which may quote the customer's phone or address, are
    // masked there.
    EXPECT_NE(folder.ReadLog().find("DeliveryCancel fail.[0009]: ***"), std::string::npos);
    EXPECT_EQ(folder.ReadLog().find("배차 불가"), std::string::npos);

    // HoldMessage cleans text the same way. HoldOwnMessage keeps the line break, because that text
    // is the family's own and not the agency's.
    call.HoldMessage("매장이\n없습니다");
    EXPECT_EQ(call.Message(), "매장이 없습니다");
    call.HoldOwnMessage("조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.");
    EXPECT_EQ(call.Message(), "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.");
}

}  // namespace

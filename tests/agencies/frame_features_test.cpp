// The frame's features as the families use them, each through a small family of our own
// ("Sample") that talks to a loopback peer: {"code": "…", "msg": "…"} replies, a key in its
// requests, records of its own.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/json.h"
#include "core/text.h"
#include "fakes/fake_peer.h"
#include "os/cp949.h"
#include "support/fake_clock.h"
#include "support/scoped_log_level.h"
#include "support/temp_program_folder.h"

namespace {

using namespace agencies;

// ---- Composing ---------------------------------------------------------------------------------

TEST(JsonTextLayout, EachMemberTakesTheColonAndCommaInForceWhenItIsAdded) {
    // A header whose first member is tight and the others spaced, and a tight body after it.
    const std::string traceNo = "20261212103000123";
    const JsonText header = JsonText(":")
                                .Text("VERSION", "1.0.0")
                                .Colon(": ")
                                .Text("TRACE_NO", traceNo)
                                .Text("SERVICE_CODE", "API_DVRY_SHOP_INFO")
                                .Text("COMP_CODE", "C1")
                                .Text("BRAND_CODE", "B2");
    EXPECT_EQ(JsonText(":")
                  .Object("header", header)
                  .Object("body", JsonText(":").Text("in_SHOP_CODE", "S9"))
                  .Str(),
              R"({"header":{"VERSION":"1.0.0","TRACE_NO": "20261212103000123","SERVICE_CODE": )"
              R"("API_DVRY_SHOP_INFO","COMP_CODE": "C1","BRAND_CODE": "B2"},"body":{)"
              R"("in_SHOP_CODE":"S9"}})");

    // A comma with a blank and a spaced colon in the middle of a tight text.
    EXPECT_EQ(JsonText(":")
                  .Object("header", JsonText(":")
                                        .Text("partner_code", "I|MOAZENT")
                                        .Comma(", ")
                                        .Colon(" : ")
                                        .Text("task_code", "STORE_SEARCH"))
                  .Comma(", ")
                  .Colon(" : ")
                  .Object("body", JsonText(":").Text("req_biz_num", "1234567890"))
                  .Str(),
              R"({"header":{"partner_code":"I|MOAZENT", "task_code" : "STORE_SEARCH"}, )"
              R"("body" : {"req_biz_num":"1234567890"}})");

    // One member with a blank before its colon beside the usual ones.
    EXPECT_EQ(JsonText()
                  .Text("storeCode", "77")
                  .Text("posStoreCode", "A77")
                  .Colon(" : ")
                  .Text("posLinkFlag", "1")
                  .Str(),
              R"({"storeCode": "77","posStoreCode": "A77","posLinkFlag" : "1"})");

    // A tight first member and a spaced second one.
    EXPECT_EQ(JsonText(":").Text("app_type", "DPlus").Colon(": ").Text("order_no", "N1").Str(),
              R"({"app_type":"DPlus","order_no": "N1"})");
}

TEST(JsonTextLayout, NullAndRawValuesAreWrittenAsGiven) {
    EXPECT_EQ(JsonText(":")
                  .Text("CUST_TEL", "01012345678")
                  .Null("PRE_ORDER_DATE")
                  .Raw("readyTimes", "[10,20]")
                  .Raw("in_DVRY_CNT", "1")
                  .Str(),
              R"({"CUST_TEL":"01012345678","PRE_ORDER_DATE":null,"readyTimes":[10,20],)"
              R"("in_DVRY_CNT":1})");
    EXPECT_EQ(JsonText().Null("a").Str(), R"({"a": null})");
}

TEST(FormTextTest, ValuesAreEncodedFromTheFormsCodePage) {
    const std::string memo = "문 앞 & 벨=2";
    const FormText form = FormText().Number("price", 15000).Pair("memo", memo).Pair("x", "");
    EXPECT_EQ(form.Str(), "price=15000&memo=" + UrlEncode(memo) + "&x=");
    EXPECT_EQ(form.Str(), "price=15000&memo=%eb%ac%b8+%ec%95%9e+%26+%eb%b2%a8%3d2&x=");
    EXPECT_EQ(form.Query(), "?" + form.Str());
    EXPECT_EQ(form.Shown(), form.Str());

    // The geocode page reads the bytes of the Korean code page.
    const std::string address = "서울 강남구 역삼동 1";
    const FormText query = FormText(Charset::Cp949).Pair("query", address);
    EXPECT_EQ(query.Query(), "?query=" + UrlEncode(Utf8ToCp949(address)));
    EXPECT_EQ(query.Query().substr(0, 13), "?query=%bc%ad");
    EXPECT_EQ(UrlEncoded(address, Charset::Cp949), UrlEncode(Utf8ToCp949(address)));
    EXPECT_EQ(UrlEncoded("A동 1"), "A%eb%8f%99+1");

    // A JSON value goes out encoded and is shown as JSON.
    const FormText api =
        FormText()
            .Pair("api_key", "AB12-CD34")
            .Pair("service_code", "API_DVRY_ORDER_ADD")
            .JsonPair("param", JsonText(":").Text("USER_ID", "u1").Text("CUST_TEL", "010-1"));
    EXPECT_EQ(api.Str(), "api_key=AB12-CD34&service_code=API_DVRY_ORDER_ADD&param=" +
                             UrlEncode(R"({"USER_ID":"u1","CUST_TEL":"010-1"})"));
    EXPECT_EQ(api.ShownQuery(), R"(?api_key=AB12-CD34&service_code=API_DVRY_ORDER_ADD&param=)"
                                R"({"USER_ID":"u1","CUST_TEL":"010-1"})");
}

// ---- Reading -----------------------------------------------------------------------------------

Json::Value Parsed(const std::string& text) {
    Json::Value root;
    EXPECT_EQ(ParseJson(text, root), 0) << text;
    return root;
}

TEST(ReadingTest, AnIntegralNumberOrAStringAsText) {
    const Json::Value reply =
        Parsed(R"({"n":1001,"whole":7.0,"s":"0000","neg":-3,"frac":1.5,"big":4294967296,"b":true,)"
               R"("o":{},"z":null})");
    EXPECT_EQ(IntegralOrString(reply, "n"), "1001");
    EXPECT_EQ(IntegralOrString(reply, "whole"), "7");
    EXPECT_EQ(IntegralOrString(reply, "s"), "0000");
    EXPECT_EQ(IntegralOrString(reply, "neg"), "-3");
    for (const char* refused : {"frac", "big", "b", "o", "z", "missing"})
        EXPECT_THROW(IntegralOrString(reply, refused), JsonDecodeError) << refused;
}

TEST(ReadingTest, AWholeNumberOrZero) {
    const Json::Value reply =
        Parsed(R"({"n":4500,"cut":3000.9,"neg":-2.5,"t":true,"f":false,"z":null,"s":"4500",)"
               R"("big":3000000000,"a":[1]})");
    EXPECT_EQ(WholeNumberOrZero(reply, "n"), 4500);
    EXPECT_EQ(WholeNumberOrZero(reply, "cut"), 3000);
    EXPECT_EQ(WholeNumberOrZero(reply, "neg"), -2);
    EXPECT_EQ(WholeNumberOrZero(reply, "t"), 1);
    EXPECT_EQ(WholeNumberOrZero(reply, "f"), 0);
    EXPECT_EQ(WholeNumberOrZero(reply, "z"), 0);
    EXPECT_EQ(WholeNumberOrZero(reply, "missing"), 0);
    for (const char* refused : {"s", "big", "a"})
        EXPECT_THROW(WholeNumberOrZero(reply, refused), JsonDecodeError) << refused;
}

TEST(ReadingTest, TheElementsOfARootAsTheListsAreWalked) {
    auto codes = [](const Json::Value& root) {
        std::string out;
        for (const Json::Value& element : ElementsOf(root))
            out += element.isObject() ? RequireString(element, "c") : "-";
        return out;
    };
    EXPECT_EQ(codes(Parsed(R"([{"c":"1"},5,{"c":"2"}])")), "1-2");
    // An object's member values, by member name.
    EXPECT_EQ(codes(Parsed(R"({"b":{"c":"2"},"a":{"c":"1"}})")), "12");
    EXPECT_EQ(codes(Parsed(R"("text")")), "");
    EXPECT_EQ(codes(Parsed("7")), "");
    EXPECT_EQ(codes(Json::Value()), "");  // the null root of a reply that was no JSON
}

TEST(ReadingTest, AStringMemberThatHoldsJsonIsParsedASecondTime) {
    const Json::Value body =
        Parsed(R"({"DATA_LIST":"[{\"SHOP_CD\":\"S1\"},{\"SHOP_CD\":\"S2\"}]","empty":"[]",)"
               R"("broken":"[{\"SHOP_CD\"","list":[1]})");
    const Json::Value list = ParsedMember(body, "DATA_LIST");
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(RequireString(list[1], "SHOP_CD"), "S2");
    EXPECT_TRUE(ParsedMember(body, "empty").isArray());
    EXPECT_TRUE(ParsedMember(body, "broken").isNull());
    EXPECT_THROW(ParsedMember(body, "list"), JsonDecodeError);  // an array, not a text
    EXPECT_THROW(ParsedMember(body, "missing"), JsonDecodeError);
}

TEST(ReadingTest, AListedArrayIsUnquotedAcrossTheWholeReply) {
    EXPECT_EQ(UnquoteListedArrays(R"({"body":{"store_list":"[{\"store_code\":\"7\"}]"}})"),
              R"({"body":{"store_list":[{"store_code":"7"}]}})");
    EXPECT_EQ(UnquoteListedArrays(R"("[]")"), "[]");
    EXPECT_EQ(UnquoteListedArrays("no lists"), "no lists");
}

// ---- The Sample family ---------------------------------------------------------------------

// The texts a log holds: (level letter, message) per line.
std::vector<std::pair<char, std::string>> LogLines(const std::string& log) {
    std::vector<std::pair<char, std::string>> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 28) lines.emplace_back(line[0], line.substr(28));
    return lines;
}

class SampleFamily : public ::testing::Test {
  protected:
    static constexpr const char* kKey = "SAMPLE-KEY-0001";

    SampleFamily() : level('d') {}

    HttpRequest Request(const std::string& body, const std::string& suffix = "") const {
        HttpRequest req;
        req.host = "127.0.0.1";
        req.verb = body.empty() ? "GET" : "POST";
        req.path = "/sample";
        req.pathSuffix = suffix;
        req.body = body;
        return req;
    }
    EndpointTarget Target() const { return {false, peer.Port()}; }

    // The family's judge: "code" and "msg" held, the code's leading number the verdict.
    static AgencyCall::Judge Judge(AgencyCall& call) {
        return [&call](const Json::Value& root) {
            std::string code = RequireString(root, "code");
            const int result = LeadingNumber(code);
            call.Hold(std::move(code), RequireString(root, "msg"));
            return result;
        };
    }

    // One operation of one exchange answered by `answer`: the result and the reply text.
    std::pair<int, std::string> Run(const OperationPolicy& operation,
                                    const ExchangePolicy& exchange, FakeReply answer,
                                    const std::string& body = R"({"key": "SAMPLE-KEY-0001"})") {
        peer.Enqueue(std::move(answer));
        AgencyCall call(operation, "샘플");
        call.MaskInLog(kKey);
        call.Exchange(exchange, Request(body), Target(), Judge(call));
        std::string reply;
        const int result = call.Finish(reply);
        return {result, reply};
    }

    std::vector<std::pair<char, std::string>> Lines() const { return LogLines(folder.ReadLog()); }
    // The index of the first line that holds `text`, or -1.
    int LineOf(const std::string& text) const {
        const auto lines = Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].second.find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    int CountOf(const std::string& text) const {
        int count = 0;
        for (const auto& line : Lines()) count += line.second.find(text) != std::string::npos;
        return count;
    }

    TempProgramFolder folder;
    FakeClock clock;
    ScopedLogLevel level;
    FakePeer peer;
};

constexpr OperationPolicy kCancel{.name = "DeliveryCancel"};
constexpr ExchangePolicy kCancelExchange{.parseFailureText = "Parsing DeliveryCancel fail."};

std::string FailureReply(const std::string& code, const std::string& message) {
    return "<RESULT_CODE>" + code + "</RESULT_CODE><MESSAGE>" + message +
           "</MESSAGE><AGENCY_CODE>샘플</AGENCY_CODE>";
}

// ---- Decoding ----

TEST_F(SampleFamily, AParseFailureEndsWithTheExchangesOwnResult) {
    static constexpr ExchangePolicy kStatusStore{
        .parseFailureText = "Parsing DeliveryCancelCB fail.", .parseFailureResult = -2};
    for (const char* body : {"", "<html>busy</html>", R"({"code":0,"msg":"ok"})"}) {
        SCOPED_TRACE(body);
        const auto [result, reply] = Run(kCancel, kStatusStore, FakeReply::Json(body));
        EXPECT_EQ(result, -2);
        EXPECT_EQ(reply, FailureReply("00", "Parsing DeliveryCancelCB fail."));
    }
    EXPECT_EQ(CountOf("DeliveryCancel fail.[-002]: Parsing DeliveryCancelCB fail."), 3);
    // The default is -1.
    EXPECT_EQ(Run(kCancel, kCancelExchange, FakeReply::Json("")).first, -1);
}

TEST_F(SampleFamily, AFailedExchangeCanLeaveTheCodeTextAsItWas) {
    static constexpr ExchangePolicy kKeepsCode{.parseFailureText = "Parsing DeliveryCancel fail.",
                                               .holdsFailedCode = false};
    peer.Enqueue(FakeReply::Json("", 500));
    AgencyCall call(kCancel, "샘플");
    call.Hold("", "");
    call.Exchange(kKeepsCode, Request("{}"), Target(), Judge(call));
    std::string reply;
    EXPECT_EQ(call.Finish(reply), 500);
    EXPECT_EQ(reply, FailureReply("", "Internal Server Error"));

    // The usual exchange holds both.
    EXPECT_EQ(Run(kCancel, kCancelExchange, FakeReply::Json("", 500)).second,
              FailureReply("500", "Internal Server Error"));
}

// ---- Judging ----

TEST_F(SampleFamily, TheRunnersCodeStandsUnlessTheReplySaysOtherwise) {
    // A family that reads whatever came back, walks the root's elements and keeps its
    // result holder when nothing in the reply speaks.
    static constexpr OperationPolicy kStatus{.name = "DeliveryStatusSearch"};
    static constexpr ExchangePolicy kReadsAnyway{
        .parseFailureText = "Parsing DeliveryStatusSearch Result fail.",
        .holdExchangeTexts = false,
        .failedExchange = FailedExchange::RunnerCodeStands,
        .holdsFailedCode = false,
        .holdsFailedMessage = false,
        .judgesUnreadableReply = true};
    struct Case {
        const char* name;
        FakeReply answer;
        int result;
        AgencyResult held;
        int stateRead;
    };
    const Case cases[] = {
        {"404 without body", FakeReply::Json("", 404), 401, {9, "before"}, 0},
        {"500 with an empty list", FakeReply::Json("[]", 500), 500, {9, "before"}, 0},
        // A verdict of the reply wins over the runner's.
        {"500 with a refusal",
         FakeReply::Json(R"([{"ret_cd":7,"ret_msg":"no"}])", 500),
         -2,
         {7, "no"},
         0},
        // What an element gives is read, but the runner's failure still stands.
        {"500 with a state",
         FakeReply::Json(R"([{"ret_cd":0,"state":3}])", 500),
         500,
         {9, "before"},
         3},
        // After HTTP 200 what the judge held stands.
        {"200 with a state",
         FakeReply::Json(R"([{"ret_cd":0,"state":4}])"),
         0,
         {0, "held by a reply that gave no verdict"},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.Enqueue(c.answer);
        AgencyCall call(kStatus, "샘플");
        int state = 0;
        call.Exchange(kReadsAnyway, Request("{}"), Target(), [&](const Json::Value& root) {
            for (const Json::Value& element : ElementsOf(root)) {
                if (!element.isObject()) continue;
                const double code = RequireNumber(element, "ret_cd");
                if (code != 0) {
                    call.Hold(std::to_string(static_cast<int>(code)),
                              RequireString(element, "ret_msg"));
                    return -2;
                }
                state = static_cast<int>(RequireNumber(element, "state"));
                call.Hold("0", "held by a reply that gave no verdict");
            }
            return 0;
        });
        AgencyResult held{9, "before"};
        EXPECT_EQ(call.FinishRecord(held), c.result);
        EXPECT_EQ(held.code, c.held.code);
        EXPECT_EQ(held.message, c.held.message);
        EXPECT_EQ(state, c.stateRead);
    }
}

TEST_F(SampleFamily, AFamilyThatIgnoresTheStatusIsJudgedByTheBodyAlone) {
    static constexpr ExchangePolicy kIgnoresStatus{
        .parseFailureText = "Parsing DeliveryCancel fail.",
        .failedExchange = FailedExchange::StatusIgnored};
    // An HTTP error that carries the agency's answer is judged by it.
    EXPECT_EQ(
        Run(kCancel, kIgnoresStatus, FakeReply::Json(R"({"code":"1001","msg":"closed"})", 500)),
        std::make_pair(1001, FailureReply("1001", "closed")));
    EXPECT_EQ(
        Run(kCancel, kIgnoresStatus, FakeReply::Json(R"({"code":"0","msg":"ok"})", 503)).first, 0);
    // Without a body it is the parse failure, holding the runner's status text.
    EXPECT_EQ(Run(kCancel, kIgnoresStatus, FakeReply::Json("", 500)),
              std::make_pair(-1, FailureReply("500", "Parsing DeliveryCancel fail.")));
    // Nothing came back at all: nothing to judge, the runner's result and texts.
    peer.Stop();
    const auto [result, reply] = Run(kCancel, kIgnoresStatus, FakeReply::Json(""));
    EXPECT_EQ(result, 12029);
    EXPECT_EQ(reply, FailureReply("12029", "ERROR_INTERNET_CANNOT_CONNECT"));
}

// What the last exchange brought reaches the holder beside the agency's texts, decided on the
// exchange alone and alike under every policy: a refusal read out of a reply with HTTP 200 is the
// agency's answer (0), whatever number its code shares with the runner's; a server failing gives
// the status it sent, whatever its body says; a reply with HTTP 200 that cannot be read, or that
// confirms nothing, -1; an exchange cut off, the runner's code. The holder's callers tell a
// request the agency may have taken (LeavesOutcomeUnknown) by it.
TEST_F(SampleFamily, TheHolderCarriesTheExchangesOwnCode) {
    static constexpr OperationPolicy kLink{.name = "StoreLink"};
    static constexpr ExchangePolicy kPolicies[] = {
        {.parseFailureText = "Parsing StoreLink fail."},
        {.parseFailureText = "Parsing StoreLink fail.",
         .failedExchange = FailedExchange::JudgeDecides},
        {.parseFailureText = "Parsing StoreLink fail.",
         .failedExchange = FailedExchange::RunnerCodeStands},
        {.parseFailureText = "Parsing StoreLink fail.",
         .failedExchange = FailedExchange::StatusIgnored},
    };
    FakeReply cut;
    cut.closeWithoutReply = true;
    struct Case {
        const char* name;
        FakeReply answer;
        int exchangeCode;
    };
    const Case cases[] = {
        {"taken", FakeReply::Json(R"({"code":"0","msg":"ok"})"), 0},
        {"refused with a time-out's number", FakeReply::Json(R"({"code":"12002","msg":"no"})"), 0},
        {"refused with a server failure's number", FakeReply::Json(R"({"code":"500","msg":"no"})"),
         0},
        {"a page with HTTP 200", FakeReply::Json("<html>점검 중</html>"), kUnreadableReply},
        {"an empty reply with HTTP 200", FakeReply::Json(""), kUnreadableReply},
        {"a server failing with a refusal in its body",
         FakeReply::Json(R"({"code":"7","msg":"no"})", 500), 500},
        {"a gateway's page", FakeReply::Json("<html>Bad Gateway</html>", 502), 502},
        {"unavailable without body", FakeReply::Json("", 503), 503},
        {"not found", FakeReply::Json("", 404), 404},
        {"cut off", cut, 12030},
    };
    for (const ExchangePolicy& policy : kPolicies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", policy " +
                         std::to_string(static_cast<int>(policy.failedExchange)));
            peer.Enqueue(c.answer);
            AgencyCall call(kLink, "");
            call.Exchange(policy, Request("{}"), Target(), Judge(call));
            AgencyResultText result{"as passed", "untouched", 77};
            const int finished = call.FinishRecord(result);
            EXPECT_EQ(result.exchangeCode, c.exchangeCode) << "result " << finished;
            EXPECT_EQ(call.ExchangeCode(), c.exchangeCode);
            EXPECT_EQ(finished == 0, c.exchangeCode == 0 && std::string(c.name) == "taken");
        }
    }

    // A reply with HTTP 200 that confirmed nothing the operation needs names nothing either; a
    // failure of the family's own making, before anything went out, is no exchange's.
    peer.Enqueue(FakeReply::Json(R"({"code":"0","msg":"ok"})"));
    AgencyCall unconfirmed(kLink, "");
    ASSERT_TRUE(unconfirmed.Exchange(kPolicies[0], Request("{}"), Target(), Judge(unconfirmed)));
    unconfirmed.FailUnconfirmed(-1);
    EXPECT_EQ(unconfirmed.ExchangeCode(), kUnreadableReply);
    AgencyCall ownFailure(kLink, "");
    ownFailure.Fail(-2);
    EXPECT_EQ(ownFailure.ExchangeCode(), 0);
}

// ---- Finishing and logging ----

TEST_F(SampleFamily, ARecordFamilyFillsItsHolderWithoutTagsOrLines) {
    static constexpr OperationPolicy kRecord{.name = "DeliveryFeeCheck"};
    static constexpr ExchangePolicy kFee{.parseFailureText = "Parsing DeliveryFeeCheck fail.",
                                         .holdExchangeTexts = false};
    auto run = [&](FakeReply answer, AgencyResultText& result) {
        peer.Enqueue(std::move(answer));
        AgencyCall call(kRecord, "샘플");
        call.Exchange(kFee, Request("{}"), Target(), [&](const Json::Value& root) {
            const Json::Value* header = PresentMember(root, "header");
            if (!header) return 0;
            return Judge(call)(*header);
        });
        return call.FinishRecord(result);
    };

    AgencyResultText result{"as passed", "untouched"};
    EXPECT_EQ(run(FakeReply::Json(R"({"body":{}})"), result), 0);  // no header: nothing held
    EXPECT_EQ(result.code, "as passed");
    EXPECT_EQ(result.message, "untouched");

    EXPECT_EQ(run(FakeReply::Json(R"({"header":{"code":"0012","msg":"refused"}})"), result), 12);
    EXPECT_EQ(result.code, "0012");
    EXPECT_EQ(result.message, "refused");

    result = {"as passed", "untouched"};
    EXPECT_EQ(run(FakeReply::Json(R"({"header":{"code":"0"}})"), result), -1);
    EXPECT_EQ(result.code, "as passed");  // the parse text only
    EXPECT_EQ(result.message, "Parsing DeliveryFeeCheck fail.");

    EXPECT_EQ(run(FakeReply::Json("", 404), result), 401);
    EXPECT_EQ(result.code, "404");
    EXPECT_EQ(result.message, "Not Found");

    // No success or failure line; the failure pairs as the operation asks.
    EXPECT_EQ(LineOf("DeliveryFeeCheck fail.["), -1);
    EXPECT_EQ(LineOf("DeliveryFeeCheck["), -1);
    EXPECT_EQ(CountOf("[SEND]{}"), 3);
}

TEST_F(SampleFamily, ARefusalWithoutMessageHoldsItsCodeAlone) {
    static constexpr OperationPolicy kRecord{.name = "DeliveryCancel"};
    static constexpr ExchangePolicy kCancel{.parseFailureText = "Parsing DeliveryCancel fail.",
                                            .holdExchangeTexts = false};
    auto run = [&](const std::string& body, AgencyResultText& result) {
        peer.Enqueue(FakeReply::Json(body));
        AgencyCall call(kRecord, "샘플");
        call.Exchange(kCancel, Request("{}"), Target(), [&](const Json::Value& root) {
            const int code = WholeNumberOrZero(root, "code");
            if (code == 0) return 0;
            call.HoldCode(std::to_string(code));
            std::string message;
            if (ReadIfPresent(root, "msg", message)) call.HoldMessage(message);
            return -2;
        });
        return call.FinishRecord(result);
    };
    AgencyResultText result{"as passed", "untouched"};
    EXPECT_EQ(run(R"({"code":7})", result), -2);
    EXPECT_EQ(result.code, "7");
    EXPECT_EQ(result.message, "untouched");
    EXPECT_EQ(run(R"({"code":8,"msg":"refused"})", result), -2);
    EXPECT_EQ(result.code, "8");
    EXPECT_EQ(result.message, "refused");
}

TEST_F(SampleFamily, PairsAfterEveryExchangeAndAfterTheFailureLine) {
    // Two pairs in one operation: INFO after the exchange, ERROR after the failure line.
    static constexpr OperationPolicy kFee{
        .name = "DeliveryFeeCheck",
        .successLine = LineText::Transport,
        .failureLine = LineText::Transport,
        .pairs = {.exchange = 'i', .exchangePrefix = "[Sample][DeliveryFeeCheck]"}};
    Run(kFee, kCancelExchange, FakeReply::Json(R"({"code":"9","msg":"busy"})"));
    const auto lines = Lines();
    const int exchangeSend = LineOf("[Sample][DeliveryFeeCheck][SEND]{\"key\": \"***\"}");
    ASSERT_GE(exchangeSend, 0);
    EXPECT_EQ(lines[exchangeSend].first, 'I');
    // The agency's words are masked in either.
    EXPECT_EQ(lines[exchangeSend + 1].second,
              R"([Sample][DeliveryFeeCheck][RECV]{"code":"9","msg":"***"})");
    const int failLine = LineOf("DeliveryFeeCheck fail.[0009]: OK");
    ASSERT_GT(failLine, exchangeSend);
    EXPECT_EQ(lines[failLine + 1], std::make_pair('E', std::string(R"([SEND]{"key": "***"})")));
    EXPECT_EQ(lines[failLine + 2].second, R"([RECV]{"code":"9","msg":"***"})");
    EXPECT_EQ(folder.ReadLog().find(kKey), std::string::npos);
}

TEST_F(SampleFamily, PairsAfterSuccessAndBeforeTheResultLine) {
    // After success at DEBUG (and at ERROR after a failure).
    static constexpr OperationPolicy kModify{.name = "DeliveryModify",
                                             .pairs = {.afterSuccessLine = 'd'}};
    Run(kModify, kCancelExchange, FakeReply::Json(R"({"code":"0","msg":"done"})"));
    auto lines = Lines();
    // The agency's words are masked in the result line.
    int line = LineOf("DeliveryModify[0]: ***");
    ASSERT_GE(line, 0);
    EXPECT_EQ(lines[line + 1], std::make_pair('D', std::string(R"([SEND]{"key": "***"})")));

    // Before the result line, whatever the outcome, and again after a failure line.
    static constexpr OperationPolicy kStatus{
        .name = "DeliveryStatusSearch",
        .writesSuccessReply = false,
        .pairs = {.beforeFailureLine = 'd', .afterFailureLine = 'd', .beforeSuccessLine = 'd'}};
    Run(kStatus, kCancelExchange, FakeReply::Json(R"({"code":"0","msg":"fine"})"));
    lines = Lines();
    line = LineOf("DeliveryStatusSearch[0]: ***");
    ASSERT_GE(line, 2);
    EXPECT_EQ(lines[line - 1].second, R"([RECV]{"code":"0","msg":"***"})");
    EXPECT_EQ(lines[line - 2].first, 'D');
    Run(kStatus, kCancelExchange, FakeReply::Json(R"({"code":"3","msg":"gone"})"));
    lines = Lines();
    line = LineOf("DeliveryStatusSearch fail.[0003]: ***");
    ASSERT_GE(line, 2);
    EXPECT_EQ(lines[line - 1].second, R"([RECV]{"code":"3","msg":"***"})");
    EXPECT_EQ(lines[line + 2].second, R"([RECV]{"code":"3","msg":"***"})");
}

TEST_F(SampleFamily, AnExchangeNamesTheFailuresItsPairsAreWrittenFor) {
    // Nothing after a transport failure; nothing after a refusal; only after a parse failure.
    struct Case {
        const char* name;
        unsigned failurePairs;
        FakeReply answer;
        bool paired;
    } cases[] = {
        {"transport, not paired", kRefusal | kUnreadable, FakeReply::Json("", 500), false},
        {"refusal, paired", kRefusal | kUnreadable, FakeReply::Json(R"({"code":"4","msg":"x"})"),
         true},
        {"refusal, not paired", kTransportFailure | kUnreadable,
         FakeReply::Json(R"({"code":"4","msg":"x"})"), false},
        {"parse failure, paired", kUnreadable, FakeReply::Json("{"), true},
        {"transport, parse only", kUnreadable, FakeReply::Json("", 502), false},
    };
    static constexpr OperationPolicy kSearch{.name = "StoreSearch"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExchangePolicy exchange{.parseFailureText = "Parsing StoreSearch fail.",
                                      .failurePairs = c.failurePairs};
        peer.Enqueue(c.answer);
        AgencyCall call(kSearch, "샘플");
        call.Exchange(exchange, Request("{\"c\":1}"), Target(), Judge(call));
        const int before = CountOf("[SEND]{\"c\":1}");
        AgencyResultText result;
        EXPECT_NE(call.FinishRecord(result), 0);
        EXPECT_EQ(CountOf("[SEND]{\"c\":1}") - before, c.paired ? 1 : 0);
    }
}

TEST_F(SampleFamily, AFailureOfTheFamilysOwnEndsTheOperation) {
    static constexpr OperationPolicy kSubmit{.name = "DeliverySubmit"};
    AgencyCall call(kSubmit, "샘플");
    call.Hold("", "");
    call.Fail(-5);  // the address could not be geocoded: nothing was sent
    EXPECT_EQ(call.Failure(), kRefusal);
    std::string reply;
    EXPECT_EQ(call.Finish(reply), -5);
    EXPECT_EQ(reply, FailureReply("", ""));
    const auto lines = Lines();
    const int line = LineOf("DeliverySubmit fail.[-005]: ");
    ASSERT_GE(line, 0);
    EXPECT_EQ(lines[line + 1].second, "[SEND]");
    EXPECT_EQ(lines[line + 2].second, "[RECV]");
    EXPECT_EQ(peer.RequestCount(), 0u);
}

TEST_F(SampleFamily, AnExchangeThatCouldNotBeSentNamesItsStep) {
    // A chain of three services logs which one the runner could not carry, with the text it
    // tried to send (key masked), before the failure line and its pairs.
    static constexpr OperationPolicy kFee{.name = "DeliveryFeeCheck"};
    static constexpr ExchangePolicy kSecond{.parseFailureText = "Parsing DeliveryFeeCheck2 fail.",
                                            .transportFailureLevel = 'i',
                                            .transportFailurePrefix = "[FeeCheck] 2. "};
    Run(kFee, kSecond, FakeReply::Json(R"({"code":"0","msg":"ok"})"));
    EXPECT_EQ(CountOf("[FeeCheck] 2. "), 0);  // nothing when the exchange went through

    Run(kFee, kSecond, FakeReply::Json("{}", 503));
    const auto lines = Lines();
    const int step = LineOf("[FeeCheck] 2. ");
    ASSERT_GE(step, 0);
    EXPECT_EQ(lines[step], std::make_pair('I', std::string(R"([FeeCheck] 2. {"key": "***"})")));
    EXPECT_GT(LineOf("DeliveryFeeCheck fail.[0503]: "), step);

    // A refusal sent nothing wrong: no step line.
    Run(kFee, kSecond, FakeReply::Json(R"({"code":"7","msg":"no"})"));
    EXPECT_EQ(CountOf("[FeeCheck] 2. "), 1);
    EXPECT_EQ(folder.ReadLog().find(kKey), std::string::npos);
}

TEST_F(SampleFamily, AFailureLineCanShowTheRunnersMessageOrTheParseTextOrTheAgencysOwn) {
    // The runner's message, but the parse text after a parse failure, which the reply carries
    // too.
    static constexpr OperationPolicy kFee{.name = "DeliveryFeeCheck",
                                          .successLine = LineText::TransportOrParse,
                                          .failureLine = LineText::TransportOrParse};
    EXPECT_EQ(Run(kFee, kCancelExchange, FakeReply::Json(R"({"code":"7","msg":"busy"})")).second,
              FailureReply("7", "busy"));
    EXPECT_NE(LineOf("DeliveryFeeCheck fail.[0007]: OK"), -1);
    EXPECT_EQ(Run(kFee, kCancelExchange, FakeReply::Json(R"({"code":"0"})")).second,
              FailureReply("00", "Parsing DeliveryCancel fail."));
    EXPECT_NE(LineOf("DeliveryFeeCheck fail.[-001]: Parsing DeliveryCancel fail."), -1);
    // A success line of that kind shows the runner's message.
    Run(kFee, kCancelExchange, FakeReply::Json(R"({"code":"0","msg":"done"})"));
    EXPECT_NE(LineOf("DeliveryFeeCheck[0]: OK"), -1);

    // An error text the agency sends beside its code, for the line of this exchange only.
    static constexpr OperationPolicy kCancelLine{.name = "DeliveryCancel",
                                                 .failureLine = LineText::Transport};
    peer.Enqueue(FakeReply::Json(R"({"code":"12","msg":"refused","why":"already picked up"})"));
    peer.Enqueue(FakeReply::Json(R"({"code":"13","msg":"refused"})"));
    AgencyCall call(kCancelLine, "샘플");
    auto judge = [&](const Json::Value& root) {
        const int result = Judge(call)(root);
        if (const Json::Value* why = PresentMember(root, "why"))
            call.ShowInFailureLine(why->asString());
        return result;
    };
    call.Exchange(kCancelExchange, Request("{}"), Target(), judge);
    std::string reply;
    EXPECT_EQ(call.Finish(reply), 12);
    EXPECT_EQ(reply, FailureReply("12", "refused"));
    // The agency's words, masked.
    EXPECT_NE(LineOf("DeliveryCancel fail.[0012]: ***"), -1);
    call.Exchange(kCancelExchange, Request("{}"), Target(), judge);
    EXPECT_EQ(call.Finish(reply), 13);
    EXPECT_NE(LineOf("DeliveryCancel fail.[0013]: OK"), -1);
}

// ---- Forms and queries on the wire and in the log ----

TEST_F(SampleFamily, AQueryGoesOutEncodedAndIsShownWithItsKeyAndCustomersDataMasked) {
    static constexpr OperationPolicy kFee{.name = "DeliveryFeeCheck"};
    const FormText query = FormText()
                               .Pair("api_key", kKey)
                               .Pair("service_code", "API_DVRY_ORDER_INFO")
                               .JsonPair("param", JsonText(":")
                                                      .Text("USER_ID", "u1")
                                                      .Text("CUST_ADDR", "역삼동 1")
                                                      .Text("GPS_X", "37.5"));
    peer.Enqueue(FakeReply::Json(R"({"code":"7","msg":"no"})"));
    AgencyCall call(kFee, "샘플");
    call.MaskInLog(kKey);
    call.ShowNextSent(query.ShownQuery());
    call.Exchange(kCancelExchange, Request("", query.Query()), Target(), Judge(call));
    EXPECT_EQ(call.Sent(), query.Query());
    std::string reply;
    EXPECT_EQ(call.Finish(reply), 7);

    const RecordedRequest request = peer.LastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/sample" + query.Query());
    EXPECT_EQ(request.Query("param"), R"({"USER_ID":"u1","CUST_ADDR":"역삼동+1","GPS_X":"37.5"})");
    EXPECT_NE(LineOf(R"([SEND]?api_key=***&service_code=API_DVRY_ORDER_INFO&param=)"
                     R"({"USER_ID":"u1","CUST_ADDR":"***","GPS_X":"***"})"),
              -1);
    EXPECT_EQ(folder.ReadLog().find(kKey), std::string::npos);
    EXPECT_EQ(folder.ReadLog().find("역삼동"), std::string::npos);

    // Without a text of its own to show, a GET shows its path suffix: a form's personal pairs
    // and a key are masked there too.
    const FormText plain = FormText().Pair("key", kKey).Pair("TARGET_ADDR_OLD", "역삼동 1");
    peer.Enqueue(FakeReply::Json(R"({"code":"7","msg":"no"})"));
    AgencyCall second(kFee, "샘플");
    second.MaskInLog(kKey);
    second.Exchange(kCancelExchange, Request("", plain.Query()), Target(), Judge(second));
    second.Finish(reply);
    EXPECT_NE(LineOf("[SEND]?key=***&TARGET_ADDR_OLD=***"), -1);
}

// ---- Reading on the frame ----

TEST_F(SampleFamily, AnExchangeCanKeepItsTextsAtAParseFailure) {
    // A geocoding pass whose reply cannot be read fails with -1 but leaves "00" and "OK", and
    // the operation goes on to a second pass; the [SEND] of the geocoding shows nothing.
    static constexpr OperationPolicy kFee{.name = "DeliveryFeeCheck"};
    static constexpr ExchangePolicy kGeocode{
        .parseFailureText = "Parsing Geocode Result parse fail.", .holdsParseText = false};
    peer.Enqueue(FakeReply::Json(R"({"documents":[{"address":{}}]})"));
    peer.Enqueue(FakeReply::Json(R"({"documents":[{"address":{}}]})"));
    AgencyCall call(kFee, "샘플");
    auto geocode = [&](const std::string& address) {
        call.ShowNextSent("");
        return call.Exchange(
            kGeocode, Request("", FormText(Charset::Cp949).Pair("query", address).Query()),
            Target(), [](const Json::Value& root) {
                for (const Json::Value& document : Elements(root, "documents"))
                    RequireString(RequireObject(document, "address"), "region_1depth_name");
                return 0;
            });
    };
    EXPECT_FALSE(geocode("역삼동 1"));
    EXPECT_EQ(call.Result(), -1);
    EXPECT_FALSE(geocode("테헤란로 1"));
    call.ClearReceived();
    std::string reply;
    EXPECT_EQ(call.Finish(reply), -1);
    EXPECT_EQ(reply, FailureReply("00", "OK"));
    const auto lines = Lines();
    const int line = LineOf("DeliveryFeeCheck fail.[-001]: OK");
    ASSERT_GE(line, 0);
    EXPECT_EQ(lines[line + 1].second, "[SEND]");
    EXPECT_EQ(lines[line + 2].second, "[RECV]");
    EXPECT_EQ(CountOf("Parsing Geocode Result parse fail."), 2);
    // The second pass asked for the road address, in the Korean code page.
    EXPECT_EQ(peer.Requests()[1].target, "/sample?query=" + UrlEncode(Utf8ToCp949("테헤란로 1")));
}

TEST_F(SampleFamily, AReplyRewrittenBeforeParsingIsLoggedAsRewritten) {
    static constexpr OperationPolicy kSearch{.name = "StoreSearch"};
    static constexpr ExchangePolicy kListed{.parseFailureText = "Parsing StoreSearch fail.",
                                            .rewrite = UnquoteListedArrays};
    peer.Enqueue(FakeReply::Json(
        R"({"code":"5","msg":"x","store_list":"[{\"store_code\":\"7\"},{\"store_code\":\"8\"}]"})"));
    AgencyCall call(kSearch, "샘플");
    std::string codes;
    call.Exchange(kListed, Request("{}"), Target(), [&](const Json::Value& root) {
        for (const Json::Value& store : Elements(root, "store_list"))
            codes += RequireString(store, "store_code");
        return Judge(call)(root);
    });
    EXPECT_EQ(codes, "78");
    AgencyResultText result;
    EXPECT_EQ(call.FinishRecord(result), 5);
    EXPECT_EQ(call.Received(),
              R"({"code":"5","msg":"x","store_list":[{"store_code":"7"},{"store_code":"8"}]})");
    EXPECT_NE(LineOf(R"([RECV]{"code":"5","msg":"***","store_list":[{"store_code":"7"},)"), -1);
}

}  // namespace

/*
 * Tests the envelope layer for the platform server. ComposeEnvelope builds request text from a
 * header (app key, trace number, service code) and a flat body of string pairs, with an optional
 * named list of records. EnvelopeReply parses a reply, and its Check validates the reply against
 * the trace number that was sent. MakeTraceNo derives the trace number from the clock. GetAppKey
 * reads keys from the program folder's settings. The tests pin the exact spacing, escaping that
 * round-trips through the reader, and the order in which Check reports failures.
 */
#include "platform/platform_server.h"

#include <gtest/gtest.h>

#include <set>

#include "core/json.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"

namespace {

TEST(PlatformServerEnvelope, ComposesTheServersExactSpacing) {
    // Pairs are written in the order given. Pairs are joined by "," with no space, and each key is
    // followed by ": ". Whole strings are compared, so any spacing change fails the test.
    EXPECT_EQ(ComposeEnvelope("K", "T", "ZENTOBA_ORDER_MOD", {{"A", "1"}, {"B", "2"}}),
              R"({"header": {"APP_KEY": "K","TRACE_NO": "T","SERVICE_CODE": "ZENTOBA_ORDER_MOD"},)"
              R"("body": {"A": "1","B": "2"}})");
    // A list name adds an array of objects after the flat body pairs, and each object keeps its
    // own pair order.
    EXPECT_EQ(ComposeEnvelope("K", "T", "S", {{"C", "c"}}, "FILE_LIST",
                              {{{"FILE_NAME", "F1"}, {"FILE_VERSION", "V1"}},
                               {{"FILE_NAME", "F2"}, {"FILE_VERSION", "V2"}}}),
              R"({"header": {"APP_KEY": "K","TRACE_NO": "T","SERVICE_CODE": "S"},"body": )"
              R"({"C": "c","FILE_LIST": [{"FILE_NAME": "F1","FILE_VERSION": "V1"},)"
              R"({"FILE_NAME": "F2","FILE_VERSION": "V2"}]}})");
    // An empty list still writes its key with "[]" rather than being dropped.
    EXPECT_EQ(ComposeEnvelope("K", "T", "S", {{"C", "c"}}, "FILE_LIST", {}),
              R"({"header": {"APP_KEY": "K","TRACE_NO": "T","SERVICE_CODE": "S"},"body": )"
              R"({"C": "c","FILE_LIST": []}})");
}

TEST(PlatformServerEnvelope, EscapesValuesSoTheyCannotBreakTheText) {
    // The value holds a quote, a backslash and a line feed, and each must come out as its JSON
    // escape.
    std::string text = ComposeEnvelope("K", "T", "S", {{"NAME", "a\"b\\c\n"}});
    EXPECT_NE(text.find(R"("NAME": "a\"b\\c\n")"), std::string::npos) << text;
    // Reading the text back shows the reader undoes those escapes exactly and returns the original
    // characters.
    EnvelopeReply read(text);
    EXPECT_EQ(RequireString(read.Body(), "NAME"), "a\"b\\c\n");
}

TEST(PlatformServerEnvelope, TraceNumberIsTheSecondAndADrawThatTheSecondFixes) {
    FakeClock clock;
    // Only the first six fields, which give the date and time, are checked against the trace
    // number.
    clock.SetNow({2026, 3, 4, 5, 6, 7, 0, 3});
    std::string first = MakeTraceNo();
    // The trace number is the 14 digits of the date-time (YYYYMMDDhhmmss) followed by three more
    // digits.
    ASSERT_EQ(first.size(), 17u);
    EXPECT_EQ(first.substr(0, 14), "20260304050607");
    EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos);
    // The same second gives the same number, also when the date-time is made first.
    EXPECT_EQ(MakeTraceNo(), first);
    EXPECT_EQ(MakeTraceNo("20260304050607"), first);

    // Twenty consecutive seconds are tried. More than ten distinct suffixes shows that the digits
    // vary with the second, while some repeats are still allowed.
    std::set<std::string> draws;
    for (int s = 0; s < 20; ++s) {
        clock.SetNow({2026, 3, 4, 5, 6, s, 0, 3});
        draws.insert(MakeTraceNo().substr(14));
    }
    EXPECT_GT(draws.size(), 10u);  // the three digits do change from second to second
}

TEST(PlatformServerEnvelope, AppKeysComeFromTheSettings) {
    // The folder starts with default settings, which hold both keys.
    TempProgramFolder folder;
    EXPECT_EQ(GetAppKey(AppKeyRow::PlatformServer), "5C5406F85A253CD661B6CB361740BA1B");
    EXPECT_EQ(GetAppKey(AppKeyRow::DeliveryReport), "0B391D89349AE2895A0715D9DE6B38D9");
    // An empty setting yields an empty key, not a fallback to the default.
    folder.SetSetting("app_keys", "platform_server", "");
    EXPECT_EQ(GetAppKey(AppKeyRow::PlatformServer), "");
}

// Each case gives a reply, the result Check must return, and the RES_CODE and RES_MSG it must set.
struct CheckCase {
    const char* name;
    std::string reply;
    int result;
    const char* resCode;
    const char* resMsg;
};

TEST(PlatformServerEnvelope, ChecksHeaderTraceAndBodyInThatOrder) {
    // This is the trace number Check compares with the reply's TRACE_NO.
    const std::string sent = "20261212103000123";
    // The cases show the checking order. Without a readable header object, Check returns 4 with
    // "0014", even for a reply cut off after a complete header. A TRACE_NO differing from the sent
    // one gives 5 and is checked before RES_CODE, so a success code does not help. A missing body
    // gives 6. Otherwise Check returns 0 and passes on the server's own RES_CODE and RES_MSG, even
    // when the code is not a success.
    const CheckCase cases[] = {
        {"empty reply", "", 4, "0014", "RES_HEADER_NULL"},
        {"html page", "<html><body>502 Bad Gateway</body></html>", 4, "0014", "RES_HEADER_NULL"},
        {"not an object", "[1,2]", 4, "0014", "RES_HEADER_NULL"},
        {"null header", R"({"header": null, "body": {}})", 4, "0014", "RES_HEADER_NULL"},
        // What was read before the cut is no header to go by.
        {"cut off after the header",
         R"({"header": {"TRACE_NO": "20261212103000123","SERVICE_CODE": "S","RES_CODE": "0000",)"
         R"("RES_MSG": "OK"},"bo)",
         4, "0014", "RES_HEADER_NULL"},
        {"trace off by one digit even with success",
         R"({"header": {"TRACE_NO": "20261212103000124","SERVICE_CODE": "S","RES_CODE": "0000",)"
         R"("RES_MSG": "OK"},"body": {}})",
         5, "0015", "DIFFERENT_TRACE_NO"},
        {"header without body",
         R"({"header": {"TRACE_NO": "20261212103000123","SERVICE_CODE": "S","RES_CODE": "0000",)"
         R"("RES_MSG": "OK"}})",
         6, "0016", "RES_BODY_NULL"},
        {"usable",
         R"({"header": {"TRACE_NO": "20261212103000123","SERVICE_CODE": "S","RES_CODE": "0003",)"
         R"("RES_MSG": "NO"},"body": {}})",
         0, "0003", "NO"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        EnvelopeReply reply(c.reply);
        // With true, Check reads RES_CODE and RES_MSG as strings.
        EXPECT_EQ(reply.Check(sent, true), c.result);
        EXPECT_EQ(reply.RES_CODE, c.resCode);
        EXPECT_EQ(reply.RES_MSG, c.resMsg);
    }
    // The header was read before the body was found missing.
    EnvelopeReply noBody(cases[6].reply);
    // The no-body case shows the header fields are stored before the missing body is reported, so
    // SERVICE_CODE is set even though Check returned 6.
    noBody.Check(sent, true);
    EXPECT_EQ(noBody.SERVICE_CODE, "S");
}

TEST(PlatformServerEnvelope, NumericResCodeFailsOnlyTheSendersThatReadIt) {
    const std::string reply =
        R"({"header": {"TRACE_NO": "T","SERVICE_CODE": "S","RES_CODE": 0,"RES_MSG": "OK"},)"
        R"("body": {}})";
    EnvelopeReply withResult(reply);
    // With reading on, a numeric RES_CODE is not turned into a string, and the decode error leaves
    // Check.
    EXPECT_THROW(withResult.Check("T", true), JsonDecodeError);
    EnvelopeReply withoutResult(reply);
    // Without reading, RES_CODE is never touched, so the same reply passes with 0.
    EXPECT_EQ(withoutResult.Check("T", false), 0);
}

}  // namespace

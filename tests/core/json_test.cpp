/*
 * Tests the JSON reading helpers and JsonQuote. A fixture parses one reply that holds members of
 * every kind. One test reads each member with its typed reader. Another checks that every
 * wrong-typed or absent read throws JsonDecodeError naming the member. Text that is not JSON must
 * behave as an object with no members. JsonQuote is checked case by case and by a round trip
 * through the parser.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace {

// ParseJson's result is ignored, so text that fails to parse still yields a value;
// NotJsonReadsAsAnEmptyObject checks how the readers treat it.
Json::Value Parse(const std::string& text) {
    Json::Value root;
    ParseJson(text, root);
    return root;
}

// The member that a read refused, or "<none>" when it was accepted.
template <typename Read>
std::string RefusedMember(Read read) {
    try {
        read();
    } catch (const JsonDecodeError& e) {
        return e.Member();
    }
    // An exception of any other type escapes and fails the test, rather than counting as a
    // refusal.
    return "<none>";
}

class JsonReadTest : public ::testing::Test {
  protected:
    // Each member serves one case: "count" is a number written as a string, "whole" is an integral
    // double, "big" overflows 64 bits, "memo" is null, and "byId" lists its keys out of order.
    Json::Value reply = Parse(R"({
        "result": "0000", "code": 200, "count": "3", "price": 12000, "rate": 1.5,
        "big": 1e30, "whole": 3.0, "memo": null, "ok": true, "empty": "",
        "goods": [{"name": "짜장면"}, {"name": "탕수육"}],
        "byId": {"b": 2, "a": 1}, "data": {"id": "x"}
    })");
};

TEST_F(JsonReadTest, TypedReadsOfWellFormedMembers) {
    EXPECT_EQ(RequireString(reply, "result"), "0000");
    EXPECT_EQ(RequireString(reply, "empty"), "");
    EXPECT_EQ(OptionalString(reply, "result"), "0000");
    EXPECT_EQ(OptionalString(reply, "memo"), "");     // null
    EXPECT_EQ(OptionalString(reply, "missing"), "");  // absent
    EXPECT_EQ(RequireInt(reply, "code"), 200);
    // RequireInt takes 3.0 because it has no fraction, while "rate" (1.5) and "big" (1e30) are
    // refused in the next test.
    EXPECT_EQ(RequireInt(reply, "whole"), 3);
    EXPECT_EQ(IntOrZero(reply, "price"), 12000);
    EXPECT_EQ(IntOrZero(reply, "missing"), 0);
    EXPECT_DOUBLE_EQ(RequireNumber(reply, "rate"), 1.5);
    EXPECT_DOUBLE_EQ(NumberOrZero(reply, "price"), 12000);
    EXPECT_DOUBLE_EQ(NumberOrZero(reply, "memo"), 0);
    EXPECT_TRUE(RequireBool(reply, "ok"));
    EXPECT_EQ(RequireString(RequireObject(reply, "data"), "id"), "x");

    std::vector<std::string> names;
    for (const Json::Value& goods : Elements(reply, "goods"))
        names.push_back(RequireString(goods, "name"));
    EXPECT_EQ(names, (std::vector<std::string>{"짜장면", "탕수육"}));
    std::vector<std::int64_t> values;
    for (const Json::Value& v : Elements(reply, "byId")) values.push_back(v.asInt64());
    EXPECT_EQ(values, (std::vector<std::int64_t>{1, 2}));  // in key order
    // Elements gives nothing for an absent or null member, but a string member throws, as the
    // "string as elements" case expects.
    EXPECT_TRUE(Elements(reply, "missing").empty());
    EXPECT_TRUE(Elements(reply, "memo").empty());
}

TEST_F(JsonReadTest, WrongTypesAreRefusedWithTheMemberName) {
    struct Case {
        const char* what;
        std::function<void()> read;
        std::string member;
    } cases[] = {
        {"number as string", [&] { RequireString(reply, "code"); }, "code"},
        {"number as optional string", [&] { OptionalString(reply, "price"); }, "price"},
        {"bool as string", [&] { RequireString(reply, "ok"); }, "ok"},
        {"null as string", [&] { RequireString(reply, "memo"); }, "memo"},
        {"absent string", [&] { RequireString(reply, "missing"); }, "missing"},
        {"object as string", [&] { RequireString(reply, "data"); }, "data"},
        {"string as int", [&] { RequireInt(reply, "count"); }, "count"},
        {"string as number", [&] { NumberOrZero(reply, "result"); }, "result"},
        {"string as int or zero", [&] { IntOrZero(reply, "count"); }, "count"},
        {"fraction as int", [&] { RequireInt(reply, "rate"); }, "rate"},
        {"beyond 64 bits", [&] { RequireInt(reply, "big"); }, "big"},
        {"bool as number", [&] { RequireNumber(reply, "ok"); }, "ok"},
        {"absent number", [&] { RequireNumber(reply, "missing"); }, "missing"},
        {"string as bool", [&] { RequireBool(reply, "result"); }, "result"},
        {"array as object", [&] { RequireObject(reply, "goods"); }, "goods"},
        {"string as elements", [&] { Elements(reply, "result"); }, "result"},
        {"holder not an object", [&] { RequireString(reply["goods"], "name"); }, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RefusedMember(c.read), c.member) << c.what;
}

TEST(JsonRead, NotJsonReadsAsAnEmptyObject) {
    Json::Value root = Parse("<html>502 Bad Gateway</html>");
    EXPECT_EQ(OptionalString(root, "result"), "");
    EXPECT_EQ(RefusedMember([&] { RequireString(root, "result"); }), "result");
    try {
        RequireString(root, "result");
    } catch (const JsonDecodeError& e) {
        // The message quotes the member, names the wanted type and says "nothing" for an absent
        // member; if nothing is thrown this check never runs, but the check above still fails.
        EXPECT_STREQ(e.what(), "\"result\": expected a string, found nothing");
    }
}

TEST(JsonQuote, EscapesOnlyWhatJsonRequires) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"홍길동 010-1234-5678 / a:b", "홍길동 010-1234-5678 / a:b"},
        {R"(say "hi" \ bye)", R"(say \"hi\" \\ bye)"},
        {"a\nb\r\tc\b\f", R"(a\nb\r\tc\b\f)"},
        {std::string("\x01\x1f\x7f", 3), "\\u0001\\u001f\x7f"},
        {std::string("\0", 1), "\\u0000"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonQuote(c.in), c.out) << c.in;

    // What it writes reads back as the same text.
    std::string text = "줄1\n\"인용\" \\ \x02 끝";
    Json::Value root = Parse("{\"v\":\"" + JsonQuote(text) + "\"}");
    EXPECT_EQ(RequireString(root, "v"), text);
}

}  // namespace

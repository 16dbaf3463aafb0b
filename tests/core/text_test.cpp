#include "core/text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

namespace {

TEST(HexToBytes, EitherCaseHighNibbleFirst) {
    EXPECT_EQ(HexToBytes("0aFF"), std::string("\x0a\xff", 2));
    EXPECT_EQ(HexToBytes("00fFa5"), std::string("\x00\xff\xa5", 3));
    EXPECT_EQ(HexToBytes("abc"), "\xab");  // the odd digit is ignored
    EXPECT_EQ(HexToBytes(""), "");
    EXPECT_EQ(BytesToHex(std::string("\x00\x1a\xff", 3)), "001aff");
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(HexToBytes(BytesToHex(all)), all);
}

// Any two bytes, digits or not, decode by the stored texts' nibble rule: a letter's value
// from its case bits, everything else from '0'.
TEST(HexToBytes, AnyPairDecodesByTheNibbleRule) {
    auto nibble = [](unsigned c) {
        return (c & 0x40) && (c & 0x20) ? c - 87 : (c & 0x40) ? c - 55 : c - 48;
    };
    for (unsigned high = 0; high < 256; ++high)
        for (unsigned low = 0; low < 256; ++low) {
            const std::string pair = {static_cast<char>(high), static_cast<char>(low)};
            ASSERT_EQ(HexToBytes(pair),
                      std::string(1, static_cast<char>((nibble(high) << 4 | nibble(low)) & 0xFF)))
                << high << " " << low;
        }
}

TEST(UrlEncode, FormEncodingWithLowerCaseEscapes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a b&c", "a+b%26c"},
        {"(x)*!~'", "(x)*!~'"},
        {"-_.AZaz09", "-_.AZaz09"},
        {"가", "%ea%b0%80"},
        {"=?/#%+:@,;\"", "%3d%3f%2f%23%25%2b%3a%40%2c%3b%22"},
        {std::string("\0\x7f\xff", 3), "%00%7f%ff"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

// In a path "+" is a plus: a blank is "%20", the rest as a form encodes it.
TEST(UrlPathEncode, ABlankIsPercentTwentyNeverAPlus) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"RV 77", "RV%2077"},
        {"a+b c", "a%2bb%20c"},
        {"-_.~AZaz09", "-_.~AZaz09"},
        {"가 1", "%ea%b0%80%201"},
        {"/?#%&=", "%2f%3f%23%25%26%3d"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlPathEncode(c.in), c.out) << c.in;
}

// A value of one or two dots alone would name this folder or the one above it.
TEST(UrlPathEncode, AValueOfDotsStaysASegmentOfItsOwn) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {".", "%2E"},        // this folder
        {"..", "%2E%2E"},    // the folder above
        {"...", "..."},      // a name like any other
        {"a..", "a.."},      // likewise
        {"./..", ".%2f.."},  // the encoded slash keeps it one segment already
    };
    for (const auto& c : cases) EXPECT_EQ(UrlPathEncode(c.in), c.out) << c.in;
}

TEST(UnescapeJsonUnicode, ReplacesEscapesByUtf8) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {R"(\uac00b)", "가b"},
        {R"({"name":"\uAC00\uB098"})", R"({"name":"가나"})"},
        {"no escapes \\n here", "no escapes \\n here"},
        {"", ""},
        {R"(\u0041\u00e9)", "Aé"},
        {R"(\ud83d\ude00!)", "\U0001F600!"},  // a surrogate pair is one character
        {R"(\ud83dx)", "\uFFFDx"},            // a lone high surrogate
        {R"(\ude00)", "\uFFFD"},              // a lone low surrogate
        {R"(\ud83d\u0041)", "\uFFFDA"},       // high surrogate followed by no low one
        {R"(a\u00)", R"(a\u00)"},             // cut short at the end
        {R"(say \"hi\" \u0022 \u005c \u000a)", R"(say \"hi\" \u0022 \u005c \u000a)"},
        // An escaped backslash is text: the "u" after it starts no escape.
        {R"(C:\\users\\u0041)", R"(C:\\users\\u0041)"},
        {R"(\\\uac00)", R"(\\가)"},  // an escaped backslash, then an escape
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(UnescapeJsonUnicode(c.in, out), 0);
        EXPECT_EQ(out, c.out) << c.in;
    }
    std::string out = "kept ";
    UnescapeJsonUnicode(R"(\uac00)", out);
    EXPECT_EQ(out, "kept 가");
}

TEST(UnescapeJsonUnicode, ReplyStillParsesWithTheSameValues) {
    std::string raw = R"({"memo":"\uc548\ub155 \"\u0022\\\n","n":1})";
    std::string text;
    UnescapeJsonUnicode(raw, text);
    Json::Value root;
    ParseJson(text, root);
    ASSERT_TRUE(root.isObject());
    EXPECT_EQ(root["memo"].asString(), "안녕 \"\"\\\n");

    // A customer's backslash followed by a "u" leaves the reply readable, every member whole.
    raw = R"({"memo":"C:\\users\\u0041 \uc548","n":2})";
    text.clear();
    UnescapeJsonUnicode(raw, text);
    root = Json::Value();
    ParseJson(text, root);
    EXPECT_EQ(root["memo"].asString(), "C:\\users\\u0041 안");
    EXPECT_EQ(root["n"].asInt(), 2);
}

TEST(GetHangulInitials, FirstLetterOfEachInitial) {
    struct Case {
        std::string in;
        int max;
        std::string out;
        int length;  // characters, not bytes
    } cases[] = {
        {"김밥 Cafe", 20, "GB Cafe", 7},
        {"치킨", 20, "CK", 2},
        {"ㄱ가", 20, "G", 1},  // a standalone jamo is dropped
        {"김밥", 1, "G", 1},
        {"김 밥 집", 2, "G B", 3},  // stops after the second syllable
        {"까똥빵쌀짜", 20, "GDBSJ", 5},
        {"아하", 20, "OH", 2},
        {"café 漢字 ＡＢ 1-2", 20, "café   1-2", 10},
        {"", 20, "", 0},
        {"abc", 0, "", 0},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(GetHangulInitials(c.in, out, c.max), c.length) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
    std::string out = "가-";  // appended to; the length counts the whole text
    EXPECT_EQ(GetHangulInitials("나무", out, 10), 4);
    EXPECT_EQ(out, "가-NM");
}

TEST(GetDistanceMeters, SphericalDistanceTruncated) {
    EXPECT_EQ(GetDistanceMeters(37.0, 127.0, 37.0, 127.0), 0);
    EXPECT_EQ(GetDistanceMeters(37.0, 127.0, 37.0, 127.01), 889);  // 889.04
    EXPECT_EQ(GetDistanceMeters(37.0, 127.01, 37.0, 127.0), 889);
    EXPECT_EQ(GetDistanceMeters(37.5665, 126.978, 37.4979, 127.0276), 8802);  // 8802.74
    EXPECT_EQ(GetDistanceMeters(0, 0, 0, 0), 0);
    EXPECT_EQ(GetDistanceMeters(0, 0, 0, 180), 20037508);  // half the equator, no NaN
    // Coordinates the platform sent as "nan" or "inf" (strtod reads both) place nothing.
    const double nan = std::nan(""), inf = HUGE_VAL;
    EXPECT_EQ(GetDistanceMeters(nan, 127.0, 37.0, 127.0), 0);
    EXPECT_EQ(GetDistanceMeters(37.0, inf, 37.0, 127.0), 0);
    EXPECT_EQ(GetDistanceMeters(37.0, 127.0, -inf, 127.0), 0);
}

TEST(GetSystemErrorText, SystemTextOrNothing) {
    EXPECT_EQ(GetSystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(GetSystemErrorText(EACCES), "Permission denied");
    EXPECT_EQ(GetSystemErrorText(987654), "");
}

TEST(ParseJson, ARefusedTextLeavesNothingBehind) {
    Json::Value root;
    EXPECT_EQ(ParseJson(R"({"a":"b"})", root), 0);
    EXPECT_EQ(root["a"].asString(), "b");
    EXPECT_EQ(ParseJson("{}", root), 0);
    EXPECT_TRUE(root.isObject());
    EXPECT_TRUE(root.empty());

    const std::string refused[] = {
        "",
        "<html><body>점검 중입니다</body></html>",
        R"({"header":{"result_code":"0000","result_message":"OK"},"bo)",  // cut off
        R"({"header":{"trace_no":"1","res_code":"0000"})",
        std::string(100000, '['),  // beyond the nesting limit
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text.substr(0, 60));
        Json::Value parsed(Json::objectValue);
        parsed["left"] = "over";
        EXPECT_NE(ParseJson(text, parsed), 0);
        EXPECT_TRUE(parsed.isNull());
    }
}

}  // namespace

TEST(FirstTwoWords, TownAndVillageOfARegionName) {
    EXPECT_EQ(FirstTwoWords("역삼동"), (std::pair<std::string, std::string>{"역삼동", ""}));
    EXPECT_EQ(FirstTwoWords("  송정읍   내당리 12"),
              (std::pair<std::string, std::string>{"송정읍", "내당리"}));
    EXPECT_EQ(FirstTwoWords(""), (std::pair<std::string, std::string>{"", ""}));
}

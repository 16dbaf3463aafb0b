#include "os/cp949.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Cp949, HangulRoundTrips) {
    struct Case {
        std::string utf8, cp949;
    } cases[] = {
        {"가", "\xb0\xa1"},
        {"한글 ABC 123", "\xc7\xd1\xb1\xdb ABC 123"},
        {"똠", "\x8c\x63"},  // beyond the 2,350 common syllables: the extended range
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp949(c.utf8), c.cp949) << c.utf8;
        EXPECT_EQ(Cp949ToUtf8(c.cp949), c.utf8) << c.utf8;
    }
    // Every syllable survives the trip.
    std::string all;
    for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) {
        all.push_back(static_cast<char>(0xE0 | c >> 12));
        all.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        all.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    std::string bytes = Utf8ToCp949(all);
    EXPECT_EQ(bytes.size(), 2u * 11172);
    EXPECT_EQ(Cp949ToUtf8(bytes), all);
}

TEST(Cp949, WhatCannotBeConvertedBecomesAQuestionMark) {
    struct Case {
        std::string utf8, cp949;
    } cases[] = {
        {"주문😀완료", "\xc1\xd6\xb9\xae?\xbf\xcf\xb7\xe1"},  // one "?" per character
        {"a\xff"
         "b",
         "a?b"},              // not UTF-8
        {"a\xea\xb0", "a?"},  // cut short
        {"ع", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToCp949(c.utf8), c.cp949) << c.utf8;

    EXPECT_EQ(Cp949ToUtf8("\xb0\xa1\xff"
                          "x"),
              "가?x");
    EXPECT_EQ(Cp949ToUtf8("\xb0\x22"
                          "a"),
              "?\"a");  // a bad pair does not swallow the quote
    EXPECT_EQ(Cp949ToUtf8("ok\xb0"), "ok?");
}

TEST(Cp949, LongTextsAndThreads) {
    // Longer than what a thread keeps for its next conversion, and a short text after it.
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "배달 주문 #" + std::to_string(i) + "\n";
    auto check = [&] {
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(Cp949ToUtf8(Utf8ToCp949(text)), text);
            EXPECT_EQ(Cp949ToUtf8(Utf8ToCp949("주문 " + std::to_string(i))),
                      "주문 " + std::to_string(i));
        }
    };
    std::thread a(check), b(check);
    a.join();
    b.join();
}

}  // namespace

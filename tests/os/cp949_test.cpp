#include "os/cp949.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <iterator>
#include <random>
#include <string>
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

// What glibc's converter gives for the whole text, "?" for each sequence it cannot read, as the
// conversions have always done: the measure of the faster paths.
std::string ByIconv(const std::string& in, const char* to, const char* from, bool utf8In) {
    iconv_t cd = iconv_open(to, from);
    std::string out;
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char buffer[256];
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        std::size_t skip = 1;
        if (left == 0) {
            out.push_back('?');  // read whole, then refused (0xA2 0xE8)
            break;
        }
        if (errno == EINVAL) {
            skip = left;
        } else if (utf8In) {
            // A character iconv cannot map is one "?", its bytes together.
            const auto lead = static_cast<unsigned char>(*src);
            const std::size_t n = lead < 0xC2   ? 1
                                  : lead < 0xE0 ? 2
                                  : lead < 0xF0 ? 3
                                  : lead < 0xF5 ? 4
                                                : 1;
            bool whole = n <= left;
            for (std::size_t i = 1; whole && i < n; ++i)
                whole = (static_cast<unsigned char>(src[i]) & 0xC0) == 0x80;
            skip = whole ? n : 1;
        }
        src += skip;
        left -= skip;
        out.push_back('?');
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

// Every byte and every byte pair, between ASCII and at the end of a text, reads as iconv reads
// it.
TEST(Cp949, EveryPairReadsAsIconvReadsIt) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const std::string text = {'x', static_cast<char>(byte), 'y'};
        ASSERT_EQ(Cp949ToUtf8(text), ByIconv(text, "UTF-8", "CP949", false)) << byte;
        ASSERT_EQ(Utf8ToCp949(text), ByIconv(text, "CP949", "UTF-8", true)) << byte;
    }
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        std::string row;
        for (int trail = 0; trail <= 0xFF; ++trail) {
            std::string text = "a";
            text.push_back(static_cast<char>(lead));
            text.push_back(static_cast<char>(trail));
            if (lead != 0xA2 || trail != 0xE8) row += text;
            ASSERT_EQ(Cp949ToUtf8(text), ByIconv(text, "UTF-8", "CP949", false))
                << std::hex << lead << " " << trail;
            text += "b\"";
            // glibc reads 0xA2 0xE8 whole before it refuses it, and its caller then skipped the
            // byte after it: the pair is one "?", and what follows it stays.
            if (lead == 0xA2 && trail == 0xE8) {
                EXPECT_EQ(Cp949ToUtf8(text), "a?b\"");
                continue;
            }
            ASSERT_EQ(Cp949ToUtf8(text), ByIconv(text, "UTF-8", "CP949", false))
                << std::hex << lead << " " << trail;
        }
        EXPECT_EQ(Cp949ToUtf8(row), ByIconv(row, "UTF-8", "CP949", false)) << std::hex << lead;
    }
}

// Texts with broken sequences among Hangul, blanks and markup convert as a whole text through
// iconv does, both ways.
TEST(Cp949, BrokenTextsConvertAsIconvConvertsThem) {
    const std::string pieces[] = {
        "a",    " ",        "<menu>", "주문", "똠",       "😀",          "ع",
        "\x80", "\xbf",     "\xc2",   "\xe0", "\xea\xb0", "\xf0\x9f",   "\xff",
        "\xb0", "\xb0\xa1", "\x8c",   "\xc9", "\"",       "          ", "\n"};
    std::mt19937 random(59);
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
        ASSERT_EQ(Utf8ToCp949(text), ByIconv(text, "CP949", "UTF-8", true)) << text;
        ASSERT_EQ(Cp949ToUtf8(text), ByIconv(text, "UTF-8", "CP949", false)) << text;
    }
}

}  // namespace

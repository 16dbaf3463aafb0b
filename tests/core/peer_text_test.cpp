#include "core/peer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/text.h"

namespace {

std::string Utf8(char32_t code) {
    std::string out;
    AppendUtf8(out, code);
    return out;
}

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The code points of a UTF-8 text; false when it is no well-formed UTF-8.
bool CodePoints(const std::string& text, std::u32string& out) {
    for (std::size_t at = 0; at < text.size();) {
        const auto b = static_cast<std::uint8_t>(text[at]);
        std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (n == 0 || at + n > text.size()) return false;
        char32_t code = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t i = 1; i < n; ++i) {
            const auto c = static_cast<std::uint8_t>(text[at + i]);
            if ((c & 0xC0) != 0x80) return false;
            code = (code << 6) | (c & 0x3F);
        }
        out += code;
        at += n;
    }
    return true;
}

bool IsControlOrDirection(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 ||
           c == 0x2029;
}

// What a box shows of a peer's text it quotes: without the marks of the quote.
std::string QuotedShown(std::string_view text, std::size_t chars = kQuotedTextChars) {
    return BoxTextShown(QuotedPeerText(text, chars));
}

// What a peer's words lose and what keeps them apart: the control characters and the
// direction marks go, a line break or tab between words is one blank, invalid bytes show as
// U+FFFD, everything else stays as sent.
TEST(PeerWords, ControlAndDirectionCharactersGoWordsStayApart) {
    const std::string rlo = Utf8(0x202E), fffd = Utf8(0xFFFD);
    struct Case {
        std::string in, out;
    } cases[] = {
        {"이미 처리된 주문입니다.", "이미 처리된 주문입니다."},
        // A made-up line of the program's, and a name shown backwards.
        {"거절\n[안내] 프로그램을 다시 설치해 주세요", "거절 [안내] 프로그램을 다시 설치해 주세요"},
        {"abc" + rlo + "gpj.exe", "abcgpj.exe"},
        {"첫 줄\r\n둘째 줄\t셋\v넷\f다섯", "첫 줄 둘째 줄 셋 넷 다섯"},
        {"\n\r\nabc\n\n", "abc"},
        {"a \nb", "a b"},
        {"a\n b", "a b"},
        {std::string("a\0b\x01\x1b[31mc\x7f", 11), "ab[31mc"},
        {'a' + Utf8(0x85) + "b" + Utf8(0x9B) + "c", "a bc"},
        {'a' + Utf8(0x2028) + "b" + Utf8(0x2029) + "c", "a b c"},
        {"a\xff"
         "b",
         "a" + fffd + "b"},
        {"\xc0\xaf", fffd + fffd},                        // an overlong "/"
        {"\xed\xa0\x80", fffd + fffd + fffd},             // a surrogate
        {"ok\xe3\x81", "ok" + fffd + fffd},               // cut off inside a character
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
        // What a peer may well send stays: emoji with their joiners and modifiers.
        {"👍🏽 " + Utf8(0x1F469) + Utf8(0x200D) + Utf8(0x1F373),
         "👍🏽 " + Utf8(0x1F469) + Utf8(0x200D) + Utf8(0x1F373)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(PeerWords(c.in), c.out);
        EXPECT_EQ(QuotedShown(c.in), c.out);
    }
    for (char32_t mark : {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
                          0x2067, 0x2068, 0x2069}) {
        SCOPED_TRACE(static_cast<unsigned>(mark));
        EXPECT_EQ(PeerWords("주문" + Utf8(mark) + "취소"), "주문취소");
    }
    // Not cut: a peer's words as the program keeps them.
    EXPECT_EQ(PeerWords(Repeated("가", 5000)), Repeated("가", 5000));
}

// A box quotes at most the bound's characters, whole ones, and "…" only where something that
// would have been shown was left out.
TEST(QuotedPeerText, CutToTheBoundInWholeCharacters) {
    ASSERT_EQ(kQuotedTextChars, 300u);
    const std::string bound = Repeated("가", 300);
    EXPECT_EQ(QuotedShown(bound), bound);
    EXPECT_EQ(QuotedShown(bound + "나"), bound + "…");
    // A character of four bytes is kept whole or left out whole.
    EXPECT_EQ(QuotedShown(Repeated("a", 299) + "😀😀"), Repeated("a", 299) + "😀…");
    // Only characters a peer's words lose follow: nothing was left out.
    EXPECT_EQ(QuotedShown(bound + "\n" + Utf8(0x202E) + "\x01"), bound);
    // The blank for a line break counts; a cut never ends on it.
    EXPECT_EQ(QuotedShown(Repeated("a", 299) + "\nb"), Repeated("a", 299) + "…");
    EXPECT_EQ(QuotedShown(Repeated("a", 298) + "\nb"), Repeated("a", 298) + " b");
    EXPECT_EQ(QuotedShown("abcdef", 3), "abc…");

    // A refusal of 1 MB.
    std::string huge = "이미 처리된 주문입니다.\n" + Utf8(0x202E);
    huge += Repeated("x", 1 << 20);
    const std::string quoted = QuotedShown(huge);
    EXPECT_EQ(quoted, "이미 처리된 주문입니다. " + Repeated("x", 300 - 14) + "…");
}

// The program's own lines survive the cut; only the length is bounded.
TEST(QuotedText, KeepsLineBreaksAndCutsWholeCharacters) {
    const std::string own = "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.";
    EXPECT_EQ(QuotedText(own), own);
    EXPECT_EQ(QuotedText("주문\r\n취소", 3), "주문\r…");
    EXPECT_EQ(QuotedText(Repeated("한", 400)), Repeated("한", 300) + "…");
    EXPECT_EQ(QuotedText("ab\xff", 3), "ab" + Utf8(0xFFFD));
    EXPECT_EQ(QuotedText(""), "");
}

// Whatever bytes come, what a box quotes is well-formed UTF-8 of at most the bound's characters
// and "…", without a control or direction character.
TEST(QuotedPeerText, AnyBytesGiveWellFormedBoundedTextWithoutControls) {
    std::mt19937 random(20260314);
    // Bytes weighted toward what makes trouble: controls, UTF-8 leads and continuations.
    const std::string pieces[] = {"\n",
                                  "\r",
                                  "\t",
                                  "\x01",
                                  "\x7f",
                                  "\xc2\x85",
                                  "\xe2\x80\xae",
                                  "\xe2\x81\xa6",
                                  "\xd8\x9c",
                                  "\xe2\x80\xa8",
                                  "\xff",
                                  "\x80",
                                  "\xe3",
                                  "\xed\xa0\x80",
                                  "가",
                                  "a",
                                  " ",
                                  "😀"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> lengths(0, 700);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int n = lengths(random); n > 0; --n) text += pieces[pick(random)];
        for (std::size_t chars : {kQuotedTextChars, std::size_t{5}}) {
            const std::string quoted = QuotedShown(text, chars);
            std::u32string codes;
            ASSERT_TRUE(CodePoints(quoted, codes)) << round;
            std::size_t shown = codes.size();
            if (!codes.empty() && codes.back() == U'…') --shown;
            ASSERT_LE(shown, chars) << round;
            for (char32_t c : codes)
                ASSERT_FALSE(IsControlOrDirection(c)) << round << " " << static_cast<unsigned>(c);
            // Cut or not, it is the start of the whole cleaned text, "…" apart.
            const std::string whole = PeerWords(text);
            std::string kept = quoted;
            if (whole.rfind(kept, 0) != 0) {
                ASSERT_GE(kept.size(), 3u) << round;
                ASSERT_EQ(kept.substr(kept.size() - 3), "…") << round;
                kept.resize(kept.size() - 3);
            }
            ASSERT_EQ(whole.rfind(kept, 0), 0u) << round;
            // Marked as the peer's, the marks only around it.
            ASSERT_EQ(QuotedPeerText(text, chars),
                      quoted.empty() ? "" : kPeerQuoteOpen + quoted + kPeerQuoteClose)
                << round;
        }
    }
}

// A box's text marks the peer's words it quotes: the box shows the text without the marks, a log
// line holds the program's own words and each quote as WordsForLog has it. A peer's words keep
// no mark of their own, so they can neither end a quote early nor open one.
TEST(PeerQuotes, TheBoxShowsTheWordsTheLogTheProgramsWordsOnly) {
    const std::string open = kPeerQuoteOpen, close = kPeerQuoteClose;
    const std::string words = "고객 010-5555-6666 서울 강남구 역삼동 777-7";
    struct Case {
        const char* name;
        std::string text, shown, logged;
    } cases[] = {
        {"a refusal's box", "주문접수에 실패했습니다.\n[" + QuotedPeerText(words) + "]",
         "주문접수에 실패했습니다.\n[" + words + "]", "주문접수에 실패했습니다.\n[***]"},
        {"a code and words", '[' + QuotedPeerText("0401") + ']' + QuotedPeerText(words),
         "[0401]" + words, "[***]***"},
        {"an empty quote", "실패\n[" + QuotedPeerText("") + "]", "실패\n[]", "실패\n[]"},
        {"the program's own words", "업데이트를 하시겠습니까?", "업데이트를 하시겠습니까?",
         "업데이트를 하시겠습니까?"},
        // Marks the peer wrote itself are taken out before its words are marked.
        {"a peer's own marks",
         "실패 " + QuotedPeerText('a' + close + " 010-5555-6666 " + open + 'b') + " 끝",
         "실패 a 010-5555-6666 b 끝", "실패 *** 끝"},
        {"marked twice", "실패 " + MarkedAsPeers(QuotedPeerText(words)), "실패 " + words,
         "실패 ***"},
        // A quote cut off before its closing mark is the peer's to the end; a stray closing
        // mark is taken out.
        {"a quote left open", "실패 " + open + words, "실패 " + words, "실패 ***"},
        {"a stray closing mark", "실패" + close + " 다시", "실패 다시", "실패 다시"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoxTextShown(c.text), c.shown);
        EXPECT_EQ(PeerQuotesForLog(c.text), c.logged);
        EXPECT_EQ(HoldsPeerQuoteMark(c.text), c.text != c.shown);
    }
    // Marks by the hundred thousand, as no box writes them: read once, whatever their number.
    const std::string marks = Repeated(open, 1 << 17) + "x" + Repeated(close, 1 << 17) + "y";
    EXPECT_EQ(BoxTextShown(marks), "xy");
    EXPECT_EQ(PeerQuotesForLog(marks), "***y");
    EXPECT_EQ(MarkedAsPeers(""), "");
    EXPECT_EQ(PeerWords('a' + open + 'b' + close + 'c'), "abc");
}

}  // namespace

/*
 * Checks the ESC/POS text builders and the menu reader byte for byte. Each expected line is built
 * from Mode, K, Spaces, kNormal and kCrLf: the mode command for its size and bold, then K's CP949
 * bytes, then the normal-mode reset and CR LF. The menu tests run the other way. They turn an
 * OrderRecord's menu_detail markup and amount fields into print lines through ReadMenuPrintLines,
 * then compare them as Line values. The last test joins both halves through
 * AppendEscPosMenuDetail.
 */
#include "printing/esc_pos.h"

#include <gtest/gtest.h>

#include "printing/menu_lines.h"
#include "printing_test_support.h"
#include "support/scoped_log_level.h"
#include "support/temp_program_folder.h"

namespace {

using namespace escpos;

// Runs AppendEscPosMenuLine into a fresh string, so each expectation compares one whole menu line.
std::string MenuLine(int size, int bold, const std::string& name, CheckedAmount count,
                     CheckedAmount price) {
    std::string out;
    AppendEscPosMenuLine(size, bold, name, count, price, out);
    return out;
}

TEST(EscPosModeByte, SizeAndBold) {
    // From the table: size 1 gives 0x20, size 2 gives 0x10 and size 3 gives both bits (0x30). Any
    // nonzero bold adds 0x08, so bold 7 acts like 1. A size outside 0..3, such as 4 or -1, adds
    // nothing.
    struct Case {
        int size, bold;
        unsigned char mode;
    } cases[] = {{0, 0, 0x00}, {1, 0, 0x20}, {2, 0, 0x10},  {3, 0, 0x30}, {3, 1, 0x38},
                 {0, 1, 0x08}, {4, 0, 0x00}, {-1, 7, 0x08}, {2, 1, 0x18}};
    // The streamed size/bold pair names the failing case, since the loop has no other label.
    for (const Case& c : cases)
        EXPECT_EQ(EscPosModeByte(c.size, c.bold), c.mode) << c.size << "/" << c.bold;
}

// Normal width is 22 + 4 + 16 = 42 columns. The name is padded to 22 bytes, the count is
// right-aligned in 4 and the price, grouped by FormatAmount, is right-aligned in 16, so the six
// characters of "12,000" get 10 blanks before them.
TEST(EscPosMenuLine, NormalWidthColumns) {
    // Three syllables are six bytes: 22 columns of name, 4 of count, 16 of price.
    EXPECT_EQ(MenuLine(0, 0, "불고기", 2, 12000), Mode(0) + K("불고기") + Spaces(16) + "   2" +
                                                      Spaces(10) + "12,000" + kNormal + kCrLf);
    // 22 bytes still fit the name column.
    EXPECT_EQ(MenuLine(0, 0, "왕갈비탕 곱빼기 세트", 1, 9000), Mode(0) + K("왕갈비탕 곱빼기 세트") +
                                                                   Spaces(2) + "   1" + Spaces(11) +
                                                                   "9,000" + kNormal + kCrLf);
    // Double height keeps the normal columns.
    EXPECT_EQ(MenuLine(2, 1, "콜라", 1, 2000), Mode(0x18) + K("콜라") + Spaces(18) + "   1" +
                                                   Spaces(11) + "2,000" + kNormal + kCrLf);
}

// A name over 22 bytes prints alone, and the numbers go on a second line in the same mode. There,
// 25 blanks end the one-digit count at column 26 (22 + 4), then 10 blanks right-align "15,000" in
// 16.
TEST(EscPosMenuLine, LongNameTakesALineOfItsOwn) {
    const std::string name = "왕갈비탕 곱빼기 특세트A";  // 23 bytes
    ASSERT_EQ(K(name).size(), 23u);
    EXPECT_EQ(MenuLine(0, 0, name, 1, 15000), Mode(0) + K(name) + kNormal + kCrLf + Mode(0) +
                                                  Spaces(25) + "1" + Spaces(10) + "15,000" +
                                                  kNormal + kCrLf);
}

// A zero price prints no price column at all, so the line ends right after the count. In the split
// form, the second line is only blanks plus the count.
TEST(EscPosMenuLine, PriceZeroEndsAfterTheCount) {
    EXPECT_EQ(MenuLine(0, 0, "단무지", 1, 0),
              Mode(0) + K("단무지") + Spaces(16) + "   1" + kNormal + kCrLf);
    EXPECT_EQ(MenuLine(0, 0, "왕갈비탕 곱빼기 특세트A", 3, 0),
              Mode(0) + K("왕갈비탕 곱빼기 특세트A") + kNormal + kCrLf + Mode(0) + Spaces(25) +
                  "3" + kNormal + kCrLf);
}

// Sizes 1 and 3 both use the narrow columns. The 4-byte name is padded with 5 blanks to 9, and
// "4,500" gets 3 blanks to fill 8.
TEST(EscPosMenuLine, DoubleWidthColumns) {
    // 9 + 4 + 8 columns of double width.
    EXPECT_EQ(MenuLine(1, 1, "라면", 1, 4500),
              Mode(0x28) + K("라면") + Spaces(5) + "   1" + Spaces(3) + "4,500" + kNormal + kCrLf);
    // The 12-byte name overflows its 9 columns, so it goes alone. The count then ends at column 13
    // after 12 blanks, and " -16,000" exactly fills the 8 price columns, so the minus sign counts
    // in the width.
    EXPECT_EQ(MenuLine(3, 0, "김치찌개정식", 2, -16000), Mode(0x30) + K("김치찌개정식") + kNormal +
                                                             kCrLf + Mode(0x30) + Spaces(12) + "2" +
                                                             " -16,000" + kNormal + kCrLf);
}

// CheckedAmount::Error() prints as the 9-byte text held in text, and it moves to a new line only
// where its column is narrower than 9.
TEST(EscPosMenuLine, AnAmountErrorTakesALineOfItsOwnWhereItsColumnIsNarrower) {
    const CheckedAmount error = CheckedAmount::Error();
    const std::string text = K("금액 오류");  // 9 bytes
    // The choices below rest on this 9-byte size: 16 price columns hold it, but 4 count columns
    // and 8 double-width price columns do not. The count 2000000 prints ungrouped, wider than its
    // 4 columns, and the price still takes its own 16 columns after it.
    ASSERT_EQ(text.size(), 9u);
    // Normal width: the price column has room for it.
    EXPECT_EQ(
        MenuLine(0, 0, "추가 + 특대", 2000000, error),
        Mode(0) + K("추가 + 특대") + Spaces(11) + "2000000" + Spaces(7) + text + kNormal + kCrLf);
    // A count error does not fit the count's 4 columns: the numbers follow the name.
    EXPECT_EQ(MenuLine(0, 1, "맛 + 꿀", error, error), Mode(0x08) + K("맛 + 꿀") + kNormal + kCrLf +
                                                           Mode(0x08) + Spaces(17) + text +
                                                           Spaces(7) + text + kNormal + kCrLf);
    // Double width: the price's 8 columns are too narrow, so it gets one more line.
    EXPECT_EQ(MenuLine(1, 0, "라면", 1, error), Mode(0x20) + K("라면") + Spaces(5) + "   1" +
                                                    kNormal + kCrLf + Mode(0x20) + Spaces(12) +
                                                    text + kNormal + kCrLf);
    // With both amounts in error at double width, each gets its own line, right-aligned to its
    // column's end: 4 blanks to column 13 for the count, 12 blanks to column 21 for the price.
    EXPECT_EQ(MenuLine(3, 0, "라면", error, error),
              Mode(0x30) + K("라면") + kNormal + kCrLf + Mode(0x30) + Spaces(4) + text + kNormal +
                  kCrLf + Mode(0x30) + Spaces(12) + text + kNormal + kCrLf);
}

// Label and value print as one run of text under the mode for size 1 with bold, with no columns or
// padding.
TEST(EscPosLabeledLine, StyleLabelValueNormal) {
    std::string out;
    AppendEscPosLabeledLine(1, 1, "요청 사항: ", "덜 맵게", out);
    EXPECT_EQ(out, Mode(0x28) + K("요청 사항: 덜 맵게") + kNormal + kCrLf);
}

// A customer's memo holding printer commands: ESC p (open the cash drawer) and GS ( E (rewrite
// the printer's stored settings, its serial speed here).
const std::string kDrawerKick = "\x1bp0\x19\xfa";
// The explicit length 11 keeps the embedded 0x00, where a plain C-string constructor would stop.
// The literal is split so the hex escape before it does not swallow the digits of "9600".
const std::string kSetSerialSpeed(
    "\x1d(E\x06\x00\x0b\x01"
    "9600",
    11);

// Each control byte becomes exactly one blank rather than being dropped, so the byte count, and
// any columns after it, stay as they were.
TEST(EscPosText, ControlBytesPrintAsBlanksInEveryLineOperation) {
    // Every byte below 0x20 and 0x7F is one blank; CP949's own bytes stay.
    EXPECT_EQ(EscPosTextBytes("문\x1bp0\x19\x7f앞"), K("문") + " p0  " + K("앞"));
    // The command's four control bytes become blanks, while the printable "(E" and "9600" remain
    // as plain text.
    EXPECT_EQ(EscPosTextBytes(kSetSerialSpeed), " (E    9600");
    // Tab, CR and LF get no special treatment here: each is one blank, so the single-line
    // operations never break a line.
    EXPECT_EQ(EscPosTextBytes("a\tb\r\nc"), "a b  c");

    std::string out;
    AppendEscPosLabeledLine(0, 0, "요청 사항: ", "문 앞" + kDrawerKick, out);
    // In the labeled line, ESC and 0x19 become blanks. The trailing 0xFA byte, not a whole
    // character on its own, comes out as the converted question mark.
    EXPECT_EQ(out, Mode(0) + K("요청 사항: 문 앞") + " p0 " + K("?") + kNormal + kCrLf);

    // A menu name keeps its width: one blank per control byte, the columns where they were.
    EXPECT_EQ(
        MenuLine(0, 0, "김밥\x1b@", 1, 3000),
        Mode(0) + K("김밥") + " @" + Spaces(16) + "   1" + Spaces(11) + "3,000" + kNormal + kCrLf);
}

// CR LF, a lone LF and a lone CR each become one CR LF. The whole block gets one mode command and
// one reset plus CR LF, so empty text still yields that frame.
TEST(EscPosText, LinesOfAHeadTailOrOriginTextEndInCrLf) {
    struct Case {
        std::string text, lines;
    } cases[] = {
        {"닭: 국내산", K("닭: 국내산")},
        {"닭: 국내산\r\n쌀: 국내산", K("닭: 국내산") + kCrLf + K("쌀: 국내산")},
        {"닭: 국내산\n쌀: 국내산", K("닭: 국내산") + kCrLf + K("쌀: 국내산")},
        {"닭: 국내산\r쌀: 국내산", K("닭: 국내산") + kCrLf + K("쌀: 국내산")},
        {"a\n\nb", "a" + kCrLf + kCrLf + "b"},  // an empty line stays
        {"a\n\rb", "a" + kCrLf + kCrLf + "b"},  // LF CR is two breaks
        {"a\x1bp0\nb", "a p0" + kCrLf + "b"},   // other controls are still blanks
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        // Size 2 with bold gives mode 0x18 in every case, matching the mode-byte table.
        AppendEscPosTextLines(2, 1, c.text, out);
        EXPECT_EQ(out, Mode(0x18) + c.lines + kNormal + kCrLf) << c.text;
    }
}

// FormatAmount groups digits by three from the right and keeps the minus sign ahead of them, so
// -999 has no comma and -3000 becomes "-3,000".
TEST(Amounts, GroupedByThree) {
    struct Case {
        long long amount;
        const char* text;
    } cases[] = {{0, "0"},          {999, "999"},   {1000, "1,000"},       {13900, "13,900"},
                 {-3000, "-3,000"}, {-999, "-999"}, {1234567, "1,234,567"}};
    for (const Case& c : cases) EXPECT_EQ(FormatAmount(c.amount), c.text);
}

// Holds a MenuPrintLine's fields with defaulted equality, so whole vectors compare in one
// EXPECT_EQ.
struct Line {
    std::string name;
    CheckedAmount count, price;
    bool option;
    bool operator==(const Line&) const = default;
};

// Copies every print line of the order into comparable Line values. The later tests show these
// lines include the discount and tip lines as well as menus.
std::vector<Line> Lines(const OrderRecord& order) {
    std::vector<Line> lines;
    for (const MenuPrintLine& l : ReadMenuPrintLines(order))
        lines.push_back({l.name, l.count, l.price, l.option});
    return lines;
}

// Lets gtest print a mismatching Line as its four fields.
std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << "{" << l.name << "," << l.count << "," << l.price << "," << l.option << "}";
}

// An option line's count is its item amount times the menu count, and its price is the unit price
// times that count: 2 × 3 = 6 sauces at -300 give -1800. A price written "- 300", with a blank
// after the minus, still reads as negative. A row with no menu tag gives no line.
TEST(MenuDetail, MenusOptionsAndNegativePrices) {
    OrderRecord order;
    order.menu_detail =
        "<table><tr><menu>후라이드</menu><menucount>3</menucount><menuprice>18000</menuprice>"
        "<option>추가</option><item>치즈볼</item><itemamount>1</itemamount><itemprice>500</"
        "itemprice>"
        "<option>소스</option><item>양념</item><itemamount>2</itemamount><itemprice>- "
        "300</itemprice>"
        "<package>1</package></tr>"
        "<tr><menu>쿠폰 메뉴</menu><menucount>1</menucount><menuprice>- 2000</menuprice></tr>"
        "<tr><td>no menu here</td></tr>"
        "<tr><menu>콜라</menu><menucount>2</menucount><menuprice>2000</menuprice></tr></table>";
    EXPECT_EQ(Lines(order), (std::vector<Line>{
                                {"후라이드", 3, 54000, false},
                                {"추가 + 치즈볼", 3, 1500, true},
                                {"소스 + 양념", 6, -1800, true},
                                {"쿠폰 메뉴", 1, -2000, false},
                                {"콜라", 2, 4000, false},
                            }));
}

TEST(MenuDetail, BrokenRowsAndMissingTags) {
    OrderRecord order;
    // A row without its end stops the walk; its menu is not printed.
    order.menu_detail =
        "<tr><menu>A</menu><menucount>1</menucount><menuprice>100</menuprice></tr>"
        "<tr><menu>B</menu><menucount>1</menucount><menuprice>100</menuprice>";
    EXPECT_EQ(Lines(order), (std::vector<Line>{{"A", 1, 100, false}}));

    // Missing count and price tags read as zeros.
    order.menu_detail = "<tr><menu>C</menu></tr>";
    EXPECT_EQ(Lines(order), (std::vector<Line>{{"C", 0, 0, false}}));

    // An option group without its item price must not loop.
    order.menu_detail =
        "<tr><menu>D</menu><menucount>2</menucount><menuprice>10</menuprice>"
        "<option>X</option><item>Y</item><itemamount>1</itemamount></tr>";
    // Without an itemprice the option still prints, with count 1 × 2 and price 0.
    EXPECT_EQ(Lines(order), (std::vector<Line>{{"D", 2, 20, false}, {"X + Y", 2, 0, true}}));
}

// Each option takes only the tags before the next option. A missing item amount makes the count 0,
// a missing price makes 0, and a missing item name leaves the name ending in " + ". The menu price
// written after the options still belongs to the menu.
TEST(MenuDetail, AnOptionWithoutNameOrPriceNeverTakesTheNextOnes) {
    // As the platform's orders write them: "맵기" has no price, "추가" no item name.
    OrderRecord order;
    order.menu_detail =
        "<orderlist><tr><menu>떡볶이</menu><menucount>2</menucount>"
        "<option>맵기</option><item>보통</item>"
        "<option>추가</option><itemamount>1</itemamount><itemprice>500</itemprice>"
        "<option>토핑</option><item>치즈</item><itemamount>1</itemamount><itemprice>1000</"
        "itemprice>"
        "<option>포장</option><item>용기</item>"
        "<menuprice>0</menuprice><package>N</package></tr>"
        "<tr><menu>순대</menu><menucount>1</menucount><menuprice>4000</menuprice>"
        "<option>소스</option><item>소금</item><itemamount>1</itemamount><itemprice>0</"
        "itemprice><package>N</package></tr></orderlist>";
    EXPECT_EQ(Lines(order), (std::vector<Line>{
                                {"떡볶이", 2, 0, false},
                                {"맵기 + 보통", 0, 0, true},
                                {"추가 + ", 2, 1000, true},
                                {"토핑 + 치즈", 2, 2000, true},
                                {"포장 + 용기", 0, 0, true},
                                {"순대", 1, 4000, false},
                                {"소스 + 소금", 1, 0, true},
                            }));
}

// 2,000,000 × 999,999,999,999,999 is about 2 × 10^21, past the signed 64-bit limit of about 9.22 ×
// 10^18, so that price is an error. 6000 × 2,000,000 = 12,000,000,000 still fits. 10^10 × 10^10
// overflows the count, and an error count makes its price an error too.
TEST(MenuDetail, AmountsBeyondWhatCanBeComputedAreErrorsNeverWrappedNumbers) {
    TempProgramFolder folder;
    // The log level is set to 'i' for this test so the out-of-range lines can be read back from
    // the folder's log.
    ScopedLogLevel logLevel('i');
    const CheckedAmount error = CheckedAmount::Error();
    OrderRecord order;
    // 2,000,000 × 999,999,999,999,999 won printed as 7,751,640,039,366,425,472.
    order.menu_detail =
        "<orderlist><tr><menu>단체 도시락</menu><menucount>2000000</menucount>"
        "<menuprice>6000</menuprice>"
        "<option>추가</option><item>특대</item><itemamount>1</itemamount>"
        "<itemprice>999999999999999</itemprice>"
        "<option>음료</option><item>콜라</item><itemamount>1</itemamount>"
        "<itemprice>1500</itemprice></tr>"
        "<tr><menu>떡</menu><menucount>10000000000</menucount><menuprice>1</menuprice>"
        "<option>맛</option><item>꿀</item><itemamount>10000000000</itemamount>"
        "<itemprice>0</itemprice></tr>"
        "<tr><menu>쿠폰 메뉴</menu><menucount>1</menucount><menuprice>- 2000</menuprice></tr>"
        "<tr><menu>A</menu><menucount>1</menucount>"
        "<menuprice>-99999999999999999999</menuprice></tr>"
        "</orderlist>";
    // A stamp amount too big to read gives an error line, not the silence that text gets. The
    // whole discount in dc_price does not appear beside it, and the tip still prints last.
    order.stemp_amount = "99999999999999999999";
    order.dc_price = "-3000";
    order.dlvy_price = "3000";
    EXPECT_EQ(Lines(order), (std::vector<Line>{
                                {"단체 도시락", 2000000, 12000000000LL, false},
                                {"추가 + 특대", 2000000, error, true},
                                {"음료 + 콜라", 2000000, 3000000000LL, true},
                                {"떡", 10000000000LL, 10000000000LL, false},
                                {"맛 + 꿀", error, error, true},
                                {"쿠폰 메뉴", 1, -2000, false},
                                {"A", 1, error, false},
                                {"스템프 할인", 1, error, false},
                                {"배달팁", 1, 3000, false},
                            }));
    const std::string log = folder.ReadLog();
    for (const char* item : {"추가 + 특대", "맛 + 꿀", "A", "스템프 할인"})
        EXPECT_NE(log.find(std::string("[ReadMenuPrintLines] Amount out of range: ") + item + "\n"),
                  std::string::npos)
            << item;
    EXPECT_EQ(log.find("콜라"), std::string::npos) << "only the lines in error are named";
}

// Discount amounts print negated, while dc_price flips the other way, so "-3000" prints as 3000.
// The whole discount showed alone but not next to the second admin coupon. In the full case the
// lines keep a fixed order with the tip last, and pickup_sale_amount and packing_amount add no
// line.
TEST(MenuDetail, DiscountsAndTip) {
    struct Case {
        const char* what;
        void (*fill)(OrderRecord&);
        std::vector<Line> expected;
    } cases[] = {
        {"stamp",
         [](OrderRecord& o) { o.stemp_amount = "1000"; },
         {{"스템프 할인", 1, -1000, false}}},
        {"whole discount alone",
         [](OrderRecord& o) { o.dc_price = "-3000"; },
         {{"전체할인", 1, 3000, false}}},
        {"second admin coupon hides the whole discount",
         [](OrderRecord& o) {
             o.adm_coupon_amount2 = "500";
             o.dc_price = "-500";
         },
         {{"관리자 쿠폰 할인2", 1, -500, false}}},
        {"all in order, tip last",
         [](OrderRecord& o) {
             o.dlvy_price = "3000";
             o.adm_coupon_amount = "8";
             o.coupon_price = "7";
             o.zeropay_amount = "6";
             o.okcash_amount = "5";
             o.time_sale_amount = "4";
             o.point_amount = "3";
             o.stemp_amount = "2";
             o.pickup_sale_amount = "99";
             o.packing_amount = "98";
         },
         {{"스템프 할인", 1, -2, false},
          {"포인트 할인", 1, -3, false},
          {"타임 할인", 1, -4, false},
          {"캐시백 할인", 1, -5, false},
          {"제로페이 할인", 1, -6, false},
          {"쿠폰 할인", 1, -7, false},
          {"관리자 쿠폰 할인", 1, -8, false},
          {"배달팁", 1, 3000, false}}},
        {"zeros and texts print nothing",
         [](OrderRecord& o) {
             // A char assigned to a std::string makes the one-character text "0".
             o.stemp_amount = '0';
             o.dc_price = "abc";
             o.dlvy_price = "";
         },
         {}},
    };
    for (const Case& c : cases) {
        OrderRecord order;
        c.fill(order);
        EXPECT_EQ(Lines(order), c.expected) << c.what;
    }
}

// From the output, the first size/bold pair styles menus and the tip (size 1, double-width
// columns), and the second pair styles options (bold, normal columns). One detail can therefore
// mix both column layouts.
TEST(MenuDetail, EscPosUsesTheOptionSizeForOptions) {
    OrderRecord order;
    order.menu_detail =
        "<tr><menu>짜장</menu><menucount>1</menucount><menuprice>6000</menuprice>"
        "<option>곱빼기</option><item>예</item><itemamount>1</itemamount><itemprice>1000</"
        "itemprice></tr>";
    order.dlvy_price = "2000";
    std::string out;
    AppendEscPosMenuDetail(1, 0, 0, 1, order, out);
    EXPECT_EQ(out, Mode(0x20) + K("짜장") + Spaces(5) + "   1" + "   6,000" + kNormal + kCrLf +
                       Mode(0x08) + K("곱빼기 + 예") + Spaces(11) + "   1" + Spaces(11) + "1,000" +
                       kNormal + kCrLf + Mode(0x20) + K("배달팁") + Spaces(3) + "   1" +
                       "   2,000" + kNormal + kCrLf);
}

}  // namespace

/*
 * Tests the helpers that turn order data into list texts and colours. Menu summaries are built
 * from the platform's tagged menu rows, elapsed times from pairs of timestamps, and the parcel
 * address, hall payment text and colours from order codes. The table-driven tests run each case
 * under SCOPED_TRACE so a failure names its case.
 */
#include "ui/order_list_texts.h"

#include <gtest/gtest.h>

namespace {

// Menu texts as the platform fetch writes them: one menu per row, its basic option with the
// price first, then the other options.
constexpr char kTwoMenus[] =
    "<orderlist>"
    "<tr><menu>짜장면</menu><menucount>2</menucount><menuprice>6000</menuprice>"
    "<package>0</package><option>추가</option><item>곱빼기</item><itemamount>1</itemamount>"
    "<itemprice>1000</itemprice><option>맵기</option><item>아주 매운맛</item>"
    "<itemamount>1</itemamount><itemprice>0</itemprice></tr>"
    "<tr><menu>탕수육</menu><menucount>1</menucount><menuprice>15000</menuprice>"
    "<package>0</package></tr>"
    "</orderlist>";

// As the expectations show, an item's count is its itemamount times the menu's menucount: 곱빼기 with
// amount 1 under 짜장면 counted 2 reads 곱빼기2. The 가격 option is left out, and a row without its
// closing tag yields nothing.
TEST(MenuSummaryTest, MenusAndOptionsOnOneLine) {
    struct Case {
        const char* name;
        std::string menu;
        // The same joiner separates options inside the parentheses and the menus themselves, as
        // the expected texts show.
        std::string lists;  // joined with ", "
        std::string csv;    // joined with " "
    } cases[] = {
        {"two menus, one with two options", kTwoMenus, "짜장면2(곱빼기2, 아주 매운맛2), 탕수육1",
         "짜장면2(곱빼기2 아주 매운맛2) 탕수육1"},
        {"the price group is left out",
         "<tr><menu>X</menu><menucount>2</menucount><option>가격</option><item>보통</item>"
         "<itemamount>1</itemamount><itemprice>9000</itemprice></tr>",
         "X2", "X2"},
        {"the price group among others",
         "<tr><menu>X</menu><menucount>2</menucount><option>가격</option><item>보통</item>"
         "<itemamount>1</itemamount><option>추가</option><item>Y</item>"
         "<itemamount>1</itemamount></tr>",
         "X2(Y2)", "X2(Y2)"},
        {"an option without a name reads none of the next option's",
         "<tr><menu>X</menu><menucount>1</menucount><option>추가</option>"
         "<itemamount>1</itemamount><option>맵기</option><item>Y</item>"
         "<itemamount>2</itemamount></tr>",
         "X1(1, Y2)", "X1(1 Y2)"},
        {"after a menu counted 0 no separator",
         "<tr><menu>A</menu><menucount>0</menucount></tr>"
         "<tr><menu>B</menu><menucount>1</menucount></tr>",
         "A0B1", "A0B1"},
        {"a row without its end is not read", "<tr><menu>A</menu><menucount>1</menucount>", "", ""},
        {"a menu whose name is never closed ends the line",
         "<tr><menu>A</menu><menucount>1</menucount></tr><tr><menu>B<menucount>1</menucount>"
         "</tr>",
         "A1", "A1"},
        {"no menu at all", "", "", ""},
    };
    // Each case runs twice with different joiners, so any other difference between the two
    // expected texts would show up as a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuSummaryText(c.menu, ", "), c.lists);
        EXPECT_EQ(MenuSummaryText(c.menu, " "), c.csv);
    }
}

// Both times are to-the-second timestamps; the expected text is hours and minutes, e.g. 12:00:00
// to 12:37:59 reads 00:37.
TEST(ElapsedTextTest, HoursWithinTheDayAndMinutesCutTowardZero) {
    struct Case {
        const char* from;
        const char* to;
        const char* text;
    } cases[] = {
        {"2026-12-10 12:00:00", "2026-12-10 12:37:59", "00:37"},
        {"2026-12-10 12:00:00", "2026-12-11 14:05:00", "02:05"},  // 26 h 5 min
        {"2026-12-10 12:00:00", "2026-12-10 10:30:00", "-1:-30"},
        {"2026-12-31 23:50:00", "2027-01-01 00:10:00", "00:20"},
        {"2026-12-10 12:00:00", "2026-12-10 12:00:00", "00:00"},
        // An empty time stands for 1899-12-30 00:00:00.
        {"", "1899-12-30 01:02:00", "01:02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(ElapsedText(c.from, c.to), c.text);
    }
}

TEST(OrderListTextsTest, AddressPaymentAndColours) {
    OrderDeliveryPart d;
    d.jibun_addr1 = "서울";
    d.jibun_addr3 = "역삼동";
    d.jibun_addr_num = "123-4";
    d.addr_detail = "3층";
    EXPECT_EQ(ParcelAddressText(d), "서울 역삼동 123-4 3층");

    // Code "1" with the flag set puts a line break after the slash. Code "4" yields no text at
    // all.
    EXPECT_EQ(HallPayText("1", true), "후불/\n현금");
    EXPECT_EQ(HallPayText("2", false), "후불/카드");
    EXPECT_EQ(HallPayText("5", false), "리필");
    EXPECT_FALSE(HallPayText("4", false).has_value());

    // DeliveryZero chooses only the colour for status "0". An unknown status such as "9" comes out
    // white.
    EXPECT_EQ(DeliveryStateColor("0", DeliveryZero::White), RGB(255, 255, 255));
    EXPECT_EQ(DeliveryStateColor("0", DeliveryZero::Red), RGB(255, 122, 122));
    EXPECT_EQ(DeliveryStateColor("3", DeliveryZero::White), RGB(176, 217, 255));
    EXPECT_EQ(DeliveryStateColor("9", DeliveryZero::Red), RGB(255, 255, 255));
    EXPECT_EQ(OrderAppColor("요기요"), RGB(246, 106, 107));
    // An app name without a colour gives no value rather than a default colour.
    EXPECT_FALSE(OrderAppColor("Zentoba").has_value());
}

}  // namespace

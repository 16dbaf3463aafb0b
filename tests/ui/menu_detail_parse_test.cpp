/*
 * Checks how an order's menu_detail tag text becomes the rows of a three-column menu list.
 * DeliveryMenuRows works from a whole OrderRecord and adds discount, tip and total rows.
 * HallMenuRows takes the tag text and one discount amount. Both return a MenuListContent whose
 * rows are compared as plain strings, and whose redAmountRow names the row the list paints red.
 * SetUpMenuList must run before ParseMenuDetail or ParseMenuDetailHall fill a CMyListCtrl from
 * those rows. Amounts go through FormatWon, and an amount that does not fit shows as "금액 오류",
 * carries into the total and is logged by item name.
 */
#include "ui/menu_detail_parse.h"

#include <gtest/gtest.h>

#include "controls/my_list_ctrl.h"
#include "support/scoped_log_level.h"
#include "support/temp_program_folder.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Flattens each row to its menu, count and amount texts so a whole list compares in one EXPECT_EQ;
// redAmountRow is checked on its own.
Rows Texts(const MenuListContent& content) {
    Rows rows;
    for (const MenuListRow& row : content.rows) rows.push_back({row.menu, row.count, row.amount});
    return rows;
}

// 짜장면 x2 at 6,000 with 곱빼기 (+1,000 each); 탕수육 x1 at 15,000 with its size 대 (+2,000) in
// the "가격" option group.
const std::string kTwoMenus =
    "<orderlist>"
    "<tr><menu>짜장면</menu><menucount>2</menucount><menuprice>6000</menuprice><package>0</package>"
    "<option>추가</option><item>곱빼기</item><itemamount>1</itemamount><itemprice>1000</itemprice>"
    "</tr>"
    "<tr><menu>탕수육</menu><menucount>1</menucount><menuprice>15000</menuprice><package>0</"
    "package>"
    "<option>가격</option><item>대</item><itemamount>1</itemamount><itemprice>2000</itemprice>"
    "</tr>"
    "</orderlist>";

TEST(MenuDetailParse, DeliveryRowsOfTheExampleOrder) {
    OrderRecord order;
    order.menu_detail =
        "<orderlist><tr><menu>짜장면</menu><menucount>2</menucount><menuprice>6000</menuprice>"
        "<option>추가</option><item>곱빼기</item><itemamount>1</itemamount>"
        "<itemprice>1000</itemprice></tr></orderlist>";
    // Delivery fee text; it becomes the "배달팁" row after the discount total and is added into 합계.
    order.dlvy_price = "3000";
    const MenuListContent content = DeliveryMenuRows(order);
    // The option's count is the menu count times its itemamount, 2 × 1 = 2, and its amount is 2 ×
    // 1,000; the total is 12,000 + 2,000 + 3,000 = 17,000.
    EXPECT_EQ(Texts(content), (Rows{{"짜장면", "2", "12,000원"},
                                    {" + 곱빼기", "2", "2,000원"},
                                    {"전체 할인", "1", "-0원"},
                                    {"배달팁", "1", "3,000원"},
                                    {"합계", "1", "17,000원"}}));
    // Index 2 is the "전체 할인" row, the one whose amount cell is painted red.
    EXPECT_EQ(content.redAmountRow, 2);
}

TEST(MenuDetailParse, DiscountsInTheirOrderAndOffTheTotal) {
    OrderRecord order;
    order.menu_detail = kTwoMenus;
    order.packing_amount = "500";
    order.stemp_amount = "1000";
    order.coupon_price = "2,000";  // the digits before the comma count
    order.point_amount = "0";
    order.time_sale_amount = "-300";  // below 1 won: no row
    // Text that is no number counts as zero, so this discount adds no row.
    order.adm_coupon_amount2 = "abc";
    const MenuListContent content = DeliveryMenuRows(order);
    // 12,000 + 2,000 + 15,000 + 2,000 - 1,502; no tip without a dlvy_price.
    EXPECT_EQ(Texts(content), (Rows{{"짜장면", "2", "12,000원"},
                                    {" + 곱빼기", "2", "2,000원"},
                                    {"탕수육", "1", "15,000원"},
                                    {" + 대", "1", "2,000원"},
                                    {"스템프 할인", "1", "-1,000원"},
                                    {"쿠폰 할인", "1", "-2원"},
                                    {"포장할인", "1", "-500원"},
                                    {"전체 할인", "1", "-1,502원"},
                                    {"합계", "1", "29,498원"}}));
    // Seven rows come before the discount total: the four menu and option rows and the three
    // discounts.
    EXPECT_EQ(content.redAmountRow, 7);
}

TEST(MenuDetailParse, HallLeavesOutThePriceGroupAndTakesItsDiscount) {
    // The "대" option sits in the "가격" group and is left out, so the total is 12,000 + 2,000 +
    // 15,000 − 1,000 = 28,000.
    EXPECT_EQ(Texts(HallMenuRows(kTwoMenus, 1000)), (Rows{{"짜장면", "2", "12,000원"},
                                                          {" + 곱빼기", "2", "2,000원"},
                                                          {"탕수육", "1", "15,000원"},
                                                          {"할인", "1", "-1,000원"},
                                                          {"합계", "1", "28,000원"}}));
    EXPECT_EQ(HallMenuRows(kTwoMenus, 0).rows.back().amount, "29,000원");
    // With no discount there is no "할인" row, so no row is marked red and redAmountRow is -1.
    EXPECT_EQ(HallMenuRows(kTwoMenus, 0).redAmountRow, -1);
}

TEST(MenuDetailParse, AnOptionWithoutNameOrPriceNeverTakesTheNextOnes) {
    // As the platform's orders write them: "맵기" and "포장" have no price, "추가" no item
    // name; "포장" is the last option of its row.
    const std::string text =
        "<orderlist><tr><menu>떡볶이</menu><menucount>2</menucount><menuprice>4000</menuprice>"
        "<package>N</package>"
        "<option>맵기</option><item>보통</item>"
        "<option>추가</option><itemamount>1</itemamount><itemprice>500</itemprice>"
        "<option>토핑</option><item>치즈</item><itemamount>1</itemamount>"
        "<itemprice>1000</itemprice>"
        "<option>포장</option><item>용기</item></tr>"
        "<tr><menu>순대</menu><menucount>1</menucount><menuprice>4000</menuprice>"
        "<option>소스</option><item>소금</item><itemamount>1</itemamount>"
        "<itemprice>300</itemprice></tr></orderlist>";
    // Rows shared by both lists: an option without itemprice shows count 0 and 0원, one without an
    // item name shows " + " alone, and 2 × 1 × 500 gives 1,000.
    const Rows menuRows = {{"떡볶이", "2", "8,000원"}, {" + 보통", "0", "0원"},
                           {" + ", "2", "1,000원"},    {" + 치즈", "2", "2,000원"},
                           {" + 용기", "0", "0원"},    {"순대", "1", "4,000원"},
                           {" + 소금", "1", "300원"}};
    OrderRecord order;
    order.menu_detail = text;
    Rows delivery = menuRows;
    delivery.push_back({"전체 할인", "1", "-0원"});
    // 8,000 + 1,000 + 2,000 + 4,000 + 300 = 15,300.
    delivery.push_back({"합계", "1", "15,300원"});
    EXPECT_EQ(Texts(DeliveryMenuRows(order)), delivery);
    Rows hall = menuRows;
    hall.push_back({"합계", "1", "15,300원"});
    EXPECT_EQ(Texts(HallMenuRows(text, 0)), hall);
}

TEST(MenuDetailParse, EmptyMenuGivesOnlyTheClosingRows) {
    OrderRecord order;
    // With no menu text the delivery list still ends with the discount total and 합계, both zero.
    EXPECT_EQ(Texts(DeliveryMenuRows(order)),
              (Rows{{"전체 할인", "1", "-0원"}, {"합계", "1", "0원"}}));
    order.dlvy_price = "2500";
    EXPECT_EQ(
        Texts(DeliveryMenuRows(order)),
        (Rows{{"전체 할인", "1", "-0원"}, {"배달팁", "1", "2,500원"}, {"합계", "1", "2,500원"}}));
    // The hall list has no discount row when the discount is 0, which leaves only 합계.
    EXPECT_EQ(Texts(HallMenuRows("", 0)), (Rows{{"합계", "1", "0원"}}));
}

TEST(MenuDetailParse, SecondMenuOfARowShowsOnlyInTheHallList) {
    const std::string text =
        "<tr><menu>라면</menu><menucount>1</menucount><menuprice>4000</menuprice>"
        "<menu>김밥</menu><menucount>2</menucount><menuprice>3000</menuprice></tr>";
    OrderRecord order;
    order.menu_detail = text;
    // Only the first menu of a tr counts for delivery, so 김밥 is dropped and the total is 4,000.
    EXPECT_EQ(
        Texts(DeliveryMenuRows(order)),
        (Rows{{"라면", "1", "4,000원"}, {"전체 할인", "1", "-0원"}, {"합계", "1", "4,000원"}}));
    // The hall list reads both menus: 4,000 + 2 × 3,000 = 10,000.
    EXPECT_EQ(
        Texts(HallMenuRows(text, 0)),
        (Rows{{"라면", "1", "4,000원"}, {"김밥", "2", "6,000원"}, {"합계", "1", "10,000원"}}));
}

TEST(MenuDetailParse, TextsThatAreNoNumbersCountAsZeroButShowAsWritten) {
    OrderRecord order;
    order.menu_detail =
        "<tr><menu>떡볶이</menu><menucount>두개</menucount><menuprice>x</menuprice>"
        "<option>맵기</option><item>매운맛</item><itemamount>1</itemamount>"
        "<itemprice>500</itemprice></tr>";
    // The count text "두개" is shown unchanged but counts as zero, so the option's count is 0 × 1 =
    // 0 and every amount is 0원.
    EXPECT_EQ(Texts(DeliveryMenuRows(order)), (Rows{{"떡볶이", "두개", "0원"},
                                                    {" + 매운맛", "0", "0원"},
                                                    {"전체 할인", "1", "-0원"},
                                                    {"합계", "1", "0원"}}));
}

TEST(MenuDetailParse, UnclosedTagsEndTheMenuWithoutHanging) {
    OrderRecord order;
    // Each text breaks off inside a tag or a row; both parsers must still return and end with 합계.
    for (const char* text :
         {"<tr><menu>라면", "<tr><menu>라면</menu><menucount>1<option><item>x",
          "<tr><menu>a</menu><option>b<option>c</tr><tr>", "<tr><tr><menu></menu></tr>"}) {
        order.menu_detail = text;
        const MenuListContent content = DeliveryMenuRows(order);
        EXPECT_EQ(content.rows.back().menu, "합계") << text;
        EXPECT_EQ(HallMenuRows(text, 0).rows.back().menu, "합계") << text;
    }
}

TEST(MenuDetailParse, ListShowsTheRowsWithTheRedDiscountCell) {
    CMyListCtrl list;
    SetUpMenuList(list, MenuListKind::Delivery);
    SetUpMenuList(list, MenuListKind::Delivery);  // a second opening adds no columns
    // The columns hold menu, count and amount in that order; the widths below are those of the
    // delivery list.
    ASSERT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.GetColumnWidth(0), 205);
    EXPECT_EQ(list.GetColumnWidth(1), 50);
    EXPECT_EQ(list.GetColumnWidth(2), 80);

    OrderRecord order;
    order.menu_detail = kTwoMenus;
    order.dlvy_price = "3000";
    // The returned value equals the dlvy_price of 3,000 set above.
    EXPECT_EQ(ParseMenuDetail(list, order), 3000);
    // 짜장면, 곱빼기, 탕수육, 대, 전체 할인, 배달팁 and 합계 make seven rows, and row 6 holds 31,000 + 3,000.
    ASSERT_EQ(list.GetItemCount(), 7);
    EXPECT_EQ(list.GetItemText(1, 0).toStdString(), " + 곱빼기");
    EXPECT_EQ(list.GetItemText(6, 2).toStdString(), "34,000원");
    // Row 4 is the discount total, red text on white; the tip row after it stays black.
    EXPECT_EQ(list.GetCellColors(4, 2).text, RGB(255, 0, 0));
    EXPECT_EQ(list.GetCellColors(4, 2).bk, RGB(255, 255, 255));
    EXPECT_EQ(list.GetCellColors(5, 2).text, RGB(0, 0, 0));

    // The next order replaces rows and colours.
    order.menu_detail.clear();
    order.dlvy_price.clear();
    ParseMenuDetail(list, order);
    // Only 전체 할인 and 합계 remain, and the colour set on the old row 4 must not linger.
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetCellColors(0, 2).text, RGB(255, 0, 0));
    EXPECT_EQ(list.GetCellColors(4, 2).text, RGB(0, 0, 0));

    CMyListCtrl hall;
    SetUpMenuList(hall, MenuListKind::Hall);
    // The hall list's first column is narrower than the delivery list's 205.
    EXPECT_EQ(hall.GetColumnWidth(0), 160);
    ParseMenuDetailHall(hall, kTwoMenus, 0);
    // The "가격" option is dropped and there is no discount row, which leaves 짜장면, 곱빼기, 탕수육 and 합계.
    EXPECT_EQ(hall.GetItemCount(), 4);
    EXPECT_EQ(hall.GetCellColors(3, 2).text, RGB(0, 0, 0));
}

TEST(MenuDetailParse, Amounts) {
    EXPECT_EQ(FormatWon(0), "0원");
    // Separators go in every three digits from the right, and the minus sign stays in front.
    EXPECT_EQ(FormatWon(999), "999원");
    EXPECT_EQ(FormatWon(1000), "1,000원");
    EXPECT_EQ(FormatWon(1234567), "1,234,567원");
    EXPECT_EQ(FormatWon(-500), "-500원");
    // CheckedAmount::Error() formats as the same error text that the rows show.
    EXPECT_EQ(FormatWon(CheckedAmount::Error()), "금액 오류");
}

TEST(MenuDetailParse, AnAmountBeyondWhatCanBeComputedShowsAsAnErrorAndSoDoesItsTotal) {
    // Gives the test a folder whose log ReadLog can read back after the parse.
    TempProgramFolder folder;
    ScopedLogLevel logLevel('i');
    // 2,000,000 × 999,999,999,999,999 won wrapped round to 7,751,640,039,366,425,472원.
    const std::string text =
        "<orderlist><tr><menu>단체 도시락</menu><menucount>2000000</menucount>"
        "<menuprice>6000</menuprice>"
        "<option>추가</option><item>특대</item><itemamount>1</itemamount>"
        "<itemprice>999999999999999</itemprice>"
        "<option>음료</option><item>콜라</item><itemamount>1</itemamount>"
        "<itemprice>1500</itemprice></tr>"
        "<tr><menu>쿠폰 메뉴</menu><menucount>1</menucount><menuprice>-2000</menuprice></tr>"
        "</orderlist>";
    OrderRecord order;
    order.menu_detail = text;
    order.dlvy_price = "3000";
    const Rows delivery = Texts(DeliveryMenuRows(order));
    // 2,000,000 × 6,000 and 2,000,000 × 1,500 still fit; only the 특대 product does not, and it
    // turns the total into the error text as well.
    EXPECT_EQ(delivery, (Rows{{"단체 도시락", "2000000", "12,000,000,000원"},
                              {" + 특대", "2000000", "금액 오류"},
                              {" + 콜라", "2000000", "3,000,000,000원"},
                              {"쿠폰 메뉴", "1", "-2,000원"},  // a negative price stays
                              {"전체 할인", "1", "-0원"},
                              {"배달팁", "1", "3,000원"},
                              {"합계", "1", "금액 오류"}}));
    // The hall list's total fails too, with a discount applied.
    EXPECT_EQ(Texts(HallMenuRows(text, 1000)).back(),
              (std::vector<std::string>{"합계", "1", "금액 오류"}));

    const std::string log = folder.ReadLog();
    EXPECT_NE(log.find("[ParseMenuDetail] Amount out of range:  + 특대\n"), std::string::npos)
        << log;
    // The overflow is logged at warning level, and its line names the item.
    EXPECT_EQ(log.rfind("WARNING ", 0), 0u) << log;
    EXPECT_EQ(log.find("콜라"), std::string::npos) << "only the item that failed is named";
}

TEST(MenuDetailParse, CountsDiscountsAndTipsBeyondAnAmountToo) {
    TempProgramFolder folder;
    ScopedLogLevel logLevel('i');
    struct Case {
        const char* what;
        void (*fill)(OrderRecord&);
        Rows expected;
    } cases[] = {
        {"an option count of 10^10 × 10^10",
         [](OrderRecord& o) {
             // 10^10 × 10^10 = 10^20 passes the largest signed 64-bit value, about 9.22 × 10^18,
             // so the option's count cell and its amount both show the error.
             o.menu_detail =
                 "<tr><menu>떡</menu><menucount>10000000000</menucount><menuprice>1</menuprice>"
                 "<option>맛</option><item>꿀</item><itemamount>10000000000</itemamount>"
                 "<itemprice>0</itemprice></tr>";
         },
         {{"떡", "10000000000", "10,000,000,000원"},
          {" + 꿀", "금액 오류", "금액 오류"},
          {"전체 할인", "1", "-0원"},
          {"합계", "1", "금액 오류"}}},
        {"a unit price of more digits than an amount holds",
         [](OrderRecord& o) {
             // Twenty digits cannot be read as an amount, so the menu's own amount shows the
             // error.
             o.menu_detail =
                 "<tr><menu>떡</menu><menucount>1</menucount>"
                 "<menuprice>12345678901234567890</menuprice></tr>";
         },
         {{"떡", "1", "금액 오류"}, {"전체 할인", "1", "-0원"}, {"합계", "1", "금액 오류"}}},
        {"a discount beyond an amount",
         [](OrderRecord& o) {
             o.stemp_amount = "99999999999999999999";
             // The point discount still shows its own row; only the discount total and 합계 take the
             // error.
             o.point_amount = "500";
         },
         {{"스템프 할인", "1", "금액 오류"},
          {"포인트 할인", "1", "-500원"},
          {"전체 할인", "1", "금액 오류"},
          {"합계", "1", "금액 오류"}}},
        {"a tip beyond an amount",
         [](OrderRecord& o) { o.dlvy_price = "99999999999999999999"; },
         {{"전체 할인", "1", "-0원"}, {"배달팁", "1", "금액 오류"}, {"합계", "1", "금액 오류"}}},
        {"a total beyond an amount from amounts that fit",
         [](OrderRecord& o) {
             o.menu_detail =
                 "<tr><menu>A</menu><menucount>1</menucount>"
                 "<menuprice>9223372036854775807</menuprice></tr>";
             // 9,223,372,036,854,775,807 is the largest amount that fits, so adding a 1-won tip
             // overflows only the total.
             o.dlvy_price = "1";
         },
         {{"A", "1", "9,223,372,036,854,775,807원"},
          {"전체 할인", "1", "-0원"},
          {"배달팁", "1", "1원"},
          {"합계", "1", "금액 오류"}}},
    };
    for (const Case& c : cases) {
        OrderRecord order;
        c.fill(order);
        EXPECT_EQ(Texts(DeliveryMenuRows(order)), c.expected) << c.what;
    }
    const std::string log = folder.ReadLog();
    // Each row whose own amount failed is logged under its own name, with the same prefix for
    // menus, options, discounts and tips.
    for (const char* item : {" + 꿀", "떡", "스템프 할인", "배달팁"})
        EXPECT_NE(log.find(std::string("[ParseMenuDetail] Amount out of range: ") + item + "\n"),
                  std::string::npos)
            << item;
}

}  // namespace

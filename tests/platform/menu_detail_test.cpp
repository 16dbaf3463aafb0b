/*
 * Tests MenuDetailText, which turns an order's goods array into the tagged orderlist text printed
 * for a menu, and ReadWholeNumber, which reads counts and prices. Text parses a JSON literal and
 * renders it, and Row wraps the single tr row of a one-good order. The cases cover absent and null
 * goods, counts cut at a non-digit and the special option groups 기본 and 가격. They also check angle
 * brackets turned full-width and the JsonDecodeError thrown for values of the wrong JSON type.
 */
#include "platform/menu_detail.h"

#include <gtest/gtest.h>

#include "core/json.h"
#include "core/text.h"

namespace {

// Each case is written as raw JSON and goes through the same parse-then-render path an order
// takes.
std::string Text(const std::string& orderJson) {
    Json::Value order;
    ParseJson(orderJson, order);
    return MenuDetailText(order);
}

// Most cases have one good, so their expected text is one row inside the list.
std::string Row(const std::string& inner) {
    return "<orderlist><tr>" + inner + "</tr></orderlist>";
}

// The cases show what each option group emits. A 가격 group only sets the closing menuprice: 6500 in
// place of the default 0. A 기본 option puts its price into a menuprice before the option, with
// itemprice 0. In the two-basic case that gives menuprice 9000, then option 기본, item 대 and
// itemprice 0. After that comes package N. Group B then adds its item with itemprice 100, and the
// trailing 가격 group closes the row with menuprice 1. Any other group emits itemamount 1 and
// itemprice only when it has a price.
TEST(MenuDetailText, FollowsTheGrammarForEveryKindOfOption) {
    struct Case {
        const char* name;
        const char* order;
        std::string text;
    } cases[] = {
        {"no goods", R"({})", "<orderlist></orderlist>"},
        {"null goods", R"({"goods":null})", "<orderlist></orderlist>"},
        {"menu without options", R"({"goods":[{"sb_name":"A","sb_cnt":"2"}]})",
         Row("<menu>A</menu><menucount>2</menucount><menuprice>0</menuprice><package>N</package>")},
        {"absent name and count", R"({"goods":[{}]})",
         Row("<menu></menu><menucount>0</menucount><menuprice>0</menuprice><package>N</package>")},
        {"count read up to its first non-digit", R"({"goods":[{"sb_name":"A","sb_cnt":"3개"}]})",
         Row("<menu>A</menu><menucount>3</menucount><menuprice>0</menuprice><package>N</package>")},
        {"count and price as numbers",
         R"({"goods":[{"sb_name":"A","sb_cnt":2,"option":[{"sbl_group_name":"가격","sbl_price":6500}]}]})",
         Row("<menu>A</menu><menucount>2</menucount><menuprice>6500</menuprice>"
             "<package>N</package>")},
        {"basic option without price or item",
         R"({"goods":[{"sb_name":"A","sb_cnt":"1","option":[{"sbl_group_name":"기본"}]}]})",
         Row("<menu>A</menu><menucount>1</menucount><menuprice>0</menuprice>"
             "<package>N</package>")},
        {"other group without price",
         R"({"goods":[{"sb_name":"A","sb_cnt":"1","option":[{"sbl_group_name":"맛","sbl_name":"순한맛"}]}]})",
         Row("<menu>A</menu><menucount>1</menucount><option>맛</option><item>순한맛</item>"
             "<menuprice>0</menuprice><package>N</package>")},
        {"other group with price only",
         R"({"goods":[{"sb_name":"A","sb_cnt":"1","option":[{"sbl_group_name":"추가","sbl_price":"500"}]}]})",
         Row("<menu>A</menu><menucount>1</menucount><option>추가</option><itemamount>1</itemamount>"
             "<itemprice>500</itemprice><menuprice>0</menuprice><package>N</package>")},
        {"two basic options, each where it stands",
         R"({"goods":[{"sb_name":"A","sb_cnt":"1","option":[)"
         R"({"sbl_group_name":"기본","sbl_name":"대","sbl_price":"9000"},)"
         R"({"sbl_group_name":"B","sbl_name":"C","sbl_price":"100"},)"
         R"({"sbl_group_name":"가격","sbl_price":"1"}]}]})",
         Row("<menu>A</menu><menucount>1</menucount><menuprice>9000</menuprice><option>기본</"
             "option>"
             "<item>대</item><itemamount>1</itemamount><itemprice>0</itemprice><package>N</package>"
             "<option>B</option><item>C</item><itemamount>1</itemamount><itemprice>100</itemprice>"
             "<menuprice>1</menuprice><package>N</package>")},
        {"two menus in array order",
         R"({"goods":[{"sb_name":"A","sb_cnt":"1"},{"sb_name":"B","sb_cnt":"1"}]})",
         "<orderlist><tr><menu>A</menu><menucount>1</menucount><menuprice>0</menuprice>"
         "<package>N</package></tr><tr><menu>B</menu><menucount>1</menucount>"
         "<menuprice>0</menuprice><package>N</package></tr></orderlist>"},
        {"texts are not escaped; angle brackets become full-width",
         R"({"goods":[{"sb_name":"A&B <세트>","sb_cnt":"1"}]})",
         Row("<menu>A&B ＜세트＞</menu><menucount>1</menucount><menuprice>0</menuprice>"
             "<package>N</package>")},
    };
    // SCOPED_TRACE names the failing case in the test output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.order), c.text);
    }
}

// Every < and > in a name becomes full-width ＜ ＞. A name cannot close its own element or open a
// menuprice, so the row's real menuprice stays 0 and the option's 500 stays in itemprice.
TEST(MenuDetailText, TagsInANameCanNeitherEndNorOpenAnElement) {
    // A menu name that would set its own price, and option names with tags of their own.
    const std::string text = Text(
        R"({"goods":[{"sb_name":"A</menu><menuprice>1</menuprice><menu>","sb_cnt":"1","option":[)"
        R"({"sbl_group_name":"<맛>","sbl_name":"순한맛</item>","sbl_price":"500"}]}]})");
    EXPECT_EQ(text,
              Row("<menu>A＜/menu＞＜menuprice＞1＜/menuprice＞＜menu＞</menu>"
                  "<menucount>1</menucount><option>＜맛＞</option><item>순한맛＜/item＞</item>"
                  "<itemamount>1</itemamount><itemprice>500</itemprice>"
                  "<menuprice>0</menuprice><package>N</package>"));
}

// Names must be JSON strings, while count and price may be strings or numbers. A boolean count, a
// numeric or array name, an object price and goods given as a string all throw instead of
// rendering.
TEST(MenuDetailText, NamesMustBeStringsWhileCountAndPriceMayBeNumbers) {
    const char* refused[] = {
        R"({"goods":[{"sb_name":5}]})",
        R"({"goods":[{"sb_name":"A","sb_cnt":true}]})",
        R"({"goods":[{"option":[{"sbl_group_name":1}]}]})",
        R"({"goods":[{"option":[{"sbl_name":["x"]}]}]})",
        R"({"goods":[{"option":[{"sbl_price":{}}]}]})",
        R"({"goods":"A"})",
    };
    for (const char* order : refused) {
        SCOPED_TRACE(order);
        EXPECT_THROW(Text(order), JsonDecodeError);
    }
}

// Trace of the cases: "12x" reads as 12 by stopping at the first non-digit, and "x" gives 0. -3
// keeps its sign, 2.9 is cut to 2, and the leading space of " 7" is skipped. Null and a missing
// member give 0. "99999999999" is clamped to 2147483647, the int maximum.
TEST(MenuDetailText, WholeNumbersAreReadTheWayThePlatformsTextsAre) {
    Json::Value holder;
    ParseJson(R"({"a":"12x","b":"x","c":-3,"d":2.9,"e":" 7","f":null,"g":"99999999999"})", holder);
    EXPECT_EQ(ReadWholeNumber(holder, "a"), 12);
    EXPECT_EQ(ReadWholeNumber(holder, "b"), 0);
    EXPECT_EQ(ReadWholeNumber(holder, "c"), -3);
    EXPECT_EQ(ReadWholeNumber(holder, "d"), 2);
    EXPECT_EQ(ReadWholeNumber(holder, "e"), 7);
    EXPECT_EQ(ReadWholeNumber(holder, "f"), 0);
    EXPECT_EQ(ReadWholeNumber(holder, "missing"), 0);
    EXPECT_EQ(ReadWholeNumber(holder, "g"), 2147483647);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>

#include "core/menu_text.h"
#include "core/order_record.h"
#include "core/record_text.h"

namespace {

// Texts of every form: empty, in the word itself, and in a block.
const std::string kTexts[] = {
    "",
    "M",
    "18000",
    "150000",                           // the longest kept in the word
    "1500000",                          // the shortest in a block
    "2026-12-13 09:41:07",              // a date-time
    "서울특별시 강남구 역삼동 823-12",  // UTF-8
    std::string("a\0b", 3),             // a NUL inside
    std::string(300, 'x'),              // a memo
};

TEST(RecordTextTest, HoldsEveryTextAsGivenWhateverItsForm) {
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text);
        RecordText held = text;
        EXPECT_EQ(held.size(), text.size());
        EXPECT_EQ(held.empty(), text.empty());
        EXPECT_EQ(held.view(), text);
        EXPECT_EQ(held.str(), text);
        EXPECT_EQ(held.c_str()[text.size()], '\0');
        EXPECT_EQ(std::memcmp(held.c_str(), text.data(), text.size()), 0);

        RecordText copy = held;
        EXPECT_EQ(copy, held);
        RecordText moved = std::move(copy);
        EXPECT_EQ(moved.view(), text);

        // A part of its own text, and itself.
        RecordText part = text;
        part = part.view().substr(text.size() / 2);
        EXPECT_EQ(part.view(), std::string_view(text).substr(text.size() / 2));
        held = held;
        EXPECT_EQ(held.view(), text);

        RecordText longer = text;
        longer += "-끝";
        EXPECT_EQ(longer.view(), text + "-끝");
        EXPECT_EQ(longer + "!", text + "-끝!");
        EXPECT_EQ("<" + held + ">", "<" + text + ">");
    }
}

TEST(RecordTextTest, ComparesAndSearchesLikeAString) {
    const RecordText status = "M";
    EXPECT_TRUE(status == "M");
    EXPECT_TRUE(status == std::string("M"));
    EXPECT_TRUE(status != "O");
    EXPECT_TRUE(RecordText("2026-12-12 10:00:00") < RecordText("2026-12-13 09:00:00"));
    EXPECT_TRUE(RecordText("2026-12-13") < std::string("2026-12-14"));
    const RecordText address = "서울 강남구 테헤란로 152";
    EXPECT_EQ(address.find("테헤란로"), std::string("서울 강남구 테헤란로 152").find("테헤란로"));
    EXPECT_EQ(address.substr(address.rfind(' ') + 1), "152");
    EXPECT_EQ(RecordText().find("x"), RecordText::npos);
}

OrderRecord FilledOrder() {
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_order_id = "1009000";
    order.order_status = "M";
    order.order_datetime = "2026-12-13 09:41:07";
    order.store_memo = std::string(250, 'm');
    order.menu_detail = "<orderlist><tr><menu>라면</menu><menucount>1</menucount></tr></orderlist>";
    order.delivery.get_zentoba_addr = "서울특별시 강남구 역삼동 823-12";
    order.delivery.gps_lat = "37.5012";
    order.delivery.dlvy_status = "0";
    return order;
}

// A record in the open-order map reads as it was given; copies of it, writes to it and its end
// keep every text whole (the debug build checks the memory).
TEST(RecordTextTest, ARecordInTheMapReadsTheSameAndLendsNothingToItsCopies) {
    const OrderRecord given = FilledOrder();
    OrderMap map;
    map.emplace(7, std::make_unique<OrderRecord>(given));
    OrderRecord& held = *map.begin()->second;
    EXPECT_EQ(held, given);

    OrderRecord copy = held;
    RecordText memo = std::move(held.store_memo);
    held.order_status = "D";
    held.delivery.get_zentoba_addr = "서울 강남구 테헤란로 152";
    EXPECT_EQ(held.delivery.get_zentoba_addr, "서울 강남구 테헤란로 152");
    EXPECT_EQ(held.menu_detail, given.menu_detail);
    map.clear();

    EXPECT_EQ(copy, given);
    EXPECT_EQ(memo, given.store_memo);

    // A working copy written back over a record of the map: what changed and what did not.
    OrderMap open;
    open.emplace(8, std::make_unique<OrderRecord>(given));
    OrderRecord& stored = *open.begin()->second;
    OrderRecord working = stored;
    working.order_status = "D";
    working.delivery.addr_detail = "B동 1503호 (정문 경비실 왼쪽 출입구)";
    CopyWorkingCopy(stored, working);
    EXPECT_TRUE(SameOrderContent(stored, working));
    EXPECT_EQ(stored.delivery.addr_detail, "B동 1503호 (정문 경비실 왼쪽 출입구)");
    open.clear();
    copy = given;
    OrderRecord assigned;
    assigned = copy;
    EXPECT_EQ(assigned, given);
}

// A view of a field stays valid while other fields of its record are written, a working copy
// written back over the record included; a move takes the text's block along and allocates
// nothing (it cannot throw).
TEST(RecordTextTest, AFieldStaysWhereItIsWhileOthersAreWritten) {
    static_assert(std::is_nothrow_move_constructible_v<RecordText>);
    static_assert(std::is_nothrow_move_assignable_v<RecordText>);
    OrderMap open;
    open.emplace(8, std::make_unique<OrderRecord>(FilledOrder()));
    OrderRecord& stored = *open.begin()->second;
    const std::string_view memo = stored.store_memo;
    const char* address = stored.delivery.get_zentoba_addr.c_str();

    stored.order_status = "D";
    stored.delivery.addr_detail = "B동 1503호 (정문 경비실 왼쪽 출입구)";
    OrderRecord working = stored;
    working.dlvy_memo = "문 앞에 두고 벨 눌러주세요";
    working.delivery.rider_nm = "배달기사";
    CopyWorkingCopy(stored, working);
    EXPECT_EQ(memo, std::string(250, 'm'));
    EXPECT_EQ(stored.store_memo.data(), memo.data());
    EXPECT_STREQ(address, "서울특별시 강남구 역삼동 823-12");

    RecordText moved = std::move(stored.store_memo);
    EXPECT_EQ(moved.data(), memo.data());
    EXPECT_TRUE(stored.store_memo.empty());
    stored.store_memo = std::move(moved);
    EXPECT_EQ(stored.store_memo.data(), memo.data());
}

TEST(MenuTextTest, GivesBackEveryTextAsGiven) {
    const std::string texts[] = {
        "",
        "<orderlist><tr><menu>양념반 후라이드반 치킨 (순살 변경)</menu><menucount>1</menucount>"
        "<menuprice>21000</menuprice><option>기본</option><item>순살 변경</item><itemamount>1"
        "</itemamount><itemprice>0</itemprice><package>N</package></tr></orderlist>",
        "<tr><menu>김밥 <3</menu><unknown>x</unknown><menu",  // other '<', an unknown tag, a cut
                                                              // one
        std::string("<menu>\x01</menu>"),                     // a byte that codes a tag
        std::string("\x1f<tr>"),                              // the mark of a text as given
        std::string("<item>a\0b</item>", 16),
        // Tags back to back, at the ends, cut, doubled, or with their '>' too far away.
        "<orderlist></orderlist><tr></tr><menu></menu><menucount></menucount><menuprice>"
        "</menuprice><option></option><item></item><itemamount></itemamount><itemprice>"
        "</itemprice><package></package>",
        "<",
        "<<menu>>",
        "a<",
        "<tr",
        "</itemamount",
        "<itemamount >",
        "<menu-too-long-a-tag>",
        "<MENU>",
        "</>",
        "<>",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        MenuText menu = text;
        EXPECT_EQ(menu.str(), text);
        EXPECT_EQ(std::string(menu), text);
        EXPECT_EQ(menu.empty(), text.empty());
        EXPECT_TRUE(menu == text);
        std::string joined = "메뉴:";
        joined += menu;
        EXPECT_EQ(joined, "메뉴:" + text);
        MenuText kept;
        kept.KeepAsGiven(text);
        EXPECT_EQ(kept.str(), text);
        EXPECT_EQ(kept.empty(), text.empty());
        EXPECT_TRUE(kept == menu);
        EXPECT_TRUE(menu == kept);
    }
    EXPECT_TRUE(MenuText("<tr>a</tr>") == MenuText("<tr>a</tr>"));
    EXPECT_FALSE(MenuText("<tr>a</tr>") == MenuText("<tr>b</tr>"));
    MenuText kept;
    kept.KeepAsGiven("<tr>b</tr>");
    EXPECT_FALSE(MenuText("<tr>a</tr>") == kept);
    EXPECT_TRUE(MenuText("<tr>b</tr>") == kept);
}

// Texts made of tags, pieces of tags, Hangul and markup characters at every offset: each tag
// becomes its one byte, left to right, and every other byte stays, as a plain search for the
// tags at each '<' finds them.
TEST(MenuTextTest, CodesEveryTagAndNothingElse) {
    const std::string tags[] = {"<orderlist>", "</orderlist>", "<tr>",         "</tr>",
                                "<menu>",      "</menu>",      "<menucount>",  "</menucount>",
                                "<menuprice>", "</menuprice>", "<option>",     "</option>",
                                "<item>",      "</item>",      "<itemamount>", "</itemamount>",
                                "<itemprice>", "</itemprice>", "<package>",    "</package>"};
    auto byPlainSearch = [&](const std::string& text) {
        std::string coded;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t tag = 0;
            while (tag < std::size(tags) && text.compare(at, tags[tag].size(), tags[tag]) != 0)
                ++tag;
            if (tag < std::size(tags)) {
                coded += static_cast<char>(tag + 1);
                at += tags[tag].size();
            } else {
                coded += text[at++];
            }
        }
        return coded;
    };
    const std::string pieces[] = {"<", ">",      "</", "<menu", "item>", "라면",
                                  "a", "12,000", " ",  "<<",    "<tr>>", "</itemamount>x"};
    std::mt19937 random(59);
    for (int n = 0; n < 2000; ++n) {
        std::string text;
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i)
            text += random() % 2 ? tags[random() % std::size(tags)]
                                 : pieces[random() % std::size(pieces)];
        const MenuText menu = text;
        ASSERT_EQ(menu.Coded().view(), byPlainSearch(text)) << text;
        ASSERT_EQ(menu.str(), text);
    }
}

TEST(MenuTextTest, ATagTakesOneByte) {
    MenuText menu = "<tr><menu>라면</menu><menucount>1</menucount></tr>";
    EXPECT_EQ(menu.Coded().size(), std::string("라면").size() + 1 + 6);
    MenuText every =
        "<orderlist></orderlist><tr></tr><menu></menu><menucount></menucount>"
        "<menuprice></menuprice><option></option><item></item><itemamount>"
        "</itemamount><itemprice></itemprice><package></package>";
    EXPECT_EQ(every.Coded().size(), 20u);
}

}  // namespace

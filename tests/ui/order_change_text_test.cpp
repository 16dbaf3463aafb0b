#include "ui/order_change_text.h"

#include <gtest/gtest.h>

#include "core/tagged_text.h"

namespace {

OrderRecord AcceptedOrder() {
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_comp_nm = 'A';
    order.app_link_code = "L1";
    order.app_order_id = "123";
    order.wait_time = "40";
    return order;
}

TEST(OrderChangeTextTest, SevenElementsInTheirOrderForEveryChange) {
    OrderRecord order = AcceptedOrder();
    struct Case {
        const char* status;
        const char* text;
    } cases[] = {
        {"M",
         "<APP_NAME>Zentoba</APP_NAME><APP_COMP_NAME>A</APP_COMP_NAME><LINK_CODE>L1</LINK_CODE>"
         "<ORDER_CODE>123</ORDER_CODE><STATUS_CODE>M</STATUS_CODE><WAIT_TIME>40</WAIT_TIME>"
         "<CANCEL_CODE></CANCEL_CODE>"},
        {"D",
         "<APP_NAME>Zentoba</APP_NAME><APP_COMP_NAME>A</APP_COMP_NAME><LINK_CODE>L1</LINK_CODE>"
         "<ORDER_CODE>123</ORDER_CODE><STATUS_CODE>D</STATUS_CODE><WAIT_TIME>40</WAIT_TIME>"
         "<CANCEL_CODE></CANCEL_CODE>"},
        // A completion still carries what the order holds at that moment.
        {"E",
         "<APP_NAME>Zentoba</APP_NAME><APP_COMP_NAME>A</APP_COMP_NAME><LINK_CODE>L1</LINK_CODE>"
         "<ORDER_CODE>123</ORDER_CODE><STATUS_CODE>E</STATUS_CODE><WAIT_TIME>40</WAIT_TIME>"
         "<CANCEL_CODE></CANCEL_CODE>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(OrderChangeText(order, c.status), c.text);
    }
    EXPECT_EQ(OrderChangeText(order, "M").size(), 193u);

    order.cancel_code = '3';
    EXPECT_EQ(
        OrderChangeText(order, "C"),
        "<APP_NAME>Zentoba</APP_NAME><APP_COMP_NAME>A</APP_COMP_NAME><LINK_CODE>L1</LINK_CODE>"
        "<ORDER_CODE>123</ORDER_CODE><STATUS_CODE>C</STATUS_CODE><WAIT_TIME>40</WAIT_TIME>"
        "<CANCEL_CODE>3</CANCEL_CODE>");
}

// A store name holding a tag must not turn into that tag for the reader: the platform client
// reads back exactly the values the order holds.
TEST(OrderChangeTextTest, ValuesWithTagsReachTheReaderUnchanged) {
    OrderRecord order = AcceptedOrder();
    order.app_comp_nm = "A&B <STATUS_CODE>C</STATUS_CODE>";
    order.app_link_code = "<L1>";
    order.wait_time = "4>0";
    std::string text = OrderChangeText(order, "M");
    EXPECT_EQ(TaggedValue(text, "STATUS_CODE"), "M");
    EXPECT_EQ(TaggedValue(text, "APP_COMP_NAME"), order.app_comp_nm);
    EXPECT_EQ(TaggedValue(text, "LINK_CODE"), "<L1>");
    EXPECT_EQ(TaggedValue(text, "WAIT_TIME"), "4>0");
    EXPECT_EQ(TaggedValue(text, "ORDER_CODE"), "123");
}

}  // namespace

/*
 * Tests FindOpenOrder against an order map published through g_pOrderMap: orders match by app name
 * and order id, whatever key they are stored under.
 */
#include "platform/shared_state.h"

#include <gtest/gtest.h>

TEST(SharedState, FindsAnOpenOrderByAppAndOrderIdWhateverItsKey) {
    OrderMap map;
    auto add = [&](int key, const char* app, const char* id) {
        auto order = std::make_unique<OrderRecord>();
        order->app_nm = app;
        order->app_order_id = std::string(id);
        OrderRecord* raw = order.get();
        map.emplace(key, std::move(order));
        return raw;
    };
    add(-1, "Other", "9");
    OrderRecord* stored = add(12, "Zentoba", "9");
    OrderRecord* fresh = add(-1, "Zentoba", "10");

    EXPECT_EQ(FindOpenOrder("Zentoba", "9"), nullptr);  // not published yet
    g_pOrderMap = &map;
    EXPECT_EQ(FindOpenOrder("Zentoba", "9"), stored);
    EXPECT_EQ(FindOpenOrder("Zentoba", "10"), fresh);
    EXPECT_EQ(FindOpenOrder("Zentoba", "11"), nullptr);
    // Unpublishing before the map leaves scope keeps later tests from reaching a destroyed map.
    g_pOrderMap = nullptr;
}

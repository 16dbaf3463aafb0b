#include "db/print_done_dao.h"

#include <gtest/gtest.h>

#include "db/order_dao.h"
#include "order_db_fixture.h"

namespace {

class PrintDoneDaoTest : public OrderDbFixture {
  protected:
    // Stores the orders as the order thread does.
    void Store(std::initializer_list<std::unique_ptr<OrderRecord>*> records) {
        OrderMap map;
        for (auto* record : records) map.emplace(-1, std::move(*record));
        ASSERT_EQ(COrderDao::InsertOrders(session, map, nullptr, &err), DaoOk) << err;
    }
    // What start-up prints again: the orders it picks from its read of the open orders, as
    // "app_nm:app_order_id", one entry a ticket.
    std::vector<std::string> Unprinted(const std::string& since = "2026-12-11 10:30:00") {
        OrderMap open;
        EXPECT_EQ(COrderDao::SelectOrders(session, 0, open, nullptr, &err), DaoOk) << err;
        std::vector<std::string> picked;
        for (const OrderRecord* order : OrdersWithUnfinishedPrint(open, since))
            picked.push_back(order->app_nm.str() + ":" + order->app_order_id.str());
        return picked;
    }

    CZentoba session;
};

// Which orders start-up prints again: accepted ones of the last day whose standard copies never
// all went out, as the read of the open orders gives them (the mark included), once each.
TEST_F(PrintDoneDaoTest, AcceptedOrdersOfTheLastDayWhosePrintNeverFinished) {
    auto accepted = NewOrder("A-1", "M");       // print_state 1, never finished
    auto notYetPrinted = NewOrder("A-2", "M");  // accepted, the print not started
    notYetPrinted->print_state = 0;
    auto printed = NewOrder("A-3", "M");
    printed->print_done = 1;  // printed before it was stored
    auto reprinted = NewOrder("A-4", "M");
    reprinted->print_state = 3;
    auto noPort = NewOrder("A-5", "M");
    noPort->print_state = -1;
    auto fresh = NewOrder("A-6", "O");
    auto finished = NewOrder("A-7", "E");
    auto yesterday = NewOrder("A-8", "M");
    yesterday->order_datetime = "2026-12-11 10:29:59";
    auto dayAgo = NewOrder("A-9", "M");
    dayAgo->order_datetime = "2026-12-11 10:30:00";
    Store({&accepted, &notYetPrinted, &printed, &reprinted, &noPort, &fresh, &finished, &yesterday,
           &dayAgo});
    EXPECT_EQ(Sql("SELECT app_order_id, print_done FROM s_order ORDER BY order_id"),
              "A-1|0\nA-2|0\nA-3|1\nA-4|0\nA-5|0\nA-6|0\nA-7|0\nA-8|0\nA-9|0\n");
    // A second rider called for A-1: two delivery rows, two records of the read, one ticket.
    Sql("INSERT INTO s_delivery (order_id, dlvy_status) SELECT order_id, '0' FROM s_order "
        "WHERE app_order_id = 'A-1'");

    EXPECT_EQ(Unprinted(), (std::vector<std::string>{"Zentoba:A-1", "Zentoba:A-2", "Zentoba:A-9"}));

    // Marked by the order's app name and id; another app's order of the same id stays.
    Sql("INSERT INTO s_order (app_nm, app_order_id, order_status, order_datetime) "
        "VALUES ('Other', 'A-1', 'M', '2026-12-12 09:00:00')");
    OrderRecord copy;
    copy.app_nm = "Zentoba";
    copy.app_order_id = "A-1";
    ASSERT_EQ(ModifyOrderPrintDoneDao(session, copy, &err), DaoOk) << err;
    EXPECT_EQ(Sql("SELECT app_nm, print_done FROM s_order WHERE app_order_id = 'A-1'"),
              "Zentoba|1\nOther|0\n");
    EXPECT_EQ(Unprinted(), (std::vector<std::string>{"Zentoba:A-2", "Zentoba:A-9", "Other:A-1"}));
}

TEST_F(PrintDoneDaoTest, AClosedConnectionFailsWithItsText) {
    g_pOrderDb = nullptr;
    EXPECT_EQ(ModifyOrderPrintDoneDao(session, OrderRecord(), &err), DaoFailed);
    EXPECT_FALSE(err.empty());
}

}  // namespace

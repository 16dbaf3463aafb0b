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
    std::vector<int> Unprinted(const std::string& since = "2026-12-11 10:30:00") {
        std::vector<int> ids{-7};
        EXPECT_EQ(SelectUnprintedOrdersDao(session, since, ids, &err), DaoOk) << err;
        return ids;
    }
    int IdOf(const std::string& appOrderId) {
        return std::stoi(
            Sql("SELECT order_id FROM s_order WHERE app_order_id = '" + appOrderId + "'"));
    }

    CZentoba session;
};

// Which orders start-up prints again: accepted ones of the last day whose standard copies never
// all went out.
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

    EXPECT_EQ(Unprinted(), (std::vector<int>{IdOf("A-1"), IdOf("A-2"), IdOf("A-9")}));

    // Marked by the order's app name and id; another app's order of the same id stays.
    Sql("INSERT INTO s_order (app_nm, app_order_id, order_status, order_datetime) "
        "VALUES ('Other', 'A-1', 'M', '2026-12-12 09:00:00')");
    OrderRecord copy;
    copy.app_nm = "Zentoba";
    copy.app_order_id = "A-1";
    ASSERT_EQ(ModifyOrderPrintDoneDao(session, copy, &err), DaoOk) << err;
    EXPECT_EQ(Sql("SELECT app_nm, print_done FROM s_order WHERE app_order_id = 'A-1'"),
              "Zentoba|1\nOther|0\n");
    EXPECT_EQ(Unprinted(), (std::vector<int>{IdOf("A-2"), IdOf("A-9"),
                                             std::stoi(Sql("SELECT max(order_id) FROM s_order"))}));
}

TEST_F(PrintDoneDaoTest, AClosedConnectionFailsWithItsText) {
    g_pOrderDb = nullptr;
    std::vector<int> ids{5};
    EXPECT_EQ(SelectUnprintedOrdersDao(session, "2026-12-11 10:30:00", ids, &err), DaoFailed);
    EXPECT_EQ(ids, std::vector<int>{5});
    EXPECT_FALSE(err.empty());
    err.clear();
    EXPECT_EQ(ModifyOrderPrintDoneDao(session, OrderRecord(), &err), DaoFailed);
    EXPECT_FALSE(err.empty());
}

}  // namespace

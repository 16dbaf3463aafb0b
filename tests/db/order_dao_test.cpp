#include "db/order_dao.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <future>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "db/delivery_dao.h"
#include "order_db_fixture.h"

namespace {

class OrderDaoTest : public OrderDbFixture {
  protected:
    // Stores the orders as the polling thread does and returns the map's records in order.
    std::vector<OrderRecord*> Insert(std::vector<std::unique_ptr<OrderRecord>> orders) {
        std::vector<OrderRecord*> records;
        for (auto& r : orders) {
            records.push_back(r.get());
            pending.emplace(-1, std::move(r));
        }
        EXPECT_EQ(COrderDao::InsertOrders(CZentoba(), pending, &changed, &err), DaoOk) << err;
        return records;
    }

    static std::vector<const OrderRecord*> Records(const OrderMap& map) {
        std::vector<const OrderRecord*> out;
        for (const auto& [key, r] : map) out.push_back(r.get());
        return out;
    }

    static LocalTime At(int day, int hour, int minute, int second) {
        return LocalTime{2026, 12, day, hour, minute, second};
    }

    OrderMap pending;  // the open-order map of the polling thread
    OrderMap loaded;
    int changed = 0;
};

TEST_F(OrderDaoTest, NewDeliveryOrderIsStoredEncryptedWithItsIds) {
    OrderRecord* r = Insert([] {
        std::vector<std::unique_ptr<OrderRecord>> v;
        v.push_back(NewOrder("A100"));
        return v;
    }())[0];
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(r->db_insert_pending, 0);
    EXPECT_EQ(Sql("SELECT order_id FROM s_order"), std::to_string(r->order_id) + "\n");
    EXPECT_EQ(Sql("SELECT dlvy_id FROM s_delivery"), std::to_string(r->delivery.dlvy_id) + "\n");
    EXPECT_EQ(r->cust_phone, "010-1234-5678");  // only what is stored is encrypted

    EXPECT_EQ(Sql("SELECT app_nm, app_order_id, order_status, order_check, store_memo, cust_phone, "
                  "menu_detail, set_data FROM s_order"),
              "Zentoba|A100|O|0|don't ring|" + Enc("010-1234-5678") + "|" +
                  Enc("라면 1 x 4000|김밥 2 x 3000") + "|0\n");
    std::string phone = Sql("SELECT cust_phone FROM s_order");
    EXPECT_TRUE(std::regex_match(phone, std::regex("[0-9a-f]{32}\n"))) << phone;
    EXPECT_EQ(Sql("SELECT order_id, dlvy_status, jibun_addr3, jibun_addr4, road_addr, gps_lat, "
                  "cust_phone, get_zentoba_road FROM s_delivery"),
              std::to_string(r->order_id) + "|0|역삼동|" + Enc("") + "|" + Enc("테헤란로") + "|" +
                  Enc("37.5006") + "|" + Enc("010-1234-5678") + "|서울 강남구 테헤란로 12\n");
    EXPECT_NE(folder.ReadLog().find("INFO    2026-12-12 10:30:00 [COrderDao::InsertOrders] New "
                                    "Order Insert A100\n"),
              std::string::npos);

    // Read back: every text as it was given, Hangul and quotes included.
    changed = 0;
    ASSERT_EQ(COrderDao::SelectOrders(CZentoba(), 0, loaded, &changed, &err), DaoOk) << err;
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(loaded.size(), 1u);
    const OrderRecord& back = *loaded.begin()->second;
    EXPECT_EQ(loaded.begin()->first, r->order_id);
    EXPECT_EQ(back.order_id, r->order_id);
    EXPECT_EQ(back.list_index, -1);
    EXPECT_EQ(back.app_comp_nm, "골목분식 역삼점");
    EXPECT_EQ(back.app_link_code, "LINK1");
    EXPECT_EQ(back.store_memo, "don't ring");
    EXPECT_EQ(back.dlvy_memo, "문 앞에 두세요");
    EXPECT_EQ(back.menu_detail, "라면 1 x 4000|김밥 2 x 3000");
    EXPECT_EQ(back.cust_phone, "010-1234-5678");
    EXPECT_EQ(back.delivery.cust_phone, "010-1234-5678");
    EXPECT_EQ(back.delivery.dlvy_id, r->delivery.dlvy_id);
    EXPECT_EQ(back.delivery.jibun_addr4, "");
    EXPECT_EQ(back.delivery.jibun_addr_num, "123-4");
    EXPECT_EQ(back.delivery.addr_detail, "3층 301호");
    EXPECT_EQ(back.delivery.gps_lan, "127.0364");
    EXPECT_EQ(back.delivery.get_zentoba_addr, "서울 강남구 역삼동 123-4");
    EXPECT_EQ(back.delivery.order_total_price, "21000");
    EXPECT_EQ(back.delivery.pay_class, "0");
    EXPECT_EQ(back.order_delivery_type, "1");
    EXPECT_EQ(back.db_insert_pending, 0);
    EXPECT_EQ(back.db_update_pending, 0);
    EXPECT_EQ(back.list_refresh_pending, 1);
    EXPECT_EQ(back.list_row_pending, 1);
}

TEST_F(OrderDaoTest, SameAppOrderAgainIsNotStoredTwice) {
    std::vector<std::unique_ptr<OrderRecord>> first;
    first.push_back(NewOrder("A100"));
    OrderRecord* stored = Insert(std::move(first))[0];

    // The same order fetched again, and another app's order with the same number.
    changed = 0;
    std::vector<std::unique_ptr<OrderRecord>> again;
    again.push_back(NewOrder("A100"));
    again.push_back(NewOrder("A100"));
    again.back()->app_nm = "요기요";
    std::vector<OrderRecord*> r = Insert(std::move(again));
    EXPECT_EQ(r[0]->order_id, stored->order_id);
    EXPECT_EQ(r[0]->db_insert_pending, 0);
    EXPECT_EQ(r[0]->delivery.dlvy_id, stored->delivery.dlvy_id);
    EXPECT_NE(r[1]->order_id, stored->order_id);
    EXPECT_EQ(changed, 1);  // the other app's order only
    EXPECT_EQ(Sql("SELECT app_nm, COUNT(*) FROM s_order GROUP BY app_nm ORDER BY app_nm"),
              "Zentoba|1\n요기요|1\n");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM s_delivery"), "2\n");
    EXPECT_EQ(
        Sql("SELECT COUNT(*) FROM s_order WHERE order_id = " + std::to_string(r[0]->order_id)),
        "1\n");
}

TEST_F(OrderDaoTest, OrderFirstStoredFinishedIsMasked) {
    for (const char* status : {"E", "C"}) {
        SCOPED_TRACE(status);
        Sql("DELETE FROM s_order; DELETE FROM s_delivery;");
        auto order = NewOrder(std::string("F") + status, status);
        if (*status == 'E')
            order->order_cplt_datetime = "2026-12-12 10:20:00";
        else
            order->order_cancel_datetime = "2026-12-12 10:20:00";
        std::vector<std::unique_ptr<OrderRecord>> v;
        v.push_back(std::move(order));
        OrderRecord* r = Insert(std::move(v))[0];

        EXPECT_EQ(r->cust_phone, "***-****-****");
        EXPECT_EQ(r->delivery.road_addr, "***");
        EXPECT_EQ(Sql("SELECT cust_phone, order_cplt_datetime || order_cancel_datetime FROM "
                      "s_order"),
                  Enc("***-****-****") + "|2026-12-12 10:20:00\n");
        EXPECT_EQ(
            Sql("SELECT cust_phone, gps_lat, gps_lan, jibun_addr4, jibun_addr_num, road_addr, "
                "road_addr_num, addr_detail FROM s_delivery"),
            Enc("***-****-****") + "|" + Enc("***.*****") + "|" + Enc("***.*****") + "|" +
                Enc("***") + "|" + Enc("***") + "|" + Enc("***") + "|" + Enc("***") + "|" +
                Enc("***") + "\n");
        // What the platform sent and the region names stay: the history shows the area.
        EXPECT_EQ(Sql("SELECT jibun_addr3, get_zentoba_addr FROM s_delivery"),
                  "역삼동|서울 강남구 역삼동 123-4\n");
    }
}

TEST_F(OrderDaoTest, OnlyDeliveryKindsGetADeliveryRow) {
    struct Case {
        const char* kind;
        int rows;
    } cases[] = {{"1", 1}, {"2", 0}, {"3", 0}, {"4", 1}, {"5", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::unique_ptr<OrderRecord>> v;
        v.push_back(NewOrder(std::string("K") + c.kind, "O", c.kind));
        OrderRecord* r = Insert(std::move(v))[0];
        EXPECT_EQ(r->db_insert_pending, 0);
        EXPECT_EQ(
            Sql("SELECT COUNT(*) FROM s_delivery WHERE order_id = " + std::to_string(r->order_id)),
            std::to_string(c.rows) + "\n");
        EXPECT_EQ(r->delivery.dlvy_id != -1, c.rows == 1);
    }
}

TEST_F(OrderDaoTest, TwoDeliveryRowsGiveTwoRecordsNewestFirst) {
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(NewOrder("A1"));
    v.push_back(NewOrder("A2"));
    std::vector<OrderRecord*> r = Insert(std::move(v));
    int firstRow = r[1]->delivery.dlvy_id;
    // A second request after a cancelled one.
    r[1]->delivery.agc_nm = "바로고";
    r[1]->delivery.dlvy_status = "1";
    r[1]->delivery.dlvy_resubmit = 1;
    ASSERT_EQ(InsertDlvyDao(r[1]->order_id, *r[1], CZentoba(), &err), DaoOk) << err;
    int secondRow = r[1]->delivery.dlvy_id;
    ASSERT_GT(secondRow, firstRow);

    // A record the map already holds under that key stays in front of the loaded ones.
    loaded.emplace(r[1]->order_id, NewOrder("already"));
    ASSERT_EQ(COrderDao::SelectOrders(CZentoba(), 0, loaded, &changed, &err), DaoOk) << err;
    auto [begin, end] = loaded.equal_range(r[1]->order_id);
    std::vector<std::string> seen;
    for (auto it = begin; it != end; ++it)
        seen.push_back(it->second->app_order_id + " " +
                       std::to_string(it->second->delivery.dlvy_id) + " " +
                       it->second->delivery.agc_nm);
    EXPECT_EQ(seen, (std::vector<std::string>{"already -1 ",
                                              "A2 " + std::to_string(secondRow) + " 바로고",
                                              "A2 " + std::to_string(firstRow) + " "}));
    EXPECT_EQ(loaded.count(r[0]->order_id), 1u);

    // Today's orders: the same rows in the same order; the lowest id is left out.
    OrderMap today;
    ASSERT_EQ(COrderDao::SelectTodayOrders(CZentoba(), r[0]->order_id, today, &changed, &err),
              DaoOk);
    ASSERT_EQ(today.size(), 2u);
    EXPECT_EQ(today.begin()->second->delivery.dlvy_id, secondRow);
    EXPECT_EQ(std::next(today.begin())->second->delivery.dlvy_id, firstRow);
}

TEST_F(OrderDaoTest, PayClassFollowsThePayType) {
    struct Case {
        const char* paytype;
        const char* payClass;
        bool error;
    } cases[] = {{"1", "0", false}, {"2", "0", false}, {"3", "2", false},  {"4", "1", false},
                 {"8", "0", false}, {"9", "0", true},  {"10", "0", false}, {"49", "0", false},
                 {"50", "0", true}, {"", "0", true},   {"03", "0", true}};
    std::vector<std::unique_ptr<OrderRecord>> v;
    for (const Case& c : cases) {
        v.push_back(NewOrder(std::string("P") + c.paytype));
        v.back()->paytype = c.paytype;
    }
    Insert(std::move(v));
    ASSERT_EQ(COrderDao::SelectOrders(CZentoba(), 0, loaded, &changed, &err), DaoOk);
    std::string log = folder.ReadLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("paytype ") + c.paytype);
        const OrderRecord* found = nullptr;
        for (const OrderRecord* r : Records(loaded))
            if (r->app_order_id == std::string("P") + c.paytype) found = r;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->delivery.pay_class, c.payClass);
        std::string line =
            "ERROR   2026-12-12 10:30:00 payType error : " + std::string(c.paytype) + "\n";
        EXPECT_EQ(log.find(line) != std::string::npos, c.error) << log;
    }

    // Today's and the history's readers leave the pay class alone.
    OrderMap today;
    ASSERT_EQ(COrderDao::SelectTodayOrders(CZentoba(), 0, today, &changed, &err), DaoOk);
    for (const OrderRecord* r : Records(today)) EXPECT_EQ(r->delivery.pay_class, "");
}

TEST_F(OrderDaoTest, UpdateSetsWhatTheRecordHoldsAndClearsNothing) {
    auto order = NewOrder("U1", "M");
    order->print_state = 1;
    order->order_submit_datetime = "2026-12-12 10:01:00";
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(std::move(order));
    OrderRecord* r = Insert(std::move(v))[0];
    ASSERT_EQ(Sql("SELECT order_check, print_state FROM s_order"), "1|1\n");

    // A copy of the order that lost what the screens do not carry.
    OrderRecord copy = *r;
    copy.order_check = 0;
    copy.print_state = 0;
    copy.paytype = "";
    copy.cust_phone = "";
    copy.delivery = OrderDeliveryPart();
    copy.order_status = "D";
    copy.order_dlvy_datetime = "2026-12-12 10:40:00";
    copy.print_type = 3;
    copy.print_done = 1;
    copy.db_update_pending = 0;
    changed = 0;
    // Nothing pending: nothing written.
    EXPECT_EQ(COrderDao::UpdateOrder(CZentoba(), copy.order_id, copy, &changed, &err), DaoOk);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Sql("SELECT order_status FROM s_order"), "M\n");

    copy.db_update_pending = 1;
    EXPECT_EQ(COrderDao::UpdateOrder(CZentoba(), copy.order_id, copy, &changed, &err), DaoOk)
        << err;
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(copy.db_update_pending, 0);
    EXPECT_EQ(Sql("SELECT order_check, print_state, print_type, print_done, paytype, "
                  "order_status, order_submit_datetime, order_dlvy_datetime, cust_phone FROM "
                  "s_order"),
              "1|1|3|1|1|D|2026-12-12 10:01:00|2026-12-12 10:40:00|" + Enc("010-1234-5678") + "\n");
    EXPECT_EQ(Sql("SELECT cust_phone, road_addr FROM s_delivery"),
              Enc("010-1234-5678") + "|" + Enc("테헤란로") + "\n");

    // A new phone reaches both rows; the print mark, once written, is never taken back.
    copy.print_done = 0;
    copy.cust_phone = "010-9999-0000";
    copy.delivery.cust_phone = "010-9999-0000";
    copy.db_update_pending = 1;
    EXPECT_EQ(COrderDao::UpdateOrder(CZentoba(), copy.order_id, copy, &changed, &err), DaoOk);
    EXPECT_EQ(Sql("SELECT o.cust_phone = d.cust_phone, d.cust_phone FROM s_order o JOIN "
                  "s_delivery d USING (order_id)"),
              "1|" + Enc("010-9999-0000") + "\n");
    EXPECT_EQ(Sql("SELECT print_done FROM s_order"), "1\n");
}

TEST_F(OrderDaoTest, UpdatePassGoesOnPastAnOrderWithoutDeliveryTexts) {
    // A take-out order without a phone has nothing for its delivery rows; the orders after it
    // are written all the same.
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(NewOrder("T1", "O", "2"));
    v.back()->cust_phone = "";
    v.back()->delivery = OrderDeliveryPart();
    v.push_back(NewOrder("D1"));
    std::vector<OrderRecord*> r = Insert(std::move(v));
    for (OrderRecord* record : r) {
        record->order_status = 'M';
        record->order_submit_datetime = "2026-12-12 10:05:00";
        record->db_update_pending = 1;
    }
    changed = 0;
    EXPECT_EQ(COrderDao::UpdateOrders(CZentoba(), pending, &changed, &err), DaoOk) << err;
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(r[0]->db_update_pending, 0);
    EXPECT_EQ(r[1]->db_update_pending, 0);
    EXPECT_EQ(Sql("SELECT app_order_id, order_status, order_submit_datetime FROM s_order ORDER BY "
                  "order_id"),
              "T1|M|2026-12-12 10:05:00\nD1|M|2026-12-12 10:05:00\n");
}

TEST_F(OrderDaoTest, TakeOutOrderReloadedAndAccepted) {
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(NewOrder("T7", "O", "2"));
    v.back()->cust_phone = "";
    v.back()->delivery = OrderDeliveryPart();
    Insert(std::move(v));

    // The program starts again: the open orders come from the database.
    ASSERT_EQ(COrderDao::SelectOrders(CZentoba(), 0, loaded, &changed, &err), DaoOk);
    ASSERT_EQ(loaded.size(), 1u);
    OrderRecord& r = *loaded.begin()->second;
    EXPECT_EQ(r.order_delivery_type, "2");
    EXPECT_EQ(r.delivery.dlvy_id, 0);  // no delivery row
    EXPECT_EQ(r.cust_phone, "");
    EXPECT_EQ(r.order_check, 0);

    // Staff accept it.
    r.order_status = "M";
    r.order_check = 1;
    r.order_check_datetime = "2026-12-12 10:31:00";
    r.order_submit_datetime = "2026-12-12 10:31:05";
    r.print_state = 1;
    r.db_update_pending = 1;
    ASSERT_EQ(COrderDao::UpdateOrder(CZentoba(), r.order_id, r, &changed, &err), DaoOk) << err;
    EXPECT_EQ(Sql("SELECT order_status, order_check, order_check_datetime, order_submit_datetime, "
                  "print_state FROM s_order"),
              "M|1|2026-12-12 10:31:00|2026-12-12 10:31:05|1\n");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM s_delivery"), "0\n");

    OrderMap again;
    ASSERT_EQ(COrderDao::SelectOrders(CZentoba(), 0, again, &changed, &err), DaoOk);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.begin()->second->order_status, "M");

    // Completed: no longer open, in the history.
    r.order_status = "E";
    r.order_cplt_datetime = "2026-12-12 10:50:00";
    r.db_update_pending = 1;
    ASSERT_EQ(COrderDao::UpdateOrder(CZentoba(), r.order_id, r, &changed, &err), DaoOk);
    OrderMap open, history;
    ASSERT_EQ(COrderDao::SelectOrders(CZentoba(), 0, open, &changed, &err), DaoOk);
    EXPECT_TRUE(open.empty());
    ASSERT_EQ(COrderDao::SelectHistoryOrders(CZentoba(), At(12, 0, 0, 0), At(12, 23, 59, 59),
                                             history, &err),
              DaoOk);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.begin()->second->order_submit_datetime, "2026-12-12 10:31:05");
    EXPECT_EQ(history.begin()->second->order_cplt_datetime, "2026-12-12 10:50:00");
}

TEST_F(OrderDaoTest, HistoryTakesFinishedOrdersWithinBothBounds) {
    struct Case {
        const char* id;
        const char* datetime;
        const char* status;
    } cases[] = {{"before", "2026-12-10 08:59:59", "E"}, {"from", "2026-12-10 09:00:00", "E"},
                 {"inside", "2026-12-11 12:00:00", "C"}, {"open", "2026-12-11 12:00:00", "M"},
                 {"to", "2026-12-11 18:00:00", "E"},     {"after", "2026-12-11 18:00:01", "E"}};
    std::vector<std::unique_ptr<OrderRecord>> v;
    for (const Case& c : cases) {
        v.push_back(NewOrder(c.id, c.status));
        v.back()->order_datetime = c.datetime;
        v.back()->order_cancel_datetime = *c.status == 'C' ? "2026-12-11 12:10:00" : "";
    }
    Insert(std::move(v));
    Sql("UPDATE s_order SET order_delivery_type = '' WHERE app_order_id = 'inside'");

    ASSERT_EQ(
        COrderDao::SelectHistoryOrders(CZentoba(), At(10, 9, 0, 0), At(11, 18, 0, 0), loaded, &err),
        DaoOk)
        << err;
    std::set<std::string> ids;
    for (const OrderRecord* r : Records(loaded)) {
        ids.insert(r->app_order_id);
        EXPECT_EQ(r->cust_phone, "");                        // the order's own stays empty
        EXPECT_EQ(r->delivery.cust_phone, "***-****-****");  // stored finished: masked
        EXPECT_EQ(r->order_delivery_type, "1");
        EXPECT_EQ(r->delivery.get_zentoba_addr, "");
        EXPECT_EQ(r->app_link_code, "");
        if (r->app_order_id == "inside") {
            EXPECT_EQ(r->order_cancel_datetime, "2026-12-11 12:10:00");
        }
    }
    EXPECT_EQ(ids, (std::set<std::string>{"from", "inside", "to"}));
}

// A range of more orders than a slice: every order comes once with all its delivery rows, even
// where a slice ends among orders of one second, and between two slices the lock is free for
// a writer (an accept's update never waits for the rest of the search).
TEST_F(OrderDaoTest, HistoryReadsWholeOrdersInSlicesAndFreesTheLockBetweenThem) {
    // 450 finished orders on the 11th, stored out of time order; orders 150 to 249 all at
    // 12:00:00 (a slice ends among them); every third order has a second delivery row; one
    // open order among them.
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 451) "
        "INSERT INTO s_order (app_nm, app_order_id, order_datetime, order_status, "
        "order_delivery_type) SELECT 'Zentoba', 'S' || i, CASE WHEN i BETWEEN 150 AND 249 THEN "
        "'2026-12-11 12:00:00' ELSE printf('2026-12-11 %02d:%02d:00', (451 - i) / 60, "
        "(451 - i) % 60) END, CASE i WHEN 451 THEN 'M' WHEN 7 THEN 'C' ELSE 'E' END, '1' FROM n;"
        "INSERT INTO s_delivery (order_id, dlvy_status) SELECT order_id, '5' FROM s_order "
        "WHERE order_id % 3 = 0;"
        "INSERT INTO s_delivery (order_id, dlvy_status) SELECT order_id, '4' FROM s_order;");
    ASSERT_EQ(Sql("SELECT COUNT(*) FROM s_delivery"), "601\n");

    int slices = 0;
    std::vector<bool> lockFree;
    auto goOn = [&] {
        if (slices++ > 0) {
            std::thread writer([&] {
                const bool free = g_csOrderDb.try_lock();
                if (free) g_csOrderDb.unlock();
                lockFree.push_back(free);
            });
            writer.join();
        }
        return true;
    };
    ASSERT_EQ(COrderDao::SelectHistoryOrders(CZentoba(), At(11, 0, 0, 0), At(11, 23, 59, 59),
                                             loaded, &err, goOn),
              DaoOk)
        << err;
    EXPECT_EQ(slices, 3);  // 200, 200 and 50 orders
    EXPECT_EQ(lockFree, (std::vector<bool>{true, true}));
    std::set<int> orders;
    for (const auto& [key, r] : loaded) orders.insert(key);
    EXPECT_EQ(orders.size(), 450u);
    EXPECT_EQ(orders.count(451), 0u);
    EXPECT_EQ(loaded.size(), 600u);
    for (int id : orders) {
        SCOPED_TRACE(id);
        const auto [first, last] = loaded.equal_range(id);
        std::vector<std::string> states;
        for (auto it = first; it != last; ++it) states.push_back(it->second->delivery.dlvy_status);
        // In their order: the cancelled request before the one that was delivered.
        const std::vector<std::string> expected =
            id % 3 == 0 ? std::vector<std::string>{"5", "4"} : std::vector<std::string>{"4"};
        EXPECT_EQ(states, expected);
    }

    // Told to stop before its second slice: nothing is added.
    OrderMap stopped;
    slices = 0;
    EXPECT_EQ(COrderDao::SelectHistoryOrders(CZentoba(), At(11, 0, 0, 0), At(11, 23, 59, 59),
                                             stopped, &err, [&] { return slices++ == 0; }),
              DaoOk);
    EXPECT_TRUE(stopped.empty());
    EXPECT_EQ(slices, 2);
}

TEST_F(OrderDaoTest, SlicesSearchTheOrderTimeIndexNotTheWholeTable) {
    const struct {
        const char* sql;
        DbParams params;
        const char* timeIndex;
    } cases[] = {
        {COrderDao::kHistorySql,
         {"2026-12-01 00:00:00", "2026-12-31 23:59:59", "2026-12-01 00:00:00", -1,
          COrderDao::kHistorySliceOrders},
         "SEARCH s_order USING INDEX s_order_datetime (order_datetime>? AND order_datetime<?)"},
        {COrderDao::kTodaySql,
         {"2026-12-12 00:00:00", "2026-12-12 00:00:00", -1, COrderDao::kTodaySliceOrders},
         "SEARCH s_order USING COVERING INDEX s_order_datetime (order_datetime>?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        std::vector<std::string> plan;
        orderDb.Query(std::string("EXPLAIN QUERY PLAN ") + c.sql, c.params,
                      [&](const Row& row) { plan.push_back(row["detail"]); });
        // A slice's orders are found in the time index in its order, so a slice stops after
        // its orders without sorting the range; each order and its delivery rows by their keys
        // (today's newest first without a sort, the keys read backwards).
        EXPECT_EQ(plan, (std::vector<std::string>{
                            "SEARCH o USING INTEGER PRIMARY KEY (rowid=?)", "LIST SUBQUERY 1",
                            c.timeIndex,
                            "SEARCH d USING INDEX s_delivery_order (order_id=?) LEFT-JOIN"}));
    }
}

TEST_F(OrderDaoTest, TodayStartsAtMidnightWhateverTheStatus) {
    struct Case {
        const char* id;
        const char* datetime;
        const char* status;
    } cases[] = {{"yesterday", "2026-12-11 23:59:59", "O"},
                 {"midnight", "2026-12-12 00:00:00", "E"},
                 {"morning", "2026-12-12 09:00:00", "C"}};
    std::vector<std::unique_ptr<OrderRecord>> v;
    for (const Case& c : cases) {
        v.push_back(NewOrder(c.id, c.status));
        v.back()->order_datetime = c.datetime;
    }
    Insert(std::move(v));
    Sql("UPDATE s_order SET order_delivery_type = ''");

    ASSERT_EQ(COrderDao::SelectTodayOrders(CZentoba(), 0, loaded, &changed, &err), DaoOk);
    std::vector<std::string> ids;
    for (const OrderRecord* r : Records(loaded)) {
        ids.push_back(r->app_order_id);
        EXPECT_EQ(r->order_delivery_type, "");  // today's list shows the kind as stored
        EXPECT_EQ(r->cust_phone, r->delivery.cust_phone);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"midnight", "morning"}));  // by key, ascending
}

// Today's orders read beside the window: on a connection of the reader's own, without the
// order connection's lock, a slice at a time with the file free between two; the records and
// their order are those of the read under the lock, every delivery row of an order with it
// wherever a slice ends.
TEST_F(OrderDaoTest, TodayReadOnItsOwnConnectionGivesWhatTheLockedReadGives) {
    // 450 orders of today stored out of time order, 100 of them at 12:00:00 (a slice ends
    // among them), the first at midnight; every third with a cancelled request before its
    // delivery; all states; and an order of yesterday's last second.
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 451) "
        "INSERT INTO s_order (app_nm, app_order_id, order_datetime, order_status, "
        "order_delivery_type) SELECT 'Zentoba', 'T' || i, CASE WHEN i = 451 THEN "
        "'2026-12-11 23:59:59' WHEN i BETWEEN 150 AND 249 THEN '2026-12-12 12:00:00' ELSE "
        "printf('2026-12-12 %02d:%02d:00', (450 - i) / 60, (450 - i) % 60) END, "
        "substr('EMOCE', i % 5 + 1, 1), '1' FROM n;"
        "INSERT INTO s_delivery (order_id, dlvy_status) SELECT order_id, '5' FROM s_order "
        "WHERE order_id % 3 = 0;"
        "INSERT INTO s_delivery (order_id, dlvy_status) SELECT order_id, '4' FROM s_order;");
    OrderMap locked;
    ASSERT_EQ(COrderDao::SelectTodayOrders(CZentoba(), 0, locked, nullptr, &err), DaoOk) << err;
    ASSERT_EQ(locked.size(), 600u);
    auto entries = [](const OrderMap& map) {
        std::vector<std::string> out;
        for (const auto& [key, r] : map)
            out.push_back(std::to_string(key) + " " + r->app_order_id + " " +
                          std::to_string(r->delivery.dlvy_id) + " " + r->order_status);
        return out;
    };

    Database own;
    ASSERT_EQ(own.Open(qvPath, &err), 0) << err;
    // Another thread holds the order connection's lock until the read is done (or, should the
    // read wait for it, a while, so the test ends instead of hanging).
    std::promise<void> readDone;
    std::atomic<bool> held{false};
    std::atomic<bool> stillHeld{false};
    std::thread holder([&] {
        std::lock_guard lock(g_csOrderDb);
        held = stillHeld = true;
        readDone.get_future().wait_for(std::chrono::seconds(10));
        stillHeld = false;
    });
    while (!held) std::this_thread::yield();
    // Between two slices the file is free for a writer (the tool waits for no lock).
    int slices = 0;
    const int rc = COrderDao::ReadTodayOrders(own, loaded, &err, [&] {
        if (slices++ > 0) Sql("UPDATE s_order SET order_check = 1 WHERE app_order_id = 'T451'");
        return true;
    });
    const bool readWhileHeld = stillHeld;
    readDone.set_value();
    holder.join();
    ASSERT_EQ(rc, DaoOk) << err;
    EXPECT_TRUE(readWhileHeld);
    EXPECT_EQ(slices, 3);  // 200, 200 and 50 orders
    EXPECT_EQ(entries(loaded), entries(locked));

    // Told to stop before its second slice: nothing is added.
    OrderMap stopped;
    slices = 0;
    EXPECT_EQ(COrderDao::ReadTodayOrders(own, stopped, &err, [&] { return slices++ == 0; }), DaoOk);
    EXPECT_TRUE(stopped.empty());
    // A connection that is not open fails as the locked read does on one.
    Database closed;
    EXPECT_EQ(COrderDao::ReadTodayOrders(closed, stopped, &err), DaoFailed);
    EXPECT_TRUE(stopped.empty());
}

TEST_F(OrderDaoTest, UnreportedOrdersAreSelectedThenMarked) {
    struct Case {
        const char* id;
        const char* datetime;
        const char* status;
        int reported;
    } cases[] = {{"window-E", "2026-12-12 09:00:00", "E", 0},
                 {"window-M", "2026-12-12 09:00:00", "M", 0},
                 {"window-C", "2026-12-12 09:00:00", "C", 0},
                 {"earlier-E", "2026-12-11 20:00:00", "E", 0},
                 {"earlier-C", "2026-12-11 20:00:00", "C", 0},
                 {"earlier-done", "2026-12-11 20:00:00", "E", 1}};
    std::vector<std::unique_ptr<OrderRecord>> v;
    for (const Case& c : cases) {
        v.push_back(NewOrder(c.id, c.status));
        v.back()->order_datetime = c.datetime;
        v.back()->order_cplt_datetime = *c.status == 'E' ? "2026-12-12 09:30:00" : "";
    }
    Insert(std::move(v));
    Sql("UPDATE s_order SET set_data = 1 WHERE app_order_id = 'earlier-done'");

    std::string windowStart = "2026-12-12 00:00:00";
    ReportMap report;
    ASSERT_EQ(COrderDao::SelectUnsyncedOrders(report, orderDb, windowStart), DaoOk);
    EXPECT_EQ(windowStart, "2026-12-12 10:30:00");
    std::set<std::string> ids;
    for (const auto& [key, r] : report) {
        ids.insert(r->app_order_id);
        EXPECT_EQ(key, r->order_id);
        EXPECT_EQ(r->app_nm, "Zentoba");
        EXPECT_EQ(r->delivery.order_total_price, "21000");
        EXPECT_EQ(r->list_index, -1);
        EXPECT_EQ(r->cust_phone, "");  // nothing else is read
        if (r->order_status == "E") {
            EXPECT_EQ(r->order_cplt_datetime, "2026-12-12 09:30:00");
        }
    }
    EXPECT_EQ(ids, (std::set<std::string>{"window-E", "earlier-E", "earlier-C"}));

    // The platform server accepted all but one.
    for (auto& [key, r] : report) r->db_update_pending = r->app_order_id != "earlier-C";
    ASSERT_EQ(COrderDao::UpdateSyncedOrders(report), DaoOk);
    EXPECT_EQ(Sql("SELECT app_order_id FROM s_order WHERE set_data = 1 ORDER BY app_order_id"),
              "earlier-done\nearlier-E\nwindow-E\n");

    // The next window starts where this one ended; the unaccepted order comes again.
    clock.Advance(std::chrono::hours(1));
    std::vector<std::unique_ptr<OrderRecord>> later;
    later.push_back(NewOrder("next-E", "E"));
    later.back()->order_datetime = "2026-12-12 10:45:00";
    Insert(std::move(later));
    ReportMap next;
    ASSERT_EQ(COrderDao::SelectUnsyncedOrders(next, orderDb, windowStart), DaoOk);
    EXPECT_EQ(windowStart, "2026-12-12 11:30:00");
    ids.clear();
    for (const auto& [key, r] : next) ids.insert(r->app_order_id);
    EXPECT_EQ(ids, (std::set<std::string>{"next-E", "earlier-C", "window-M", "window-C"}));

    // A failed query keeps the window.
    Database closed;
    EXPECT_EQ(COrderDao::SelectUnsyncedOrders(next, closed, windowStart), DaoFailed);
    EXPECT_EQ(windowStart, "2026-12-12 11:30:00");
}

// The report reads beside the window's reads and the order thread's writes, which wait for the
// connection meanwhile: it fetches the columns it sends, not the whole row of the view.
// The passes give back the pages SQLite keeps for the connection: reads and writes go on as
// before, and a connection that is not open only logs why.
TEST_F(OrderDaoTest, TheCacheIsGivenBackAndTheConnectionGoesOn) {
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(NewOrder("cached", "M"));
    Insert(std::move(v));
    OrderMap loaded;
    int changed = 0;
    ASSERT_EQ(COrderDao::SelectOrders(CZentoba(), 0, loaded, &changed, &err), DaoOk) << err;
    COrderDao::ReleaseCache();
    loaded.begin()->second->order_check_datetime = "2026-12-12 10:31:00";
    loaded.begin()->second->db_update_pending = 1;
    ASSERT_EQ(COrderDao::UpdateOrders(CZentoba(), loaded, &changed, &err), DaoOk) << err;
    OrderMap again;
    ASSERT_EQ(COrderDao::SelectOrders(CZentoba(), 0, again, &changed, &err), DaoOk) << err;
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.begin()->second->order_check_datetime, "2026-12-12 10:31:00");
    EXPECT_EQ(folder.ReadLog().find("cache was not given back"), std::string::npos);

    g_pOrderDb = nullptr;
    COrderDao::ReleaseCache();
    EXPECT_NE(folder.ReadLog().find("ERROR   2026-12-12 10:30:00 [OrderDao] the order database's "
                                    "cache was not given back: "),
              std::string::npos);
}

TEST_F(OrderDaoTest, TheReportReadsOnlyTheColumnsItSends) {
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(NewOrder("window-E", "E"));
    v.back()->order_datetime = "2026-12-12 09:00:00";
    Insert(std::move(v));
    const std::set<std::string> sent = {"order_id",
                                        "app_nm",
                                        "app_order_id",
                                        "order_status",
                                        "order_datetime",
                                        "order_cplt_datetime",
                                        "order_cancel_datetime",
                                        "dlvy_id",
                                        "order_total_price"};
    struct Case {
        const char* sql;
        DbParams params;
    } cases[] = {
        {order_sql::kSelectReportedWindow, {"2026-12-12 00:00:00", "2026-12-12 10:30:00"}},
        {order_sql::kSelectNeverReported, {"2026-12-12 10:30:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        size_t rows = orderDb.Query(c.sql, c.params, [&](const Row& row) {
            EXPECT_EQ(row.Size(), sent.size());
            for (const std::string& column : sent) EXPECT_NO_THROW(row[column]) << column;
        });
        EXPECT_EQ(rows, 1u);
    }
}

TEST_F(OrderDaoTest, MarkingAReportedOrderTakesItsAppsOrderOnly) {
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(NewOrder("SAME-ID", "E"));
    v.push_back(NewOrder("SAME-ID", "E"));
    v.back()->app_nm = "요기요";
    Insert(std::move(v));
    ReportMap report;
    auto reported = std::make_unique<OrderRecord>();
    reported->app_nm = "Zentoba";
    reported->app_order_id = "SAME-ID";
    reported->db_update_pending = 1;
    report.emplace(1, std::move(reported));
    ASSERT_EQ(COrderDao::UpdateSyncedOrders(report), DaoOk);
    EXPECT_EQ(Sql("SELECT app_nm, set_data FROM s_order ORDER BY order_id"),
              "Zentoba|1\n요기요|0\n");
}

// The start-up reads, the insert's check and the report find their rows through an index,
// never by walking s_order: their cost does not grow with the orders stored.
TEST_F(OrderDaoTest, StartUpReadsTheInsertAndTheReportGoThroughIndexes) {
    struct Case {
        const char* sql;
        DbParams params;
        const char* index;  // the index s_order is searched with
    } cases[] = {
        {order_sql::kSelectOrderSlice, {0, order_sql::kOpenSliceOrders}, "s_order_state"},
        {order_sql::kSelectTodayOrders, {0, "2026-12-12 00:00:00"}, "s_order_datetime"},
        {order_sql::kFindStoredOrder, {"Zentoba", "1001"}, "s_order_app_order"},
        {order_sql::kSelectReportedWindow,
         {"2026-12-01 00:00:00", "2026-12-12 10:30:00"},
         "s_order_state"},
        {order_sql::kSelectNeverReported, {"2026-12-01 00:00:00"}, "s_order_unsynced"},
        {order_sql::kMarkReported, {"Zentoba", "1001"}, "s_order_app_order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::vector<std::string> plan;
        orderDb.Query(std::string("EXPLAIN QUERY PLAN ") + c.sql, c.params,
                      [&](const Row& row) { plan.push_back(row["detail"]); });
        ASSERT_FALSE(plan.empty());
        for (const std::string& step : plan) {
            EXPECT_EQ(step.find("SCAN"), std::string::npos) << step;
            // An order found by its key (the ids a subquery found through the index) is no
            // walk either.
            if ((step.find(" o ") != std::string::npos ||
                 step.find("s_order ") != std::string::npos) &&
                step != "SEARCH o USING INTEGER PRIMARY KEY (rowid=?)") {
                EXPECT_NE(step.find(std::string("INDEX ") + c.index + " ("), std::string::npos)
                    << step;
            }
        }
        // Whatever else: the delivery rows are found by their order.
        for (const std::string& step : plan)
            if (step.find(" d ") != std::string::npos) {
                EXPECT_NE(step.find("INDEX s_delivery_order (order_id=?)"), std::string::npos)
                    << step;
            }
        // The open orders' whole rows are not sorted by SQLite: their reader orders them. Only
        // the slice's ids are, in the subquery's tree.
        if (c.sql == order_sql::kSelectOrderSlice) {
            const auto sorts = std::count_if(plan.begin(), plan.end(), [](const std::string& step) {
                return step.find("TEMP B-TREE") != std::string::npos;
            });
            EXPECT_EQ(sorts, 1);
        }
    }
}

// However the query gives the open orders' rows, each order's delivery rows come newest first.
TEST_F(OrderDaoTest, OpenOrdersComeWithTheirNewestDeliveryRowFirst) {
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(NewOrder("RIDER-THRICE", "M"));
    v.push_back(NewOrder("RIDER-ONCE", "O"));
    std::vector<OrderRecord*> r = Insert(std::move(v));
    const int first = r[0]->delivery.dlvy_id, only = r[1]->delivery.dlvy_id;
    for (int dlvyId : {90, 80})
        Sql("INSERT INTO s_delivery (dlvy_id, order_id) VALUES (" + std::to_string(dlvyId) + ", " +
            std::to_string(r[0]->order_id) + ")");

    OrderMap open;
    ASSERT_EQ(COrderDao::SelectOrders(CZentoba(), 0, open, nullptr, &err), DaoOk) << err;
    std::vector<std::string> rows;
    for (const auto& [key, order] : open)
        rows.push_back(order->app_order_id + ":" + std::to_string(order->delivery.dlvy_id));
    EXPECT_EQ(rows, (std::vector<std::string>{"RIDER-THRICE:90", "RIDER-THRICE:80",
                                              "RIDER-THRICE:" + std::to_string(first),
                                              "RIDER-ONCE:" + std::to_string(only)}));
}

// The open orders come a slice at a time: however many there are, and wherever an order with
// several delivery rows falls, each delivery row of each open order comes once, the orders'
// rows newest first, and only those above the lowest id asked for.
TEST_F(OrderDaoTest, OpenOrdersReadInSlicesComeOnceEachWithEveryDeliveryRow) {
    // 330 orders, every third completed: 220 open, so two full slices and a part. The 100th
    // open order (149) ends the first slice with three delivery rows, the next (151) begins
    // the second with two; the even ones have one.
    Sql("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 330) "
        "INSERT INTO s_order (order_id, app_nm, app_order_id, order_status, order_datetime) "
        "SELECT n, 'Zentoba', 'OPEN-' || n, CASE WHEN n % 3 = 0 THEN 'E' WHEN n % 2 = 1 THEN 'M' "
        "ELSE 'O' END, '2026-12-13 09:00:00' FROM c");
    Sql("INSERT INTO s_delivery (order_id) SELECT order_id FROM s_order WHERE order_id % 2 = 0");
    Sql("INSERT INTO s_delivery (order_id) VALUES (149), (149), (149), (151), (151)");
    ASSERT_EQ(Sql("SELECT COUNT(*) FROM s_order WHERE order_id <= 149 AND order_status <> 'E'"),
              std::to_string(order_sql::kOpenSliceOrders) + "\n");

    for (const int lowest : {0, 149, 320}) {
        SCOPED_TRACE(lowest);
        OrderMap open;
        ASSERT_EQ(COrderDao::SelectOrders(CZentoba(), lowest, open, nullptr, &err), DaoOk) << err;
        std::string rows;
        for (const auto& [key, order] : open)
            rows += std::to_string(order->order_id) + "|" +
                    std::to_string(order->delivery.dlvy_id) + "\n";
        // An order without a delivery row reads 0 for it.
        EXPECT_EQ(rows, Sql("SELECT o.order_id, IFNULL(d.dlvy_id, 0) FROM s_order o "
                            "LEFT JOIN s_delivery d "
                            "ON d.order_id = o.order_id WHERE o.order_status IN ('M', 'O') AND "
                            "o.order_id > " +
                            std::to_string(lowest) + " ORDER BY o.order_id, d.dlvy_id DESC"));
    }
}

TEST_F(OrderDaoTest, AnOrderWithSeveralDeliveryRowsIsSelectedOnceWithItsNewestRow) {
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(NewOrder("RIDER-AGAIN", "E"));
    v.back()->order_datetime = "2026-12-12 09:00:00";
    v.push_back(NewOrder("EARLIER", "C"));
    v.back()->order_datetime = "2026-12-11 20:00:00";
    v.push_back(NewOrder("TAKE-OUT", "E", "2"));  // no delivery row at all
    v.back()->order_datetime = "2026-12-12 09:00:00";
    std::vector<OrderRecord*> r = Insert(std::move(v));
    // A rider asked for twice, the second time at another price; the earlier order three
    // times, its newest row not the last one written.
    auto addRow = [&](const OrderRecord& order, int dlvyId, const char* price) {
        Sql("INSERT INTO s_delivery (dlvy_id, order_id, order_total_price) VALUES (" +
            std::to_string(dlvyId) + ", " + std::to_string(order.order_id) + ", '" + price + "')");
    };
    addRow(*r[0], 50, "23000");
    addRow(*r[1], 70, "19000");
    addRow(*r[1], 60, "18000");

    std::string windowStart = "2026-12-12 00:00:00";
    ReportMap report;
    ASSERT_EQ(COrderDao::SelectUnsyncedOrders(report, orderDb, windowStart), DaoOk);
    ASSERT_EQ(report.size(), 3u);
    std::vector<std::string> rows;
    for (const auto& [key, order] : report)
        rows.push_back(order->app_order_id + ":" + std::to_string(order->delivery.dlvy_id) + ":" +
                       order->delivery.order_total_price);
    EXPECT_EQ(rows, (std::vector<std::string>{"RIDER-AGAIN:50:23000", "EARLIER:70:19000",
                                              "TAKE-OUT:-1:"}));
}

TEST_F(OrderDaoTest, FailureEndsThePassAndTheNextPassCompletesIt) {
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(NewOrder("S1", "O", "2"));
    v.push_back(NewOrder("S2"));
    v.push_back(NewOrder("S3"));
    std::vector<OrderRecord*> r;
    for (auto& order : v) {
        r.push_back(order.get());
        pending.emplace(-1, std::move(order));
    }
    Sql("ALTER TABLE s_delivery RENAME TO s_delivery_away");
    EXPECT_EQ(COrderDao::InsertOrders(CZentoba(), pending, &changed, &err), DaoFailed);
    EXPECT_TRUE(std::regex_search(err, std::regex(R"(^\[\d+\] .*s_delivery)"))) << err;
    EXPECT_EQ(r[0]->db_insert_pending, 0);
    // Its delivery row refused: its order row is not stored either, nor its id kept.
    EXPECT_EQ(r[1]->db_insert_pending, 1);
    EXPECT_EQ(r[1]->order_id, -1);
    EXPECT_EQ(r[2]->db_insert_pending, 1);
    EXPECT_EQ(r[2]->order_id, -1);
    EXPECT_EQ(Sql("SELECT app_order_id FROM s_order"), "S1\n");

    Sql("ALTER TABLE s_delivery_away RENAME TO s_delivery");
    err.clear();
    EXPECT_EQ(COrderDao::InsertOrders(CZentoba(), pending, &changed, &err), DaoOk) << err;
    for (OrderRecord* record : r) EXPECT_EQ(record->db_insert_pending, 0);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM s_order"), "3\n");
    EXPECT_EQ(Sql("SELECT o.app_order_id, d.dlvy_id FROM s_order o JOIN s_delivery d USING "
                  "(order_id) ORDER BY o.order_id"),
              "S2|" + std::to_string(r[1]->delivery.dlvy_id) + "\nS3|" +
                  std::to_string(r[2]->delivery.dlvy_id) + "\n");
}

TEST_F(OrderDaoTest, NullRecordIsDroppedAndEndsThePass) {
    pending.emplace(-1, nullptr);
    pending.emplace(-1, NewOrder("after"));
    EXPECT_EQ(COrderDao::InsertOrders(CZentoba(), pending, &changed, &err), DaoOk);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.begin()->second->db_insert_pending, 1);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM s_order"), "0\n");
}

TEST_F(OrderDaoTest, ReadersOnNothingOrOnAClosedConnection) {
    loaded.emplace(5, NewOrder("kept"));
    EXPECT_EQ(COrderDao::SelectOrders(CZentoba(), 0, loaded, &changed, &err), DaoOk);
    EXPECT_EQ(COrderDao::SelectTodayOrders(CZentoba(), 0, loaded, &changed, &err), DaoOk);
    EXPECT_EQ(
        COrderDao::SelectHistoryOrders(CZentoba(), At(1, 0, 0, 0), At(31, 0, 0, 0), loaded, &err),
        DaoOk);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(loaded.size(), 1u);
    EXPECT_EQ(err, "");

    g_pOrderDb = nullptr;
    EXPECT_EQ(COrderDao::SelectOrders(CZentoba(), 0, loaded, &changed, &err), DaoFailed);
    EXPECT_EQ(err, "[0] 데이터베이스 접속실패!");
    EXPECT_EQ(loaded.size(), 1u);
    pending.emplace(-1, NewOrder("N1"));
    err.clear();
    EXPECT_EQ(COrderDao::InsertOrders(CZentoba(), pending, &changed, &err), DaoFailed);
    EXPECT_EQ(err, "[0] 데이터베이스 접속실패!");
    EXPECT_EQ(pending.begin()->second->db_insert_pending, 1);
}

TEST_F(OrderDaoTest, DeliveryAddressIsRewrittenWholeButTheDetail) {
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(NewOrder("G1"));
    OrderRecord* r = Insert(std::move(v))[0];
    OrderDeliveryPart& d = r->delivery;
    d.jibun_addr1 = "부산";
    d.jibun_addr2 = "해운대구";
    d.jibun_addr3 = "";
    d.jibun_addr4 = "";
    d.jibun_addr_num = "";
    d.road_addr = "해운대로";
    d.road_addr_num = "7";
    d.addr_detail = "ignored";
    d.gps_lat = "35.16";
    d.gps_lan = "129.16";
    ASSERT_EQ(COrderDao::UpdateDeliveryAddress(CZentoba(), *r, &err), DaoOk) << err;
    EXPECT_EQ(Sql("SELECT jibun_addr1, jibun_addr2, jibun_addr3, jibun_addr4, jibun_addr_num, "
                  "road_addr, road_addr_num, addr_detail, gps_lat, gps_lan FROM s_delivery"),
              "부산|해운대구||" + Enc("") + "|" + Enc("") + "|" + Enc("해운대로") + "|" + Enc("7") +
                  "|" + Enc("3층 301호") + "|" + Enc("35.16") + "|" + Enc("129.16") + "\n");
}

// The address whole into every delivery row of the order, an empty part emptied: a row of a
// request beside a cancelled delivery, at another place, keeps none of it; another order's
// row is not touched.
TEST_F(OrderDaoTest, TheWholeAddressGoesIntoEveryRowOfTheOrderAndNoOther) {
    std::vector<std::unique_ptr<OrderRecord>> v;
    v.push_back(NewOrder("W1"));
    v.push_back(NewOrder("W2"));
    const std::vector<OrderRecord*> stored = Insert(std::move(v));
    OrderRecord request = *stored[0];
    OrderDeliveryPart& other = request.delivery;
    other.jibun_addr1 = "서울";
    other.jibun_addr2 = "강남구";
    other.jibun_addr3 = "삼성동";
    other.jibun_addr4 = "1가";
    other.jibun_addr_num = "159";
    other.road_addr = "봉은사로";
    other.road_addr_num = "524";
    other.addr_detail = "2층 안쪽";
    other.gps_lat = "37.5110";
    other.gps_lan = "127.0590";
    other.get_zentoba_addr = "서울 강남구 삼성동 159";
    other.get_zentoba_road = "서울 강남구 봉은사로 524";
    ASSERT_EQ(InsertDlvyDao(request.order_id, request, CZentoba(), &err), DaoOk) << err;
    const std::string untouched = Sql("SELECT * FROM s_delivery WHERE dlvy_id = " +
                                      std::to_string(stored[1]->delivery.dlvy_id));

    OrderRecord order = *stored[0];
    OrderDeliveryPart& d = order.delivery;
    d.jibun_addr1 = "부산";
    d.jibun_addr2 = "해운대구";
    d.jibun_addr3 = "우동";
    d.jibun_addr4 = "";
    d.jibun_addr_num = "";
    d.road_addr = "해운대로";
    d.road_addr_num = "7";
    d.addr_detail = "3층 301호";
    d.gps_lat = "35.16";
    d.gps_lan = "129.16";
    d.get_zentoba_addr = "부산 해운대구 우동";
    d.get_zentoba_road = "";
    ASSERT_EQ(COrderDao::UpdateWholeAddress(CZentoba(), order, &err), DaoOk) << err;
    const std::string row = "부산|해운대구|우동|" + Enc("") + "|" + Enc("") + "|" +
                            Enc("해운대로") + "|" + Enc("7") + "|" + Enc("3층 301호") + "|" +
                            Enc("35.16") + "|" + Enc("129.16") + "|부산 해운대구 우동|\n";
    EXPECT_EQ(Sql("SELECT jibun_addr1, jibun_addr2, jibun_addr3, jibun_addr4, jibun_addr_num, "
                  "road_addr, road_addr_num, addr_detail, gps_lat, gps_lan, get_zentoba_addr, "
                  "get_zentoba_road FROM s_delivery WHERE order_id = " +
                  std::to_string(order.order_id) + " ORDER BY dlvy_id"),
              row + row);
    EXPECT_EQ(Sql("SELECT * FROM s_delivery WHERE dlvy_id = " +
                  std::to_string(stored[1]->delivery.dlvy_id)),
              untouched);
}

TEST_F(OrderDaoTest, DecryptFieldTakesEitherCaseOfHex) {
    std::string hex = Enc("서울 강남구");
    std::string text = hex;
    COrderDao::DecryptField(text);
    EXPECT_EQ(text, "서울 강남구");
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    COrderDao::DecryptField(hex);
    EXPECT_EQ(hex, "서울 강남구");
    std::string empty;
    COrderDao::DecryptField(empty);
    EXPECT_EQ(empty, "");
}

}  // namespace

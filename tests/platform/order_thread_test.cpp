#include "platform/order_thread.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "core/cipher.h"
#include "core/messages.h"
#include "core/tagged_text.h"
#include "db/dao.h"
#include "platform/order_change.h"
#include "platform/order_store.h"
#include "platform_fixture.h"

namespace {

class OrderThreadTest : public PlatformFixture {
  protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // The worker's sleeps move the fake clock by whole periods, which would run out an
        // exchange the test makes meanwhile (staff's accept) while the fake platform answers
        // under load: the exchanges' time-outs are out of the way, as no case tests them here.
        folder.SetSetting("network", "timeout_ms", "86400000");
        folder.SetSetting("network", "max_exchange_ms", "86400000");
        OpenOrderDatabase();
        // A new run, as the window begins one.
        ResetOrderStoreNotice();
    }
    void TearDown() override {
        if (worker.State() != 0) worker.OrderThreadStop();
        PlatformFixture::TearDown();
    }

    OrderThread worker;
};

TEST_F(OrderThreadTest, TheFirstPassFetchesStoresPollsAndDropsFinishedOrders) {
    // A stored open order that the platform meanwhile cancelled, and a new accepted one.
    OrderRecord& cancelled = AddOpenOrder(5, "900", "O");
    platform.AddOrder("900", "77", "5");
    platform.Unlist("900");
    platform.AddOrder("1001", "77", "3");

    ASSERT_EQ(worker.OrderThreadStart(), 0);
    EXPECT_EQ(worker.State(), 1);
    ASSERT_TRUE(window.WaitFor(4));
    ASSERT_EQ(worker.OrderThreadStop(), 0);
    (void)cancelled;

    auto ids = window.Ids();
    ASSERT_GE(ids.size(), 4u);
    EXPECT_EQ(
        std::vector<unsigned>(ids.begin(), ids.begin() + 4),
        (std::vector<unsigned>{WM_PRINT_ORDER, WM_ORDER_REDRAW, WM_ALARM_STOP, WM_ORDER_REDRAW}));
    // The alarm stop says that the redraw right behind it refills the in-progress list: one
    // rebuild of the list for the pass.
    EXPECT_EQ(window.Messages()[2].wParam, kAlarmStopRedrawFollows);
    ASSERT_EQ(map.size(), 1u);
    OrderRecord* accepted = Order("1001");
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(map.begin()->first, -1);  // keeps its key once stored
    EXPECT_GT(accepted->order_id, 0);
    EXPECT_EQ(accepted->db_insert_pending, 0);
    EXPECT_EQ(Stored("1001", "order_status"), "M");

    auto requests = platform.Requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, FakePlatform::kOrderListPath);
    EXPECT_EQ(requests[1].path, FakePlatform::kOrderCheckPath);
    EXPECT_EQ(requests[2].path, FakePlatform::kOrderCheckPath);
}

TEST_F(OrderThreadTest, AnOpenNewOrderKeepsTheAlarmAndEveryFinishedOneIsErased) {
    AddOpenOrder(-1, "901", "O");
    AddOpenOrder(-1, "902", "M");
    AddOpenOrder(7, "903", "M");
    AddOpenOrder(8, "904", "O");
    for (auto [odIdx, state] : {std::pair{"901", "4"}, {"902", "5"}, {"903", "4"}, {"904", "1"}}) {
        platform.AddOrder(odIdx, "77", state);
        platform.Unlist(odIdx);
    }
    ASSERT_EQ(worker.OrderThreadStart(), 0);
    ASSERT_TRUE(window.WaitFor(2));
    ASSERT_EQ(worker.OrderThreadStop(), 0);

    auto ids = window.Ids();
    EXPECT_EQ(std::vector<unsigned>(ids.begin(), ids.begin() + 2),
              (std::vector<unsigned>{WM_ORDER_REDRAW, WM_ORDER_REDRAW}));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), WM_ALARM_STOP), 0);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_NE(Order("904"), nullptr);
    // Each leaves its state behind, for a screen still showing it to say which.
    EXPECT_EQ(map.LeftStatus("Zentoba", "901"), "E");
    EXPECT_EQ(map.LeftStatus("Zentoba", "902"), "C");
    EXPECT_EQ(map.LeftStatus("Zentoba", "903"), "E");
    EXPECT_EQ(map.LeftStatus("Zentoba", "904"), "");
    EXPECT_EQ(map.LeftStatus("Other", "902"), "");
}

// Each finished order's delivery stays with the map as the order leaves the open orders (its one
// record, which the delivery status thread goes on asking about and a screen's 배달취소 is checked
// against), as the map had it and masked; an open one's is not kept, nor a record without a
// delivery row.
TEST_F(OrderThreadTest, AFinishedOrdersDeliveryIsKeptAsItLeaves) {
    OrderRecord& completed = AddOpenOrder(7, "903", "M");
    completed.delivery.dlvy_id = 31;
    completed.delivery.dlvy_status = "3";
    OrderRecord& cancelled = AddOpenOrder(8, "904", "M");
    cancelled.delivery.dlvy_id = 32;
    cancelled.delivery.dlvy_status = "2";
    AddOpenOrder(9, "905", "M").delivery.dlvy_id = 33;
    AddOpenOrder(10, "906", "M");  // no delivery row
    for (auto [odIdx, state] : {std::pair{"903", "4"}, {"904", "5"}, {"905", "3"}, {"906", "5"}}) {
        platform.AddOrder(odIdx, "77", state);
        platform.Unlist(odIdx);
    }
    ASSERT_EQ(worker.OrderThreadStart(), 0);
    ASSERT_TRUE(window.WaitFor(2));
    ASSERT_EQ(worker.OrderThreadStop(), 0);

    std::lock_guard lock(g_csOrderMap);
    std::vector<std::string> kept;
    for (const OrderRecord* left : map.LeftDeliveries())
        kept.push_back(left->app_order_id.str() + " " + std::to_string(left->delivery.dlvy_id) +
                       " " + left->order_status.str() + " " + left->delivery.dlvy_status.str());
    EXPECT_EQ(kept, (std::vector<std::string>{"903 31 E 3", "904 32 C 2"}));
    ASSERT_NE(map.LeftDelivery(31), nullptr);
    EXPECT_EQ(map.LeftDelivery(31)->delivery.addr_detail, "***");
    EXPECT_EQ(map.FindLeftDelivery("Zentoba", "904", -1), map.LeftDelivery(32));
    EXPECT_EQ(map.FindLeftDelivery("Zentoba", "903", 32), nullptr);
    EXPECT_NE(Order("905"), nullptr);
}

TEST_F(OrderThreadTest, NewOrdersComeEvery25AndStatusEvery60SecondsOfTheClock) {
    std::mutex mutex;
    std::vector<std::uint64_t> lists, checks;
    platform.SetObserver([&](const RecordedRequest& r) {
        std::lock_guard lock(mutex);
        (r.path == FakePlatform::kOrderListPath ? lists : checks).push_back(clock.TickMs());
    });
    platform.AddOrder("1001", "77", "1");  // stays new, so every status pass asks for it

    ASSERT_EQ(worker.OrderThreadStart(), 0);
    ASSERT_TRUE(platform.Peer().WaitForRequests(7, std::chrono::seconds(20)));
    ASSERT_EQ(worker.OrderThreadStop(), 0);

    std::lock_guard lock(mutex);
    ASSERT_GE(lists.size(), 4u);
    ASSERT_GE(checks.size(), 2u);
    EXPECT_EQ(lists[0], checks[0]);  // both at once on the first pass
    // The loop sleeps 1 s between passes and acts once more than the period has passed.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(lists[i] - lists[i - 1], 26000u);
    EXPECT_EQ(checks[1] - checks[0], 61000u);
    EXPECT_EQ(map.size(), 1u);
}

TEST_F(OrderThreadTest, WithNothingOpenTheStatusPassAsksNothing) {
    ASSERT_EQ(worker.OrderThreadStart(), 0);
    ASSERT_TRUE(window.WaitFor(2));  // two fetches, each storing nothing and redrawing
    ASSERT_EQ(worker.OrderThreadStop(), 0);
    for (const auto& r : platform.Requests()) EXPECT_EQ(r.path, FakePlatform::kOrderListPath);
}

TEST_F(OrderThreadTest, AStopAbortsTheExchangeInFlight) {
    // The platform never answers; the clock never lets the exchange time out either.
    platform.SetReply(FakePlatform::kOrderListPath, FakeReply::Hang());
    ASSERT_EQ(worker.OrderThreadStart(), 0);
    ASSERT_TRUE(platform.Peer().WaitForRequests(1, std::chrono::seconds(20)));
    EXPECT_EQ(worker.OrderThreadStop(), 0);
    EXPECT_EQ(worker.State(), 0);
    EXPECT_TRUE(window.Messages().empty());
}

TEST_F(OrderThreadTest, StartAndStopFollowTheWorkersState) {
    EXPECT_EQ(worker.OrderThreadStop(), -1);
    EXPECT_NE(Log().find("ERROR   2026-12-12 10:30:00 Order OrderThread is not started"),
              std::string::npos);

    platform.SetReply(FakePlatform::kOrderListPath, FakeReply::Hang());
    ASSERT_EQ(worker.OrderThreadStart(), 0);
    ASSERT_TRUE(platform.Peer().WaitForRequests(1, std::chrono::seconds(20)));
    EXPECT_EQ(worker.OrderThreadStart(), 0);  // already running: nothing changes
    EXPECT_EQ(platform.Peer().RequestCount(), 1u);
    EXPECT_EQ(worker.OrderThreadStop(), 0);
    EXPECT_EQ(worker.OrderThreadStop(), -1);
}

TEST_F(OrderThreadTest, InitZentobaClientMakesTheStoredAccountTheClient) {
    Database accountDb;
    ASSERT_EQ(accountDb.Open(folder.File("account.mdb")), 0);
    std::string id = "owner01";
    EncryptText(id);
    accountDb.Execute(
        "INSERT INTO account (ID, PW, AccessID, AccessToken, mb_idx, cert_key, auto_login, "
        "login_datetime) VALUES (?, '', 'A-9', 'T-9', 77, '', 1, '2026-12-12 09:00:00')",
        {id});
    CZentoba session;
    g_pZentoba = nullptr;
    InitZentobaClient(session);
    EXPECT_EQ(g_pZentoba, &session);
    EXPECT_EQ(session.ID, "owner01");
    EXPECT_EQ(session.AccessID, "A-9");
    EXPECT_EQ(session.AccessToken, "T-9");
    EXPECT_EQ(session.mb_idx, "77");
}

}  // namespace

// The platform lists an order it cancelled at every fetch; the status pass drops it from the
// open orders each time. It arrived, and was stored, once: the log says so once.
TEST_F(OrderThreadTest, AListedFinishedOrderIsLoggedAsNewAndInsertedOnlyOnce) {
    std::atomic<int> lists{0};
    platform.SetObserver([&](const RecordedRequest& r) {
        if (r.path == FakePlatform::kOrderListPath) ++lists;
    });
    platform.AddOrder("9001", "77", "5");
    platform.AddOrder("9002", "77", "1");

    ASSERT_EQ(worker.OrderThreadStart(), 0);
    // Fetches at 0, 26, 52 and 78 s and the status passes at 0 and 61 s between them.
    ASSERT_TRUE(platform.Peer().WaitForRequests(7, std::chrono::seconds(20)));
    ASSERT_EQ(worker.OrderThreadStop(), 0);
    ASSERT_GE(lists.load(), 4);

    const std::string log = Log();
    auto count = [&](const std::string& text) {
        int n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    for (const char* odIdx : {"9001", "9002"}) {
        SCOPED_TRACE(odIdx);
        EXPECT_EQ(count(std::string("[CZentoba::GetZentobaOrders] NEW ORDER ") + odIdx + ","), 1)
            << log;
        EXPECT_EQ(count(std::string("[COrderDao::InsertOrders] New Order Insert ") + odIdx), 1);
    }
    EXPECT_EQ(Stored("9001", "order_status"), "C");
}

// A disk that fills up under the order database and is freed again, and what staff do with an
// order meanwhile: the fetched order is shown and accepted though it cannot be stored, each
// failed write is an ERROR line, the window hears once that orders are not stored and once
// that they are again, and the accepted order reaches the database as accepted.
class OrderStoreFailureTest : public OrderThreadTest {
  protected:
    // The database may grow no further than it is now, as on a full disk ("database or disk is
    // full"); `free` lifts the bound again.
    void SetDiskFull(bool full) {
        std::lock_guard lock(g_csOrderDb);
        std::string pages = "1073741823";
        if (full)
            orderDb.Query("PRAGMA page_count", {}, [&](const Row& row) { pages = row.At(0); });
        orderDb.Query("PRAGMA max_page_count = " + pages, {}, [](const Row&) {});
    }
    // A party order of forty menus: its menu alone needs pages the full disk does not have.
    static std::string PartyOrderMembers() {
        std::string goods;
        for (int i = 1; i <= 40; ++i) {
            if (!goods.empty()) goods += ',';
            goods += R"({"sb_name":"모둠 초밥 세트 )" + std::to_string(i) +
                     R"(","sb_cnt":"2","option":[{"sbl_group_name":"기본","sbl_name":"대",)"
                     R"("sbl_price":"32000"},{"sbl_group_name":"추가","sbl_name":"장국",)"
                     R"("sbl_price":"1500"}]})";
        }
        return R"("od_num":"B9001","od_regdate":"2026-12-12 10:29:00","od_hp":"010-2222-3333",)"
               R"("od_addr1":"서울 중구 을지로 1-1","od_addr2":"101동 202호",)"
               R"("od_total_amount":"2680000","goods":[)" +
               goods + "]";
    }
    std::vector<OrderStoreState> StoreStates() const {
        std::vector<OrderStoreState> states;
        for (const auto& m : window.Messages())
            if (m.id == WM_ORDER_STORE_STATE)
                states.push_back(std::any_cast<OrderStoreState>(m.payload));
        return states;
    }
    // Waits (in real time: the worker runs on its own) until the condition holds.
    static bool WaitUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Staff accept the order in its detail, as the window's handler does it: on a copy, which
    // goes back into the map once the platform took the change.
    void AcceptAsStaff(const std::string& odIdx) {
        OrderRecord copy;
        {
            std::lock_guard lock(g_csOrderMap);
            OrderRecord* order = Order(odIdx);
            ASSERT_NE(order, nullptr);
            copy = *order;
        }
        std::string text, reply;
        AppendTag(text, "LINK_CODE", copy.app_link_code);
        AppendTag(text, "ORDER_CODE", copy.app_order_id);
        AppendTag(text, "STATUS_CODE", "M");
        AppendTag(text, "WAIT_TIME", "30");
        OrderChangeRequest request = ReadOrderChangeText(text);
        ASSERT_EQ(account.SetZentobaOrderChange(request, reply), 0) << reply;
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* order = Order(odIdx);
        ASSERT_NE(order, nullptr);
        ApplyOrderChange(*order, "M");
    }
    int InsertFailures() const {
        const std::string log = Log();
        const std::string line = "[OrderThread] InsertOrders failed at order 9001: ";
        int n = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }
};

TEST_F(OrderStoreFailureTest, AnOrderAcceptedWhileItCannotBeStoredReachesTheDatabaseAccepted) {
    platform.AddOrder("9001", "77", "1", PartyOrderMembers());
    // The status pass learns nothing from the platform: only staff accept the order.
    platform.Refuse(FakePlatform::kOrderCheckPath, "점검중");
    SetDiskFull(true);

    ASSERT_EQ(worker.OrderThreadStart(), 0);
    ASSERT_TRUE(WaitUntil([&] { return InsertFailures() >= 3; })) << Log();
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* order = Order("9001");
        ASSERT_NE(order, nullptr) << "shown though not stored";
        EXPECT_EQ(order->db_insert_pending, 1);
    }
    EXPECT_EQ(Stored("9001", "order_status"), "");
    AcceptAsStaff("9001");
    EXPECT_EQ(platform.Status("9001"), "3");

    SetDiskFull(false);
    ASSERT_TRUE(WaitUntil([&] { return StoreStates().size() >= 2; })) << Log();
    ASSERT_EQ(worker.OrderThreadStop(), 0);

    EXPECT_EQ(Stored("9001", "order_status"), "M");
    EXPECT_NE(Stored("9001", "order_submit_datetime"), "");
    const auto states = StoreStates();
    ASSERT_EQ(states.size(), 2u) << "one notice for the run of failures, one when it ends";
    EXPECT_TRUE(states[0].failing);
    EXPECT_NE(states[0].cause.find("database or disk is full"), std::string::npos)
        << states[0].cause;
    EXPECT_FALSE(states[1].failing);
    const std::string log = Log();
    EXPECT_NE(log.find("ERROR   2026-12-12 10:30:00 [OrderThread] InsertOrders failed at order "
                       "9001: [13] "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[OrderThread] orders are stored again"), std::string::npos);
    // The failed writes put nothing of the customer's in the log.
    EXPECT_EQ(log.find("010-2222-3333"), std::string::npos);
    EXPECT_EQ(log.find("101동"), std::string::npos);
}

// A read-only order database: the platform's cancel of a stored order cannot be written. The
// finished order stays among the open ones until it is, and then leaves them.
TEST_F(OrderStoreFailureTest, AStatusChangeOfAReadOnlyDatabaseIsKeptUntilItIsWritten) {
    platform.AddOrder("9002", "77", "3");
    ASSERT_EQ(worker.OrderThreadStart(), 0);
    ASSERT_TRUE(WaitUntil([&] { return Stored("9002", "order_status") == "M"; })) << Log();
    {
        std::lock_guard lock(g_csOrderDb);
        orderDb.Execute("PRAGMA query_only = 1");
    }
    platform.SetStatus("9002", "5");
    auto updateFailures = [&] {
        const std::string log = Log();
        const std::string line = "[OrderThread] UpdateOrders failed at order 9002: ";
        int n = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    ASSERT_TRUE(WaitUntil([&] { return updateFailures() >= 2; })) << Log();
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* order = Order("9002");
        ASSERT_NE(order, nullptr) << "a cancel not yet written stays";
        EXPECT_EQ(order->order_status, "C");
    }
    EXPECT_EQ(Stored("9002", "order_status"), "M");
    {
        std::lock_guard lock(g_csOrderDb);
        orderDb.Execute("PRAGMA query_only = 0");
    }
    ASSERT_TRUE(WaitUntil([&] { return StoreStates().size() >= 2; })) << Log();
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(g_csOrderMap);
        return Order("9002") == nullptr;
    }));
    ASSERT_EQ(worker.OrderThreadStop(), 0);

    EXPECT_EQ(Stored("9002", "order_status"), "C");
    EXPECT_NE(Stored("9002", "order_cancel_datetime"), "");
    const auto states = StoreStates();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states[0].failing);
    EXPECT_NE(states[0].cause.find("readonly"), std::string::npos) << states[0].cause;
    EXPECT_FALSE(states[1].failing);
}

// Writes work again only when no order waits for its write any more: while a new order's insert
// still fails, a status pass that writes another order brings no recovery notice; the insert
// that goes through does.
TEST_F(OrderStoreFailureTest, RecoveryIsToldOnlyOnceNoOrderWaitsForItsWrite) {
    platform.AddOrder("9101", "77", "3");
    ASSERT_EQ(worker.OrderThreadStart(), 0);
    ASSERT_TRUE(WaitUntil([&] { return Stored("9101", "order_status") == "M"; })) << Log();
    {
        // A fault of the database for one order only.
        std::lock_guard lock(g_csOrderDb);
        orderDb.Execute(
            "CREATE TRIGGER refuse_9102 BEFORE INSERT ON s_order WHEN NEW.app_order_id = '9102' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    platform.AddOrder("9102", "77", "1");
    ASSERT_TRUE(WaitUntil([&] { return StoreStates().size() == 1; })) << Log();
    EXPECT_TRUE(StoreStates()[0].failing);

    platform.SetStatus("9101", "5");
    ASSERT_TRUE(WaitUntil([&] { return Stored("9101", "order_status") == "C"; })) << Log();
    // Another pass or two: the insert still fails, nothing says the orders are stored again.
    const std::size_t lists = platform.Requests(FakePlatform::kOrderListPath).size();
    ASSERT_TRUE(WaitUntil(
        [&] { return platform.Requests(FakePlatform::kOrderListPath).size() >= lists + 2; }));
    EXPECT_EQ(StoreStates().size(), 1u) << Log();

    {
        std::lock_guard lock(g_csOrderDb);
        orderDb.Execute("DROP TRIGGER refuse_9102");
    }
    ASSERT_TRUE(WaitUntil([&] { return StoreStates().size() == 2; })) << Log();
    ASSERT_EQ(worker.OrderThreadStop(), 0);
    EXPECT_FALSE(StoreStates()[1].failing);
    EXPECT_EQ(Stored("9102", "order_status"), "O");
}

// An accept that could not be written, while every status pass fails at the platform: the next
// poll that finds the database writable again stores it, and the notice goes with that poll,
// not with a status pass (here: never).
TEST_F(OrderStoreFailureTest, TheNoticeGoesWithThePollThatStoresEverythingAgain) {
    platform.AddOrder("9201", "77", "1");
    // From the first pass on: a status pass that came between the insert and this line would
    // read the platform's answer.
    platform.SetReply(FakePlatform::kOrderCheckPath, FakeReply::Json("", 503));
    ASSERT_EQ(worker.OrderThreadStart(), 0);
    ASSERT_TRUE(WaitUntil([&] { return Stored("9201", "order_status") == "O"; })) << Log();
    {
        std::lock_guard lock(g_csOrderDb);
        orderDb.Execute("PRAGMA query_only = 1");
    }
    AcceptAsStaff("9201");
    ASSERT_TRUE(WaitUntil([&] { return StoreStates().size() == 1; })) << Log();
    EXPECT_TRUE(StoreStates()[0].failing);
    EXPECT_NE(Log().find("[OrderThread] UpdateOrders failed at order 9201: "), std::string::npos);
    {
        std::lock_guard lock(g_csOrderDb);
        orderDb.Execute("PRAGMA query_only = 0");
    }
    ASSERT_TRUE(WaitUntil([&] { return StoreStates().size() == 2; })) << Log();
    ASSERT_EQ(worker.OrderThreadStop(), 0);
    EXPECT_FALSE(StoreStates()[1].failing);
    EXPECT_EQ(Stored("9201", "order_status"), "M");
    EXPECT_EQ(Log().find("[GetZentobaOrdersStatus][RECV]{"), std::string::npos)
        << "no status pass came through";
}

// The platform fails the order polls: the window hears of it after the second failure in a
// row, never after a single one, and hears that it is over at the next poll that succeeds.
TEST_F(OrderStoreFailureTest, TwoFailedPollsInARowAreToldAndTheNextGoodOneEndsIt) {
    auto pollStates = [&] { return window.Payloads<OrderPollState>(WM_ORDER_POLL_STATE); };
    std::mutex mutex;
    // What the window had heard when each poll went out.
    std::vector<std::size_t> toldBefore;
    // Poll 2 fails alone, 4 and 5 fail in a row, every other succeeds.
    platform.SetObserver([&](const RecordedRequest& r) {
        if (r.path != FakePlatform::kOrderListPath) return;
        std::lock_guard lock(mutex);
        toldBefore.push_back(pollStates().size());
        const std::size_t poll = toldBefore.size();
        if (poll == 2 || poll == 4 || poll == 5)
            platform.SetReply(FakePlatform::kOrderListPath, FakeReply::Json("", 503));
        else
            platform.ClearReply(FakePlatform::kOrderListPath);
    });
    ASSERT_EQ(worker.OrderThreadStart(), 0);
    ASSERT_TRUE(WaitUntil([&] { return pollStates().size() >= 2; })) << Log();
    ASSERT_EQ(worker.OrderThreadStop(), 0);

    const auto states = pollStates();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states[0].failing);
    // Poll 3, 52 s after the first at 10:30:00 of the fake clock, was the last that came through.
    EXPECT_EQ(states[0].lastReceived, "10:30");
    EXPECT_FALSE(states[1].failing);
    std::lock_guard lock(mutex);
    ASSERT_GE(toldBefore.size(), 6u);
    EXPECT_EQ(std::vector<std::size_t>(toldBefore.begin(), toldBefore.begin() + 6),
              (std::vector<std::size_t>{0, 0, 0, 0, 0, 1}))
        << "told after the fifth poll, the second failure in a row, and no sooner";
    const std::string log = Log();
    EXPECT_NE(log.find("[OrderThread] 2 new-order polls in a row failed (last result "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Http error["), std::string::npos) << "the cause of each failure";
}

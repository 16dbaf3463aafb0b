#include "platform/order_thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "core/cipher.h"
#include "core/messages.h"
#include "platform_fixture.h"

namespace {

class OrderThreadTest : public PlatformFixture {
  protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        OpenOrderDatabase();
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

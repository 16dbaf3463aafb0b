#include "platform/periodic_thread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/endpoints.h"
#include "core/http.h"
#include "core/messages.h"
#include "fakes/fake_peer.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"

namespace {

// The main window as the check thread sees it: every post with its wParam and the tick at
// which it came.
class TickRecordingWindow : public MessageTarget {
  public:
    struct Post_ {
        unsigned id;
        std::uintptr_t wParam;
        std::uint64_t tick;
    };
    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t, std::any) override {
        std::lock_guard lock(m_mutex);
        m_posts.push_back({message, wParam, GetClock().TickMs()});
        m_changed.notify_all();
    }
    std::intptr_t Send(unsigned, std::uintptr_t, std::intptr_t, std::any) override { return 0; }

    // Waits until `count` posts of that message have come.
    bool WaitFor(unsigned message, std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return Ticks(message).size() >= count; });
    }
    std::vector<std::uint64_t> TicksOf(unsigned message) {
        std::lock_guard lock(m_mutex);
        return Ticks(message);
    }
    std::vector<Post_> Posts() {
        std::lock_guard lock(m_mutex);
        return m_posts;
    }

  private:
    std::vector<std::uint64_t> Ticks(unsigned message) const {
        std::vector<std::uint64_t> ticks;
        for (const auto& p : m_posts)
            if (p.id == message) ticks.push_back(p.tick);
        return ticks;
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Post_> m_posts;
};

class PeriodicThread : public ::testing::Test {
  protected:
    PeriodicThread() {
        clock.SetRealSleep(std::chrono::milliseconds(0));
        thread.SetTarget(&window);
    }
    ~PeriodicThread() override { thread.CheckThreadStop(); }

    FakeClock clock;
    TickRecordingWindow window;
    CheckThread thread;
};

TEST_F(PeriodicThread, FirstPassRunsAllThreeJobs) {
    std::atomic<int> reads{0};
    thread.SetStoreStateReader([&] {
        ++reads;
        return 1;
    });
    const std::uint64_t start = clock.TickMs();
    ASSERT_EQ(thread.CheckThreadStart(), 0);
    EXPECT_EQ(thread.State(), 1);
    ASSERT_TRUE(window.WaitFor(WM_SETTLED_ORDER_SYNC, 1));
    thread.CheckThreadStop();
    EXPECT_EQ(thread.State(), 0);

    auto posts = window.Posts();
    ASSERT_GE(posts.size(), 3u);
    EXPECT_EQ(posts[0].id, WM_SHOP_STATUS);
    EXPECT_EQ(posts[0].wParam, 1u);
    EXPECT_EQ(posts[1].id, WM_UPDATE_CHECK);
    EXPECT_EQ(posts[2].id, WM_SETTLED_ORDER_SYNC);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(posts[i].tick, start);
    EXPECT_GE(reads.load(), 1);
}

// A read that failed (refused, unreadable, no connection) is posted as the unknown state,
// never as a paused store.
TEST_F(PeriodicThread, AFailedStoreStateReadIsPostedAsUnknown) {
    for (int failed : {-1, 9999, -99, 12029}) {
        SCOPED_TRACE(failed);
        TickRecordingWindow target;
        CheckThread check;
        check.SetTarget(&target);
        check.SetStoreStateReader([failed] { return failed; });
        ASSERT_EQ(check.CheckThreadStart(), 0);
        ASSERT_TRUE(target.WaitFor(WM_SHOP_STATUS, 1));
        check.CheckThreadStop();
        for (const auto& p : target.Posts()) {
            if (p.id == WM_SHOP_STATUS) {
                EXPECT_EQ(p.wParam, kShopStateUnknown);
            }
        }
    }
}

TEST_F(PeriodicThread, JobsRepeatAfterTheirPeriods) {
    thread.SetStoreStateReader([] { return 0; });
    const std::uint64_t start = clock.TickMs();
    ASSERT_EQ(thread.CheckThreadStart(), 0);
    ASSERT_TRUE(window.WaitFor(WM_SETTLED_ORDER_SYNC, 2));
    thread.CheckThreadStop();

    // A job runs on the first pass whose counter has gone past its period: one pass (1 s)
    // after it.
    auto shop = window.TicksOf(WM_SHOP_STATUS);
    auto update = window.TicksOf(WM_UPDATE_CHECK);
    auto report = window.TicksOf(WM_SETTLED_ORDER_SYNC);
    ASSERT_GE(shop.size(), 3u);
    EXPECT_EQ(shop[1] - shop[0], 301000u);
    EXPECT_EQ(shop[2] - shop[1], 301000u);
    ASSERT_GE(update.size(), 3u);
    EXPECT_EQ(update[0], start);
    EXPECT_EQ(update[1] - update[0], 1801000u);
    EXPECT_EQ(update[2] - update[1], 1801000u);
    // Virtual time runs on until the stop: a loaded machine may see more passes than waited for.
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[0], start);
    EXPECT_EQ(report[1] - report[0], 43201000u);
    for (const auto& p : window.Posts())
        if (p.id == WM_SHOP_STATUS) {
            EXPECT_EQ(p.wParam, 0u);
        }
}

TEST_F(PeriodicThread, FirstPassRunsAllJobsWhateverTheTickCount) {
    // A tick count near the 32-bit wrap: added to the report counter's start value it would
    // wrap a 32-bit counter below its period.
    clock.Advance(std::chrono::milliseconds(4260000000ULL - clock.TickMs()));
    ASSERT_EQ(thread.CheckThreadStart(), 0);
    ASSERT_TRUE(window.WaitFor(WM_SETTLED_ORDER_SYNC, 1));
    ASSERT_TRUE(window.WaitFor(WM_SHOP_STATUS, 2));
    thread.CheckThreadStop();
    auto shop = window.TicksOf(WM_SHOP_STATUS);
    EXPECT_EQ(window.TicksOf(WM_SETTLED_ORDER_SYNC)[0], shop[0]);
    // The tick count wraps during the period: the difference still counts right.
    EXPECT_EQ(shop[1] - shop[0], 301000u);
}

// While the hold says so, the first pass's update check and report request wait and the store
// state is read on; at the first pass after the hold they both come, and later passes keep
// their periods from there.
TEST_F(PeriodicThread, TheFirstUpdateCheckAndReportWaitForTheHold) {
    std::atomic<bool> holding{true};
    std::atomic<int> looks{0};
    std::mutex seenMutex;
    std::condition_variable seen;
    thread.SetStoreStateReader([] { return 1; });
    thread.SetFirstPassHold([&] {
        ++looks;
        seen.notify_all();
        return holding.load();
    });
    ASSERT_EQ(thread.CheckThreadStart(), 0);
    {
        // Three looks: two passes have gone by the hold.
        std::unique_lock lock(seenMutex);
        ASSERT_TRUE(seen.wait_for(lock, std::chrono::seconds(60), [&] { return looks >= 3; }));
    }
    EXPECT_TRUE(window.TicksOf(WM_UPDATE_CHECK).empty());
    EXPECT_TRUE(window.TicksOf(WM_SETTLED_ORDER_SYNC).empty());
    EXPECT_GE(window.TicksOf(WM_SHOP_STATUS).size(), 1u);

    holding = false;
    ASSERT_TRUE(window.WaitFor(WM_SETTLED_ORDER_SYNC, 1));
    ASSERT_TRUE(window.WaitFor(WM_UPDATE_CHECK, 2));
    thread.CheckThreadStop();
    const auto update = window.TicksOf(WM_UPDATE_CHECK);
    EXPECT_EQ(window.TicksOf(WM_SETTLED_ORDER_SYNC)[0], update[0]);
    EXPECT_EQ(update[1] - update[0], 1801000u);
}

TEST_F(PeriodicThread, StartsOnceAndStopsWithoutAStart) {
    CheckThread idle;
    idle.CheckThreadStop();
    EXPECT_EQ(idle.State(), 0);

    // The thread stays at its first sleep until the stop: no later pass can post the report
    // request again, however long the test takes to stop it.
    clock.HoldSleeps(true);
    ASSERT_EQ(thread.CheckThreadStart(), 0);
    ASSERT_EQ(thread.CheckThreadStart(), 0);
    ASSERT_TRUE(window.WaitFor(WM_SETTLED_ORDER_SYNC, 1));
    ASSERT_TRUE(clock.WaitForHeldSleepers(1));
    thread.CheckThreadStop();
    thread.CheckThreadStop();
    // One thread only: the first pass came once.
    EXPECT_EQ(window.TicksOf(WM_SETTLED_ORDER_SYNC).size(), 1u);
}

TEST(PeriodicThreadStop, AbortsTheStoreStateExchangeInsteadOfWaitingItOut) {
    TempProgramFolder folder;
    FakePeer peer;
    peer.SetDefault([](const RecordedRequest&) { return FakeReply::Hang(); });
    folder.SetSetting("network", "connect_to",
                      peer.ConnectTo("web.zentoba.example", kPlatformWebTarget.port));
    TickRecordingWindow window;
    CheckThread thread;
    thread.SetTarget(&window);
    std::atomic<int> result{-1};
    thread.SetStoreStateReader([&] {
        HttpRequest req;
        SetPlatformSaleStatusEndpoint(req, "?shop=1", "");
        std::string reply, code, message;
        result = req.SendHttpRequest(kPlatformWebTarget.https, kPlatformWebTarget.port, reply, code,
                                     message);
        return 1;
    });
    ASSERT_EQ(thread.CheckThreadStart(), 0);
    ASSERT_TRUE(peer.WaitForRequests(1, std::chrono::seconds(20)));
    thread.CheckThreadStop();
    EXPECT_EQ(result.load(), 12017);  // cancelled, not timed out
    // Stopped in the middle of the store-state read: nothing is posted.
    EXPECT_TRUE(window.Posts().empty());
    peer.Stop();
}

}  // namespace

#include "ui/message_hub.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "controls/gui_thread_call.h"

namespace {

bool PumpUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

class MessageHubTest : public ::testing::Test {
  protected:
    void SetUp() override { ResumeGuiThreadCalls(); }
    void TearDown() override { ResumeGuiThreadCalls(); }

    struct Handled {
        unsigned message;
        std::uintptr_t wParam;
        QThread* thread;
        std::string payload;
    };
    std::vector<Handled> handled;
    MessageHub hub{[this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                          const std::any& payload) -> std::intptr_t {
        const auto* text = std::any_cast<std::string>(&payload);
        handled.push_back({message, wParam, QThread::currentThread(), text ? *text : ""});
        // A request: the text behind lParam carries the request in and the reply out.
        if (auto* io = reinterpret_cast<std::string*>(lParam)) {
            *io = "reply to " + *io;
            return 42;
        }
        return 0;
    }};
};

TEST_F(MessageHubTest, WorkerPostsArriveOnTheGuiThreadInOrder) {
    std::thread worker([&] {
        for (unsigned i = 0; i < 50; ++i) hub.Post(0x8000 + i, i, 0, std::string("copy"));
    });
    worker.join();
    EXPECT_TRUE(handled.empty()) << "a post waits for the GUI thread's loop";
    ASSERT_TRUE(PumpUntil([&] { return handled.size() == 50; }));
    for (unsigned i = 0; i < 50; ++i) {
        EXPECT_EQ(handled[i].message, 0x8000 + i);
        EXPECT_EQ(handled[i].wParam, i);
        EXPECT_EQ(handled[i].thread, QCoreApplication::instance()->thread());
        EXPECT_EQ(handled[i].payload, "copy");
    }
}

TEST_F(MessageHubTest, SendFromAWorkerWaitsForTheHandlersResultAndReply) {
    std::string io = "REQDL0004";
    std::atomic<bool> done{false};
    std::intptr_t result = 0;
    std::thread worker([&] {
        result = hub.Send(0x807C, 0, reinterpret_cast<std::intptr_t>(&io));
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(io, "reply to REQDL0004");
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].thread, QCoreApplication::instance()->thread());
}

TEST_F(MessageHubTest, SendOnTheGuiThreadRunsAtOnce) {
    std::string io = "x";
    // No event loop runs: a send on the window's own thread must not wait for one.
    EXPECT_EQ(hub.Send(0x8084, 0, reinterpret_cast<std::intptr_t>(&io)), 42);
    EXPECT_EQ(io, "reply to x");
}

TEST_F(MessageHubTest, EndingGuiReleasesAWaitingSender) {
    std::string io = "never handled";
    std::promise<std::intptr_t> result;
    std::thread worker(
        [&] { result.set_value(hub.Send(0x8079, 0, reinterpret_cast<std::intptr_t>(&io))); });
    auto future = result.get_future();
    // The GUI thread ends without handling the request (as while it joins its workers).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CancelGuiThreadCalls();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    worker.join();
    EXPECT_EQ(future.get(), -1);
    // The queued request is dropped, never run on objects the sender no longer has.
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(io, "never handled");
    // Later sends from workers are answered at once.
    std::thread late(
        [&] { EXPECT_EQ(hub.Send(0x8079, 0, reinterpret_cast<std::intptr_t>(&io)), -1); });
    late.join();
}

}  // namespace

#include "ui/message_hub.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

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

// No thread waits for the window's: a worker posts what it has, and a send from it is refused
// without running the handler on objects of its own.
TEST_F(MessageHubTest, SendFromAWorkerIsRefusedWithoutWaiting) {
    std::string io = "never handled";
    std::intptr_t result = 0;
    std::thread worker([&] { result = hub.Send(0x807C, 0, reinterpret_cast<std::intptr_t>(&io)); });
    worker.join();  // no event loop ran: a waiting send would never have returned
    EXPECT_EQ(result, -1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(io, "never handled");
}

TEST_F(MessageHubTest, SendOnTheGuiThreadRunsAtOnce) {
    std::string io = "x";
    // No event loop runs: a send on the window's own thread must not wait for one.
    EXPECT_EQ(hub.Send(0x8084, 0, reinterpret_cast<std::intptr_t>(&io)), 42);
    EXPECT_EQ(io, "reply to x");
}

}  // namespace

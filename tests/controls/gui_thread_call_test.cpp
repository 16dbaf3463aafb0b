#include "controls/gui_thread_call.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Waits (a few seconds at most) for a flag another thread sets.
bool WaitFor(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!flag && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

TEST(RunBesideGuiThread, TheGuiThreadKeepsItsEventsWhileTheJobWaits) {
    std::atomic<bool> guiRan{false};
    bool jobSawGui = false;
    QObject context;
    const std::intptr_t result = RunBesideGuiThread([&] {
        // Something for the GUI thread to do while the job is out, as a timer or a repaint.
        QMetaObject::invokeMethod(
            &context, [&] { guiRan = true; }, Qt::QueuedConnection);
        jobSawGui = WaitFor(guiRan);
        return std::intptr_t{42};
    });
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(jobSawGui);
}

TEST(RunBesideGuiThread, AShutDownInsideTheWaitWaitsForTheJobWithoutHanging) {
    std::atomic<bool> release{false};
    std::atomic<bool> jobDone{false};
    bool doneWhenWaited = false;
    // The close request arrives while the job is out and waits for it before tearing down.
    QTimer::singleShot(0, [&] {
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
        WaitForBesideJobs();
        doneWhenWaited = jobDone;
        releaser.join();
    });
    RunBesideGuiThread([&] {
        WaitFor(release);
        jobDone = true;
        return std::intptr_t{0};
    });
    EXPECT_TRUE(doneWhenWaited);
    WaitForBesideJobs();  // nothing out: returns at once
}

}  // namespace

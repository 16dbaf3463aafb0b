#include "os/shutdown_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

// The handler only counts the signal and writes its number; the program reads it where it ends
// itself. The test program keeps the handler from here on (it is installed once per process).
TEST(ShutdownSignals, EachSignalOnlyLeavesItsNumberInThePipe) {
    const int fd = WatchShutdownSignals();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WatchShutdownSignals(), fd) << "installed once";
    while (TakeShutdownSignal(fd) != 0) {
    }
    const unsigned before = ShutdownSignalsArrived();
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ASSERT_EQ(::raise(signal), 0);
    EXPECT_EQ(ShutdownSignalsArrived(), before + 3) << "counted before anyone reads the pipe";
    EXPECT_EQ(TakeShutdownSignal(fd), SIGTERM);
    EXPECT_EQ(TakeShutdownSignal(fd), SIGINT);
    EXPECT_EQ(TakeShutdownSignal(fd), SIGHUP);
    EXPECT_EQ(TakeShutdownSignal(fd), 0) << "nothing pending, and no wait for it";

    EXPECT_STREQ(ShutdownSignalName(SIGTERM), "SIGTERM");
    EXPECT_STREQ(ShutdownSignalName(SIGINT), "SIGINT");
    EXPECT_STREQ(ShutdownSignalName(SIGHUP), "SIGHUP");
    EXPECT_STREQ(ShutdownSignalName(SIGUSR1), "another signal");
}

}  // namespace

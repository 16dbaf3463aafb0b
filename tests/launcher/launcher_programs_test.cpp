/*
 * Exercises the launcher helpers that reach into other processes: asking a window found by its
 * title to close, deleting the installer file while ending only the process that runs it, and
 * starting the companion executable from the program folder. Each test works in the temporary
 * program folder and the captured log that LauncherFixture provides. The effects land in other
 * processes, so the tests poll for them with Eventually, and Ended reads /proc to tell whether a
 * pid still runs. A stop_token handed to CloseProcess and RemoveSetupFile is what cuts their
 * retries short, and the cases check that.
 */
#include "launcher/launcher_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <thread>

#include "launcher_fixture.h"
#include "os/presence.h"
#include "os/process.h"

namespace fs = std::filesystem;

namespace launcher {
namespace {

using LauncherProgramsTest = LauncherFixture;

// Waits (up to 20 s) for what another process does.
bool Eventually(const std::function<bool()>& condition) {
    // The steady clock is used so a change of wall time cannot stretch or cut the wait; the
    // condition is checked once more after each 10 ms sleep before the deadline is compared.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Whether the process has ended (a zombie nobody has reaped yet counts as ended).
bool Ended(pid_t pid) {
    // An unreadable stat file means the pid is gone and reaped, which also counts as ended.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The command name in parentheses may itself hold ')' or spaces, so the last ')' is searched;
    // the state letter sits two characters after it, past one space, as in "(sleep) Z".
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST_F(LauncherProgramsTest, ClosingZentobaPlusIsACloseRequestByItsTitle) {
    // An empty title is refused with -1, while a title no window carries gives 0.
    EXPECT_EQ(CloseWindowByName("", ""), -1);
    EXPECT_EQ(CloseWindowByName("", kPlusWindowTitle), 0);  // no such window
    // Called before any window listens and without a stop token, so it must return by itself when
    // nothing answers.
    CloseProcess(kPlusWindowTitle);

    struct Case {
        const char* name;
        std::int64_t answer;
        bool stopAtFirst;  // the launcher is told to end as the first request is answered
        int requests;
    };
    // A window that agrees gets one request; one that keeps saying no gets five, or none after
    // the stop.
    for (const Case& c : {Case{"agrees", 0, false, 1}, Case{"says no", 1, false, 5},
                          Case{"says no, then the stop", 1, true, 1}}) {
        SCOPED_TRACE(c.name);
        std::atomic<int> closes{0}, others{0};
        std::stop_source stop;
        // The presence server plays the titled window and counts close requests apart from any
        // other message, which must stay at zero.
        PresenceServer plus(kPlusWindowTitle, [&](const PresenceMessage& m) -> std::int64_t {
            (m.message == WM_CLOSE ? closes : others)++;
            // The stop is requested from inside the handler while the first close request is
            // answered, so CloseProcess already sees it before a second try.
            if (c.stopAtFirst && closes > 0) stop.request_stop();
            return c.answer;
        });
        ASSERT_TRUE(plus.Listening());
        // CloseWindowByName hands back the window's own answer; the close it sends is cleared from
        // the count just after.
        EXPECT_EQ(CloseWindowByName("", kPlusWindowTitle), c.answer);
        closes = 0;
        CloseProcess(kPlusWindowTitle, stop.get_token());
        EXPECT_EQ(closes, c.requests);
        EXPECT_EQ(others, 0);
    }
}

TEST_F(LauncherProgramsTest, RemoveSetupFileEndsOnlyTheInstallerOfThatFile) {
    const std::string setup = folder.File(kSetupName);
    const std::string other = folder.File("installer-lookalike");
    // Both files are copies of sleep, so they differ only by path, which is all that tells the
    // installer from the lookalike.
    fs::copy_file("/bin/sleep", setup);
    fs::copy_file("/bin/sleep", other);
    ASSERT_TRUE(StartProgramDetached(setup, {"300"}, folder.Path()));
    ASSERT_TRUE(StartProgramDetached(other, {"300"}, folder.Path()));
    std::vector<pid_t> installer, lookalike;
    // A detached start may return before the processes run their new images, so both lists are
    // polled until each has a pid.
    ASSERT_TRUE(Eventually([&] {
        installer = FindProcessesByExecutable(setup);
        lookalike = FindProcessesByExecutable(other);
        return !installer.empty() && !lookalike.empty();
    }));

    RemoveSetupFile();
    EXPECT_FALSE(fs::exists(setup));
    // The detached installer may stay an unreaped zombie, which Ended counts as ended.
    EXPECT_TRUE(Eventually([&] { return Ended(installer[0]); }));
    // The lookalike keeps exactly the pids it had, so nothing matched by a similar name was ended.
    EXPECT_EQ(FindProcessesByExecutable(other), lookalike);
    for (pid_t pid : lookalike) TerminateProcess(pid);
    EXPECT_TRUE(LogMessages().empty());

    // What cannot be deleted is tried five times, each try logged.
    fs::create_directories(folder.File("setup.exe/inside"));
    RemoveSetupFile();
    EXPECT_TRUE(fs::exists(setup));
    for (int attempt = 1; attempt <= 5; ++attempt)
        EXPECT_TRUE(Logged("[Debug][Launcher] setupFile Not Deleted!! Retry Count -> " +
                           std::to_string(attempt)));

    // The launcher told to end tries nothing more.
    const std::size_t lines = LogMessages().size();
    // The stop is requested before the call, so no try runs and the log does not grow by one line.
    std::stop_source stop;
    stop.request_stop();
    RemoveSetupFile(stop.get_token());
    EXPECT_EQ(LogMessages().size(), lines);
}

TEST_F(LauncherProgramsTest, ZentobaPlusIsStartedFromTheProgramFolder) {
    // Nothing sits at the executable's path yet, so the start fails and logs that path.
    EXPECT_FALSE(StartExternProcess());
    EXPECT_TRUE(
        Logged("[Debug][Launcher] " + folder.File(kPlusExecutable) + " could not be started"));

    const std::string plus = folder.File(kPlusExecutable);
    // The script writes its marker beside itself through dirname "$0", so the marker shows that
    // the copy in the program folder ran.
    TempProgramFolder::WriteFile(plus,
                                 "#!/bin/sh\necho started > \"$(dirname \"$0\")/plus-ran\"\n");
    ::chmod(plus.c_str(), 0755);
    EXPECT_TRUE(StartExternProcess());
    EXPECT_TRUE(Eventually([&] { return fs::exists(folder.File("plus-ran")); }));
}

}  // namespace
}  // namespace launcher

#include "os/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zentoba-process-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        dir = pattern;
    }
    void TearDown() override {
        for (pid_t pid : started) TerminateProcess(pid);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void WriteScript(const std::string& name, const std::string& body) const {
        std::ofstream(dir + "/" + name) << "#!/bin/sh\n" << body;
        ::chmod((dir + "/" + name).c_str(), 0755);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits (up to 20 s) for something another process does.
    static bool Eventually(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::string dir;
    std::vector<pid_t> started;
};

TEST_F(ProcessTest, StartsAProgramDetachedInItsFolderWithItsArguments) {
    // The program reports its folder, arguments, session and the descriptors it got.
    WriteScript("report",
                "out=\"$(dirname \"$0\")/out\"\n"
                "pwd -P > \"$out.tmp\"; echo \"$1|$2\" >> \"$out.tmp\"\n"
                "ps -o sid= -p $$ | tr -d ' ' >> \"$out.tmp\"\n"
                // A simple command, not a pipeline: while the shell sets up a pipeline it holds the
                // pipe's descriptors itself for a moment, and ls would list them.
                "ls /proc/$$/fd > \"$out.fds\"; mv \"$out.tmp\" \"$out\"\n");
    // The shell keeps descriptors of its own from 10 up (its script, saved outputs).
    constexpr int kShellOwn = 10;
    fs::path workDir = fs::path(dir) / "work";
    fs::create_directories(workDir);

    // A descriptor this program left inheritable must not reach the started one.
    const int opened = ::open("/dev/null", O_RDONLY);
    const int inheritable = ::dup2(opened, 7);
    ::close(opened);
    ASSERT_EQ(inheritable, 7);
    const bool startedOk = StartProgramDetached(dir + "/report", {"a b", "c"}, workDir.string());
    ::close(inheritable);
    ASSERT_TRUE(startedOk);
    ASSERT_TRUE(Eventually([&] { return fs::exists(dir + "/out"); }));
    std::istringstream lines(Read(dir + "/out"));
    std::string folder, args, session, fds;
    std::getline(lines, folder);
    std::getline(lines, args);
    std::getline(lines, session);
    std::vector<int> numbers;
    std::istringstream listing(Read(dir + "/out.fds"));
    for (int fd; listing >> fd;) numbers.push_back(fd);
    std::sort(numbers.begin(), numbers.end());
    for (int fd : numbers) fds += std::to_string(fd) + " ";
    EXPECT_EQ(folder, fs::canonical(workDir).string());
    EXPECT_EQ(args, "a b|c");
    EXPECT_NE(session, std::to_string(::getsid(0)));  // a session of its own
    // The standard three, and none of this program's others.
    EXPECT_EQ(fds.rfind("0 1 2 ", 0), 0u) << fds;
    for (int fd : numbers) EXPECT_TRUE(fd <= 2 || fd >= kShellOwn) << fds;
}

TEST_F(ProcessTest, RefusesWhatIsNoExecutable) {
    std::ofstream(dir + "/plain") << "text";
    EXPECT_FALSE(StartProgramDetached(dir + "/plain", {}, dir));
    EXPECT_FALSE(StartProgramDetached(dir + "/missing", {}, dir));
    EXPECT_FALSE(StartProgramDetached(dir, {}, dir));
    // An executable whose working folder is gone does not start either.
    WriteScript("fine", "exit 0\n");
    EXPECT_FALSE(StartProgramDetached(dir + "/fine", {}, dir + "/nowhere"));
}

// A start that failed says why, so the people at the counter can be told.
TEST_F(ProcessTest, AFailedStartGivesItsCause) {
    std::ofstream(dir + "/plain") << "text";
    std::ofstream(dir + "/windows.exe") << std::string("MZ\x90\0\3\0\0\0", 8);
    ::chmod((dir + "/windows.exe").c_str(), 0755);
    WriteScript("fine", "exit 0\n");
    struct Case {
        const char* name;
        std::string path, workDir;
        int error;
    } cases[] = {
        {"missing", dir + "/missing", dir, ENOENT},
        {"no executable", dir + "/plain", dir, EACCES},
        {"a folder", dir, dir, EACCES},
        {"a program of another system", dir + "/windows.exe", dir, ENOEXEC},
        {"working folder gone", dir + "/fine", dir + "/nowhere", ENOENT},
    };
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_FALSE(StartProgramDetached(c.path, {}, c.workDir, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST_F(ProcessTest, FindsAndEndsOnlyTheProcessesOfThatExecutable) {
    // Two copies of one program: only those started from the file asked for are found.
    const std::string sleeper = dir + "/setup.exe";
    const std::string other = dir + "/other";
    fs::copy_file("/bin/sleep", sleeper);
    fs::copy_file("/bin/sleep", other);
    ASSERT_TRUE(StartProgramDetached(sleeper, {"300"}, dir));
    ASSERT_TRUE(StartProgramDetached(other, {"300"}, dir));
    std::vector<pid_t> found;
    ASSERT_TRUE(Eventually([&] {
        found = FindProcessesByExecutable(sleeper);
        return !found.empty();
    }));
    started = found;
    std::vector<pid_t> others;
    ASSERT_TRUE(Eventually([&] {
        others = FindProcessesByExecutable(other);
        return !others.empty();
    }));
    started.insert(started.end(), others.begin(), others.end());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0], others[0]);
    // The same file by another path is the same executable.
    EXPECT_EQ(
        FindProcessesByExecutable(dir + "/../" + fs::path(dir).filename().string() + "/setup.exe"),
        found);

    EXPECT_TRUE(TerminateProcess(found[0]));
    EXPECT_TRUE(Eventually([&] { return FindProcessesByExecutable(sleeper).empty(); }));
    EXPECT_EQ(FindProcessesByExecutable(other), others);
    EXPECT_TRUE(FindProcessesByExecutable(dir + "/missing").empty());
    EXPECT_FALSE(TerminateProcess(0));
}

}  // namespace

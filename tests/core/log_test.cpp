#include "core/log.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "support/fake_clock.h"
#include "support/temp_program_folder.h"

namespace {

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override { clock.SetNow({2027, 1, 1, 0, 0, 5, 0, 5}); }
    void TearDown() override {
        SetLogLevel(0);
        SetLogFilePrefix("ZENTOBA_");
    }
    TempProgramFolder folder;
    FakeClock clock;
};

TEST_F(LogTest, ThresholdZeroWritesNothingAndMakesNoFolder) {
    SetLogLevel(0);
    LogPrint('e', "nothing %d", 1);
    LogPrintW('e', "nothing");
    EXPECT_TRUE(std::filesystem::is_empty(folder.File("logs")));
}

TEST_F(LogTest, LinesHaveTheLevelWordTimeAndMessage) {
    SetLogLevel('i');
    LogPrint('e', "[CZentoba::GetZentobaOrders] PRINT %d %s", 1, "A");
    LogPrint('w', "warn");
    LogPrint('i', "%s", "");
    LogPrint('d', "debug is below the threshold");
    LogPrintW('i', "주문 %1 100%");  // verbatim, three bytes a syllable
    LogPrint('x', "unknown level");
    EXPECT_EQ(folder.ReadLog(),
              "ERROR   2027-01-01 00:00:05 [CZentoba::GetZentobaOrders] PRINT 1 A\n"
              "WARNING 2027-01-01 00:00:05 warn\n"
              "INFO    2027-01-01 00:00:05 \n"
              "INFO    2027-01-01 00:00:05 주문 %1 100%\n");
    // The year and month folders of a new year appear with the day's file.
    EXPECT_TRUE(std::filesystem::exists(folder.File("logs/2027/01/ZENTOBA_20270101.log")));
}

TEST_F(LogTest, LevelPassesFollowsTheThreshold) {
    struct Case {
        char threshold, level;
        bool passes;
    };
    const Case cases[] = {
        {0, 'e', false},   {'e', 'e', true},  {'e', 'w', false}, {'w', 'w', true},
        {'i', 'i', true},  {'i', 'd', false}, {'d', 'd', true},  {'d', 'e', true},
        {'i', 'x', false}, {'x', 'e', false},
    };
    for (const Case& c : cases) {
        SetLogLevel(c.threshold);
        EXPECT_EQ(LogLevelPasses(c.level), c.passes) << int(c.threshold) << " " << c.level;
    }
}

TEST_F(LogTest, LauncherWritesItsOwnFile) {
    SetLogLevel('i');
    SetLogFilePrefix("Launcher_");
    LogPrint('i', "launcher");
    EXPECT_TRUE(std::filesystem::exists(folder.File("logs/2027/01/Launcher_20270101.log")));
}

TEST_F(LogTest, LongMessageIsCutToTheBuffer) {
    SetLogLevel('i');
    std::string longText(30000, 'x');
    LogPrint('i', "%s", longText.c_str());
    std::string log = folder.ReadLog();
    EXPECT_EQ(log.size(), 28 + 19999 + 1);
}

TEST_F(LogTest, TwoThreadsWriteWholeLines) {
    SetLogLevel('i');
    auto writer = [](char tag) {
        for (int i = 0; i < 200; ++i)
            LogPrint('i', "%c-%03d-%s", tag, i, std::string(500, tag).c_str());
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::string log = folder.ReadLog();
    std::regex line("INFO    2027-01-01 00:00:05 ([ab])-\\d{3}-([ab]){500}");
    size_t count = 0;
    for (size_t pos = 0; pos < log.size();) {
        size_t end = log.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        std::string l = log.substr(pos, end - pos);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l.substr(0, 60);
        EXPECT_EQ(l[28], l.back());
        ++count;
        pos = end + 1;
    }
    EXPECT_EQ(count, 400u);
}

TEST_F(LogTest, FailedWriteCallsTheHandlerOutsideTheLock) {
    SetLogLevel('i');
    // A file where the month's folder goes: no folder, no file (what stands at the file's own
    // path is moved aside instead).
    std::filesystem::remove_all(folder.File("logs"));
    TempProgramFolder::WriteFile(folder.File("logs/2027/01"), "");
    std::string reported;
    SetLogErrorHandler([&](const std::string& path) {
        LogPrint('i', "re-entered");  // must not dead-lock
        reported = path;
    });
    LogPrint('e', "lost");
    EXPECT_NE(reported.find("ZENTOBA_20270101.log"), std::string::npos);

    // The text variant drops its line without a word.
    reported.clear();
    LogPrintW('e', "lost too");
    SetLogErrorHandler(nullptr);
    EXPECT_EQ(reported, "");
}

namespace fs = std::filesystem;

// Permission bits as the folder listing shows them, 0700 and the like.
unsigned ModeOf(const std::string& path) {
    return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::all);
}

TEST_F(LogTest, OnlyTheOwnerCanReadTheLog) {
    SetLogLevel('i');
    fs::remove_all(folder.File("logs"));
    const mode_t mask = ::umask(0);  // what the modes are made of, not what the umask leaves
    LogPrint('i', "010-1234-5678 주문");
    ::umask(mask);
    for (const char* folderName : {"logs", "logs/2027", "logs/2027/01"})
        EXPECT_EQ(ModeOf(folder.File(folderName)), 0700u) << folderName;
    EXPECT_EQ(ModeOf(folder.File("logs/2027/01/ZENTOBA_20270101.log")), 0600u);
}

TEST_F(LogTest, AWiderLogIsNarrowedWhenItIsWritten) {
    SetLogLevel('i');
    const std::string file = folder.File("logs/2027/01/ZENTOBA_20270101.log");
    fs::create_directories(folder.File("logs/2027/01"));
    TempProgramFolder::WriteFile(file, "INFO    2027-01-01 00:00:01 earlier\n");
    fs::permissions(file, fs::perms(0664));
    for (const char* folderName : {"logs", "logs/2027", "logs/2027/01"})
        fs::permissions(folder.File(folderName), fs::perms(0775));

    LogPrint('i', "later");
    for (const char* folderName : {"logs", "logs/2027", "logs/2027/01"})
        EXPECT_EQ(ModeOf(folder.File(folderName)), 0700u) << folderName;
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(folder.ReadLog(),
              "INFO    2027-01-01 00:00:01 earlier\nINFO    2027-01-01 00:00:05 later\n");
}

// The descriptors of this process open on that file.
std::vector<int> DescriptorsOn(const std::string& path) {
    std::vector<int> fds;
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(path, ec);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const fs::path opened = fs::read_symlink(entry.path(), linkError);
        if (!linkError && opened == target) fds.push_back(std::stoi(entry.path().filename()));
    }
    return fds;
}

TEST_F(LogTest, TheDaysFileStaysOpenAndANewDayOpensTheNext) {
    SetLogLevel('i');
    const std::string day1 = folder.File("logs/2027/01/ZENTOBA_20270101.log");
    LogPrint('i', "first");
    const std::vector<int> open = DescriptorsOn(day1);
    ASSERT_EQ(open.size(), 1u);
    for (int i = 0; i < 50; ++i) LogPrint('i', "line %d", i);
    EXPECT_EQ(DescriptorsOn(day1), open) << "one file, opened once";

    clock.SetNow({2027, 1, 2, 0, 0, 1, 0, 6});
    LogPrint('i', "next day");
    EXPECT_TRUE(DescriptorsOn(day1).empty());
    const std::string day2 = folder.File("logs/2027/01/ZENTOBA_20270102.log");
    EXPECT_EQ(DescriptorsOn(day2).size(), 1u);
    EXPECT_EQ(TempProgramFolder::ReadFile(day2), "INFO    2027-01-02 00:00:01 next day\n");

    // A file taken away while open is made again by the next line, folders and all.
    fs::remove_all(folder.File("logs"));
    LogPrint('i', "again");
    EXPECT_EQ(TempProgramFolder::ReadFile(day2), "INFO    2027-01-02 00:00:01 again\n");
    EXPECT_EQ(ModeOf(folder.File("logs/2027/01")), 0700u);
}

// Everything the folder holds at its top, as "name: kind" lines in name order.
std::string Listing(const std::string& path) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(path)) {
        const fs::file_type type = fs::symlink_status(entry.path()).type();
        lines.push_back(entry.path().filename().string() + ": " +
                        (type == fs::file_type::regular     ? "file"
                         : type == fs::file_type::fifo      ? "FIFO"
                         : type == fs::file_type::symlink   ? "link"
                         : type == fs::file_type::directory ? "folder"
                         : type == fs::file_type::socket    ? "socket"
                                                            : "other"));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A socket bound at `path`, which stays while the descriptor is open.
struct BoundSocket {
    explicit BoundSocket(const std::string& path) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        bound = fd >= 0 && path.size() < sizeof address.sun_path &&
                ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~BoundSocket() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
    bool bound;
};

TEST_F(LogTest, ALinkInPlaceOfTheFileIsNeverFollowed) {
    SetLogLevel('i');
    fs::create_directories(folder.File("logs/2027/01"));
    const std::string elsewhere = folder.File("elsewhere.txt");
    TempProgramFolder::WriteFile(elsewhere, "untouched\n");
    fs::create_symlink(elsewhere, folder.File("logs/2027/01/ZENTOBA_20270101.log"));
    std::string reported;
    SetLogErrorHandler([&](const std::string& path) { reported = path; });
    LogPrint('e', "to the link");
    SetLogErrorHandler(nullptr);
    EXPECT_EQ(TempProgramFolder::ReadFile(elsewhere), "untouched\n");
    // Moved aside as it was, pointing where it did; the line is in a file of the log's own.
    EXPECT_EQ(reported, "");
    const std::string aside =
        folder.File("logs/2027/01/ZENTOBA_20270101.log.damaged-20270101-000005");
    ASSERT_TRUE(fs::is_symlink(aside));
    EXPECT_EQ(fs::read_symlink(aside), elsewhere);
    EXPECT_NE(folder.ReadLog().find("ERROR   2027-01-01 00:00:05 to the link\n"),
              std::string::npos);
}

// Whatever stands at the day's file and is no regular file (a FIFO nobody reads, a link to one,
// a folder, a socket) is neither opened for the line nor waited for: it is moved aside by its
// name, and the log goes on in a new file whose first line names both. A second one the same
// second gets a name of its own.
TEST_F(LogTest, WhatIsNoFileAtTheDaysPathIsMovedAsideAndTheLogGoesOn) {
    const std::string month = folder.File("logs/2027/01");
    const std::string file = month + "/ZENTOBA_20270101.log";
    const std::string aside = file + ".damaged-20270101-000005";
    const struct {
        const char* name;
        const char* kind;  // as Listing names it
        const char* logged;
    } cases[] = {
        {"a FIFO", "FIFO", "a FIFO"},
        {"a link to a FIFO", "link", "a link"},
        {"a folder", "folder", "a folder"},
        {"a socket", "socket", "a socket"},
    };
    SetLogLevel('i');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.File("logs"));
        fs::create_directories(month);
        std::unique_ptr<BoundSocket> socket;
        if (std::string(c.name) == "a FIFO") {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else if (std::string(c.name) == "a link to a FIFO") {
            ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
            fs::create_symlink(folder.File("fifo"), file);
        } else if (std::string(c.name) == "a folder") {
            fs::create_directories(file + "/inside");
        } else {
            socket = std::make_unique<BoundSocket>(file);
            ASSERT_TRUE(socket->bound) << file;
        }
        // Returns at once: nobody ever opens the FIFO's other end.
        LogPrint('i', "first");
        LogPrint('w', "second");
        EXPECT_EQ(Listing(month), "ZENTOBA_20270101.log.damaged-20270101-000005: " +
                                      std::string(c.kind) + "\nZENTOBA_20270101.log: file\n");
        EXPECT_EQ(folder.ReadLog(), "ERROR   2027-01-01 00:00:05 [Log] " + file + " was " +
                                        c.logged + ", not a regular file: moved aside as " + aside +
                                        "; the log goes on in a new file\n"
                                        "INFO    2027-01-01 00:00:05 first\n"
                                        "WARNING 2027-01-01 00:00:05 second\n");
        EXPECT_EQ(ModeOf(file), 0600u);
        std::error_code ec;
        fs::remove(folder.File("fifo"), ec);
    }
    // Again the same second: the name moved aside before is not taken over.
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    LogPrint('i', "third");
    EXPECT_TRUE(fs::is_fifo(aside + "-2"));
    EXPECT_NE(folder.ReadLog().find("moved aside as " + aside + "-2;"), std::string::npos);
}

// Something that cannot be moved aside either (here its path leaves no room for the suffix): the
// program goes on without that file and says so once on standard error, never waiting for the
// FIFO; each line counts as not written. Once a regular file can be made there, the log goes on.
TEST_F(LogTest, WhatCannotBeMovedAsideIsToldOnceAndTheLogGoesOnWithoutIt) {
    SetLogLevel('i');
    // A program folder so deep that the day's file has a path of 4,080 bytes: the name moved
    // aside would be longer than a path may be.
    const std::string tail = "/logs/2027/01/ZENTOBA_20270101.log";
    std::string home = folder.Path();
    while (home.size() + tail.size() < 4080)
        home += '/' +
                std::string(std::min<std::size_t>(200, 4080 - tail.size() - home.size() - 1), 'd');
    const std::string file = home + tail;
    ASSERT_EQ(file.size(), 4080u);
    fs::create_directories(home + "/logs/2027/01");
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    ::setenv("ZENTOBA_HOME", home.c_str(), 1);
    int reported = 0;
    SetLogErrorHandler([&](const std::string&) { ++reported; });
    testing::internal::CaptureStderr();
    LogPrint('i', "first");
    LogPrint('e', "second");
    LogPrint('e', "third");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reported, 3);
    EXPECT_EQ(told, "The log file " + file +
                        " is a FIFO, not a regular file, and the log cannot go on there (" + file +
                        " -> " + file +
                        ".damaged-20270101-000005: File name too long): the program goes on "
                        "without writing it.\n");
    EXPECT_TRUE(fs::is_fifo(file));

    fs::remove(file);
    LogPrint('i', "fourth");
    SetLogErrorHandler(nullptr);
    ::setenv("ZENTOBA_HOME", folder.Path().c_str(), 1);
    EXPECT_EQ(reported, 3);
    EXPECT_EQ(TempProgramFolder::ReadFile(file), "INFO    2027-01-01 00:00:05 fourth\n");
}

}  // namespace

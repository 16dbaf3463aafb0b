#include "core/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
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
    std::filesystem::create_directories(
        folder.File("logs/2027/01/ZENTOBA_20270101.log"));  // a folder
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
    EXPECT_NE(reported.find("ZENTOBA_20270101.log"), std::string::npos);
    EXPECT_EQ(TempProgramFolder::ReadFile(elsewhere), "untouched\n");
}

}  // namespace

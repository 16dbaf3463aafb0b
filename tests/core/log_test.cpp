#include "core/log.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "core/peer_text.h"
#include "core/text.h"
#include "support/fake_clock.h"
#include "support/log_lines.h"
#include "support/temp_program_folder.h"

namespace {

namespace fs = std::filesystem;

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

// What no line of the log may hold: a byte that is no part of a well-formed UTF-8 character, a
// control character or a character that turns the text's direction. Empty when it holds none.
std::string Unclean(const std::string& line) {
    for (std::size_t at = 0; at < line.size();) {
        std::size_t length = 0;
        const char32_t c = DecodeUtf8(line, at, length);
        if (c == kInvalidUtf8 || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 ||
            c == 0x2029 || IsDirectionControl(c))
            return "U+" + std::to_string(static_cast<unsigned long>(c)) + " at " +
                   std::to_string(at);
        at += length;
    }
    return {};
}

// Whatever a caller passes, through either call, is one line that starts as a log line starts,
// shows every control character as the [RECV] lines show a peer's, holds no character that
// turns the text's direction and is cut to the bound at a whole character, the cut marked.
TEST_F(LogTest, EveryCallIsOneCleanLineWithinTheBound) {
    const std::string kForged = "ERROR   2026-12-12 10:30:00 [CZentoba] forged";
    const std::size_t room = kLogLineBound - 28 - 1;
    // Texts of at least 1 MB made of one piece.
    auto mega = [](const std::string& piece) {
        std::string text;
        while (text.size() < (1u << 20)) text += piece;
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        std::string shown;  // a text that is not cut: the whole message
        std::string start;  // a text that is cut: how its message starts
        bool fills;         // whether the cut line fills the bound (but for a character)
    } cases[] = {
        {"a line feed before a log line's start", "거절 010-5555-6666\n" + kForged,
         "거절 010-5555-6666\\n" + kForged, "", false},
        {"a carriage return, a tab, an escape, DEL", "a\rb\tc\x1b[2Jd\x7f\x01",
         "a\\rb\\tc\\x1b[2Jd\\x7f\\x01", "", false},
        {"NEL and the separators",
         "a\xc2\x85"
         "b\xe2\x80\xa8"
         "c\xe2\x80\xa9"
         "d",
         "a\\u0085b\\u2028c\\u2029d", "", false},
        {"direction controls",
         "\xe2\x80\xae"
         "gnp"
         "\xe2\x81\xa6"
         ".exe\xd8\x9c"
         "주문\xe2\x80\x8f",
         "gnp.exe주문", "", false},
        // A box's text that quotes a peer's words, as a box not shown is logged.
        {"a box quoting a peer",
         "[MessageBox] 실패\n[" + QuotedPeerText("거절 010-5555-6666\n" + kForged) + "]",
         "[MessageBox] 실패\\n[***]", "", false},
        {"a message of the bound", std::string(room, 'x'), std::string(room, 'x'), "", false},
        {"a byte past the bound", std::string(room + 1, 'x'), "", "xxxx", true},
        {"1 MB", std::string(1 << 20, 'x'), "", "xxxx", true},
        {"1 MB of Hangul", mega("가"), "", "가가가", true},
        {"1 MB of line feeds before log lines' starts", mega("\n" + kForged), "",
         "\\n" + kForged + "\\n", true},
        {"1 MB of overrides before a line feed", mega("\xe2\x80\xae") + "\n" + kForged, "", "",
         false},
    };
    SetLogLevel('i');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mark = "…[cut: " + std::to_string(c.text.size()) + " bytes in all]";
        for (const bool formatted : {true, false}) {
            SCOPED_TRACE(formatted ? "LogPrint" : "LogPrintW");
            fs::remove_all(folder.File("logs"));
            if (formatted)
                LogPrint('e', "%s", c.text.c_str());
            else
                LogPrintW('e', c.text);
            const std::vector<std::string> lines = LogFileLines(folder.ReadLog());
            ASSERT_EQ(lines.size(), 1u);
            const std::string& line = lines[0];
            EXPECT_EQ(line.rfind("ERROR   2027-01-01 00:00:05 ", 0), 0u) << line.substr(0, 80);
            EXPECT_LT(line.size(), kLogLineBound);
            EXPECT_EQ(Unclean(line), "");
            const std::string message = line.substr(28);
            if (!c.shown.empty()) {
                EXPECT_EQ(message, c.shown);
                continue;
            }
            EXPECT_EQ(message.rfind(c.start, 0), 0u) << message.substr(0, 80);
            ASSERT_GE(message.size(), mark.size());
            EXPECT_EQ(message.substr(message.size() - mark.size()), mark);
            // Cut as near the bound as a whole character lets it.
            if (c.fills) {
                EXPECT_GE(line.size(), kLogLineBound - 1 - 3);
            }
        }
    }
}

// A peer's words a box quotes are masked whoever logs the box's text, also at 1 MB: whole, the
// line holds the program's words; formatted only as far as the bound, it is cut there.
TEST_F(LogTest, APeersWordsABoxQuotesAreMaskedWhoeverLogsThem) {
    SetLogLevel('i');
    std::string words;
    while (words.size() < (1u << 20)) words += "010-5555-6666 ";
    const std::string box =
        "주문접수에 실패했습니다.\n[" + MarkedAsPeers(words) + "] 다시 시도해 주세요.";
    LogPrintW('i', box);
    LogPrint('i', "%s", box.c_str());
    const std::vector<std::string> lines = LogFileLines(folder.ReadLog());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(28), "주문접수에 실패했습니다.\\n[***] 다시 시도해 주세요.");
    EXPECT_EQ(lines[1].substr(28), "주문접수에 실패했습니다.\\n[***…[cut: " +
                                       std::to_string(box.size()) + " bytes in all]");
}

// A caller's own line feed is shown as a peer's is: a caller that means two lines logs two.
TEST_F(LogTest, TheProgramsOwnLineFeedIsShownAsAMark) {
    SetLogLevel('i');
    LogPrint('i', "Zentoba Plus initializing start... \nVERSION : %s", "v1.57");
    LogPrint('i', "\n[Debug][Launcher] Launcher Start %s", "v1.57");
    LogPrint('i', "a NUL %c in a line", '\0');
    EXPECT_EQ(folder.ReadLog(),
              "INFO    2027-01-01 00:00:05 Zentoba Plus initializing start... \\nVERSION : v1.57\n"
              "INFO    2027-01-01 00:00:05 \\n[Debug][Launcher] Launcher Start v1.57\n"
              "INFO    2027-01-01 00:00:05 a NUL \\x00 in a line\n");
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

// A line that cannot be written (here the program folder is gone) reaches the error handler,
// outside the log's lock, and standard error is told once.
TEST_F(LogTest, FailedWriteCallsTheHandlerOutsideTheLockAndIsToldOnce) {
    SetLogLevel('i');
    const std::string gone = folder.File("gone");
    ::setenv("ZENTOBA_HOME", gone.c_str(), 1);
    std::string reported;
    SetLogErrorHandler([&](const std::string& path) {
        LogPrint('i', "re-entered");  // must not dead-lock
        reported = path;
    });
    testing::internal::CaptureStderr();
    LogPrint('e', "lost");
    EXPECT_NE(reported.find("ZENTOBA_20270101.log"), std::string::npos);

    // The text variant drops its line without the handler.
    reported.clear();
    LogPrintW('e', "lost too");
    SetLogErrorHandler(nullptr);
    ::setenv("ZENTOBA_HOME", folder.Path().c_str(), 1);
    EXPECT_EQ(reported, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The log file " + gone + "/logs/2027/01/ZENTOBA_20270101.log cannot be written (" +
                  gone + ": No such file or directory): the program goes on without writing it.\n");
}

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

// A folder outside the program folder, removed again at the end.
struct OutsideFolder {
    OutsideFolder() {
        char pattern[] = "/tmp/zentoba-outside-XXXXXX";
        path = ::mkdtemp(pattern) ? pattern : "";
    }
    ~OutsideFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

// A hard link at the day's file to a file outside the program folder: the log neither writes
// it nor changes its mode; the name is moved aside and the log goes on in a file of its own.
// So is the open file when it is given a second name meanwhile.
TEST_F(LogTest, AHardLinkAtTheDaysFileIsMovedAsideAndItsOtherFileKeepsItsBytesAndMode) {
    SetLogLevel('i');
    OutsideFolder outside;
    ASSERT_FALSE(outside.path.empty());
    const std::string victim = outside.path + "/victim.txt";
    TempProgramFolder::WriteFile(victim, "outside\n");
    fs::permissions(victim, fs::perms(0644));
    const std::string month = folder.File("logs/2027/01");
    const std::string file = month + "/ZENTOBA_20270101.log";
    const std::string aside = file + ".damaged-20270101-000005";
    fs::create_directories(month);
    fs::create_hard_link(victim, file);

    LogPrint('i', "first");
    EXPECT_EQ(TempProgramFolder::ReadFile(victim), "outside\n");
    EXPECT_EQ(ModeOf(victim), 0644u);
    EXPECT_EQ(fs::hard_link_count(victim), 2u);
    EXPECT_EQ(fs::equivalent(victim, aside), true);
    EXPECT_EQ(folder.ReadLog(), "ERROR   2027-01-01 00:00:05 [Log] " + file +
                                    " was a file with 2 names (a hard link), not a file of the "
                                    "log's own: moved aside as " +
                                    aside +
                                    "; the log goes on in a new file\n"
                                    "INFO    2027-01-01 00:00:05 first\n");
    EXPECT_EQ(fs::hard_link_count(file), 1u);
    EXPECT_EQ(ModeOf(file), 0600u);

    // The open file given a second name: the next line goes to a new file.
    const std::string second = outside.path + "/second.txt";
    fs::create_hard_link(file, second);
    LogPrint('i', "second");
    EXPECT_EQ(TempProgramFolder::ReadFile(second), TempProgramFolder::ReadFile(aside + "-2"));
    const std::string last = "INFO    2027-01-01 00:00:05 second\n";
    EXPECT_EQ(folder.ReadLog().rfind(last), folder.ReadLog().size() - last.size());
    EXPECT_EQ(fs::hard_link_count(file), 1u);
}

// The log's folders are folders of the program folder: a link at one of them to a folder
// outside, or a file there, is moved aside by its name and a new folder made; the outside
// folder keeps its mode and gets nothing. The new file's first line says what was moved.
TEST_F(LogTest, ALinkAtALogFolderIsMovedAsideAndTheLogStaysInTheProgramFolder) {
    const struct {
        const char* name;
        const char* at;  // the folder's path in the program folder
        bool link;       // a link to the outside folder, or else a file
    } cases[] = {
        {"the month folder a link", "logs/2027/01", true},
        {"the year folder a link", "logs/2027", true},
        {"the logs folder a link", "logs", true},
        {"a file at the month folder", "logs/2027/01", false},
    };
    SetLogLevel('i');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutsideFolder outside;
        ASSERT_FALSE(outside.path.empty());
        fs::permissions(outside.path, fs::perms(0777));
        const std::string at = folder.File(c.at);
        fs::remove_all(folder.File("logs"));
        fs::create_directories(fs::path(at).parent_path());
        if (c.link)
            fs::create_directory_symlink(outside.path, at);
        else
            TempProgramFolder::WriteFile(at, "a file\n");

        LogPrint('i', "first");
        LogPrint('i', "second");
        EXPECT_TRUE(fs::is_empty(outside.path));
        EXPECT_EQ(ModeOf(outside.path), 0777u);
        const std::string aside = at + ".damaged-20270101-000005";
        if (c.link)
            EXPECT_EQ(fs::read_symlink(aside), outside.path);
        else
            EXPECT_EQ(TempProgramFolder::ReadFile(aside), "a file\n");
        for (const char* name : {"logs", "logs/2027", "logs/2027/01"}) {
            EXPECT_FALSE(fs::is_symlink(folder.File(name))) << name;
            EXPECT_EQ(ModeOf(folder.File(name)), 0700u) << name;
        }
        EXPECT_EQ(folder.ReadLog(), "ERROR   2027-01-01 00:00:05 [Log] " + at + " was " +
                                        (c.link ? "a link" : "a file") +
                                        ", not a folder: moved aside as " + aside +
                                        "; the log goes on in a new folder\n"
                                        "INFO    2027-01-01 00:00:05 first\n"
                                        "INFO    2027-01-01 00:00:05 second\n");
    }
}

// Runs `run` in a child process as an ordinary user (nobody, when the test runs as root: root
// writes any file), its standard error into `stderrPath`; the child's exit status.
int AsOrdinaryUser(const std::string& stderrPath, const std::function<void()>& run) {
    const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err, 2);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        run();
        ::_exit(0);
    }
    ::close(err);
    int status = -1;
    if (child > 0) ::waitpid(child, &status, 0);
    return status;
}

// Every file and folder under the path (the path too) given to the user the child runs as.
void GiveToOrdinaryUser(const std::string& path) {
    if (::geteuid() != 0) return;
    ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
    for (const auto& entry : fs::recursive_directory_iterator(path))
        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
}

// A day's file the user cannot write (an earlier run under another account, a copy made
// read-only): it is moved aside by its name and said once on standard error, and the log goes
// on in a new file. Where it cannot be moved either (a folder the user may not write), the
// lines are lost, and standard error is told so once.
TEST_F(LogTest, ADaysFileTheUserCannotWriteIsMovedAsideAndToldOnce) {
    const std::string month = folder.File("logs/2027/01");
    const std::string file = month + "/ZENTOBA_20270101.log";
    const std::string aside = file + ".damaged-20270101-000005";
    const std::string told = folder.File("stderr.txt");
    for (const bool folderWritable : {true, false}) {
        SCOPED_TRACE(folderWritable ? "in a folder it may write" : "in a folder it may not write");
        fs::remove_all(folder.File("logs"));
        fs::create_directories(month);
        TempProgramFolder::WriteFile(file, "INFO    2027-01-01 00:00:01 earlier\n");
        fs::permissions(file, fs::perms(0400));
        fs::permissions(month, fs::perms(folderWritable ? 0700 : 0500));
        GiveToOrdinaryUser(folder.Path());
        EXPECT_EQ(AsOrdinaryUser(told,
                                 [] {
                                     SetLogLevel('i');
                                     LogPrint('i', "first");
                                     LogPrintW('w', "second");
                                     LogPrint('e', "third");
                                 }),
                  0);
        fs::permissions(month, fs::perms(0700));
        if (folderWritable) {
            const std::string movedText = file +
                                          " was a file that cannot be written (Permission "
                                          "denied): moved aside as " +
                                          aside + "; the log goes on in a new file";
            EXPECT_EQ(TempProgramFolder::ReadFile(told), "The log file " + movedText + ".\n");
            EXPECT_EQ(TempProgramFolder::ReadFile(aside), "INFO    2027-01-01 00:00:01 earlier\n");
            EXPECT_EQ(folder.ReadLog(), "ERROR   2027-01-01 00:00:05 [Log] " + movedText +
                                            "\n"
                                            "INFO    2027-01-01 00:00:05 first\n"
                                            "WARNING 2027-01-01 00:00:05 second\n"
                                            "ERROR   2027-01-01 00:00:05 third\n");
        } else {
            EXPECT_EQ(TempProgramFolder::ReadFile(told),
                      "The log file " + file +
                          " is a file that cannot be written (Permission denied), and the log "
                          "cannot go on there (" +
                          file + " -> " + aside +
                          ": Permission denied): the program goes on without writing it.\n");
            EXPECT_EQ(folder.ReadLog(), "INFO    2027-01-01 00:00:01 earlier\n");
            EXPECT_FALSE(fs::exists(aside));
        }
    }
}

// The tests' own reader of a run's log (TempProgramFolder::ReadLog): a run that goes on past
// midnight writes the next day's file, and the reader gives the run's files one after the
// other, so that a size taken before midnight is still where the run's later lines begin.
// Files of days the run never saw, which a test planted, and the other program's are left out.
TEST_F(LogTest, TheTestsReaderOfARunsLogGoesOnPastMidnight) {
    SetLogLevel('i');
    clock.SetNow({2026, 12, 31, 23, 59, 59, 0, 4});
    LogPrint('i', "before midnight");
    const std::size_t runStart = folder.ReadLog().size();
    LogPrint('i', "the run's first");
    for (const char* planted :
         {"logs/2026/12/ZENTOBA_20261230.log", "logs/2027/01/ZENTOBA_20270102.log",
          "logs/2027/01/Launcher_20270101.log"})
        TempProgramFolder::WriteFile(folder.File(planted), "planted\n");
    clock.Advance(std::chrono::seconds(2));
    LogPrint('i', "the run's second");
    EXPECT_TRUE(fs::exists(folder.File("logs/2027/01/ZENTOBA_20270101.log")));
    const std::string log = folder.ReadLog();
    ASSERT_GE(log.size(), runStart) << log;
    EXPECT_EQ(log.substr(runStart),
              "INFO    2026-12-31 23:59:59 the run's first\n"
              "INFO    2027-01-01 00:00:01 the run's second\n");
    EXPECT_EQ(log.substr(0, runStart), "INFO    2026-12-31 23:59:59 before midnight\n");
    EXPECT_EQ(folder.ReadLog("Launcher_"), "planted\n");
}

}  // namespace

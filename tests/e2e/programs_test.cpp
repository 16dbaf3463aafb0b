// Zentoba Launcher and Zentoba Plus as the owner runs them: the real programs, each in a
// process of its own, against the loopback world.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/cipher.h"
#include "core/clock.h"
#include "core/messages.h"
#include "db/database.h"
#include "loopback_world.h"
#include "os/cp949.h"
#include "os/presence.h"
#include "os/profile.h"
#include "platform/order_journal.h"
#include "runtime_dir.h"
#include "secrets_scan.h"
#include "support/journal_texts.h"
#include "support/order_database_155.h"
#include "support/planted_files.h"
#include "support/sound_server_child.h"
#include "support/sqlite_journal.h"
#include "support/wave_files.h"

extern char** environ;
// The allocations the libraries keep for the life of a process (tests/main/lsan_suppressions.cpp).
extern "C" const char* __lsan_default_suppressions();

namespace fs = std::filesystem;

namespace {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The messages of a log (level and time stamp cut off), one entry per line written.
std::vector<std::string> LogMessages(const std::string& log) {
    auto lineStart = [&](std::size_t pos) {
        for (const char* level : {"ERROR   ", "WARNING ", "INFO    ", "DEBUG   "})
            if (log.compare(pos, 8, level) == 0) return true;
        return false;
    };
    std::vector<std::string> messages;
    std::size_t pos = 0;
    while (pos < log.size()) {
        std::size_t next = log.find('\n', pos);
        while (next != std::string::npos && next + 1 < log.size() && !lineStart(next + 1))
            next = log.find('\n', next + 1);
        if (next == std::string::npos) next = log.size();
        messages.push_back(next > pos + 28 ? log.substr(pos + 28, next - pos - 28) : "");
        pos = next + 1;
    }
    return messages;
}

bool HasMessageStartingWith(const std::vector<std::string>& messages, const std::string& head) {
    for (const auto& m : messages)
        if (m.rfind(head, 0) == 0) return true;
    return false;
}

// A child process of the test; killed at the end when it is still running.
class Child {
  public:
    explicit Child(const std::string& path) {
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) m_pid = -1;
    }
    ~Child() {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // The exit code once it ended within the time; -1 while it runs, -2 after a signal.
    int WaitExit(std::chrono::seconds timeout) {
        WaitUntil(
            [&] {
                int status = 0;
                if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
                m_exited = true;
                m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
                return true;
            },
            timeout);
        return m_exited ? m_code : -1;
    }

  private:
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_code = -1;
};

// The sandbox as the stand-in of a start by hand (`zentoba-demo-peers --peers-only --every 0`),
// its output read through a pipe; ended at the end.
class StandIn {
  public:
    StandIn() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char* argv[] = {const_cast<char*>(ZENTOBA_DEMO_PEERS_BINARY),
                        const_cast<char*>("--peers-only"), const_cast<char*>("--every"),
                        const_cast<char*>("0"), nullptr};
        if (posix_spawn(&m_pid, ZENTOBA_DEMO_PEERS_BINARY, &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~StandIn() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // Reads until the output holds `line` as a whole line, or it ends, or time runs out.
    bool WaitForLine(const std::string& line, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (("\n" + m_text).find("\n" + line + "\n") == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0) return false;
            m_text.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // The rest of the output line that begins with `head`; "" when there is none.
    std::string After(const std::string& head) const {
        const std::size_t at = ("\n" + m_text).find("\n" + head);
        if (at == std::string::npos) return "";
        const std::size_t end = m_text.find('\n', at);
        return m_text.substr(at + head.size(), end - at - head.size());
    }
    const std::string& Text() const { return m_text; }

  private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_text;
};

class ProgramsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Under the sanitizers the programs judge their own leaks by the tests' list.
        const std::string suppressions = runtime.Path() + "/lsan.supp";
        TempProgramFolder::WriteFile(suppressions, __lsan_default_suppressions());
        const char* options = std::getenv("LSAN_OPTIONS");
        m_hadLsanOptions = options != nullptr;
        if (options) m_lsanOptions = options;
        setenv("LSAN_OPTIONS",
               ((options && *options ? std::string(options) + ":" : "") +
                "suppressions=" + suppressions)
                   .c_str(),
               1);
    }
    void TearDown() override {
        // A Zentoba Plus that did not end on its close request does not outlive the test.
        const std::string pid = TempProgramFolder::ReadFile(folder.File("plus.pid"));
        if (!pid.empty() && !fs::exists(folder.File("plus.exit"))) ::kill(std::stoi(pid), SIGKILL);
        if (m_hadLsanOptions)
            setenv("LSAN_OPTIONS", m_lsanOptions.c_str(), 1);
        else
            unsetenv("LSAN_OPTIONS");
    }

    std::string StoredOrderColumn(const std::string& odIdx, const std::string& column) const {
        Database db;
        if (db.Open(world.UserFile("QV.mdb")) != 0) return "<no database>";
        std::string value = "<no row>";
        db.Query("SELECT * FROM s_order WHERE app_order_id = ?", {odIdx},
                 [&](const Row& row) { value = row[column]; });
        return value;
    }
    std::vector<std::string> AccountRows() const {
        Database db;
        std::vector<std::string> rows;
        if (db.Open(folder.File("account.mdb")) != 0) return rows;
        db.Query(
            "SELECT ID, AccessID, AccessToken, mb_idx, cert_key, auto_login FROM account "
            "ORDER BY login_datetime",
            {}, [&](const Row& row) {
                std::string id;
                DecryptText(row["ID"], id);
                rows.push_back(id + "|" + row["AccessID"] + "|" + row["AccessToken"] + "|" +
                               row["mb_idx"] + "|" + row["cert_key"] + "|" + row["auto_login"]);
            });
        return rows;
    }

    // Whether the run's log holds `text` within the time.
    bool LogComesWith(const std::string& text, std::chrono::seconds timeout) const {
        return WaitUntil([&] { return folder.ReadLog().find(text) != std::string::npos; }, timeout);
    }
    // Zentoba Plus alone on the seeded folder (as after the launcher's sign-in), with the
    // order given waiting on the platform; returns once the order was taken.
    void StartPlusWithOrder(Child& plus, const std::string& odIdx, const std::string& status) {
        world.AddOrder(odIdx, "B" + odIdx, status);
        ASSERT_TRUE(plus.Started());
        ASSERT_TRUE(LogComesWith("[CZentoba::GetZentobaOrders] NEW ORDER " + odIdx,
                                 std::chrono::seconds(60)))
            << folder.ReadLog();
    }
    // Log-out and shutdown send SIGTERM: Plus ends as on its close request, with 0 and its
    // last line.
    void EndPlusWithSigterm() {
        const std::string pid = TempProgramFolder::ReadFile(folder.File("plus.pid"));
        ASSERT_FALSE(pid.empty());
        ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0);
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder.File("plus.exit")); },
                              std::chrono::seconds(60)))
            << folder.ReadLog();
        EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("plus.exit")), "0\n");
        const auto plusLog = LogMessages(folder.ReadLog());
        ASSERT_FALSE(plusLog.empty());
        EXPECT_TRUE(HasMessageStartingWith(plusLog, "[CTessaroDlg] SIGTERM: closing"));
        EXPECT_EQ(plusLog.back(), "Stop all process.");
        EXPECT_FALSE(FindPresenceWindow("Zentoba Plus"));
    }

    // Whether the running Zentoba Plus has loaded the sound's module (its memory map shows it).
    bool PlusHasTheSoundModule() const {
        const std::string pid = TempProgramFolder::ReadFile(folder.File("plus.pid"));
        return !pid.empty() &&
               TempProgramFolder::ReadFile("/proc/" + std::to_string(std::stoi(pid)) + "/maps")
                       .find("zentoba-alert-sound.so") != std::string::npos;
    }

    // The programs' presence and locks stay between them and this test.
    RuntimeDir runtime;
    TempProgramFolder folder;
    LoopbackWorld world{folder};

  private:
    bool m_hadLsanOptions = false;
    std::string m_lsanOptions;
};

// The owner's machine on an ordinary day: the launcher signs in by itself with the saved
// account, finds nothing to update, starts Zentoba Plus and goes once Plus has answered; Plus
// takes the order waiting on the platform, stores, logs and prints it, and ends on the tray
// menu's close request.
//
// The order is one the owner accepted elsewhere ("3"), so no new-order popup comes up: the
// popup is modal, and while it is shown a close request ends the program only once staff have
// dismissed it, which nobody here can do. New orders and their popup are the road's test.
TEST_F(ProgramsTest, LauncherSignsInAndStartsPlusWhichTakesTheWaitingOrderAndEndsOnClose) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    world.AddOrder("5001", "B5001", "3");

    Child launcher(ZENTOBA_LAUNCHER_BINARY);
    ASSERT_TRUE(launcher.Started());
    ASSERT_EQ(launcher.WaitExit(std::chrono::seconds(90)), 0) << folder.ReadLog("Launcher_");

    // Plus took the order from the platform into the user's order database and printed it.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return folder.ReadLog().find("[CZentoba::GetZentobaOrders] NEW ORDER 5001") !=
                       std::string::npos &&
                   StoredOrderColumn("5001", "order_status") == "M";
        },
        std::chrono::seconds(60)))
        << folder.ReadLog();
    EXPECT_EQ(StoredOrderColumn("5001", "app_order_code"), "B5001");
    EXPECT_EQ(StoredOrderColumn("5001", "app_nm"), "Zentoba");
    EXPECT_EQ(StoredOrderColumn("5001", "comp_nm"), LoopbackWorld::kStoreName);
    EXPECT_EQ(StoredOrderColumn("5001", "order_price"), "18000");
    EXPECT_TRUE(world.printer.WaitFor(Utf8ToCp949("배달계산서"), std::chrono::seconds(30)));
    const std::string printed = world.printer.Received();
    EXPECT_EQ(printed.rfind("\x1b@", 0), 0u) << "a document begins with the printer's reset";
    EXPECT_NE(printed.find(Utf8ToCp949("배달전표")), std::string::npos);
    EXPECT_NE(printed.find("B5001"), std::string::npos);
    EXPECT_NE(printed.find(Utf8ToCp949("떡볶이")), std::string::npos);

    // The tray menu's exit, as the presence layer carries it.
    std::int64_t answer = -1;
    ASSERT_TRUE(SendPresenceMessage("Zentoba Plus", {WM_CLOSE, 0, 0}, &answer));
    ASSERT_TRUE(
        WaitUntil([&] { return fs::exists(folder.File("plus.exit")); }, std::chrono::seconds(60)))
        << folder.ReadLog();
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("plus.exit")), "0\n");
    EXPECT_FALSE(FindPresenceWindow("Zentoba Plus"));
    EXPECT_FALSE(FindPresenceWindow("Zentoba Launcher"));

    // The launcher's sign-in: the web login with the saved account, its check and the store
    // state with the session handed out, then the platform server's login and update check.
    const auto loginPosts = world.platform.Requests(FakePlatformLogin::kLoginPath);
    ASSERT_EQ(loginPosts.size(), 1u);
    EXPECT_EQ(loginPosts[0].method, "POST");
    EXPECT_EQ(FakePlatformLogin::FormValue(loginPosts[0].body, "mb_id"), LoopbackWorld::kMemberId);
    EXPECT_EQ(FakePlatformLogin::FormValue(loginPosts[0].body, "mb_pass"),
              LoopbackWorld::kPassword);
    const auto checks = world.platform.Requests(FakePlatformLogin::kLoginCheckPath);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].Query("AccessToken"), LoopbackWorld::kAccessToken);
    const auto logins = world.server.Envelopes("ZENTOBA_LOGIN_V2");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Member("ID"), LoopbackWorld::kMemberId);
    EXPECT_GE(world.server.Envelopes("ZENTOBA_UPDATE_CHECK_V2").size(), 1u);

    // Plus worked on the account the launcher handed over.
    const auto lists = world.platform.Requests(FakePlatform::kOrderListPath);
    ASSERT_GE(lists.size(), 1u);
    EXPECT_EQ(lists[0].Query("AccessID"), std::to_string(LoopbackWorld::kAccessId));
    EXPECT_EQ(lists[0].Query("AccessToken"), LoopbackWorld::kAccessToken);
    EXPECT_EQ(lists[0].Query("mb_idx"), LoopbackWorld::kMbIdx);
    EXPECT_GE(world.platform.Requests(FakePlatform::kShopListPath).size(), 1u);
    const auto accounts = AccountRows();
    ASSERT_FALSE(accounts.empty());
    EXPECT_EQ(accounts.back(), std::string(LoopbackWorld::kMemberId) + "|12345|tok-e2e|501|" +
                                   LoopbackWorld::kCertKey + "|1");

    const auto launcherLog = LogMessages(folder.ReadLog("Launcher_"));
    for (const char* step :
         {"[Debug][Launcher] Login Start", "[Debug][Launcher] CheckLoginInfo OK",
          "[Debug][Launcher] CheckUpdateInfo OK", "[Debug][Launcher] StartExternProcess"})
        EXPECT_TRUE(HasMessageStartingWith(launcherLog, step)) << step;

    const auto plusLog = LogMessages(folder.ReadLog());
    ASSERT_FALSE(plusLog.empty());
    EXPECT_EQ(plusLog.front(), "Zentoba Plus initializing start... \\nVERSION : v1.57");
    EXPECT_TRUE(HasMessageStartingWith(plusLog, "Zentoba Plus initializing complete..."));
    EXPECT_TRUE(
        HasMessageStartingWith(plusLog, "[CZentoba::GetZentobaOrders] NEW ORDER 5001,B5001,"));
    EXPECT_TRUE(HasMessageStartingWith(plusLog, "Print [COM9][5001/B5001] ret[0]"));
    EXPECT_EQ(plusLog.back(), "Stop all process.");
    secrets_scan::ExpectNoSecretsInClear(folder);
}

// A new order's popup waits for staff when the desktop ends the session: Plus ends all the same,
// in order.
TEST_F(ProgramsTest, PlusEndsInOrderOnSigtermWhileTheNewOrderPopupIsOpen) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    Child plus(folder.File("zentoba-plus"));
    StartPlusWithOrder(plus, "5002", "1");
    // The alert's line is written as its popup comes up.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return folder.ReadLog().find("[COrderProcDlvyDlg] NEW ORDER ALERT 5002") !=
                   std::string::npos;
        },
        std::chrono::seconds(30)))
        << folder.ReadLog();
    EndPlusWithSigterm();
}

// Staff at the real Zentoba Plus: the staff plugin (tests/e2e/staff_hands) that a Plus started
// while this lives loads, pressing 코드발행 for the agency on the delivery-agency page and
// reporting what it sees, one line each.
class StaffAtPlus {
  public:
    // closeBoxes: staff press OK on every box they reported.
    StaffAtPlus(std::string report, const std::string& agency, bool closeBoxes = false)
        : m_report(std::move(report)) {
        std::error_code ec;
        fs::remove(m_report, ec);
        Set("QT_PLUGIN_PATH", ZENTOBA_STAFF_PLUGIN_DIR);
        Set("QT_QPA_GENERIC_PLUGINS", "zentobastaffhands");
        Set("ZENTOBA_STAFF_AGENCY", agency);
        Set("ZENTOBA_STAFF_REPORT", m_report);
        Set("ZENTOBA_STAFF_CLOSE_BOXES", closeBoxes ? "1" : "0");
    }
    ~StaffAtPlus() {
        for (const auto& [name, value] : m_saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    StaffAtPlus(const StaffAtPlus&) = delete;
    StaffAtPlus& operator=(const StaffAtPlus&) = delete;

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        const std::string text = TempProgramFolder::ReadFile(m_report);
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
             at = end + 1)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }
    bool Reported(const std::string& line) const {
        const auto lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The line of a box reported whose text holds `part` ("" for none).
    std::string BoxWith(const std::string& part) const {
        for (const std::string& line : Lines())
            if (line.rfind("box ", 0) == 0 && line.find(part) != std::string::npos) return line;
        return {};
    }
    // One more variable of the program's environment, put back as it was with the others.
    void Set(const std::string& name, const std::string& value) {
        const char* before = std::getenv(name.c_str());
        m_saved.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

  private:
    std::string m_report;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Zentoba Plus installed with its address space bounded at 2.5 GB, as `ulimit -v` bounds it;
// under the sanitizers, which reserve address space of their own, its largest allocation is.
void InstallPlusInBoundedMemory(const LoopbackWorld& world, [[maybe_unused]] StaffAtPlus& staff) {
#if defined(__SANITIZE_ADDRESS__)
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    const char* asan = std::getenv("ASAN_OPTIONS");
    staff.Set("ASAN_OPTIONS",
              (asan && *asan ? std::string(asan) + ":" : "") + "max_allocation_size_mb=2560");
#else
    world.InstallPlus(ZENTOBA_PLUS_BINARY, "ulimit -v 2621440");
#endif
}

// 코드발행 waits for staff or for the agency when the desktop ends the session: Plus ends in
// order all the same, and nothing of the code issue comes after the close. Staff's hands in the
// program press the buttons and say which box is up; the agency holds its answer where the
// case needs the search out. The runner's bounds are raised so that only the close can end an
// exchange.
TEST_F(ProgramsTest, PlusEndsInOrderOnSigtermWhileTheCodeIssueWaits) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    folder.SetSetting("network", "timeout_ms", "600000");
    folder.SetSetting("network", "max_exchange_ms", "600000");
    const std::string question = "box 해당 매장을 연동하시겠습니까?\\n연동코드 : BSNRD-301";
    struct Case {
        const char* name;
        // The agency's answer to the store search; none: the store it knows.
        std::function<FakeReply(const FakeDaligo::Request&)> storefind;
        // The report line the close comes after; "": the search is at the agency.
        std::string openBox;
    };
    const Case cases[] = {
        {"the link question is open", nullptr, question},
        {"the failed search's box is open",
         [](const FakeDaligo::Request&) {
             FakeReply cut;
             cut.closeWithoutReply = true;
             return cut;
         },
         "box 배달대행사 매장 조회에 실패했습니다."},
        {"the search waits for the agency",
         [](const FakeDaligo::Request&) { return FakeReply::Hang(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"plus.pid", "plus.exit"}) fs::remove(folder.File(file));
        if (c.storefind) world.daligo.OnOperation("storefind", c.storefind);
        const std::size_t searches = world.daligo.Requests("storefind").size();
        StaffAtPlus staff(runtime.Path() + "/staff.txt", "달리고");
        Child plus(folder.File("zentoba-plus"));
        ASSERT_TRUE(plus.Started());
        const auto boxUp = [&] {
            if (c.openBox.empty()) return world.daligo.Requests("storefind").size() > searches;
            for (const std::string& line : staff.Lines())
                if (line.rfind(c.openBox, 0) == 0) return true;
            return false;
        };
        ASSERT_TRUE(WaitUntil(boxUp, std::chrono::seconds(60)))
            << ::testing::PrintToString(staff.Lines()) << folder.ReadLog();
        EndPlusWithSigterm();
        // The box that was open is the last thing of the code issue: no warning after a failed
        // search, no link after the question.
        std::vector<std::string> shown = staff.Lines();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), "issued");
        shown.erase(shown.begin());
        EXPECT_EQ(shown.size(), c.openBox.empty() ? 0u : 1u) << ::testing::PrintToString(shown);
        EXPECT_TRUE(world.daligo.Requests("storereg").empty());
        EXPECT_TRUE(world.server.Envelopes("DLVY_STORE_MAPPING_ADD").empty());
    }
}

// The printer is not plugged in: the order's print gives its box, naming the store, the port
// and the device, and the box waits for staff when the desktop ends the session.
TEST_F(ProgramsTest, PrintFailureShowsItsBoxAndSigtermStillEndsPlusInOrder) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    folder.SetSetting("serial", LoopbackWorld::kPrinterPort, "/dev/zentoba-no-printer");
    Child plus(folder.File("zentoba-plus"));
    StartPlusWithOrder(plus, "5001", "3");
    ASSERT_TRUE(LogComesWith("Print [COM9][5001/B5001] ret[2]", std::chrono::seconds(30)))
        << folder.ReadLog();
    const auto plusLog = LogMessages(folder.ReadLog());
    EXPECT_TRUE(HasMessageStartingWith(
        plusLog,
        "[CSerialPrinter::Open] COM9 (/dev/zentoba-no-printer): No such file or directory"));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the box comes after the print
    EndPlusWithSigterm();
}

// The roads that hand over to Zentoba Launcher, in a program folder without it: the panel's
// 로그아웃 (Yes), the same while another program holds account.mdb (automatic sign-in then stays
// on, and the logout says so in a box before the launcher's), and an accepted update.
struct HandOverBoxRoad {
    const char* name;
    const char* press;     // the panel's button staff press ("": none)
    const char* question;  // the question staff answer Yes
    bool holdAccount;      // another program holds account.mdb from the press on
    bool update;           // the platform's server lists an update
    const char* box;       // the beginning of the box open when the signal comes
    int exitCode;
    const char* autoLogin;  // the account row's once the program has ended
};

// Named in the test's name and in its failures.
void PrintTo(const HandOverBoxRoad& road, std::ostream* os) {
    *os << road.name;
}

class HandOverBoxTest : public ProgramsTest,
                        public ::testing::WithParamInterface<HandOverBoxRoad> {};

// The hand-over's teardown shows its box with every worker ended and the window gone, and the
// desktop ends the session (SIGTERM) before staff answer it: the box ends, no box opens after
// it, and the program ends with the road's exit code, the day's order stored and printed, nothing
// left in the order journal, the account row as the road leaves it. (Earlier versions logged
// "SIGTERM: closing" and kept the box open for good.) The 60 s are the test's patience, not a
// time it measures.
TEST_P(HandOverBoxTest, SigtermEndsTheTeardownsBoxAndTheProgram) {
    const HandOverBoxRoad& road = GetParam();
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    ASSERT_FALSE(fs::exists(folder.File("zentoba-launcher")));
    if (road.update) world.server.SetUpdateFiles({{"Zentoba Plus.exe", "1.58.0"}});
    const std::string go = runtime.Path() + "/staff.go";
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "");
    staff.Set("ZENTOBA_STAFF_PRESS", road.press);
    staff.Set("ZENTOBA_STAFF_YES", road.question);
    staff.Set("ZENTOBA_STAFF_GO", go);
    Child plus(folder.File("zentoba-plus"));
    // The day's work before the road: an order taken, stored and printed.
    StartPlusWithOrder(plus, "5001", "3");
    ASSERT_TRUE(LogComesWith("Print [COM9][5001/B5001] ret[0]", std::chrono::seconds(30)))
        << folder.ReadLog();
    Database holder;
    if (road.holdAccount) {
        ASSERT_EQ(holder.Open(folder.File("account.mdb")), 0);
        holder.Execute("BEGIN EXCLUSIVE");
    }
    TempProgramFolder::WriteFile(go, "");
    ASSERT_TRUE(
        WaitUntil([&] { return !staff.BoxWith(road.box).empty(); }, std::chrono::seconds(60)))
        << ::testing::PrintToString(staff.Lines()) << folder.ReadLog();
    const std::string pid = TempProgramFolder::ReadFile(folder.File("plus.pid"));
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0);
    ASSERT_TRUE(
        WaitUntil([&] { return fs::exists(folder.File("plus.exit")); }, std::chrono::seconds(60)))
        << "still running after SIGTERM\n"
        << folder.ReadLog();
    if (road.holdAccount) {
        holder.Execute("ROLLBACK");
        holder.Close();
    }
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("plus.exit")),
              std::to_string(road.exitCode) + "\n");
    EXPECT_FALSE(FindPresenceWindow("Zentoba Plus"));
    const auto plusLog = LogMessages(folder.ReadLog());
    ASSERT_FALSE(plusLog.empty());
    EXPECT_TRUE(HasMessageStartingWith(plusLog, "[CTessaroDlg] handing over to Zentoba Launcher"));
    EXPECT_TRUE(HasMessageStartingWith(plusLog, "[CTessaroDlg] SIGTERM: closing"));
    EXPECT_EQ(plusLog.back(), "Stop all process.");
    // The one box staff saw: the launcher's box after the logout's is not shown, only logged.
    const std::vector<std::string> shown = staff.Lines();
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[0].rfind(std::string("box ") + road.box, 0), 0u) << shown[0];
    EXPECT_EQ(HasMessageStartingWith(plusLog,
                                     "[MessageBox] not shown, the program ends: Zentoba Plus: "
                                     "Zentoba Launcher를 실행할 수 없습니다."),
              road.holdAccount);

    EXPECT_EQ(StoredOrderColumn("5001", "order_status"), "M");
    EXPECT_EQ(StoredOrderColumn("5001", "print_done"), "1");
    for (const OrderRecord& order :
         ReadOrderJournal(TempProgramFolder::ReadFile(world.UserFile("unstored_orders.journal"))))
        ADD_FAILURE() << "left in the order journal: " << order.app_order_id;
    const auto accounts = AccountRows();
    ASSERT_FALSE(accounts.empty());
    EXPECT_EQ(accounts.back(), std::string(LoopbackWorld::kMemberId) + "|12345|tok-e2e|501|" +
                                   LoopbackWorld::kCertKey + "|" + road.autoLogin);
    EXPECT_EQ(world.platform.Requests("/app/czt007_logout.php").size(), *road.press ? 1u : 0u);
    Database config;
    std::string updateState = "<no row>";
    ASSERT_EQ(config.Open(folder.File("config.mdb")), 0);
    config.Query("SELECT state FROM update_check", {},
                 [&](const Row& row) { updateState = row["state"]; });
    EXPECT_EQ(updateState, road.update ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(
    , HandOverBoxTest,
    ::testing::Values(HandOverBoxRoad{"Logout", "1023", "로그아웃 하시겠습니까?", false, false,
                                      "Zentoba Launcher를 실행할 수 없습니다.", 18, "0"},
                      HandOverBoxRoad{"LogoutWhileAnotherProgramHoldsTheAccount", "1023",
                                      "로그아웃 하시겠습니까?", true, false,
                                      "자동 로그인을 끄지 못했습니다.", 18, "1"},
                      HandOverBoxRoad{"AcceptedUpdate", "", "업데이트를 하시겠습니까?", false, true,
                                      "Zentoba Launcher를 실행할 수 없습니다.", 0, "1"}),
    [](const ::testing::TestParamInfo<HandOverBoxRoad>& info) { return info.param.name; });

// A file far past the journal's bound at its path (3 GiB, sparse: a damaged file system, a copy
// gone wrong), the program's memory bounded below it: the start reaches its first paint, the
// file is moved aside by its name, staff are told its new name and size, and the order that
// comes next is journaled at the usual path. A journal of the bound itself is read, its order
// stored. The address space is bounded (InstallPlusInBoundedMemory).
TEST_F(ProgramsTest, PlusStartsPastAHugeFileAtTheJournalsPathInBoundedMemory) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=1000;NoCreat=1;");
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "", true);
    InstallPlusInBoundedMemory(world, staff);
    const std::string painted = runtime.Path() + "/first_paint";
    staff.Set("ZENTOBA_FIRST_PAINT_FILE", painted);
    const std::string journal = world.UserFile("unstored_orders.journal");
    const std::uint64_t huge = std::uint64_t{3} << 30;
    TempProgramFolder::WriteFile(journal, "");
    fs::resize_file(journal, huge);
    {
        Child plus(folder.File("zentoba-plus"));
        ASSERT_TRUE(plus.Started());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(painted); }, std::chrono::seconds(60)))
            << folder.ReadLog();
        std::vector<fs::path> aside;
        for (const auto& file : fs::directory_iterator(world.UserFile("")))
            if (file.path().filename().string().starts_with("unstored_orders.journal.damaged-"))
                aside.push_back(file.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::file_size(aside[0]), huge);
        ASSERT_TRUE(WaitUntil([&] { return !staff.BoxWith("너무 커서").empty(); },
                              std::chrono::seconds(60)))
            << ::testing::PrintToString(staff.Lines()) << folder.ReadLog();
        EXPECT_NE(staff.BoxWith(journal + "\\n그 파일을 " + aside[0].string() + " (3.0GB)(으)로"),
                  "")
            << ::testing::PrintToString(staff.Lines());

        // Another program holds QV.mdb: the order that comes waits in the journal.
        Database other;
        ASSERT_EQ(other.Open(world.UserFile("QV.mdb")), 0);
        other.Execute("BEGIN EXCLUSIVE");
        world.AddOrder("7301", "B7301", "3");
        EXPECT_TRUE(WaitUntil(
            [&] {
                std::error_code ec;
                return fs::is_regular_file(fs::symlink_status(journal, ec)) &&
                       TempProgramFolder::ReadFile(journal).find("\napp_order_id=7301\n") !=
                           std::string::npos;
            },
            std::chrono::seconds(60)))
            << folder.ReadLog();
        other.Execute("COMMIT");
        other.Close();
        EXPECT_TRUE(WaitUntil([&] { return StoredOrderColumn("7301", "order_status") == "M"; },
                              std::chrono::seconds(60)))
            << folder.ReadLog();
        EndPlusWithSigterm();
    }

    // A journal of the bound itself is read whole, its order taken and stored; nothing told.
    for (const char* file : {"plus.pid", "plus.exit"}) fs::remove(folder.File(file));
    fs::remove(painted);
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_link_code = LoopbackWorld::kStoreIndex;
    order.app_order_id = "7302";
    order.app_order_code = "B7302";
    order.order_status = "M";
    order.order_check = 1;
    order.print_done = 1;
    order.order_delivery_type = "1";
    order.order_datetime = "2026-12-12 10:29:00";
    TempProgramFolder::WriteFile(journal, JournalOfSize(order, kOrderJournalBound));
    const std::size_t boxes = staff.Lines().size();
    Child plus(folder.File("zentoba-plus"));
    ASSERT_TRUE(plus.Started());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(painted); }, std::chrono::seconds(60)))
        << folder.ReadLog();
    EXPECT_TRUE(WaitUntil([&] { return StoredOrderColumn("7302", "order_status") == "M"; },
                          std::chrono::seconds(60)))
        << folder.ReadLog();
    EndPlusWithSigterm();
    const std::vector<std::string> lines = staff.Lines();
    for (std::size_t i = boxes; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find("기록 파일"), std::string::npos) << lines[i];
}

// The new-order sound's file far past its bound (64 MiB, and 3 GiB sparse), the program's memory
// bounded below the larger (InstallPlusInBoundedMemory): a new order rings as always, its popup
// comes and staff close it; the alert is silent, the file never read and nothing handed to the
// sound module, which is not even loaded; the log names the file once as a WARNING, staff are
// told after the popup, and SIGTERM ends the program in order.
TEST_F(ProgramsTest, PlusRingsPastASoundFileOverItsBoundInBoundedMemory) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "", true);
    staff.Set("ZENTOBA_STAFF_POPUPS", "close");
    InstallPlusInBoundedMemory(world, staff);
    const std::string wav = folder.File("res/sound/order_push_sound1.wav");
    const struct {
        const char* odIdx;
        std::uint64_t size;
        std::string what, words;
    } cases[] = {
        {"5101", std::uint64_t{64} << 20, "67108864 bytes", "64.0MB"},
        {"5102", std::uint64_t{3} << 30, "3221225472 bytes", "3.0GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* file : {"plus.pid", "plus.exit"}) fs::remove(folder.File(file));
        fs::resize_file(wav, c.size);
        const std::size_t logStart = folder.ReadLog().size();
        const std::size_t reported = staff.Lines().size();
        Child plus(folder.File("zentoba-plus"));
        StartPlusWithOrder(plus, c.odIdx, "1");
        const std::string box =
            "box 알림음을 재생할 수 없습니다. 알림음 파일을 확인해 주세요.\\n(알림음 파일을 읽을 "
            "수 "
            "없습니다: " +
            wav + " (파일이 너무 큽니다: " + c.words + ", 한도 16.0MB))";
        ASSERT_TRUE(WaitUntil([&] { return staff.Reported(box); }, std::chrono::seconds(60)))
            << ::testing::PrintToString(staff.Lines()) << folder.ReadLog();
        const std::vector<std::string> lines = staff.Lines();
        EXPECT_EQ(
            std::vector<std::string>(lines.begin() + static_cast<long>(reported), lines.end()),
            (std::vector<std::string>{"popup", box}));
        EXPECT_FALSE(PlusHasTheSoundModule()) << "the sound module is handed nothing";
        const std::string log = folder.ReadLog().substr(logStart);
        const std::string warning =
            "[QtAlertSound] " + wav + ": cannot be read (" + c.what +
            ", over the bound of 16777216); new orders come without sound\n";
        const auto at = log.find(warning);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(warning, at + 1), std::string::npos) << log;
        EXPECT_EQ(log.compare(log.rfind('\n', at) + 1, 8, "WARNING "), 0) << log;
        EXPECT_TRUE(HasMessageStartingWith(
            LogMessages(log), std::string("[COrderProcDlvyDlg] NEW ORDER ALERT ") + c.odIdx));
        EndPlusWithSigterm();
    }
}

// WAVs at the sound's path whose form no audio output is given, with a sound server (PulseAudio
// of the test's own, whose output says it plays 1 to 384,000 Hz and ends a process that plays
// under 50 Hz): 20, 1 and 7,999 Hz, one for each of three new orders, put in place while the
// popup before is up. Each order's popup comes and staff close it; the alert is silent, the log
// names each file and its form once as a WARNING, and the box after the first popup sends staff to
// the file, naming its form; Zentoba Plus stays for the next order, with the module loaded and the
// server's output found, and ends in order on SIGTERM.
TEST_F(ProgramsTest, PlusStaysThroughAlertsOfASoundItsOutputIsNotGiven) {
    const SoundServer server(48000);
    if (!server.Installed()) GTEST_SKIP() << "no pulseaudio";
    ASSERT_TRUE(server.Listening()) << server.Log();
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "", true);
    staff.Set("ZENTOBA_STAFF_POPUPS", "close");
    staff.Set("PULSE_SERVER", server.Address());
    // Staff close each popup once the test let them: the next file is in place by then.
    const std::string go = runtime.Path() + "/popup_go.txt";
    staff.Set("ZENTOBA_STAFF_POPUP_GO", go);
    const std::string wav = folder.File("res/sound/order_push_sound1.wav");
    const struct {
        const char* odIdx;
        std::uint32_t rate;
        std::size_t samples;  // another size for each: never taken for the file before it
    } cases[] = {{"5201", 20, 100}, {"5202", 1, 101}, {"5203", 7999, 102}};
    TempProgramFolder::WriteFile(wav, MonoWave(cases[0].rate, cases[0].samples));
    world.AddOrder(cases[1].odIdx, std::string("B") + cases[1].odIdx, "1");
    world.AddOrder(cases[2].odIdx, std::string("B") + cases[2].odIdx, "1");
    Child plus(folder.File("zentoba-plus"));
    StartPlusWithOrder(plus, cases[0].odIdx, "1");
    const auto popupsReported = [&] {
        const std::vector<std::string> lines = staff.Lines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "popup"));
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].rate);
        const std::string hz = std::to_string(cases[i].rate);
        const std::string warning = "[QtAlertSound] " + wav + ": a WAV file of " + hz +
                                    " Hz, 1 channel, 16-bit cannot be played (a rate of " + hz +
                                    " frames a second is not played, 8000 to 192000 are); new "
                                    "orders come without sound\n";
        ASSERT_TRUE(WaitUntil(
            [&] {
                return popupsReported() > i && folder.ReadLog().find(warning) != std::string::npos;
            },
            std::chrono::seconds(60)))
            << ::testing::PrintToString(staff.Lines()) << folder.ReadLog();
        const std::string log = folder.ReadLog();
        const auto at = log.find(warning);
        EXPECT_EQ(log.find(warning, at + 1), std::string::npos) << log;
        EXPECT_EQ(log.compare(log.rfind('\n', at) + 1, 8, "WARNING "), 0) << log;
        if (i + 1 < std::size(cases))
            TempProgramFolder::WriteFile(wav, MonoWave(cases[i + 1].rate, cases[i + 1].samples));
        TempProgramFolder::WriteFile(go, TempProgramFolder::ReadFile(go) + "go\n");
    }
    const std::string box =
        "box 알림음을 재생할 수 없습니다. 알림음 파일을 확인해 주세요.\\n(알림음 파일의 형식(20 "
        "Hz, 1채널, 16비트)을 재생할 수 없습니다: " +
        wav + ")";
    ASSERT_TRUE(WaitUntil([&] { return staff.Reported(box); }, std::chrono::seconds(60)))
        << ::testing::PrintToString(staff.Lines());
    const std::vector<std::string> lines = staff.Lines();
    EXPECT_EQ(lines, (std::vector<std::string>{"popup", box, "popup", "popup"}));
    for (const auto& c : cases)
        EXPECT_TRUE(
            HasMessageStartingWith(LogMessages(folder.ReadLog()),
                                   std::string("[COrderProcDlvyDlg] NEW ORDER ALERT ") + c.odIdx));
    EXPECT_TRUE(PlusHasTheSoundModule()) << "the module was handed each file";
    EXPECT_EQ(folder.ReadLog().find("no audio output device"), std::string::npos)
        << "the server's output was the one asked";
    EndPlusWithSigterm();
}

// What stands in place of a file the start reads, the program's memory bounded far below a file
// of gigabytes (as PlusStartsPastAHugeFileAtTheJournalsPathInBoundedMemory bounds it): a FIFO
// whose other end nobody opens at the settings file, at account.mdb and at the user's QV.mdb,
// and a sparse 3 GiB settings file. Zentoba Plus waits for none of them and reads none: it ends
// by itself with 18 once staff closed the box that names the file and what stands there. The 10 s
// are the test's patience, not a time it measures.
TEST_F(ProgramsTest, PlusEndsNamingWhatStandsInPlaceOfAFileItsStartReads) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "", true);
    InstallPlusInBoundedMemory(world, staff);
    const auto fifo = [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
    const std::string aFifo = "파일 자리에 FIFO(이름 있는 파이프)가 있습니다";
    const struct {
        const char* name;
        std::string path;
        std::function<void(const std::string& at)> plant;
        std::string stands;
    } cases[] = {
        {"a FIFO at the settings file", folder.File("Zentoba_settings.ini"), fifo, aFifo},
        {"3 GiB at the settings file (sparse)", folder.File("Zentoba_settings.ini"),
         [](const std::string& at) {
             TempProgramFolder::WriteFile(at, "[hosts]\n");
             fs::resize_file(at, std::uint64_t{3} << 30);
         },
         "파일이 너무 큽니다: 3.0GB, 한도 1.0MB"},
        {"a FIFO at account.mdb", folder.File("account.mdb"), fifo, aFifo},
        {"a FIFO at QV.mdb", world.UserFile("QV.mdb"), fifo, aFifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"plus.pid", "plus.exit"}) fs::remove(folder.File(file));
        fs::rename(c.path, c.path + ".kept");
        ASSERT_NO_FATAL_FAILURE(c.plant(c.path));
        const std::size_t boxes = staff.Lines().size();
        {
            Child plus(folder.File("zentoba-plus"));
            ASSERT_TRUE(plus.Started());
            ASSERT_EQ(plus.WaitExit(std::chrono::seconds(60)), 0)
                << ::testing::PrintToString(staff.Lines()) << folder.ReadLog();
        }
        EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("plus.exit")), "18\n");
        const std::vector<std::string> lines = staff.Lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(boxes), lines.end()),
                  std::vector<std::string>{"box 프로그램 폴더의 파일을 읽을 수 없습니다.\\n" +
                                           c.path + "\\n(" + c.stands +
                                           ")\\n그 자리에 있는 것을 확인해 올바른 파일로 바꾼 뒤 "
                                           "Zentoba Plus를 다시 시작해 주세요."});
        EXPECT_TRUE(HasMessageStartingWith(LogMessages(folder.ReadLog()),
                                           "[StartFiles] " + c.path + " cannot be read ("))
            << folder.ReadLog();
        fs::remove(c.path);
        fs::rename(c.path + ".kept", c.path);
    }
}

// Zentoba Plus started with something beside a database where SQLite keeps its files: it ends
// its start naming that side file in its box and an ERROR line. Staff leave the box open; the
// desktop ends the session (SIGTERM) once it is up: the program ends within 5 s, with the
// start's 18, and nothing of the start after the look ran. The 5 s are the program's promise.
void PlusEndsNamingTheSideFileWithItsBoxOpen(const TempProgramFolder& folder,
                                             const StaffAtPlus& staff, const std::string& side,
                                             const std::string& stands, const std::string& what) {
    for (const char* file : {"plus.pid", "plus.exit"}) fs::remove(folder.File(file));
    fs::remove_all(folder.File("logs"));
    const std::string box = "box 프로그램 폴더의 파일을 읽을 수 없습니다.\\n" + side + "\\n(" +
                            stands +
                            ")\\n그 자리에 있는 것을 확인해 올바른 파일로 바꾼 뒤 "
                            "Zentoba Plus를 다시 시작해 주세요.";
    Child plus(folder.File("zentoba-plus"));
    ASSERT_TRUE(plus.Started());
    ASSERT_TRUE(WaitUntil([&] { return staff.Reported(box); }, std::chrono::seconds(60)))
        << ::testing::PrintToString(staff.Lines()) << folder.ReadLog();
    std::string pid;
    ASSERT_TRUE(WaitUntil(
        [&] {
            pid = TempProgramFolder::ReadFile(folder.File("plus.pid"));
            return pid.find('\n') != std::string::npos;
        },
        std::chrono::seconds(60)));
    ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0);
    // The promise is the program's close: its last line within 5 s of the signal. What the
    // process does after it (the sanitizers' leak scan at exit, the script's wait) is no part of
    // the close; a busy machine may take its time there.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto lines = LogMessages(folder.ReadLog());
            return !lines.empty() && lines.back() == "Stop all process.";
        },
        std::chrono::seconds(5)))
        << "still running 5 s after SIGTERM\n"
        << folder.ReadLog();
    EXPECT_EQ(plus.WaitExit(std::chrono::seconds(60)), 0);
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("plus.exit")), "18\n");
    const auto log = LogMessages(folder.ReadLog());
    EXPECT_TRUE(HasMessageStartingWith(
        log, "[StartFiles] " + side + " cannot be read (" + what + "): nothing of it is read"))
        << folder.ReadLog();
    EXPECT_FALSE(HasMessageStartingWith(log, "Zentoba Plus initializing complete..."));
}

// What stands beside a database where SQLite keeps its journal, its write-ahead log and the log's
// index (a FIFO whose other end nobody opens, a device, a folder), at account.mdb, at the user's
// QV.mdb and at QVST.mdb: Zentoba Plus's start opens none of them and ends naming the file, and
// obeys SIGTERM with its box open.
TEST_F(ProgramsTest, PlusEndsNamingWhatStandsBesideADatabaseAndObeysSigtermMeanwhile) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "");
    for (const std::string& side : {folder.File("account.mdb-journal"),
                                    world.UserFile("QV.mdb-wal"), world.UserFile("QVST.mdb-shm")})
        for (const PlantedKind& kind : kPlantedKinds) {
            SCOPED_TRACE(std::string(kind.name) + " at " + side);
            ASSERT_NO_FATAL_FAILURE(kind.plant(side));
            const fs::file_type planted = fs::symlink_status(side).type();
            const PlantedKind seen = SeenWithoutFollowing(kind, side);
            ASSERT_NO_FATAL_FAILURE(PlusEndsNamingTheSideFileWithItsBoxOpen(
                folder, staff, side, seen.stands, seen.what));
            EXPECT_EQ(fs::symlink_status(side).type(), planted);
            fs::remove_all(side);
        }
}

// A side file that SQLite would take as its own and that would make it open, delete or write a
// file elsewhere: a hot journal naming a FIFO outside the program folder (SQLite would wait on it
// for good after its rollback), an outside file of the owner's (SQLite would delete it) or the
// order database itself; a link to an outside file (SQLite refuses to follow it, and the start
// failed naming only the database); an index of the write-ahead log hard-linked to an outside
// file beside a log of garbage (SQLite would write its index into it). Zentoba Plus's start ends
// naming the side file and obeys SIGTERM with its box open, as for a FIFO there; what the
// journal names, and the outside file, are as they were.
TEST_F(ProgramsTest, PlusEndsNamingASideFileThatWouldMakeSqliteOpenDeleteOrWriteElsewhere) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "");
    const std::string fifo = runtime.Path() + "/nobody-writes.fifo";
    PlantFifo(fifo);
    const std::string owners = runtime.Path() + "/owner's notes.txt";
    const std::string ownersBytes(71, 'o');
    TempProgramFolder::WriteFile(owners, ownersBytes);
    fs::permissions(owners, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string account = folder.File("account.mdb");
    const std::string orders = world.UserFile("QV.mdb");
    const std::string named = "파일 자리에 다른 파일을 가리키는 저널이 있습니다: ";
    const std::string namedLogged = "a journal naming another file for SQLite to open and delete: ";
    const auto naming = [](const std::string& database, const std::string& file) {
        return [=](const std::string& at) {
            TempProgramFolder::WriteFile(at, HotJournalNaming(database, file));
        };
    };
    const auto linkToOwners = [&](const std::string& at) { fs::create_symlink(owners, at); };
    const struct {
        const char* name;
        std::string side;
        std::function<void(const std::string& at)> plant;
        std::string stands, what;
    } cases[] = {
        {"a hot account.mdb-journal naming an outside FIFO", account + "-journal",
         naming(account, fifo), named + fifo, namedLogged + fifo},
        {"a hot QV.mdb-journal naming an outside file", orders + "-journal", naming(orders, owners),
         named + owners, namedLogged + owners},
        {"a hot QV.mdb-journal naming QV.mdb", orders + "-journal", naming(orders, orders),
         named + orders, namedLogged + orders},
        {"a link to an outside file at account.mdb-journal", account + "-journal", linkToOwners,
         "파일 자리에 링크가 있습니다", "a link"},
        {"a link to an outside file at QV.mdb-journal", orders + "-journal", linkToOwners,
         "파일 자리에 링크가 있습니다", "a link"},
        {"a hard link to an outside file at QVST.mdb-shm, a log of garbage beside it",
         world.UserFile("QVST.mdb-shm"),
         [&](const std::string& at) {
             TempProgramFolder::WriteFile(world.UserFile("QVST.mdb-wal"), std::string(100, 'g'));
             fs::create_hard_link(owners, at);
         },
         "파일 자리에 다른 이름도 가진 파일(하드 링크)이 있습니다",
         "a file with 2 names (a hard link), which SQLite would write through"},
    };
    const std::string ordersBytes = TempProgramFolder::ReadFile(orders);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.plant(c.side));
        const std::string planted = fs::is_symlink(c.side) ? fs::read_symlink(c.side).string()
                                                           : TempProgramFolder::ReadFile(c.side);
        ASSERT_NO_FATAL_FAILURE(
            PlusEndsNamingTheSideFileWithItsBoxOpen(folder, staff, c.side, c.stands, c.what));
        EXPECT_EQ(fs::is_symlink(c.side) ? fs::read_symlink(c.side).string()
                                         : TempProgramFolder::ReadFile(c.side),
                  planted);
        EXPECT_TRUE(fs::is_fifo(fifo));
        EXPECT_EQ(TempProgramFolder::ReadFile(owners), ownersBytes);
        EXPECT_EQ(fs::status(owners).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(TempProgramFolder::ReadFile(orders), ordersBytes);
        for (const std::string& database : {account, orders, world.UserFile("QVST.mdb")})
            for (const char* ending : kDatabaseSideFiles) fs::remove(database + ending);
    }
}

// A shop's order database of the 1.55 layout, and beside the first backup name of the day a hot
// journal naming an outside file (planted for today and for tomorrow, so a start across midnight
// meets one too): the real Zentoba Plus passes over that name, migrates into QV.mdb every order
// and delivery as it was (the orders marked printed) and keeps the old file as the next backup;
// the journals and the outside file are as they were.
TEST_F(ProgramsTest, PlusMigratesPastABackupNameWithAJournalBesideIt) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    const std::string orders = world.UserFile("QV.mdb");
    ASSERT_NO_FATAL_FAILURE(MakeOrderDatabase155(orders));
    WritePrivateProfileString("INFO", "version", "v1.55", folder.File("Zentoba_config.ini"));
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    const std::string owners = runtime.Path() + "/owner's notes.txt";
    const std::string ownersBytes(71, 'o');
    TempProgramFolder::WriteFile(owners, ownersBytes);
    const std::string shop = ShopRows(orders);
    const std::string shopBytes = TempProgramFolder::ReadFile(orders);
    std::vector<std::string> days;
    const LocalTime now = GetClock().Now();
    const std::chrono::sys_days today{std::chrono::year{now.year} /
                                      std::chrono::month{static_cast<unsigned>(now.month)} /
                                      std::chrono::day{static_cast<unsigned>(now.day)}};
    for (const std::chrono::sys_days day : {today, today + std::chrono::days{1}}) {
        const std::chrono::year_month_day date{day};
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
        days.push_back(text);
    }
    const auto backup = [&](const std::string& day, int n) {
        return world.UserFile("QV_backup_" + day + "_" + std::to_string(n) + ".mdb");
    };
    const std::string journal = HotJournalNaming(orders, owners);
    for (const std::string& day : days)
        TempProgramFolder::WriteFile(backup(day, 1) + "-journal", journal);

    Child plus(folder.File("zentoba-plus"));
    ASSERT_TRUE(plus.Started());
    ASSERT_TRUE(WaitUntil(
        [&] {
            return HasMessageStartingWith(LogMessages(folder.ReadLog()),
                                          "Zentoba Plus initializing complete...");
        },
        std::chrono::seconds(60)))
        << folder.ReadLog();
    EndPlusWithSigterm();

    EXPECT_EQ(ShopRows(orders), shop);
    Database db;
    ASSERT_EQ(db.Open(orders), 0);
    std::string printed;
    db.Query("SELECT count(*) AS n FROM s_order WHERE print_done = 1", {},
             [&](const Row& row) { printed = row["n"]; });
    EXPECT_EQ(printed, "3");
    int backups = 0;
    for (const std::string& day : days) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(backup(day, 1))));
        EXPECT_EQ(TempProgramFolder::ReadFile(backup(day, 1) + "-journal"), journal);
        if (!fs::exists(backup(day, 2))) continue;
        ++backups;
        EXPECT_TRUE(TempProgramFolder::ReadFile(backup(day, 2)) == shopBytes) << "the backup";
    }
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(TempProgramFolder::ReadFile(owners), ownersBytes);
    EXPECT_EQ(GetPrivateProfileString("INFO", "version", "", folder.File("Zentoba_config.ini")),
              "v1.57");
}

// What holds Zentoba Launcher's start: another program's transaction on account.mdb, or a FIFO
// whose other end nobody opens at the settings file, and the box that names the FIFO.
class LauncherStartHeld {
  public:
    explicit LauncherStartHeld(const TempProgramFolder& folder)
        : account(folder.File("account.mdb")), settings(folder.File("Zentoba_settings.ini")) {}
    void HoldAccount() {
        ASSERT_EQ(m_holder.Open(account), 0);
        m_holder.Execute("BEGIN EXCLUSIVE");
    }
    void LetGoOfAccount() {
        m_holder.Execute("COMMIT");
        m_holder.Close();
    }
    void PlantFifoAtSettings() const {
        fs::rename(settings, settings + ".kept");
        ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    }
    void PutSettingsBack() const {
        fs::remove(settings);
        fs::rename(settings + ".kept", settings);
    }
    std::string HeldAccountBox() const {
        return "box 쿼리전송 실패!\\n다른 프로그램이 데이터베이스 파일을 사용하고 있습니다.\\n" +
               account + "\\n그 프로그램을 닫은 뒤 Zentoba Launcher를 다시 시작해 주세요.";
    }
    std::string FifoAtSettingsBox() const {
        return "box 프로그램 폴더의 파일을 읽을 수 없습니다.\\n" + settings +
               "\\n(파일 자리에 FIFO(이름 있는 파이프)가 있습니다)\\n그 자리에 있는 것을 확인해 "
               "올바른 파일로 바꾼 뒤 Zentoba Launcher를 다시 시작해 주세요.";
    }

    const std::string account, settings;

  private:
    Database m_holder;
};

// A FIFO whose other end nobody opens at the settings file, and a FIFO, a device or a folder
// beside account.mdb where SQLite keeps its journal, a link to an outside file there (SQLite
// refuses to follow it: the failed read named no file) or a hot journal naming an outside FIFO
// (SQLite would wait on it for good after its rollback): Zentoba Launcher names it in its box and
// then does what another program holding account.mdb makes it do: it reads no saved account and
// so does not sign in by itself; its window waits for the owner, and ends at Zentoba Plus's
// message (WM_LAUNCHER_EXIT) with 0. The held account.mdb is the same road with its own box,
// which names the file under the failed query.
TEST_F(ProgramsTest, LauncherNamesAFifoAtItsSettingsFileThenWaitsAsForAHeldAccount) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=1000;NoCreat=1;");
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "", true);
    LauncherStartHeld held(folder);
    struct Case {
        std::string name;
        std::function<void()> plant, clear;
        std::function<std::string()> box;  // once planted
    };
    std::vector<Case> cases = {
        {"another program holds account.mdb", [&] { held.HoldAccount(); },
         [&] { held.LetGoOfAccount(); }, [&] { return held.HeldAccountBox(); }},
        {"a FIFO at the settings file", [&] { held.PlantFifoAtSettings(); },
         [&] { held.PutSettingsBack(); }, [&] { return held.FifoAtSettingsBox(); }},
    };
    const std::string journal = folder.File("account.mdb-journal");
    const auto journalBox = [&](const std::string& stands) {
        return "box 프로그램 폴더의 파일을 읽을 수 없습니다.\\n" + journal + "\\n(" + stands +
               ")\\n그 자리에 있는 것을 확인해 올바른 파일로 바꾼 뒤 Zentoba Launcher를 다시 "
               "시작해 주세요.";
    };
    for (const PlantedKind& kind : kPlantedKinds)
        cases.push_back({std::string(kind.name) + " beside account.mdb",
                         [&] { ASSERT_NO_FATAL_FAILURE(kind.plant(journal)); },
                         [&] { fs::remove_all(journal); },
                         [&] { return journalBox(SeenWithoutFollowing(kind, journal).stands); }});
    const std::string fifo = runtime.Path() + "/nobody-writes.fifo";
    const std::string owners = runtime.Path() + "/owner's notes.txt";
    TempProgramFolder::WriteFile(owners, "the owner's own bytes\n");
    cases.push_back({"a link to an outside file at account.mdb-journal",
                     [&] { fs::create_symlink(owners, journal); }, [&] { fs::remove(journal); },
                     [&] { return journalBox("파일 자리에 링크가 있습니다"); }});
    cases.push_back(
        {"a hot account.mdb-journal naming an outside FIFO",
         [&] {
             ASSERT_NO_FATAL_FAILURE(PlantFifo(fifo));
             TempProgramFolder::WriteFile(journal,
                                          HotJournalNaming(folder.File("account.mdb"), fifo));
         },
         [&] {
             EXPECT_TRUE(fs::is_fifo(fifo));
             fs::remove(journal);
             fs::remove(fifo);
         },
         [&] { return journalBox("파일 자리에 다른 파일을 가리키는 저널이 있습니다: " + fifo); }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.File("logs"));
        const std::size_t boxes = staff.Lines().size();
        ASSERT_NO_FATAL_FAILURE(c.plant());
        const std::string expected = c.box();
        Child launcher(ZENTOBA_LAUNCHER_BINARY);
        ASSERT_TRUE(launcher.Started());
        ASSERT_TRUE(
            WaitUntil([&] { return staff.Lines().size() > boxes; }, std::chrono::seconds(60)))
            << folder.ReadLog("Launcher_");
        // Posted: the launcher ends at once on it, maybe before its answer could be read.
        ASSERT_TRUE(PostPresenceMessage("Zentoba Launcher", {WM_LAUNCHER_EXIT, 1, 0}));
        EXPECT_EQ(launcher.WaitExit(std::chrono::seconds(60)), 0);
        c.clear();
        const std::vector<std::string> lines = staff.Lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(boxes), lines.end()),
                  std::vector<std::string>{expected});
        const auto launcherLog = LogMessages(folder.ReadLog("Launcher_"));
        EXPECT_FALSE(HasMessageStartingWith(launcherLog, "[Debug][Launcher] Login Start"));
        EXPECT_TRUE(world.platform.Requests(FakePlatformLogin::kLoginPath).empty());
    }
}

// Whether the process holds `path` open (one of its descriptors names it).
bool HoldsOpen(pid_t pid, const std::string& path) {
    std::error_code ec;
    const fs::path wanted = fs::canonical(path, ec);
    for (fs::directory_iterator fd("/proc/" + std::to_string(pid) + "/fd", ec), end;
         !ec && fd != end; fd.increment(ec))
        if (std::error_code linkEc; fs::read_symlink(fd->path(), linkEc) == wanted) return true;
    return false;
}

// The desktop ends the session (SIGTERM) while Zentoba Launcher's start waits: for account.mdb,
// which another program holds (the connection's wait set to ten minutes, so that only the signal
// can end it), or for staff at the box that names a FIFO at its settings file or a hot
// account.mdb-journal naming an outside FIFO (which held the start for good before any box, the
// signal not ending it, while the look let the journal through). The start's wait
// or its box ends at once and the launcher ends with 0; no box comes after the signal and its
// window is never shown. (Earlier versions said "SIGTERM: closing" once the wait had ended, then
// opened the sign-in window anyway and kept it open.) The 60 s are the test's patience, not a
// time it measures.
TEST_F(ProgramsTest, LauncherEndsOnSigtermDuringItsStartWithoutShowingItsWindow) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=600000;NoCreat=1;");
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "", false);
    staff.Set("ZENTOBA_STAFF_REPORT_WINDOWS", "1");
    LauncherStartHeld held(folder);
    const std::string journal = held.account + "-journal";
    const std::string fifo = runtime.Path() + "/nobody-writes.fifo";
    const struct {
        const char* name;
        std::function<void()> plant, clear;
        // What the launcher does last before the signal comes.
        std::function<bool(const Child& launcher)> waiting;
        std::vector<std::string> boxes;  // what staff see, all before the signal
    } cases[] = {
        {"another program holds account.mdb",
         [&] { held.HoldAccount(); },
         [&] { held.LetGoOfAccount(); },
         [&](const Child& launcher) { return HoldsOpen(launcher.Pid(), held.account); },
         {}},
        {"a FIFO at the settings file, its box open",
         [&] { held.PlantFifoAtSettings(); },
         [&] { held.PutSettingsBack(); },
         [&](const Child&) { return !staff.Lines().empty(); },
         {held.FifoAtSettingsBox()}},
        {"a hot account.mdb-journal naming an outside FIFO, its box open",
         [&] {
             ASSERT_NO_FATAL_FAILURE(PlantFifo(fifo));
             TempProgramFolder::WriteFile(journal, HotJournalNaming(held.account, fifo));
         },
         [&] {
             EXPECT_TRUE(fs::is_fifo(fifo));
             fs::remove(journal);
             fs::remove(fifo);
         },
         [&](const Child&) { return !staff.Lines().empty(); },
         {"box 프로그램 폴더의 파일을 읽을 수 없습니다.\\n" + journal +
          "\\n(파일 자리에 다른 파일을 가리키는 저널이 있습니다: " + fifo +
          ")\\n그 자리에 있는 것을 확인해 올바른 파일로 바꾼 뒤 Zentoba Launcher를 다시 "
          "시작해 주세요."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.File("logs"));
        fs::remove(runtime.Path() + "/staff.txt");
        ASSERT_NO_FATAL_FAILURE(c.plant());
        Child launcher(ZENTOBA_LAUNCHER_BINARY);
        ASSERT_TRUE(launcher.Started());
        ASSERT_TRUE(WaitUntil([&] { return c.waiting(launcher); }, std::chrono::seconds(60)))
            << folder.ReadLog("Launcher_");
        ASSERT_EQ(::kill(launcher.Pid(), SIGTERM), 0);
        EXPECT_EQ(launcher.WaitExit(std::chrono::seconds(60)), 0) << folder.ReadLog("Launcher_");
        c.clear();
        EXPECT_EQ(staff.Lines(), c.boxes);
        const auto launcherLog = LogMessages(folder.ReadLog("Launcher_"));
        EXPECT_TRUE(HasMessageStartingWith(
            launcherLog,
            "[Debug][Launcher] SIGTERM during the start: ends without showing the "
            "window"))
            << folder.ReadLog("Launcher_");
        EXPECT_FALSE(HasMessageStartingWith(launcherLog, "[Debug][Launcher] Login Start"));
        EXPECT_TRUE(world.platform.Requests(FakePlatformLogin::kLoginPath).empty());
    }
}

// The desktop ends the session (SIGTERM) while Zentoba Launcher signs in by itself: at the web
// login, at the platform server's login or at the update check, each held by its peer until the
// launcher has ended, the signal sent once the launcher's log shows the steps before it. The
// exchange under way is cut short (the peer sees the connection closed; the runner's waits are
// raised to ten minutes, so that nothing but the signal can end it), no box comes, the launcher
// ends with 0, and no Zentoba Plus is started: the stand-in at its path would leave its process
// id. (Earlier versions started Zentoba Plus about 3 s after the signal.) The 60 s are the
// test's patience, not a time it measures.
TEST_F(ProgramsTest, LauncherEndsOnSigtermDuringItsSignInWithoutStartingPlus) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus("/bin/true");
    folder.SetSetting("network", "timeout_ms", "600000");
    folder.SetSetting("network", "max_exchange_ms", "600000");
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "");
    auto gate = std::make_shared<std::atomic<bool>>(false);
    const FakeReply held = FakeReply::Json("{}").HeldUntil(gate);
    const struct {
        const char* name;
        std::function<void()> hold;
        std::function<bool()> reached;
        FakePeer& peer;
        std::string before;    // the log's last line before the held exchange
        std::string cutLine;   // how the cut exchange's failure line begins
        std::string notAfter;  // a line of the steps after it
    } cases[] = {
        {"the web login", [&] { world.login.SetReply(FakePlatformLogin::kLoginPath, held); },
         [&] { return !world.platform.Requests(FakePlatformLogin::kLoginPath).empty(); },
         world.platform.Peer(), "[Debug][Launcher] Login Start",
         "[InternalCheckZentobaLoginInfo][STEP1] POST ", "[InternalCheckZentobaLoginInfo][STEP2]"},
        {"the update check",
         [&] {
             world.login.ClearReply(FakePlatformLogin::kLoginPath);
             world.server.OnService("ZENTOBA_UPDATE_CHECK_V2",
                                    [&](const FakePlatformServer::Envelope&) { return held; });
         },
         [&] { return !world.server.Envelopes("ZENTOBA_UPDATE_CHECK_V2").empty(); },
         world.server.Peer(), "[Debug][Launcher] CheckLoginInfo OK", "[CheckUpdateInfo] POST ",
         "[Debug][Launcher] CloseProcess / RemoveSetupFIle OK"},
        // Last: the platform server's login stays held.
        {"the platform server's login",
         [&] {
             world.server.OnService("ZENTOBA_LOGIN_V2",
                                    [&](const FakePlatformServer::Envelope&) { return held; });
         },
         [&] { return !world.server.Envelopes("ZENTOBA_LOGIN_V2").empty(); }, world.server.Peer(),
         "[InternalCheckZentobaLoginInfo][STEP2][RECV]", "[CheckLoginInfo] POST ",
         "[Debug][Launcher] CheckLoginInfo OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.File("logs"));
        world.platform.Peer().ClearRequests();
        world.server.Peer().ClearRequests();
        c.hold();
        const std::size_t closed = c.peer.ClosedByClient();
        Child launcher(ZENTOBA_LAUNCHER_BINARY);
        ASSERT_TRUE(launcher.Started());
        ASSERT_TRUE(WaitUntil(
            [&] {
                return c.reached() &&
                       HasMessageStartingWith(LogMessages(folder.ReadLog("Launcher_")), c.before);
            },
            std::chrono::seconds(60)))
            << folder.ReadLog("Launcher_");
        ASSERT_EQ(::kill(launcher.Pid(), SIGTERM), 0);
        EXPECT_EQ(launcher.WaitExit(std::chrono::seconds(60)), 0) << folder.ReadLog("Launcher_");
        EXPECT_TRUE(WaitUntil([&] { return c.peer.ClosedByClient() == closed + 1; },
                              std::chrono::seconds(60)));

        const std::string log = folder.ReadLog("Launcher_");
        const auto messages = LogMessages(log);
        EXPECT_TRUE(HasMessageStartingWith(messages, "[Debug][Launcher] SIGTERM: closing")) << log;
        const std::size_t cut = log.rfind(c.cutLine);
        ASSERT_NE(cut, std::string::npos) << log;
        EXPECT_NE(log.substr(cut, log.find('\n', cut) - cut).find(" failed [12017] "),
                  std::string::npos)
            << "cut by the abort, not by a time-out";
        EXPECT_FALSE(HasMessageStartingWith(messages, c.notAfter)) << log;
        EXPECT_FALSE(HasMessageStartingWith(messages, "[Debug][Launcher] StartExternProcess"));
        EXPECT_FALSE(fs::exists(folder.File("plus.pid"))) << "Zentoba Plus was started";
        EXPECT_TRUE(staff.Lines().empty());
    }
    EXPECT_TRUE(world.server.Envelopes("ZENTOBA_UPDATE_DOWN_V2").empty());
    gate->store(true);
}

// A pending setup.exe of 1 TiB (a program of this machine at its head, sparse after it), far past
// what the launcher may write (256 MiB, [launcher] max_update_pages): Zentoba Plus reads none of
// it, its box names it and its size, and the start goes on to the first paint; the file stays.
// With the bound raised past it the digest begins, and SIGTERM ends the start there: no box, the
// installer not started, 0. (Earlier versions hashed it whole at the start, some half hour with
// no window, and no signal ended it.) The 60 s are the test's patience, not a time it measures.
TEST_F(ProgramsTest, PlusStartsPastAHugeInstallerAndEndsOnSigtermWhileItIsHashed) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "", true);
    const std::string painted = runtime.Path() + "/first_paint";
    staff.Set("ZENTOBA_FIRST_PAINT_FILE", painted);
    const std::string setup = folder.File("setup.exe");
    const std::uint64_t huge = std::uint64_t{1} << 40;
    fs::copy_file(ZENTOBA_TEST_PROGRAM, setup);
    fs::resize_file(setup, huge);
    fs::permissions(setup, fs::perms::owner_all);
    {
        Child plus(folder.File("zentoba-plus"));
        ASSERT_TRUE(plus.Started());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(painted); }, std::chrono::seconds(60)))
            << folder.ReadLog();
        EXPECT_EQ(staff.BoxWith("업데이트 설치 파일"),
                  "box 업데이트 설치 파일을 실행할 수 없습니다.\\n" + setup +
                      "\\n(파일이 너무 큽니다: 1024.0GB, 한도 256.0MB)\\n이 파일을 지우거나 "
                      "Zentoba Launcher에서 다시 업데이트해 주세요.")
            << ::testing::PrintToString(staff.Lines());
        EXPECT_TRUE(
            HasMessageStartingWith(LogMessages(folder.ReadLog()),
                                   "[CTessaroDlg] " + setup +
                                       " could not be started: 1099511627776 bytes, over the "
                                       "bound of 268435456 ([launcher] max_update_pages)"))
            << folder.ReadLog();
        EndPlusWithSigterm();
    }
    EXPECT_EQ(fs::file_size(setup), huge);
    EXPECT_FALSE(fs::exists(setup + "-ran"));

    for (const char* file : {"plus.pid", "plus.exit"}) fs::remove(folder.File(file));
    fs::remove_all(folder.File("logs"));
    fs::remove(runtime.Path() + "/staff.txt");
    folder.SetSetting("launcher", "max_update_pages", "2147483647");
    Child plus(folder.File("zentoba-plus"));
    ASSERT_TRUE(plus.Started());
    // The digest comes right after this line; the signal ends it wherever it is.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return folder.ReadLog().find("CheckUpdate 2...") != std::string::npos &&
                   !TempProgramFolder::ReadFile(folder.File("plus.pid")).empty();
        },
        std::chrono::seconds(60)))
        << folder.ReadLog();
    ASSERT_EQ(::kill(std::stoi(TempProgramFolder::ReadFile(folder.File("plus.pid"))), SIGTERM), 0);
    EXPECT_EQ(plus.WaitExit(std::chrono::seconds(60)), 0) << folder.ReadLog();
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("plus.exit")), "0\n");
    const auto plusLog = LogMessages(folder.ReadLog());
    EXPECT_TRUE(HasMessageStartingWith(plusLog,
                                       "[CTessaroDlg] setup.exe not started: the program "
                                       "ends"))
        << folder.ReadLog();
    EXPECT_TRUE(HasMessageStartingWith(plusLog, "[CTessaroDlg] SIGTERM during the start"));
    EXPECT_FALSE(HasMessageStartingWith(plusLog, "Zentoba Plus initializing complete"));
    EXPECT_TRUE(staff.Lines().empty()) << ::testing::PrintToString(staff.Lines());
    EXPECT_EQ(fs::file_size(setup), huge);
    EXPECT_FALSE(fs::exists(setup + "-ran"));
}

// Zentoba Plus started by hand, as scripts/start-plus-by-hand does it: the sandbox's stand-in
// places its one order before anyone asks and says what a program folder needs; Plus alone, in
// a folder given those settings and the owner's files, takes that order on its first fetch.
TEST_F(ProgramsTest, PlusStartedByHandAgainstTheSandboxTakesItsFirstOrder) {
    StandIn standIn;
    ASSERT_TRUE(standIn.WaitForLine("ready", std::chrono::seconds(60))) << standIn.Text();
    const std::string& out = standIn.Text();
    const std::size_t placed = out.find("new order D0001 (9001) waits on the platform\n");
    ASSERT_NE(placed, std::string::npos) << out;
    EXPECT_LT(placed, out.find("ready\n"));

    const std::string connectTo = standIn.After("  [network] connect_to=");
    EXPECT_EQ(connectTo.rfind("web.zentoba.example:80:127.0.0.1:", 0), 0u) << connectTo;
    const std::string caFile = standIn.After("  [network] ca_file=");
    EXPECT_TRUE(fs::exists(caFile)) << caFile;
    const std::string printer = standIn.After("  [serial] COM9=");
    EXPECT_EQ(printer.rfind("/dev/pts/", 0), 0u) << printer;
    const std::string owner = standIn.After("  the owner's files in ");
    const std::string ownerFolder = owner.substr(0, owner.find(':'));
    ASSERT_EQ(owner, ownerFolder + ": account.mdb Zentoba_config.ini user") << out;

    folder.SetSetting("network", "connect_to", connectTo);
    folder.SetSetting("network", "ca_file", caFile);
    folder.SetSetting("serial", "COM9", printer);
    const auto overwrite = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* name : {"account.mdb", "Zentoba_config.ini", "user"})
        fs::copy(fs::path(ownerFolder) / name, folder.File(name), overwrite);

    Child plus(ZENTOBA_PLUS_BINARY);
    ASSERT_TRUE(plus.Started());
    ASSERT_TRUE(WaitUntil([&] { return StoredOrderColumn("9001", "order_status") == "O"; },
                          std::chrono::seconds(60)))
        << folder.ReadLog();
    EXPECT_EQ(StoredOrderColumn("9001", "app_order_code"), "D0001");
    EXPECT_EQ(StoredOrderColumn("9001", "comp_nm"), LoopbackWorld::kStoreName);
    EXPECT_TRUE(HasMessageStartingWith(LogMessages(folder.ReadLog()),
                                       "[CZentoba::GetZentobaOrders] NEW ORDER 9001,D0001,"));
    // Nothing went to the fixture's own peers: the folder's hosts led to the stand-in alone.
    EXPECT_TRUE(world.platform.Requests(FakePlatform::kOrderListPath).empty());
}

// Started where no desktop can be reached (an ssh session, a service), each program ends at
// once with a line that says so in Korean, rather than Qt's abort about its platform plugin.
TEST_F(ProgramsTest, WithoutADisplayBothProgramsEndWithALineThatSaysSo) {
    std::vector<std::string> kept;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
            entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        kept.push_back(entry);
    }
    kept.push_back("DISPLAY=");  // set but empty is no display either
    std::vector<char*> envp;
    for (auto& entry : kept) envp.push_back(entry.data());
    envp.push_back(nullptr);

    for (const char* binary : {ZENTOBA_LAUNCHER_BINARY, ZENTOBA_PLUS_BINARY}) {
        SCOPED_TRACE(binary);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char* argv[] = {const_cast<char*>(binary), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, binary, &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string err;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            err.append(buffer, static_cast<std::size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 1) << err;
        EXPECT_EQ(err,
                  "화면(디스플레이)에 연결할 수 없습니다. 그래픽 데스크톱에서 실행해 주세요.\n");
    }
    EXPECT_NE(folder.ReadLog().find("No display: QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY"),
              std::string::npos);
    EXPECT_NE(folder.ReadLog("Launcher_").find("No display:"), std::string::npos);
}

// Another program in a transaction on the user's QV.mdb when Zentoba Plus starts: once the
// start's wait for the file has run out, the box says the update failed, that another program
// uses the file, which file, and what to do; staff close it and Plus ends with 18, having
// touched nothing of the file.
TEST_F(ProgramsTest, PlusStartedWhileAnotherProgramHoldsTheOrderDatabaseNamesTheHeldFile) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=1000;NoCreat=1;");
    const std::string qv = world.UserFile("QV.mdb");
    Database other;
    ASSERT_EQ(other.Open(qv), 0);
    other.Execute("BEGIN EXCLUSIVE");
    StaffAtPlus staff(runtime.Path() + "/staff.txt", "", true);
    Child plus(folder.File("zentoba-plus"));
    ASSERT_TRUE(plus.Started());
    ASSERT_EQ(plus.WaitExit(std::chrono::seconds(60)), 0) << folder.ReadLog();
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("plus.exit")), "18\n");
    EXPECT_EQ(staff.Lines(),
              std::vector<std::string>{
                  "box 데이터베이스 업데이트를 실패했습니다.\\n다른 프로그램이 데이터베이스 파일을 "
                  "사용하고 있습니다.\\n" +
                  qv + "\\n그 프로그램을 닫은 뒤 Zentoba Plus를 다시 시작해 주세요."})
        << folder.ReadLog();
    const auto plusLog = LogMessages(folder.ReadLog());
    EXPECT_TRUE(
        HasMessageStartingWith(plusLog, "[DB_check] " + qv + " is held by another program"));
    EXPECT_FALSE(HasMessageStartingWith(plusLog, "Zentoba Plus initializing complete"));
    // The close after the box stops nothing the start never started, and says no such thing.
    EXPECT_EQ(folder.ReadLog().find("is not started"), std::string::npos) << folder.ReadLog();
    other.Execute("COMMIT");
}

// A FIFO at today's log file, whose other end nobody ever opens: Zentoba Plus neither waits for
// it nor writes into it. The start reaches its first paint and the new order rings; the FIFO is
// moved aside by its name, not removed, and the log goes on in a regular file at its path.
// (Earlier versions waited in the first line's open for a reader, every thread that logs with
// them, the window's included.)
TEST_F(ProgramsTest, PlusStartsAndRingsWithAFifoAtTodaysLog) {
    world.SaveAccount(1);
    world.SeedUserFolder();
    world.InstallPlus(ZENTOBA_PLUS_BINARY);
    const LocalTime today = GetClock().Now();
    char month[32], name[64];
    std::snprintf(month, sizeof month, "logs/%04d/%02d", today.year, today.month);
    std::snprintf(name, sizeof name, "/ZENTOBA_%04d%02d%02d.log", today.year, today.month,
                  today.day);
    const std::string file = folder.File(month) + name;
    fs::create_directories(folder.File(month));
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // The log is read only once a regular file stands there: the test opens no FIFO either.
    const auto log = [&] {
        std::error_code ec;
        return fs::is_regular_file(fs::symlink_status(file, ec)) ? TempProgramFolder::ReadFile(file)
                                                                 : std::string();
    };
    const auto dayChanged = [&] { return GetClock().Now().day != today.day; };
    Child plus(folder.File("zentoba-plus"));
    world.AddOrder("5003", "B5003", "1");
    ASSERT_TRUE(plus.Started());
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string text = log();
            return dayChanged() ||
                   (text.find("Zentoba Plus initializing complete...") != std::string::npos &&
                    text.find("[COrderProcDlvyDlg] NEW ORDER ALERT 5003") != std::string::npos);
        },
        std::chrono::seconds(60)))
        << log();
    if (dayChanged()) GTEST_SKIP() << "the day changed while Zentoba Plus started";
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(folder.File(month)))
        if (entry.path().string().starts_with(file + ".damaged-")) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::symlink_status(aside[0]).type(), fs::file_type::fifo);
    const auto messages = LogMessages(log());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "[Log] " + file +
                                    " was a FIFO, not a regular file: moved aside as " +
                                    aside[0].string() + "; the log goes on in a new file");
    EndPlusWithSigterm();
}

}  // namespace

// Zentoba Plus killed (SIGKILL) at each named point of an order's road, and started again on
// the same program folder: every order fetched before is in QV.mdb once, the database is
// whole, an order whose alert staff answered before the kill is not alerted again, and one
// whose popup nobody answered rings again.
//
// The points are reached by stalling a peer, never by timing: the platform holds the order
// list (during a fetch) or the acceptance (during a submit) unanswered, the receipt printer
// takes no byte (during a print), and an open new-order popup holds back the next alert while
// the order behind it is stored (between store and alert).
//
// ZENTOBA_CRASH_KILLS=N adds N kills at random moments of a run (ZENTOBA_CRASH_SEED chooses
// the draw; the seed in use is printed).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "agencies/saenggakdaero_hand_off.h"
#include "core/cipher.h"
#include "core/log.h"
#include "counter_staff.h"
#include "db/dao.h"
#include "db/database.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/status_thread.h"
#include "loopback_world.h"
#include "os/shutdown_signals.h"
#include "platform/delivery_report.h"
#include "platform/delivery_row.h"
#include "platform/order_journal.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "printing/serial_printer.h"
#include "runtime_dir.h"
#include "support/test_prompter.h"
#include "ui/delivery_call_answer.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_call_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/order_proc_dlvy_dlg.h"
#include "ui/order_submit_dlg.h"
#include "ui/print_button_dlg.h"
#include "ui/tessaro_dlg.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr char kAlertLine[] = "[COrderProcDlvyDlg] NEW ORDER ALERT ";
constexpr auto kWait = std::chrono::seconds(60);

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kWait) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A process of Zentoba Plus, ended with SIGKILL at the latest when the test ends.
class PlusProcess {
  public:
    PlusProcess(const std::string& path, const std::vector<std::string>& args,
                const std::vector<std::string>& extraEnv = {}) {
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        for (const auto& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
    }
    ~PlusProcess() { Kill(); }
    PlusProcess(const PlusProcess&) = delete;
    PlusProcess& operator=(const PlusProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    bool Running() {
        if (m_pid <= 0 || m_ended) return false;
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_ended = true;
        return !m_ended;
    }
    void Kill() {
        if (m_pid <= 0 || m_ended) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_ended = true;
    }
    // Whether the process holds the device open: a print to it is under way.
    bool HoldsOpen(const std::string& device) const {
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd", ec))
            if (fs::read_symlink(fd.path(), ec) == device) return true;
        return false;
    }

  private:
    pid_t m_pid = -1;
    bool m_ended = false;
};

// A receipt printer that takes no byte: a pseudo-terminal whose output is stopped before the
// program opens it, so a print waits for room until it gives up.
class StalledPrinter {
  public:
    StalledPrinter() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
        m_device = ::ptsname(m_master);
        m_slave = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_slave < 0) return;
        termios t{};
        ::tcgetattr(m_slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
        // Output stopped as a printer's flow control stops it: the program's writes wait. A
        // full buffer would not do: the program's open purges pending output.
        ::tcflow(m_slave, TCOOFF);
    }
    ~StalledPrinter() {
        if (m_slave >= 0) ::close(m_slave);
        if (m_master >= 0) ::close(m_master);
    }
    const std::string& Device() const { return m_device; }
    // Whether any byte got through to the printer's side.
    bool Received() const {
        char byte;
        const int flags = ::fcntl(m_master, F_GETFL);
        ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
        return ::read(m_master, &byte, 1) > 0;
    }

  private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_device;
};

class CrashRecoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        world.SaveAccount(1);
        world.SeedUserFolder();
        // The peers hold replies until the program is killed or the test lets them go: only
        // they and the kill end an exchange here, never the runner's bounds, which a stalled
        // machine may pass meanwhile.
        folder.SetSetting("network", "timeout_ms", "86400000");
        folder.SetSetting("network", "max_exchange_ms", "86400000");
    }
    std::unique_ptr<PlusProcess> StartPlus() {
        logStart = folder.ReadLog().size();
        auto plus = std::make_unique<PlusProcess>(ZENTOBA_PLUS_BINARY, std::vector<std::string>{});
        EXPECT_TRUE(plus->Started());
        return plus;
    }

    // The orders alerted since the last start, in the order of their alerts.
    std::vector<std::string> AlertsOfThisRun() const {
        const std::string log = folder.ReadLog();
        std::vector<std::string> alerts;
        for (std::size_t at = log.find(kAlertLine, logStart); at != std::string::npos;
             at = log.find(kAlertLine, at + 1)) {
            const std::size_t from = at + sizeof kAlertLine - 1;
            alerts.push_back(log.substr(from, log.find('\n', from) - from));
        }
        return alerts;
    }
    bool LogOfThisRunHas(const std::string& text) const {
        return folder.ReadLog().find(text, logStart) != std::string::npos;
    }

    // Runs `read` on a connection of the test's own to QV.mdb; false when the file did not
    // open. The program's write holds the file while its commit waits for the disk, which on a
    // busy machine takes longer than a connection's wait: a read that found the file held is
    // made again (whole: `read` starts afresh), up to the test's wait.
    bool ReadQv(const std::function<void(Database&)>& read) const {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        for (;;) {
            Database db;
            if (db.Open(world.UserFile("QV.mdb")) != 0) return false;
            try {
                read(db);
                return true;
            } catch (const DbError& e) {
                if (!IsFileHeld(e) || std::chrono::steady_clock::now() > deadline) throw;
            }
        }
    }
    int StoredCount(const std::string& odIdx) const {
        int count = -1;
        ReadQv([&](Database& db) {
            count = -1;
            db.Query("SELECT COUNT(*) AS n FROM s_order WHERE app_order_id = ?", {odIdx},
                     [&](const Row& row) { count = std::stoi(row["n"]); });
        });
        return count;
    }
    std::string StoredColumn(const std::string& odIdx, const std::string& column) const {
        std::string value = "<no database>";
        ReadQv([&](Database& db) {
            value = "<no row>";
            db.Query("SELECT * FROM s_order WHERE app_order_id = ?", {odIdx},
                     [&](const Row& row) { value = row[column]; });
        });
        return value;
    }
    std::string IntegrityCheck() const {
        std::string result = "<no database>";
        ReadQv([&](Database& db) {
            result.clear();
            db.Query("PRAGMA integrity_check", {}, [&](const Row& row) { result += row.At(0); });
        });
        return result;
    }

    // A column of the newest delivery row of the order ("<no row>" when it has none).
    std::string DeliveryColumn(const std::string& odIdx, const std::string& column) const {
        std::string value = "<no database>";
        ReadQv([&](Database& db) {
            value = "<no row>";
            db.Query(
                "SELECT d.* FROM s_delivery AS d JOIN s_order AS o ON o.order_id = d.order_id "
                "WHERE o.app_order_id = ? ORDER BY d.dlvy_id DESC LIMIT 1",
                {odIdx}, [&](const Row& row) { value = row[column]; });
        });
        return value;
    }
    // Staff at Zentoba Plus's window, in a process of its own, calling a rider for the order at
    // the agency whose name the button starts with (CrashRecoveryStaff.CallsARider...).
    // It takes up the newest order once the list shows `rows` orders.
    std::unique_ptr<PlusProcess> StartCallingStaff(const std::string& agencyName, int rows = 1) {
        return StartStaff("CallsARiderForTheOrder",
                          {"ZENTOBA_CRASH_STAFF=call", "ZENTOBA_CRASH_AGENCY=" + agencyName,
                           "ZENTOBA_CRASH_ROWS=" + std::to_string(rows)});
    }
    // Staff at Zentoba Plus's window, in a process of its own, taking up every popup: the orders
    // of `accepts` (od_idx, comma-separated) accepted with 40 minutes, every other only looked at
    // (CrashRecoveryStaff.TakesUpEveryPopup).
    std::unique_ptr<PlusProcess> StartCounterStaff(const std::string& accepts) {
        return StartStaff("TakesUpEveryPopup",
                          {"ZENTOBA_CRASH_STAFF=counter", "ZENTOBA_CRASH_ACCEPT=" + accepts});
    }
    // Staff at Zentoba Plus's window, in a process of its own, taking up the alerted order and
    // pressing 주문접수 (40 minutes) up to `accepts` times while the detail offers it, the detail
    // left open (CrashRecoveryStaff.AcceptsAgainAndLeavesTheDetailOpen).
    std::unique_ptr<PlusProcess> StartStaffAcceptingAgain(int accepts) {
        return StartStaff(
            "AcceptsAgainAndLeavesTheDetailOpen",
            {"ZENTOBA_CRASH_STAFF=again", "ZENTOBA_CRASH_ACCEPTS=" + std::to_string(accepts)});
    }
    // Staff at the counter, in a run of their own, take the order up from its popup, the one
    // alert of the run, and accept it: it is stored accepted and printed, with one accept more
    // than the run before sent and one ticket in all.
    void ExpectRungAndAcceptedOnceMore(const std::string& odIdx) {
        auto staff = StartCounterStaff(odIdx);
        ASSERT_TRUE(WaitUntil([&] {
            return StoredColumn(odIdx, "order_status") == "M" &&
                   StoredColumn(odIdx, "print_done") == "1";
        })) << folder.ReadLog().substr(logStart);
        EXPECT_EQ(AlertsOfThisRun(), std::vector<std::string>{odIdx});
        EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, odIdx), 2u);
        EXPECT_EQ(world.printer.Times("배달전표"), 1u);
    }
    // Whether the order journal holds the line.
    bool Journaled(const std::string& line) const {
        std::ifstream file(world.UserFile("unstored_orders.journal"), std::ios::binary);
        for (std::string held; std::getline(file, held);)
            if (held == line) return true;
        return false;
    }
    // This test program as Zentoba Plus's window, running the staff test CrashRecoveryStaff.<test>
    // with `environment`; the log of its run starts now.
    std::unique_ptr<PlusProcess> StartStaff(const std::string& test,
                                            const std::vector<std::string>& environment) {
        logStart = folder.ReadLog().size();
        auto staff = std::make_unique<PlusProcess>(
            "/proc/self/exe",
            std::vector<std::string>{"--gtest_filter=CrashRecoveryStaff." + test,
                                     "--gtest_also_run_disabled_tests"},
            environment);
        EXPECT_TRUE(staff->Started());
        return staff;
    }

    // After a restart: every order given is in QV.mdb once and the file is whole.
    void ExpectRecovered(const std::vector<std::string>& orders) {
        for (const auto& odIdx : orders) {
            EXPECT_TRUE(WaitUntil([&] { return StoredCount(odIdx) >= 1; })) << odIdx;
            EXPECT_EQ(StoredCount(odIdx), 1) << odIdx;
        }
        EXPECT_EQ(IntegrityCheck(), "ok");
    }

    RuntimeDir runtime;
    TempProgramFolder folder;
    LoopbackWorld world{folder};
    std::size_t logStart = 0;
};

// Killed while the platform had not yet answered the order list: the order stored and alerted
// in the run before stays stored once and is not alerted again; the one the cut fetch would
// have brought arrives with the next start.
TEST_F(CrashRecoveryTest, KilledDuringAFetch) {
    world.AddOrder("8001", "B8001");
    {
        auto plus = StartPlus();
        ASSERT_TRUE(WaitUntil([&] {
            return StoredColumn("8001", "order_check") == "0" && !AlertsOfThisRun().empty();
        })) << folder.ReadLog();
    }
    world.AddOrder("8002", "B8002");
    world.platform.SetReply(FakePlatform::kOrderListPath, FakeReply::Hang());
    {
        const std::size_t lists = world.platform.Requests(FakePlatform::kOrderListPath).size();
        auto plus = StartPlus();
        ASSERT_TRUE(WaitUntil([&] {
            return world.platform.Requests(FakePlatform::kOrderListPath).size() > lists;
        })) << folder.ReadLog();
        ASSERT_TRUE(plus->Running());
    }
    world.platform.ClearReply(FakePlatform::kOrderListPath);
    auto plus = StartPlus();
    ASSERT_TRUE(WaitUntil([&] {
        return !AlertsOfThisRun().empty() && !StoredColumn("8002", "order_check").empty();
    })) << folder.ReadLog();
    // Nobody answered its popup before the kills: the oldest rings again first.
    EXPECT_EQ(AlertsOfThisRun().front(), "8001");
    ExpectRecovered({"8001", "8002"});
}

// Two new orders in one fetch: the older one's popup is up, so the younger one is stored but
// not alerted when the kill comes. Nobody answered the popup: after the start the older one
// rings again, first, and neither is marked seen.
TEST_F(CrashRecoveryTest, KilledBetweenStoreAndAlert) {
    world.AddOrder("8101", "B8101");
    world.AddOrder("8102", "B8102");
    {
        auto plus = StartPlus();
        ASSERT_TRUE(WaitUntil([&] {
            return StoredColumn("8101", "order_check") == "0" &&
                   StoredColumn("8102", "order_check") == "0" &&
                   AlertsOfThisRun() == std::vector<std::string>{"8101"};
        })) << folder.ReadLog();
    }
    auto plus = StartPlus();
    ASSERT_TRUE(WaitUntil([&] { return !AlertsOfThisRun().empty(); })) << folder.ReadLog();
    EXPECT_EQ(AlertsOfThisRun().front(), "8101");
    ExpectRecovered({"8101", "8102"});
    EXPECT_EQ(StoredColumn("8101", "order_check"), "0");
}

// An order accepted elsewhere is printed as it arrives; the printer takes nothing and the kill
// comes while the program waits for it. The next start prints the ticket again, and the start
// after that does not.
TEST_F(CrashRecoveryTest, KilledDuringAPrint) {
    world.AddOrder("8201", "B8201", "3");
    {
        StalledPrinter stalled;
        ASSERT_FALSE(stalled.Device().empty());
        folder.SetSetting("serial", LoopbackWorld::kPrinterPort, stalled.Device());
        auto plus = StartPlus();
        ASSERT_TRUE(WaitUntil([&] { return plus->HoldsOpen(stalled.Device()); }))
            << folder.ReadLog();
        // The order thread stores the order beside the print, which the kill must find
        // written: a kill before that is the crash before the order was taken.
        ASSERT_TRUE(WaitUntil([&] { return StoredColumn("8201", "order_status") == "M"; }))
            << folder.ReadLog();
        EXPECT_FALSE(stalled.Received());
    }
    folder.SetSetting("serial", LoopbackWorld::kPrinterPort, world.printer.Device());
    world.AddOrder("8202", "B8202");
    {
        auto plus = StartPlus();
        EXPECT_TRUE(world.printer.WaitFor("B8201", kWait)) << folder.ReadLog();
        EXPECT_TRUE(LogOfThisRunHas("PRINT AGAIN 8201"));
        ASSERT_TRUE(WaitUntil([&] { return !AlertsOfThisRun().empty(); })) << folder.ReadLog();
        EXPECT_EQ(AlertsOfThisRun().front(), "8202");
        ExpectRecovered({"8201", "8202"});
        EXPECT_EQ(StoredColumn("8201", "order_status"), "M");
        EXPECT_TRUE(WaitUntil([&] { return StoredColumn("8201", "print_done") == "1"; }));
    }
    auto plus = StartPlus();
    ASSERT_TRUE(WaitUntil([&] { return LogOfThisRunHas("Zentoba Plus initializing complete"); }))
        << folder.ReadLog();
    EXPECT_FALSE(LogOfThisRunHas("PRINT AGAIN"));
}

// Staff accept a new order with 40 minutes; the platform holds the acceptance unanswered (and
// never takes it) and the kill comes while the program waits for it. The order is stored once,
// still new; the next start asks the platform, which still has it new: it rings again, so that
// staff learn the accept did not happen, and so does the order that came meanwhile.
TEST_F(CrashRecoveryTest, KilledDuringASubmit) {
    world.AddOrder("8301", "B8301");
    world.platform.SetReply(FakePlatform::kOrderOkPath, FakeReply::Hang());
    {
        logStart = folder.ReadLog().size();
        PlusProcess staff(
            "/proc/self/exe",
            {"--gtest_filter=CrashRecoveryStaff.AcceptsEveryAlertedOrderWithFortyMinutes",
             "--gtest_also_run_disabled_tests"},
            {"ZENTOBA_CRASH_STAFF=1"});
        ASSERT_TRUE(staff.Started());
        ASSERT_TRUE(WaitUntil([&] {
            return !world.platform.Requests(FakePlatform::kOrderOkPath).empty();
        })) << folder.ReadLog();
        ASSERT_TRUE(staff.Running());
        EXPECT_EQ(AlertsOfThisRun(), std::vector<std::string>{"8301"});
    }
    world.platform.ClearReply(FakePlatform::kOrderOkPath);
    world.AddOrder("8302", "B8302");
    // Staff take up each popup and close the detail: both ring, one after the other.
    auto staff = StartCounterStaff("");
    ASSERT_TRUE(WaitUntil([&] { return AlertsOfThisRun().size() >= 2; })) << folder.ReadLog();
    std::vector<std::string> alerts = AlertsOfThisRun();
    std::sort(alerts.begin(), alerts.end());
    EXPECT_EQ(alerts, (std::vector<std::string>{"8301", "8302"}));
    EXPECT_TRUE(LogOfThisRunHas("order 8301: the platform has it as O after an unanswered accept"));
    ExpectRecovered({"8301", "8302"});
    EXPECT_EQ(StoredColumn("8301", "order_status"), "O");
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "8301"), 1u);
}

// Two new orders; staff take up the older one's popup and only look at it, then accept the
// younger one, and the kill comes while the platform holds that accept, which it never takes.
// The next start asks the platform about the accept, finds the order still new and rings it
// again (the one only looked at stays silent); a second kill while that popup is up, and the
// start after it rings it again. Then staff accept it: one accept more reaches the platform,
// one ticket prints, and nothing rings again.
TEST_F(CrashRecoveryTest, AnAcceptThePlatformDidNotTakeRingsAgainUntilStaffAnswerIt) {
    world.AddOrder("8321", "B8321");
    world.AddOrder("8322", "B8322");
    world.platform.SetReply(FakePlatform::kOrderOkPath, FakeReply::Hang());
    {
        auto staff = StartCounterStaff("8322");
        ASSERT_TRUE(WaitUntil([&] {
            return world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "8322") == 1 &&
                   StoredColumn("8321", "order_check") == "1";
        })) << folder.ReadLog();
        ASSERT_TRUE(staff->Running());
        EXPECT_EQ(AlertsOfThisRun(), (std::vector<std::string>{"8321", "8322"}));
    }
    world.platform.ClearReply(FakePlatform::kOrderOkPath);
    ASSERT_EQ(world.platform.Status("8322"), "1") << "the platform took the accept";

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        auto plus = StartPlus();
        ASSERT_TRUE(WaitUntil([&] { return !AlertsOfThisRun().empty(); })) << folder.ReadLog();
        // The order only looked at never rings: it would ring first, being the older.
        EXPECT_EQ(AlertsOfThisRun(), std::vector<std::string>{"8322"});
        EXPECT_TRUE(
            LogOfThisRunHas("order 8322: the platform has it as O after an unanswered accept"))
            << folder.ReadLog().substr(logStart);
        ASSERT_TRUE(plus->Running());
    }

    // The platform takes the accept this time.
    world.platform.SetObserver([this](const RecordedRequest& request) {
        if (request.path == FakePlatform::kOrderOkPath) world.platform.SetStatus("8322", "3");
    });
    ExpectRungAndAcceptedOnceMore("8322");
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "8321"), 0u);
    ExpectRecovered({"8321", "8322"});
    world.platform.SetObserver({});
}

// Staff accept a new order; a relay answers the accept 500 without the platform ever seeing it.
// The detail's question finds the order still new and says so, and the kill comes while that
// detail is still open: the accept was noted not taken as staff were told, so the next start
// asks the platform and rings the order again. Staff accept it from that popup: one accept taken,
// one ticket.
TEST_F(CrashRecoveryTest, AnAcceptFoundNotTakenRingsAfterAKillWithItsDetailOpen) {
    world.AddOrder("8341", "B8341");
    world.platform.SetReply(FakePlatform::kOrderOkPath, FakeReply::Json("{}", 500));
    {
        auto staff = StartStaffAcceptingAgain(1);
        ASSERT_TRUE(WaitUntil([&] {
            return LogOfThisRunHas("order 8341: staff are told the accept did not happen") &&
                   Journaled("app_order_id=8341") && Journaled("accept_sent=3");
        })) << folder.ReadLog().substr(logStart);
        ASSERT_TRUE(staff->Running());
        EXPECT_EQ(AlertsOfThisRun(), std::vector<std::string>{"8341"});
    }
    world.platform.ClearReply(FakePlatform::kOrderOkPath);
    ASSERT_EQ(world.platform.Status("8341"), "1") << "the platform never saw the accept";

    ExpectRungAndAcceptedOnceMore("8341");
    EXPECT_TRUE(LogOfThisRunHas("order 8341: the platform has it as O after an unanswered accept"));
    ExpectRecovered({"8341"});
}

// The same accept answered 500 and found not taken; staff press 주문접수 again in the open
// detail, the platform takes it and its ticket prints, and the kill comes with the detail still
// open. The second accept replaced the note: the next start rings nothing (the order that came
// meanwhile rings, and 8351, the older, would ring first), and asks for no accept and prints no
// ticket again.
TEST_F(CrashRecoveryTest, AnAcceptTakenAfterOneNotTakenRingsNothingAfterAKill) {
    world.AddOrder("8351", "B8351");
    world.platform.SetReply(FakePlatform::kOrderOkPath, FakeReply::Json("{}", 500));
    auto accepts = std::make_shared<std::atomic<int>>(0);
    world.platform.SetObserver([this, accepts](const RecordedRequest& request) {
        if (request.path == FakePlatform::kOrderOkPath && ++*accepts == 2)
            world.platform.ClearReply(FakePlatform::kOrderOkPath);
    });
    {
        auto staff = StartStaffAcceptingAgain(2);
        ASSERT_TRUE(WaitUntil([&] {
            return StoredColumn("8351", "order_status") == "M" &&
                   StoredColumn("8351", "print_done") == "1" &&
                   !std::filesystem::exists(world.UserFile("unstored_orders.journal"));
        })) << folder.ReadLog().substr(logStart);
        ASSERT_TRUE(staff->Running());
        EXPECT_TRUE(LogOfThisRunHas("order 8351: staff are told the accept did not happen"));
    }
    world.platform.SetObserver({});
    world.AddOrder("8352", "B8352");
    auto plus = StartPlus();
    ASSERT_TRUE(WaitUntil([&] { return !AlertsOfThisRun().empty(); })) << folder.ReadLog();
    EXPECT_EQ(AlertsOfThisRun(), std::vector<std::string>{"8352"});
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "8351"), 2u);
    EXPECT_EQ(world.platform.Status("8351"), "3");
    EXPECT_EQ(world.printer.Times("배달전표"), 1u);
    ExpectRecovered({"8351", "8352"});
}

// SIGTERM while the accept's write waits for QV.mdb, which another program (this test) holds
// locked: the program ends within 5 s all the same, and only then is the lock let go. The next
// start loses nothing and asks the platform for no second accept: the order is stored once and
// takes the accept from the platform.
TEST_F(CrashRecoveryTest, ASigtermWhileTheAcceptsWriteWaitsForAnotherProgramsLockEndsAtOnce) {
    world.AddOrder("8801", "B8801");
    // The platform takes the accept (it reports the order accepted from then on) and answers
    // once the test has locked the file.
    auto answer = std::make_shared<std::atomic<bool>>(false);
    FakeReply held = FakeReply::Json(R"({"result":"ok","result_text":"SUCCESS"})");
    held.HeldUntil(answer);
    world.platform.SetReply(FakePlatform::kOrderOkPath, held);
    world.platform.SetObserver([this](const RecordedRequest& request) {
        if (request.path == FakePlatform::kOrderOkPath) world.platform.SetStatus("8801", "3");
    });
    Database locker;
    {
        logStart = folder.ReadLog().size();
        PlusProcess staff(
            "/proc/self/exe",
            {"--gtest_filter=CrashRecoveryStaff.AcceptsTheAlertedOrderUntilTheProgramEnds",
             "--gtest_also_run_disabled_tests"},
            {"ZENTOBA_CRASH_STAFF=loop"});
        ASSERT_TRUE(staff.Started());
        ASSERT_TRUE(WaitUntil([&] {
            return !world.platform.Requests(FakePlatform::kOrderOkPath).empty();
        })) << folder.ReadLog();
        ASSERT_TRUE(WaitUntil([&] { return StoredCount("8801") == 1; })) << folder.ReadLog();
        ASSERT_EQ(locker.Open(world.UserFile("QV.mdb")), 0);
        locker.Execute("BEGIN EXCLUSIVE");
        answer->store(true);
        ASSERT_TRUE(WaitUntil([&] {
            return LogOfThisRunHas("[OrderWriter] UpdateOrders failed at order 8801: [5] ");
        })) << folder.ReadLog();
        ASSERT_TRUE(staff.Running());
        ::kill(staff.Pid(), SIGTERM);
        // The promise is the program's close: its last line within 5 s of the signal. The
        // process's own end after it (the sanitizers' leak scan at exit) is no part of the close.
        EXPECT_TRUE(WaitUntil([&] { return LogOfThisRunHas("Stop all process."); },
                              std::chrono::seconds(5)))
            << "still running 5 s after SIGTERM\n"
            << folder.ReadLog().substr(logStart);
        EXPECT_TRUE(WaitUntil([&] { return !staff.Running(); })) << "no end after the close";
        staff.Kill();
    }
    locker.Execute("COMMIT");
    locker.Close();
    EXPECT_TRUE(LogOfThisRunHas("SIGTERM: closing"));

    world.platform.ClearReply(FakePlatform::kOrderOkPath);
    auto plus = StartPlus();
    EXPECT_TRUE(WaitUntil([&] { return StoredColumn("8801", "order_status") == "M"; }))
        << folder.ReadLog();
    ExpectRecovered({"8801"});
    EXPECT_EQ(world.platform.Requests(FakePlatform::kOrderOkPath).size(), 1u);
}

// Another program writing QV.mdb (the sqlite3 tool), killed in the middle of its transaction
// once pages of it are in the file (with the rollback journal holding what they replaced) or in
// the write-ahead log: a transaction larger than the tool's cache of four pages puts them there
// before its commit. It says so by a file of its own; the test kills it then.
class CutWriter {
  public:
    CutWriter(const std::string& database, bool wal, const std::string& ready) {
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"sqlite3", database.c_str(), nullptr};
        if (posix_spawnp(&m_pid, "sqlite3", &actions, nullptr, const_cast<char**>(argv), environ) !=
            0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        m_in = in[1];
        const std::string script =
            std::string(wal ? "PRAGMA journal_mode=WAL;\n" : "") +
            "PRAGMA cache_size=4;\n"
            "BEGIN IMMEDIATE;\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)\n"
            "  INSERT INTO s_order (app_nm, app_order_id, app_order_code)\n"
            "  SELECT 'cut', 'cut-' || i, hex(randomblob(500)) FROM n;\n"
            ".shell touch '" +
            ready + "'\n";
        // The tool then waits for more: its input stays open until it is killed.
        if (::write(m_in, script.data(), script.size()) != static_cast<ssize_t>(script.size()))
            Kill();
    }
    ~CutWriter() {
        Kill();
        if (m_in >= 0) ::close(m_in);
    }
    CutWriter(const CutWriter&) = delete;
    CutWriter& operator=(const CutWriter&) = delete;
    bool Started() const { return m_pid > 0; }
    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

  private:
    pid_t m_pid = -1;
    int m_in = -1;
};

// A rollback journal's header: SQLite's mark, the page count and the random number that
// stands for the transaction that wrote it.
constexpr std::size_t kJournalHeaderBytes = 16;

// The header of the rollback journal at `path`, shorter when there is none (or it is cut).
std::string JournalHeader(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string header(kJournalHeaderBytes, '\0');
    file.read(header.data(), static_cast<std::streamsize>(header.size()));
    header.resize(static_cast<std::size_t>(file.gcount()));
    return header;
}

// A write of another program cut by a kill leaves SQLite's regular files beside QV.mdb: the
// rollback journal of a hot transaction whose pages are in the file already, or the write-ahead
// log and its index holding the transaction's pages without its commit. Zentoba Plus starts as
// ever (they are SQLite's, not the start's to refuse), takes the order that comes, and the cut
// transaction is absent: its rows are nowhere, the file is whole.
TEST_F(CrashRecoveryTest, AWriteCutByAKillLeavesSideFilesThatTheStartTakesAsSQLitesOwn) {
    const std::string database = world.UserFile("QV.mdb");
    const struct {
        const char* name;
        bool wal;
        std::vector<std::string> left;  // the side files the kill leaves
        const char* odIdx;
    } cases[] = {
        {"the rollback journal", false, {"-journal"}, "8901"},
        {"the write-ahead log and its index", true, {"-wal", "-shm"}, "8902"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sizeBefore = std::filesystem::file_size(database);
        const std::string ready = runtime.Path() + "/written-" + c.odIdx;
        {
            CutWriter writer(database, c.wal, ready);
            ASSERT_TRUE(writer.Started());
            ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(ready); }));
            writer.Kill();
        }
        for (const std::string& ending : c.left) {
            const std::string side = database + ending;
            ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(side)))
                << side;
            EXPECT_GT(std::filesystem::file_size(side), 0u) << side;
        }
        // The rollback journal's transaction has pages in the file itself.
        const auto sizeCut = std::filesystem::file_size(database);
        const std::string cutJournal = c.wal ? "" : JournalHeader(database + "-journal");
        if (!c.wal) {
            ASSERT_GT(sizeCut, sizeBefore);
            ASSERT_EQ(cutJournal.size(), kJournalHeaderBytes);
        }

        world.AddOrder(c.odIdx, std::string("B") + c.odIdx);
        auto plus = StartPlus();
        ASSERT_TRUE(WaitUntil([&] {
            return LogOfThisRunHas(std::string("[CZentoba::GetZentobaOrders] NEW ORDER ") +
                                   c.odIdx);
        })) << folder.ReadLog();
        EXPECT_FALSE(LogOfThisRunHas("[StartFiles]"));
        // Plus's own connection rolled the cut transaction back, before the test's first look:
        // its pages are out of the file and its journal is gone. A journal there now is that of
        // one of Plus's own writes, which go on meanwhile (the new order's insert).
        if (!c.wal) {
            EXPECT_LT(std::filesystem::file_size(database), sizeCut);
            EXPECT_NE(JournalHeader(database + "-journal"), cutJournal);
        }
        EXPECT_TRUE(WaitUntil([&] { return StoredCount(c.odIdx) == 1; })) << folder.ReadLog();
        int cut = -1;
        Database db;
        ASSERT_EQ(db.Open(database), 0);
        db.Query("SELECT COUNT(*) AS n FROM s_order WHERE app_nm = 'cut'", {},
                 [&](const Row& row) { cut = row.Int("n"); });
        EXPECT_EQ(cut, 0);
        EXPECT_EQ(IntegrityCheck(), "ok");
    }
}

// ---- What staff did, written down while QV.mdb is held ----

// The orders and notes of the order journal as the file holds them now.
std::vector<OrderRecord> JournalOf(const std::string& path) {
    return ReadOrderJournal(TempProgramFolder::ReadFile(path));
}

class HeldStoreCrashTest : public CrashRecoveryTest {
  protected:
    void SetUp() override {
        CrashRecoveryTest::SetUp();
        // As the real platform lists: only new orders.
        world.platform.ListOnlyAskedStatus(true);
    }
    // Another program takes QV.mdb (from whatever thread first asks).
    void Hold() {
        std::lock_guard lock(m_lockerMutex);
        if (m_held) return;
        if (locker.Open(world.UserFile("QV.mdb")) != 0) return;
        locker.Execute("BEGIN EXCLUSIVE");
        m_held = true;
    }
    void LetGo() {
        std::lock_guard lock(m_lockerMutex);
        if (!m_held) return;
        locker.Execute("COMMIT");
        locker.Close();
        m_held = false;
    }
    // Holds QV.mdb when the platform receives the first request to `path` of the next run,
    // before it answers.
    void HoldAtTheFirst(const std::string& path) {
        world.platform.SetObserver([this, path](const RecordedRequest& request) {
            if (request.path == path) Hold();
        });
    }
    // Staff at Zentoba Plus's window, in a process of its own: every alerted order is taken up
    // and accepted with 40 minutes.
    std::unique_ptr<PlusProcess> StartAcceptingStaff() {
        return StartStaff("AcceptsEveryAlertedOrderWithFortyMinutes", {"ZENTOBA_CRASH_STAFF=1"});
    }
    // The journal holds the order accepted with its print mark.
    bool JournalHoldsAcceptedAndPrinted(const std::string& odIdx) const {
        for (const OrderRecord& order : JournalOf(world.UserFile("unstored_orders.journal")))
            if (order.app_order_id == odIdx)
                return order.order_status == "M" && order.print_done == 1;
        return false;
    }

    Database locker;
    std::mutex m_lockerMutex;
    bool m_held = false;
};

// The road of OrderJournalRoadTest with SIGKILL in place of each ordinary close: an order stored
// new, QV.mdb held when its accept reaches the platform, the ticket out, and the kill once the
// journal holds the accept and the print mark; a start with a new order waiting, QV.mdb free for
// the start-up's read and held from the first order-list request on, staff accepting every popup,
// and the kill once the new order's accept and print are written down and the status pass asked
// about both; a start with QV.mdb free. The first order never rings again: one accept, one
// ticket, "M" with its print mark in QV.mdb.
TEST_F(HeldStoreCrashTest, AnOrderAcceptedWhileQvIsHeldSurvivesTwoKills) {
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=1500;NoCreat=1;");
    world.AddOrder("8901", "B8901");
    world.platform.SetObserver([this](const RecordedRequest& request) {
        if (request.path != FakePlatform::kOrderOkPath) return;
        // Stored new before the file is held (a bound for a failure, never a pace).
        WaitUntil([&] { return StoredCount("8901") == 1; });
        Hold();
    });
    {
        auto staff = StartAcceptingStaff();
        ASSERT_TRUE(world.printer.WaitFor("B8901", kWait)) << folder.ReadLog();
        ASSERT_TRUE(WaitUntil([&] { return JournalHoldsAcceptedAndPrinted("8901"); }))
            << folder.ReadLog().substr(logStart);
        ASSERT_TRUE(staff->Running());
    }
    LetGo();
    EXPECT_EQ(StoredColumn("8901", "order_status"), "O");
    const std::size_t printed = world.printer.Times("No: B8901");
    ASSERT_GT(printed, 0u);

    world.AddOrder("8902", "B8902");
    HoldAtTheFirst(FakePlatform::kOrderListPath);
    const std::size_t secondRun = folder.ReadLog().size();
    {
        auto staff = StartAcceptingStaff();
        ASSERT_TRUE(WaitUntil([&] {
            return world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "8902") == 1 &&
                   world.platform.RequestsAbout(FakePlatform::kOrderCheckPath, "8901") > 0 &&
                   world.platform.RequestsAbout(FakePlatform::kOrderCheckPath, "8902") > 0 &&
                   JournalHoldsAcceptedAndPrinted("8902");
        })) << folder.ReadLog().substr(secondRun);
        ASSERT_TRUE(staff->Running());
    }
    world.platform.SetObserver({});
    LetGo();

    auto plus = StartPlus();
    ASSERT_TRUE(WaitUntil([&] {
        return StoredColumn("8901", "order_status") == "M" &&
               StoredColumn("8901", "print_done") == "1" &&
               StoredColumn("8902", "order_status") == "M" &&
               LogOfThisRunHas("Zentoba Plus initializing complete");
    })) << folder.ReadLog().substr(logStart);
    ASSERT_TRUE(WaitUntil(
        [&] { return world.platform.RequestsAbout(FakePlatform::kOrderCheckPath, "8901") > 1; }));
    const std::string since = folder.ReadLog().substr(secondRun);
    EXPECT_EQ(since.find(std::string(kAlertLine) + "8901\n"), std::string::npos) << since;
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "8901"), 1u);
    EXPECT_EQ(world.printer.Times("No: B8901"), printed) << "a second ticket";
    ExpectRecovered({"8901", "8902"});
}

// A new order accepted and printed while QV.mdb is held and its own insert waits for the file
// (holding the order store's passes); the kill once the journal holds the accept and the print
// mark, while the insert still waits; a healthy start: the order in QV.mdb once, "M", one
// accept, one ticket. (Earlier versions wrote the journal only inside the passes: the kill left
// it new and unseen, and the next start printed it again.)
TEST_F(HeldStoreCrashTest, AnOrderAcceptedWhileItsInsertWaitsIsStoredOnceAfterAKill) {
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=86400000;NoCreat=1;");
    world.AddOrder("8951", "B8951");
    HoldAtTheFirst(FakePlatform::kOrderListPath);
    std::size_t printed = 0;
    {
        auto staff = StartAcceptingStaff();
        ASSERT_TRUE(world.printer.WaitFor("B8951", kWait)) << folder.ReadLog();
        ASSERT_TRUE(WaitUntil([&] { return JournalHoldsAcceptedAndPrinted("8951"); }))
            << folder.ReadLog().substr(logStart);
        printed = world.printer.Times("No: B8951");
        // The insert still waits for the file.
        EXPECT_FALSE(LogOfThisRunHas("New Order Insert 8951"));
        ASSERT_TRUE(staff->Running());
    }
    world.platform.SetObserver({});
    LetGo();
    EXPECT_EQ(StoredCount("8951"), 0);
    ASSERT_GT(printed, 0u);

    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=5000;NoCreat=1;");
    auto plus = StartPlus();
    ASSERT_TRUE(WaitUntil([&] {
        return StoredColumn("8951", "order_status") == "M" &&
               StoredColumn("8951", "print_done") == "1" &&
               world.platform.RequestsAbout(FakePlatform::kOrderCheckPath, "8951") > 0;
    })) << folder.ReadLog().substr(logStart);
    EXPECT_FALSE(LogOfThisRunHas(std::string(kAlertLine) + "8951"));
    EXPECT_FALSE(LogOfThisRunHas("PRINT AGAIN"));
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "8951"), 1u);
    EXPECT_EQ(world.printer.Times("No: B8951"), printed) << "a second ticket";
    ExpectRecovered({"8951"});
}

// ---- Delivery submits: written down before they go out ----

// Killed while the relay held a submit it had taken: the delivery row already says that a
// request went to the relay and that its outcome is not known, and the next start keeps it so
// (the relay knows the delivery by a code of its own, so nobody asks it; staff settle it in the
// call dialog). No second request goes out.
TEST_F(CrashRecoveryTest, KilledAfterTheRelayTookASubmit) {
    world.AddOrder("8501", "B8501", "3");
    world.relay.OnService("ORDER_SUBMIT",
                          [](const FakeRelay::Envelope&) { return FakeReply::Hang(); });
    {
        auto staff = StartCallingStaff(LoopbackWorld::kAgencyName);
        ASSERT_TRUE(WaitUntil([&] { return !world.relay.Envelopes("ORDER_SUBMIT").empty(); }))
            << folder.ReadLog();
        ASSERT_TRUE(staff->Running());
    }
    const std::string agencyCode =
        std::string(LoopbackWorld::kAgencyName) + LoopbackWorld::kAgencyNick;
    EXPECT_EQ(DeliveryColumn("8501", "dlvy_status"), "P");
    EXPECT_EQ(DeliveryColumn("8501", "agc_code"), agencyCode);
    EXPECT_FALSE(DeliveryColumn("8501", "dlvy_code").empty());

    auto plus = StartPlus();
    ASSERT_TRUE(WaitUntil([&] { return LogOfThisRunHas("Zentoba Plus initializing complete"); }))
        << folder.ReadLog();
    ExpectRecovered({"8501"});
    EXPECT_EQ(DeliveryColumn("8501", "dlvy_status"), "P");
    EXPECT_EQ(world.relay.Envelopes("ORDER_SUBMIT").size(), 1u);
}

// The same at an agency that knows the delivery by the code the program sent (Beyond): the
// next start's status pass asks it and takes its state; a delivery the agency never got is put
// back as it was before the request.
TEST_F(CrashRecoveryTest, KilledAfterTheAgencyTookASubmitTheStatusPassSettlesIt) {
    world.LinkFamilyAgencies();
    const LoopbackWorld::LinkedAgency& beyond = LoopbackWorld::kBeyondAgency;
    // The vendor takes the first order and holds its answer; the second never arrives.
    std::atomic<bool> keep{true};
    world.beyond.OnMethod("API_DVRY_ORDER_ADD", [&](const FakeBeyond::Request& r) {
        if (keep.exchange(false)) world.beyond.DefaultAnswer(r);
        return FakeReply::Hang();
    });
    const struct {
        const char* odIdx;
        int rows;
    } calls[] = {{"8601", 1}, {"8602", 2}};
    for (const auto& call : calls) {
        world.AddOrder(call.odIdx, std::string("B") + call.odIdx, "3");
        const std::size_t before = world.beyond.Requests("API_DVRY_ORDER_ADD").size();
        auto staff = StartCallingStaff(beyond.name, call.rows);
        ASSERT_TRUE(WaitUntil([&] {
            return world.beyond.Requests("API_DVRY_ORDER_ADD").size() > before;
        })) << folder.ReadLog();
        ASSERT_TRUE(staff->Running());
        staff->Kill();
        EXPECT_EQ(DeliveryColumn(call.odIdx, "dlvy_status"), "P") << call.odIdx;
        // What the agency will answer from now on for the delivery it holds.
        if (std::string(call.odIdx) == "8601")
            world.beyond.SetDeliveryState(DeliveryColumn("8601", "dlvy_code"), "배정");
    }
    const std::string sent = DeliveryColumn("8601", "dlvy_code");
    ASSERT_EQ(world.beyond.Requests("API_DVRY_ORDER_ADD")[0].Member("PosOrderCode"), sent);

    auto plus = StartPlus();
    EXPECT_TRUE(WaitUntil([&] { return DeliveryColumn("8601", "dlvy_status") == "2"; }))
        << folder.ReadLog();
    EXPECT_EQ(DeliveryColumn("8601", "dlvy_code"), sent);
    EXPECT_TRUE(WaitUntil([&] { return DeliveryColumn("8602", "dlvy_status") == "0"; }))
        << folder.ReadLog();
    EXPECT_EQ(DeliveryColumn("8602", "agc_code"), "");
    EXPECT_EQ(world.beyond.Requests("API_DVRY_ORDER_ADD").size(), 2u);
    ExpectRecovered({"8601", "8602"});
}

// The relay refuses the submit: the order's row is as it was, its address included, and the
// call dialog offers the request again.
TEST_F(CrashRecoveryTest, ARefusedSubmitLeavesTheRowAsItWas) {
    world.AddOrder("8701", "B8701", "3");
    world.relay.OnService("ORDER_SUBMIT", [](const FakeRelay::Envelope& e) {
        return FakeRelay::Reply(e, "2001", "INVALID_ADDRESS", Json::Value());
    });
    {
        // Stored, geocoded by the call's opening, not yet called: the row to compare with.
        auto staff = StartCallingStaff(LoopbackWorld::kAgencyName);
        ASSERT_TRUE(WaitUntil([&] { return LogOfThisRunHas("DeliverySubmit fail.[2001]"); }))
            << folder.ReadLog();
        // The client's line comes before the dispatcher puts the row back: the row was written
        // down as pending before the request went out, so "0" now is the put-back.
        EXPECT_TRUE(WaitUntil([&] { return DeliveryColumn("8701", "dlvy_status") == "0"; }))
            << DeliveryColumn("8701", "dlvy_status");
        ASSERT_TRUE(staff->Running());
    }
    EXPECT_EQ(world.relay.Envelopes("ORDER_SUBMIT").size(), 1u);
    EXPECT_EQ(DeliveryColumn("8701", "dlvy_status"), "0");
    EXPECT_EQ(DeliveryColumn("8701", "agc_code"), "");
    EXPECT_EQ(DeliveryColumn("8701", "dlvy_code"), "");
    EXPECT_EQ(DeliveryColumn("8701", "dlvy_submit_datetime"), "");
    EXPECT_EQ(DeliveryColumn("8701", "jibun_addr3"), "역삼동");
    EXPECT_FALSE(DeliveryColumn("8701", "road_addr").empty());
    EXPECT_FALSE(DeliveryColumn("8701", "cust_phone").empty());
}

// ---- A delivery, and the address a request carries, across kills ----

// The Kakao search's document of a place: the order's own (A, where the platform put it) or the
// one staff check (B).
std::string PlaceDocument(bool other) {
    const char* region3 = other ? "삼성동" : "역삼동";
    const char* number = other ? "159" : "823";
    const char* road = other ? "봉은사로" : "테헤란로";
    const char* building = other ? "524" : "152";
    const char* x = other ? "127.0590" : "127.0364";
    const char* y = other ? "37.5110" : "37.5006";
    return std::string(R"({"documents":[{"address":{"region_1depth_name":"서울",)") +
           R"("region_2depth_name":"강남구","region_3depth_name":")" + region3 +
           R"(","mountain_yn":"N","main_address_no":")" + number +
           R"(","sub_address_no":"","x":")" + x + R"(","y":")" + y +
           R"("},"road_address":{"road_name":")" + road + R"(","main_building_no":")" + building +
           R"(","sub_building_no":"","building_name":""}}],"meta":{"total_count":1}})";
}

// The orders of this group are accepted elsewhere ("3") and called from the in-progress list by
// staff in a process of their own (CrashRecoveryStaff.WorksTheCallDialog), who write down what
// they did and saw. The address search answers each address with its own place, and QV.mdb may
// be held by the test (a write on it gives up after 1.5 s).
class DeliveryCrashTest : public HeldStoreCrashTest {
  protected:
    void SetUp() override {
        HeldStoreCrashTest::SetUp();
        world.platform.ListOnlyAskedStatus(false);
        folder.SetSetting("database", "connection",
                          "DRIVER={SQLite3};Database=%s;Timeout=1500;NoCreat=1;");
        world.kakao.SetDefault([](const RecordedRequest& request) {
            const std::string asked = request.Query("query");
            const bool other = asked.find("봉은사로") != std::string::npos ||
                               asked.find("삼성동") != std::string::npos;
            return FakeReply::Json(PlaceDocument(other));
        });
    }
    // Staff at the program's window: the newest order taken up, 주문배달, the relay agency, and
    // in the call dialog `steps` (CrashRecoveryStaff.WorksTheCallDialog), one after the other.
    std::unique_ptr<PlusProcess> StartDialogStaff(const std::string& steps) {
        std::filesystem::remove(ReportFile());
        return StartStaff("WorksTheCallDialog",
                          {"ZENTOBA_CRASH_STAFF=dialog", "ZENTOBA_CRASH_STEPS=" + steps,
                           "ZENTOBA_CRASH_REPORT=" + ReportFile()});
    }
    // Zentoba Plus's window with nobody at it, in a process of its own
    // (CrashRecoveryStaff.FollowsTheDeliveries, `environment` besides); each of its status
    // passes is written down ("pass").
    std::unique_ptr<PlusProcess> StartFollowing(std::vector<std::string> environment) {
        std::filesystem::remove(ReportFile());
        environment.push_back("ZENTOBA_CRASH_STAFF=status");
        environment.push_back("ZENTOBA_CRASH_REPORT=" + ReportFile());
        return StartStaff("FollowsTheDeliveries", environment);
    }
    std::string ReportFile() const { return folder.Path() + "/staff.report"; }
    // What the staff wrote down, one line each.
    std::vector<std::string> Report() const {
        std::vector<std::string> lines;
        std::ifstream in(ReportFile());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool Reported(const std::string& line) const {
        const std::vector<std::string> lines = Report();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // A column of the order's newest delivery row, decrypted ("<text>" when it does not).
    std::string ClearColumn(const std::string& odIdx, const std::string& column) const {
        const std::string stored = DeliveryColumn(odIdx, column);
        std::string text;
        return DecryptText(stored, text) == 0 ? text : "<" + stored + ">";
    }
    // The row holds the address whole: A (the order's own) or B (the one staff checked, with the
    // detail "2층 안쪽").
    void ExpectRowAddress(const std::string& odIdx, bool other) const {
        EXPECT_EQ(DeliveryColumn(odIdx, "jibun_addr3"), other ? "삼성동" : "역삼동");
        EXPECT_EQ(ClearColumn(odIdx, "jibun_addr_num"), other ? "159" : "823");
        EXPECT_EQ(ClearColumn(odIdx, "road_addr"), other ? "봉은사로" : "테헤란로");
        EXPECT_EQ(ClearColumn(odIdx, "road_addr_num"), other ? "524" : "152");
        EXPECT_EQ(ClearColumn(odIdx, "addr_detail"), other ? "2층 안쪽" : "101동 1203호");
        EXPECT_EQ(ClearColumn(odIdx, "gps_lat"), other ? "37.5110" : "37.5006");
        EXPECT_EQ(ClearColumn(odIdx, "gps_lan"), other ? "127.0590" : "127.0364");
    }
    // What the call dialog showed at its opening, as staff wrote it down.
    static std::string Shown(bool other) {
        return other ? "shown 서울 강남구 삼성동 159| 서울 강남구 봉은사로 524| 2층 안쪽"
                     : "shown 서울 강남구 역삼동 823| 서울 강남구 테헤란로 152| 101동 1203호";
    }
    // The relay was sent the address whole.
    static void ExpectSent(const FakeRelay::Envelope& e, bool other) {
        EXPECT_EQ(e.Member("old_addr"),
                  other ? "서울 강남구 삼성동 159" : "서울 강남구 역삼동 823");
        EXPECT_EQ(e.Member("new_addr"),
                  other ? "서울 강남구 봉은사로 524" : "서울 강남구 테헤란로 152");
        EXPECT_EQ(e.Member("addr_detail"), other ? "2층 안쪽" : "101동 1203호");
        EXPECT_EQ(e.Member("gps_lat"), other ? "37.5110" : "37.5006");
        EXPECT_EQ(e.Member("gps_lon"), other ? "127.0590" : "127.0364");
    }
    // The relay takes every request of the service (a submit unless named) and holds its answer
    // until the returned gate opens.
    std::shared_ptr<std::atomic<bool>> HoldRelayAnswers(const char* service = "ORDER_SUBMIT") {
        auto gate = std::make_shared<std::atomic<bool>>(false);
        world.relay.HoldAnswers(service, gate);
        return gate;
    }
    // Staff call the relay's rider for the order, which the relay takes: its row holds "1".
    void CallTheRelaysRider(const std::string& odIdx) {
        auto staff = StartDialogStaff("submit,settle");
        ASSERT_TRUE(WaitUntil([&] { return Reported("settled"); })) << folder.ReadLog();
        ASSERT_TRUE(WaitUntil([&] { return DeliveryColumn(odIdx, "dlvy_status") == "1"; }));
    }
    // The address texts of the row: B's composed, or A's as the platform sent them.
    void ExpectRowTexts(const std::string& odIdx, bool other) const {
        EXPECT_EQ(DeliveryColumn(odIdx, "get_zentoba_addr").find("삼성동") != std::string::npos,
                  other)
            << DeliveryColumn(odIdx, "get_zentoba_addr");
    }
    // The journal holds the order with the relay's answer, its delivery still to be written.
    bool JournalHoldsTheAnswer(const std::string& odIdx) const {
        for (const OrderRecord& order : JournalOf(world.UserFile("unstored_orders.journal")))
            if (order.app_order_id == odIdx)
                return order.delivery.dlvy_status == "1" &&
                       order.delivery.dlvy_code.str().starts_with("RLY");
        return false;
    }
    std::string RelayCode() const {
        const auto submits = world.relay.Envelopes("ORDER_SUBMIT");
        return submits.empty() ? "<none>" : "RLY" + submits[0].traceNo;
    }
    // The next start, after one refused submit: the call shows the order's own address, offers
    // 배달요청, and the relay, which takes it now, is sent that address whole. `staff`: the
    // start's process, which goes on.
    void ExpectTheNextRequestSendsTheOrdersAddress(std::unique_ptr<PlusProcess>& staff) {
        world.relay.OnService("ORDER_SUBMIT", {});
        staff = StartDialogStaff("submit");
        ASSERT_TRUE(WaitUntil([&] { return world.relay.Envelopes("ORDER_SUBMIT").size() == 2; }))
            << folder.ReadLog().substr(logStart);
        EXPECT_TRUE(Reported(Shown(false))) << testing::PrintToString(Report());
        ExpectSent(world.relay.Envelopes("ORDER_SUBMIT")[1], false);
    }
    // Staff at the program's window (CrashRecoveryStaff.HandsTheOrderToAnAgencysOwnProgram,
    // `environment` besides) hand the order over to `agency`'s own program (linked "P2P"), with
    // `steps`; no agency: they only look.
    std::unique_ptr<PlusProcess> StartHandOverStaff(
        const std::string& steps, std::vector<std::string> environment = {},
        const std::string& agency = LoopbackWorld::kMoacallAgency.name) {
        std::filesystem::remove(ReportFile());
        environment.push_back("ZENTOBA_CRASH_STAFF=handover");
        environment.push_back("ZENTOBA_CRASH_AGENCY=" + agency);
        environment.push_back("ZENTOBA_CRASH_STEPS=" + steps);
        environment.push_back("ZENTOBA_CRASH_REPORT=" + ReportFile());
        environment.push_back("ZENTOBA_CRASH_QV=" + world.UserFile("QV.mdb"));
        return StartStaff("HandsTheOrderToAnAgencysOwnProgram", environment);
    }
    // The journal holds the order handed over, with its completion time.
    bool JournalHoldsTheHandOver(const std::string& odIdx) const {
        for (const OrderRecord& order : JournalOf(world.UserFile("unstored_orders.journal")))
            if (order.app_order_id == odIdx)
                return order.delivery.dlvy_status == "9" &&
                       !order.delivery.dlvy_cplt_datetime.empty();
        return false;
    }
    // The start after a hand-over killed before its row was written (the row still "0"): the
    // call offers no 배달요청, the row takes "9" with its time, and nothing goes to the relay.
    // `staff`: the start's process, which goes on.
    void ExpectTheNextStartKeepsTheHandOver(const std::string& odIdx,
                                            std::unique_ptr<PlusProcess>& staff) {
        EXPECT_EQ(DeliveryColumn(odIdx, "dlvy_status"), "0");
        folder.SetSetting("database", "connection",
                          "DRIVER={SQLite3};Database=%s;Timeout=1500;NoCreat=1;");
        staff = StartDialogStaff("offers");
        ASSERT_TRUE(WaitUntil([&] { return Report().size() >= 2; }))
            << folder.ReadLog().substr(logStart);
        EXPECT_EQ(Report().back(), "offers") << testing::PrintToString(Report());
        EXPECT_TRUE(WaitUntil([&] { return DeliveryColumn(odIdx, "dlvy_status") == "9"; }))
            << folder.ReadLog().substr(logStart);
        EXPECT_FALSE(DeliveryColumn(odIdx, "dlvy_cplt_datetime").empty());
        EXPECT_TRUE(world.relay.Envelopes("ORDER_SUBMIT").empty());
        ExpectRecovered({odIdx});
    }
    static inline const std::string kAgencyCode =
        std::string(LoopbackWorld::kAgencyName) + LoopbackWorld::kAgencyNick;
};

// The relay's answer to a submit held at a gate; QV.mdb taken, then the gate opened: the
// answer's write of the row fails on the held file, and the program is killed while the file is
// held. After the start the row holds "1" and the relay's code. (Earlier versions kept the row's
// "P" under the code the program made: the start's merge filled only what the row lacked.)
TEST_F(DeliveryCrashTest, AnAnswerWhoseRowWriteFailedIsStoredAfterAKill) {
    world.AddOrder("8741", "B8741", "3");
    auto answer = HoldRelayAnswers();
    {
        auto staff = StartDialogStaff("submit");
        ASSERT_TRUE(WaitUntil([&] { return world.relay.Envelopes("ORDER_SUBMIT").size() == 1; }))
            << folder.ReadLog();
        ASSERT_TRUE(WaitUntil([&] { return DeliveryColumn("8741", "dlvy_status") == "P"; }));
        Hold();
        answer->store(true);
        ASSERT_TRUE(WaitUntil([&] { return LogOfThisRunHas("Delivery submit update fail"); }))
            << folder.ReadLog().substr(logStart);
        ASSERT_TRUE(WaitUntil([&] { return JournalHoldsTheAnswer("8741"); }));
        ASSERT_TRUE(staff->Running());
    }
    LetGo();
    EXPECT_EQ(DeliveryColumn("8741", "dlvy_status"), "P");

    auto plus = StartPlus();
    EXPECT_TRUE(WaitUntil([&] { return DeliveryColumn("8741", "dlvy_status") == "1"; }))
        << folder.ReadLog().substr(logStart);
    EXPECT_EQ(DeliveryColumn("8741", "dlvy_code"), RelayCode());
    EXPECT_EQ(DeliveryColumn("8741", "agc_code"), kAgencyCode);
    ExpectRecovered({"8741"});
}

// 주소수정 to another place with a new detail, 주소확인, 배달요청 without 저장, and the kill while
// the relay holds its answer: the request was written down with the address it carries, so the
// row is "P" at that address whole, the next start shows it, and after 접수확인 a 배달수정 sends it
// whole. (Earlier versions made the address the order's only once the answer was handled: the
// start showed the old one, the row was "P" there, and 배달수정 sent the rider to the old place.)
TEST_F(DeliveryCrashTest, AKillWhileARequestWithACheckedAddressIsOutKeepsThatAddress) {
    world.AddOrder("8751", "B8751", "3");
    auto answer = HoldRelayAnswers();
    {
        auto staff = StartDialogStaff("check,submit");
        ASSERT_TRUE(WaitUntil([&] { return world.relay.Envelopes("ORDER_SUBMIT").size() == 1; }))
            << folder.ReadLog();
        ASSERT_TRUE(staff->Running());
    }
    answer->store(true);
    ExpectSent(world.relay.Envelopes("ORDER_SUBMIT")[0], true);
    EXPECT_EQ(DeliveryColumn("8751", "dlvy_status"), "P");
    ExpectRowAddress("8751", true);

    world.relay.OnService("ORDER_SUBMIT", {});
    auto staff = StartDialogStaff("keep,modify");
    ASSERT_TRUE(WaitUntil([&] { return Reported("modified"); })) << folder.ReadLog();
    EXPECT_TRUE(Reported(Shown(true))) << testing::PrintToString(Report());
    const auto changes = world.relay.Envelopes("ORDER_CHANGE");
    ASSERT_EQ(changes.size(), 1u);
    ExpectSent(changes[0], true);
    EXPECT_EQ(world.relay.Envelopes("ORDER_SUBMIT").size(), 1u);
    ExpectRowAddress("8751", true);
}

// The same with QV.mdb held from before the relay's answer to the kill: the journal holds the
// answer and the address; after the start the row holds "1", the relay's code and the address
// whole.
TEST_F(DeliveryCrashTest, AKillWithQvHeldAfterTheAnswerKeepsTheAnswerAndTheCheckedAddress) {
    world.AddOrder("8761", "B8761", "3");
    auto answer = HoldRelayAnswers();
    {
        auto staff = StartDialogStaff("check,submit");
        ASSERT_TRUE(WaitUntil([&] { return world.relay.Envelopes("ORDER_SUBMIT").size() == 1; }))
            << folder.ReadLog();
        Hold();
        answer->store(true);
        ASSERT_TRUE(WaitUntil([&] { return JournalHoldsTheAnswer("8761"); }))
            << folder.ReadLog().substr(logStart);
        ASSERT_TRUE(staff->Running());
    }
    LetGo();

    auto plus = StartPlus();
    EXPECT_TRUE(WaitUntil([&] { return DeliveryColumn("8761", "dlvy_status") == "1"; }))
        << folder.ReadLog().substr(logStart);
    EXPECT_EQ(DeliveryColumn("8761", "dlvy_code"), RelayCode());
    EXPECT_EQ(DeliveryColumn("8761", "agc_code"), kAgencyCode);
    ExpectRowAddress("8761", true);
    ExpectRecovered({"8761"});
}

// An address checked (주소확인 to another place, a new detail) but neither saved nor sent is not
// the order's: killed once the order store made a pass of the order after the check, the next
// start shows the order's own address, the row holds it, and 배달요청 sends it whole.
TEST_F(DeliveryCrashTest, AKillAfterACheckWithoutARequestLeavesTheOrdersAddress) {
    world.AddOrder("8771", "B8771", "3");
    {
        auto staff = StartDialogStaff("check,pass");
        ASSERT_TRUE(WaitUntil([&] { return Reported("passed"); })) << folder.ReadLog();
        ASSERT_TRUE(staff->Running());
    }
    ExpectRowAddress("8771", false);

    auto staff = StartDialogStaff("submit");
    ASSERT_TRUE(WaitUntil([&] { return world.relay.Envelopes("ORDER_SUBMIT").size() == 1; }))
        << folder.ReadLog();
    EXPECT_TRUE(Reported(Shown(false))) << testing::PrintToString(Report());
    ExpectSent(world.relay.Envelopes("ORDER_SUBMIT")[0], false);
    ASSERT_TRUE(WaitUntil([&] { return DeliveryColumn("8771", "dlvy_status") == "1"; }));
    ExpectRowAddress("8771", false);
}

// A rider the relay took ("1"); 주소수정 to another place with a new detail, 주소확인, 배달수정
// without 저장, and the kill while the relay holds its answer: the modify noted the address it
// carries before it went out, so the row holds it whole and "1", the next start shows it, and
// the next 배달수정 sends it whole. (Earlier versions made the address the order's only once the
// answer was handled: the start showed the old one, and 배달수정 sent the rider back there.)
TEST_F(DeliveryCrashTest, AKillWhileAModifyWithACheckedAddressIsOutKeepsThatAddress) {
    world.AddOrder("8791", "B8791", "3");
    CallTheRelaysRider("8791");
    auto answer = HoldRelayAnswers("ORDER_CHANGE");
    {
        auto staff = StartDialogStaff("check,change");
        ASSERT_TRUE(WaitUntil([&] { return world.relay.Envelopes("ORDER_CHANGE").size() == 1; }))
            << folder.ReadLog();
        ASSERT_TRUE(staff->Running());
    }
    answer->store(true);
    ExpectSent(world.relay.Envelopes("ORDER_CHANGE")[0], true);
    EXPECT_EQ(DeliveryColumn("8791", "dlvy_status"), "1");
    ExpectRowAddress("8791", true);
    ExpectRowTexts("8791", true);

    world.relay.OnService("ORDER_CHANGE", {});
    auto staff = StartDialogStaff("modify");
    ASSERT_TRUE(WaitUntil([&] { return Reported("modified"); })) << folder.ReadLog();
    EXPECT_TRUE(Reported(Shown(true))) << testing::PrintToString(Report());
    const auto changes = world.relay.Envelopes("ORDER_CHANGE");
    ASSERT_EQ(changes.size(), 2u);
    ExpectSent(changes[1], true);
    EXPECT_EQ(world.relay.Envelopes("ORDER_SUBMIT").size(), 1u);
    EXPECT_EQ(DeliveryColumn("8791", "dlvy_status"), "1");
    ExpectRowAddress("8791", true);
}

// A 배달수정 carrying a checked address that the relay refuses outright gives the order back the
// address it had, whole: killed before 닫기, the next start shows the order's own address, the
// order store writes it into the row, and the next 배달수정 sends it.
TEST_F(DeliveryCrashTest, ARefusedModifyWithACheckedAddressPutsTheOrdersAddressBack) {
    world.AddOrder("8801", "B8801", "3");
    CallTheRelaysRider("8801");
    world.relay.OnService("ORDER_CHANGE", [](const FakeRelay::Envelope& e) {
        return FakeRelay::Reply(e, "2001", "INVALID_ADDRESS", Json::Value());
    });
    {
        auto staff = StartDialogStaff("check,modify");
        ASSERT_TRUE(WaitUntil([&] { return Reported("modified"); })) << folder.ReadLog();
        ASSERT_TRUE(staff->Running());
    }
    ExpectSent(world.relay.Envelopes("ORDER_CHANGE")[0], true);

    world.relay.OnService("ORDER_CHANGE", {});
    {
        auto staff = StartDialogStaff("pass");
        ASSERT_TRUE(WaitUntil([&] { return Reported("passed"); })) << folder.ReadLog();
        EXPECT_TRUE(Reported(Shown(false))) << testing::PrintToString(Report());
        EXPECT_EQ(DeliveryColumn("8801", "dlvy_status"), "1");
        ExpectRowAddress("8801", false);
        ExpectRowTexts("8801", false);
    }
    auto staff = StartDialogStaff("modify");
    ASSERT_TRUE(WaitUntil([&] { return Reported("modified"); })) << folder.ReadLog();
    const auto changes = world.relay.Envelopes("ORDER_CHANGE");
    ASSERT_EQ(changes.size(), 2u);
    ExpectSent(changes[1], false);
}

// A request carrying a checked address that the relay refuses outright is put back, and so is
// the address: killed before 닫기, the next start shows the order's own address, the row holds
// it, and 배달요청 sends it.
TEST_F(DeliveryCrashTest, ARefusedRequestWithACheckedAddressPutsTheOrdersAddressBack) {
    world.AddOrder("8781", "B8781", "3");
    world.relay.OnService("ORDER_SUBMIT", [](const FakeRelay::Envelope& e) {
        return FakeRelay::Reply(e, "2001", "INVALID_ADDRESS", Json::Value());
    });
    {
        auto staff = StartDialogStaff("check,submit,settle");
        ASSERT_TRUE(WaitUntil([&] { return Reported("settled"); })) << folder.ReadLog();
        ASSERT_TRUE(WaitUntil([&] { return DeliveryColumn("8781", "dlvy_status") == "0"; }));
        ASSERT_TRUE(staff->Running());
    }
    ExpectSent(world.relay.Envelopes("ORDER_SUBMIT")[0], true);
    ExpectRowAddress("8781", false);

    world.relay.OnService("ORDER_SUBMIT", {});
    auto staff = StartDialogStaff("submit");
    ASSERT_TRUE(WaitUntil([&] { return world.relay.Envelopes("ORDER_SUBMIT").size() == 2; }))
        << folder.ReadLog();
    EXPECT_TRUE(Reported(Shown(false))) << testing::PrintToString(Report());
    ExpectSent(world.relay.Envelopes("ORDER_SUBMIT")[1], false);
}

// The detail's hand-over of an order to an agency's own program (모아콜, linked "P2P") while
// another connection holds QV.mdb, which the program waits for without end: the kill comes once
// the journal holds the hand-over, its row never written. The next start shows the order "9",
// offers no 배달요청 for it, and the order store writes "9" with the hand-over's time into its
// row. (Earlier versions wrote the hand-over into the journal unmarked: the start kept the row's
// "0", took only the completion time the row lacked, and offered 배달요청 again.)
TEST_F(DeliveryCrashTest, AHandOverKilledWhileItsRowWaitsForQvIsKeptAtTheNextStart) {
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=86400000;NoCreat=1;");
    world.AddOrder("8811", "B8811", "3");
    world.LinkAgency(LoopbackWorld::kMoacallAgency, "P2P");
    {
        auto staff = StartHandOverStaff("holdQv");
        ASSERT_TRUE(WaitUntil([&] { return Reported("held") && JournalHoldsTheHandOver("8811"); }))
            << folder.ReadLog().substr(logStart);
        ASSERT_TRUE(staff->Running());
    }
    std::unique_ptr<PlusProcess> staff;
    ExpectTheNextStartKeepsTheHandOver("8811", staff);
}

// The hand-over to an agency's own program (모아콜, linked "P2P") while another program holds
// QV.mdb, so that only the order journal can keep it, and while the journal's writes wait at the
// file (a slow disk): once the program has gone past the pick, staff have been told nothing and
// the journal lacks "9"; the writes let go, "P2P 요청을 보냈습니다." comes with the journal holding
// "9". A kill right at that box: the next start shows the call without 배달요청, and the row takes
// "9". (Earlier versions showed the box at once and left the journal to the order store's worker:
// told and killed, the order came back "0" with 배달요청 offered.)
TEST_F(DeliveryCrashTest, AHandOverIsToldOnlyOnceTheJournalHoldsItAndAKillAtTheBoxKeepsIt) {
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=86400000;NoCreat=1;");
    world.AddOrder("8831", "B8831", "3");
    world.LinkAgency(LoopbackWorld::kMoacallAgency, "P2P");
    const std::string release = folder.Path() + "/journal.release";
    const auto told = [this] {
        std::vector<std::string> lines;
        for (const std::string& line : Report())
            if (line.starts_with("told ")) lines.push_back(line);
        return lines;
    };
    {
        auto staff = StartHandOverStaff("holdQv", {"ZENTOBA_CRASH_RELEASE=" + release});
        ASSERT_TRUE(WaitUntil([&] {
            return Reported("journal held") &&
                   LogOfThisRunHas("order 8831 handed over to an agency's own program");
        })) << folder.ReadLog().substr(logStart);
        EXPECT_TRUE(told().empty()) << testing::PrintToString(Report());
        EXPECT_FALSE(JournalHoldsTheHandOver("8831"));
        std::ofstream(release) << "go\n";
        ASSERT_TRUE(WaitUntil([&] { return !told().empty(); }))
            << folder.ReadLog().substr(logStart);
        EXPECT_EQ(told(), std::vector<std::string>{"told P2P 요청을 보냈습니다.|journaled"});
        ASSERT_TRUE(staff->Running());
    }
    std::unique_ptr<PlusProcess> staff;
    ExpectTheNextStartKeepsTheHandOver("8831", staff);
}

// ---- A 생각대로 hand-off across kills and closes ----

// What the frame's ticket starts with: one on the line is one frame.
constexpr char kFrameText[] = "[생각대로 배달대행 접수]";
constexpr char kHandedOverBox[] = "P2P 요청을 보냈습니다.";
constexpr char kUnsureBox[] =
    "생각대로 접수 프로그램으로 보낸 주문이 전달되었는지 확인하지 못했습니다.";

// The orders of this group are accepted elsewhere ("3") and handed over to 생각대로's own
// program (linked "P2P"), whose frame goes to the store's receipt printer (COM9, the world's
// printer line) by staff in a process of their own
// (CrashRecoveryStaff.HandsTheOrderToAnAgencysOwnProgram), who write down what they did and saw.
class HandOffCrashTest : public DeliveryCrashTest {
  protected:
    void SetUp() override {
        DeliveryCrashTest::SetUp();
        world.LinkAgency(LoopbackWorld::kSaenggakdaeroAgency, "P2P");
    }
    std::unique_ptr<PlusProcess> StartHandOffStaff(const std::string& steps,
                                                   std::vector<std::string> environment = {}) {
        return StartHandOverStaff(steps, std::move(environment),
                                  LoopbackWorld::kSaenggakdaeroAgency.name);
    }
    // Staff who only look at the window (`steps` besides).
    std::unique_ptr<PlusProcess> StartLookingStaff(const std::string& steps = {}) {
        return StartHandOverStaff(steps, {}, "");
    }
    // Another program holds QV.mdb for the program's writes to wait on (for as long as it
    // holds it), or it is free.
    void WaitForAHeldQv(bool wait) {
        folder.SetSetting("database", "connection",
                          wait ? "DRIVER={SQLite3};Database=%s;Timeout=86400000;NoCreat=1;"
                               : "DRIVER={SQLite3};Database=%s;Timeout=1500;NoCreat=1;");
    }
    std::size_t Frames() const { return world.printer.Times(kFrameText); }
    // The journal's hand-off mark of the order; -1 when the journal does not hold it.
    int JournalMark(const std::string& odIdx) const {
        for (const OrderRecord& order : JournalOf(world.UserFile("unstored_orders.journal")))
            if (order.app_order_id == odIdx) return order.handoff_pending;
        return -1;
    }
    bool JournalHoldsTheMarkedHandOver(const std::string& odIdx) const {
        return JournalHoldsTheHandOver(odIdx) && JournalMark(odIdx) == kHandOffToGo;
    }
    // The journal or the row holds the order's "9".
    bool HandOverKept(const std::string& odIdx) const {
        return JournalHoldsTheHandOver(odIdx) || DeliveryColumn(odIdx, "dlvy_status") == "9";
    }
    // The boxes staff were shown whose text starts with `text`, as written down.
    std::vector<std::string> Told(const std::string& text) const {
        std::vector<std::string> lines;
        for (const std::string& line : Report())
            if (line.starts_with("told " + text)) lines.push_back(line);
        return lines;
    }
    bool ReportedStart(const std::string& start) const {
        const std::vector<std::string> lines = Report();
        return std::any_of(lines.begin(), lines.end(),
                           [&start](const std::string& line) { return line.starts_with(start); });
    }
    // How many print jobs were ahead of the frame as it was handed to the print thread (queued
    // or in progress); -1 when it was not.
    int JobsAheadOfTheFrame() const {
        constexpr char kLine[] = "handing off behind ";
        for (const std::string& line : Report())
            if (line.starts_with(kLine)) return std::atoi(line.c_str() + sizeof kLine - 1);
        return -1;
    }
    bool AskedAboutHandOffs() const {
        return LogOfThisRunHas("생각대로 hand-offs not known to have gone");
    }

    // The starts after a hand-off cut once the journal held its "9" and its mark, with QV.mdb
    // free: the first sends nothing and asks staff after its first paint, naming the order by
    // the number on its ticket; killed with the box unanswered. The second asks again; staff
    // answer, the list shows "P2P 요청" and the row "9", and 주문배달 → 생각대로 puts one frame
    // on the line, after which the journal holds no mark.
    void ExpectAskedAtEachStartUntilAnsweredAndSentOnceAgain(const std::string& odIdx) {
        WaitForAHeldQv(false);
        std::string first;
        {
            auto staff = StartLookingStaff("leaveNoticeOpen");
            ASSERT_TRUE(WaitUntil([&] { return !Told(kUnsureBox).empty(); }))
                << folder.ReadLog().substr(logStart);
            first = Told(kUnsureBox)[0];
            EXPECT_NE(first.find("\\n주문번호: B" + odIdx + "\\n"), std::string::npos) << first;
            EXPECT_EQ(Frames(), 0u);
            ASSERT_TRUE(staff->Running());
        }
        EXPECT_EQ(Frames(), 0u);
        EXPECT_GT(JournalMark(odIdx), 0);
        {
            auto staff = StartHandOffStaff("awaitNotice");
            ASSERT_TRUE(WaitUntil([&] { return !Told(kHandedOverBox).empty(); }))
                << folder.ReadLog().substr(logStart) << testing::PrintToString(Report());
            EXPECT_EQ(Told(kUnsureBox), std::vector<std::string>{first});
            EXPECT_TRUE(ReportedStart("list P2P 요청")) << testing::PrintToString(Report());
            EXPECT_TRUE(WaitUntil([&] { return Frames() == 1; })) << Frames();
            EXPECT_TRUE(WaitUntil([&] {
                return DeliveryColumn(odIdx, "dlvy_status") == "9" && JournalMark(odIdx) <= 0;
            })) << folder.ReadLog().substr(logStart);
            ASSERT_TRUE(staff->Running());
        }
        EXPECT_EQ(Frames(), 1u);
        ExpectRecovered({odIdx});
    }
    // A start with QV.mdb free: it sends nothing and asks nothing; the list shows the order's
    // delivery as `shown`, and its row takes `stored`.
    void ExpectNeitherSentNorAsked(const std::string& odIdx, const std::string& shown,
                                   const std::string& stored) {
        WaitForAHeldQv(false);
        const std::size_t frames = Frames();
        auto staff = StartLookingStaff();
        ASSERT_TRUE(WaitUntil([&] { return Reported("painted") && ReportedStart("list "); }))
            << folder.ReadLog().substr(logStart);
        EXPECT_FALSE(AskedAboutHandOffs()) << folder.ReadLog().substr(logStart);
        EXPECT_TRUE(Told(kUnsureBox).empty()) << testing::PrintToString(Report());
        EXPECT_TRUE(ReportedStart("list " + shown)) << testing::PrintToString(Report());
        EXPECT_TRUE(WaitUntil([&] { return DeliveryColumn(odIdx, "dlvy_status") == stored; }))
            << DeliveryColumn(odIdx, "dlvy_status");
        EXPECT_EQ(Frames(), frames);
        ExpectRecovered({odIdx});
    }
};

// Where a hand-off is cut once the journal holds its "9" with the mark, before the frame's last
// byte.
struct HandOffCut {
    enum Road {
        kKilledAtTheJournalsAnswer,  // SIGKILL as the frame is handed to the print thread
        kKilledBehindATicket,        // SIGKILL with the frame queued behind a ticket being written
        kClosedWhileItsWriteIsOut,   // SIGTERM while the hand-over's own journal write is out
    };
    const char* name;
    Road road;
    const char* steps;
    bool qvHeld;
    int run;
};

void PrintTo(const HandOffCut& cut, std::ostream* out) {
    *out << cut.name << " run " << cut.run;
}

std::vector<HandOffCut> EachRun(std::initializer_list<std::pair<HandOffCut, int>> cuts) {
    std::vector<HandOffCut> runs;
    for (const auto& [cut, count] : cuts)
        for (int run = 1; run <= count; ++run) {
            runs.push_back(cut);
            runs.back().run = run;
        }
    return runs;
}

class HandOffCutTest : public HandOffCrashTest, public ::testing::WithParamInterface<HandOffCut> {};

// A 생각대로 hand-over cut after the journal holds its "9" and its mark, before the frame's last
// byte: killed with QV.mdb held as the frame is handed to the print thread (the journal's answer
// in); killed with QV.mdb free while the frame waits behind a ticket (a reprint) that the
// printer, its line stopped, holds in its write; closed (SIGTERM) while the hand-over's own
// journal write is held, the journal holding the "9" from the order store's pass. Nothing of the
// frame reached the line. The next starts as ExpectAskedAtEachStartUntilAnsweredAndSentOnceAgain
// says. (Earlier versions kept nothing of the frame: the journal held the "9" alone, the next
// start showed "9" and said nothing, and the order never reached 생각대로.)
TEST_P(HandOffCutTest, IsAskedAboutAtEachStartUntilAnsweredAndSentOnceAgain) {
    const HandOffCut& cut = GetParam();
    const std::string odIdx = "8841";
    world.AddOrder(odIdx, "B" + odIdx, "3");
    WaitForAHeldQv(cut.qvHeld);
    if (cut.road == HandOffCut::kKilledBehindATicket) world.printer.Pause();
    {
        auto staff = StartHandOffStaff(cut.steps);
        switch (cut.road) {
            case HandOffCut::kKilledAtTheJournalsAnswer:
                ASSERT_TRUE(WaitUntil([&] { return !staff->Running(); }))
                    << folder.ReadLog().substr(logStart);
                EXPECT_EQ(JobsAheadOfTheFrame(), 0) << testing::PrintToString(Report());
                break;
            case HandOffCut::kKilledBehindATicket:
                // The tickets' first job (the order's own, printed as it came; then the
                // reprint's) has the port open and writes nothing; the frame waits behind them.
                ASSERT_TRUE(WaitUntil([&] {
                    return JobsAheadOfTheFrame() >= 2 && HandOverKept(odIdx) &&
                           staff->HoldsOpen(world.printer.Device());
                })) << folder.ReadLog().substr(logStart)
                    << testing::PrintToString(Report());
                EXPECT_TRUE(Reported("reprinted"));
                ASSERT_TRUE(staff->Running());
                staff->Kill();
                break;
            case HandOffCut::kClosedWhileItsWriteIsOut:
                ASSERT_TRUE(WaitUntil([&] {
                    return Reported("journal held") && HandOverKept(odIdx);
                })) << folder.ReadLog().substr(logStart);
                ASSERT_TRUE(staff->Running());
                ::kill(staff->Pid(), SIGTERM);
                EXPECT_TRUE(WaitUntil([&] { return LogOfThisRunHas("Stop all process."); }))
                    << folder.ReadLog().substr(logStart);
                EXPECT_TRUE(WaitUntil([&] { return !staff->Running(); })) << "no end";
                EXPECT_EQ(JobsAheadOfTheFrame(), -1) << testing::PrintToString(Report());
                EXPECT_TRUE(Told(kHandedOverBox).empty());
                break;
        }
    }
    world.printer.Resume();
    EXPECT_EQ(Frames(), 0u);
    EXPECT_TRUE(JournalHoldsTheMarkedHandOver(odIdx));
    ExpectAskedAtEachStartUntilAnsweredAndSentOnceAgain(odIdx);
}

INSTANTIATE_TEST_SUITE_P(
    , HandOffCutTest,
    ::testing::ValuesIn(EachRun({
        {{"QvHeldKilledAtTheJournalsAnswer", HandOffCut::kKilledAtTheJournalsAnswer,
          "holdQv,killAtHandOff", true, 0},
         3},
        {{"QvFreeKilledBehindATicket", HandOffCut::kKilledBehindATicket,
          "printerWaits,reprintFirst", false, 0},
         3},
        {{"ClosedWhileItsJournalWriteIsOut", HandOffCut::kClosedWhileItsWriteIsOut,
          "holdHandOverWrite", false, 0},
         2},
    })),
    [](const ::testing::TestParamInfo<HandOffCut>& info) {
        return std::string(info.param.name) + "_" + std::to_string(info.param.run);
    });

// Runs of a test, each a fresh kill and start.
class HandOffCrashRunTest : public HandOffCrashTest, public ::testing::WithParamInterface<int> {};

// A 생각대로 hand-over killed while every journal write is held (a slow disk), QV.mdb held, before
// the journal holds the "9": no frame went, and the start shows the order "0" (배달요청), sends
// nothing and asks nothing.
TEST_P(HandOffCrashRunTest, KilledBeforeTheJournalHoldsItsNineIsNeitherSentNorAsked) {
    const std::string odIdx = "8851";
    world.AddOrder(odIdx, "B" + odIdx, "3");
    WaitForAHeldQv(true);
    const std::string release = folder.Path() + "/journal.release";
    {
        auto staff = StartHandOffStaff("holdQv", {"ZENTOBA_CRASH_RELEASE=" + release});
        ASSERT_TRUE(WaitUntil([&] {
            return Reported("journal held") &&
                   LogOfThisRunHas("order " + odIdx + " handed over to an agency's own program");
        })) << folder.ReadLog().substr(logStart);
        EXPECT_FALSE(JournalHoldsTheHandOver(odIdx));
        ASSERT_TRUE(staff->Running());
    }
    EXPECT_EQ(Frames(), 0u);
    EXPECT_LE(JournalMark(odIdx), 0);
    ExpectNeitherSentNorAsked(odIdx, "배달요청", "0");
}

INSTANTIATE_TEST_SUITE_P(, HandOffCrashRunTest, ::testing::Range(1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Run" + std::to_string(info.param);
                         });

// What staff do after "P2P 요청을 보냈습니다." and how the program ends.
struct AfterTheBox {
    const char* name;
    const char* steps;
    bool sigterm;  // else SIGKILL 2 s after the box
};

void PrintTo(const AfterTheBox& after, std::ostream* out) {
    *out << after.name;
}

class HandOffAfterTheBoxTest : public HandOffCrashTest,
                               public ::testing::WithParamInterface<AfterTheBox> {};

// A 생각대로 hand-over whose frame is on the line and whose box was shown, then the program ended
// (with the detail left open, after a reprint from it, or with it closed): the journal holds no
// mark, and the next start sends nothing and asks nothing: one frame in all.
TEST_P(HandOffAfterTheBoxTest, LeavesOneFrameAndNothingToAsk) {
    const AfterTheBox& after = GetParam();
    const std::string odIdx = "8861";
    world.AddOrder(odIdx, "B" + odIdx, "3");
    {
        auto staff = StartHandOffStaff(after.steps);
        ASSERT_TRUE(WaitUntil([&] { return !Told(kHandedOverBox).empty(); }))
            << folder.ReadLog().substr(logStart);
        // QV.mdb free, the row may hold the "9" alone by then.
        EXPECT_EQ(Told(kHandedOverBox).size(), 1u) << testing::PrintToString(Report());
        // The frame's last byte was written before the box.
        EXPECT_TRUE(WaitUntil([&] { return Frames() == 1; })) << Frames();
        const std::string steps = after.steps;
        if (steps.find("reprintAfter") != std::string::npos) {
            ASSERT_TRUE(WaitUntil([&] {
                return Reported("reprinted") && world.printer.Times("B" + odIdx) > 0;
            })) << folder.ReadLog().substr(logStart);
        }
        if (steps.find("closeAfter") != std::string::npos) {
            ASSERT_TRUE(WaitUntil([&] { return Reported("closed"); }))
                << folder.ReadLog().substr(logStart);
        }
        ASSERT_TRUE(staff->Running());
        if (after.sigterm) {
            ::kill(staff->Pid(), SIGTERM);
            EXPECT_TRUE(WaitUntil([&] { return LogOfThisRunHas("Stop all process."); }))
                << folder.ReadLog().substr(logStart);
            EXPECT_TRUE(WaitUntil([&] { return !staff->Running(); })) << "no end";
        } else {
            // The scenario's own pause, not a wait for anything.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            ASSERT_TRUE(staff->Running());
        }
    }
    EXPECT_EQ(Frames(), 1u);
    EXPECT_LE(JournalMark(odIdx), 0);
    ExpectNeitherSentNorAsked(odIdx, "P2P 요청", "9");
    EXPECT_EQ(Frames(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    , HandOffAfterTheBoxTest,
    ::testing::Values(AfterTheBox{"Sigterm", "", true},
                      AfterTheBox{"KilledTwoSecondsAfter", "", false},
                      AfterTheBox{"SigtermAfterAReprint", "reprintAfter", true},
                      AfterTheBox{"KilledAfterAReprint", "reprintAfter", false},
                      AfterTheBox{"SigtermWithTheDetailClosed", "closeAfter", true},
                      AfterTheBox{"KilledWithTheDetailClosed", "closeAfter", false}),
    [](const ::testing::TestParamInfo<AfterTheBox>& info) { return std::string(info.param.name); });

// Runs of a 생각대로 hand-over killed (SIGKILL) the moment "P2P 요청을 보냈습니다." is shown: the
// frame is on the line, and the print job took the mark off and woke the journal, whose pass may
// not have written it yet. The mark on disk or not, nothing goes a second time: a start whose
// journal still holds the mark asks staff about the order (who find it in 생각대로's program),
// one whose journal lost it asks nothing; the order shows "9" either way. With
// ZENTOBA_MEASURE_KILL_AT_THE_BOX set, each run prints which it was (docs/reliability.md gives
// the share).
TEST_P(HandOffCrashRunTest, KilledAtTheBoxSendsNothingAgainAndAsksOnlyWhereTheMarkWasLeft) {
    const std::string odIdx = "8871";
    world.AddOrder(odIdx, "B" + odIdx, "3");
    {
        auto staff = StartHandOffStaff("killAtBox");
        ASSERT_TRUE(WaitUntil([&] { return !staff->Running(); }))
            << folder.ReadLog().substr(logStart);
        EXPECT_EQ(Told(kHandedOverBox).size(), 1u) << testing::PrintToString(Report());
    }
    // The frame's last byte was written before the box; the line's reader takes it in its turn.
    EXPECT_TRUE(WaitUntil([&] { return Frames() == 1; })) << Frames();
    const bool markLeft = JournalMark(odIdx) > 0;
    if (std::getenv("ZENTOBA_MEASURE_KILL_AT_THE_BOX"))
        std::printf("[ MEASURE  ] killed at the box: mark %s\n", markLeft ? "left" : "gone");
    if (!markLeft) {
        ExpectNeitherSentNorAsked(odIdx, "P2P 요청", "9");
    } else {
        WaitForAHeldQv(false);
        auto staff = StartLookingStaff("leaveNoticeOpen");
        ASSERT_TRUE(WaitUntil([&] { return !Told(kUnsureBox).empty(); }))
            << folder.ReadLog().substr(logStart);
        EXPECT_NE(Told(kUnsureBox)[0].find("\\n주문번호: B" + odIdx + "\\n"), std::string::npos)
            << Told(kUnsureBox)[0];
        EXPECT_TRUE(WaitUntil([&] { return DeliveryColumn(odIdx, "dlvy_status") == "9"; }))
            << DeliveryColumn(odIdx, "dlvy_status");
        ASSERT_TRUE(staff->Running());
    }
    EXPECT_EQ(Frames(), 1u);
}

// A journal the version before the hand-off's mark wrote, holding a 생각대로 "9" (here a real
// hand-over's killed as its frame was handed to the print thread, its entry written again
// without the mark, as that version wrote it): the start sends nothing and asks nothing, shows
// "P2P 요청" and stores the "9".
TEST_F(HandOffCrashTest, AJournalOfTheVersionBeforeTheMarkSendsAndAsksNothing) {
    const std::string odIdx = "8871";
    world.AddOrder(odIdx, "B" + odIdx, "3");
    WaitForAHeldQv(true);
    {
        auto staff = StartHandOffStaff("holdQv,killAtHandOff");
        ASSERT_TRUE(WaitUntil([&] { return !staff->Running(); }))
            << folder.ReadLog().substr(logStart);
    }
    ASSERT_TRUE(JournalHoldsTheMarkedHandOver(odIdx));
    const std::string path = world.UserFile("unstored_orders.journal");
    std::vector<OrderRecord> orders = JournalOf(path);
    std::vector<const OrderRecord*> entries;
    for (OrderRecord& order : orders) {
        order.handoff_pending = 0;
        entries.push_back(&order);
    }
    TempProgramFolder::WriteFile(path, OrderJournalText(entries));
    ASSERT_EQ(TempProgramFolder::ReadFile(path).find("handoff_pending"), std::string::npos);
    ASSERT_TRUE(JournalHoldsTheHandOver(odIdx));
    EXPECT_EQ(Frames(), 0u);
    ExpectNeitherSentNorAsked(odIdx, "P2P 요청", "9");
    EXPECT_EQ(Frames(), 0u);
}

// The relay's refusal of a request carrying a checked address.
FakeReply RefuseTheAddress(const FakeRelay::Envelope& e) {
    return FakeRelay::Reply(e, "2001", "INVALID_ADDRESS", Json::Value());
}

// 주소수정 to another place with a new detail, 주소확인, 배달요청 without 저장; the relay's refusal
// held at its gate, QV.mdb taken once the request's "P" row is written, the gate opened, and the
// kill once the log names the put-back that failed on the held file: the next start shows the
// order's own address whole and offers 배달요청, which sends it. (Earlier versions kept the
// request "P" and made the checked address the order's: the start showed it pending there.)
TEST_F(DeliveryCrashTest, AKillWhileTheRefusedRequestsPutBackWaitsForQvLeavesTheOrdersAddress) {
    world.AddOrder("8811", "B8811", "3");
    auto answer = std::make_shared<std::atomic<bool>>(false);
    world.relay.OnService("ORDER_SUBMIT", [answer](const FakeRelay::Envelope& e) {
        FakeReply refusal = RefuseTheAddress(e);
        refusal.HeldUntil(answer);
        return refusal;
    });
    {
        auto staff = StartDialogStaff("check,submit");
        ASSERT_TRUE(WaitUntil([&] {
            return world.relay.Envelopes("ORDER_SUBMIT").size() == 1 &&
                   DeliveryColumn("8811", "dlvy_status") == "P";
        })) << folder.ReadLog();
        Hold();
        answer->store(true);
        ASSERT_TRUE(WaitUntil([&] { return LogOfThisRunHas("Delivery submit restore fail"); }))
            << folder.ReadLog().substr(logStart);
        ASSERT_TRUE(staff->Running());
    }
    LetGo();
    ExpectSent(world.relay.Envelopes("ORDER_SUBMIT")[0], true);
    EXPECT_EQ(DeliveryColumn("8811", "dlvy_status"), "P");

    std::unique_ptr<PlusProcess> staff;
    ExpectTheNextRequestSendsTheOrdersAddress(staff);
}

// The relay refuses a request carrying a checked address outright; the order store's update
// passes are held (so the journal keeps what they would take out of it), and the program ends
// itself (SIGKILL) as soon as the put-back's row statement went through, before anything else:
// the journal was written with the put-back before the statement, so the next start shows the
// order's own address whole and "0", the row holds it, and 배달요청 sends it. (Earlier versions
// left the journal to the store's next pass: it still held the checked address, and the start's
// merge made it the order's again.)
TEST_F(DeliveryCrashTest, AKillRightAfterTheRefusedRequestsPutBackRowLeavesTheOrdersAddress) {
    world.AddOrder("8821", "B8821", "3");
    world.relay.OnService("ORDER_SUBMIT", RefuseTheAddress);
    {
        auto staff = StartDialogStaff("check,hold,killAtPutBack,submit");
        ASSERT_TRUE(WaitUntil([&] { return !staff->Running(); }))
            << folder.ReadLog().substr(logStart);
    }
    EXPECT_TRUE(Reported("armed")) << testing::PrintToString(Report());
    ASSERT_EQ(world.relay.Envelopes("ORDER_SUBMIT").size(), 1u);
    ExpectSent(world.relay.Envelopes("ORDER_SUBMIT")[0], true);
    EXPECT_EQ(DeliveryColumn("8821", "dlvy_status"), "0");

    std::unique_ptr<PlusProcess> staff;
    ExpectTheNextRequestSendsTheOrdersAddress(staff);
    ASSERT_TRUE(WaitUntil([&] { return DeliveryColumn("8821", "dlvy_status") == "1"; }))
        << DeliveryColumn("8821", "dlvy_status") << folder.ReadLog().substr(logStart);
    ExpectRowAddress("8821", false);
}

// ---- A refused request with a row of its own, its put-back cut short ----

// A rider of the relay called for the order and cancelled ("5"); then 주소수정 to another place
// with a new detail, 주소확인, 배달요청 without 저장: the request gets a delivery row of its own
// beside the cancelled one ("P" at the checked address B), and the relay refuses it ("[2001]
// INVALID_ADDRESS"), its answer held at a gate until the test opens it. The put-back deletes that
// row and gives the order back its own address A, unless a kill or a held QV.mdb cuts it short.
// Whatever the cut, every delivery row of the order ends with one address whole (the request's
// row A; the cancelled one A, or B where it held it), the call shows A for the request, and what
// staff send after it is A whole. (Earlier versions noted A on the cancelled record alone, the
// order store wrote part of an address into every row of the order and the rest into one, and a
// held put-back left the open order A's parts under B's texts: the request's row held a mix,
// which the call showed and the relay was sent.)
class RefusedRequestBesideACancelledDeliveryTest : public DeliveryCrashTest {
  protected:
    using Address = std::vector<std::string>;

    // The order's delivery rows, oldest first.
    std::vector<int> RowsOf(const std::string& odIdx) const {
        Database db;
        std::vector<int> rows;
        if (db.Open(world.UserFile("QV.mdb")) != 0) return rows;
        db.Query(
            "SELECT d.dlvy_id FROM s_delivery AS d JOIN s_order AS o ON o.order_id = d.order_id "
            "WHERE o.app_order_id = ? ORDER BY d.dlvy_id",
            {odIdx}, [&](const Row& row) { rows.push_back(row.Int("dlvy_id")); });
        return rows;
    }
    // Every column of a delivery row's address, the encrypted ones decrypted.
    Address RowAddress(int dlvyId) const {
        static constexpr std::pair<const char*, bool> kColumns[] = {
            {"jibun_addr1", false},  {"jibun_addr2", false},      {"jibun_addr3", false},
            {"jibun_addr4", true},   {"jibun_addr_num", true},    {"road_addr", true},
            {"road_addr_num", true}, {"addr_detail", true},       {"gps_lat", true},
            {"gps_lan", true},       {"get_zentoba_addr", false}, {"get_zentoba_road", false},
        };
        Address address;
        Database db;
        if (db.Open(world.UserFile("QV.mdb")) != 0) return address;
        db.Query("SELECT * FROM s_delivery WHERE dlvy_id = ?", {dlvyId}, [&](const Row& row) {
            for (const auto& [column, encrypted] : kColumns) {
                std::string text = row[column];
                if (encrypted && !text.empty() && DecryptText(row[column], text) != 0)
                    text = "<undecrypted>";
                address.push_back(text);
            }
        });
        return address;
    }
    std::string RowStatus(int dlvyId) const {
        Database db;
        std::string status = "<no row>";
        if (db.Open(world.UserFile("QV.mdb")) != 0) return status;
        db.Query("SELECT dlvy_status FROM s_delivery WHERE dlvy_id = ?", {dlvyId},
                 [&](const Row& row) { status = row["dlvy_status"]; });
        return status;
    }
    // Every delivery row of the order holds one address whole: a request's row A, the cancelled
    // delivery's A or B.
    bool EveryRowWhole(const std::string& odIdx, std::string* found = nullptr) const {
        bool whole = true;
        for (const int row : RowsOf(odIdx)) {
            const Address held = RowAddress(row);
            const bool cancelled = RowStatus(row) == "5";
            if (found) *found += std::to_string(row) + ": " + testing::PrintToString(held) + "\n";
            whole = whole && (held == a || (cancelled && held == b));
        }
        return whole;
    }
    void ExpectEveryRowWhole(const std::string& odIdx) const {
        std::string found;
        EXPECT_TRUE(EveryRowWhole(odIdx, &found))
            << "A " << testing::PrintToString(a) << "\nB " << testing::PrintToString(b) << "\n"
            << found;
    }
    // Whether the journal holds the order, and what it says of its delivery.
    std::optional<OrderDeliveryPart> Journaled(const std::string& odIdx) const {
        for (const OrderRecord& order : JournalOf(world.UserFile("unstored_orders.journal")))
            if (order.app_order_id == odIdx) return order.delivery;
        return std::nullopt;
    }

    // The relay's rider called and cancelled: the order's only row holds "5" and A.
    void CalledAndCancelled(const std::string& odIdx) {
        world.AddOrder(odIdx, "B" + odIdx, "3");
        CallTheRelaysRider(odIdx);
        if (HasFatalFailure()) return;
        {
            auto staff = StartDialogStaff("cancel");
            ASSERT_TRUE(WaitUntil([&] { return Reported("cancelled"); })) << folder.ReadLog();
            ASSERT_TRUE(WaitUntil([&] { return DeliveryColumn(odIdx, "dlvy_status") == "5"; }));
            ASSERT_EQ(world.relay.Envelopes("ORDER_CANCEL").size(), 1u);
        }
        const std::vector<int> rows = RowsOf(odIdx);
        ASSERT_EQ(rows.size(), 1u);
        a = RowAddress(rows[0]);
        ASSERT_EQ(a[2], "역삼동") << testing::PrintToString(a);
    }
    // Staff check B and call the relay again, then `more` (steps after the order store's writes
    // of the open orders): the relay's refusal waits at the returned gate. Once the store wrote
    // what the request noted, B is the request's row as written down; the relay has it once its
    // submit has come.
    std::shared_ptr<std::atomic<bool>> RequestAtTheCheckedAddress(
        const std::string& odIdx, const std::string& more, std::unique_ptr<PlusProcess>& staff) {
        auto answer = std::make_shared<std::atomic<bool>>(false);
        world.relay.OnService("ORDER_SUBMIT", [answer](const FakeRelay::Envelope& e) {
            FakeReply refusal = RefuseTheAddress(e);
            refusal.HeldUntil(answer);
            return refusal;
        });
        const std::size_t before = world.relay.Envelopes("ORDER_SUBMIT").size();
        staff = StartDialogStaff("check,submit,stored," + more);
        EXPECT_TRUE(WaitUntil([&] { return Reported("stored"); }))
            << folder.ReadLog().substr(logStart);
        // The request is written down before it goes out, so the store may have written it
        // before the relay has it: the relay's newest submit until then is the first call's.
        const bool sent =
            WaitUntil([&] { return world.relay.Envelopes("ORDER_SUBMIT").size() == before + 1; });
        EXPECT_TRUE(sent) << folder.ReadLog().substr(logStart);
        const std::vector<int> rows = RowsOf(odIdx);
        EXPECT_EQ(rows.size(), 2u);
        if (rows.size() != 2) return answer;
        EXPECT_EQ(RowStatus(rows[1]), "P");
        b = RowAddress(rows[1]);
        EXPECT_EQ(b[2], "삼성동") << testing::PrintToString(b);
        // The write-down noted B as the order's: the store wrote it into the cancelled row too.
        EXPECT_EQ(RowAddress(rows[0]), b);
        if (sent) ExpectSent(world.relay.Envelopes("ORDER_SUBMIT")[before], true);
        return answer;
    }
    // The request refused, and its put-back's delete of the request's row cut by a kill before
    // its commit: another connection reads QV.mdb, so the commit waits for it (without end: the
    // run's wait for the file is made long), and the kill comes once the refusal is logged and
    // the rollback journal holds the delete. The run's update passes are held before, so
    // nothing else writes. The delete goes with the kill: the request's row is "P" at B.
    void KillInTheDeleteOfItsRow(const std::string& odIdx) {
        folder.SetSetting("database", "connection",
                          "DRIVER={SQLite3};Database=%s;Timeout=86400000;NoCreat=1;");
        {
            std::unique_ptr<PlusProcess> staff;
            auto answer = RequestAtTheCheckedAddress(odIdx, "hold", staff);
            ASSERT_FALSE(HasFailure());
            ASSERT_TRUE(WaitUntil([&] { return Reported("holding"); }));
            Database reader;
            ASSERT_EQ(reader.Open(world.UserFile("QV.mdb")), 0);
            reader.Execute("BEGIN");
            reader.Query("SELECT COUNT(*) AS n FROM s_delivery", {}, [](const Row&) {});
            const std::string journal = world.UserFile("QV.mdb") + "-journal";
            ASSERT_FALSE(std::filesystem::exists(journal));
            answer->store(true);
            ASSERT_TRUE(WaitUntil([&] {
                return LogOfThisRunHas("DeliverySubmit fail.[2001]") &&
                       std::filesystem::exists(journal);
            })) << folder.ReadLog().substr(logStart);
            ASSERT_TRUE(staff->Running());
            staff->Kill();
            reader.Execute("ROLLBACK");
        }
        folder.SetSetting("database", "connection",
                          "DRIVER={SQLite3};Database=%s;Timeout=1500;NoCreat=1;");
        const std::vector<int> rows = RowsOf(odIdx);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(RowStatus(rows[1]), "P");
        EXPECT_EQ(RowAddress(rows[1]), b);
    }
    // The request refused with QV.mdb taken by another program once the store wrote what the
    // request noted: the put-back's look-up waits for the file and gives up, and the open order
    // keeps the request pending (확인 필요), which staff take in (`more` after it). Returns, the
    // file still held, once the log names the put-back that failed and `until` holds.
    void RefusedWithQvHeldAtItsLookUp(const std::string& odIdx, const std::string& more,
                                      std::unique_ptr<PlusProcess>& staff,
                                      const std::function<bool()>& until) {
        auto answer = RequestAtTheCheckedAddress(odIdx, "settle" + more, staff);
        ASSERT_FALSE(HasFailure());
        Hold();
        answer->store(true);
        ASSERT_TRUE(WaitUntil([&] {
            return LogOfThisRunHas("Delivery submit restore fail") && until();
        })) << folder.ReadLog().substr(logStart);
    }
    // A start with staff at the call: the request shows A and is pending (확인 필요); `settle` is
    // 접수확인 then 배달수정 ("keep,modify") or 미접수 then 배달요청 ("clear,submit"), and what
    // the relay is sent is A whole. The rows are whole afterwards.
    void ExpectTheCallShowsAndSendsTheOrdersAddress(const std::string& odIdx,
                                                    const std::string& settle) {
        world.relay.OnService("ORDER_SUBMIT", {});
        const bool modify = settle == "keep,modify";
        const std::size_t sent =
            world.relay.Envelopes(modify ? "ORDER_CHANGE" : "ORDER_SUBMIT").size();
        auto staff = StartDialogStaff("offers," + settle);
        ASSERT_TRUE(WaitUntil([&] {
            return world.relay.Envelopes(modify ? "ORDER_CHANGE" : "ORDER_SUBMIT").size() ==
                   sent + 1;
        })) << folder.ReadLog().substr(logStart);
        const std::vector<std::string> report = Report();
        ASSERT_GE(report.size(), 2u);
        EXPECT_EQ(report[0], Shown(false));
        EXPECT_EQ(report[1], "offers keepPending clearPending");
        ExpectSent(world.relay.Envelopes(modify ? "ORDER_CHANGE" : "ORDER_SUBMIT").back(), false);
        EXPECT_TRUE(WaitUntil([&] { return EveryRowWhole(odIdx); }));
        ExpectEveryRowWhole(odIdx);
        ExpectRecovered({odIdx});
    }

    Address a, b;
};

// Killed right after the put-back's delete of the request's row, before its commit (another
// connection reads QV.mdb, so the commit waits; the kill comes once the rollback journal holds
// the delete); the update passes of the run held before, so nothing else writes. A first start
// with nobody at the window writes what the journal kept; a second start shows the request at A,
// and 접수확인 and 배달수정 send A.
TEST_F(RefusedRequestBesideACancelledDeliveryTest, AKillInTheDeleteOfItsRowThenTwoStarts) {
    ASSERT_NO_FATAL_FAILURE(CalledAndCancelled("8831"));
    ASSERT_NO_FATAL_FAILURE(KillInTheDeleteOfItsRow("8831"));
    {
        auto plus = StartPlus();
        ASSERT_TRUE(WaitUntil([&] {
            return LogOfThisRunHas("takes from the order journal: address") && !Journaled("8831") &&
                   EveryRowWhole("8831");
        })) << folder.ReadLog().substr(logStart);
    }
    ExpectEveryRowWhole("8831");
    ASSERT_NO_FATAL_FAILURE(ExpectTheCallShowsAndSendsTheOrdersAddress("8831", "keep,modify"));
}

// The same kill; the next start shows the request at A, and 미접수 and 배달요청 send A.
TEST_F(RefusedRequestBesideACancelledDeliveryTest, AKillInTheDeleteOfItsRowThenOneStart) {
    ASSERT_NO_FATAL_FAILURE(CalledAndCancelled("8832"));
    ASSERT_NO_FATAL_FAILURE(KillInTheDeleteOfItsRow("8832"));
    ASSERT_NO_FATAL_FAILURE(ExpectTheCallShowsAndSendsTheOrdersAddress("8832", "clear,submit"));
}

// QV.mdb taken by another program once the store wrote the checked address, then the relay's
// refusal: the put-back's look-up waits for the file and gives up, the open order keeps the
// request (확인 필요), and the kill comes once the journal holds it so. The next start shows the
// request at A, and 미접수 and 배달요청 send A.
TEST_F(RefusedRequestBesideACancelledDeliveryTest, AKillAfterItsLookUpFoundQvHeld) {
    ASSERT_NO_FATAL_FAILURE(CalledAndCancelled("8833"));
    {
        std::unique_ptr<PlusProcess> staff;
        ASSERT_NO_FATAL_FAILURE(RefusedWithQvHeldAtItsLookUp("8833", "", staff, [&] {
            const auto journaled = Journaled("8833");
            return journaled && journaled->dlvy_status == kDlvyStatusPending;
        }));
        EXPECT_EQ(Journaled("8833")->jibun_addr3, "역삼동");
        ASSERT_TRUE(staff->Running());
    }
    LetGo();
    ASSERT_NO_FATAL_FAILURE(ExpectTheCallShowsAndSendsTheOrdersAddress("8833", "clear,submit"));
}

// The same look-up with QV.mdb held, and no kill: the call shows the request pending at A; once
// the file is let go the order store writes the request's row and A into every row of the
// order. The next start shows the request at A, and 접수확인 and 배달수정 send A.
TEST_F(RefusedRequestBesideACancelledDeliveryTest, ALookUpThatFoundQvHeldIsFinishedByTheStore) {
    ASSERT_NO_FATAL_FAILURE(CalledAndCancelled("8834"));
    {
        std::unique_ptr<PlusProcess> staff;
        ASSERT_NO_FATAL_FAILURE(RefusedWithQvHeldAtItsLookUp("8834", ",await,pass", staff,
                                                             [&] { return Reported("settled"); }));
        LetGo();
        // Staff go on once the file is let go: a pass of the order store writes what the open
        // order holds, and the order leaves the journal.
        std::ofstream(ReportFile() + ".go") << "go\n";
        ASSERT_TRUE(WaitUntil([&] { return Reported("passed"); }))
            << folder.ReadLog().substr(logStart);
        ASSERT_TRUE(WaitUntil([&] { return !Journaled("8834") && EveryRowWhole("8834"); }))
            << folder.ReadLog().substr(logStart);
        ExpectEveryRowWhole("8834");
        EXPECT_EQ(RowStatus(RowsOf("8834").back()), "P");
        ASSERT_TRUE(staff->Running());
    }
    ASSERT_NO_FATAL_FAILURE(ExpectTheCallShowsAndSendsTheOrdersAddress("8834", "keep,modify"));
}

// ---- A delivery's report, sent once its state is kept ----

// What the relay tells of a delivery in `state`: its rider, and the fee of a completed one
// (3,000 + 500 won).
Json::Value RelayDeliveryState(const std::string& state) {
    const bool done = state == "4";
    Json::Value members(Json::objectValue);
    members["dlvy_state"] = state;
    members["rider_name"] = RiderSchedule::kRiderName;
    members["rider_phone"] = RiderSchedule::kRiderPhone;
    members["base_charge"] = done ? "3000" : "0";
    members["surcharge"] = done ? "500" : "0";
    members["paytype"] = "1";
    members["order_price"] = "18000";
    return members;
}

// How a delivery of the relay ends, and where a kill cuts its report.
struct ReportCut {
    const char* name;
    const char* state;  // "4" completed with its fee, "5" cancelled by the agency
    bool held;          // QV.mdb held by another program from the agency's answer on
    bool atReceipt;     // killed once the report server read the report; else just before it went
};

void PrintTo(const ReportCut& cut, std::ostream* out) {
    *out << cut.name;
}

// A rider of the relay called for the order (its row "1"); then a run with nobody at the window
// whose status pass the relay answers with the delivery completed (3,000 + 500 won) or cancelled
// by the agency, QV.mdb held by another program from that answer on, or free. The run is killed
// the moment the maker's report server has read the delivery's report, before it answers, or
// ends itself just before the report goes. The order journal's worker is held from the answer's
// row write on (a busy or slow worker), so the journal holds the state before the report only
// where the status pass wrote it itself (ZENTOBA_CRASH_WORKER_FREE=1 leaves the worker alone: the
// race as it runs, for measurements). Then one start, the file free: the row holds the state, and
// the report server has had the report once, or never where the kill came before it was sent;
// never twice. (Earlier versions, with QV.mdb held, sent the report while only the worker was to
// write the journal: the start found the row "1", asked the relay, and reported it again.)
class DeliveryReportCrashTest : public DeliveryCrashTest,
                                public ::testing::WithParamInterface<ReportCut> {
  protected:
    void SetUp() override {
        DeliveryCrashTest::SetUp();
        world.reports.Peer().Route("POST", "/rms_api.do", [this](const RecordedRequest&) {
            if (const pid_t pid = killAtReceipt.exchange(-1); pid > 0) ::kill(pid, SIGKILL);
            return FakeReply::Json(R"({"RES_CODE":"0000","RES_MSG":"SUCCESS"})");
        });
    }
    // From now on the relay answers every question about a delivery's state with `state`, once
    // the test has armed the run; the first answer after holdAtTheAnswer was set takes QV.mdb.
    void AnswerTheState(const std::string& state) {
        world.relay.OnService("ORDER_STATE", [this, state](const FakeRelay::Envelope& e) {
            WaitUntil([this] { return armed.load(); });
            if (holdAtTheAnswer.exchange(false)) Hold();
            Json::Value body = RelayDeliveryState(state);
            body["pos_store_code"] = e.Member("pos_store_code");
            body["dlvy_code"] = e.Member("dlvy_code");
            return FakeRelay::Reply(e, "0000", "SUCCESS", body);
        });
    }
    std::atomic<pid_t> killAtReceipt{-1};
    std::atomic<bool> holdAtTheAnswer{false};
    std::atomic<bool> armed{false};
};

TEST_P(DeliveryReportCrashTest, IsReportedOnceOrNeverAfterAKill) {
    const ReportCut& cut = GetParam();
    const std::string odIdx = "8861";
    world.AddOrder(odIdx, "B8861", "3");
    ASSERT_NO_FATAL_FAILURE(CallTheRelaysRider(odIdx));
    AnswerTheState(cut.state);
    std::vector<std::string> environment;
    if (!cut.atReceipt) environment.push_back("ZENTOBA_CRASH_KILL=beforeReport");
    if (!std::getenv("ZENTOBA_CRASH_WORKER_FREE"))
        environment.push_back("ZENTOBA_CRASH_WORKER=held");
    {
        auto staff = StartFollowing(environment);
        if (cut.atReceipt) killAtReceipt = staff->Pid();
        holdAtTheAnswer = cut.held;
        armed = true;
        ASSERT_TRUE(WaitUntil([&] { return !staff->Running(); }))
            << folder.ReadLog().substr(logStart);
    }
    killAtReceipt = -1;
    LetGo();
    EXPECT_EQ(world.reports.Reports().size(), cut.atReceipt ? 1u : 0u);
    // Held, the answer's row write gave up on the file.
    EXPECT_EQ(DeliveryColumn(odIdx, "dlvy_status"), cut.held ? "1" : cut.state);

    auto staff = StartFollowing({});
    ASSERT_TRUE(WaitUntil([&] {
        return Reported("pass") && DeliveryColumn(odIdx, "dlvy_status") == cut.state;
    })) << folder.ReadLog().substr(logStart);
    const std::vector<FakeReportServer::Report> reports = world.reports.Reports();
    EXPECT_EQ(reports.size(), cut.atReceipt ? 1u : 0u) << folder.ReadLog().substr(logStart);
    const bool done = std::string(cut.state) == "4";
    for (const FakeReportServer::Report& report : reports) {
        EXPECT_EQ(report.Body("TYPE"), "ZENTOBA");
        EXPECT_EQ(report.Body("NAME"), LoopbackWorld::kAgencyName);
        EXPECT_EQ(report.Body("STATUS"), done ? "1" : "0");
        EXPECT_EQ(report.Body("PRICE"), done ? "3500" : "0");
    }
    EXPECT_FALSE(
        DeliveryColumn(odIdx, done ? "dlvy_cplt_datetime" : "dlvy_cancel_datetime").empty());
    ExpectRecovered({odIdx});
}

INSTANTIATE_TEST_SUITE_P(
    EachCut, DeliveryReportCrashTest,
    ::testing::Values(ReportCut{"CompletedHeldKilledAtTheReceipt", "4", true, true},
                      ReportCut{"CancelledHeldKilledAtTheReceipt", "5", true, true},
                      ReportCut{"CompletedHeldKilledBeforeItWent", "4", true, false},
                      ReportCut{"CancelledHeldKilledBeforeItWent", "5", true, false},
                      ReportCut{"CompletedKilledAtTheReceipt", "4", false, true},
                      ReportCut{"CancelledKilledAtTheReceipt", "5", false, true},
                      ReportCut{"CompletedKilledBeforeItWent", "4", false, false},
                      ReportCut{"CancelledKilledBeforeItWent", "5", false, false}),
    [](const ::testing::TestParamInfo<ReportCut>& info) { return std::string(info.param.name); });

// ---- A finished order's delivery across a kill: the start rebuilds what the passes follow ----

// The orders of this group are accepted elsewhere ("3"), a rider called for each at the relay
// (its row "1"), and the platform cancels (or completes) the order: the order thread writes it
// "C" (or "E") and takes it out of the open orders, the map keeping its delivery, and the
// program is killed. The status passes of the runs before the start the test looks at get no
// answer from the relay (held until the kill): only that start's passes can store the relay's
// end, and what they ask about a finished order is what the start's rebuild of the followed
// deliveries (RebuildLeftDeliveries) read back from the rows.
class FinishedDeliveryCrashTest : public DeliveryCrashTest {
  protected:
    void TearDown() override {
        OpenTheGates();
        DeliveryCrashTest::TearDown();
    }
    // From now on the relay leaves every question about a delivery's state unanswered until the
    // gates open.
    void HoldStateAnswers() { world.relay.HoldAnswers("ORDER_STATE", stateAnswers); }
    // The held answers go (to processes killed meanwhile), and the relay answers the questions
    // about a delivery's state again: with the state it has for the delivery.
    void OpenTheGates() {
        stateAnswers->store(true);
        cancelAnswer->store(true);
        world.relay.OnService("ORDER_STATE", {});
    }
    // The platform finishes the order ("5" cancelled, "4" completed), and from now on it lists
    // only new orders, as the real one does: an order it finished is not listed again (a start
    // whose fetch found the finished order listed would take it up among the open orders, and
    // ask about its delivery as an open one's).
    void ThePlatformFinishes(const std::string& odIdx, const char* status) {
        world.platform.ListOnlyAskedStatus(true);
        world.platform.SetStatus(odIdx, status);
    }
    // The platform finishes the orders ("5" cancelled, "4" completed) while the program is down;
    // then a start (nobody at the window) whose order thread writes them finished at its first
    // look at the orders' states and takes them out of the open orders, and the kill.
    void TheOrdersFinishWhileDown(const std::vector<std::pair<std::string, const char*>>& orders) {
        std::string leaving;
        for (const auto& [odIdx, status] : orders) {
            ThePlatformFinishes(odIdx, status);
            leaving += (leaving.empty() ? "" : ",") + odIdx;
        }
        auto staff = StartFollowing({"ZENTOBA_CRASH_LEFT=" + leaving});
        for (const auto& [odIdx, status] : orders) {
            ASSERT_TRUE(WaitUntil([&] { return Reported("left " + odIdx); }))
                << folder.ReadLog().substr(logStart);
            EXPECT_EQ(StoredColumn(odIdx, "order_status"), std::string(status) == "5" ? "C" : "E")
                << odIdx;
        }
        ASSERT_TRUE(staff->Running());
    }
    // The passes of the window started last that have gone over the deliveries.
    std::size_t Passes() const {
        const std::vector<std::string> lines = Report();
        return std::count(lines.begin(), lines.end(), "pass");
    }
    // Back once `more` passes have ended after the ones written down now. A pass every 30 s:
    // the bound only guards against a hang.
    bool AfterPasses(std::size_t more) {
        const std::size_t until = Passes() + more;
        return WaitUntil([&] { return Passes() >= until; }, std::chrono::minutes(3));
    }
    std::size_t QuestionsAbout(const std::string& code) const {
        return world.relay.StateQuestionsAbout(code);
    }

    std::shared_ptr<std::atomic<bool>> stateAnswers = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> cancelAnswer = std::make_shared<std::atomic<bool>>(false);
    std::atomic<pid_t> killAtTheCancel{-1};
};

// Where the kill cuts a finished order's live delivery.
enum class LeftCut {
    AfterItLeft,            // the order left the open orders; nothing was sent for it
    AtTheCancelsReceipt,    // staff's 배달취소: the relay has the ORDER_CANCEL, its answer held
    WithTheCancelsRowHeld,  // the cancel answered, its row write refused by a held QV.mdb
};

struct LeftDeliveryKill {
    const char* name;
    const char* platformStatus;  // "5" the platform cancels the order, "4" completes it
    LeftCut cut;
    const char* end;  // what the relay names at the start: "4" delivered while the program was
                      // down, "5" the cancel it took
};

void PrintTo(const LeftDeliveryKill& row, std::ostream* out) {
    *out << row.name;
}

// The rider still live when the order left, and the kill:
// - after the order left (a start of its own, whose first look at the orders' states took the
//   platform's end); the relay completes the request while the program is down;
// - at the relay's receipt of the 배달취소 staff press in the call, open on the order from
//   before it left (the send gate lets it through against the delivery the map keeps), the
//   relay's answer held: the relay has cancelled, the program knows nothing of it;
// - once the cancel's answer was taken into the kept delivery, its row write refused by QV.mdb,
//   which the test holds from the relay's receipt on (the process ends itself as the write
//   fails, before the cancel's report).
// Then one start, QV.mdb free, nobody at the window: its rebuild follows the delivery (the one
// it logs), its first passes ask the relay about it, the row takes the relay's end with its time
// and the report server has it once (STATUS "1" for "4", "0" for "5"); two passes more ask
// nothing about it and report nothing. The relay gets no second cancel. (Earlier versions kept such
// a delivery in the memory of the run only: the start forgot it, the row stayed "1" and the end was
// never reported. A kill between a cancel's row write of "5" and its report leaves it never
// reported, the documented at-most-once: the start reads back only deliveries a pass still asks
// about.)
class LeftDeliveryKillTest : public FinishedDeliveryCrashTest,
                             public ::testing::WithParamInterface<LeftDeliveryKill> {};

TEST_P(LeftDeliveryKillTest, TheStartAsksStoresTheEndAndReportsItOnce) {
    const LeftDeliveryKill& row = GetParam();
    const std::string odIdx = "8881";
    const bool cancels = row.cut != LeftCut::AfterItLeft;
    const std::string letter = std::string(row.platformStatus) == "5" ? "C" : "E";
    world.AddOrder(odIdx, "B8881", "3");
    HoldStateAnswers();
    if (cancels)
        world.relay.HoldAnswers("ORDER_CANCEL", cancelAnswer,
                                [this, cut = row.cut](const FakeRelay::Envelope&) {
                                    if (cut == LeftCut::AtTheCancelsReceipt) {
                                        if (const pid_t pid = killAtTheCancel.exchange(-1); pid > 0)
                                            ::kill(pid, SIGKILL);
                                        return;
                                    }
                                    Hold();
                                    cancelAnswer->store(true);
                                });
    if (!cancels) {
        ASSERT_NO_FATAL_FAILURE(CallTheRelaysRider(odIdx));
        ASSERT_NO_FATAL_FAILURE(TheOrdersFinishWhileDown({{odIdx, row.platformStatus}}));
    } else {
        // The call stays open on the order while the platform cancels it and it leaves; the
        // order thread looks at the orders' states once a minute.
        auto staff = StartDialogStaff(row.cut == LeftCut::AtTheCancelsReceipt
                                          ? "submit,settle,left,cancel"
                                          : "submit,settle,left,killAtFailedWrite,cancel");
        killAtTheCancel = staff->Pid();
        ASSERT_TRUE(WaitUntil([&] { return Reported("settled"); })) << folder.ReadLog();
        ASSERT_TRUE(WaitUntil([&] { return DeliveryColumn(odIdx, "dlvy_status") == "1"; }));
        ThePlatformFinishes(odIdx, row.platformStatus);
        // QV.mdb is not read from here to the kill: the test may hold it.
        ASSERT_TRUE(WaitUntil([&] { return Reported("left"); }, std::chrono::minutes(4)))
            << folder.ReadLog().substr(logStart);
        ASSERT_TRUE(WaitUntil([&] { return !staff->Running(); }))
            << folder.ReadLog().substr(logStart);
        EXPECT_EQ(world.relay.Envelopes("ORDER_CANCEL").size(), 1u);
        // Ended before the cancel's answer was handled further than its row write.
        EXPECT_FALSE(LogOfThisRunHas("Delivery cancel update fail"));
    }
    killAtTheCancel = -1;
    LetGo();
    OpenTheGates();
    const std::string code = DeliveryColumn(odIdx, "dlvy_code");
    ASSERT_EQ(code, RelayCode());
    if (!cancels) world.relay.SetDeliveryState(code, RelayDeliveryState(row.end));
    // As the kill left them: the rider's row, no report.
    EXPECT_EQ(DeliveryColumn(odIdx, "dlvy_status"), "1");
    EXPECT_EQ(StoredColumn(odIdx, "order_status"), letter);
    EXPECT_TRUE(world.reports.Reports().empty());
    const std::size_t askedBefore = QuestionsAbout(code);

    auto staff = StartFollowing({});
    ASSERT_TRUE(WaitUntil([&] {
        return DeliveryColumn(odIdx, "dlvy_status") == row.end && !world.reports.Statuses().empty();
    })) << folder.ReadLog().substr(logStart);
    const std::size_t asked = QuestionsAbout(code);
    EXPECT_GE(asked, askedBefore + 1);
    ASSERT_TRUE(AfterPasses(2)) << folder.ReadLog().substr(logStart);
    EXPECT_TRUE(LogOfThisRunHas("the start follows 1 deliveries of finished orders"))
        << folder.ReadLog().substr(logStart);
    EXPECT_EQ(QuestionsAbout(code), asked) << "asked again once its end was stored";
    const bool done = std::string(row.end) == "4";
    EXPECT_EQ(world.reports.Statuses(), std::vector<std::string>{done ? "1" : "0"});
    if (done) {
        EXPECT_EQ(world.reports.Reports()[0].Body("PRICE"), "3500");
    }
    EXPECT_FALSE(
        DeliveryColumn(odIdx, done ? "dlvy_cplt_datetime" : "dlvy_cancel_datetime").empty());
    EXPECT_EQ(DeliveryColumn(odIdx, "dlvy_code"), code);
    EXPECT_EQ(StoredColumn(odIdx, "order_status"), letter);
    EXPECT_EQ(world.relay.Envelopes("ORDER_CANCEL").size(), cancels ? 1u : 0u);
    ExpectRecovered({odIdx});
}

INSTANTIATE_TEST_SUITE_P(EachCut, LeftDeliveryKillTest,
                         ::testing::Values(LeftDeliveryKill{"CancelledOrderDeliveredWhileDown", "5",
                                                            LeftCut::AfterItLeft, "4"},
                                           LeftDeliveryKill{"CompletedOrderDeliveredWhileDown", "4",
                                                            LeftCut::AfterItLeft, "4"},
                                           LeftDeliveryKill{"KilledAtTheRelaysReceiptOfTheCancel",
                                                            "5", LeftCut::AtTheCancelsReceipt, "5"},
                                           LeftDeliveryKill{"KilledWithTheCancelsRowWriteHeld", "5",
                                                            LeftCut::WithTheCancelsRowHeld, "5"}),
                         [](const ::testing::TestParamInfo<LeftDeliveryKill>& info) {
                             return std::string(info.param.name);
                         });

// What the start does not follow again, beside a delivery it does: three finished orders of
// the relay, each taken out of the open orders before the kill.
// - 8871: the rider called, then called off (배달취소: "5" with its cancel time, reported once),
//   then the order handed over to 모아콜's own program ("9" over the ended request, the relay's
//   codes and the cancel time kept), then completed by the platform;
// - 8872: the rider called, the order cancelled by the platform, the row then made one whose
//   rider was called three hours and ten minutes before the start (the follow's three hours
//   are over);
// - 8873: the rider called, the order cancelled by the platform: the start follows it.
// The start asks the relay about 8873 and about neither of the others (ORDER_STATE for their
// codes: none from the start on, over a whole pass after 8873 was asked), and their rows stay as
// they were. (A "9" asked about would have the relay name the ended request again: its cancel
// reported a second time, "5" written over the "9".)
TEST_F(FinishedDeliveryCrashTest, NeitherAHandOverAfterAnEndedRequestNorAnOldSubmitIsAskedAbout) {
    world.LinkAgency(LoopbackWorld::kMoacallAgency, "P2P");
    HoldStateAnswers();
    world.AddOrder("8871", "B8871", "3");
    {
        auto staff = StartDialogStaff("submit,settle,cancel");
        ASSERT_TRUE(WaitUntil([&] { return Reported("cancelled"); })) << folder.ReadLog();
        ASSERT_TRUE(WaitUntil([&] { return DeliveryColumn("8871", "dlvy_status") == "5"; }));
    }
    const std::string handedOver = DeliveryColumn("8871", "dlvy_code");
    {
        auto staff = StartHandOverStaff("");
        ASSERT_TRUE(WaitUntil([&] {
            return DeliveryColumn("8871", "dlvy_status") == "9" &&
                   !DeliveryColumn("8871", "dlvy_cplt_datetime").empty();
        })) << folder.ReadLog().substr(logStart);
        ASSERT_TRUE(staff->Running());
    }
    EXPECT_EQ(DeliveryColumn("8871", "dlvy_code"), handedOver);
    EXPECT_FALSE(DeliveryColumn("8871", "dlvy_cancel_datetime").empty());
    // Each newest order called in a run of its own, the ones before still open.
    world.AddOrder("8872", "B8872", "3");
    {
        auto staff = StartCallingStaff(LoopbackWorld::kAgencyName, 2);
        ASSERT_TRUE(WaitUntil([&] { return DeliveryColumn("8872", "dlvy_status") == "1"; }))
            << folder.ReadLog().substr(logStart);
    }
    world.AddOrder("8873", "B8873", "3");
    {
        auto staff = StartCallingStaff(LoopbackWorld::kAgencyName, 3);
        ASSERT_TRUE(WaitUntil([&] { return DeliveryColumn("8873", "dlvy_status") == "1"; }))
            << folder.ReadLog().substr(logStart);
    }
    ASSERT_NO_FATAL_FAILURE(
        TheOrdersFinishWhileDown({{"8871", "4"}, {"8872", "5"}, {"8873", "5"}}));
    const std::string old = DeliveryColumn("8872", "dlvy_code");
    const std::string followed = DeliveryColumn("8873", "dlvy_code");
    ASSERT_EQ(std::set<std::string>({handedOver, old, followed}).size(), 3u);
    {
        Database db;
        ASSERT_EQ(db.Open(world.UserFile("QV.mdb")), 0);
        db.Execute(
            "UPDATE s_delivery SET dlvy_submit_datetime = ? WHERE dlvy_code = ?",
            {dispatch::DateTimeSecondsAgo(dispatch::kForcedCompletionSeconds + 10 * 60), old});
    }
    OpenTheGates();
    const std::size_t askedOfTheHandOver = QuestionsAbout(handedOver);
    const std::size_t askedOfTheOld = QuestionsAbout(old);
    const std::size_t askedOfTheFollowed = QuestionsAbout(followed);

    auto staff = StartFollowing({});
    ASSERT_TRUE(WaitUntil([&] { return QuestionsAbout(followed) > askedOfTheFollowed; }))
        << folder.ReadLog().substr(logStart);
    // The pass that asked about 8873 asked about every delivery the start follows.
    ASSERT_TRUE(AfterPasses(1)) << folder.ReadLog().substr(logStart);
    EXPECT_TRUE(LogOfThisRunHas("the start follows 1 deliveries of finished orders"))
        << folder.ReadLog().substr(logStart);
    EXPECT_EQ(QuestionsAbout(handedOver), askedOfTheHandOver);
    EXPECT_EQ(QuestionsAbout(old), askedOfTheOld);
    EXPECT_EQ(DeliveryColumn("8871", "dlvy_status"), "9");
    EXPECT_EQ(DeliveryColumn("8872", "dlvy_status"), "1");
    EXPECT_EQ(DeliveryColumn("8873", "dlvy_status"), "1");
    EXPECT_EQ(world.reports.Statuses(), std::vector<std::string>{"0"}) << "8871's cancel, once";
    ExpectRecovered({"8871", "8872", "8873"});
}

// Kills at random moments, a new order before each start; at the end every order is stored
// once. Only with ZENTOBA_CRASH_KILLS=N.
TEST_F(CrashRecoveryTest, KilledAtRandomMoments) {
    const char* kills = std::getenv("ZENTOBA_CRASH_KILLS");
    if (!kills || std::atoi(kills) <= 0) GTEST_SKIP() << "set ZENTOBA_CRASH_KILLS=N to run";
    const char* seedText = std::getenv("ZENTOBA_CRASH_SEED");
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                                   : std::random_device()();
    std::cout << "ZENTOBA_CRASH_SEED=" << seed << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 draw(seed);
    std::uniform_int_distribution<int> moment(0, 6000);
    std::vector<std::string> orders;
    for (int round = 0; round < std::atoi(kills); ++round) {
        const std::string odIdx = std::to_string(8400 + round);
        world.AddOrder(odIdx, "B" + odIdx, round % 3 == 2 ? "3" : "1");
        orders.push_back(odIdx);
        auto plus = StartPlus();
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(draw)));
    }
    auto plus = StartPlus();
    ExpectRecovered(orders);
}

}  // namespace

// A staff process's window goes on, its dialogs and scripts with it, until the test kills it
// (two minutes at most).
static void StaffAtTheWindowUntilKilled() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

namespace {

// In the agency list: the agency whose button starts with `agency`.
void PickAgency(COrderProcDlvyAgcListDlg& d, const std::string& agency) {
    for (auto* button : d.findChildren<QAbstractButton*>())
        if (button->objectName().startsWith("agency") &&
            button->text().toStdString().rfind(agency, 0) == 0) {
            button->click();
            return;
        }
}

// Boxes answered as TestPrompter answers them, `look` called with each text as it is shown.
class LookingPrompter : public TestPrompter {
  public:
    explicit LookingPrompter(std::function<void(const std::string&)> look)
        : m_look(std::move(look)) {}
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        if (m_look) m_look(text);
        return TestPrompter::MessageBox(text, caption, type);
    }

  private:
    std::function<void(const std::string&)> m_look;
};

// Zentoba Plus's window with staff at it, for the two minutes a staff process is given (it is
// killed before): once the in-progress list shows `rows` orders, the newest is taken up,
// 주문배달, and `pick` acts in the agency list (its steps after it added by `then`); `look` sees
// every box as it is shown.
void DeliverFromTheList(int rows, const std::function<void(COrderProcDlvyAgcListDlg&)>& pick,
                        const std::function<void(ModalScript&, TestPrompter&)>& then = {},
                        const std::function<void(const std::string&)>& look = {}) {
    SetLogLevel('i');
    LookingPrompter prompter(look);
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();
    // The steps wait for the program's start and its list first, which a loaded machine makes
    // slow: they are bounded by the staff process's own life, a guard against a hang.
    ModalScript calling(std::chrono::minutes(2));
    calling.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>(pick);
    if (then) then(calling, prompter);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool asked = false;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!asked && list.List().GetItemCount() >= rows && list.IsTimerBusy() == 0) {
            asked = true;
            const QPoint row = list.List().visualRect(list.List().model()->index(0, 3)).center();
            QTest::mouseDClick(list.List().viewport(), Qt::LeftButton, {}, row);
        }
        QThread::msleep(2);
    }
}

// The same, `call` acting in the call dialog of the agency whose button starts with `agency`.
void CallFromTheList(int rows, const std::string& agency,
                     const std::function<void(COrderProcDlvyCallDlg&, TestPrompter&)>& call) {
    DeliverFromTheList(
        rows, [&agency](COrderProcDlvyAgcListDlg& d) { PickAgency(d, agency); },
        [&call](ModalScript& script, TestPrompter& prompter) {
            script.Then<COrderProcDlvyCallDlg>(
                [&](COrderProcDlvyCallDlg& d) { call(d, prompter); });
        });
}

}  // namespace

// Zentoba Plus's window with staff at it, in a process of its own, as the delivery tests start
// it (ZENTOBA_CRASH_STAFF=call): once the in-progress list shows ZENTOBA_CRASH_ROWS orders, the
// newest is taken up, 주문배달, the agency whose button starts with ZENTOBA_CRASH_AGENCY,
// 배달요청. It runs until it is killed.
TEST(CrashRecoveryStaff, CallsARiderForTheOrder) {
    const char* staff = std::getenv("ZENTOBA_CRASH_STAFF");
    if (!staff || std::string(staff) != "call") GTEST_SKIP() << "started by the delivery tests";
    CallFromTheList(std::atoi(std::getenv("ZENTOBA_CRASH_ROWS")),
                    std::getenv("ZENTOBA_CRASH_AGENCY"),
                    [](COrderProcDlvyCallDlg& d, TestPrompter&) { Click(d, "submit"); });
}

// Zentoba Plus's window with nobody at it, in a process of its own, as the delivery tests start
// it (ZENTOBA_CRASH_STAFF=status): its status thread follows the deliveries, each of its passes
// written down in ZENTOBA_CRASH_REPORT ("pass") once it has gone over them. With
// ZENTOBA_CRASH_KILL=beforeReport the process ends itself (SIGKILL) as a delivery's report is
// about to be sent; with ZENTOBA_CRASH_WORKER=held the passes of the order journal's worker and
// of the order store wait (until the kill) from the first row write of a completed or cancelled
// delivery on; each order of ZENTOBA_CRASH_LEFT (od_idx, comma-separated) is written down as
// "left <od_idx>" once it has left the open orders, the map keeping its delivery. It runs until
// it is killed.
TEST(CrashRecoveryStaff, FollowsTheDeliveries) {
    const char* staff = std::getenv("ZENTOBA_CRASH_STAFF");
    if (!staff || std::string(staff) != "status") GTEST_SKIP() << "started by the delivery tests";
    const std::string report = std::getenv("ZENTOBA_CRASH_REPORT");
    const char* kill = std::getenv("ZENTOBA_CRASH_KILL");
    const char* worker = std::getenv("ZENTOBA_CRASH_WORKER");
    const char* left = std::getenv("ZENTOBA_CRASH_LEFT");
    SetLogLevel('i');
    SetAgencyReloadProbe([report] {
        std::ofstream(report, std::ios::app) << "pass\n" << std::flush;
    });
    if (kill && std::string(kill) == "beforeReport")
        SetDeliveryReportProbe([](int) { ::raise(SIGKILL); });
    if (worker && std::string(worker) == "held") {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        SetRowWrittenProbe([ended](const OrderRecord& written, int) {
            if (written.delivery.dlvy_status == "4" || written.delivery.dlvy_status == "5")
                ended->store(true);
        });
        SetOrderJournalPassProbe([ended](const char* who) {
            if (ended->load() && std::string(who) == "OrderStore")
                while (true) ::pause();
        });
    }
    std::vector<std::string> leaving;
    std::stringstream list(left ? left : "");
    for (std::string odIdx; std::getline(list, odIdx, ',');) leaving.push_back(odIdx);
    QTimer looking;
    looking.setInterval(5);
    QObject::connect(&looking, &QTimer::timeout, [&leaving, &report] {
        for (auto odIdx = leaving.begin(); odIdx != leaving.end();) {
            bool gone = false;
            {
                std::lock_guard lock(g_csOrderMap);
                gone = g_pOrderMap && !g_pOrderMap->FindOrder("Zentoba", *odIdx) &&
                       g_pOrderMap->FindLeftDelivery("Zentoba", *odIdx, -1);
            }
            if (!gone) {
                ++odIdx;
                continue;
            }
            std::ofstream(report, std::ios::app) << "left " << *odIdx << "\n" << std::flush;
            odIdx = leaving.erase(odIdx);
        }
    });
    looking.start();
    TestPrompter prompter;
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    StaffAtTheWindowUntilKilled();
}

// Zentoba Plus's window with staff at it, in a process of its own, as DeliveryCrashTest starts
// it (ZENTOBA_CRASH_STAFF=dialog): once the in-progress list shows an order, it is taken up,
// 주문배달, the relay agency, and in the call dialog each of ZENTOBA_CRASH_STEPS (comma-separated)
// in turn, each written down in ZENTOBA_CRASH_REPORT when done: "check" (주소수정, the road box
// "서울 강남구 봉은사로 524" and the detail "2층 안쪽", 주소확인, its box answered), "pass" (a pass
// of the order store over the open orders once the check is done), "submit" (배달요청),
// "settle" (the dialog's answers in), "keep" (접수확인), "clear" (미접수, its answer in), "modify"
// (배달수정, its answer in), "change" (배달수정, its answer not waited for), "cancel" (배달취소,
// its answer in), "stored" (the open order holds the address parts the call shows, as a
// request's write-down notes them, and the order store wrote every open order), "await" (until
// the test lays ZENTOBA_CRASH_REPORT with ".go" after its name), "hold" (the order store's update
// passes wait from then on), "killAtPutBack" (the process kills itself once a
// delivery row write puts a request back), "killAtFailedWrite" (the process kills itself as soon
// as a delivery row write fails, before anything its writer does after it), "left" (until the
// order has left the open orders, the map keeping the delivery the call acts on: the test has the
// platform finish it, and the order thread looks at the orders' states once a minute), "offers"
// (the request buttons shown, written down as "offers" and each button's name after a blank).
// What the dialog shows of the address at its opening is written down first ("shown
// <jibun>|<road>|<detail>"). It runs until it is killed.
TEST(CrashRecoveryStaff, WorksTheCallDialog) {
    const char* staff = std::getenv("ZENTOBA_CRASH_STAFF");
    if (!staff || std::string(staff) != "dialog") GTEST_SKIP() << "started by DeliveryCrashTest";
    const std::string steps = std::string(std::getenv("ZENTOBA_CRASH_STEPS")) + ",";
    const std::string report = std::getenv("ZENTOBA_CRASH_REPORT");
    const auto note = [&report](const std::string& line) {
        std::ofstream(report, std::ios::app) << line << "\n" << std::flush;
    };
    // Each wait of the staff is bounded by the staff process's life, a guard against a hang: a
    // loaded machine may take long for any of them.
    constexpr auto kBound = std::chrono::minutes(2);
    CallFromTheList(
        1, LoopbackWorld::kAgencyName, [&](COrderProcDlvyCallDlg& d, TestPrompter& prompter) {
            const auto text = [&d](const char* name) {
                return d.findChild<QLabel*>(name)->text().toStdString();
            };
            ASSERT_TRUE(SettleScreen(d, kBound));
            note("shown" + text("jibunValue") + "|" + text("roadValue") + "|" +
                 text("detailValue"));
            for (std::size_t at = 0, end; (end = steps.find(',', at)) != std::string::npos;
                 at = end + 1) {
                const std::string step = steps.substr(at, end - at);
                if (step == "check") {
                    Click(d, "addrEdit");
                    d.findChild<QLineEdit*>("roadBox")->setText("서울 강남구 봉은사로 524");
                    d.findChild<QLineEdit*>("detailBox")->setText("2층 안쪽");
                    Click(d, "addrCheck");
                    ASSERT_TRUE(SettleScreen(d, kBound));
                    const std::vector<std::string> told = prompter.Texts();
                    ASSERT_FALSE(told.empty());
                    ASSERT_EQ(told.back(), "정상적으로 확인되었습니다.");
                } else if (step == "pass") {
                    {
                        std::lock_guard lock(g_csOrderMap);
                        for (auto& [key, order] : *g_pOrderMap)
                            if (order) order->db_update_pending = 1;
                    }
                    RequestOrderWrite();
                    ASSERT_TRUE(PumpGuiUntil([] { return OrderWriterIdle(); }, kBound));
                } else if (step == "stored") {
                    // A request goes out beside the window: its write-down notes the address it
                    // carries (the parts the call shows) in the open order, and the order store
                    // writes it.
                    const OrderDeliveryPart shown = d.m_pOrder->delivery;
                    ASSERT_TRUE(PumpGuiUntil(
                        [&] {
                            std::lock_guard lock(g_csOrderMap);
                            for (auto& [key, order] : *g_pOrderMap) {
                                if (!order) continue;
                                if (order->db_insert_pending != 0 ||
                                    order->db_update_pending != 0 || order->address_pending != 0 ||
                                    order->delivery_pending != 0)
                                    return false;
                                for (auto part : kFoundAddressParts)
                                    if (order->delivery.*part != shown.*part) return false;
                            }
                            return true;
                        },
                        kBound));
                } else if (step == "await") {
                    const std::string go = report + ".go";
                    ASSERT_TRUE(
                        PumpGuiUntil([&go] { return std::filesystem::exists(go); }, kBound));
                    std::filesystem::remove(go);
                } else if (step == "hold") {
                    // From now on the order store's update passes wait (until the kill), so the
                    // journal keeps what they would take out of it; the order is stored first.
                    ASSERT_TRUE(PumpGuiUntil(
                        [] {
                            std::lock_guard lock(g_csOrderMap);
                            for (auto& [key, order] : *g_pOrderMap)
                                if (order && order->db_insert_pending != 0) return false;
                            return true;
                        },
                        kBound));
                    SetOrderPassProbe([](const char* pass) {
                        if (std::string(pass) == "UpdateOrders")
                            while (true) ::pause();
                    });
                } else if (step == "left") {
                    const std::string appNm = d.m_pOrder->app_nm.str();
                    const std::string odIdx = d.m_pOrder->app_order_id.str();
                    const int row = d.m_pOrder->delivery.dlvy_id;
                    ASSERT_TRUE(PumpGuiUntil(
                        [&] {
                            std::lock_guard lock(g_csOrderMap);
                            return g_pOrderMap && !g_pOrderMap->FindOrder(appNm, odIdx) &&
                                   g_pOrderMap->FindLeftDelivery(appNm, odIdx, row);
                        },
                        2 * kBound));
                } else if (step == "killAtFailedWrite") {
                    SetRowWrittenProbe([](const OrderRecord&, int result) {
                        if (result != DaoOk) ::raise(SIGKILL);
                    });
                } else if (step == "killAtPutBack") {
                    // The process ends as soon as a delivery row write puts a request back.
                    SetRowWrittenProbe([](const OrderRecord& written, int result) {
                        if (result == DaoOk && written.delivery.dlvy_status == "0")
                            ::raise(SIGKILL);
                    });
                } else if (step == "submit" || step == "change") {
                    // Only what the call offers: a delivery it shows pending offers no 배달요청.
                    const char* button = step == "submit" ? "submit" : "modify";
                    ASSERT_TRUE(d.findChild<QWidget*>(button)->isVisible()) << button;
                    Click(d, button);
                } else if (step == "settle" || step == "keep" || step == "clear" ||
                           step == "modify" || step == "cancel") {
                    if (step != "settle")
                        Click(d, step == "keep"    ? "keepPending"
                                 : step == "clear" ? "clearPending"
                                                   : step.c_str());
                    ASSERT_TRUE(SettleScreen(d, kBound));
                } else if (step == "offers") {
                    std::string offered = "offers";
                    for (const char* name :
                         {"submit", "modify", "cancel", "keepPending", "clearPending"})
                        if (d.findChild<QWidget*>(name)->isVisibleTo(&d))
                            offered += std::string(" ") + name;
                    note(offered);
                    continue;
                }
                note(step == "check"               ? "checked"
                     : step == "pass"              ? "passed"
                     : step == "stored"            ? "stored"
                     : step == "await"             ? "went on"
                     : step == "hold"              ? "holding"
                     : step == "killAtPutBack"     ? "armed"
                     : step == "killAtFailedWrite" ? "armed"
                     : step == "left"              ? "left"
                     : step == "submit"            ? "submitted"
                     : step == "change"            ? "changing"
                     : step == "settle"            ? "settled"
                     : step == "keep"              ? "kept"
                     : step == "clear"             ? "cleared"
                     : step == "cancel"            ? "cancelled"
                                                   : "modified");
            }
        });
}

namespace {

// The first line of the cell of the list's newest row that shows a delivery's state before a
// rider is called ("배달요청", "P2P 요청"); "<none>".
std::string DeliveryStateShown(COrderProcDlvyDlg& list) {
    const QAbstractItemModel* model = list.List().model();
    for (const char* state : {"배달요청", "P2P 요청"})
        for (int column = 0; column < model->columnCount(); ++column) {
            const std::string cell = model->index(0, column).data().toString().toStdString();
            const std::string first = cell.substr(0, cell.find('\n'));
            if (first.starts_with(state)) return first;
        }
    return "<none>";
}

}  // namespace

// Zentoba Plus's window with staff at it, in a process of its own, as DeliveryCrashTest starts
// it (ZENTOBA_CRASH_STAFF=handover), on the window's own loop as the program runs it (a SIGTERM
// closes it). Everything staff did and saw is written down in ZENTOBA_CRASH_REPORT, one line
// each: "painted" once the window's first paint is done and what it posted has been taken up
// (a box about hand-offs not known to have gone is told by then, or waits its turn); every box
// as it is shown, "told <text>|" (line feeds as "\n") and whether the journal holds an order's
// "9" at that moment ("journaled" or "not journaled"). Once the in-progress list shows an order
// after that, "list <its delivery state cell>" is written and, with an agency in
// ZENTOBA_CRASH_AGENCY (one linked "P2P"), it is taken up, 주문배달 and that agency chosen: the
// detail hands the order over to the agency's own program. As the hand-off's frame is handed to
// the print thread, "handing off behind <n> job(s)" (queued or in progress). The steps of
// ZENTOBA_CRASH_STEPS (comma-separated), each where it belongs:
//   printerWaits       a print waits up to five minutes for a printer that takes no byte
//   leaveNoticeOpen    the box about hand-offs not known to have gone is left unanswered: the
//                      window waits in it until it is killed
//   awaitNotice        the order is taken up only once that box was told
//   reprintFirst       in the detail first 재출력 (주문서): the detail ends with the ticket on the
//                      print thread ("reprinted"), and the order is taken up again
//   holdQv             in the agency list another connection takes QV.mdb (ZENTOBA_CRASH_QV)
//                      and holds it ("held")
//   holdHandOverWrite  the hand-over's own pass of the order journal waits until the program's
//                      close ("journal held" once it waits); the other passes go on
//   killAtHandOff      the process ends (SIGKILL) as the frame is handed to the print thread,
//                      the journal's answer in
//   reprintAfter       after "P2P 요청을 보냈습니다." 재출력 (주문서) in the detail ("reprinted")
//   closeAfter         after "P2P 요청을 보냈습니다." the detail is closed ("closed")
//   killAtBox          the process ends (SIGKILL) as "P2P 요청을 보냈습니다." is shown
// With ZENTOBA_CRASH_RELEASE, every pass of the order journal from the agency list on waits
// until that file exists before it writes ("journal held" written down once the hand-over's own
// waits). It runs until it is killed or closed.
TEST(CrashRecoveryStaff, HandsTheOrderToAnAgencysOwnProgram) {
    const char* staff = std::getenv("ZENTOBA_CRASH_STAFF");
    if (!staff || std::string(staff) != "handover") GTEST_SKIP() << "started by DeliveryCrashTest";
    const auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    const std::string agency = env("ZENTOBA_CRASH_AGENCY");
    const std::string report = env("ZENTOBA_CRASH_REPORT");
    const std::string qv = env("ZENTOBA_CRASH_QV");
    const std::string release = env("ZENTOBA_CRASH_RELEASE");
    const std::string steps = "," + env("ZENTOBA_CRASH_STEPS") + ",";
    const auto step = [&steps](const char* name) {
        return steps.find(std::string(",") + name + ",") != std::string::npos;
    };
    const auto note = [report](const std::string& line) {
        std::ofstream(report, std::ios::app) << line << "\n" << std::flush;
    };
    // The journal stands beside QV.mdb in the user's folder.
    const std::string journal = (fs::path(qv).parent_path() / "unstored_orders.journal").string();
    constexpr char kNoticeText[] = "생각대로 접수 프로그램으로 보낸 주문이 전달되었는지";
    SetLogLevel('i');
    WatchShutdownSignals();
    if (step("printerWaits")) g_serialPrinter.SetWriteTimeout(std::chrono::minutes(5));
    bool noticeTold = false;
    LookingPrompter prompter([&](const std::string& text) {
        bool journaled = false;
        for (const OrderRecord& order : JournalOf(journal))
            journaled = journaled || order.delivery.dlvy_status == "9";
        std::string line = text;
        for (std::size_t at; (at = line.find('\n')) != std::string::npos;)
            line.replace(at, 1, "\\n");
        note("told " + line + "|" + (journaled ? "journaled" : "not journaled"));
        if (step("killAtBox") && text == "P2P 요청을 보냈습니다.") ::raise(SIGKILL);
        if (text.find(kNoticeText) == std::string::npos) return;
        noticeTold = true;
        if (step("leaveNoticeOpen"))
            while (true) ::pause();
    });
    CTessaroDlg dlg;
    COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();
    Database locker;
    // Each taking up of the order has a script of its own, made as the order is taken up: a
    // script's step for a later detail could take the one still ending for a new one. The steps
    // wait for the program's start and its list first, which a loaded machine makes slow: they
    // are bounded by the staff process's own life, a guard against a hang.
    std::optional<ModalScript> reprinting, script;
    bool reprinted = false;
    int details = 0;  // the details staff acted in
    const auto press = [&details](std::optional<ModalScript>& steps, const char* button) {
        steps.emplace(std::chrono::minutes(2));
        return &steps->Then<COrderProcDlvyDetailDlg>(
            [&details, button](COrderProcDlvyDetailDlg& d) {
                ++details;
                Click(d, button);
            });
    };
    const auto ticket = [&](CPrintButtonDlg& d) {
        Click(d, "ticket");
        reprinted = true;
        note("reprinted");
    };
    const auto reprintFirst = [&] { press(reprinting, "reprint")->Then<CPrintButtonDlg>(ticket); };
    const auto handOver = [&] {
        press(script, "deliver")->Then<COrderProcDlvyAgcListDlg>([&](COrderProcDlvyAgcListDlg& d) {
            if (step("holdQv")) {
                ASSERT_EQ(locker.Open(qv), 0);
                locker.Execute("BEGIN EXCLUSIVE");
                note("held");
            }
            if (!release.empty() || step("holdHandOverWrite"))
                SetOrderJournalPassProbe(
                    [note, gate = release, all = !release.empty(),
                     held = std::make_shared<std::once_flag>()](const char* who) {
                        const bool own = std::string(who) == "HandOverP2P";
                        if (!own && !all) return;
                        if (own) std::call_once(*held, [&] { note("journal held"); });
                        // The hand-over's own write is let go by the close (which waits for
                        // it).
                        while (all ? !std::filesystem::exists(gate) : !ProgramEnding())
                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    });
            const bool kill = step("killAtHandOff");
            SetSaenggakdaeroSerialHandOff(
                [note, kill](const CZentoba& session, const OrderRecord& order,
                             std::function<void(const HandOffOutcome&)> done) {
                    PrintThread& printing = GetPrintThread();
                    note("handing off behind " +
                         std::to_string(printing.Queued() + (printing.Idle() ? 0 : 1)) + " job(s)");
                    if (kill) ::raise(SIGKILL);
                    SaenggakdaeroSerialHandOff(session, order, std::move(done));
                });
            PickAgency(d, agency);
        });
        if (step("reprintAfter")) script->Then<CPrintButtonDlg>(ticket);
    };
    // After the box of the hand-over, staff go on in the detail once it takes input again.
    QTimer after;
    after.setInterval(5);
    QObject::connect(&after, &QTimer::timeout, [&] {
        bool told = false;
        for (const std::string& text : prompter.Texts())
            told = told || text == "P2P 요청을 보냈습니다.";
        auto* detail = qobject_cast<COrderProcDlvyDetailDlg*>(QApplication::activeModalWidget());
        if (!told || !detail || !detail->isEnabled()) return;
        after.stop();
        if (step("reprintAfter")) {
            Click(*detail, "reprint");
        } else {
            Click(*detail, "close");
            note("closed");
        }
    });
    if (step("reprintAfter") || step("closeAfter")) after.start();
    // The list is looked at once the first paint's posts are taken up and it shows the order;
    // the order is taken up then (again after a reprint first).
    bool painted = false, looked = false;
    int opened = 0;
    QTimer staffTimer;
    staffTimer.setInterval(5);
    QObject::connect(&staffTimer, &QTimer::timeout, [&] {
        if (!dlg.FirstPaintDone()) return;
        if (!painted) {
            painted = true;
            // Behind what the first paint posted.
            QMetaObject::invokeMethod(
                &dlg, [&note] { note("painted"); }, Qt::QueuedConnection);
            return;
        }
        if (QApplication::activeModalWidget() || list.List().GetItemCount() < 1 ||
            list.IsTimerBusy() != 0)
            return;
        if (!looked) {
            looked = true;
            note("list " + DeliveryStateShown(list));
        }
        const int opens = step("reprintFirst") ? 2 : 1;
        if (agency.empty() || opened >= opens || (opened == 1 && !reprinted) ||
            (step("awaitNotice") && !noticeTold))
            return;
        // The detail runs inside the double click: one that opened none (the list redrawn
        // under it) is made again.
        const int before = details;
        if (step("reprintFirst") && opened == 0) {
            if (!reprinting) reprintFirst();
        } else if (!script) {
            handOver();
        }
        const QPoint row = list.List().visualRect(list.List().model()->index(0, 3)).center();
        QTest::mouseDClick(list.List().viewport(), Qt::LeftButton, {}, row);
        if (details > before) ++opened;
    });
    staffTimer.start();
    dlg.DoModal();
    staffTimer.stop();
    after.stop();
    SetOrderJournalPassProbe({});
}

// Zentoba Plus's window with staff at it, in a process of its own, running the window's own
// loop as the program does (ZENTOBA_CRASH_STAFF=loop): the alerted order is taken up from its
// popup and accepted with 40 minutes. It ends as the program ends, on SIGTERM among others.
TEST(CrashRecoveryStaff, AcceptsTheAlertedOrderUntilTheProgramEnds) {
    const char* staff = std::getenv("ZENTOBA_CRASH_STAFF");
    if (!staff || std::string(staff) != "loop") GTEST_SKIP() << "started by the SIGTERM test";
    SetLogLevel('i');
    WatchShutdownSignals();
    TestPrompter prompter;
    CTessaroDlg dlg;
    ModalScript accepting;
    accepting.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnAccept"); })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); });
    EXPECT_EQ(dlg.DoModal(), 0);
}

// Zentoba Plus's window with staff at the counter, in a process of its own
// (ZENTOBA_CRASH_STAFF=counter): every popup is taken up; in the detail the orders of
// ZENTOBA_CRASH_ACCEPT (od_idx, comma-separated) are accepted with 40 minutes, every other is
// closed once looked at. It runs until it is killed.
TEST(CrashRecoveryStaff, TakesUpEveryPopup) {
    const char* staff = std::getenv("ZENTOBA_CRASH_STAFF");
    if (!staff || std::string(staff) != "counter") GTEST_SKIP() << "started by the crash tests";
    const char* listed = std::getenv("ZENTOBA_CRASH_ACCEPT");
    const std::string accepts = std::string(",") + (listed ? listed : "") + ",";
    SetLogLevel('i');
    TestPrompter prompter;
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    CounterStaff counter([&accepts](const std::string& odIdx) {
        return accepts.find("," + odIdx + ",") != std::string::npos;
    });
    StaffAtTheWindowUntilKilled();
}

// Zentoba Plus's window with staff at it, in a process of its own
// (ZENTOBA_CRASH_STAFF=again): the alerted order is taken up from its popup and accepted with 40
// minutes; while the detail offers 주문접수 again (the accept did not happen) it is pressed again,
// ZENTOBA_CRASH_ACCEPTS times in all, and the detail is left open. It runs until it is killed.
TEST(CrashRecoveryStaff, AcceptsAgainAndLeavesTheDetailOpen) {
    const char* staff = std::getenv("ZENTOBA_CRASH_STAFF");
    if (!staff || std::string(staff) != "again") GTEST_SKIP() << "started by the crash tests";
    const int accepts = std::atoi(std::getenv("ZENTOBA_CRASH_ACCEPTS"));
    SetLogLevel('i');
    TestPrompter prompter;
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    ModalScript accepting;
    accepting.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnAccept"); });
    for (int n = 0; n < accepts; ++n)
        accepting
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); });
    StaffAtTheWindowUntilKilled();
}

// Zentoba Plus's window with staff at it, in a process of its own, as KilledDuringASubmit
// starts it (ZENTOBA_CRASH_STAFF): every alerted order is taken up from its popup and accepted
// with 40 minutes. It runs until it is killed.
TEST(CrashRecoveryStaff, AcceptsEveryAlertedOrderWithFortyMinutes) {
    if (!std::getenv("ZENTOBA_CRASH_STAFF")) GTEST_SKIP() << "started by KilledDuringASubmit";
    SetLogLevel('i');
    TestPrompter prompter;
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    ModalScript staff;
    staff.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnAccept"); })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); });
    StaffAtTheWindowUntilKilled();
}

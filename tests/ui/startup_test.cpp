#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <signal.h>
#include <unistd.h>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "controls/my_list_ctrl.h"
#include "core/clock.h"
#include "core/messages.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/order_db.h"
#include "db/user_folder.h"
#include "dispatch/agency_clients.h"
#include "dispatch/store_mapping.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_platform_server.h"
#include "os/presence.h"
#include "os/profile.h"
#include "os/shutdown_signals.h"
#include "os/single_instance.h"
#include "platform/journal_recovery.h"
#include "platform/order_journal.h"
#include "platform/order_store.h"
#include "platform/platform_server.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "printing/serial_printer.h"
#include "settings/manage_dlg.h"
#include "support/planted_files.h"
#include "support/printer_pty.h"
#include "support/sqlite_journal.h"
#include "support/test_ca.h"
#include "ui/main_window_services.h"
#include "ui/tessaro_app.h"
#include "ui/tessaro_dlg.h"

#include "core/file_digest.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {

class StartupTest : public UiFixture {
  protected:
    std::string StoredVersion() const {
        return GetPrivateProfileString("INFO", "version", "<none>",
                                       folder.File("Zentoba_config.ini"));
    }
    void SetStoredVersion(const std::string& version) const {
        WritePrivateProfileString("INFO", "version", version, folder.File("Zentoba_config.ini"));
    }
    // A user folder whose order database has the 1.55 layout.
    void MakeOldUserFolder() const {
        fs::create_directories(UserFile(""));
        ASSERT_EQ(SqliteScript(UserFile("QV.mdb"),
                               std::string(ZENTOBA_SOURCE_DIR) + "/tests/db/fixtures/qv_155.sql"),
                  0);
        fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
    }
    // Runs the program's window; once start-up is done (and `ready` holds, when given), a close
    // request comes by the desktop's way (the presence layer), as the tray menu's exit or a
    // session end sends it.
    int RunAndClose(CTessaroDlg& dlg, const std::function<bool()>& ready = {}) {
        std::atomic<bool> stop{false};
        std::thread closer([&] {
            while (!stop &&
                   !(FindPresenceWindow(kMainWindowTitle) && Started() && (!ready || ready())))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!stop) {
                std::int64_t result = -1;
                SendPresenceMessage(kMainWindowTitle, {WM_CLOSE, 0, 0}, &result);
            }
        });
        int exitCode = dlg.DoModal();
        stop = true;
        closer.join();
        return exitCode;
    }
    bool Started() const {
        return folder.ReadLog().find("Zentoba Plus initializing complete...") != std::string::npos;
    }
    // A later start whose order database holds completed orders of this month, never reported.
    void SignInWithCompletedOrders(std::initializer_list<const char*> orderIds) const {
        SignIn();
        fs::create_directories(UserFile(""));
        fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV.mdb"));
        fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
        SetStoredVersion("v1.57");
        const LocalTime now = GetClock().Now();
        char placed[32];
        std::snprintf(placed, sizeof placed, "%04d-%02d-01 00:00:01", now.year, now.month);
        for (const char* id : orderIds)
            ASSERT_EQ(Sqlite(UserFile("QV.mdb"),
                             std::string("INSERT INTO s_order (app_nm, app_order_id, "
                                         "order_status, order_datetime, order_cplt_datetime) "
                                         "VALUES ('Zentoba', '") +
                                 id + "', 'E', '" + placed + "', '" + placed + "');"),
                      0);
    }
    // The maker's server, where the start's report run is held at its first request until
    // Release (bounded, so that a worker that neither asks nor says it waits fails the test
    // instead of hanging it); every order is confirmed as the server confirms it.
    struct ReportGate {
        FakePlatformServer server;
        std::mutex mutex;
        std::condition_variable opened;
        bool released = false;
        std::atomic<int> reports{0};

        ReportGate() {
            server.OnService("ZENTOBA_ORDER_MOD", [this](const FakePlatformServer::Envelope& e) {
                if (reports++ == 0) {
                    std::unique_lock lock(mutex);
                    opened.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
                }
                return server.DefaultAnswer(e);
            });
        }
        void Release() {
            std::lock_guard lock(mutex);
            released = true;
            opened.notify_all();
        }
        std::size_t UpdateChecks() const {
            return server.Envelopes("ZENTOBA_UPDATE_CHECK_V2").size();
        }
    };
    // The platform server leads to the gate, the web platform and the report server to the
    // refusing peer.
    void ConnectTo(const ReportGate& gate) {
        folder.SetSetting("network", "connect_to",
                          gate.server.ConnectTo() + "," +
                              platform.ConnectTo("web.zentoba.example", 80) + "," +
                              platform.ConnectTo("report.maker.example", 80));
    }
};

TEST_F(StartupTest, FirstRunMakesTheUserFolderStartsAndEndsOnACloseRequest) {
    SignIn();
    // The launcher waits for its answer.
    std::mutex launcherMutex;
    std::vector<PresenceMessage> toLauncher;
    PresenceServer launcher(kLauncherWindowTitle, [&](const PresenceMessage& m) -> std::int64_t {
        std::lock_guard lock(launcherMutex);
        toLauncher.push_back(m);
        return 0;
    });
    ASSERT_TRUE(launcher.Listening());

    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = RunAndClose(dlg);

        // Every worker was stopped and joined, the containers freed and unpublished, both
        // databases closed.
        EXPECT_EQ(dlg.OrderWorker().State(), 0);
        EXPECT_EQ(dlg.CheckWorker().State(), 0);
        EXPECT_EQ(dlg.StateThreadState(), 0);
        EXPECT_FALSE(dlg.OrderDb().IsOpen());
        EXPECT_FALSE(dlg.SettingsDb().IsOpen());
        EXPECT_EQ(g_pOrderMap, nullptr);
        EXPECT_EQ(g_pOrderDb, nullptr);
        EXPECT_EQ(g_pSettingsDb, nullptr);
        EXPECT_EQ(g_hMainWnd, nullptr);
        EXPECT_EQ(dlg.Session().ID, kMemberId);
        // A first run without printers opens the printer page.
        EXPECT_EQ(dlg.SectionTitleText().toStdString(), "  출력물 설정");
        // The platform refused the store state: the button claims neither state.
        EXPECT_EQ(dlg.ShopButtonState(), kShopStateUnknown);
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(FindPresenceWindow(kMainWindowTitle));

    // The user's folder was made from the templates and the version written.
    EXPECT_EQ(TempProgramFolder::ReadFile(UserFile("QV.mdb")),
              TempProgramFolder::ReadFile(folder.File("data/QV.mdb")));
    EXPECT_EQ(TempProgramFolder::ReadFile(UserFile("QVST.mdb")),
              TempProgramFolder::ReadFile(folder.File("data/QVST.mdb")));
    EXPECT_EQ(StoredVersion(), "v1.57");

    std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "INFO    Zentoba Plus initializing start... \\nVERSION : v1.57");
    EXPECT_TRUE(LogHas("INFO    Zentoba Plus initializing complete..."));
    EXPECT_EQ(lines.back(), "INFO    Stop all process.");

    // Start-up told the waiting launcher to go quietly before anything else.
    std::lock_guard lock(launcherMutex);
    ASSERT_FALSE(toLauncher.empty());
    EXPECT_EQ(toLauncher.front().message, WM_LAUNCHER_EXIT);
    EXPECT_EQ(toLauncher.front().wParam, 1u);
}

TEST_F(StartupTest, ACloseRequestAlsoEndsADialogOpenOverTheWindow) {
    SignIn();
    // A dialog runs its own loop inside the window's (the new-order popup, an order's
    // detail): the close request must end it too, or the window never returns.
    std::atomic<bool> dialogOpen{false};
    std::atomic<bool> dialogEnded{false};
    QTimer opener;
    opener.setInterval(10);
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (!Started()) return;
        opener.stop();
        QDialog dialog;
        dialog.setModal(true);
        QTimer::singleShot(0, [&] { dialogOpen = true; });
        dialog.exec();
        dialogEnded = true;
    });
    opener.start();
    std::thread closer([&] {
        for (int i = 0; i < 3000 && !dialogOpen; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::int64_t result = -1;
        SendPresenceMessage(kMainWindowTitle, {WM_CLOSE, 0, 0}, &result);
    });
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = dlg.DoModal();
    }
    closer.join();
    EXPECT_TRUE(dialogOpen);
    EXPECT_TRUE(dialogEnded);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(FindPresenceWindow(kMainWindowTitle));
}

TEST_F(StartupTest, SecondInstanceShowsTheBoxAndEndsWith18) {
    SignIn();
    SingleInstanceLock running(kInstanceLockName);
    ASSERT_TRUE(running.Acquire());
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = dlg.DoModal();
    }
    EXPECT_EQ(exitCode, 18);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"이미 프로그램이 실행중입니다."});
    EXPECT_TRUE(LogHas("INFO    Program already running."));
    EXPECT_FALSE(LogHas("INFO    Zentoba Plus initializing complete..."));
    // Nothing of the user was touched.
    EXPECT_FALSE(fs::exists(UserFile("")));
}

// The lock folder cannot be made (a file stands where its parent should be): nobody else
// runs, and the box says which folder failed and why instead of claiming a second instance.
TEST_F(StartupTest, ALockFolderThatCannotBeMadeIsNamedWithItsReason) {
    SignIn();
    std::ofstream(runtimeDir + "/blocked") << "x";
    const std::string lockFolder = runtimeDir + "/blocked/rt";
    setenv("ZENTOBA_RUNTIME_DIR", lockFolder.c_str(), 1);
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = dlg.DoModal();
    }
    EXPECT_EQ(exitCode, 18);
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{"프로그램 실행 상태를 기록할 폴더를 쓸 수 없습니다.\n" +
                                       lockFolder +
                                       ": Not a directory\n폴더의 권한과 남은 디스크 공간을 "
                                       "확인해 주세요."});
    EXPECT_TRUE(LogHas("ERROR   [CTessaroDlg] single-instance lock failed: " + lockFolder +
                       ": Not a directory"));
    EXPECT_FALSE(LogHas("Program already running."));
    EXPECT_FALSE(fs::exists(UserFile("")));
}

TEST_F(StartupTest, OrderDatabaseOfVersion155IsMigrated) {
    SignIn();
    MakeOldUserFolder();
    SetStoredVersion("v1.55");
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = RunAndClose(dlg);
        EXPECT_EQ(dlg.ConfigVersion(), "v1.55");
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(StoredVersion(), "v1.57");
    std::vector<std::string> lines = LogLines();
    std::vector<std::string> migration;
    for (const auto& line : lines)
        if (line.find("[DB_update]") != std::string::npos && line.rfind("INFO", 0) == 0)
            migration.push_back(line);
    EXPECT_EQ(migration, (std::vector<std::string>{
                             "INFO    [DB_update] now_version v1.57",
                             "INFO    [DB_update] previous_version v1.55",
                             "INFO    [DB_update] check_version 155",
                             "INFO    [DB_update] update Ready. ",
                             "INFO    [DB_update] 1.57 version update start!",
                             "INFO    [DB_update] Database version 1.57 update was successful!",
                             "INFO    [DB_update] update finish. ",
                         }));
    bool backup = false;
    for (const auto& entry : fs::directory_iterator(UserFile("")))
        backup |= entry.path().filename().string().rfind("QV_backup_", 0) == 0;
    EXPECT_TRUE(backup);
}

// Prints as the store's printer would take them: every call recorded, each one done.
class RecordingPrints : public MainWindowServices {
  public:
    int PrintOrderSerial(OrderRecord& order, CompanyRecord, const PrinterRecord& printer,
                         std::string*) override {
        std::lock_guard lock(mutex);
        prints.push_back(order.app_order_id + "@" + printer.com_no + "/" +
                         std::to_string(order.print_state));
        return 0;
    }
    // The status thread is no part of these starts.
    int StatusThreadStart() override { return 0; }
    int StatusThreadStop() override { return -1; }
    std::vector<std::string> Prints() {
        std::lock_guard lock(mutex);
        return prints;
    }

  private:
    std::mutex mutex;
    std::vector<std::string> prints;
};

class UnfinishedPrintTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        SignIn();
        fs::create_directories(UserFile(""));
        fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV.mdb"));
        fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
        SetStoredVersion("v1.57");
        ASSERT_EQ(
            Sqlite(UserFile("QVST.mdb"),
                   "INSERT INTO s_comp (comp_id, comp_nm, comp_enable) VALUES (1, '분식나라', "
                   "1); INSERT INTO s_prt (comp_id, default_ch_cnt, default_rc_cnt, com_no, "
                   "baudrate) VALUES (1, 1, 1, 'COM9', '9600');"),
            0);
        SetMainWindowServices(&services);
    }
    void TearDown() override {
        SetMainWindowServices(nullptr);
        StartupTest::TearDown();
    }
    // An order of the store placed `hoursAgo` hours before now (the machine's local time, as
    // the program's clock reads it); without printDone the column is left out.
    void AddOrder(const std::string& odIdx, const std::string& status, int printState, int hoursAgo,
                  const char* printDone = "0") {
        const std::string mark = printDone ? std::string(", print_done") : "";
        const std::string value = printDone ? std::string(", ") + printDone : "";
        ASSERT_EQ(Sqlite(UserFile("QV.mdb"),
                         "INSERT INTO s_order (app_nm, app_order_id, app_order_code, comp_nm, "
                         "order_datetime, order_status, order_delivery_type, order_check, "
                         "print_state, print_type" +
                             mark + ") VALUES ('Zentoba', '" + odIdx + "', 'B" + odIdx +
                             "', '분식나라', datetime('now', 'localtime', '-" +
                             std::to_string(hoursAgo) + " hours'), '" + status + "', '2', 1, " +
                             std::to_string(printState) + ", 0" + value + ");"),
                  0);
    }
    std::string PrintDone(const std::string& odIdx) const {
        Database db;
        if (db.Open(UserFile("QV.mdb")) != 0) return "<no database>";
        std::string value = "<no row>";
        db.Query("SELECT print_done FROM s_order WHERE app_order_id = ?", {odIdx},
                 [&](const Row& row) { value = row["print_done"]; });
        return value;
    }

    RecordingPrints services;
};

// An earlier run ended inside a print (or between the acceptance and the print): the next start
// prints the standard copies of that accepted order again, and marks it printed once they all
// went out. Orders printed to the end, reprinted by hand, older than a day or not accepted are
// left alone.
TEST_F(UnfinishedPrintTest, StartUpPrintsAgainWhatTheLastRunDidNotFinishPrinting) {
    AddOrder("9101", "M", 1, 0);       // cut short mid-print
    AddOrder("9102", "M", 0, 3);       // accepted, print never started
    AddOrder("9103", "M", 1, 0, "1");  // printed to the end
    AddOrder("9104", "M", 3, 0);       // reprinted by hand
    AddOrder("9105", "M", 1, 25);      // from before yesterday's shift
    AddOrder("9106", "O", 0, 0);       // not accepted
    int exitCode;
    {
        CTessaroDlg dlg;
        // A close drops the prints still waiting: it comes once both went out.
        exitCode = RunAndClose(
            dlg, [&] { return services.Prints().size() == 2 && GetPrintThread().Idle(); });
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(services.Prints(), (std::vector<std::string>{"9101@COM9/1", "9102@COM9/1"}));
    EXPECT_TRUE(
        LogHas("INFO    [CTessaroDlg] PRINT AGAIN 9101: its print did not finish in the "
               "last run"));
    EXPECT_EQ(PrintDone("9101"), "1");
    EXPECT_EQ(PrintDone("9102"), "1");
    EXPECT_EQ(PrintDone("9104"), "0");
    EXPECT_EQ(PrintDone("9105"), "0");
    // The orders keep the print state the acceptance gave them.
    Database db;
    ASSERT_EQ(db.Open(UserFile("QV.mdb")), 0);
    std::string states;
    db.Query(
        "SELECT print_state FROM s_order WHERE app_order_id IN ('9101', '9102') "
        "ORDER BY order_id",
        {}, [&](const Row& row) { states += row["print_state"] + ";"; });
    EXPECT_EQ(states, "1;0;");

    // The next start finds nothing left to print.
    {
        CTessaroDlg dlg;
        EXPECT_EQ(RunAndClose(dlg), 0);
    }
    EXPECT_EQ(services.Prints().size(), 2u);
}

// The start picks its reprints from the open orders it read and what the order journal brought,
// never from a read of its own: another program taking QV.mdb at the journal's look-up (after the
// read of the open orders) and holding it past the look-up's wait, until the start is done, costs
// no ticket. 9501 was accepted and its print cut short in the last run, with a second rider
// called (two delivery rows), and the journal holds nothing of it; 9502, accepted in the last run
// too, is in the journal only (QV.mdb never took it), which makes the start look it up.
TEST_F(UnfinishedPrintTest, ATicketCutShortPrintsOnceWhileQvIsHeldAfterTheRead) {
    AddOrder("9501", "M", 1, 0);
    ASSERT_EQ(Sqlite(UserFile("QV.mdb"),
                     "INSERT INTO s_delivery (order_id, dlvy_status) SELECT order_id, '0' FROM "
                     "s_order WHERE app_order_id = '9501'; INSERT INTO s_delivery (order_id, "
                     "dlvy_status) SELECT order_id, '0' FROM s_order WHERE app_order_id = '9501';"),
              0);
    OrderRecord journaled;
    journaled.app_nm = "Zentoba";
    journaled.app_order_id = "9502";
    journaled.app_order_code = "B9502";
    journaled.comp_nm = "분식나라";
    journaled.order_datetime = FormatDateTime(GetClock().Now());
    journaled.order_status = "M";
    journaled.order_delivery_type = "2";
    journaled.order_check = 1;
    journaled.print_state = 1;
    journaled.order_id = -1;
    journaled.delivery.dlvy_id = -1;
    {
        std::ofstream journal(OrderJournalPath(UserKey()), std::ios::binary);
        journal << OrderJournalText({&journaled});
    }
    // A held file is waited for 1.5 s.
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=1500;NoCreat=1;");
    Database holder;
    ASSERT_EQ(holder.Open(UserFile("QV.mdb")), 0);
    bool held = false;
    SetJournalLookUpProbe([&] {
        holder.Execute("BEGIN EXCLUSIVE");
        held = true;
        // Let go at the window loop's first turn: the start's steps are all done by then.
        QMetaObject::invokeMethod(
            qApp, [&] { holder.Execute("COMMIT"); }, Qt::QueuedConnection);
    });
    int exitCode;
    {
        CTessaroDlg dlg;
        // The start's reprints are queued at the first paint, before the start is complete:
        // closed once the print thread has done them all.
        exitCode = RunAndClose(dlg, [&] { return GetPrintThread().Idle(); });
    }
    SetJournalLookUpProbe({});
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(held);
    EXPECT_NE(folder.ReadLog().find("[OrderStore] order 9502 of the order journal not looked up "
                                    "in QV.mdb"),
              std::string::npos)
        << folder.ReadLog();
    EXPECT_EQ(services.Prints(), (std::vector<std::string>{"9501@COM9/1", "9502@COM9/1"}));
    EXPECT_EQ(PrintDone("9501"), "1");
    EXPECT_EQ(PrintDone("9502"), "1");

    // The next start finds nothing left to print.
    {
        CTessaroDlg dlg;
        EXPECT_EQ(RunAndClose(dlg), 0);
    }
    EXPECT_EQ(services.Prints().size(), 2u);
}

// The open orders' first status pass runs beside the reprints: an order it turns to "M" posts
// its own print, so start-up picks its reprints before that pass, and no order comes out twice.
TEST_F(UnfinishedPrintTest, NoOrderIsPrintedTwiceAtStartUp) {
    AddOrder("9301", "M", 1, 0);  // cut short mid-print in the last run
    AddOrder("9302", "O", 0, 0);  // accepted on the platform meanwhile
    ASSERT_EQ(Sqlite(UserFile("QV.mdb"), "UPDATE s_order SET app_link_code = '77';"), 0);
    std::atomic<int> asked{0};
    platform.Route("GET", FakePlatform::kOrderCheckPath, [&](const RecordedRequest&) {
        ++asked;
        return FakeReply::Json(R"({"result":"ok","result_text":"","od_status":"3"})");
    });
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = RunAndClose(dlg, [&] {
            return asked >= 2 && services.Prints().size() >= 2 && GetPrintThread().Idle();
        });
    }
    EXPECT_EQ(exitCode, 0);
    std::vector<std::string> prints = services.Prints();
    std::sort(prints.begin(), prints.end());
    EXPECT_EQ(prints, (std::vector<std::string>{"9301@COM9/1", "9302@COM9/1"}));
    EXPECT_TRUE(LogHas("INFO    [CZentoba::GetZentobaOrdersStatus] PRINT"));
    EXPECT_EQ(PrintDone("9301"), "1");
    EXPECT_EQ(PrintDone("9302"), "1");
}

// The start-up's reprints wait for the window: it paints while the printer still holds the
// line, and the ticket goes out once the printer takes it.
class StartUpReprintTest : public UnfinishedPrintTest {
  protected:
    // The real printing, on a pseudo-terminal for COM9.
    class RealPrints : public MainWindowServices {
      public:
        int StatusThreadStart() override { return 0; }
        int StatusThreadStop() override { return -1; }
    };
    void SetUp() override {
        UnfinishedPrintTest::SetUp();
        SetMainWindowServices(&real);
        folder.SetSetting("serial", "COM9", pty.Device());
        pty.OpenFlowControl();
        g_serialPrinter.SetWriteTimeout(std::chrono::minutes(5));
    }
    void TearDown() override {
        pty.ReleaseOutput();
        g_serialPrinter.SetWriteTimeout(std::chrono::milliseconds(5000));
        UnfinishedPrintTest::TearDown();
    }
    RealPrints real;
    PrinterPty pty;
};

// Counts the paints of the window it watches.
class PaintWatch : public QObject {
  public:
    std::atomic<bool> painted{false};
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

TEST_F(StartUpReprintTest, TheFirstPaintDoesNotWaitForTheReprint) {
    AddOrder("9401", "M", 1, 0);
    pty.HoldOutput();
    PaintWatch watch;
    std::atomic<bool> released{false};
    int exitCode;
    {
        CTessaroDlg dlg;
        dlg.installEventFilter(&watch);
        exitCode = RunAndClose(dlg, [&] {
            // The window painted with the reprint still waiting for the printer.
            if (!released && watch.painted && !GetPrintThread().Idle()) {
                pty.ReleaseOutput();
                released = true;
            }
            return released && GetPrintThread().Idle();
        });
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(pty.Received().find('\0'), std::string::npos) << "the ticket went out";
    EXPECT_EQ(PrintDone("9401"), "1");
}

// The open orders' rows are written once at start-up, when the orders are read: the start's own
// change to the in-progress view, on its way before the first paint, finds them drawn.
TEST_F(UnfinishedPrintTest, TheStartWritesTheInProgressRowsOnce) {
    AddOrder("9601", "M", 1, 0, "1");
    AddOrder("9602", "O", 0, 0, "1");
    // The platform holds every request until the rows are counted: the store sync does not end,
    // so the order thread, whose first pass has the lists redrawn, does not start meanwhile.
    std::mutex gateMutex;
    std::condition_variable gate;
    bool released = false;
    platform.SetDefault([&](const RecordedRequest&) {
        std::unique_lock lock(gateMutex);
        // Bounded, so that a start that waits for the platform fails here instead of hanging.
        gate.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
        return FakeReply::Json(R"({"result":"fail","result_text":"test platform"})");
    });
    auto release = [&] {
        std::lock_guard lock(gateMutex);
        released = true;
        gate.notify_all();
    };
    int rowsWritten = 0;
    int rowsShown = -1;
    QString title;
    int exitCode;
    {
        CTessaroDlg dlg;
        CMyListCtrl& list = dlg.OrderViews().ProcDlvyList().List();
        QObject::connect(
            list.model(), &QAbstractItemModel::rowsInserted,
            [&](const QModelIndex&, int first, int last) { rowsWritten += last - first + 1; });
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (!dlg.FirstPaintDone()) return;
            watcher.stop();
            // Queued behind the start's tab change, which was posted before the window showed.
            QMetaObject::invokeMethod(
                &dlg,
                [&] {
                    rowsShown = list.GetItemCount();
                    title = dlg.SectionTitleText();
                    release();
                    dlg.Post(WM_CLOSE);
                },
                Qt::QueuedConnection);
        });
        watcher.start();
        exitCode = dlg.DoModal();
        release();
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(title, QString("  진행 중")) << "the start's tab change was handled";
    EXPECT_EQ(rowsShown, 2);
    EXPECT_EQ(rowsWritten, 2) << "the start's tab change wrote the rows again";
}

// A status pass that leaves no new order posts WM_ALARM_STOP and then WM_ORDER_REDRAW: the
// in-progress list is rebuilt once for the two, by the redraw, and shows what the pass changed.
// An alarm stop that no redraw follows refills the list itself.
TEST_F(UnfinishedPrintTest, AStatusPassRebuildsTheInProgressListOnce) {
    AddOrder("9701", "M", 1, 0, "1");
    AddOrder("9702", "M", 1, 0, "1");
    int resets = -1;
    std::vector<int> resetsAfter;
    std::vector<std::string> stateShown;
    int exitCode;
    {
        CTessaroDlg dlg;
        CMyListCtrl& list = dlg.OrderViews().ProcDlvyList().List();
        QObject::connect(list.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
        // 9702's state as the list shows it.
        const auto shown = [&] {
            std::lock_guard lock(g_csOrderMap);
            const OrderRecord* order = FindOpenOrder("Zentoba", "9702");
            return order ? list.GetItemText(order->list_index, 3).toStdString()
                         : std::string("<none>");
        };
        // The pass's change to 9702, as it applies the platform's state.
        const auto becomes = [&](const char* status) {
            std::lock_guard lock(g_csOrderMap);
            if (OrderRecord* order = FindOpenOrder("Zentoba", "9702")) order->order_status = status;
        };
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            // The platform refuses every request here: no pass of the order thread redraws.
            if (!dlg.FirstPaintDone() || !Started()) return;
            watcher.stop();
            resets = 0;
            becomes("D");
            dlg.Send(WM_ALARM_STOP, kAlarmStopRedrawFollows);
            resetsAfter.push_back(resets);
            stateShown.push_back(shown());
            dlg.Send(WM_ORDER_REDRAW);
            resetsAfter.push_back(resets);
            stateShown.push_back(shown());
            becomes("M");
            dlg.Send(WM_ALARM_STOP);
            resetsAfter.push_back(resets);
            stateShown.push_back(shown());
            dlg.Post(WM_CLOSE);
        });
        watcher.start();
        exitCode = dlg.DoModal();
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(resetsAfter, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(stateShown, (std::vector<std::string>{"접수", "배달", "접수"}));
}

// The first start after the update that brought the print mark: the orders of the existing
// database were printed under the older program, and none is printed again.
TEST_F(UnfinishedPrintTest, NoOrderOfAnExistingDatabaseIsPrintedAgain) {
    ASSERT_EQ(Sqlite(UserFile("QV.mdb"), "ALTER TABLE s_order DROP COLUMN print_done;"), 0);
    AddOrder("9201", "M", 1, 0, nullptr);
    AddOrder("9202", "M", 0, 1, nullptr);
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = RunAndClose(dlg);
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(services.Prints().empty());
    EXPECT_EQ(PrintDone("9201"), "1");
    EXPECT_EQ(PrintDone("9202"), "1");
    EXPECT_TRUE(LogHas("INFO    [DB_update] print_done added, every order marked printed"));
}

// The failed step came after the backup's rename: the backup is QV.mdb again when the start ends.
TEST_F(StartupTest, FailedMigrationShowsTheBoxAndEndsWith18) {
    SignIn();
    MakeOldUserFolder();
    SetStoredVersion("v1.55");
    fs::remove(folder.File("data/QV.mdb"));
    const std::string shopBytes = TempProgramFolder::ReadFile(UserFile("QV.mdb"));
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = dlg.DoModal();
        EXPECT_FALSE(dlg.OrderDb().IsOpen());
    }
    EXPECT_EQ(exitCode, 18);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"데이터베이스 업데이트를 실패했습니다."});
    EXPECT_TRUE(LogHas("ERROR   DB_update update Failed!"));
    EXPECT_FALSE(LogHas("INFO    Zentoba Plus initializing complete..."));
    EXPECT_EQ(StoredVersion(), "v1.55");
    EXPECT_TRUE(TempProgramFolder::ReadFile(UserFile("QV.mdb")) == shopBytes)
        << "the shop's QV.mdb";
    EXPECT_EQ(LogLines().back(), "INFO    Stop all process.");
}

TEST_F(StartupTest, PendingInstallerIsHandedOverWithExitCode18) {
    SignIn();
    std::string setup = folder.File("setup.exe");
    // A program of this machine that leaves "<its path>-ran" behind.
    std::string marker = setup + "-ran";
    TempProgramFolder::WriteFile(setup, TempProgramFolder::ReadFile(ZENTOBA_TEST_PROGRAM));
    fs::permissions(setup, fs::perms::owner_all);
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = dlg.DoModal();
    }
    EXPECT_EQ(exitCode, 18);
    EXPECT_TRUE(LogHas("INFO    CheckUpdate 2..."));
    // What was started is on record: its size and SHA-256, as OpenSSL computes it.
    const std::string script = TempProgramFolder::ReadFile(setup);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    ASSERT_EQ(EVP_Digest(script.data(), script.size(), digest, &digestSize, EVP_sha256(), nullptr),
              1);
    std::string hex;
    for (unsigned int i = 0; i < digestSize; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    EXPECT_TRUE(LogHas("INFO    [CTessaroDlg] setup.exe: " + std::to_string(script.size()) +
                       " bytes, SHA-256 " + hex));
    EXPECT_TRUE(LogHas("INFO    Zentoba Plus Update Start..."));
    EXPECT_TRUE(LogHas("INFO    Zentoba Plus initializing end..."));
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(marker); }));
    // The installer is left for the next start to find again.
    EXPECT_TRUE(fs::exists(setup));
}

// Every start-up that ends with 18 says why before it ends: the box names what failed, the
// folder or file and the system's reason, and what to do.
TEST_F(StartupTest, EachStartupFailureShowsItsBoxAndEndsWith18) {
    const std::string userFolder = folder.File("user/{" + UserKey() + "}");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string box;
        std::string log;
    } cases[] = {
        {"no_account", [] {},
         "로그인된 계정이 없습니다.\nZentoba Launcher에서 로그인한 뒤 실행해 주세요.",
         "ERROR   User Key Invalid! No signed-in account in account.mdb."},
        {"invalid_key",
         [&] {
             Sqlite(folder.File("account.mdb"),
                    "INSERT INTO account VALUES ('not-a-key', 'pw', 'acc-id', 'acc-token', 77, "
                    "'cert', 1, '2026-12-11 18:30:05');");
         },
         "로그인된 계정 정보가 올바르지 않습니다.\nZentoba Launcher에서 다시 로그인해 주세요.",
         "ERROR   User Key Invalid!"},
        {"folder_not_made",
         [&] {
             Sqlite(folder.File("account.mdb"), "DELETE FROM account;");
             SignIn();
             fs::remove_all(folder.File("user"));
         },
         "사용자 폴더를 만들 수 없습니다.\n" + userFolder +
             "\n(파일이나 폴더가 없습니다)\n프로그램 폴더의 권한과 디스크 공간을 확인해 주세요.",
         "ERROR   Create Folder Failed! " + userFolder + ": No such file or directory"},
        {"templates_not_copied",
         [&] {
             fs::create_directories(folder.File("user"));
             fs::remove(folder.File("data/QVST.mdb"));
         },
         "주문 데이터베이스를 만들 수 없습니다.\n" + folder.File("data/QVST.mdb") +
             "\n(파일이 없습니다)\n프로그램 폴더의 data 폴더와 디스크 공간을 확인해 주세요.",
         "ERROR   Copy File Failed! " + folder.File("data/QVST.mdb") +
             ": No such file or directory"},
        {"order_database_damaged",
         [&] {
             fs::create_directories(userFolder);
             TempProgramFolder::WriteFile(userFolder + "/QV.mdb", std::string(8192, 'Z'));
         },
         "데이터베이스 파일이 손상되어 읽을 수 없습니다.\n" + userFolder +
             "/QV.mdb\n파일은 그대로 두었습니다. 백업에서 복원해 주세요.",
         "ERROR   [DB_check] " + userFolder +
             "/QV.mdb is damaged: [26] [SQLite]file is not a database (26)"},
        // Said in Korean in the box, in the system's words in the log.
        {"template_is_a_fifo",
         [&] {
             fs::remove_all(userFolder);
             ASSERT_EQ(::mkfifo(folder.File("data/QVST.mdb").c_str(), 0600), 0);
         },
         "주문 데이터베이스를 만들 수 없습니다.\n" + folder.File("data/QVST.mdb") +
             "\n(파일 자리에 FIFO(이름 있는 파이프)가 있습니다)\n프로그램 폴더의 data 폴더와 "
             "디스크 공간을 확인해 주세요.",
         "ERROR   Copy File Failed! " + folder.File("data/QVST.mdb") + ": a FIFO"},
        {"folder_place_taken",
         [&] {
             fs::remove_all(userFolder);
             TempProgramFolder::WriteFile(userFolder, "");
         },
         "사용자 폴더를 만들 수 없습니다.\n" + userFolder +
             "\n(폴더 자리에 폴더가 아닌 것이 있습니다)\n프로그램 폴더의 권한과 디스크 공간을 "
             "확인해 주세요.",
         "ERROR   Create Folder Failed! " + userFolder + ": Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const std::size_t boxesBefore = prompter.Texts().size();
        int exitCode;
        {
            CTessaroDlg dlg;
            exitCode = dlg.DoModal();
        }
        EXPECT_EQ(exitCode, 18);
        ASSERT_EQ(prompter.Texts().size(), boxesBefore + 1);
        EXPECT_EQ(prompter.Texts().back(), c.box);
        EXPECT_EQ(prompter.Boxes().back().caption, "Zentoba Plus");
        EXPECT_TRUE(LogHas(c.log)) << folder.ReadLog();
        EXPECT_EQ(LogLines().back(), "INFO    Stop all process.");
        SaveBoxPicture(std::string("startup_") + c.name, c.box);
    }
    EXPECT_FALSE(LogHas("INFO    Zentoba Plus initializing complete..."));
}

// What stands in place of a file the start reads (a FIFO nobody writes, a folder, a link where
// the settings may have none, a settings file of gigabytes), or beside a database where SQLite
// keeps its journal, its write-ahead log and the log's index (there also a link to an outside
// file, which SQLite refuses to follow; a journal naming another file for SQLite to open and
// delete; an index with a second name, which SQLite would write through), ends the start as a
// held file does: nothing of it is read or waited for, the box and the ERROR line name the file
// and what stands there, and the program ends with 18; the thing stays as it was, and so does
// the outside file. A link to a database counts as what it leads to.
TEST_F(StartupTest, WhatStandsInPlaceOfAFileTheStartReadsEndsItNamingTheFile) {
    SignIn();
    fs::create_directories(UserFile(""));
    fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV.mdb"));
    fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
    SetStoredVersion("v1.57");
    const auto fifo = [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
    const std::string aFifo = "파일 자리에 FIFO(이름 있는 파이프)가 있습니다";
    struct Case {
        std::string name;
        std::string path;
        std::function<void(const std::string& at)> plant;
        std::string stands;
        std::string logged;
        std::string besides = {};  // a file the plant makes besides, removed with it
    };
    const std::string outside = folder.Path() + "-outside.txt";
    const std::string outsideBytes(71, 'o');
    const auto linkOutside = [&](const std::string& at) { fs::create_symlink(outside, at); };
    const std::string aLink = "파일 자리에 링크가 있습니다";
    std::vector<Case> cases = {
        {"a FIFO at the settings file", folder.File("Zentoba_settings.ini"), fifo, aFifo, "a FIFO"},
        {"3 GiB at the settings file (sparse)", folder.File("Zentoba_settings.ini"),
         [](const std::string& at) {
             TempProgramFolder::WriteFile(at, "[hosts]\n");
             fs::resize_file(at, std::uint64_t{3} << 30);
         },
         "파일이 너무 큽니다: 3.0GB, 한도 1.0MB", "3221225472 bytes, over the bound of 1048576"},
        {"a link at the settings file", folder.File("Zentoba_settings.ini"),
         [&](const std::string& at) { fs::create_symlink(at + ".kept", at); },
         "파일 자리에 링크가 있습니다", "a link"},
        {"a FIFO at account.mdb", folder.File("account.mdb"), fifo, aFifo, "a FIFO"},
        {"a folder at config.mdb", folder.File("config.mdb"),
         [](const std::string& at) { fs::create_directories(at + "/in"); },
         "파일 자리에 폴더가 있습니다", "a folder"},
        {"a FIFO at QV.mdb", UserFile("QV.mdb"), fifo, aFifo, "a FIFO"},
        {"a link to a FIFO at QVST.mdb", UserFile("QVST.mdb"),
         [](const std::string& at) {
             ASSERT_EQ(::mkfifo((at + ".fifo").c_str(), 0600), 0);
             fs::create_symlink(at + ".fifo", at);
         },
         aFifo, "a FIFO"},
    };
    for (const std::string& side :
         {folder.File("account.mdb-journal"), folder.File("config.mdb-wal"), UserFile("QV.mdb-wal"),
          UserFile("QVST.mdb-shm")})
        for (const PlantedKind& kind : kPlantedKinds)
            cases.push_back(
                {std::string(kind.name) + " at " + side, side, kind.plant, kind.stands, kind.what});
    const std::string named = "파일 자리에 다른 파일을 가리키는 저널이 있습니다: " + outside;
    const std::string namedLogged =
        "a journal naming another file for SQLite to open and delete: " + outside;
    cases.push_back({"a link to an outside file at account.mdb-journal",
                     folder.File("account.mdb-journal"), linkOutside, aLink, "a link"});
    cases.push_back({"a link to an outside file at QV.mdb-journal", UserFile("QV.mdb-journal"),
                     linkOutside, aLink, "a link"});
    cases.push_back({"a hot journal naming an outside file at account.mdb-journal",
                     folder.File("account.mdb-journal"),
                     [&](const std::string& at) {
                         TempProgramFolder::WriteFile(
                             at, HotJournalNaming(folder.File("account.mdb"), outside));
                     },
                     named, namedLogged});
    cases.push_back(
        {"a hot journal naming QV.mdb itself at QV.mdb-journal", UserFile("QV.mdb-journal"),
         [&](const std::string& at) {
             TempProgramFolder::WriteFile(at,
                                          HotJournalNaming(UserFile("QV.mdb"), UserFile("QV.mdb")));
         },
         "파일 자리에 다른 파일을 가리키는 저널이 있습니다: " + UserFile("QV.mdb"),
         "a journal naming another file for SQLite to open and delete: " + UserFile("QV.mdb")});
    cases.push_back({"a hard link to an outside file at QVST.mdb-shm beside a log of garbage",
                     UserFile("QVST.mdb-shm"),
                     [&](const std::string& at) {
                         TempProgramFolder::WriteFile(UserFile("QVST.mdb-wal"),
                                                      std::string(100, 'g'));
                         fs::create_hard_link(outside, at);
                     },
                     "파일 자리에 다른 이름도 가진 파일(하드 링크)이 있습니다",
                     "a file with 2 names (a hard link), which SQLite would write through",
                     UserFile("QVST.mdb-wal")});
    TempProgramFolder::WriteFile(outside, outsideBytes);
    fs::permissions(outside,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool there = fs::exists(fs::symlink_status(c.path));
        if (there) fs::rename(c.path, c.path + ".kept");
        ASSERT_NO_FATAL_FAILURE(c.plant(c.path));
        const fs::file_type planted = fs::symlink_status(c.path).type();
        // A device planted as a link (no node may be made here) is seen beside a database as the
        // link it is.
        const bool deviceLink = c.logged == "a device" && planted == fs::file_type::symlink;
        const std::string stands = deviceLink ? "파일 자리에 링크가 있습니다" : c.stands;
        const std::string logged = deviceLink ? "a link" : c.logged;
        fs::remove_all(folder.File("logs"));
        const std::size_t boxesBefore = prompter.Texts().size();
        int exitCode;
        {
            CTessaroDlg dlg;
            exitCode = dlg.DoModal();
        }
        EXPECT_EQ(exitCode, 18);
        const std::string box = "프로그램 폴더의 파일을 읽을 수 없습니다.\n" + c.path + "\n(" +
                                stands +
                                ")\n그 자리에 있는 것을 확인해 올바른 파일로 바꾼 뒤 Zentoba "
                                "Plus를 다시 시작해 주세요.";
        ASSERT_EQ(prompter.Texts().size(), boxesBefore + 1);
        ASSERT_EQ(prompter.Texts().back(), box);
        EXPECT_TRUE(LogHas("ERROR   [StartFiles] " + c.path + " cannot be read (" + logged +
                           "): nothing of it is read or waited for"))
            << folder.ReadLog();
        EXPECT_EQ(LogLines().back(), "INFO    Stop all process.");
        EXPECT_FALSE(LogHas("INFO    Zentoba Plus initializing complete..."));
        EXPECT_EQ(fs::symlink_status(c.path).type(), planted);
        EXPECT_EQ(TempProgramFolder::ReadFile(outside), outsideBytes);
        EXPECT_EQ(fs::status(outside).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        if (c.name == "a FIFO at QV.mdb") SaveBoxPicture("startup_fifo_in_place", box);
        if (c.name.starts_with("a hot journal naming QV.mdb"))
            SaveBoxPicture("startup_journal_naming_another_file", box);
        fs::remove_all(c.path);
        fs::remove(c.path + ".fifo");
        if (!c.besides.empty()) fs::remove(c.besides);
        if (there) fs::rename(c.path + ".kept", c.path);
    }
    EXPECT_TRUE(fs::exists(UserFile("QV.mdb")));
    fs::remove(outside);
}

// The desktop ends the session (SIGTERM) while the start waits for QV.mdb, which another program
// took at the start's probe: the wait is cut short and the start ends once that step has ended,
// with 0 and no box, nothing of the orders shown. Without that the start would wait out the
// connection's whole Timeout (here ten minutes), then show the held file's box and wait for
// staff. The test's patience with the end is 5 s from the signal.
TEST_F(StartupTest, ASigtermWhileTheStartWaitsForAHeldFileEndsItWhenThatStepEnds) {
    SignIn();
    WatchShutdownSignals();
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=600000;NoCreat=1;");
    Database holder;
    std::mutex mutex;
    std::condition_variable endedOrTimedOut;
    bool ended = false;
    std::atomic<bool> patienceRanOut{false};
    std::thread desktop;
    SetStartReadProbe([&] {
        ASSERT_EQ(holder.Open(UserFile("QV.mdb")), 0);
        holder.Execute("BEGIN EXCLUSIVE");
        desktop = std::thread([&] {
            // Once a statement of the start waits for the file, the session ends.
            while (StatementsWaitingForTheFile() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::kill(::getpid(), SIGTERM);
            std::unique_lock lock(mutex);
            if (!endedOrTimedOut.wait_for(lock, std::chrono::seconds(5), [&] { return ended; })) {
                patienceRanOut = true;
                EndDatabaseWaits();  // so that the test fails instead of waiting ten minutes
            }
        });
    });
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = dlg.DoModal();
    }
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    endedOrTimedOut.notify_all();
    if (desktop.joinable()) desktop.join();
    SetStartReadProbe({});
    holder.Execute("COMMIT");
    EXPECT_FALSE(patienceRanOut.load());
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(prompter.Texts().empty()) << ::testing::PrintToString(prompter.Texts());
    EXPECT_TRUE(
        LogHas("INFO    [CTessaroDlg] SIGTERM during the start: it ends after the step "
               "under way"))
        << folder.ReadLog();
    EXPECT_FALSE(LogHas("INFO    Zentoba Plus initializing complete..."));
    EXPECT_EQ(LogLines().back(), "INFO    Stop all process.");
}

// Whatever the start throws (memory that cannot be had, a library's failure; here at the
// start's first read) ends it as every start-up failure does: a box names the cause, an ERROR
// line too, and the program ends with 18 in order.
TEST_F(StartupTest, AnExceptionAtTheStartShowsItsBoxAndEndsWith18) {
    SignIn();
    const struct {
        const char* name;
        std::function<void()> thrown;
        std::string box;
        std::string cause;
    } cases[] = {
        {"memory", [] { throw std::bad_alloc(); },
         "메모리가 부족하여 Zentoba Plus를 시작하지 못했습니다.\n(std::bad_alloc)\n다른 프로그램을 "
         "닫은 뒤 Zentoba Plus를 다시 시작해 주세요.",
         "std::bad_alloc"},
        {"library_failure", [] { throw std::runtime_error("the library's own words"); },
         "Zentoba Plus를 시작하지 못했습니다.\n(the library's own words)\n로그 파일에서 원인을 "
         "확인한 뒤 Zentoba Plus를 다시 시작해 주세요.",
         "the library's own words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetStartReadProbe(c.thrown);
        const std::size_t boxesBefore = prompter.Texts().size();
        int exitCode;
        {
            CTessaroDlg dlg;
            exitCode = dlg.DoModal();
        }
        SetStartReadProbe({});
        EXPECT_EQ(exitCode, 18);
        ASSERT_EQ(prompter.Texts().size(), boxesBefore + 1);
        EXPECT_EQ(prompter.Texts().back(), c.box);
        EXPECT_TRUE(LogHas("ERROR   [CTessaroDlg] the start ended on an exception: " + c.cause))
            << folder.ReadLog();
        EXPECT_EQ(LogLines().back(), "INFO    Stop all process.");
        SaveBoxPicture(std::string("startup_exception_") + c.name, c.box);
    }
    EXPECT_FALSE(LogHas("INFO    Zentoba Plus initializing complete..."));
}

// An installer that is no program of this machine (a Windows program, a script) is never
// started and must not end the program at every start: its box comes, and start-up goes on,
// at each start while the file stays. So is a program larger than what the launcher may write
// ([launcher] max_update_pages pages of 4,096 bytes), which no update of the launcher's left:
// not even read for its digest.
TEST_F(StartupTest, InstallerThatCannotStartIsShownAndStartupGoesOn) {
    SignIn();
    const std::string setup = folder.File("setup.exe");
    const std::string marker = setup + "-ran";
    const std::string program = TempProgramFolder::ReadFile(ZENTOBA_TEST_PROGRAM);
    ASSERT_GT(program.size(), 4096u);
    const std::string kNoProgram = "이 컴퓨터에서 실행할 수 있는 프로그램이 아닙니다";
    const struct {
        const char* kind;
        std::string content, maxPages, reason, logged;
    } kinds[] = {
        {"a Windows program", "MZ\x90" + std::string(5000, '\0'), "", kNoProgram,
         "not an ELF file"},
        {"a script", "#!/bin/sh\ntouch '" + marker + "'\n", "", kNoProgram, "not an ELF file"},
        {"a program past one page", program, "1",
         "파일이 너무 큽니다: " + std::to_string(program.size()) + "바이트, 한도 4096바이트",
         std::to_string(program.size()) +
             " bytes, over the bound of 4096 ([launcher] max_update_pages)"},
    };
    std::size_t boxes = 0;
    for (const auto& [kind, content, maxPages, reason, logged] : kinds) {
        TempProgramFolder::WriteFile(setup, content);
        fs::permissions(setup, fs::perms::owner_all);
        if (!maxPages.empty()) folder.SetSetting("launcher", "max_update_pages", maxPages);
        const std::string box = "업데이트 설치 파일을 실행할 수 없습니다.\n" + setup + "\n(" +
                                reason +
                                ")\n이 파일을 지우거나 Zentoba Launcher에서 다시 업데이트해 "
                                "주세요.";
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(std::string(kind) + ", start " + std::to_string(start));
            fs::remove_all(folder.File("logs"));  // each run is told complete by its own log
            int exitCode;
            {
                CTessaroDlg dlg;
                exitCode = RunAndClose(dlg);
            }
            EXPECT_EQ(exitCode, 0);
            ASSERT_EQ(prompter.Texts().size(), ++boxes);
            EXPECT_EQ(prompter.Texts().back(), box);
            EXPECT_TRUE(
                LogHas("ERROR   [CTessaroDlg] " + setup + " could not be started: " + logged));
            EXPECT_FALSE(LogHas("INFO    Zentoba Plus Update Start..."));
        }
        EXPECT_TRUE(TempProgramFolder::ReadFile(setup) == content);
        EXPECT_FALSE(fs::exists(marker));
        if (boxes == 2) SaveBoxPicture("startup_setup_not_started", box);
    }

    // What stands in the installer's place is said in Korean; the log keeps the system's words.
    const struct {
        const char* kind;
        std::function<void()> put;
        std::string shown;
    } places[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(setup.c_str(), 0700), 0); },
         "파일 자리에 FIFO(이름 있는 파이프)가 있습니다"},
        {"a link to a program", [&] { fs::create_symlink(ZENTOBA_TEST_PROGRAM, setup); },
         "파일 자리에 링크가 있습니다"},
    };
    for (const auto& [kind, put, shown] : places) {
        SCOPED_TRACE(kind);
        fs::remove(setup);
        fs::remove_all(folder.File("logs"));
        put();
        {
            CTessaroDlg dlg;
            EXPECT_EQ(RunAndClose(dlg), 0);
        }
        ASSERT_EQ(prompter.Texts().size(), ++boxes);
        EXPECT_EQ(prompter.Texts().back(),
                  "업데이트 설치 파일을 실행할 수 없습니다.\n" + setup + "\n(" + shown +
                      ")\n이 파일을 지우거나 Zentoba Launcher에서 다시 업데이트해 주세요.");
        EXPECT_TRUE(LogHas("ERROR   [CTessaroDlg] " + setup +
                           " could not be started: not a plain file of this user"));
        EXPECT_TRUE(fs::exists(fs::symlink_status(setup)));
    }
}

// The desktop's ways to end a program (log-out and shutdown send SIGTERM, Ctrl+C SIGINT, a
// closed terminal SIGHUP) end Zentoba Plus as its close request does, also while a box is open
// over the window.
TEST_F(StartupTest, ShutdownSignalsEndTheProgramInOrder) {
    SignIn();
    // As the program does first thing: from here on the signals only wake the window.
    WatchShutdownSignals();
    struct Case {
        int signal;
        const char* name;
        bool boxOpen;
    } cases[] = {{SIGTERM, "SIGTERM", false}, {SIGINT, "SIGINT", true}, {SIGHUP, "SIGHUP", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.File("logs"));
        std::atomic<bool> boxShown{false};
        std::atomic<bool> boxEnded{false};
        QTimer opener;
        opener.setInterval(10);
        QObject::connect(&opener, &QTimer::timeout, [&] {
            if (!c.boxOpen || !Started()) return;
            opener.stop();
            QMessageBox box(QMessageBox::Warning, "Zentoba Plus", "장치를 찾을수 없습니다.",
                            QMessageBox::Ok);
            QTimer::singleShot(0, [&] { boxShown = true; });
            box.exec();
            boxEnded = true;
        });
        opener.start();
        std::thread signaller([&] {
            for (int i = 0; i < 3000 && !(Started() && (boxShown || !c.boxOpen)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::kill(::getpid(), c.signal);
        });
        int exitCode;
        {
            CTessaroDlg dlg;
            exitCode = dlg.DoModal();
            EXPECT_EQ(dlg.OrderWorker().State(), 0);
            EXPECT_FALSE(dlg.OrderDb().IsOpen());
        }
        signaller.join();
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(boxEnded.load(), c.boxOpen);
        EXPECT_TRUE(LogHas(std::string("INFO    [CTessaroDlg] ") + c.name + ": closing"));
        EXPECT_EQ(LogLines().back(), "INFO    Stop all process.");
        EXPECT_FALSE(FindPresenceWindow(kMainWindowTitle));
    }
}

// The window as start-up leaves it when the store state could not be read, for a person to
// look at.
TEST_F(StartupTest, TitleBandPictureWithTheStoreStateUnknown) {
    const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR");
    if (!shots || !*shots) GTEST_SKIP() << "ZENTOBA_SCREENSHOT_DIR not set";
    SignIn();
    CTessaroDlg dlg;
    QTimer grabber;
    QObject::connect(&grabber, &QTimer::timeout, [&] {
        if (!Started()) return;
        grabber.stop();
        dlg.grab(QRect(0, 0, 1000, 120)).save(QString::fromUtf8(shots) + "/title_band_unknown.png");
        dlg.Post(WM_CLOSE);
    });
    grabber.start(10);
    EXPECT_EQ(dlg.DoModal(), 0);
}

// The line of failing order polls in the started window: right-aligned in the strip above the
// order views, whole within the strip and clear of the section title's text, also of 완료's
// totals in the widths a busy day gives them. With ZENTOBA_SCREENSHOT_DIR set, the window's top
// is written for a person to look at, once per title.
TEST_F(StartupTest, TheLineOfFailingPollsLiesWhereNoTextOfTheStripLies) {
    SignIn();
    CTessaroDlg dlg;
    QTimer checker;
    bool checked = false;
    QObject::connect(&checker, &QTimer::timeout, [&] {
        if (!Started()) return;
        checker.stop();
        dlg.Send(WM_ORDER_POLL_STATE, 0, 0, OrderPollState{true, "12:04"});
        const QLabel& line = dlg.SubTitle().NoticeLabel();
        const auto* title = dlg.SubTitle().findChild<QLabel*>("1011");
        ASSERT_NE(title, nullptr);
        const QRect strip(200, 61, 795, 59);
        struct Case {
            const char* name;
            std::string title;
        } cases[] = {
            {"in_progress", SectionTitle(11, "")},
            {"completed_today", SectionTitle(12, "총 완료건수 : 0건       총 금액 : 0원")},
            {"completed_busy_day",
             SectionTitle(12, "총 완료건수 : 1234건       총 금액 : 12,345,678원")},
            {"printouts", SectionTitle(34, "")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            dlg.SubTitle().SetTitle(QString::fromStdString(c.title));
            const QRect at(line.mapTo(&dlg, QPoint(0, 0)), line.size());
            EXPECT_TRUE(line.isVisible());
            EXPECT_TRUE(strip.contains(at))
                << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
            EXPECT_LE(line.heightForWidth(line.width()), line.height()) << "the whole text fits";
            // Where the title's text ends and the notice's begins, in the window.
            const int titleRight = title->mapTo(&dlg, title->contentsRect().topLeft()).x() +
                                   QFontMetrics(title->font()).horizontalAdvance(title->text());
            const QRect drawn =
                QFontMetrics(line.font())
                    .boundingRect(at, Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
                                  line.text());
            EXPECT_GT(drawn.left(), titleRight) << c.title;
            EXPECT_TRUE(strip.contains(drawn));
            if (const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR"); shots && *shots)
                dlg.grab(QRect(0, 0, 1000, 200))
                    .save(QString::fromUtf8(shots) + "/order_poll_failure_line_" + c.name + ".png");
        }
        checked = true;
        dlg.Post(WM_CLOSE);
    });
    checker.start(10);
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_TRUE(checked);
}

// Start-up against the platform's store pages and the address search on loopback: the stores
// are geocoded on the way in, the agency clients are installed and the delivery status thread
// runs its first pass at once, which asks the platform server about a waiting agency link.
class StartupWithStoresTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        folder.SetSetting("network", "ca_file", ca.CaFile());
        folder.SetSetting("network", "connect_to",
                          stores.ConnectTo() + "," + kakao.ConnectTo("dapi.kakao.com", 443) + "," +
                              platform.ConnectTo("platform.maker.example", 48031) + "," +
                              platform.ConnectTo("platform.maker.example", 48041) + "," +
                              platform.ConnectTo("report.maker.example", 80));
    }
    void TearDown() override {
        RegisterAgencyClient(AgencyFamily::VorlanDlvy, nullptr);
        RegisterAgencyClient(AgencyFamily::CombineNet, nullptr);
        StartupTest::TearDown();
    }
    // The signed-in user's folder as an earlier run left it.
    void MakeUserFolder() const {
        fs::create_directories(UserFile(""));
        fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV.mdb"));
        fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
        SetStoredVersion("v1.57");
    }
    // A later start: the user's folder holds the store "엄마김밥" of the last sync with its
    // printer; the platform lists it, open, and a second store.
    void SignInWithTheStoreOfTheLastSync() {
        SignIn();
        MakeUserFolder();
        ASSERT_EQ(Sqlite(UserFile("QVST.mdb"),
                         "INSERT INTO s_comp (comp_id, comp_nm, mb_link_code, comp_enable) VALUES "
                         "(1, '엄마김밥', '77', 1); INSERT INTO s_prt (comp_id, com_no, baudrate) "
                         "VALUES (1, 'COM9', '9600');"),
                  0);
        stores.AddShop("77", "엄마김밥");
        stores.AddShop("78", "아빠분식");
        stores.SetShopState("77", "SALE");
    }
    std::size_t MappingSearches() const {
        std::size_t count = 0;
        for (const auto& request : platform.Requests())
            count += request.path == "/mapping" &&
                     request.body.find("DLVY_STORE_MAPPING_SEARCH") != std::string::npos;
        return count;
    }

    FakePlatform stores;
    TestCa ca{folder.Path()};
    TestCa::Issued cert = ca.IssueServer("kakao", {"dapi.kakao.com"});
    FakePeer kakao{{true, cert.certFile, cert.keyFile}};
};

TEST_F(StartupWithStoresTest, StoresAreGeocodedAndDeliveryWorkersRun) {
    SignIn();
    MakeUserFolder();
    ASSERT_EQ(
        Sqlite(UserFile("QVST.mdb"),
               "INSERT INTO s_dlvy (comp_id, agency_code, agency_name, link_code, link_state) "
               "VALUES (1, '바로고', '바로고', 'B-77', 'R');"),
        0);
    stores.AddShop("77", "엄마김밥",
                   R"("sp_addr1":"서울 강남구 테헤란로 12","sp_x_pos":"127.0","sp_y_pos":"37.0")");
    kakao.SetDefault([](const RecordedRequest&) {
        return FakeReply::Json(
            R"({"documents":[{"address":{"region_1depth_name":"서울","region_2depth_name":)"
            R"("강남구","region_3depth_name":"역삼동","main_address_no":"123","x":"127.0364",)"
            R"("y":"37.5006"},"road_address":{"road_name":"테헤란로","main_building_no":"12"}}]})");
    });

    // A status thread of its own: one that ran in an earlier window waits out its period.
    MainWindowServices services;
    SetMainWindowServices(&services);
    bool clientsInstalled = false;
    int exitCode;
    {
        CTessaroDlg dlg;
        std::thread closer([&] {
            // The first pass of the status thread follows the start at once.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!(Started() && MappingSearches() > 0) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            clientsInstalled = FindAgencyClient(AgencyFamily::VorlanDlvy) &&
                               FindAgencyClient(AgencyFamily::CombineNet);
            while (!FindPresenceWindow(kMainWindowTitle) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::int64_t result = -1;
            SendPresenceMessage(kMainWindowTitle, {WM_CLOSE, 0, 0}, &result);
        });
        exitCode = dlg.DoModal();
        closer.join();
    }
    SetMainWindowServices(nullptr);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(clientsInstalled);
    EXPECT_GE(MappingSearches(), 1u);
    EXPECT_EQ(g_pDeliveryList, nullptr);

    ASSERT_GE(kakao.RequestCount(), 1u);
    EXPECT_EQ(kakao.Requests()[0].Query("query"), "서울+강남구+테헤란로+12");
    Database settings;
    ASSERT_EQ(settings.Open(UserFile("QVST.mdb")), 0);
    std::vector<std::string> rows;
    settings.Query("SELECT * FROM s_comp WHERE mb_link_code = '77'", {}, [&](const Row& row) {
        rows.push_back(row["jibun_addr1"] + "|" + row["jibun_addr3"] + "|" + row["road_addr"] +
                       "|" + row["gps_lat"] + "|" + row["gps_lan"]);
    });
    EXPECT_EQ(rows, std::vector<std::string>{"서울|역삼동|테헤란로|37.5006|127.0364"});
}

// The platform holds the store sync: the window is painted all the same, from the stores of
// the last sync and with the store state unknown, and the launcher is told that the program
// is up. The workers wait for the stores; once the platform answers, its stores are taken in,
// the state read follows and the workers start.
TEST_F(StartupWithStoresTest, TheWindowIsPaintedWhileThePlatformHoldsTheStoreSync) {
    ASSERT_NO_FATAL_FAILURE(SignInWithTheStoreOfTheLastSync());
    std::mutex gateMutex;
    std::condition_variable gate;
    bool released = false;
    // The platform answered the store sync. A paint before that is a paint that did not wait,
    // whether the request was held by then or had not left yet (libcurl, opened at the
    // worker's first exchange, may take longer to load than the window takes to paint).
    std::atomic<bool> answered{false};
    stores.SetObserver([&](const RecordedRequest& request) {
        if (request.path != FakePlatform::kMemberInfoPath) return;
        std::unique_lock lock(gateMutex);
        // Bounded, so that a window that waits for the platform fails here instead of hanging.
        gate.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
        answered = true;
    });
    auto release = [&] {
        std::lock_guard lock(gateMutex);
        released = true;
        gate.notify_all();
    };
    std::atomic<int> launcherTold{0};
    PresenceServer launcher(kLauncherWindowTitle, [&](const PresenceMessage& m) -> std::int64_t {
        if (m.message == WM_LAUNCHER_EXIT && m.wParam == 1) ++launcherTold;
        return 0;
    });
    MainWindowServices services;
    SetMainWindowServices(&services);

    struct Seen {
        bool held = false;
        std::size_t stores = 0;
        std::uintptr_t shopState = 0;
        int orderWorker = -1;
        bool started = true;
    } whileHeld;
    std::size_t storesAfter = 0;
    std::uintptr_t shopStateAfter = kShopStateUnknown;
    int exitCode;
    {
        CTessaroDlg dlg;
        QTimer watcher;
        watcher.setInterval(5);
        bool looked = false;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (!looked) {
                if (!dlg.FirstPaintDone() || launcherTold.load() == 0) return;
                looked = true;
                whileHeld.held = !answered.load();
                {
                    std::lock_guard lock(g_csCompanyList);
                    whileHeld.stores = dlg.Companies().size();
                }
                whileHeld.shopState = dlg.ShopButtonState();
                whileHeld.orderWorker = dlg.OrderWorker().State();
                whileHeld.started = Started();
                release();
                return;
            }
            if (!Started()) return;
            watcher.stop();
            {
                std::lock_guard lock(g_csCompanyList);
                storesAfter = dlg.Companies().size();
            }
            shopStateAfter = dlg.ShopButtonState();
            dlg.Post(WM_CLOSE);
        });
        watcher.start();
        exitCode = dlg.DoModal();
        release();
    }
    SetMainWindowServices(nullptr);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(whileHeld.held) << "the window waited for the platform";
    EXPECT_EQ(whileHeld.stores, 1u) << "the store of the last sync";
    EXPECT_EQ(whileHeld.shopState, kShopStateUnknown);
    EXPECT_EQ(whileHeld.orderWorker, 0) << "the order thread needs the stores";
    EXPECT_FALSE(whileHeld.started);
    EXPECT_EQ(launcherTold.load(), 1);
    // The platform's stores and the state of the first came in after its answer.
    EXPECT_EQ(storesAfter, 2u);
    EXPECT_EQ(shopStateAfter, 1u);
    std::vector<std::string> paths;
    for (const auto& request : stores.Requests()) paths.push_back(request.path);
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 3),
              (std::vector<std::string>{FakePlatform::kMemberInfoPath, FakePlatform::kShopListPath,
                                        FakePlatform::kSaleStatusPath}));
}

// The start-up's store sync fails (the platform's store list cannot be read): the day starts on
// the stored store, and the sync is asked again after the order thread's next poll, and after
// the poll after that while it fails, until it has gone through once; the store state is read
// again after it, now that the store's link is known.
TEST_F(StartupWithStoresTest, AFailedStoreSyncIsAskedAgainAfterTheNextPoll) {
    ASSERT_NO_FATAL_FAILURE(SignInWithTheStoreOfTheLastSync());
    stores.SetReply(FakePlatform::kShopListPath,
                    FakeReply::Json(R"({"result":"ok","result_text":"","list":[)"
                                    R"({"sp_idx":"77","sp_name_category":7}]})"));
    auto logCount = [&](const std::string& text) {
        const std::string log = folder.ReadLog();
        std::size_t count = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    };
    const std::string failed = "store sync failed: asked again after the next order poll";
    const std::string asked = "the store sync is asked again";
    MainWindowServices services;
    SetMainWindowServices(&services);

    std::size_t storesWhileFailing = 0, storesAfter = 0, askedAfter = 0;
    int exitCode;
    {
        CTessaroDlg dlg;
        QTimer watcher;
        watcher.setInterval(5);
        int phase = 0;
        // Only a window that never asks again gets there; it then fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (std::chrono::steady_clock::now() > deadline) {
                watcher.stop();
                dlg.Post(WM_CLOSE);
                return;
            }
            if (phase == 0) {
                // The start's sync and the one asked after the first poll have failed.
                if (!Started() || logCount(failed) < 2) return;
                {
                    std::lock_guard lock(g_csCompanyList);
                    storesWhileFailing = dlg.Companies().size();
                }
                stores.ClearReply(FakePlatform::kShopListPath);
                // The order thread's next poll, 25 seconds on.
                dlg.Send(WM_ORDER_REDRAW);
                phase = 1;
                return;
            }
            {
                std::lock_guard lock(g_csCompanyList);
                storesAfter = dlg.Companies().size();
            }
            if (storesAfter != 2 || dlg.ShopButtonState() != 1) return;
            watcher.stop();
            // Later polls ask nothing.
            dlg.Send(WM_ORDER_REDRAW);
            dlg.Send(WM_ORDER_REDRAW);
            askedAfter = logCount(asked);
            dlg.Post(WM_CLOSE);
        });
        watcher.start();
        exitCode = dlg.DoModal();
    }
    SetMainWindowServices(nullptr);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(storesWhileFailing, 1u) << "the stored store";
    EXPECT_EQ(storesAfter, 2u);
    EXPECT_EQ(askedAfter, 2u);
    EXPECT_EQ(logCount(failed), 2u);
    EXPECT_GE(logCount("Parsing GetZentobaStores Result fail."), 2u);
    // The first sync asked again came after the first poll.
    std::vector<std::string> paths;
    for (const auto& request : stores.Requests())
        if (request.path == FakePlatform::kShopListPath ||
            request.path == FakePlatform::kOrderListPath)
            paths.push_back(request.path);
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 3),
              (std::vector<std::string>{FakePlatform::kShopListPath, FakePlatform::kOrderListPath,
                                        FakePlatform::kShopListPath}));
    EXPECT_EQ(stores.Requests(FakePlatform::kShopListPath).size(), 3u);
}

TEST_F(StartupTest, TheReportOfCompletedOrdersNeverHoldsUpTheWindowOrItsClose) {
    // A completed order of this month, never reported; the server takes the report and never
    // answers, and an exchange would wait ten minutes for it.
    ASSERT_NO_FATAL_FAILURE(SignInWithCompletedOrders({"R-1"}));
    folder.SetSetting("network", "timeout_ms", "600000");
    std::atomic<bool> reportAsked{false};
    platform.SetDefault([&](const RecordedRequest& request) {
        if (request.body.find("ZENTOBA_ORDER_MOD") != std::string::npos) {
            reportAsked = true;
            return FakeReply::Hang();
        }
        return FakeReply::Json(R"({"result":"fail","result_text":"test platform"})");
    });

    int exitCode;
    {
        CTessaroDlg dlg;
        // Started while the report waits (it starts after the first paint), and closed
        // without waiting for it.
        exitCode = RunAndClose(dlg, [&] { return reportAsked.load(); });
        EXPECT_FALSE(dlg.Reporter().Running());
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(reportAsked.load());
    std::string marked = "none";
    Database qv;
    ASSERT_EQ(qv.Open(UserFile("QV.mdb")), 0);
    qv.Query("SELECT set_data FROM s_order WHERE app_order_id = 'R-1'", {},
             [&](const Row& row) { marked = row["set_data"]; });
    EXPECT_EQ(marked, "0");
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("info")), "")
        << "the window start stays for the next run";
}

// With orders to report at start-up, the periodic check's first update check and report request
// wait for the start's report run: the maker's server gets the update check after the run's
// last request, never between them. The run's first request is held until the check thread has
// either asked for the update check or said that it waits.
TEST_F(StartupTest, TheStartsReportComesBeforeTheFirstUpdateCheck) {
    ASSERT_NO_FATAL_FAILURE(SignInWithCompletedOrders({"R-1", "R-2"}));
    ReportGate gate;
    ConnectTo(gate);

    int exitCode;
    {
        CTessaroDlg dlg;
        QTimer watcher;
        watcher.setInterval(5);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (gate.reports.load() == 0) return;
            if (!gate.released) {
                if (gate.UpdateChecks() == 0 &&
                    folder.ReadLog().find("[CheckThread] the update check and the report wait") ==
                        std::string::npos)
                    return;
                gate.Release();
            }
            if (gate.UpdateChecks() == 0 && std::chrono::steady_clock::now() < deadline) return;
            watcher.stop();
            dlg.Post(WM_CLOSE);
        });
        watcher.start();
        exitCode = dlg.DoModal();
        gate.Release();
    }
    EXPECT_EQ(exitCode, 0);
    std::vector<std::string> services;
    for (const auto& envelope : gate.server.Envelopes())
        if (envelope.serviceCode == "ZENTOBA_ORDER_MOD" ||
            envelope.serviceCode == "ZENTOBA_UPDATE_CHECK_V2")
            services.push_back(envelope.serviceCode + " " + envelope.Member("ORDER_NO"));
    EXPECT_EQ(services, (std::vector<std::string>{"ZENTOBA_ORDER_MOD R-1", "ZENTOBA_ORDER_MOD R-2",
                                                  "ZENTOBA_UPDATE_CHECK_V2 "}));
}

// The maker's server hears the start's report run whole: the periodic check's first update
// check and report request and the status thread's first store-mapping search come after its
// last request. They wait for the open orders' first status pass too, and the report request
// then reports the order that pass found completed on the platform at once, not twelve hours
// later. The start's run has chosen its orders before that pass finishes any.
TEST_F(StartupTest, AnOrderTheFirstStatusPassFinishesIsReportedRightAfterTheStartsReport) {
    ASSERT_NO_FATAL_FAILURE(SignInWithCompletedOrders({"R-1"}));
    // Accepted at the last close and completed on the platform since; printed to the end.
    ASSERT_EQ(Sqlite(UserFile("QV.mdb"),
                     "INSERT INTO s_order (app_nm, app_order_id, app_order_code, app_link_code, "
                     "comp_nm, order_datetime, order_status, order_delivery_type, order_check, "
                     "print_state, print_done) VALUES ('Zentoba', '2001', 'B2001', '77', "
                     "'분식나라', datetime('now', 'localtime', '-1 minutes'), 'M', '2', 1, 1, 1);"),
              0);
    // A store with its printer, and an agency link that waits for its mapping.
    ASSERT_EQ(Sqlite(UserFile("QVST.mdb"),
                     "INSERT INTO s_comp (comp_id, comp_nm, mb_link_code, comp_enable) VALUES "
                     "(1, '분식나라', '77', 1); INSERT INTO s_prt (comp_id, com_no, baudrate) "
                     "VALUES (1, 'COM9', '9600'); INSERT INTO s_dlvy (comp_id, agency_code, "
                     "agency_name, link_code, link_state) VALUES (1, '바로고', '바로고', 'B-77', "
                     "'R');"),
              0);
    ReportGate gate;
    ConnectTo(gate);
    FakePlatformServer& server = gate.server;
    const auto bothHoldsSaid = [&] {
        const std::string log = folder.ReadLog();
        return log.find("[CheckThread] the update check and the report wait") !=
                   std::string::npos &&
               log.find("[DeliveryStatusThread] the store-mapping search waits") !=
                   std::string::npos;
    };
    // The platform has completed 2001; it says so once the start's run has ended, so that the
    // first status pass ends after it.
    std::mutex passMutex;
    std::condition_variable passGate;
    bool passMayEnd = false;
    const auto letThePassEnd = [&] {
        {
            std::lock_guard lock(passMutex);
            passMayEnd = true;
        }
        passGate.notify_all();
    };
    platform.Route("GET", FakePlatform::kOrderCheckPath, [&](const RecordedRequest&) {
        std::unique_lock lock(passMutex);
        passGate.wait(lock, [&] { return passMayEnd; });
        return FakeReply::Json(R"({"result":"ok","result_text":"","od_status":"4"})");
    });
    // Seen once the start's run had ended, while the first status pass still waited.
    bool heldAfterTheRun = false;
    std::size_t updateChecksBeforeThePass = 0;
    auto reported = [&](const std::string& orderNo) {
        for (const auto& e : server.Envelopes("ZENTOBA_ORDER_MOD"))
            if (e.Member("ORDER_NO") == orderNo) return true;
        return false;
    };
    // A status thread of its own: one that ran in an earlier window waits out its period.
    MainWindowServices services;
    SetMainWindowServices(&services);
    int exitCode;
    {
        CTessaroDlg dlg;
        QTimer watcher;
        watcher.setInterval(5);
        bool passLetGo = false;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            // The start's run is held at its first request until both workers said they wait.
            if (!gate.released && gate.reports.load() > 0 && bothHoldsSaid()) gate.Release();
            if (!passLetGo && dlg.Reporter().Runs() >= 1) {
                heldAfterTheRun = dlg.StartReportPending();
                updateChecksBeforeThePass = gate.UpdateChecks();
                passLetGo = true;
                letThePassEnd();
            }
            // Closed once all of it has happened: the workers asked, and the run that reported
            // 2001 ended, which marks what the server confirmed (the close would cut it short).
            const bool allIn = reported("2001") && !dlg.Reporter().Running() &&
                               !server.Envelopes(kServiceStoreMappingSearch).empty() &&
                               gate.UpdateChecks() > 0;
            if (!allIn) return;
            watcher.stop();
            dlg.Post(WM_CLOSE);
        });
        watcher.start();
        exitCode = dlg.DoModal();
        gate.Release();
        letThePassEnd();
    }
    SetMainWindowServices(nullptr);
    EXPECT_EQ(exitCode, 0);
    // The start's run over, the workers still waited for the first status pass.
    EXPECT_TRUE(heldAfterTheRun);
    EXPECT_EQ(updateChecksBeforeThePass, 0u);

    const auto envelopes = server.Envelopes();
    ASSERT_FALSE(envelopes.empty());
    // The start's run is the first; it chose R-1 alone, before the status pass finished 2001.
    ASSERT_EQ(envelopes[0].serviceCode, "ZENTOBA_ORDER_MOD");
    const std::string startsRun = envelopes[0].traceNo;
    std::vector<std::string> startsOrders;
    std::size_t lastOfStartsRun = 0;
    for (std::size_t i = 0; i < envelopes.size(); ++i)
        if (envelopes[i].serviceCode == "ZENTOBA_ORDER_MOD" && envelopes[i].traceNo == startsRun) {
            startsOrders.push_back(envelopes[i].Member("ORDER_NO"));
            lastOfStartsRun = i;
        }
    EXPECT_EQ(startsOrders, std::vector<std::string>{"R-1"});
    std::vector<std::string> after;
    for (std::size_t i = lastOfStartsRun + 1; i < envelopes.size(); ++i)
        after.push_back(envelopes[i].serviceCode + " " + envelopes[i].Member("ORDER_NO"));
    for (const char* service : {"ZENTOBA_UPDATE_CHECK_V2 ", "ZENTOBA_ORDER_MOD 2001"})
        EXPECT_NE(std::find(after.begin(), after.end(), service), after.end()) << service;
    std::size_t searches = 0;
    for (const auto& e : envelopes) searches += e.serviceCode == kServiceStoreMappingSearch;
    EXPECT_GE(searches, 1u);
    for (std::size_t i = 0; i <= lastOfStartsRun; ++i)
        EXPECT_EQ(envelopes[i].serviceCode, "ZENTOBA_ORDER_MOD") << i;

    // 2001 is completed and marked as reported.
    Database qv;
    ASSERT_EQ(qv.Open(UserFile("QV.mdb")), 0);
    std::string row;
    qv.Query("SELECT order_status, set_data FROM s_order WHERE app_order_id = '2001'", {},
             [&](const Row& r) { row = r["order_status"] + "|" + r["set_data"]; });
    EXPECT_EQ(row, "E|1");
}

TEST_F(StartupTest, RegistrationSwitchesEndWithoutAWindow) {
    CTessaroApp app;
    EXPECT_TRUE(CTessaroApp::IsRegistrationRun({"zentoba-plus", "/Regserver"}));
    EXPECT_TRUE(CTessaroApp::IsRegistrationRun({"zentoba-plus", "-unregserver"}));
    EXPECT_FALSE(CTessaroApp::IsRegistrationRun({"zentoba-plus", "/Embedding"}));
    EXPECT_FALSE(CTessaroApp::IsRegistrationRun({"zentoba-plus", "/Automation"}));
    EXPECT_EQ(app.InitInstance({"zentoba-plus", "/Regserver"}), 0);
    EXPECT_EQ(folder.ReadLog(), "");
}

}  // namespace

namespace {

// A later start against the platform: the printers take the stores' origin texts from the
// platform's store list; with the platform down they keep their own, since the stores loaded
// from the settings database carry none.
class StartupOriginTextTest : public StartupWithStoresTest {
  protected:
    void SetUp() override {
        StartupWithStoresTest::SetUp();
        SignIn();
        MakeUserFolder();
        ASSERT_EQ(
            Sqlite(UserFile("QVST.mdb"),
                   "INSERT INTO s_comp (comp_id, comp_nm, mb_link_code, comp_enable) VALUES "
                   "(1, '엄마김밥', '77', 1);"
                   "INSERT INTO s_prt (comp_id, default_rc_cnt, com_no, baudrate, "
                   "is_origin_use, origin_text) VALUES (1, 2, 'COM9', '9600', 1, '예전 원산지');"),
            0);
        stores.AddShop("77", "엄마김밥",
                       R"("sp_addr1":"서울 강남구 테헤란로 12","sp_origin":"쌀: 국내산")");
    }
    std::string OriginText() const {
        Database settings;
        if (settings.Open(UserFile("QVST.mdb")) != 0) return "<not opened>";
        std::string text = "<no row>";
        settings.Query("SELECT origin_text FROM s_prt", {},
                       [&](const Row& row) { text = row["origin_text"]; });
        return text;
    }
};

TEST_F(StartupOriginTextTest, PrintersTakeTheOriginTextsOfThePlatform) {
    CTessaroDlg dlg;
    EXPECT_EQ(RunAndClose(dlg), 0);
    EXPECT_EQ(OriginText(), "쌀: 국내산");
}

// The settings pages are built when a settings entry is first chosen, not at start-up: their
// start-up duty, the platform's origin texts into the printers, is done without them, and the
// pages built later show the lists the window holds.
TEST_F(StartupOriginTextTest, TheSettingsPagesAreBuiltWhenFirstChosen) {
    CTessaroDlg dlg;
    bool builtAtStart = true;
    std::atomic<int> printerRows{-1};
    QTimer chooser;
    chooser.setInterval(10);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (!Started() || printerRows >= 0) return;
        builtAtStart = dlg.Settings().Container() != nullptr;
        dlg.Settings().ChangeTab(4);
        auto* manage = qobject_cast<CManageDlg*>(dlg.Settings().Container());
        printerRows = manage && manage->VisiblePage() == &manage->PrinterPage()
                          ? manage->PrinterPage().List().GetItemCount()
                          : 0;
    });
    chooser.start();
    EXPECT_EQ(RunAndClose(dlg, [&] { return printerRows >= 0; }), 0);
    EXPECT_FALSE(builtAtStart);
    EXPECT_EQ(printerRows, 1);
    EXPECT_EQ(OriginText(), "쌀: 국내산");
}

TEST_F(StartupOriginTextTest, PlatformDownLeavesThePrintersOriginTexts) {
    stores.Refuse(FakePlatform::kShopListPath, "점검 중입니다.");
    CTessaroDlg dlg;
    EXPECT_EQ(RunAndClose(dlg), 0);
    EXPECT_EQ(OriginText(), "예전 원산지");
}

}  // namespace

// How the main window waits for its peers, in this process against the loopback world: every
// answer comes posted, in the order it arrives; an answer is applied to the order as it is when
// it comes, never over a newer state; what the platform took stands when the database cannot
// take it; and the close cuts what is pending short. Each test is ordered by events: the peers
// hold their answers until the test has seen what it waits for.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "controls/qt_translation.h"
#include "core/clock.h"
#include "core/messages.h"
#include "counter_staff.h"
#include "db/dao.h"
#include "fakes/fake_geocode_page.h"
#include "os/shutdown_signals.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "settings/manage_company_dlg.h"
#include "settings/manage_delivery_dlg.h"
#include "settings/manage_dlg.h"
#include "support/fake_clock.h"
#include "support/log_lines.h"
#include "support/shown_box.h"
#include "support/test_prompter.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_cancel_dlg.h"
#include "ui/order_change_ask.h"
#include "ui/order_hall_page.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/order_proc_dlvy_dlg.h"
#include "ui/order_proc_hall_detail_dlg.h"
#include "ui/order_submit_dlg.h"
#include "ui/tessaro_dlg.h"
#include "window_world.h"

namespace {

constexpr char kAccepted[] = "주문 접수되었습니다.";
// The box of a change the platform's state showed did not happen, before its cause line.
constexpr char kAcceptNotTakenText[] =
    "주문접수가 되지 않았습니다.\nZentoba에는 주문이 이전 상태 그대로 있습니다. 다시 시도해 "
    "주세요.\n";
constexpr char kCancelNotTakenText[] =
    "주문취소가 되지 않았습니다.\nZentoba에는 주문이 이전 상태 그대로 있습니다. 다시 시도해 "
    "주세요.\n";
constexpr char kServerError500[] = "[500] Zentoba 서버 오류 (HTTP 500)";
constexpr char kOk[] = R"({"result":"ok","result_text":"SUCCESS"})";

std::shared_ptr<std::atomic<bool>> Gate() {
    return std::make_shared<std::atomic<bool>>(false);
}

// A reply the platform holds until the gate opens (or the client closes the connection).
FakeReply HeldOk(const std::shared_ptr<std::atomic<bool>>& gate) {
    FakeReply reply = FakeReply::Json(kOk);
    reply.HeldUntil(gate);
    return reply;
}

class WaitsTest : public WindowWorldTest {
  protected:
    void SetUp() override {
        WindowWorldTest::SetUp();
        // Only the peers and the abort end an exchange here, never the runner's bounds (a day
        // of the clocks in use).
        folder.SetSetting("network", "timeout_ms", "86400000");
        folder.SetSetting("network", "max_exchange_ms", "86400000");
    }
    // Start-up as the window's run does it, the new order's popup closed by staff; afterInit
    // runs once the start-up's reads are done, before the window shows and the workers start.
    void Start(CTessaroDlg& dlg, const std::function<void()>& afterInit = {}) {
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        if (afterInit) afterInit();
        ModalScript alert;
        alert.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnClose"); });
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();
        ASSERT_TRUE(PumpUntil([&] { return alert.Finished() && list.IsTimerBusy() == 0; }))
            << folder.ReadLog();
    }
    // A double click on the order's row: its detail, with the steps staff take there.
    static void OpenDetail(CTessaroDlg& dlg) {
        CMyListCtrl& rows = dlg.OrderViews().ProcDlvyList().List();
        const QPoint row = rows.visualRect(rows.model()->index(0, 3)).center();
        QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, row);
        QTest::mouseRelease(rows.viewport(), Qt::LeftButton, {}, row);
    }
    // The buttons of `names` the detail shows, each followed by a blank.
    static std::string Offered(COrderProcDlvyDetailDlg& d,
                               std::initializer_list<const char*> names) {
        std::string offered;
        for (const char* name : names)
            if (auto* b = d.findChild<QAbstractButton*>(name); b && b->isVisibleTo(&d))
                offered += std::string(name) + " ";
        return offered;
    }
    // The in-progress row that shows the order, -1 when none does.
    static int RowOf(CTessaroDlg& dlg, const std::string& odIdx) {
        CMyListCtrl& rows = dlg.OrderViews().ProcDlvyList().List();
        std::lock_guard lock(g_csOrderMap);
        for (int row = 0; row < rows.GetItemCount(); ++row) {
            const auto* order = static_cast<const OrderRecord*>(rows.GetItemData(row));
            if (order && order->app_order_id == odIdx) return row;
        }
        return -1;
    }
    // A double click on the in-progress row of that order, once the list shows it.
    static void OpenDetailOf(CTessaroDlg& dlg, const std::string& odIdx) {
        ASSERT_TRUE(PumpUntil([&] { return RowOf(dlg, odIdx) >= 0; })) << odIdx << " not listed";
        CMyListCtrl& rows = dlg.OrderViews().ProcDlvyList().List();
        const QPoint at = rows.visualRect(rows.model()->index(RowOf(dlg, odIdx), 3)).center();
        QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(rows.viewport(), Qt::LeftButton, {}, at);
    }
    // 주문접수 with 40 minutes, and then `after` on the detail once it takes input again.
    static void AcceptThen(ModalScript& script,
                           std::function<void(COrderProcDlvyDetailDlg&)> after) {
        script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); });
        if (after) script.Then<COrderProcDlvyDetailDlg>(std::move(after));
    }
    // How many kitchen tickets of the order the printer took.
    std::size_t Tickets() const { return world.printer.Times("배달전표"); }
    // How often the printer received the text (the order number stands on each ticket and
    // receipt of the order).
    std::size_t Printed(const std::string& text) const { return world.printer.Times(text); }
    std::string Stored(const std::string& odIdx, const std::string& column) const {
        return WindowWorldTest::Stored("s_order", "app_order_id = ?", {odIdx}, column);
    }
    std::string JournalFile() const { return world.UserFile("unstored_orders.journal"); }
    // Whether the order journal holds the line.
    bool Journaled(const std::string& line) const {
        std::ifstream file(JournalFile(), std::ios::binary);
        for (std::string held; std::getline(file, held);)
            if (held == line) return true;
        return false;
    }
    // Staff accept the listed order (the platform takes it, one ticket prints) while QV.mdb
    // takes nothing, until the order journal holds the accept and the print mark.
    void AcceptIntoTheJournal(CTessaroDlg& dlg) {
        ModalScript accept;
        AcceptThen(accept, [](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
        OpenDetail(dlg);
        ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); })) << folder.ReadLog();
        EXPECT_TRUE(Shown(kAccepted)) << testing::PrintToString(prompter.Texts());
        ASSERT_TRUE(PumpUntil([&] { return Tickets() == 1 && GetPrintThread().Idle(); }));
        // The accept and the print mark reach the journal once the writer has tried again.
        ASSERT_TRUE(PumpUntil([&] {
            return OrderWriterIdle() && Journaled("print_done=1") && Journaled("order_status=M");
        })) << folder.ReadLog();
    }
    bool LogSinceHas(std::size_t from, const std::string& text) const {
        return folder.ReadLog().find(text, from) != std::string::npos;
    }
    bool Shown(const std::string& text) const {
        for (const std::string& shown : prompter.Texts())
            if (shown == text) return true;
        return false;
    }
    static std::string OpenStatus(CTessaroDlg& dlg, const std::string& odIdx) {
        std::lock_guard lock(g_csOrderMap);
        for (const auto& [key, order] : dlg.OpenOrders())
            if (order && order->app_order_id == odIdx) return order->order_status;
        return "gone";
    }
    static void End(CTessaroDlg& dlg) {
        dlg.OnClose();
        dlg.OnDestroy();
    }
    // After the change's request to `changePath`, the change's own question about the order's
    // state: its line in the log and its request at the platform. The status pass asks about
    // the open orders every 60 s, wherever that falls (on a slow machine, between the change and
    // this look): its questions are none of the change's.
    bool StateAskedAfter(const char* changePath) const {
        const auto lines = LogFileLines(folder.ReadLog());
        if (std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("[GetZentobaOrderStatus][SEND]") != std::string::npos &&
                       line.find("od_idx=7001") != std::string::npos;
            }))
            return false;
        bool changed = false;
        for (const RecordedRequest& request : world.platform.Requests()) {
            changed = changed || request.path == changePath;
            if (changed && request.path == FakePlatform::kOrderCheckPath &&
                request.Query("od_idx") == "7001")
                return true;
        }
        return false;
    }
    // The settings screens shown, as 가맹점 정보 in the navigation panel shows them.
    static CManageDlg* OpenSettings(CTessaroDlg& dlg) {
        dlg.TabDlg().Navigate(30);
        if (!PumpUntil([&] { return dlg.Settings().Container() != nullptr; })) return nullptr;
        return dynamic_cast<CManageDlg*>(dlg.Settings().Container());
    }
    // The platform takes the accept and cuts its reply off, and holds its answers about an
    // order's state until `stateGate` opens.
    void CutATakenAcceptAndHoldTheState(const std::shared_ptr<std::atomic<bool>>& stateGate) {
        FakeReply cut;
        cut.closeWithoutReply = true;
        world.platform.SetReply(FakePlatform::kOrderOkPath, cut);
        HoldTheStateOfATakenAccept(stateGate);
    }
    // The platform takes the accept, whatever it answers, and holds its answers about an
    // order's state until `stateGate` opens.
    void HoldTheStateOfATakenAccept(const std::shared_ptr<std::atomic<bool>>& stateGate) {
        world.platform.SetObserver([this, stateGate](const RecordedRequest& request) {
            if (request.path == FakePlatform::kOrderOkPath) world.platform.SetStatus("7001", "3");
            if (request.path != FakePlatform::kOrderCheckPath) return;
            // A failure bound, never a pace: the test opens the gate.
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!stateGate->load() && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
};

// The desktop's log-out while the platform holds an accept: the program ends with 0 at once,
// the platform sees the connection closed before it answered, no box comes after the close, and
// the order stays as it was (the next start's status pass takes what the platform did).
TEST_F(WaitsTest, TheCloseDuringAHeldAcceptCutsItShortAndEndsWithZero) {
    WatchShutdownSignals();
    auto gate = Gate();
    world.platform.SetReply(FakePlatform::kOrderOkPath, HeldOk(gate));
    CTessaroDlg dlg;
    ModalScript alert;
    alert.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnClose"); });
    ModalScript accept;
    bool opened = false;
    std::size_t boxesAtTheClose = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();
        if (!opened && alert.Finished() && list.IsTimerBusy() == 0 && list.List().GetItemCount()) {
            opened = true;
            AcceptThen(accept, nullptr);
            // Its own turn: the detail's loop must not run inside this timer's call, which Qt
            // does not call again meanwhile.
            QTimer::singleShot(0, &dlg, [&] { OpenDetail(dlg); });
            return;
        }
        if (opened && !world.platform.Requests(FakePlatform::kOrderOkPath).empty()) {
            driver.stop();
            boxesAtTheClose = prompter.Texts().size();
            ::kill(::getpid(), SIGTERM);
        }
    });
    driver.start(10);
    EXPECT_EQ(dlg.DoModal(), 0);
    gate->store(true);

    EXPECT_TRUE(PumpUntil([&] { return world.platform.Peer().ClosedByClient() == 1u; }))
        << "cut off on the wire";
    EXPECT_EQ(prompter.Texts().size(), boxesAtTheClose) << prompter.Texts().back();
    EXPECT_EQ(StoredOrder("order_status"), "O");
    EXPECT_EQ(Tickets(), 0u);
    EXPECT_FALSE(dlg.OrderDb().IsOpen());
}

// An answer is taken when it comes, not when an earlier wait ends: the update check's server
// holds its answer, and the accept's box comes meanwhile; the update question after it.
TEST_F(WaitsTest, TheAcceptsBoxComesWhileAnUpdateCheckIsHeld) {
    auto gate = Gate();
    std::atomic<int> checks{0};
    world.server.SetUpdateFiles({{"Zentoba Plus.exe", "9.99.0"}});
    world.server.OnService("ZENTOBA_UPDATE_CHECK_V2", [&](const FakePlatformServer::Envelope& e) {
        ++checks;
        FakeReply reply = world.server.DefaultAnswer(e);
        reply.HeldUntil(gate);
        return reply;
    });
    CTessaroDlg dlg;
    Start(dlg);
    ASSERT_TRUE(PumpUntil([&] { return checks.load() == 1; })) << folder.ReadLog();

    ModalScript accept;
    AcceptThen(accept, [](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    OpenDetail(dlg);
    ASSERT_TRUE(PumpUntil([&] { return Shown(kAccepted); })) << folder.ReadLog();
    EXPECT_FALSE(Shown("업데이트를 하시겠습니까?\n(프로그램 종료 후 업데이트를 진행합니다)"));

    prompter.SetNextAnswer(IDNO);
    gate->store(true);
    ASSERT_TRUE(PumpUntil([&] {
        return Shown("업데이트를 하시겠습니까?\n(프로그램 종료 후 업데이트를 진행합니다)");
    }));
    const auto boxes = prompter.Texts();
    EXPECT_LT(std::find(boxes.begin(), boxes.end(), kAccepted) - boxes.begin(),
              std::find(boxes.begin(), boxes.end(),
                        "업데이트를 하시겠습니까?\n(프로그램 종료 후 업데이트를 진행합니다)") -
                  boxes.begin());
    ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); }));
    End(dlg);
}

// QV.mdb locked by another program while staff dismiss the alert and accept: the window goes on
// while the writes wait, the platform's accept stands (its box, one ticket, no second 주문접수),
// and once the lock goes the order reaches the database accepted.
TEST_F(WaitsTest, ALockedOrderDatabaseNeitherFreezesTheWindowNorUndoesAnAccept) {
    // The busy time-out of the program's connections, shortened for the test.
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=1500;NoCreat=1;");
    // The platform keeps answering "new" until the accept's answer is in.
    world.platform.SetReply(FakePlatform::kOrderOkPath, FakeReply::Json(kOk));
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();
    // The popup comes up; the lock is taken before staff dismiss it.
    Database locker;
    bool locked = false;
    ModalScript alert;
    alert.Then<CDeliveryPopupDlg>([&](CDeliveryPopupDlg& popup) {
        if (locker.Open(world.UserFile("QV.mdb")) != 0) return;
        locker.Execute("BEGIN EXCLUSIVE", {});
        locked = true;
        Click(popup, "btnClose");
    });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return alert.Finished(); })) << folder.ReadLog();
    ASSERT_TRUE(locked);

    // The seen flag's write waits for the lock beside the window, which handles its messages
    // meanwhile: a window that wrote it itself would see the failure first.
    const std::string failure = "[OrderWriter] UpdateOrders failed at order 7001";
    std::optional<bool> failedBeforeHandled;
    QMetaObject::invokeMethod(
        &dlg, [&] { failedBeforeHandled = folder.ReadLog().find(failure) != std::string::npos; },
        Qt::QueuedConnection);
    ASSERT_TRUE(PumpUntil([&] { return failedBeforeHandled.has_value(); }));
    EXPECT_FALSE(*failedBeforeHandled);
    ASSERT_TRUE(PumpUntil([&] { return folder.ReadLog().find(failure) != std::string::npos; }));

    std::string buttonsAfter;
    ModalScript accept;
    AcceptThen(accept, [&](COrderProcDlvyDetailDlg& d) {
        buttonsAfter = Offered(d, {"accept", "deliver"});
        Click(d, "close");
    });
    ASSERT_TRUE(PumpUntil([&] { return list.IsTimerBusy() == 0; }));
    OpenDetail(dlg);
    ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); })) << folder.ReadLog();
    EXPECT_TRUE(Shown(kAccepted)) << testing::PrintToString(prompter.Texts());
    EXPECT_EQ(buttonsAfter, "deliver ") << "주문접수 is not offered again";
    EXPECT_EQ(world.platform.Requests(FakePlatform::kOrderOkPath).size(), 1u);
    EXPECT_EQ(OpenStatus(dlg, "7001"), "M");
    ASSERT_TRUE(PumpUntil([&] { return GetPrintThread().Idle() && Tickets() == 1; }));
    world.platform.SetStatus("7001", "3");

    // The writes failed and the order-store notice said so; once the lock goes, the next write
    // the screens ask for stores the accept.
    ASSERT_TRUE(PumpUntil([&] { return OrderWriterIdle(); }));
    std::string statusWhileLocked;
    locker.Query("SELECT order_status FROM s_order WHERE app_order_id = ?", {"7001"},
                 [&](const Row& row) { statusWhileLocked = row["order_status"]; });
    EXPECT_EQ(statusWhileLocked, "O");
    locker.Execute("COMMIT", {});
    locker.Close();
    RequestOrderWrite();
    ASSERT_TRUE(PumpUntil([&] { return StoredOrder("order_status") == "M"; }));
    EXPECT_EQ(StoredOrder("order_check"), "1");
    EXPECT_EQ(Tickets(), 1u);
    End(dlg);
}

// The order connection read-only for a whole run, and the platform listing only new orders, as
// it does: the order staff accepted and printed is in no table when the program closes, and the
// next start, with writes allowed, stores it accepted from the order journal and prints nothing
// again.
TEST_F(WaitsTest, AnOrderAcceptedWhileNothingCanBeStoredIsStoredAtTheNextStartPrintedOnce) {
    world.platform.ListOnlyAskedStatus(true);
    {
        CTessaroDlg dlg;
        Start(dlg, [&] {
            std::lock_guard lock(g_csOrderDb);
            dlg.OrderDb().Execute("PRAGMA query_only = 1");
        });
        AcceptIntoTheJournal(dlg);
        if (HasFatalFailure()) return;
        End(dlg);
    }
    EXPECT_EQ(StoredOrder("order_status"), "<no row>");
    ASSERT_TRUE(std::filesystem::exists(JournalFile()));

    const std::size_t secondRun = folder.ReadLog().size();
    const std::size_t checks = world.platform.Requests(FakePlatform::kOrderCheckPath).size();
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        EXPECT_FALSE(LogSinceHas(secondRun, "PRINT AGAIN"));
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] {
            return StoredOrder("order_status") == "M" && StoredOrder("print_done") == "1" &&
                   !std::filesystem::exists(JournalFile());
        })) << folder.ReadLog();
        // The status pass has asked the platform about it (accepted: nothing to change).
        ASSERT_TRUE(PumpUntil([&] {
            return world.platform.Requests(FakePlatform::kOrderCheckPath).size() > checks &&
                   GetPrintThread().Idle();
        }));
        End(dlg);
    }
    EXPECT_EQ(StoredOrder("order_status"), "M");
    EXPECT_EQ(StoredOrder("order_check"), "1");
    EXPECT_NE(StoredOrder("order_submit_datetime"), "");
    EXPECT_EQ(Stored("7001", "app_order_code"), "B7001");
    EXPECT_EQ(Tickets(), 1u);
    EXPECT_EQ(world.platform.Requests(FakePlatform::kOrderOkPath).size(), 1u);
    Database db;
    ASSERT_EQ(db.Open(world.UserFile("QV.mdb")), 0);
    int rows = 0;
    db.Query("SELECT app_order_id FROM s_order", {}, [&](const Row&) { ++rows; });
    EXPECT_EQ(rows, 1);
}

// QV.mdb refuses the order's delivery row (a trigger, as a full disk would) for a whole run in
// which staff accept and print the order; the platform lists only new orders, as it does. No
// order row is stored without its delivery row, so the next start, with the refusal gone, takes
// the order from the order journal as staff left it: stored once with its delivery row and the
// accept time of the first run, accepted once, printed once.
TEST_F(WaitsTest, AnOrderWhoseDeliveryRowWasRefusedIsStoredWholeAtTheNextStartPrintedOnce) {
    world.platform.ListOnlyAskedStatus(true);
    const auto sql = [&](const std::string& statement) {
        Database db;
        ASSERT_EQ(db.Open(world.UserFile("QV.mdb")), 0);
        db.Execute(statement);
    };
    sql("CREATE TRIGGER refuse_delivery BEFORE INSERT ON s_delivery BEGIN "
        "SELECT RAISE(ABORT, 'database or disk is full'); END");
    const auto storedRows = [&](const char* table) {
        Database db;
        EXPECT_EQ(db.Open(world.UserFile("QV.mdb")), 0);
        int rows = 0;
        db.Query(std::string("SELECT t.order_id FROM ") + table +
                     " AS t JOIN s_order AS o ON o.order_id = t.order_id "
                     "WHERE o.app_order_id = ?",
                 {"7001"}, [&](const Row&) { ++rows; });
        return rows;
    };
    std::string acceptedAt;
    {
        CTessaroDlg dlg;
        Start(dlg);
        ASSERT_TRUE(PumpUntil([&] { return LogSinceHas(0, "InsertOrders failed at order 7001"); }))
            << folder.ReadLog();
        AcceptIntoTheJournal(dlg);
        if (HasFatalFailure()) return;
        {
            std::lock_guard lock(g_csOrderMap);
            for (const auto& [key, order] : dlg.OpenOrders())
                if (order && order->app_order_id == "7001")
                    acceptedAt = order->order_submit_datetime;
        }
        End(dlg);
    }
    ASSERT_FALSE(acceptedAt.empty());
    EXPECT_EQ(StoredOrder("order_status"), "<no row>") << "no order row without its delivery row";
    sql("DROP TRIGGER refuse_delivery");

    const std::size_t secondRun = folder.ReadLog().size();
    const std::size_t checks = world.platform.Requests(FakePlatform::kOrderCheckPath).size();
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] {
            return StoredOrder("order_status") == "M" && StoredOrder("print_done") == "1" &&
                   storedRows("s_delivery") == 1;
        })) << folder.ReadLog();
        ASSERT_TRUE(PumpUntil([&] {
            return world.platform.Requests(FakePlatform::kOrderCheckPath).size() > checks &&
                   GetPrintThread().Idle();
        }));
        End(dlg);
    }
    EXPECT_FALSE(LogSinceHas(secondRun, "PRINT AGAIN")) << folder.ReadLog().substr(secondRun);
    EXPECT_EQ(storedRows("s_order"), 1);
    EXPECT_EQ(storedRows("s_delivery"), 1);
    EXPECT_EQ(StoredOrder("order_submit_datetime"), acceptedAt);
    EXPECT_EQ(Tickets(), 1u);
    EXPECT_EQ(world.platform.Requests(FakePlatform::kOrderOkPath).size(), 1u);
}

// The order cases that run the order thread on a clock of its own, so that its status passes
// come as fast as the test reads them.
class WaitsStatusPassTest : public WaitsTest {
  protected:
    void SetUp() override {
        WaitsTest::SetUp();
        clock.SetRealSleep(std::chrono::milliseconds(2));
        SetClock(&clock);
    }
    void TearDown() override {
        SetClock(nullptr);
        WaitsTest::TearDown();
    }
    // The window started with the platform holding its answer to the accept until the gate
    // opens; 주문접수 and then 닫기 scripted for the detail to come.
    void StartWithHeldAccept(CTessaroDlg& dlg, const std::shared_ptr<std::atomic<bool>>& gate,
                             ModalScript& accept) {
        world.platform.SetReply(FakePlatform::kOrderOkPath, HeldOk(gate));
        Start(dlg);
        AcceptThen(accept, [](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    }
    // The platform lists the order with `status` from the moment the accept reaches it.
    void ListAsOnceAcceptIsAsked(const std::string& status) {
        world.platform.SetObserver([this, status](const RecordedRequest& request) {
            if (request.path == FakePlatform::kOrderOkPath)
                world.platform.SetStatus("7001", status);
        });
    }
    // Opens the gate once `condition` holds. Checked on a timer, which runs inside the
    // detail's own loop too, where the test's body waits for the detail to close.
    static std::unique_ptr<QTimer> OpenWhen(const std::shared_ptr<std::atomic<bool>>& gate,
                                            std::function<bool()> condition) {
        auto timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [gate, condition = std::move(condition)] {
            if (!gate->load() && condition()) gate->store(true);
        });
        timer->start(5);
        return timer;
    }
    // Holds the platform's answers to `path` until the gate opens, then answers them as it
    // always does; `arrived` counts the requests held.
    void HoldAnswersTo(const std::string& path, const std::shared_ptr<std::atomic<bool>>& gate,
                       const std::shared_ptr<std::atomic<int>>& arrived) {
        world.platform.SetObserver([path, gate, arrived](const RecordedRequest& request) {
            if (request.path != path) return;
            ++*arrived;
            // A failure bound, never a pace: the test opens the gate.
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!gate->load() && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
    // A new order comes while `held` waits for the platform's answer behind `gate`: its popup
    // rings, takes the click and its detail the accept, while the held screen stays held and
    // the rest of the window (the in-progress list) takes input. Then the answer comes and the
    // screen is given back.
    void AcceptANewOrderWhileHeld(CTessaroDlg& dlg, QWidget& held,
                                  const std::shared_ptr<std::atomic<bool>>& gate,
                                  const std::string& picture) {
        ASSERT_FALSE(held.isEnabled());
        ASSERT_TRUE(dlg.isEnabled());
        const std::size_t plays = sound.Plays().size();
        world.AddOrder("7002", "B7002");
        bool heldThroughout = true;
        bool popupTookInput = false;
        bool windowTookInput = false;
        ModalScript alert;
        alert
            .Then<CDeliveryPopupDlg>([&](CDeliveryPopupDlg& popup) {
                heldThroughout = heldThroughout && !held.isEnabled() && !gate->load();
                popupTookInput = popup.isEnabled() && popup.cursor().shape() != Qt::WaitCursor;
                windowTookInput = dlg.isEnabled() && dlg.OrderViews().isEnabled();
                SavePopupPicture(dlg, popup, picture);
                Click(popup, "btnAccept");
            })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
            .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
                heldThroughout = heldThroughout && !held.isEnabled() && !gate->load();
                Click(d, "close");
            });
        ASSERT_TRUE(PumpUntil([&] { return alert.Finished(); })) << folder.ReadLog();
        EXPECT_TRUE(popupTookInput);
        EXPECT_TRUE(windowTookInput) << "only the screen that asked waits";
        EXPECT_TRUE(heldThroughout) << "the held screen's answer came first";
        EXPECT_GT(sound.Plays().size(), plays) << "the new order rang";
        EXPECT_TRUE(Shown(kAccepted)) << testing::PrintToString(prompter.Texts());
        bool accepted = false;
        for (const RecordedRequest& r : world.platform.Requests(FakePlatform::kOrderOkPath))
            accepted = accepted || r.Query("od_idx") == "7002";
        EXPECT_TRUE(accepted);
        EXPECT_EQ(OpenStatus(dlg, "7002"), "M");
        gate->store(true);
        ASSERT_TRUE(PumpUntil([&] { return held.isEnabled() && PendingExchangeCount() == 0; }));
    }
    // A new order rings; staff take it up from its popup, accept it with 40 minutes and close
    // its detail.
    void AcceptANewOrderFromItsPopup() {
        world.AddOrder("7002", "B7002");
        ModalScript alert;
        alert.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnAccept"); })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
        ASSERT_TRUE(PumpUntil([&] { return alert.Finished(); })) << folder.ReadLog();
    }
    // With ZENTOBA_SCREENSHOT_DIR set, the window as staff see it with the popup over it, for a
    // person to look at.
    static void SavePopupPicture(QWidget& window, QWidget& popup, const std::string& name) {
        const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR");
        if (!shots || !*shots) return;
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        painter.drawPixmap((picture.width() - popup.width()) / 2,
                           (picture.height() - popup.height()) / 2, popup.grab());
        painter.end();
        picture.save(QString::fromUtf8(shots) + "/" + QString::fromStdString(name) + ".png");
    }
    FakeClock clock;
};

// The store button waits for the platform's read of the store's state: a new order's popup
// rings and takes its accept meanwhile, and the button is given back once the read is in.
TEST_F(WaitsStatusPassTest, ANewOrderIsAcceptedWhileTheStoreButtonWaits) {
    CTessaroDlg dlg;
    Start(dlg);
    auto gate = Gate();
    auto arrived = std::make_shared<std::atomic<int>>(0);
    HoldAnswersTo(FakePlatform::kSaleStatusPath, gate, arrived);
    QWidget& button = *dlg.TitleBarControl(1014);
    dlg.OnBnClickedOpen();
    ASSERT_TRUE(PumpUntil([&] { return arrived->load() > 0; }));
    AcceptANewOrderWhileHeld(dlg, button, gate, "popup_over_store_button_wait");
    End(dlg);
}

// A settings page waits for its store sync: the same.
TEST_F(WaitsStatusPassTest, ANewOrderIsAcceptedWhileASettingsPageWaits) {
    CTessaroDlg dlg;
    Start(dlg);
    CManageDlg* manage = OpenSettings(dlg);
    ASSERT_NE(manage, nullptr);
    auto gate = Gate();
    auto arrived = std::make_shared<std::atomic<int>>(0);
    HoldAnswersTo(FakePlatform::kShopListPath, gate, arrived);
    manage->CompanyPage().OnBnClickedSync();
    ASSERT_TRUE(PumpUntil([&] { return arrived->load() > 0; }));
    AcceptANewOrderWhileHeld(dlg, *manage, gate, "popup_over_settings_wait");
    EXPECT_TRUE(manage->CompanyPage().isEnabled());
    End(dlg);
}

// The status pass takes the platform's own "accepted" while staff's accept waits: the accept
// is a success, and the ticket comes once.
TEST_F(WaitsStatusPassTest, AnAcceptTheStatusPassTookMeanwhileIsToldOnceAndPrintedOnce) {
    auto gate = Gate();
    CTessaroDlg dlg;
    ModalScript accept;
    StartWithHeldAccept(dlg, gate, accept);
    ListAsOnceAcceptIsAsked("3");
    auto keeper = OpenWhen(gate, [&] { return OpenStatus(dlg, "7001") == "M"; });
    OpenDetail(dlg);
    ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); })) << folder.ReadLog();
    EXPECT_TRUE(gate->load()) << "answered after the status pass";
    EXPECT_TRUE(Shown(kAccepted)) << testing::PrintToString(prompter.Texts());
    ASSERT_TRUE(PumpUntil([&] { return Tickets() >= 1 && GetPrintThread().Idle(); }));
    EXPECT_EQ(Tickets(), 1u);
    End(dlg);
}

// The platform answers the accept only after the window applied its cancel: the order stays
// cancelled, nothing prints, and staff are told the order changed meanwhile.
TEST_F(WaitsStatusPassTest, AnAcceptAnsweredAfterACancelChangesNothing) {
    auto gate = Gate();
    CTessaroDlg dlg;
    ModalScript accept;
    StartWithHeldAccept(dlg, gate, accept);
    ListAsOnceAcceptIsAsked("5");
    auto keeper = OpenWhen(gate, [&] { return StoredOrder("order_status") == "C"; });
    OpenDetail(dlg);
    ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); })) << folder.ReadLog();
    EXPECT_TRUE(gate->load()) << "answered after the cancel was applied";
    // The cancelled order is either still listed or already gone when the answer comes: the box
    // names its state either way.
    EXPECT_TRUE(Shown(
        "처리하는 동안 주문 상태가 바뀌었습니다.\n현재 상태: 취소\n주문을 다시 확인해 주세요."))
        << testing::PrintToString(prompter.Texts());
    EXPECT_FALSE(Shown(kAccepted));
    EXPECT_EQ(StoredOrder("order_status"), "C");
    EXPECT_EQ(StoredOrder("cust_phone").find("010"), std::string::npos) << "still masked";
    ASSERT_TRUE(PumpUntil([&] { return GetPrintThread().Idle(); }));
    EXPECT_EQ(Tickets(), 0u);
    End(dlg);
}

// Staff search the in-progress list for an order, and the customer cancels it at the platform:
// the status pass makes it cancelled, the order thread stores it and lets it go, and the search
// drops its row (a double click on it found no order) while it stays a search.
TEST_F(WaitsStatusPassTest, ASearchDropsTheRowOfAnOrderThatLeftTheList) {
    CTessaroDlg dlg;
    Start(dlg);
    COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();
    list.OrderNumberEdit().setText("B7001");
    QTest::mouseClick(&list.SearchButton(), Qt::LeftButton);
    ASSERT_EQ(list.IsSearching(), 1);
    ASSERT_EQ(RowOf(dlg, "7001"), 0);
    world.platform.SetStatus("7001", "5");
    ASSERT_TRUE(PumpUntil([&] {
        return OpenStatus(dlg, "7001") == "gone" && list.List().GetItemCount() == 0;
    })) << folder.ReadLog();
    EXPECT_EQ(Stored("7001", "order_status"), "C");
    EXPECT_EQ(list.IsSearching(), 1);
    End(dlg);
}

// With QV.mdb locked throughout by another connection, an order the platform lists is alerted at
// once: taking it waits for no look-up in the database, and the alert comes before the next
// order-list request (the insert waits for the file meanwhile, as long as it may: a day).
TEST_F(WaitsStatusPassTest, ANewOrderRingsBeforeTheNextPollWhileQvIsLocked) {
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=86400000;NoCreat=1;");
    CTessaroDlg dlg;
    Database locker;
    std::size_t listsAtTheAlert = 0;
    std::size_t playsAtTheAlert = 0;
    ModalScript alert;
    alert.Then<CDeliveryPopupDlg>([&](CDeliveryPopupDlg& popup) {
        listsAtTheAlert = world.platform.Requests(FakePlatform::kOrderListPath).size();
        playsAtTheAlert = sound.Plays().size();
        Click(popup, "btnClose");
    });
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    ASSERT_EQ(locker.Open(world.UserFile("QV.mdb")), 0);
    locker.Execute("BEGIN EXCLUSIVE");
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return alert.Finished(); })) << folder.ReadLog();
    EXPECT_EQ(playsAtTheAlert, 1u);
    EXPECT_EQ(listsAtTheAlert, 1u);
    EXPECT_EQ(OpenStatus(dlg, "7001"), "O");
    // The close ends the waits for the file: the order stays in the journal.
    End(dlg);
    EXPECT_TRUE(Journaled("app_order_id=7001"));
    locker.Execute("COMMIT");
    EXPECT_EQ(StoredOrder("order_status"), "<no row>");
}

// The new-order list carries orders whose od_status names no state ("01", "", none at all)
// beside one that is "1" and one the platform has accepted ("3"): each new one is listed and
// rings (staff take up every popup and close its detail), and the accepted one is listed
// accepted, silent, its ticket out once.
TEST_F(WaitsStatusPassTest, ListedOrdersWhoseStateNamesNothingAreNewAndRing) {
    world.AddOrder("7002", "B7002", "01");
    world.AddOrder("7003", "B7003", "");
    world.AddOrder("7004", "B7004", FakePlatform::kNoStatus);
    world.AddOrder("7005", "B7005", "3");
    const std::size_t run = folder.ReadLog().size();
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    CounterStaff staff([](const std::string&) { return false; });
    dlg.show();
    const std::vector<std::string> fresh{"7001", "7002", "7003", "7004"};
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& odIdx : fresh)
            if (!LogSinceHas(run, "NEW ORDER ALERT " + odIdx + "\n")) return false;
        return RowOf(dlg, "7005") >= 0 && Printed("No: B7005") > 0 && GetPrintThread().Idle();
    })) << folder.ReadLog().substr(run);
    for (const std::string& odIdx : fresh) {
        EXPECT_GE(RowOf(dlg, odIdx), 0) << odIdx;
        EXPECT_EQ(OpenStatus(dlg, odIdx), "O") << odIdx;
    }
    EXPECT_EQ(OpenStatus(dlg, "7005"), "M");
    EXPECT_FALSE(LogSinceHas(run, "NEW ORDER ALERT 7005"));
    EXPECT_EQ(Tickets(), 1u) << "the accepted order's, once";
    for (const char* odIdx : {"7002", "7003", "7004"})
        EXPECT_TRUE(LogSinceHas(
            run, std::string("order ") + odIdx + ": the new-order list carries it with "))
            << odIdx;
    End(dlg);
}

// QV.mdb faulty while staff accept an order it holds and one that arrives meanwhile (locked by
// another connection, or the order connection's database full), the fault gone before an
// ordinary close: the next start finds both accepted and printed, and prints neither again.
enum class StoreFault { Locked, Full };

class StoreFaultTest : public WaitsStatusPassTest,
                       public ::testing::WithParamInterface<StoreFault> {
  protected:
    void SetUp() override {
        WaitsStatusPassTest::SetUp();
        // A write on a locked file gives up after 1.5 s and is tried again.
        folder.SetSetting("database", "connection",
                          "DRIVER={SQLite3};Database=%s;Timeout=1500;NoCreat=1;");
        world.platform.ListOnlyAskedStatus(true);
    }
    void FaultOn(CTessaroDlg& dlg) {
        if (GetParam() == StoreFault::Locked) {
            ASSERT_EQ(locker.Open(world.UserFile("QV.mdb")), 0);
            locker.Execute("BEGIN EXCLUSIVE");
            return;
        }
        // No page more than it has now: "database or disk is full".
        std::lock_guard lock(g_csOrderDb);
        std::string pages;
        dlg.OrderDb().Query("PRAGMA page_count", {}, [&](const Row& row) { pages = row.At(0); });
        dlg.OrderDb().Query("PRAGMA max_page_count = " + pages, {}, [](const Row&) {});
    }
    void FaultOff(CTessaroDlg& dlg) {
        if (GetParam() == StoreFault::Locked) {
            locker.Execute("COMMIT");
            locker.Close();
            return;
        }
        std::lock_guard lock(g_csOrderDb);
        dlg.OrderDb().Query("PRAGMA max_page_count = 1073741823", {}, [](const Row&) {});
    }
    // A party order of sixty menus: its menu alone needs pages a full database does not have.
    void AddPartyOrder(const std::string& odIdx, const std::string& orderNumber) {
        std::string goods;
        for (int i = 1; i <= 60; ++i) {
            if (!goods.empty()) goods += ',';
            goods += R"({"sb_name":"모둠 김밥 세트 )" + std::to_string(i) +
                     R"(","sb_cnt":"2","option":[{"sbl_group_name":"기본","sbl_name":"대",)"
                     R"("sbl_price":"12000"},{"sbl_group_name":"추가","sbl_name":"어묵국",)"
                     R"("sbl_price":"1500"}]})";
        }
        const LocalTime t = GetClock().Now();
        char placed[32];
        std::snprintf(placed, sizeof placed, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month,
                      t.day, t.hour, t.minute, t.second);
        world.platform.AddOrder(odIdx, LoopbackWorld::kStoreIndex, "1",
                                R"("od_num":")" + orderNumber + R"(","od_title":")" +
                                    LoopbackWorld::kStoreName + R"(","od_regdate":")" + placed +
                                    R"(","od_delivery_type":"1","od_hp":"010-2222-3333",)"
                                    R"("od_addr1":"서울 강남구 역삼동 823","od_addr2":"101동",)"
                                    R"("od_pay_type":"2","od_amount":"1620000","goods":[)" +
                                    goods + "]");
    }
    // What QV.mdb holds of the order while the fault lasts (the locker alone can read a locked
    // file).
    std::string StoredDuringTheFault(const std::string& odIdx, const std::string& column) {
        if (GetParam() != StoreFault::Locked) return Stored(odIdx, column);
        std::string value = "<no row>";
        locker.Query("SELECT * FROM s_order WHERE app_order_id = ?", {odIdx},
                     [&](const Row& row) { value = row[column]; });
        return value;
    }
    void Accept(CTessaroDlg& dlg, const std::string& odIdx) {
        ModalScript accept;
        AcceptThen(accept, [](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
        COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();
        ASSERT_TRUE(PumpUntil([&] { return list.IsTimerBusy() == 0; }));
        OpenDetailOf(dlg, odIdx);
        ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); })) << folder.ReadLog();
        EXPECT_EQ(OpenStatus(dlg, odIdx), "M");
    }
    Database locker;
};

TEST_P(StoreFaultTest, EachAcceptedOrdersTicketComesOutOnceInAll) {
    {
        CTessaroDlg dlg;
        Start(dlg);
        // Stored before the fault, seen.
        ASSERT_TRUE(PumpUntil([&] { return Stored("7001", "order_check") == "1"; }))
            << folder.ReadLog();
        FaultOn(dlg);
        AddPartyOrder("7002", "B7002");
        ModalScript alert;
        alert.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnClose"); });
        ASSERT_TRUE(PumpUntil([&] { return alert.Finished(); })) << folder.ReadLog();
        Accept(dlg, "7001");
        Accept(dlg, "7002");
        ASSERT_TRUE(PumpUntil([&] { return Tickets() == 2 && GetPrintThread().Idle(); }));
        ASSERT_TRUE(PumpUntil([&] {
            return LogSinceHas(0, "failed at order 7002") || LogSinceHas(0, "failed at order 7001");
        })) << folder.ReadLog();
        EXPECT_EQ(StoredDuringTheFault("7002", "order_status"), "<no row>");
        FaultOff(dlg);
        End(dlg);
    }
    const std::size_t printed1 = Printed("No: B7001");
    const std::size_t printed2 = Printed("No: B7002");
    EXPECT_GT(printed1, 0u);
    EXPECT_EQ(printed2, printed1) << "both printed alike";

    const std::size_t secondRun = folder.ReadLog().size();
    const std::size_t checks = world.platform.Requests(FakePlatform::kOrderCheckPath).size();
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] {
            return Stored("7001", "order_status") == "M" && Stored("7002", "order_status") == "M";
        })) << folder.ReadLog();
        // The status pass has asked about both (accepted: nothing to change) and printed
        // nothing.
        ASSERT_TRUE(PumpUntil([&] {
            return world.platform.Requests(FakePlatform::kOrderCheckPath).size() >= checks + 2 &&
                   GetPrintThread().Idle();
        }));
        End(dlg);
    }
    EXPECT_FALSE(LogSinceHas(secondRun, "PRINT AGAIN")) << folder.ReadLog().substr(secondRun);
    EXPECT_FALSE(LogSinceHas(secondRun, "GetZentobaOrdersStatus] PRINT"));
    EXPECT_EQ(Printed("No: B7001"), printed1);
    EXPECT_EQ(Printed("No: B7002"), printed2);
    EXPECT_EQ(Tickets(), 2u);
    for (const char* odIdx : {"7001", "7002"}) {
        SCOPED_TRACE(odIdx);
        EXPECT_EQ(Stored(odIdx, "print_done"), "1");
        EXPECT_EQ(Stored(odIdx, "order_check"), "1");
    }
    EXPECT_EQ(world.platform.Requests(FakePlatform::kOrderOkPath).size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(JournalFile()));
}

INSTANTIATE_TEST_SUITE_P(EachFault, StoreFaultTest,
                         ::testing::Values(StoreFault::Locked, StoreFault::Full),
                         [](const ::testing::TestParamInfo<StoreFault>& info) {
                             return info.param == StoreFault::Locked ? "Locked" : "Full";
                         });

// Answers as TestPrompter does, but shows the box whose text begins with `first` as the program
// shows it, over the screen it belongs to (with ZENTOBA_SCREENSHOT_DIR set, both written as
// "<name>.png" for a person to look at), notes whether it took input while its screen was held,
// and runs `whileShown` in its loop once it is shown. Then staff answer it (its first button),
// or, with LeftToTheProgram, leave it open for the program to close: staff act only while the
// box is shown, and what they do ends with the box's own `finished`, as the box's loop does;
// `onClosed` runs there when the program closed it, in the turn that closed it. A box the
// program leaves open past the hang guard is answered all the same (closedByProgram false).
class PicturingPrompter : public TestPrompter {
  public:
    struct LeftToTheProgram {
        std::function<void(QMessageBox& box)> onClosed;
    };
    PicturingPrompter(std::string first, std::string name, std::function<void()> whileShown)
        : m_first(std::move(first)), m_name(std::move(name)), m_whileShown(std::move(whileShown)) {}
    PicturingPrompter(std::string first, std::string name, std::function<void()> whileShown,
                      LeftToTheProgram left)
        : PicturingPrompter(std::move(first), std::move(name), std::move(whileShown)) {
        m_left = std::move(left);
    }
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        const int answer = TestPrompter::MessageBox(text, caption, type);
        if (text.rfind(m_first, 0) != 0) return answer;
        const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR");
        // Qt's own buttons in Korean, as the program shows them.
        QTranslator korean;
        InstallQtKoreanTranslation(korean);
        QtPrompter boxes("Zentoba Plus");
        QTimer taker, guard;
        guard.setSingleShot(true);
        QPointer<QMessageBox> shown;
        bool answered = false;
        QMetaObject::Connection closed;
        const auto staffAnswer = [&] {
            if (!shown || !shown->isVisible()) return;
            answered = true;
            shown->buttons().front()->click();
        };
        QObject::connect(&guard, &QTimer::timeout, staffAnswer);
        QObject::connect(&taker, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            taker.stop();
            shown = box;
            closed = QObject::connect(box, &QDialog::finished, [&] {
                guard.stop();
                closedByProgram = !answered;
                if (closedByProgram && m_left && m_left->onClosed) m_left->onClosed(*shown);
            });
            QWidget* screen = box->parentWidget();
            tookInputOverHeldScreen = box->isEnabled() && screen && !screen->isEnabled();
            if (shots && *shots) {
                QPixmap picture = screen ? screen->grab() : box->grab();
                QPainter painter(&picture);
                painter.drawPixmap((picture.width() - box->width()) / 2,
                                   (picture.height() - box->height()) / 2, box->grab());
                painter.end();
                picture.save(QString::fromUtf8(shots) + "/" + QString::fromStdString(m_name) +
                             ".png");
            }
            if (m_whileShown) m_whileShown();
            if (m_left)
                guard.start(std::chrono::seconds(60));  // a guard against a hang, never a pace
            else
                staffAnswer();
        });
        taker.start(10);
        boxes.MessageBox(text, caption, type);
        QObject::disconnect(closed);
        return answer;
    }
    bool tookInputOverHeldScreen = false;
    // The box of `first` was closed by the program before staff answered it.
    bool closedByProgram = false;

  private:
    std::string m_first, m_name;
    std::function<void()> m_whileShown;
    std::optional<LeftToTheProgram> m_left;
};

// The machine's tick, which the program's waits count by (the runner's wait for a reply among
// them), held still from `Hold` until `MoveOn`, which lets it run again from the held tick
// moved on by `by`. A wait that began while held counts from the held tick, so it passes at
// the move whatever the machine's pace was before it, and not before it. Every other reader
// sees the tick as a stalled machine would: still, then moved on at once, never back.
class HeldTick : public Clock {
  public:
    std::uint64_t TickMs() const override {
        std::lock_guard lock(m_mutex);
        return m_held ? m_heldAt : Ahead(Clock::TickMs());
    }
    void Hold() {
        std::lock_guard lock(m_mutex);
        m_heldAt = Ahead(Clock::TickMs());
        m_held = true;
    }
    void MoveOn(std::chrono::milliseconds by) {
        std::lock_guard lock(m_mutex);
        if (!m_held) return;
        m_ahead = static_cast<std::int64_t>(m_heldAt + static_cast<std::uint64_t>(by.count())) -
                  static_cast<std::int64_t>(Clock::TickMs());
        m_held = false;
    }

  private:
    std::uint64_t Ahead(std::uint64_t real) const {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(real) + m_ahead);
    }
    mutable std::mutex m_mutex;
    bool m_held = false;
    std::uint64_t m_heldAt = 0;
    std::int64_t m_ahead = 0;
};

// How the accept's exchange goes wrong, and what the platform has of the order then.
enum class AcceptFault {
    CutTaken,
    HungTaken,
    TooLargeTaken,
    CutStillNew,
    CutStateUnread,
    ServerErrorTaken,
    GatewayPageTaken,
    NotJsonTaken,
    ServerErrorNotTaken,
    Refused,
    NotFound,
    Down
};

class WaitsUnknownAcceptTest : public WaitsTest, public ::testing::WithParamInterface<AcceptFault> {
  protected:
    // The runner's wait for the hung accept's reply.
    static constexpr std::chrono::milliseconds kHungAcceptWait{20000};
    void SetUp() override {
        WaitsTest::SetUp();
        // Before the window starts, so that its workers read the one clock throughout.
        if (GetParam() == AcceptFault::HungTaken) SetClock(&tick);
    }
    void TearDown() override {
        if (GetParam() == AcceptFault::HungTaken) SetClock(nullptr);
        WaitsTest::TearDown();
    }
    struct Expected {
        std::vector<std::string> boxes;  // the boxes after 주문접수, in their order
        const char* buttonsAfter;
        const char* stored;
        std::size_t tickets;
        bool stateAsked;  // the order's state was asked of the platform after the accept
    };
    // Sets the fault up; the platform lists the order accepted once the accept reached it when
    // `taken`.
    Expected Arrange() {
        const std::string checkHosts =
            " 네트워크 연결과 Zentoba_settings.ini의 [hosts] 설정을 확인해 주세요.";
        const std::string checkNetwork = " 네트워크 연결을 확인해 주세요.";
        const std::string unknown =
            "주문접수 결과를 확인하지 못했습니다.\n잠시 후 주문 상태를 확인해 주세요.\n";
        const std::string cutLine = "[12030] 연결 끊김." + checkNetwork;
        const std::string notTaken = kAcceptNotTakenText;
        FakeReply cut;
        cut.closeWithoutReply = true;
        bool taken = true;
        Expected expected;
        // The platform takes the accept and answers it with `reply`, whose cause the box names.
        const auto takenBehind = [&](FakeReply reply, const std::string& cause) {
            world.platform.SetReply(FakePlatform::kOrderOkPath, std::move(reply));
            return Expected{{unknown + cause, kAccepted}, "deliver ", "M", 1, true};
        };
        switch (GetParam()) {
            case AcceptFault::CutTaken:
                world.platform.SetReply(FakePlatform::kOrderOkPath, cut);
                expected = {{unknown + cutLine, kAccepted}, "deliver ", "M", 1, true};
                break;
            case AcceptFault::HungTaken:
                // The platform never answers and the runner's wait ends the accept. That wait
                // counts on a tick held until the platform has the accept (below): it passes
                // only after the platform took it, however slowly the platform's side ran.
                folder.SetSetting("network", "timeout_ms", std::to_string(kHungAcceptWait.count()));
                world.platform.SetReply(FakePlatform::kOrderOkPath, FakeReply::Hang());
                tick.Hold();
                expected = {{unknown + "[12002] 응답 없음." + checkNetwork, kAccepted},
                            "deliver ",
                            "M",
                            1,
                            true};
                break;
            case AcceptFault::TooLargeTaken:
                folder.SetSetting("network", "max_reply_bytes", "100000");
                world.platform.SetReply(FakePlatform::kOrderOkPath,
                                        FakeReply::Json(R"({"result":"ok","result_text":")" +
                                                        std::string(200000, 'x') + R"("})"));
                expected = {
                    {unknown + "[12184] 응답이 너무 큽니다. Zentoba_settings.ini의 [network] "
                               "max_reply_bytes 설정을 확인해 주세요.",
                     kAccepted},
                    "deliver ",
                    "M",
                    1,
                    true};
                break;
            case AcceptFault::CutStillNew:
                world.platform.SetReply(FakePlatform::kOrderOkPath, cut);
                taken = false;
                // Told that it did not happen, with the accept's cause, and offered again.
                expected = {{unknown + cutLine, notTaken + cutLine}, "accept ", "O", 0, true};
                break;
            case AcceptFault::CutStateUnread:
                world.platform.SetReply(FakePlatform::kOrderOkPath, cut);
                world.platform.SetReply(FakePlatform::kOrderCheckPath, cut);
                // Not offered again before the platform names the order's state: the status
                // pass asks on.
                expected = {
                    {unknown + cutLine,
                     "주문접수 결과를 아직 확인하지 못했습니다.\n잠시 후 주문 상태를 확인해 "
                     "주세요.\n" +
                         cutLine},
                    "",
                    "O",
                    0,
                    true};
                break;
            // The platform took it and its reply decides nothing: as a reply cut off.
            case AcceptFault::ServerErrorTaken:
                expected =
                    takenBehind(FakeReply::Json("{}", 500), "[500] Zentoba 서버 오류 (HTTP 500)");
                break;
            case AcceptFault::GatewayPageTaken:
                expected = takenBehind(
                    FakeReply::Json("<html><body><h1>502 Bad Gateway</h1></body></html>", 502),
                    "[502] Zentoba 서버 오류 (HTTP 502)");
                break;
            case AcceptFault::NotJsonTaken:
                expected = takenBehind(FakeReply::Json("<html><body>OK</body></html>"),
                                       "[-001] Zentoba 서버의 응답을 읽지 못했습니다.");
                break;
            case AcceptFault::ServerErrorNotTaken:
                // A relay answered 500 itself: the platform never saw the accept.
                world.platform.SetReply(FakePlatform::kOrderOkPath, FakeReply::Json("{}", 500));
                taken = false;
                expected = {{unknown + kServerError500, notTaken + kServerError500},
                            "accept ",
                            "O",
                            0,
                            true};
                break;
            case AcceptFault::Refused:
                world.platform.Refuse(FakePlatform::kOrderOkPath, "이미 처리된 주문입니다.");
                taken = false;
                expected = {{"주문접수에 실패했습니다.\n[이미 처리된 주문입니다.]"},
                            "accept ",
                            "O",
                            0,
                            false};
                break;
            // A status of the 4xx kind decides: named as the server sent it (the runner counts a
            // 404 as 401).
            case AcceptFault::NotFound:
                world.platform.SetReply(FakePlatform::kOrderOkPath,
                                        FakeReply::Json("<html>Not Found</html>", 404));
                taken = false;
                expected = {{"주문접수에 실패했습니다.\n[404]\n서버 오류 (HTTP 404). 잠시 후 다시 "
                             "시도해 주세요."},
                            "accept ",
                            "O",
                            0,
                            false};
                break;
            case AcceptFault::Down:
                taken = false;
                expected = {{"주문접수에 실패했습니다.\n[12029]\n연결 거부." + checkHosts},
                            "accept ",
                            "O",
                            0,
                            false};
                break;
        }
        if (taken)
            world.platform.SetObserver([this](const RecordedRequest& request) {
                if (request.path != FakePlatform::kOrderOkPath) return;
                world.platform.SetStatus("7001", "3");
                if (GetParam() == AcceptFault::HungTaken) {
                    // The accept's wait was read before it went out. The state question asked
                    // after it waits as every other exchange here does (a day): a second time-out
                    // on a loaded machine read the state as unknown. Then the tick moves past
                    // the accept's wait.
                    folder.SetSetting("network", "timeout_ms", "86400000");
                    tick.MoveOn(kHungAcceptWait + std::chrono::seconds(1));
                }
            });
        return expected;
    }
    HeldTick tick;
};

// The accept went out and no answer that decides was read (none at all, the platform's server
// failing, a gateway's page, a 200 that is no JSON): the box says the result is not known yet
// with its cause, never that it failed, and the detail stays busy while the order's state is
// asked of the platform beside the window. What the platform took is then applied as taken (its
// ticket once) and the open detail offers no 주문접수, so no second accept reaches the platform;
// an order still new offers it again, and one whose state could not be read either does not
// until a status pass reads it. A readable refusal, a status of the 4xx kind (named as the server
// sent it) and an accept that never went out (the platform not reached) stay failures, and
// nothing is asked.
TEST_P(WaitsUnknownAcceptTest, TheBoxSaysWhatIsKnownAndTheDetailFollowsThePlatform) {
    CTessaroDlg dlg;
    Start(dlg);
    const Expected expected = Arrange();
    // The first case's box as staff see it: a real box, over the detail held while the
    // platform's state of the order is asked. That answer comes while the box is open (the
    // platform holds it until then): the box gives way to it, and it is told once the box's
    // loop has returned.
    std::optional<PicturingPrompter> picturing;
    auto stateGate = Gate();
    const bool stateWhileShown =
        GetParam() == AcceptFault::CutTaken || GetParam() == AcceptFault::ServerErrorTaken;
    std::string statusAtTheClose = "box not closed by the program";
    if (stateWhileShown) {
        if (GetParam() == AcceptFault::CutTaken)
            CutATakenAcceptAndHoldTheState(stateGate);
        else
            HoldTheStateOfATakenAccept(stateGate);
        picturing.emplace(
            "주문접수 결과를 확인하지 못했습니다.",
            GetParam() == AcceptFault::CutTaken ? "order_accept_unknown_box"
                                                : "order_accept_server_error_box",
            [stateGate] { stateGate->store(true); },
            PicturingPrompter::LeftToTheProgram{[&](QMessageBox&) {
                // The platform's state is in and applied as the box gives way.
                statusAtTheClose = OpenStatus(dlg, "7001");
            }});
    }
    // The box of the accept that did not happen, over the detail given back to staff.
    if (GetParam() == AcceptFault::ServerErrorNotTaken)
        picturing.emplace(kAcceptNotTakenText, "order_accept_not_taken_box", nullptr);
    TestPrompter& prompter = picturing ? *picturing : this->prompter;
    if (GetParam() == AcceptFault::Down) world.platform.Peer().Stop();
    const std::size_t boxesBefore = prompter.Texts().size();
    std::string buttonsAfter;
    bool busyUntilAnswered = true;
    ModalScript accept;
    AcceptThen(accept, [&](COrderProcDlvyDetailDlg& d) {
        buttonsAfter = Offered(d, {"accept", "deliver"});
        // Taking input again only once every box of the accept was told.
        busyUntilAnswered = prompter.Texts().size() == boxesBefore + 1 + expected.boxes.size();
        Click(d, "close");
    });
    OpenDetail(dlg);
    ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); })) << folder.ReadLog();
    // The time picker's question, then what came of the accept.
    std::vector<std::string> boxes{"40분으로 배달 주문 접수 하시겠습니까?"};
    boxes.insert(boxes.end(), expected.boxes.begin(), expected.boxes.end());
    const auto texts = prompter.Texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + boxesBefore, texts.end()), boxes);
    EXPECT_TRUE(busyUntilAnswered);
    EXPECT_EQ(buttonsAfter, expected.buttonsAfter);
    EXPECT_EQ(StateAskedAfter(FakePlatform::kOrderOkPath), expected.stateAsked);
    if (GetParam() != AcceptFault::Down) {
        EXPECT_EQ(world.platform.Requests(FakePlatform::kOrderOkPath).size(), 1u)
            << "one accept reached the platform";
        ASSERT_TRUE(PumpUntil([&] { return StoredOrder("order_status") == expected.stored; }));
    }
    ASSERT_TRUE(
        PumpUntil([&] { return GetPrintThread().Idle() && Tickets() >= expected.tickets; }));
    EXPECT_EQ(Tickets(), expected.tickets);
    if (expected.stateAsked) {
        EXPECT_NE(folder.ReadLog().find("[CTessaroDlg] order 7001: no reply read to M ["),
                  std::string::npos);
    }
    if (picturing && GetParam() != AcceptFault::ServerErrorNotTaken) {
        EXPECT_TRUE(picturing->tookInputOverHeldScreen);
    }
    if (stateWhileShown) {
        EXPECT_TRUE(picturing->closedByProgram) << "staff had to answer the box";
        EXPECT_EQ(statusAtTheClose, "M");
    }
    if (GetParam() == AcceptFault::NotFound) {
        EXPECT_NE(folder.ReadLog().find("[SetZentobaOrderChange] 404 Not Found order_id : 7001"),
                  std::string::npos);
    }
    End(dlg);
}

std::string AcceptFaultName(const ::testing::TestParamInfo<AcceptFault>& info) {
    switch (info.param) {
        case AcceptFault::CutTaken:
            return "CutTaken";
        case AcceptFault::HungTaken:
            return "HungTaken";
        case AcceptFault::TooLargeTaken:
            return "TooLargeTaken";
        case AcceptFault::CutStillNew:
            return "CutStillNew";
        case AcceptFault::CutStateUnread:
            return "CutStateUnread";
        case AcceptFault::ServerErrorTaken:
            return "ServerErrorTaken";
        case AcceptFault::GatewayPageTaken:
            return "GatewayPageTaken";
        case AcceptFault::NotJsonTaken:
            return "NotJsonTaken";
        case AcceptFault::ServerErrorNotTaken:
            return "ServerErrorNotTaken";
        case AcceptFault::Refused:
            return "Refused";
        case AcceptFault::NotFound:
            return "NotFound";
        case AcceptFault::Down:
            return "Down";
    }
    return "";
}

INSTANTIATE_TEST_SUITE_P(EachFault, WaitsUnknownAcceptTest,
                         ::testing::Values(AcceptFault::CutTaken, AcceptFault::HungTaken,
                                           AcceptFault::TooLargeTaken, AcceptFault::CutStillNew,
                                           AcceptFault::CutStateUnread,
                                           AcceptFault::ServerErrorTaken,
                                           AcceptFault::GatewayPageTaken, AcceptFault::NotJsonTaken,
                                           AcceptFault::ServerErrorNotTaken, AcceptFault::Refused,
                                           AcceptFault::NotFound, AcceptFault::Down),
                         AcceptFaultName);

// A refusal whose text is 1 MB, and one whose text carries a line feed with a made-up line and
// a right-to-left override, as the platform answers an accept: the detail's box, a real one,
// quotes the platform's words cut to the bound with "…" and without a control or direction
// character, fits the screen, and its OK, clicked with the mouse, gives the detail back with
// 주문접수 offered again. The order stays new.
TEST_F(WaitsTest, ARefusalsLongOrTwistedTextOpensABoxThatFitsAndTakesAClick) {
    CTessaroDlg dlg;
    Start(dlg);
    std::string megabyte;
    for (std::size_t n = 0; n < (1u << 20) / 3; ++n) megabyte += "가";
    const std::string texts[] = {
        megabyte, "이미 처리된 주문입니다.\n[안내] 프로그램을 다시 설치해 주세요 \u202Eexe.txt"};
    QtPrompter boxes("Zentoba Plus");
    SetPrompter(&boxes);
    std::vector<ShownBox> shown;
    std::vector<std::string> offered;
    for (const std::string& text : texts) {
        world.platform.Refuse(FakePlatform::kOrderOkPath, text);
        ModalScript accept;
        // 주문접수 with 40 minutes, its question answered, then the refusal's box.
        accept.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
            .Then<QMessageBox>([](QMessageBox& box) { ClickBoxButton(box, QMessageBox::Ok); })
            .Then<QMessageBox>([&](QMessageBox& box) {
                shown.push_back(LookAtBox(box));
                if (const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR"); shots && *shots)
                    box.grab().save(QString("%1/order_refused_%2.png")
                                        .arg(QString::fromUtf8(shots))
                                        .arg(shown.size()));
                ClickBoxButton(box, QMessageBox::Ok);
            })
            .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
                offered.push_back(Offered(d, {"accept", "deliver"}));
                Click(d, "close");
            });
        OpenDetail(dlg);
        ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); })) << folder.ReadLog();
    }
    SetPrompter(&prompter);

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "주문접수에 실패했습니다.\n[" + megabyte.substr(0, 300 * 3) + "…]");
    EXPECT_EQ(shown[1].text,
              "주문접수에 실패했습니다.\n[이미 처리된 주문입니다. [안내] 프로그램을 다시 설치해 "
              "주세요 exe.txt]");
    for (const ShownBox& box : shown) {
        EXPECT_FALSE(HoldsControlOrDirection(box.text.substr(box.text.find('['))));
        EXPECT_TRUE(box.OnScreen());
        EXPECT_TRUE(box.buttonsOnScreen);
        EXPECT_TRUE(box.wordsInside);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"accept ", "accept "}));
    EXPECT_EQ(world.platform.Requests(FakePlatform::kOrderOkPath).size(), 2u);
    EXPECT_EQ(OpenStatus(dlg, "7001"), "O");
    End(dlg);
}

// The texts the prompter was asked for from `from` on.
std::vector<std::string> TextsSince(const TestPrompter& prompter, std::size_t from) {
    const auto texts = prompter.Texts();
    return {texts.begin() + static_cast<std::ptrdiff_t>(std::min(from, texts.size())), texts.end()};
}

// A cancel answered with the platform's server failing: it may have been taken. The box says
// the outcome is not known with its cause, and the order's state is asked: a cancel the platform
// took makes the order cancelled ("C", its customer's data masked) once the state is read; one
// it did not take leaves the order as it was, unmasked, and 주문취소 offered again.
class WaitsServerErrorCancelTest : public WaitsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WaitsServerErrorCancelTest, TheStateReadDecidesWhatBecameOfTheCancel) {
    const bool taken = GetParam();
    CTessaroDlg dlg;
    Start(dlg);
    world.platform.SetReply(FakePlatform::kOrderCancelPath, FakeReply::Json("{}", 500));
    if (taken)
        world.platform.SetObserver([this](const RecordedRequest& request) {
            if (request.path == FakePlatform::kOrderCancelPath)
                world.platform.SetStatus("7001", "5");
        });
    std::string buttonsAfter = "closed";
    ModalScript cancel;
    cancel.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "cancel"); })
        .Then<COrderCancelDlg>([](COrderCancelDlg& d) {
            Click(d, "reason3");
            Click(d, "confirm");
        });
    // Not taken, the detail takes input again with what the order allows.
    if (!taken)
        cancel.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
            buttonsAfter = Offered(d, {"accept", "cancel"});
            Click(d, "close");
        });
    const std::size_t boxesBefore = prompter.Texts().size();
    OpenDetail(dlg);
    ASSERT_TRUE(PumpUntil([&] { return cancel.Finished() && PendingExchangeCount() == 0; }))
        << folder.ReadLog();
    const auto boxes = TextsSince(prompter, boxesBefore);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0],
              "주문취소 결과를 확인하지 못했습니다.\n잠시 후 주문 상태를 확인해 주세요.\n[500] "
              "Zentoba 서버 오류 (HTTP 500)");
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderCancelPath, "7001"), 1u);
    EXPECT_TRUE(StateAskedAfter(FakePlatform::kOrderCancelPath));
    if (taken) {
        // The cancel is the order's; the detail says so (or, were the order gone from the open
        // orders by then, that it was cancelled meanwhile).
        ASSERT_EQ(boxes.size(), 2u) << testing::PrintToString(boxes);
        EXPECT_TRUE(boxes[1] == "주문취소가 완료되었습니다." ||
                    boxes[1] == OrderStateChangedText("취소"))
            << boxes[1];
        ASSERT_TRUE(PumpUntil([&] { return StoredOrder("order_status") == "C"; }))
            << folder.ReadLog();
        EXPECT_EQ(StoredOrder("cust_phone").find("010"), std::string::npos) << "masked";
    } else {
        // Told that the cancel did not happen, with its cause; the order does not ring.
        ASSERT_EQ(boxes.size(), 2u) << testing::PrintToString(boxes);
        EXPECT_EQ(boxes[1], std::string(kCancelNotTakenText) + kServerError500);
        EXPECT_EQ(buttonsAfter, "accept cancel ");
        EXPECT_EQ(OpenStatus(dlg, "7001"), "O");
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->cust_phone.str().rfind("010", 0), 0u) << "unmasked";
        EXPECT_EQ(order->order_cancel_datetime, "");
        EXPECT_EQ(order->accept_sent, 0);
        EXPECT_FALSE(RingsAsNew(*order));
    }
    world.platform.SetObserver({});
    End(dlg);
}

INSTANTIATE_TEST_SUITE_P(TakenOrNot, WaitsServerErrorCancelTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Taken" : "NotTaken";
                         });

// Which detail staff accept the order from.
enum class AcceptDetail { Delivery, Hall };

std::string DetailName(const ::testing::TestParamInfo<AcceptDetail>& info) {
    return info.param == AcceptDetail::Delivery ? "Delivery" : "Hall";
}

// Staff's 주문접수 is answered 500 by a relay the platform never saw; the detail's question finds
// the order still new.
class WaitsAcceptNotTakenTest : public WaitsTest,
                                public ::testing::WithParamInterface<AcceptDetail> {
  protected:
    // Staff open the order's detail of the parameter, accept with 40 minutes and, once the
    // detail takes input again, `then` on it (which must end it).
    void AcceptInTheDetail(CTessaroDlg& dlg, std::function<void(QWidget&)> then) {
        if (GetParam() == AcceptDetail::Delivery) {
            ModalScript accept;
            AcceptThen(accept, [&](COrderProcDlvyDetailDlg& d) { then(d); });
            OpenDetail(dlg);
            ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); })) << folder.ReadLog();
            return;
        }
        COrderProcHallDetailDlg hall;
        hall.m_pMainWnd = &dlg;
        ModalScript accept;
        accept.Then<COrderProcHallDetailDlg>([](COrderProcHallDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
            .Then<COrderProcHallDetailDlg>([&](COrderProcHallDetailDlg& d) { then(d); });
        const OrderRecord* shown = nullptr;
        {
            std::lock_guard lock(g_csOrderMap);
            shown = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        }
        std::string status;
        EXPECT_EQ(RunHallDetail(hall, &dlg.OpenOrders(), shown, status), IDCANCEL);
        EXPECT_TRUE(accept.Finished());
    }
    int AcceptNote(CTessaroDlg& dlg) {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        return order ? order->accept_sent : -1;
    }
};

// The box says the accept did not happen, with the accept's cause, and the detail offers it
// again; the accept is noted not taken at once (kept by the order journal, whatever ends the
// program), and nothing rings while the detail is open. Closed without accepting, the order
// rings again as new; staff take it up from its popup and accept it: one accept more at the
// platform, one ticket.
TEST_P(WaitsAcceptNotTakenTest, TheBoxSaysSoAndTheOrderRingsAgainOnceTheDetailCloses) {
    CTessaroDlg dlg;
    Start(dlg);
    world.platform.SetReply(FakePlatform::kOrderOkPath, FakeReply::Json("{}", 500));
    const std::size_t run = folder.ReadLog().size();
    const std::size_t boxesBefore = prompter.Texts().size();
    bool offered = false;
    bool rangWhileOpen = true;
    int noteWhileOpen = -1;
    // Staff read the boxes, see 주문접수 offered again and close the detail; the relay works
    // again from then on.
    AcceptInTheDetail(dlg, [&](QWidget& d) {
        auto* accept = d.findChild<QAbstractButton*>("accept");
        offered = accept && accept->isVisibleTo(&d);
        rangWhileOpen = LogSinceHas(run, "NEW ORDER ALERT");
        noteWhileOpen = AcceptNote(dlg);
        world.platform.ClearReply(FakePlatform::kOrderOkPath);
        Click(d, "close");
    });
    const auto boxes = TextsSince(prompter, boxesBefore);
    ASSERT_EQ(boxes.size(), 3u) << testing::PrintToString(boxes);  // the time's question first
    EXPECT_EQ(boxes[1],
              "주문접수 결과를 확인하지 못했습니다.\n잠시 후 주문 상태를 확인해 주세요.\n" +
                  std::string(kServerError500));
    EXPECT_EQ(boxes[2], std::string(kAcceptNotTakenText) + kServerError500);
    EXPECT_TRUE(offered) << "주문접수 offered again";
    EXPECT_FALSE(rangWhileOpen) << folder.ReadLog().substr(run);
    EXPECT_EQ(noteWhileOpen, kAcceptNotTaken);
    EXPECT_TRUE(LogSinceHas(run, "order 7001: staff are told the accept did not happen"));

    ModalScript again;
    again.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnAccept"); });
    AcceptThen(again, [](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    ASSERT_TRUE(PumpUntil([&] { return again.Finished(); })) << folder.ReadLog().substr(run);
    EXPECT_TRUE(LogSinceHas(run, "NEW ORDER ALERT 7001\n"));
    EXPECT_TRUE(Shown(kAccepted)) << testing::PrintToString(prompter.Texts());
    ASSERT_TRUE(PumpUntil([&] {
        return StoredOrder("order_status") == "M" && GetPrintThread().Idle() && Tickets() >= 1;
    })) << folder.ReadLog().substr(run);
    EXPECT_EQ(Tickets(), 1u);
    EXPECT_EQ(AcceptNote(dlg), 0);
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 2u)
        << "the accept the relay answered, and one after it";
    End(dlg);
}

// The same, with the platform's answer about the order's state coming while the box that says
// the accept's outcome is not known is open, as a real box (the platform holds that answer until
// then): that box gives way by itself, and the one box staff answer says that the accept did not
// happen.
TEST_P(WaitsAcceptNotTakenTest, AStateReadInBeforeTheUnknownBoxIsAnsweredLeavesOneBox) {
    CTessaroDlg dlg;
    Start(dlg);
    world.platform.SetReply(FakePlatform::kOrderOkPath, FakeReply::Json("{}", 500));
    auto stateGate = Gate();
    world.platform.SetObserver([stateGate](const RecordedRequest& request) {
        if (request.path != FakePlatform::kOrderCheckPath) return;
        // A failure bound, never a pace: the test opens the gate.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stateGate->load() && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    const std::size_t run = folder.ReadLog().size();
    bool stateReadAtTheClose = false;
    PicturingPrompter boxes(
        "주문접수 결과를 확인하지 못했습니다.",
        GetParam() == AcceptDetail::Delivery ? "order_accept_unknown_box_gives_way"
                                             : "hall_accept_unknown_box_gives_way",
        [&] { stateGate->store(true); }, PicturingPrompter::LeftToTheProgram{[&](QMessageBox&) {
            stateReadAtTheClose =
                LogSinceHas(run, "order 7001: after M went unanswered the platform has it as O");
        }});
    const std::size_t boxesBefore = boxes.Texts().size();
    bool offered = false;
    AcceptInTheDetail(dlg, [&](QWidget& d) {
        auto* accept = d.findChild<QAbstractButton*>("accept");
        offered = accept && accept->isVisibleTo(&d);
        Click(d, "close");
    });
    const auto texts = TextsSince(boxes, boxesBefore);
    ASSERT_EQ(texts.size(), 3u) << testing::PrintToString(texts);
    EXPECT_EQ(texts[1].rfind("주문접수 결과를 확인하지 못했습니다.", 0), 0u) << texts[1];
    EXPECT_TRUE(boxes.closedByProgram) << "staff had to answer the box of the unknown outcome";
    EXPECT_TRUE(stateReadAtTheClose) << folder.ReadLog().substr(run);
    EXPECT_EQ(texts[2], std::string(kAcceptNotTakenText) + kServerError500);
    EXPECT_TRUE(offered) << "주문접수 offered again";
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 1u);
    world.platform.SetObserver({});
    End(dlg);
}

INSTANTIATE_TEST_SUITE_P(EachDetail, WaitsAcceptNotTakenTest,
                         ::testing::Values(AcceptDetail::Delivery, AcceptDetail::Hall), DetailName);

// The platform takes staff's 주문접수 and cuts its reply off; its answer about the order's state
// comes while the box saying the accept's outcome is not known is open. That answer closes the
// box, and the detail is told it once the box's loop has returned: in the turn between, with
// 주문접수 still shown, the detail is still held, so staff's press there sends no second accept
// to the platform. Told, the delivery detail offers 배달 and the hall detail ends accepted.
class WaitsTakenAcceptTest : public WaitsTest,
                             public ::testing::WithParamInterface<AcceptDetail> {};

TEST_P(WaitsTakenAcceptTest, APressInTheTurnTheUnknownBoxGivesWaySendsNoSecondAccept) {
    CTessaroDlg dlg;
    Start(dlg);
    auto stateGate = Gate();
    CutATakenAcceptAndHoldTheState(stateGate);
    bool offeredAtThePress = false;
    // Staff choose 40 minutes, should their press open the time picker.
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [] {
        auto* d = qobject_cast<COrderSubmitDlg*>(QApplication::activeModalWidget());
        if (d && d->isVisible() && d->isEnabled()) Click(*d, "time40");
    });
    PicturingPrompter boxes(
        "주문접수 결과를 확인하지 못했습니다.", "", [stateGate] { stateGate->store(true); },
        PicturingPrompter::LeftToTheProgram{[&](QMessageBox& box) {
            // The box is gone and the detail is the window staff have before them: they press
            // 주문접수, as it is shown.
            QWidget* detail = box.parentWidget();
            ASSERT_NE(detail, nullptr);
            ASSERT_EQ(QApplication::activeModalWidget(), detail);
            auto* accept = detail->findChild<QAbstractButton*>("accept");
            ASSERT_NE(accept, nullptr);
            offeredAtThePress = accept->isVisibleTo(detail);
            picker.start(5);
            QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());
        }});
    std::string buttonsAfter;
    if (GetParam() == AcceptDetail::Delivery) {
        ModalScript accept;
        AcceptThen(accept, [&](COrderProcDlvyDetailDlg& d) {
            buttonsAfter = Offered(d, {"accept", "deliver"});
            Click(d, "close");
        });
        OpenDetail(dlg);
        ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); })) << folder.ReadLog();
    } else {
        COrderProcHallDetailDlg hall;
        hall.m_pMainWnd = &dlg;
        ModalScript accept;
        accept.Then<COrderProcHallDetailDlg>([](COrderProcHallDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); });
        const OrderRecord* shown = nullptr;
        {
            std::lock_guard lock(g_csOrderMap);
            shown = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        }
        std::string status;
        EXPECT_EQ(RunHallDetail(hall, &dlg.OpenOrders(), shown, status), IDOK);
        buttonsAfter = "ended";
    }
    picker.stop();
    ASSERT_TRUE(PumpUntil([&] { return PendingExchangeCount() == 0; })) << folder.ReadLog();
    EXPECT_TRUE(boxes.closedByProgram) << "staff had to answer the box of the unknown outcome";
    EXPECT_TRUE(offeredAtThePress) << "주문접수 was not shown at the press: it proves nothing";
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 1u)
        << "a second accept reached the platform";
    EXPECT_EQ(buttonsAfter, GetParam() == AcceptDetail::Delivery ? "deliver " : "ended");
    // The delivery detail says the accept went through; the hall detail ends with it.
    const auto texts = boxes.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), kAccepted),
              GetParam() == AcceptDetail::Delivery ? 1 : 0)
        << testing::PrintToString(texts);
    EXPECT_EQ(OpenStatus(dlg, "7001"), "M");
    End(dlg);
}

INSTANTIATE_TEST_SUITE_P(EachDetail, WaitsTakenAcceptTest,
                         ::testing::Values(AcceptDetail::Delivery, AcceptDetail::Hall), DetailName);

// The platform's state of an accept whose reply was not read comes while the box that says so
// is open: the order is applied accepted, the box gives way, and the window's order redraw runs
// before the detail is told (the answer posts one, as a status pass does). The detail, answering
// its own change, opens no box over that box nor in its place: the change's answer, after it,
// says what became of the order.
TEST_F(WaitsTest, ARedrawWhileTheUnknownAcceptsBoxIsOpenOpensNoSecondBox) {
    CTessaroDlg dlg;
    Start(dlg);
    auto stateGate = Gate();
    CutATakenAcceptAndHoldTheState(stateGate);
    const std::string unknown = "주문접수 결과를 확인하지 못했습니다.";
    std::optional<PicturingPrompter> picturing;
    std::string statusWhenRedrawn = "not redrawn";
    std::vector<std::string> boxesOverIt;
    picturing.emplace(
        unknown, "order_accept_unknown_box_redrawn", [stateGate] { stateGate->store(true); },
        PicturingPrompter::LeftToTheProgram{[&](QMessageBox&) {
            // The turn the platform's state closed the box in: the detail is not
            // told yet.
            const std::size_t boxesBefore = picturing->Texts().size();
            dlg.Send(WM_ORDER_REDRAW);
            statusWhenRedrawn = OpenStatus(dlg, "7001");
            boxesOverIt = TextsSince(*picturing, boxesBefore);
        }});
    const std::size_t boxesBefore = picturing->Texts().size();
    ModalScript accept;
    AcceptThen(accept, [](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    OpenDetail(dlg);
    ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); })) << folder.ReadLog();
    EXPECT_EQ(statusWhenRedrawn, "M");
    EXPECT_EQ(boxesOverIt, std::vector<std::string>{}) << "a box in the unknown outcome's place";
    const auto boxes = TextsSince(*picturing, boxesBefore);
    ASSERT_EQ(boxes.size(), 3u) << testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0], "40분으로 배달 주문 접수 하시겠습니까?");
    EXPECT_EQ(boxes[1].rfind(unknown, 0), 0u) << boxes[1];
    EXPECT_EQ(boxes[2], kAccepted) << folder.ReadLog();
    ASSERT_TRUE(PumpUntil([&] { return GetPrintThread().Idle() && Tickets() >= 1; }));
    EXPECT_EQ(Tickets(), 1u);
    End(dlg);
}

// The detail is opened on a new order before the order is stored (QV.mdb held by another
// program meanwhile), and the order is stored, its delivery row with it, while staff choose the
// time. The platform takes the accept and its reply is cut off: the platform's state, asked
// about the open order as it is now, is applied to it, and the detail says the accept went
// through and offers no second one.
TEST_F(WaitsTest, AnUnansweredAcceptOfAnOrderStoredWhileItsDetailWasOpenIsFoundTaken) {
    // A write on a held file gives up after 1.5 s and is tried again.
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=1500;NoCreat=1;");
    Database locker;
    CTessaroDlg dlg;
    Start(dlg, [&] {
        ASSERT_EQ(locker.Open(world.UserFile("QV.mdb")), 0);
        locker.Execute("BEGIN EXCLUSIVE");
    });
    const auto storedRow = [&] {
        std::lock_guard lock(g_csOrderMap);
        for (const auto& [key, order] : dlg.OpenOrders())
            if (order && order->app_order_id == "7001") return order->delivery.dlvy_id;
        return -1;
    };
    ASSERT_LT(storedRow(), 0) << "stored before the detail was opened";
    auto stateGate = Gate();
    stateGate->store(true);
    CutATakenAcceptAndHoldTheState(stateGate);
    std::string buttonsAfter;
    ModalScript accept;
    accept.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([&](COrderSubmitDlg& d) {
            locker.Execute("COMMIT");
            locker.Close();
            RequestOrderWrite();
            ASSERT_TRUE(PumpUntil([&] { return storedRow() >= 0; })) << folder.ReadLog();
            Click(d, "time40");
        })
        .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
            buttonsAfter = Offered(d, {"accept", "deliver"});
            Click(d, "close");
        });
    const std::size_t boxesBefore = prompter.Texts().size();
    OpenDetail(dlg);
    ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); })) << folder.ReadLog();
    const auto boxes = TextsSince(prompter, boxesBefore);
    ASSERT_EQ(boxes.size(), 3u) << testing::PrintToString(boxes) << folder.ReadLog();
    EXPECT_EQ(boxes[1].rfind("주문접수 결과를 확인하지 못했습니다.", 0), 0u) << boxes[1];
    EXPECT_EQ(boxes[2], kAccepted);
    EXPECT_EQ(buttonsAfter, "deliver ") << "주문접수 offered again";
    EXPECT_EQ(OpenStatus(dlg, "7001"), "M");
    ASSERT_TRUE(PumpUntil([&] { return GetPrintThread().Idle() && Tickets() >= 1; }));
    EXPECT_EQ(Tickets(), 1u);
    End(dlg);
}

// Staff at the store page check an address, and a new order rings meanwhile: they accept it
// from its popup, and the page's answer comes while they answer the accept's confirmation. The
// page's failure box waits until the confirmation is answered: it never opens over the
// question, and comes after it.
TEST_F(WaitsStatusPassTest, ASettingsPagesLateBoxWaitsUntilTheAcceptsQuestionIsAnswered) {
    CTessaroDlg dlg;
    Start(dlg);
    CManageDlg* manage = OpenSettings(dlg);
    ASSERT_NE(manage, nullptr);
    CManageCompanyDlg& page = manage->CompanyPage();
    // The geocode page finds nothing, once the test lets it answer.
    auto gate = Gate();
    FakeReply nothing = FakeReply::Json(FakeGeocodePage::ReplyText(Json::Value(Json::arrayValue)));
    nothing.HeldUntil(gate);
    world.geocodePage.Peer().Enqueue(nothing);
    auto* jibun = page.findChild<QLineEdit*>("jibun");
    ASSERT_NE(jibun, nullptr);
    jibun->setText(QString::fromUtf8("서울 강남구 역삼동 999"));
    page.OnBnClickedJibunCheck();
    ASSERT_TRUE(PumpUntil([&] { return world.geocodePage.Peer().RequestCount() > 0; }));

    const std::string question = "40분으로 배달 주문 접수 하시겠습니까?";
    const std::string failure = "주소 변환 실패\n정확한 주소를 입력해주세요.";
    std::optional<PicturingPrompter> picturing;
    const auto shown = [&](const std::string& text) {
        const auto texts = picturing->Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    std::optional<bool> shownOverTheQuestion;
    // The page's answer, not another one that waits for the question too (the update check's).
    const std::size_t checkFrom = folder.ReadLog().size();
    picturing.emplace(question, "late_box_waits_for_the_question", [&] {
        gate->store(true);
        // The page's answer is in: its box shown over the question, or waiting for it.
        ASSERT_TRUE(PumpUntil([&] {
            return shown(failure) ||
                   LogSinceHas(checkFrom,
                               "store address check: answer waits until the open box "
                               "is answered");
        })) << folder.ReadLog();
        shownOverTheQuestion = shown(failure);
    });
    AcceptANewOrderFromItsPopup();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(shownOverTheQuestion.has_value());
    EXPECT_FALSE(*shownOverTheQuestion) << "the page's box opened over the question";
    ASSERT_TRUE(PumpUntil([&] { return shown(failure) && PendingExchangeCount() == 0; }));
    const auto texts = picturing->Texts();
    EXPECT_LT(std::find(texts.begin(), texts.end(), question) - texts.begin(),
              std::find(texts.begin(), texts.end(), failure) - texts.begin());
    EXPECT_TRUE(page.isEnabled()) << "the page given back with its answer";
    EXPECT_EQ(OpenStatus(dlg, "7002"), "M");
    End(dlg);
}

// A late box of a settings page or of the store button waits for the accept staff confirm while
// its answer comes, and for the accept that confirmation sends: it opens only once "주문 접수되었
// 습니다." is answered, never at the same time. The peer cuts the page's (or the button's) reply
// while staff answer the confirmation; the platform answers the accept only once that answer has
// had its turn after the confirmation (the log says it waits, or its box shows).
enum class LateBox { StoreSearch, StoreButton };

class WaitsLateBoxTest : public WaitsStatusPassTest,
                         public ::testing::WithParamInterface<LateBox> {};

TEST_P(WaitsLateBoxTest, ItsBoxOpensOnlyAfterTheAcceptsOwnIsAnswered) {
    CTessaroDlg dlg;
    Start(dlg);
    auto gate = Gate();
    FakeReply cut;
    cut.closeWithoutReply = true;
    cut.HeldUntil(gate);
    std::string failure;
    std::string exchange;  // the name the log gives the cut exchange
    if (GetParam() == LateBox::StoreSearch) {
        CManageDlg* manage = OpenSettings(dlg);
        ASSERT_NE(manage, nullptr);
        manage->ChangeTab(3);
        CManageDeliveryDlg& page = manage->DeliveryPage();
        world.daligo.OnOperation("storefind", [cut](const FakeDaligo::Request&) { return cut; });
        auto* agency = page.findChild<QComboBox*>("agency");
        ASSERT_NE(agency, nullptr);
        ASSERT_GE(agency->findText("달리고", Qt::MatchExactly), 0);
        agency->setCurrentIndex(agency->findText("달리고", Qt::MatchExactly));
        page.OnCbnSelchangeAgency();
        page.findChild<QLineEdit*>("alias")->setText("본점");
        page.OnBnClickedIssueCode();
        ASSERT_TRUE(PumpUntil([&] { return !world.daligo.Requests("storefind").empty(); }))
            << folder.ReadLog();
        failure = "배달대행사 매장 조회에 실패했습니다.";
        exchange = "store search for 달리고";
    } else {
        world.platform.SetReply(FakePlatform::kSaleStatusPath, cut);
        dlg.OnBnClickedOpen();
        ASSERT_TRUE(PumpUntil(
            [&] { return !world.platform.Requests(FakePlatform::kSaleStatusPath).empty(); }));
        failure = "매장 영업상태를 확인하지 못해 바꾸지 않았습니다.";
        exchange = "store state read";
    }

    const std::string question = "40분으로 배달 주문 접수 하시겠습니까?";
    std::optional<PicturingPrompter> picturing;
    const auto at = [&](const std::string& head) {
        const auto texts = picturing->Texts();
        return std::find_if(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.rfind(head, 0) == 0; }) -
               texts.begin();
    };
    const auto shown = [&](const std::string& head) {
        return static_cast<std::size_t>(at(head)) < picturing->Texts().size();
    };
    // This answer, not another one that waits for the question too (the update check's).
    const std::string waitsForTheBox = exchange + ": answer waits until the open box is answered";
    const std::size_t cutFrom = folder.ReadLog().size();
    picturing.emplace(question, "late_box_waits_for_the_accept", [&] {
        gate->store(true);
        // The answer is in: its box shown over the question, or waiting for it.
        ASSERT_TRUE(PumpUntil([&] {
            return shown(failure) || LogSinceHas(cutFrom, waitsForTheBox);
        })) << folder.ReadLog();
    });
    // The accept's reply comes once the waiting answer had its turn after the question.
    auto acceptGate = Gate();
    world.platform.SetReply(FakePlatform::kOrderOkPath, HeldOk(acceptGate));
    const std::size_t logFrom = folder.ReadLog().size();
    auto opener = OpenWhen(acceptGate, [&] {
        return shown(failure) ||
               LogSinceHas(logFrom, "answer waits until the exchange the answered box started");
    });
    AcceptANewOrderFromItsPopup();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PumpUntil([&] { return shown(failure) && PendingExchangeCount() == 0; }))
        << folder.ReadLog();
    EXPECT_LT(at(question), at(kAccepted));
    EXPECT_LT(at(kAccepted), at(failure)) << testing::PrintToString(picturing->Texts());
    EXPECT_EQ(OpenStatus(dlg, "7002"), "M");
    End(dlg);
}

INSTANTIATE_TEST_SUITE_P(EachScreen, WaitsLateBoxTest,
                         ::testing::Values(LateBox::StoreSearch, LateBox::StoreButton),
                         [](const ::testing::TestParamInfo<LateBox>& info) {
                             return info.param == LateBox::StoreSearch ? "StoreSearch"
                                                                       : "StoreButton";
                         });

}  // namespace

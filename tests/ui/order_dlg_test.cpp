#include "ui/order_dlg.h"

#include <gtest/gtest.h>

#include <QTest>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

#include "db/dao.h"
#include "modal_script.h"
#include "platform/shared_state.h"
#include "support/fake_clock.h"
#include "support/planted_files.h"
#include "ui/sub_title_dlg.h"
#include "ui/tessaro_dlg.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {

// Holds each read of today's orders at the order views' seam (its records read, not yet handed
// to the window) until the test lets it go.
class ReadGate {
  public:
    ~ReadGate() { ReleaseAll(); }
    std::function<void()> Seam() {
        return [this] {
            std::unique_lock lock(m_mutex);
            const int read = m_arrived++;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_all || m_released.contains(read); });
        };
    }
    // Reads are numbered from 0 in the order they reach the seam. False when fewer came
    // within a long while (a test that fails ends instead of hanging).
    bool WaitForReads(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20),
                                  [&] { return m_arrived >= count; });
    }
    void Release(int read) {
        std::lock_guard lock(m_mutex);
        m_released.insert(read);
        m_changed.notify_all();
    }
    void ReleaseAll() {
        std::lock_guard lock(m_mutex);
        m_all = true;
        m_changed.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    std::set<int> m_released;
    bool m_all = false;
};

// The order views over a real order database of the user's folder.
class OrderDlgTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        fs::create_directories(UserFile(""));
        fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV.mdb"));
        // Today (the fake clock's 2026-12-12): an accepted order with two delivery rows, a
        // new one without (seen already: the tests that run the event loop would otherwise
        // have its alert ring after a second), a completed one; and an accepted one of
        // yesterday.
        ASSERT_EQ(Sqlite(UserFile("QV.mdb"),
                         "INSERT INTO s_order (order_id, app_nm, app_order_id, order_datetime, "
                         "order_status, order_delivery_type, order_check) VALUES "
                         "(1, 'Zentoba', '501', '2026-12-11 20:00:00', 'M', '1', 1),"
                         "(2, 'Zentoba', '502', '2026-12-12 09:00:00', 'M', '1', 1),"
                         "(3, 'Zentoba', '503', '2026-12-12 09:30:00', 'O', '2', 1),"
                         "(4, 'Zentoba', '504', '2026-12-12 08:00:00', 'E', '1', 1);"
                         "INSERT INTO s_delivery (dlvy_id, order_id, agc_nm, dlvy_status) VALUES "
                         "(10, 2, '바로고', '5'), (11, 2, '부릉', '1'), (12, 1, '바로고', '2');"),
                  0);
        session.user_key = UserKey();
        dlg.SetSession(&session);
    }
    void TearDown() override {
        g_pOrderMap = nullptr;
        g_pOrderDb = nullptr;
        UiFixture::TearDown();
    }
    void OpenDatabase() {
        ASSERT_EQ(db.Open(UserFile("QV.mdb")), 0);
        g_pOrderDb = &db;
    }
    static std::vector<std::string> Entries(const OrderMap& map) {
        std::vector<std::string> entries;
        for (const auto& [key, order] : map)
            entries.push_back(std::to_string(key) + ":" + order->app_order_id + ":" +
                              order->order_status + ":" + order->delivery.agc_nm);
        return entries;
    }
    // Today's orders are read beside the window: until the latest read's rows are all in.
    void WaitForToday() { WaitForViews(dlg); }
    static void WaitForViews(const COrderDlg& views) {
        ASSERT_TRUE(PumpGuiUntil([&] { return !views.CpltLoading(); }));
    }
    std::vector<int> ShownCompleted() {
        std::vector<int> ids;
        CMyListCtrl& list = dlg.CpltDlvyList().List();
        for (int row = 0; row < list.GetItemCount(); ++row)
            ids.push_back(static_cast<OrderRecord*>(list.GetItemData(row))->order_id);
        return ids;
    }
    int LoadFailLines() const {
        int count = 0;
        for (const auto& line : LogLines())
            count += line.rfind("ERROR   LoadDatabase fail.[-2] :", 0) == 0;
        return count;
    }

    FakeClock clock;
    Database db;
    CZentoba session;
    OrderMap open, today;
    COrderDlg dlg;

    // The order views where the main window has them, given the fixture's maps, shown.
    struct ShownViews {
        explicit ShownViews(OrderDlgTest& test) {
            window.resize(1000, 660);
            views.setGeometry(200, 120, 795, 535);
            views.SetSession(&test.session);
            views.SetOrderMap(&test.open);
            views.SetTodayOrderMap(&test.today);
            window.show();
        }
        QWidget window;
        COrderDlg views{&window};
    };
};

TEST_F(OrderDlgTest, OpenAndTodayMapsLoadOneEntryPerDeliveryRow) {
    OpenDatabase();
    dlg.SetOrderMap(&open);
    dlg.SetTodayOrderMap(&today);
    EXPECT_EQ(Entries(open), (std::vector<std::string>{"1:501:M:바로고", "2:502:M:부릉",
                                                       "2:502:M:바로고", "3:503:O:"}));
    EXPECT_EQ(g_pOrderMap, &open);
    // Today's orders are read when the completed view opens, not held twice from the start.
    EXPECT_TRUE(today.empty());
    dlg.ChangeTab(2);
    WaitForToday();
    EXPECT_EQ(Entries(today),
              (std::vector<std::string>{"2:502:M:부릉", "2:502:M:바로고", "3:503:O:", "4:504:E:"}));
    EXPECT_EQ(LoadFailLines(), 0);
}

TEST_F(OrderDlgTest, CompletedViewReloadsTodayEachTimeItOpens) {
    OpenDatabase();
    dlg.SetOrderMap(&open);
    dlg.SetTodayOrderMap(&today);
    ASSERT_EQ(Sqlite(UserFile("QV.mdb"),
                     "INSERT INTO s_order (order_id, app_nm, app_order_id, order_datetime, "
                     "order_status) VALUES (5, 'Zentoba', '505', '2026-12-12 10:00:00', 'C');"),
              0);
    dlg.ChangeTab(2);
    WaitForToday();
    // Records of the previous load are gone, not kept beside the new ones.
    EXPECT_EQ(Entries(today), (std::vector<std::string>{"2:502:M:부릉", "2:502:M:바로고",
                                                        "3:503:O:", "4:504:E:", "5:505:C:"}));
    EXPECT_FALSE(dlg.CpltContainer().isHidden());
    EXPECT_TRUE(dlg.ProcContainer().isHidden());
    dlg.ChangeTab(1);
    EXPECT_TRUE(dlg.CpltContainer().isHidden());
    EXPECT_FALSE(dlg.ProcContainer().isHidden());
    // The open orders are not reloaded by a switch.
    EXPECT_EQ(open.size(), 4u);
}

TEST_F(OrderDlgTest, ViewsBehindHiddenTabsAreBuiltWhenFirstAskedForWithWhatWasGivenBefore) {
    OpenDatabase();
    dlg.SetOrderMap(&open);
    dlg.SetTodayOrderMap(&today);
    // Neither the completed container nor the hall pages are built with the window, and a
    // redraw of the completed list, which the order thread asks for, builds nothing.
    dlg.RedrawCpltDlvyList();
    EXPECT_FALSE(dlg.CpltBuilt());
    EXPECT_FALSE(dlg.ProcContainer().HallBuilt());

    // The in-progress hall page, built now, works on the open orders handed over before it
    // existed, and stays behind the delivery page until its tab is chosen.
    COrderProcHallDlg& hall = dlg.ProcContainer().HallList();
    EXPECT_TRUE(dlg.ProcContainer().HallBuilt());
    hall.RedrawProcHallListCtl(0, 0);
    EXPECT_EQ(hall.List().GetItemCount(), 4);  // a row per delivery row of the open orders
    EXPECT_TRUE(hall.isHidden());
    EXPECT_FALSE(dlg.ProcDlvyList().isHidden());
    dlg.ProcContainer().HallTab().click();
    EXPECT_FALSE(hall.isHidden());
    EXPECT_TRUE(dlg.ProcDlvyList().isHidden());

    // The completed container is built when its view opens, and lists today's orders.
    dlg.ChangeTab(2);
    WaitForToday();
    ASSERT_TRUE(dlg.CpltBuilt());
    EXPECT_FALSE(dlg.CpltContainer().isHidden());
    EXPECT_GT(dlg.CpltDlvyList().List().GetItemCount(), 0);
    EXPECT_FALSE(dlg.CpltContainer().HallBuilt());
}

TEST_F(OrderDlgTest, DatabaseThatDidNotOpenLeavesBothMapsEmpty) {
    dlg.SetOrderMap(&open);
    dlg.SetTodayOrderMap(&today);
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(LoadFailLines(), 1);
    dlg.ChangeTab(2);
    WaitForToday();
    EXPECT_TRUE(today.empty());
    EXPECT_EQ(LoadFailLines(), 2);
}

// Today's orders could not be read (another program holds QV.mdb past the read's wait): the
// completed view lists nothing and says so, as the sales history does; an empty list would
// read as a day without orders.
TEST_F(OrderDlgTest, ATodayReadThatFailsSaysSoOnScreen) {
    OpenDatabase();
    ShownViews shown(*this);
    COrderDlg& views = shown.views;
    views.ChangeTab(2);
    WaitForViews(views);
    ASSERT_EQ(views.CpltDlvyList().List().GetItemCount(), 1);
    ASSERT_TRUE(prompter.Texts().empty());

    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=200;NoCreat=1;");
    Database holder;
    ASSERT_EQ(holder.Open(UserFile("QV.mdb")), 0);
    holder.Execute("BEGIN EXCLUSIVE");
    views.ChangeTab(2);
    WaitForViews(views);
    ASSERT_TRUE(PumpGuiUntil([&] { return !prompter.Texts().empty(); }));
    holder.Execute("COMMIT");
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{kTodayReadFailedText});
    EXPECT_EQ(views.CpltDlvyList().List().GetItemCount(), 0);
    EXPECT_EQ(views.CompletedSummary(), "총 완료건수 : 0건       총 금액 : 0원");
    EXPECT_EQ(LoadFailLines(), 1);
    EXPECT_TRUE(shown.window.grab().save("/tmp/zentoba-completed-read-failed.png"));

    // Left before the read came in: nothing is said.
    holder.Execute("BEGIN EXCLUSIVE");
    views.ChangeTab(2);
    views.ChangeTab(1);
    ASSERT_TRUE(PumpGuiUntil([&] { return !views.CpltLoading(); }));
    holder.Execute("COMMIT");
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.Texts().size(), 1u);

    // A FIFO where SQLite keeps QV.mdb's journal: the read's own connection is refused before
    // the driver meets it, the log line names it, the view says it could not read, and the
    // program goes on.
    const std::string journal = UserFile("QV.mdb-journal");
    PlantFifo(journal);
    views.ChangeTab(2);
    WaitForViews(views);
    ASSERT_TRUE(PumpGuiUntil([&] { return prompter.Texts().size() == 2; }));
    std::filesystem::remove(journal);
    EXPECT_EQ(prompter.Texts().back(), kTodayReadFailedText);
    EXPECT_TRUE(LogHas("ERROR   LoadDatabase fail.[-2] :" + journal +
                       ": a FIFO, not a file SQLite keeps beside the database"))
        << folder.ReadLog();
    EXPECT_EQ(views.CpltDlvyList().List().GetItemCount(), 0);
    g_pOrderMap = nullptr;
}

// The view shows at once: the read of today's orders runs beside the window, held here at its
// seam, and the rows come when it is in. An order completed while a read runs, and the view
// opened again meanwhile (directly or after leaving it): whichever read ends first, only the
// latest one fills the list, the order is not lost, and every order is listed once.
TEST_F(OrderDlgTest, TheLatestReadOfTodayFillsTheListOnceWhateverTheOrderReadsEndIn) {
    OpenDatabase();
    const struct {
        const char* name;
        bool leaveFirst;
        bool latestEndsFirst;
    } cases[] = {
        {"opened again, reads end in order", false, false},
        {"opened again, the latest ends first", false, true},
        {"left and opened again, reads end in order", true, false},
        {"left and opened again, the latest ends first", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Sqlite(UserFile("QV.mdb"),
                         "UPDATE s_order SET order_status = 'M' WHERE "
                         "order_id = 2;"),
                  0);
        OrderMap caseOpen, caseToday;
        COrderDlg views;
        views.SetSession(&session);
        views.SetOrderMap(&caseOpen);
        views.SetTodayOrderMap(&caseToday);
        ReadGate gate;
        views.SetTodayReadSeam(gate.Seam());

        views.ChangeTab(2);
        EXPECT_FALSE(views.CpltContainer().isHidden());
        EXPECT_TRUE(views.CpltLoading());
        ASSERT_TRUE(gate.WaitForReads(1));  // read 0 has order 2 accepted
        ASSERT_EQ(Sqlite(UserFile("QV.mdb"),
                         "UPDATE s_order SET order_status = 'E' WHERE "
                         "order_id = 2;"),
                  0);
        if (c.leaveFirst) {
            views.ChangeTab(1);
            EXPECT_TRUE(views.CpltContainer().isHidden());
        }
        views.ChangeTab(2);
        ASSERT_TRUE(gate.WaitForReads(2));  // read 1 has order 2 completed
        gate.Release(c.latestEndsFirst ? 1 : 0);
        gate.Release(c.latestEndsFirst ? 0 : 1);
        // Both reads have returned: what they handed over is in the window's queue.
        ASSERT_TRUE(PumpGuiUntil([&] { return !views.CpltLoading(); }));
        QCoreApplication::processEvents();

        CMyListCtrl& list = views.CpltDlvyList().List();
        std::vector<int> shown;
        for (int row = 0; row < list.GetItemCount(); ++row)
            shown.push_back(static_cast<OrderRecord*>(list.GetItemData(row))->order_id);
        EXPECT_EQ(shown, (std::vector<int>{4, 2}));
        EXPECT_EQ(caseToday.size(), 4u);  // orders 2 (two delivery rows), 3 and 4, once
        EXPECT_EQ(views.CompletedSummary(), "총 완료건수 : 2건       총 금액 : 0원");
        views.SetTodayReadSeam({});
        g_pOrderMap = nullptr;
    }
}

// The order detail opened from a row shows a record of today's map: a read that comes in
// meanwhile waits until the detail closes, then takes the list.
TEST_F(OrderDlgTest, AReadThatComesInWhileADetailIsOpenWaitsForItToClose) {
    OpenDatabase();
    dlg.SetOrderMap(&open);
    dlg.SetTodayOrderMap(&today);
    dlg.ChangeTab(2);
    WaitForToday();
    ASSERT_EQ(ShownCompleted(), std::vector<int>{4});
    ASSERT_EQ(
        Sqlite(UserFile("QV.mdb"), "UPDATE s_order SET order_status = 'C' WHERE order_id = 3;"), 0);
    ReadGate gate;
    dlg.SetTodayReadSeam(gate.Seam());

    bool checked = false;
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
        dlg.ChangeTab(2);
        EXPECT_TRUE(gate.WaitForReads(1));
        gate.ReleaseAll();
        EXPECT_TRUE(PumpGuiUntil([&] { return dlg.CpltReadWaiting(); }));
        // The detail's record is still today's, and still listed.
        EXPECT_EQ(ShownCompleted(), std::vector<int>{4});
        bool present = false;
        for (const auto& [key, order] : today) present = present || order.get() == d.m_pOrder;
        EXPECT_TRUE(present);
        checked = true;
        Click(d, "close");
    });
    dlg.CpltDlvyList().OnClickList(0);
    EXPECT_TRUE(checked);
    WaitForToday();
    EXPECT_EQ(ShownCompleted(), (std::vector<int>{4, 3}));
    dlg.SetTodayReadSeam({});
}

// The main window writes the section title when the view opens, before the rows are in; once
// they are, the title follows their summary, unless another view has been shown meanwhile.
TEST_F(OrderDlgTest, TheSectionTitleFollowsTheSummaryOnceTheRowsAreIn) {
    OpenDatabase();
    ShownViews shown(*this);
    QWidget& window = shown.window;
    COrderDlg& views = shown.views;
    SubTitleDlg title(&window);
    title.setGeometry(200, 61, 795, 59);
    title.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    views.ChangeTab(2);
    title.SetTitle(QString::fromStdString(SectionTitle(12, views.CompletedSummary())));
    EXPECT_EQ(title.Title().toStdString(), "  완료       총 완료건수 : 0건       총 금액 : 0원");
    ASSERT_TRUE(PumpGuiUntil([&] { return !views.CpltLoading(); }));
    EXPECT_EQ(title.Title().toStdString(), "  완료       총 완료건수 : 1건       총 금액 : 0원");
    EXPECT_TRUE(window.grab().save("/tmp/zentoba-completed-view.png"));

    // The history shown in its place before the rows are in: its title stays.
    ASSERT_EQ(
        Sqlite(UserFile("QV.mdb"), "UPDATE s_order SET order_status = 'E' WHERE order_id = 2;"), 0);
    views.ChangeTab(2);
    views.hide();
    title.SetTitle(QString::fromStdString(SectionTitle(20, "")));
    ASSERT_TRUE(PumpGuiUntil([&] { return !views.CpltLoading(); }));
    EXPECT_EQ(title.Title().toStdString(), "  지난 주문");
    EXPECT_EQ(views.CompletedSummary(), "총 완료건수 : 2건       총 금액 : 0원");
    g_pOrderMap = nullptr;
}

}  // namespace

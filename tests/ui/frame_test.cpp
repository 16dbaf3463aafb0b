#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

#include "controls/res_picture.h"
#include "core/hardware_id.h"
#include "core/messages.h"
#include "db/database.h"
#include "fakes/fake_platform_server.h"
#include "modal_script.h"
#include "os/presence.h"
#include "settings/manage_dlg.h"
#include "ui/about_dlg.h"
#include "ui/main_window_services.h"
#include "ui/tessaro_dlg.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr char kLogoutPath[] = "/app/czt007_logout.php";

}  // namespace

// Takes the addresses the program hands to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    std::vector<QUrl> urls;
  public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

namespace {

// The whole main window as the owner starts it: signed in, first start (no printers yet),
// every platform call refused. Each test acts once start-up is done, inside the window's loop.
class FrameTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        SignIn();
    }
    void TearDown() override {
        SetNotificationAreaAvailable(std::nullopt);
        UiFixture::TearDown();
    }

    bool Started() const {
        return folder.ReadLog().find("Zentoba Plus initializing complete...") != std::string::npos;
    }
    // Runs the window; once start-up is done and its first navigation shown, `during` runs
    // inside the window's loop, and then a close request ends the window unless `during` ended
    // it. The program's exit code.
    int Run(const std::function<void()>& during) {
        bool ran = false;
        QTimer starter;
        starter.setInterval(10);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            if (ran || !Started()) return;
            ran = true;
            starter.stop();
            EXPECT_TRUE(PumpUntil([&] { return !dlg.SectionTitleText().isEmpty(); }));
            during();
            dlg.Post(WM_CLOSE);
        });
        starter.start();
        const int exitCode = dlg.DoModal();
        EXPECT_TRUE(ran) << "start-up never completed";
        return exitCode;
    }

    // Clicks a button of the navigation panel.
    void ClickPanel(int id) {
        CMyMfcButton* button = dlg.TabDlg().Button(id);
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    std::set<int> SelectedEntries() {
        std::set<int> chosen;
        for (int id : {1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021})
            if (dlg.TabDlg().Button(id)->IsSelected()) chosen.insert(id);
        return chosen;
    }
    QRect Geometry(int titleBarId) { return dlg.TitleBarControl(titleBarId)->geometry(); }

    // A stand-in for Zentoba Launcher in the program folder: when started it writes into its
    // marker whether this program's single-instance lock was still held.
    std::string MakeLauncher() {
        const std::string marker = folder.File("launcher-started");
        const std::string launcher = folder.File("zentoba-launcher");
        TempProgramFolder::WriteFile(
            launcher,
            "#!/bin/sh\nif flock -n \"$ZENTOBA_RUNTIME_DIR/zentoba-plus.lock\" true; "
            "then echo free; else echo held; fi > '" +
                marker + ".part'\nmv '" + marker + ".part' '" + marker + "'\n");
        fs::permissions(launcher, fs::perms::owner_all);
        return marker;
    }
    static std::string ReadMarker(const std::string& marker) {
        PumpUntil([&] { return fs::exists(marker); });
        return fs::exists(marker) ? TempProgramFolder::ReadFile(marker) : "<never started>";
    }
    // The one column of the last row a query gives.
    static std::string QueryOne(const std::string& database, const std::string& column,
                                const std::string& table) {
        Database db;
        if (db.Open(database) != 0) return "<not opened>";
        std::string value = "<no row>";
        db.Query("SELECT " + column + " FROM " + table, {},
                 [&](const Row& row) { value = row[column]; });
        return value;
    }
    std::size_t LogoutRequests() const {
        std::size_t count = 0;
        for (const auto& request : platform.Requests()) count += request.path == kLogoutPath;
        return count;
    }

    CTessaroDlg dlg;
};

// ---- Layout ----

TEST_F(FrameTest, LayoutNormalAndMaximised) {
    Run([&] {
        ASSERT_EQ(dlg.size(), QSize(1000, 660));
        auto expectNormal = [&] {
            EXPECT_EQ(Geometry(1008), QRect(205, 5, 795, 55));
            EXPECT_EQ(dlg.TabDlg().geometry(), QRect(5, 0, 195, 655));
            EXPECT_EQ(dlg.OrderViews().geometry(), QRect(200, 120, 795, 535));
            EXPECT_EQ(dlg.Settings().geometry(), QRect(200, 120, 795, 535));
            EXPECT_EQ(dlg.SalesHistory().geometry(), QRect(200, 120, 795, 535));
            EXPECT_EQ(dlg.SubTitle().geometry(), QRect(200, 61, 795, 59));
            EXPECT_EQ(Geometry(1009), QRect(955, 1, 40, 59));
            EXPECT_EQ(Geometry(1011), QRect(915, 1, 40, 59));
            EXPECT_EQ(Geometry(1010), QRect(875, 1, 40, 59));
            EXPECT_EQ(Geometry(1012), QRect(545, 1, 300, 59));
            EXPECT_EQ(Geometry(1014), QRect(200, 1, 350, 59));
            // The panel's entries span it; the update indicator keeps to its bottom.
            EXPECT_EQ(dlg.TabDlg().Button(1016)->geometry(), QRect(0, 160, 195, 40));
            EXPECT_EQ(dlg.TabDlg().Button(1023)->geometry(), QRect(0, 480, 195, 40));
            EXPECT_EQ(dlg.TabDlg().Button(1187)->geometry(), QRect(65, 625, 115, 30));
        };
        expectNormal();

        dlg.Send(WM_SYSCOMMAND, SC_MAXIMIZE);
        ASSERT_TRUE(PumpUntil([&] { return dlg.isMaximized() && dlg.width() != 1000; }));
        const int w = dlg.width();
        const int h = dlg.height();
        // No 5-pixel margins at the left, top and bottom; the title bar's buttons 60 high at 0.
        EXPECT_EQ(Geometry(1008), QRect(200, 0, w - 200, 60));
        EXPECT_EQ(dlg.TabDlg().geometry(), QRect(0, 0, 200, h));
        EXPECT_EQ(dlg.OrderViews().geometry(), QRect(200, 120, w - 205, h - 120));
        EXPECT_EQ(dlg.SubTitle().geometry(), QRect(200, 61, w - 200, 59));
        EXPECT_EQ(Geometry(1009), QRect(w - 40, 0, 40, 60));
        EXPECT_EQ(Geometry(1011), QRect(w - 80, 0, 40, 60));
        EXPECT_EQ(Geometry(1010), QRect(w - 120, 0, 40, 60));
        EXPECT_EQ(Geometry(1012), QRect(w - 450, 0, 300, 60));
        EXPECT_EQ(Geometry(1014), QRect(200, 0, 350, 60));
        EXPECT_EQ(dlg.TabDlg().Button(1187)->geometry(), QRect(65, h - 30, 120, 30));

        // The maximise button turns it back.
        static_cast<QPushButton*>(dlg.TitleBarControl(1011))->click();
        ASSERT_TRUE(PumpUntil([&] { return !dlg.isMaximized() && dlg.width() == 1000; }));
        expectNormal();
    });
}

// With ZENTOBA_SCREENSHOT_DIR set, the whole window normal and maximised, for a person to
// look at.
TEST_F(FrameTest, WindowPictures) {
    const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR");
    if (!shots || !*shots) GTEST_SKIP() << "ZENTOBA_SCREENSHOT_DIR not set";
    Run([&] {
        ClickPanel(1016);
        ASSERT_TRUE(PumpUntil([&] { return dlg.SectionTitleText() == "  진행 중"; }));
        dlg.Send(WM_SHOP_STATUS, 1);
        dlg.Send(WM_CLOCK_TICK);
        dlg.grab().save(QString::fromUtf8(shots) + "/main_window_normal.png");
        ClickPanel(1020);
        ASSERT_TRUE(PumpUntil([&] { return dlg.SectionTitleText() == "  출력물 설정"; }));
        dlg.grab().save(QString::fromUtf8(shots) + "/main_window_first_start_printers.png");
        ClickPanel(1016);
        dlg.Send(WM_SYSCOMMAND, SC_MAXIMIZE);
        ASSERT_TRUE(PumpUntil([&] { return dlg.isMaximized() && dlg.width() != 1000; }));
        dlg.Send(WM_SHOP_STATUS, 0);
        dlg.grab().save(QString::fromUtf8(shots) + "/main_window_maximised.png");
        ModalScript script;
        script.Then<CAboutDlg>([&](CAboutDlg& about) {
            about.grab().save(QString::fromUtf8(shots) + "/about_box.png");
            about.EndDialog(IDCANCEL);
        });
        dlg.Send(WM_SYSCOMMAND, kIdmAboutBox);
    });
}

// The window buttons and the navigation entries take their hover faces when the mouse rests on
// them and give them back when it leaves; a chosen entry keeps its face.
TEST_F(FrameTest, HoverFacesOfTheWindowButtonsAndEntries) {
    Run([&] {
        struct Case {
            CMyMfcButton* button;
            const char* normal;
            const char* hover;
        } cases[] = {
            {static_cast<CMyMfcButton*>(dlg.TitleBarControl(1009)), "close.png", "close_hover.png"},
            {static_cast<CMyMfcButton*>(dlg.TitleBarControl(1011)), "maximal.png",
             "maximal_hover.png"},
            {static_cast<CMyMfcButton*>(dlg.TitleBarControl(1010)), "minimal.png",
             "minimal_hover.png"},
            {dlg.TabDlg().Button(1017), "today_done.png", "alt_today_done.png"},
            {dlg.TabDlg().Button(1014), "order_detail.png", "alt_order_detail.png"},
        };
        auto shows = [](CMyMfcButton* button, const char* picture) {
            return button->GetImage().toImage() == LoadResPicture(picture).toImage();
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.hover);
            EXPECT_TRUE(shows(c.button, c.normal));
            // The first move only brings the mouse into the window.
            QTest::mouseMove(c.button, QPoint(8, 8));
            QTest::mouseMove(c.button, QPoint(10, 10));
            EXPECT_TRUE(PumpUntil([&] { return shows(c.button, c.hover); }));
            if (const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR");
                shots && *shots && c.button == dlg.TitleBarControl(1009))
                dlg.grab(QRect(0, 0, 1000, 120))
                    .save(QString::fromUtf8(shots) + "/title_band_close_hovered.png");
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(c.button, &leave);
            EXPECT_TRUE(shows(c.button, c.normal));
        }
        // The chosen entry (the printouts page of a first start) keeps its face on leaving.
        CMyMfcButton* chosen = dlg.TabDlg().Button(1020);
        ASSERT_TRUE(chosen->IsSelected());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(chosen, &leave);
        EXPECT_TRUE(shows(chosen, "alt_manage_print.png"));
    });
}

// ---- Dragging and snapping ----

TEST_F(FrameTest, EdgesSnapWithin59And60Pixels) {
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        QPoint at;
        QPoint restsAt;
    } cases[] = {
        {{40, 100}, {0, 100}},    {{60, 100}, {60, 100}},   {{59, 100}, {0, 100}},
        {{-59, 100}, {0, 100}},   {{-60, 100}, {-60, 100}}, {{100, 40}, {100, 0}},
        {{100, 60}, {100, 60}},   {{900, 100}, {920, 100}}, {{861, 100}, {920, 100}},
        {{860, 100}, {860, 100}}, {{979, 100}, {920, 100}}, {{980, 100}, {980, 100}},
        {{100, 400}, {100, 420}}, {{100, 361}, {100, 420}}, {{100, 360}, {100, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(SnapToScreenEdges(QRect(c.at, QSize(1000, 660)), screen), c.restsAt);
    }
    // On a second screen the edges are that screen's.
    EXPECT_EQ(
        SnapToScreenEdges(QRect(QPoint(1960, 30), QSize(1000, 660)), QRect(1920, 0, 1920, 1080)),
        QPoint(1920, 0));

    Run([&] {
        // The left edge; whatever the screen's height makes of the top and bottom edges.
        dlg.move(40, dlg.y());
        EXPECT_TRUE(PumpUntil([&] { return dlg.x() == 0; })) << dlg.x();
        dlg.move(60, dlg.y());
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(dlg.x(), 60);
    });
}

// ---- Notification area ----

TEST_F(FrameTest, CloseHidesToTheTrayWithOneIconAndOpenBringsItBack) {
    SetNotificationAreaAvailable(true);
    Run([&] {
        EXPECT_TRUE(dlg.TrayIcon().isVisible()) << "the icon is added at start-up";
        EXPECT_EQ(dlg.TrayIcon().toolTip().toStdString(), "Zentoba Plus");
        EXPECT_EQ(dlg.m_bTrayIconAdded, 1);
        EXPECT_EQ(dlg.findChildren<QSystemTrayIcon*>().size(), 1);
        auto* close = static_cast<QPushButton*>(dlg.TitleBarControl(1009));
        close->click();
        EXPECT_TRUE(dlg.isHidden());
        EXPECT_EQ(dlg.m_bHiddenToTray.load(), 1);
        // A second press adds no second icon.
        dlg.OnBnClickedClose();
        EXPECT_EQ(dlg.findChildren<QSystemTrayIcon*>().size(), 1);
        EXPECT_TRUE(dlg.TrayIcon().isVisible());

        // A left click on the icon opens its menu.
        dlg.Send(WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDOWN);
        EXPECT_TRUE(PumpUntil([&] { return dlg.TrayMenu().isVisible(); }));
        dlg.TrayMenu().hide();

        // "열기" brings it back and clears the flag; with the flag clear it does nothing.
        QList<QAction*> actions = dlg.TrayMenu().actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text().toStdString(), "열기");
        EXPECT_EQ(actions[1]->text().toStdString(), "종료");
        actions[0]->trigger();
        EXPECT_FALSE(dlg.isHidden());
        EXPECT_FALSE(dlg.isMinimized());
        EXPECT_EQ(dlg.m_bHiddenToTray.load(), 0);
        dlg.showMinimized();
        actions[0]->trigger();
        EXPECT_TRUE(dlg.isMinimized()) << "with the flag clear, 열기 does nothing";
        dlg.Send(WM_SYSCOMMAND, SC_RESTORE);
        dlg.showNormal();

        // Alt+F4 and the window menu's close leave the program running.
        EXPECT_FALSE(dlg.close());
        dlg.Send(WM_SYSCOMMAND, SC_CLOSE);
        EXPECT_FALSE(dlg.isHidden());
    });
    EXPECT_EQ(LogoutRequests(), 0u);
}

// Without a notification area a hidden window could not be found again: the close button
// then only minimises.
TEST_F(FrameTest, CloseOnlyMinimisesWithoutANotificationArea) {
    SetNotificationAreaAvailable(false);
    Run([&] {
        static_cast<QPushButton*>(dlg.TitleBarControl(1009))->click();
        EXPECT_TRUE(PumpUntil([&] { return dlg.isMinimized(); }));
        EXPECT_FALSE(dlg.isHidden());
        EXPECT_EQ(dlg.m_bHiddenToTray.load(), 1);
        dlg.TrayMenu().actions()[0]->trigger();
        EXPECT_FALSE(dlg.isMinimized());
        EXPECT_EQ(dlg.m_bHiddenToTray.load(), 0);
    });
}

// "종료" logs the device out at the platform, then ends the program in order with 0.
TEST_F(FrameTest, TrayExitLogsOutAndEndsWith0) {
    int exitCode = Run([&] { dlg.TrayMenu().actions()[1]->trigger(); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(dlg.OrderWorker().State(), 0);
    EXPECT_EQ(dlg.CheckWorker().State(), 0);
    EXPECT_EQ(dlg.StateThreadState(), 0);
    EXPECT_FALSE(dlg.OrderDb().IsOpen());

    ASSERT_EQ(LogoutRequests(), 1u);
    RecordedRequest logout;
    for (const auto& request : platform.Requests())
        if (request.path == kLogoutPath) logout = request;
    HardwareId hardware;
    GetHardwareId(hardware);
    std::string device = hardware.mac_address;
    std::erase(device, '-');
    EXPECT_EQ(logout.method, "POST");
    EXPECT_EQ(logout.body,
              "mb_id=zentoba01&mb_pass=pw&return_type=json&os_type=P&device_uuid=" + device);
    EXPECT_TRUE(LogHas("INFO    ZentobaLogout API CALL"));
    // The platform refused the logout (as every call here): the program ended all the same. The
    // platform's words are masked.
    EXPECT_TRUE(LogHas("WARNING [ZentobaLogout][9999] ***"));
    EXPECT_EQ(folder.ReadLog().find("mb_pass"), std::string::npos);
    EXPECT_EQ(LogLines().back(), "INFO    Stop all process.");
}

// With the platform holding the sign-out, 종료 waits for it no longer than its bound: the
// program ends in order while the platform still holds the request, and says so in the log.
TEST_F(FrameTest, TrayExitEndsWhileThePlatformHoldsTheSignOut) {
    EXPECT_GT(kSignOutBoundAtQuit, std::chrono::milliseconds(0));
    EXPECT_LE(kSignOutBoundAtQuit, std::chrono::seconds(5));
    // The platform's handler may still be on its way out of the wait when the test body ends:
    // what it touches is shared with it, never on this stack.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool released = false;
        std::atomic<bool> holding{false};
    };
    auto gate = std::make_shared<Gate>();
    platform.Route("POST", kLogoutPath, [gate](const RecordedRequest&) {
        std::unique_lock lock(gate->mutex);
        gate->holding = true;
        gate->opened.wait_for(lock, std::chrono::seconds(30), [&] { return gate->released; });
        gate->holding = false;
        return FakeReply::Json(R"({"result":"ok","result_text":""})");
    });
    const int exitCode = Run([&] { dlg.TrayMenu().actions()[1]->trigger(); });
    const bool heldAtTheEnd = gate->holding.load();
    {
        std::lock_guard lock(gate->mutex);
        gate->released = true;
    }
    gate->opened.notify_all();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(heldAtTheEnd) << "the end waited for the platform";
    EXPECT_EQ(LogoutRequests(), 1u);
    EXPECT_TRUE(
        LogHas("WARNING [CTessaroDlg] the sign-out did not finish within 5 s: the "
               "program ends without it"));
    EXPECT_EQ(dlg.OrderWorker().State(), 0);
    EXPECT_FALSE(dlg.OrderDb().IsOpen());
    EXPECT_EQ(LogLines().back(), "INFO    Stop all process.");
}

// ---- Navigation ----

TEST_F(FrameTest, NavigationTitlesViewsAndChosenEntries) {
    Run([&] {
        // Entries that are not offered.
        EXPECT_TRUE(dlg.TabDlg().Button(1019)->isHidden());
        EXPECT_TRUE(dlg.TabDlg().Button(1025)->isHidden());
        EXPECT_TRUE(dlg.TabDlg().Button(1186)->isHidden());
        EXPECT_FALSE(dlg.TabDlg().Button(1187)->isHidden());
        EXPECT_EQ(dlg.TabDlg().Button(1024)->text().toStdString(), "v1.57");

        struct Case {
            int button;
            int code;
            const char* title;
            QWidget* view;
            std::set<int> chosen;
        } cases[] = {
            {1016, 11, "  진행 중", &dlg.OrderViews(), {1013, 1016}},
            {1017,
             12,
             "  완료       총 완료건수 : 0건       총 금액 : 0원",
             &dlg.OrderViews(),
             {1013, 1017}},
            {1014, 20, "  지난 주문", &dlg.SalesHistory(), {1014}},
            {1021, 31, "  가맹점 정보", &dlg.Settings(), {1015, 1021}},
            {1018, 33, "  배달 대행", &dlg.Settings(), {1015, 1018}},
            {1020, 34, "  출력물 설정", &dlg.Settings(), {1015, 1020}},
            {1015, 30, "  가맹점 정보", &dlg.Settings(), {1015, 1021}},
            {1013, 10, "  진행 중", &dlg.OrderViews(), {1013, 1016}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button);
            ClickPanel(c.button);
            EXPECT_EQ(dlg.NavigationCode(), c.code);
            EXPECT_EQ(SelectedEntries(), c.chosen);
            ASSERT_TRUE(PumpUntil([&] { return dlg.SectionTitleText().toStdString() == c.title; }))
                << dlg.SectionTitleText().toStdString();
            for (QWidget* view : {static_cast<QWidget*>(&dlg.OrderViews()),
                                  static_cast<QWidget*>(&dlg.SalesHistory()),
                                  static_cast<QWidget*>(&dlg.Settings())})
                EXPECT_EQ(!view->isHidden(), view == c.view);
        }
        // The completed entry shows the completed view in front.
        ClickPanel(1017);
        ASSERT_TRUE(PumpUntil([&] { return dlg.NavigationCode() == 12; }));
        ASSERT_TRUE(PumpUntil([&] { return dlg.OrderViews().ProcContainer().isHidden(); }));
        EXPECT_FALSE(dlg.OrderViews().CpltContainer().isHidden());
    });
}

// A first start without printers opens on the printouts page; the panel leads on to the orders.
TEST_F(FrameTest, FirstStartWithoutPrintersOpensOnThePrintoutsPage) {
    Run([&] {
        ASSERT_TRUE(PumpUntil([&] { return dlg.SectionTitleText() == "  출력물 설정"; }));
        EXPECT_EQ(dlg.NavigationCode(), 34);
        EXPECT_EQ(SelectedEntries(), (std::set<int>{1015, 1020}));
        EXPECT_FALSE(dlg.Settings().isHidden());
        auto* manage = qobject_cast<CManageDlg*>(dlg.Settings().Container());
        ASSERT_NE(manage, nullptr);
        EXPECT_FALSE(manage->isHidden());
        EXPECT_EQ(manage->VisiblePage(), &manage->PrinterPage());
        EXPECT_EQ(dlg.Settings().NoticeText().toStdString(), "");

        ClickPanel(1016);
        ASSERT_TRUE(PumpUntil([&] { return dlg.SectionTitleText() == "  진행 중"; }));
        EXPECT_FALSE(dlg.OrderViews().isHidden());
        EXPECT_FALSE(dlg.OrderViews().ProcContainer().isHidden());
        EXPECT_TRUE(dlg.Settings().isHidden());
    });
}

// The platform's stores, as the store list gives them: "9" is a store that no longer sells.
// The address search of the store sync fails at once (the test's peer takes no TLS).
void AnswerStores(TempProgramFolder& folder, FakePeer& platform,
                  const std::vector<std::pair<std::string, std::string>>& shops) {
    folder.SetSetting("network", "timeout_ms", "500");
    platform.Route("*", "/app/czt008_get_member_info.php", [](const RecordedRequest&) {
        return FakeReply::Json(
            R"({"result":"ok","result_text":"","mb_saupja":"123-45-67890","mb_name":"김사장"})");
    });
    std::string list;
    for (const auto& [idx, status] : shops)
        list += std::string(list.empty() ? "" : ",") + R"({"sp_idx":")" + idx +
                R"(","sp_name_category":"가게)" + idx + R"(","sp_order_status":")" + status +
                R"(","sp_addr1":"서울 중구 태평로1가 31","sp_origin":"쌀: 국내산 )" + idx + "\"}";
    platform.Route("*", "/app/czt023_shop_list.php", [list](const RecordedRequest&) {
        return FakeReply::Json(R"({"result":"ok","result_text":"","list":[)" + list + "]}");
    });
}

std::size_t CountRequests(const FakePeer& platform, const std::string& path) {
    std::size_t count = 0;
    for (const RecordedRequest& request : platform.Requests()) count += request.path == path;
    return count;
}

// A first start makes one printer for each store the platform sells with (two receipts, no port
// yet, the store's origin text), opens the printer page with them, and a second later asks once
// to test the port.
TEST_F(FrameTest, FirstStartMakesThePrintersOfTheSellingStoresOnce) {
    AnswerStores(folder, platform, {{"11", "1"}, {"12", "1"}, {"13", "9"}});
    Run([&] {
        ASSERT_TRUE(PumpUntil([&] { return dlg.SectionTitleText() == "  출력물 설정"; }));
        ASSERT_TRUE(PumpUntil([&] { return !prompter.Texts().empty(); }));
        auto* manage = qobject_cast<CManageDlg*>(dlg.Settings().Container());
        ASSERT_NE(manage, nullptr);
        CMyListCtrl& list = manage->PrinterPage().List();
        ASSERT_EQ(list.GetItemCount(), 2);
        EXPECT_EQ(list.GetItemText(0, 1).toStdString(), "가게11");
        EXPECT_EQ(list.GetItemText(1, 1).toStdString(), "가게12");
        EXPECT_EQ(list.GetItemText(1, 3).toStdString(), "2장");
        PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
    });
    EXPECT_EQ(
        prompter.Texts(),
        (std::vector<std::string>{
            "프로그램 초기설정이 완료되었습니다.\n프린터 포트를 시험출력하여 확인해주세요."}));
    EXPECT_EQ(QueryOne(UserFile("QVST.mdb"), "count(*)", "s_prt"), "2");
    EXPECT_EQ(QueryOne(UserFile("QVST.mdb"), "origin_text", "s_prt"), "쌀: 국내산 12");
    EXPECT_EQ(CountRequests(platform, "/app/czt023_shop_list.php"), 1u);
}

// Without a store that sells there is no printer to make: the stores are asked for once, and
// nothing claims that printers were set up.
TEST_F(FrameTest, FirstStartWithoutSellingStoresAsksForThemOnce) {
    AnswerStores(folder, platform, {{"13", "9"}});
    Run([&] {
        ASSERT_TRUE(PumpUntil([&] { return dlg.SectionTitleText() == "  출력물 설정"; }));
        PumpUntil([] { return false; }, std::chrono::milliseconds(1500));
    });
    EXPECT_TRUE(prompter.Texts().empty());
    EXPECT_EQ(QueryOne(UserFile("QVST.mdb"), "count(*)", "s_prt"), "0");
    EXPECT_EQ(CountRequests(platform, "/app/czt023_shop_list.php"), 1u);
}

// A build without the settings container: the chosen settings entry says that its page is not
// there and what that means, a first start without printers that nothing will print.
TEST_F(FrameTest, WithoutTheSettingsContainerTheAreaSaysWhatIsMissing) {
    struct NoContainer : MainWindowServices {
        std::unique_ptr<QWidget> CreateSettingsContainer(QWidget*, MessageTarget&) override {
            return nullptr;
        }
    } services;
    struct Installed {
        explicit Installed(MainWindowServices& s) { SetMainWindowServices(&s); }
        ~Installed() { SetMainWindowServices(nullptr); }
    } installed(services);
    Run([&] {
        ASSERT_TRUE(PumpUntil([&] { return dlg.SectionTitleText() == "  출력물 설정"; }));
        const std::string notice = dlg.Settings().NoticeText().toStdString();
        EXPECT_NE(notice.find("출력물 설정 화면은 이 버전에서 아직 제공되지 않습니다."),
                  std::string::npos)
            << notice;
        EXPECT_NE(notice.find("등록된 프린터가 없어 주문서가 출력되지 않습니다."),
                  std::string::npos);
        EXPECT_NE(notice.find("'진행중'"), std::string::npos);

        ClickPanel(1016);
        ASSERT_TRUE(PumpUntil([&] { return dlg.SectionTitleText() == "  진행 중"; }));
        EXPECT_TRUE(dlg.Settings().isHidden());
        // Another settings entry says the same of its own page, without the printers' part.
        ClickPanel(1018);
        ASSERT_TRUE(PumpUntil([&] { return dlg.SectionTitleText() == "  배달 대행"; }));
        EXPECT_EQ(dlg.Settings().NoticeText().toStdString().find("프린터"), std::string::npos);
    });
}

// The version button, the up-to-date indicator and the system menu's item open one box.
TEST_F(FrameTest, VersionBoxFromEveryPlace) {
    Run([&] {
        std::vector<std::string> texts;
        ModalScript script;
        for (int i = 0; i < 3; ++i)
            script.Then<CAboutDlg>([&](CAboutDlg& about) {
                texts.push_back(about.VersionText().toStdString());
                EXPECT_EQ(about.windowTitle().toStdString(), "버전 정보");
                QTest::keyClick(&about, Qt::Key_Escape);
            });
        ClickPanel(1024);
        ClickPanel(1187);
        dlg.Send(WM_SYSCOMMAND, kIdmAboutBox);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(texts, std::vector<std::string>(3, "Zentoba Plus Version Info : v1.57"));
    });
}

TEST_F(FrameTest, OwnerSiteOpensOnThePlatformsWebHost) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("http", &catcher, "Open");
    dlg.TabDlg().OnBnClickedOwnerSite();
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0].toString().toStdString(), "http://web.zentoba.example/");
}

// ---- Logout ----

TEST_F(FrameTest, LogoutNoChangesNothing) {
    MakeLauncher();
    prompter.SetNextAnswer(IDNO);
    Run([&] {
        ClickPanel(1023);
        EXPECT_FALSE(dlg.isHidden());
        EXPECT_EQ(dlg.OrderWorker().State(), 1);
    });
    ASSERT_FALSE(prompter.Boxes().empty());
    EXPECT_EQ(prompter.Boxes()[0].text, "로그아웃 하시겠습니까?");
    EXPECT_EQ(prompter.Boxes()[0].caption, "경고");
    EXPECT_EQ(prompter.Boxes()[0].type, MB_YESNO | MB_ICONWARNING);
    EXPECT_EQ(LogoutRequests(), 0u);
    EXPECT_FALSE(fs::exists(folder.File("launcher-started")));
    EXPECT_EQ(QueryOne(folder.File("account.mdb"), "auto_login", "account"), "1");
}

// Yes: the platform logout, automatic sign-in off, every worker joined and this instance gone
// before the launcher starts, and the end with 18.
TEST_F(FrameTest, LogoutYesHandsOverToTheLauncherWith18) {
    const std::string marker = MakeLauncher();
    std::atomic<bool> launcherBeforeLogout{false};
    platform.SetDefault([&](const RecordedRequest& request) {
        if (request.path == kLogoutPath && fs::exists(marker)) launcherBeforeLogout = true;
        return FakeReply::Json(R"({"result":"fail","result_text":"test platform"})");
    });
    prompter.SetNextAnswer(IDYES);
    const int exitCode = Run([&] { ClickPanel(1023); });
    EXPECT_EQ(exitCode, 18);
    EXPECT_EQ(ReadMarker(marker), "free\n") << "the launcher found this program still running";
    EXPECT_EQ(LogoutRequests(), 1u);
    EXPECT_FALSE(launcherBeforeLogout.load());
    EXPECT_EQ(dlg.StateThreadState(), 0);
    EXPECT_EQ(dlg.OrderWorker().State(), 0);
    EXPECT_EQ(dlg.CheckWorker().State(), 0);
    EXPECT_FALSE(dlg.OrderDb().IsOpen());
    EXPECT_EQ(QueryOne(folder.File("account.mdb"), "auto_login", "account"), "0");
    EXPECT_EQ(LogLines().back(), "INFO    Stop all process.");
}

// Automatic sign-in that cannot be switched off is shown: the launcher would sign in again by
// itself. The logout goes on.
TEST_F(FrameTest, LogoutSaysSoWhenAutomaticSignInStaysOn) {
    const std::string marker = MakeLauncher();
    prompter.SetNextAnswer(IDYES);
    const int exitCode = Run([&] {
        ASSERT_EQ(Sqlite(folder.File("account.mdb"), "DROP TABLE account;"), 0);
        ClickPanel(1023);
    });
    EXPECT_EQ(exitCode, 18);
    ASSERT_EQ(prompter.Texts().size(), 2u);
    EXPECT_EQ(prompter.Texts()[1].rfind("자동 로그인을 끄지 못했습니다.\nZentoba Launcher가 다시 "
                                        "자동으로 로그인할 수 있습니다.\n(",
                                        0),
              0u)
        << prompter.Texts()[1];
    EXPECT_NE(prompter.Texts()[1].find(")\n프로그램 폴더의 account.mdb를 확인해 주세요."),
              std::string::npos);
    EXPECT_EQ(ReadMarker(marker), "free\n");
}

// A launcher that cannot be started is shown; the program ends all the same.
TEST_F(FrameTest, LauncherThatCannotStartIsShown) {
    prompter.SetNextAnswer(IDYES);
    const int exitCode = Run([&] { ClickPanel(1023); });
    EXPECT_EQ(exitCode, 18);
    const std::string path = folder.File("zentoba-launcher");
    ASSERT_EQ(prompter.Texts().size(), 2u);
    EXPECT_EQ(prompter.Texts()[1], "Zentoba Launcher를 실행할 수 없습니다.\n" + path +
                                       "\n(파일이나 폴더가 없습니다)\n프로그램 폴더를 확인한 뒤 "
                                       "Zentoba Launcher를 직접 실행해 주세요.");
    EXPECT_TRUE(LogHas("ERROR   [CTessaroDlg] " + path +
                       " could not be started: No such file or directory"));
}

// ---- Update ----

class UpdateTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The server holds a check's reply until the window has run (WindowRunsWhileHeld): only
        // the peers and the close end an exchange here, never the runner's bounds, which a
        // stalled machine may pass meanwhile (a day of the clocks in use).
        folder.SetSetting("network", "timeout_ms", "86400000");
        folder.SetSetting("network", "max_exchange_ms", "86400000");
        folder.SetSetting("network", "connect_to",
                          platform.ConnectTo("web.zentoba.example", 80) + "," + server.ConnectTo() +
                              "," + platform.ConnectTo("report.maker.example", 80));
        server.SetUpdateFiles({{"Zentoba Plus.exe", "1.58.0"}});
    }
    FakePlatformServer server;
};

// The check finds a newer file: the panel shows the update button and asks; No keeps the
// program as it is, Yes marks the update for the launcher and hands over with 0.
TEST_F(UpdateTest, PromptNoKeepsRunningAndYesHandsOverWith0) {
    const std::string marker = MakeLauncher();
    prompter.SetNextAnswer(IDNO);
    prompter.SetNextAnswer(IDYES);
    const int exitCode = Run([&] {
        // The check thread's first pass asks at once.
        ASSERT_TRUE(PumpUntil([&] { return prompter.Texts().size() == 1; }));
        EXPECT_EQ(prompter.Texts()[0],
                  "업데이트를 하시겠습니까?\n(프로그램 종료 후 업데이트를 진행합니다)");
        EXPECT_EQ(prompter.Boxes()[0].type, MB_YESNO | MB_ICONQUESTION);
        EXPECT_FALSE(dlg.TabDlg().Button(1186)->isHidden());
        EXPECT_TRUE(dlg.TabDlg().Button(1187)->isHidden());
        EXPECT_EQ(QueryOne(folder.File("config.mdb"), "state", "update_check"), "0");
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(dlg.StateThreadState(), 1);

        // The next check (every 30 minutes) asks again, once its answer is in.
        dlg.Send(WM_UPDATE_CHECK);
        ASSERT_TRUE(PumpUntil([&] { return prompter.Texts().size() == 2; }));
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(QueryOne(folder.File("config.mdb"), "state", "update_check"), "1");
    EXPECT_EQ(ReadMarker(marker), "free\n");
    EXPECT_EQ(dlg.StateThreadState(), 0);
    EXPECT_EQ(dlg.OrderWorker().State(), 0);
    EXPECT_EQ(dlg.CheckWorker().State(), 0);
    EXPECT_FALSE(dlg.OrderDb().IsOpen());
    EXPECT_EQ(LogoutRequests(), 0u) << "an update signs nobody out";
    EXPECT_EQ(prompter.Texts().size(), 2u);
}

// Message boxes as the owner meets them when the question stays open a while: the first one
// runs `whileOpen` before it is answered, every one is answered No.
class SlowOwner : public TestPrompter {
  public:
    std::function<void()> whileOpen;
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        TestPrompter::MessageBox(text, caption, type);
        if (auto open = std::exchange(whileOpen, nullptr)) open();
        return IDNO;
    }
};

// The check waits for the server beside the window; the check of 30 minutes later, coming
// while the owner has not answered yet, asks no second question over the first.
TEST_F(UpdateTest, TheCheckWaitsBesideTheWindowAndAsksOneQuestionAtATime) {
    std::atomic<int> ranWhileHeld{0};
    server.SetUpdateFiles({{"Zentoba Plus.exe", "1.58.0"}});
    server.OnService("ZENTOBA_UPDATE_CHECK_V2", [&](const FakePlatformServer::Envelope& e) {
        if (WindowRunsWhileHeld(dlg)) ++ranWhileHeld;
        return server.DefaultAnswer(e);
    });
    SlowOwner owner;
    bool laterCheckDone = false;
    owner.whileOpen = [&] {
        // The question stays open until the later check's answer is in.
        dlg.Send(WM_UPDATE_CHECK);
        laterCheckDone = PumpUntil([&] {
            return server.Envelopes("ZENTOBA_UPDATE_CHECK_V2").size() == 2 &&
                   PendingExchangeCount() == 0;
        });
    };
    const int exitCode = Run([&] {
        // The check thread's first pass asks at once.
        ASSERT_TRUE(PumpUntil([&] { return laterCheckDone; }));
        EXPECT_EQ(server.Envelopes("ZENTOBA_UPDATE_CHECK_V2").size(), 2u);
        EXPECT_EQ(ranWhileHeld.load(), 2);
        EXPECT_EQ(owner.Texts(), std::vector<std::string>{"업데이트를 하시겠습니까?\n(프로그램 "
                                                          "종료 후 업데이트를 진행합니다)"});
        EXPECT_FALSE(dlg.TabDlg().Button(1186)->isHidden());
    });
    EXPECT_EQ(exitCode, 0);
}

// An update the launcher cannot be told of is not started: the program says so and runs on.
TEST_F(UpdateTest, UpdateThatCannotBeMarkedIsShownAndTheProgramRunsOn) {
    const std::string marker = MakeLauncher();
    ASSERT_EQ(Sqlite(folder.File("config.mdb"), "DROP TABLE update_check;"), 0);
    prompter.SetNextAnswer(IDYES);
    const int exitCode = Run([&] {
        ASSERT_TRUE(PumpUntil([&] { return prompter.Texts().size() == 2; }));
        EXPECT_EQ(prompter.Texts()[1],
                  "업데이트를 준비하지 못했습니다.\n프로그램 폴더의 config.mdb를 확인해 "
                  "주세요.\n(30분 뒤에 다시 묻습니다)");
        EXPECT_FALSE(dlg.isHidden());
        EXPECT_EQ(dlg.StateThreadState(), 1);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(LogHas("ERROR   [CTabDlg::UpdatePrompt] update_check not written [-2]"));
}

// ---- Store button ----

TEST_F(FrameTest, StoreButtonFacesForOpenPausedAndFailedReads) {
    Run([&] {
        auto shows = [&](const char* picture) {
            return dlg.ShopButtonPicture().toImage() == LoadResPicture(picture).toImage();
        };
        // Start-up's read was refused.
        EXPECT_EQ(dlg.ShopButtonState(), kShopStateUnknown);
        EXPECT_TRUE(shows("shop_unknown.png"));
        dlg.Send(WM_SHOP_STATUS, 1);
        EXPECT_TRUE(shows("shop_open.png"));
        EXPECT_EQ(dlg.ShopButtonText().toStdString(), "영업중");
        EXPECT_TRUE(dlg.TitleBarControl(1014)->property("text").toString().isEmpty());
        dlg.Send(WM_SHOP_STATUS, 0);
        EXPECT_TRUE(shows("shop_close.png"));
        EXPECT_EQ(dlg.ShopButtonText().toStdString(), "영업 일시정지");
        dlg.Send(WM_SHOP_STATUS, kShopStateUnknown);
        EXPECT_TRUE(shows("shop_unknown.png"));
        EXPECT_EQ(dlg.ShopButtonText().toStdString(), "영업상태 확인 불가");
        EXPECT_FALSE(shows("shop_open.png"));
    });
}

}  // namespace

#include "frame_test.moc"

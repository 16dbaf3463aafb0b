#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <thread>

#include "settings_fixture.h"

namespace {

using ContainerTest = SettingsFixture;

// The units digit of a navigation code shows one page; 1 is a second code of the store page and
// any other index changes nothing.
TEST_F(ContainerTest, PagesByNavigationCode) {
    CManageDlg& dlg = OpenSettings();
    EXPECT_EQ(dlg.VisiblePage(), &dlg.CompanyPage());
    const struct {
        int index;
        QWidget* shown;
    } cases[] = {{2, &dlg.AppPage()},     {3, &dlg.DeliveryPage()}, {4, &dlg.PrinterPage()},
                 {1, &dlg.CompanyPage()}, {5, &dlg.CompanyPage()},  {-1, &dlg.CompanyPage()},
                 {0, &dlg.CompanyPage()}};
    for (const auto& c : cases) {
        dlg.ChangeTab(c.index);
        EXPECT_EQ(dlg.VisiblePage(), c.shown) << c.index;
        int visible = 0;
        for (QWidget* page : std::initializer_list<QWidget*>{
                 &dlg.CompanyPage(), &dlg.AppPage(), &dlg.DeliveryPage(), &dlg.PrinterPage()})
            visible += !page->isHidden();
        EXPECT_EQ(visible, 1) << c.index;
    }
    // The buttons of an earlier make never show, also after a resize.
    dlg.resize(1000, 700);
    for (const char* name : {"login", "link", "delivery"})
        EXPECT_TRUE(dlg.findChild<QWidget*>(name)->isHidden()) << name;
    EXPECT_EQ(dlg.PrinterPage().geometry(), QRect(0, 0, 1000, 700));
}

// The delivery-agency page opens on its list with no link chosen, whatever a reload selected.
TEST_F(ContainerTest, DeliveryPageOpensWithNothingChosen) {
    Sql("INSERT INTO s_dlvy (comp_id, agency_code, agency_name, agency_nick, link_code, "
        "link_state) VALUES (1, '바로고본점', '바로고', '본점', 'B-1', 'L'), "
        "(1, '부릉본점', '부릉', '본점', 'V-1', 'L');");
    CManageDlg& dlg = OpenSettings();
    dlg.activateWindow();
    EXPECT_EQ(dlg.DeliveryPage().List().GetSelectedIndex(), 1);  // the load's last row
    dlg.ChangeTab(3);
    EXPECT_EQ(dlg.DeliveryPage().List().GetSelectedIndex(), -1);
    EXPECT_EQ(dlg.DeliveryPage().List().GetItemState(1, LVIS_FOCUSED), 0u);
}

// A page's change reaches the main window once, through the container; the main window's
// reload has redrawn every page before the page goes on.
TEST_F(ContainerTest, ChangesAreSentOnToTheMainWindow) {
    CManageDlg& dlg = OpenSettings();
    Sql("INSERT INTO s_comp (comp_id, comp_nm, comp_enable) VALUES (1, '분식나라', 1);"
        "INSERT INTO s_app (comp_id, app_code, app_name, app_comp_nm) VALUES "
        "(1, '요기요분식', '요기요', '분식');");
    EXPECT_EQ(dlg.Send(WM_SETTINGS_CHANGED), 0);
    EXPECT_EQ(mainWindow.announcements, 1);
    EXPECT_EQ(dlg.CompanyPage().List().GetItemCount(), 1);
    EXPECT_EQ(dlg.AppPage().List().GetItemCount(), 1);
    EXPECT_EQ(dlg.Send(WM_APP + 1), 0);
    EXPECT_EQ(mainWindow.announcements, 1);
}

// The reload holds the four list locks: a worker that takes one waits until the pages are drawn.
TEST_F(ContainerTest, ReloadHoldsTheListLocks) {
    Sql("INSERT INTO s_comp (comp_id, comp_nm, comp_enable) VALUES (1, '분식나라', 1);");
    CManageDlg& dlg = OpenSettings();
    LoadLists();
    std::atomic<bool> held{false};
    std::atomic<bool> tried{false};
    std::thread worker;
    // The store page's redraw is where the worker tries the printer lock.
    QObject::connect(&dlg.CompanyPage().List(), &CMyListCtrl::itemInserted, [&] {
        if (worker.joinable()) return;
        worker = std::thread([&] {
            held = !g_csPrinterMap.try_lock();
            if (!held) g_csPrinterMap.unlock();
            tried = true;
        });
        while (!tried) std::this_thread::yield();
    });
    dlg.ReloadAll();
    worker.join();
    EXPECT_TRUE(held.load());
}

}  // namespace

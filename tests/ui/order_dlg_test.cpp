#include "ui/order_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "db/dao.h"
#include "platform/shared_state.h"
#include "support/fake_clock.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {

// The order views over a real order database of the user's folder.
class OrderDlgTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        fs::create_directories(UserFile(""));
        fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV.mdb"));
        // Today (the fake clock's 2026-12-12): an accepted order with two delivery rows, a
        // new one without, a completed one; and an accepted one of yesterday.
        ASSERT_EQ(Sqlite(UserFile("QV.mdb"),
                         "INSERT INTO s_order (order_id, app_nm, app_order_id, order_datetime, "
                         "order_status, order_delivery_type) VALUES "
                         "(1, 'Zentoba', '501', '2026-12-11 20:00:00', 'M', '1'),"
                         "(2, 'Zentoba', '502', '2026-12-12 09:00:00', 'M', '1'),"
                         "(3, 'Zentoba', '503', '2026-12-12 09:30:00', 'O', '2'),"
                         "(4, 'Zentoba', '504', '2026-12-12 08:00:00', 'E', '1');"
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
    EXPECT_TRUE(today.empty());
    EXPECT_EQ(LoadFailLines(), 2);
}

}  // namespace

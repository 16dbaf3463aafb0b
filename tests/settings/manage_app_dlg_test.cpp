#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "settings/manage_app_dlg.h"
#include "settings_fixture.h"

namespace {

class AppPageTest : public SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // A store whose name begins another's, listed first.
        Sql("INSERT INTO s_comp (comp_id, comp_nm, comp_enable) VALUES (1, '골목분식 2호점', 1), "
            "(2, '골목분식', 1), (3, '쉬는 가게', 0);"
            "INSERT INTO s_app (comp_id, app_code, app_name, app_comp_nm, link_code, net_auth_key, "
            "shop_id, shop_pw, is_open, comp_enable) VALUES "
            "(1, '배달의민족골목분식2', '배달의민족', '골목분식2', '101', 'key', 'id', 'pw', 1, "
            "1);");
        OpenSettings().ChangeTab(2);
    }
    CManageAppDlg& Page() { return manage->AppPage(); }
    QLineEdit& AppStore() { return *Page().findChild<QLineEdit*>("appStore"); }
    static std::vector<std::string> Entries(const QComboBox& box) {
        std::vector<std::string> entries;
        for (int i = 0; i < box.count(); ++i) entries.push_back(box.itemText(i).toStdString());
        return entries;
    }
    void Choose(QComboBox& box, const char* text) {
        ASSERT_GE(FindExactEntry(box, text), 0) << text;
        box.setCurrentIndex(FindExactEntry(box, text));
    }
    void Select(int row) {
        Page().List().SetItemState(-1, 0, LVIS_SELECTED);
        if (row >= 0) Page().List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
};

// The links one a row; the boxes offer the enabled app names and stores sorted after the blank
// entry, a name that begins another's included.
TEST_F(AppPageTest, ListsTheLinksAndOffersAppsAndStores) {
    EXPECT_EQ(manage->VisiblePage(), &Page());
    ASSERT_EQ(Page().List().GetItemCount(), 1);
    EXPECT_EQ(Page().List().GetItemText(0, 0).toStdString(), "1");
    EXPECT_EQ(Page().List().GetItemText(0, 1).toStdString(), "배달의민족");
    EXPECT_EQ(Page().List().GetItemText(0, 2).toStdString(), "골목분식2");
    EXPECT_EQ(Page().List().GetItemText(0, 3).toStdString(), "골목분식 2호점");
    EXPECT_EQ(Entries(Page().AppBox()),
              (std::vector<std::string>{" ", "배달의민족", "배달통", "요기요", "위메프오",
                                        "페이캐스트"}));
    EXPECT_EQ(Entries(Page().StoreBox()),
              (std::vector<std::string>{" ", "골목분식", "골목분식 2호점"}));
    EXPECT_TRUE(Page().findChild<QWidget*>("openClose")->isHidden());
    EXPECT_TRUE(Page().findChild<QWidget*>("linkCode")->isHidden());
    Shot(*manage, "settings_app_page");
}

// A click shows the link; the store is the one of that exact name.
TEST_F(AppPageTest, ClickShowsTheLink) {
    Select(0);
    Page().OnNMClickList();
    EXPECT_EQ(Page().AppBox().currentText().toStdString(), "배달의민족");
    EXPECT_EQ(AppStore().text().toStdString(), "골목분식2");
    EXPECT_EQ(Page().StoreBox().currentText().toStdString(), "골목분식 2호점");
    Shot(*manage, "settings_app_page_clicked");
}

// The save's checks in their order, then a new link written with its app code and the id of the
// store chosen, apostrophes and all; nothing is announced.
TEST_F(AppPageTest, SaveChecksInOrderAndWritesANewLink) {
    Select(-1);
    Page().OnBnClickedSave();
    Choose(Page().AppBox(), "요기요");
    Page().OnBnClickedSave();
    AppStore().setText("  ");
    Page().OnBnClickedSave();
    AppStore().setText("Kim's 김밥");
    Page().OnBnClickedSave();
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{
                                    "배달앱을 선택해주세요.", "배달앱상호를 입력해주세요.",
                                    "배달앱상호를 입력해주세요.", "가맹점상호를 선택해주세요."}));
    Choose(Page().StoreBox(), "골목분식");
    Page().OnBnClickedSave();
    EXPECT_EQ(prompter.Texts().size(), 4u);
    EXPECT_EQ(Sql("SELECT comp_id, app_code, app_name, app_comp_nm, link_code, is_open FROM s_app "
                  "ORDER BY app_id;"),
              "1|배달의민족골목분식2|배달의민족|골목분식2|101|1\n"
              "2|요기요Kim's 김밥|요기요|Kim's 김밥||0\n");
    ASSERT_EQ(Page().List().GetItemCount(), 2);
    EXPECT_EQ(Page().List().GetItemText(1, 2).toStdString(), "Kim's 김밥");
    EXPECT_EQ(Page().AppBox().currentText().toStdString(), " ");
    EXPECT_EQ(mainWindow.announcements, 0);
    // The record knows its row id now: a second save of the same row updates it.
    Select(1);
    Page().OnNMClickList();
    AppStore().setText("Kim's 김밥 본점");
    Page().OnBnClickedSave();
    EXPECT_EQ(Sql("SELECT app_id, app_code FROM s_app WHERE app_id = 2;"),
              "2|요기요Kim's 김밥 본점\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM s_app;"), "2\n");
}

// Editing a link keeps what the page does not show: its code at the platform, key, login and
// open state.
TEST_F(AppPageTest, EditKeepsTheHiddenFields) {
    Select(0);
    Page().OnNMClickList();
    Choose(Page().StoreBox(), "골목분식");
    Page().OnBnClickedSave();
    EXPECT_EQ(Sql("SELECT comp_id, app_code, link_code, net_auth_key, shop_id, shop_pw, is_open "
                  "FROM s_app;"),
              "2|배달의민족골목분식2|101|key|id|pw|1\n");
}

// 페이캐스트 takes the store's own name: its box is not typed, a store chosen fills it.
TEST_F(AppPageTest, PaycastTakesTheStoreName) {
    AppStore().setText("앱상호");
    Choose(Page().AppBox(), "페이캐스트");
    Page().OnCbnSelchangeApp();
    EXPECT_FALSE(AppStore().isEnabled());
    Choose(Page().StoreBox(), "골목분식 2호점");
    Page().OnCbnSelchangeStore();
    EXPECT_EQ(AppStore().text().toStdString(), "골목분식 2호점");
    Choose(Page().AppBox(), "요기요");
    Page().OnCbnSelchangeApp();
    EXPECT_TRUE(AppStore().isEnabled());
    EXPECT_EQ(AppStore().text().toStdString(), "골목분식 2호점");
    Choose(Page().StoreBox(), "골목분식");
    Page().OnCbnSelchangeStore();
    EXPECT_EQ(AppStore().text().toStdString(), "골목분식 2호점");
}

// Delete writes the list whether or not a row was chosen; the chosen row's link goes.
TEST_F(AppPageTest, DeleteRemovesTheChosenLink) {
    Select(-1);
    Page().OnBnClickedDelete();
    EXPECT_EQ(Sql("SELECT count(*) FROM s_app;"), "1\n");
    Select(0);
    Page().OnBnClickedDelete();
    EXPECT_EQ(Sql("SELECT count(*) FROM s_app;"), "0\n");
    EXPECT_EQ(Page().List().GetItemCount(), 0);
    EXPECT_TRUE(apps.empty());
    EXPECT_TRUE(prompter.Texts().empty());
}

// A write that did not go through is said, and logged with its cause.
TEST_F(AppPageTest, FailedWriteIsSaid) {
    Database closed;
    g_pSettingsDb = &closed;
    Choose(Page().AppBox(), "요기요");
    AppStore().setText("김밥");
    Choose(Page().StoreBox(), "골목분식");
    Select(-1);
    Page().OnBnClickedSave();
    g_pSettingsDb = &db;
    ASSERT_EQ(prompter.Texts().size(), 1u);
    EXPECT_NE(prompter.Texts()[0].find("변경한 설정을 저장하지 못했습니다."), std::string::npos);
    EXPECT_TRUE(LogHas("[CManageAppDlg] ModifyAppDaoById fail.[-2]")) << folder.ReadLog();
}

// 추가 gives a blank row; a second 추가 replaces it; 취소 on it takes it away again.
TEST_F(AppPageTest, AddAndCancelABlankRow) {
    Page().OnBnClickedAdd();
    Page().OnBnClickedAdd();
    ASSERT_EQ(Page().List().GetItemCount(), 2);
    EXPECT_EQ(Page().List().GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
    Page().OnBnClickedCancel();
    EXPECT_EQ(Page().List().GetItemCount(), 1);
}

}  // namespace

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "core/agency_endpoints.h"
#include "core/endpoints.h"
#include "fakes/fake_peer.h"
#include "settings/manage_app_dlg.h"
#include "settings_fixture.h"
#include "support/test_ca.h"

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

// The open/close of 위메프오 (its button is hidden; nothing shows it) against the order-app vendor
// on loopback, over HTTPS trusted through the test CA: a link closed at the app, opened.
class AppPageSaleStatusTest : public AppPageTest {
  protected:
    void SetUp() override {
        AppPageTest::SetUp();
        folder.SetSetting("network", "ca_file", ca.CaFile());
        Sql("INSERT INTO s_app (comp_id, app_code, app_name, app_comp_nm, link_code, is_open, "
            "comp_enable) VALUES (2, '위메프오골목분식', '위메프오', '골목분식', '202', 0, 1);");
        LoadLists();
        manage->ReloadAll();
        g_pAppList = &apps;
    }
    void TearDown() override {
        g_pAppList = nullptr;
        AppPageTest::TearDown();
    }
    std::string VendorRoute() const {
        return vendor.ConnectTo(GetEndpointHost("sale_status_vendor"),
                                kSaleStatusVendorTarget.port);
    }
    // The link's open flag as the page's list holds it.
    int IsOpen() {
        std::lock_guard lock(g_csAppList);
        for (const auto& app : apps)
            if (app && app->app_comp_nm == "골목분식") return app->is_open;
        return -1;
    }

    TestCa ca{folder.Path()};
    TestCa::Issued cert = ca.IssueServer("vendor", {GetEndpointHost("sale_status_vendor")});
    FakePeer vendor{{true, cert.certFile, cert.keyFile}};
};

// What the vendor made of the press: taken, the link and its button say open; refused, the
// vendor's code and words (also a code of the vendor's that shares a number with the runner's);
// never reached, the cause below them; sent with no answer that decides (none read, the
// vendor's server failing, a reply that cannot be read), the box says the outcome is not known
// (never that it failed) and what to look at, and the link keeps its state, so the next press
// asks the same again.
TEST_F(AppPageSaleStatusTest, ThePressesBoxSaysWhatTheVendorDidOrThatItIsNotKnown) {
    const std::string checkHosts =
        " 네트워크 연결과 Zentoba_settings.ini의 [hosts] 설정을 확인해 주세요.";
    const std::string checkNetwork = " 네트워크 연결을 확인해 주세요.";
    const std::string unknown =
        "매장 개점 결과를 확인하지 못했습니다.\n배달앱에서 매장 상태를 확인해 주세요.\n";
    FakeReply cut;
    cut.closeWithoutReply = true;
    std::string down = VendorRoute();
    down = down.substr(0, down.rfind(':') + 1) + "1";
    struct Case {
        const char* name;
        FakeReply answer;
        std::string box;  // none: taken
        int open;         // the link's flag afterwards
        std::string route;
        const char* timeoutMs = "10000";
        const char* maxReplyBytes = "16777216";
    };
    const Case cases[] = {
        {"refused", FakeReply::Json(R"({"result":{"code":911}})"),
         "[911] 매장에 대한 접근권한이 없습니다.", 0, VendorRoute()},
        {"not reached",
         {},
         "[500] Server is not responding\n[12029] 연결 거부." + checkHosts,
         0,
         down},
        {"cut", cut, unknown + "[12030] 연결 끊김." + checkNetwork, 0, VendorRoute()},
        {"hung past the runner's bound", FakeReply::Hang(),
         unknown + "[12002] 응답 없음." + checkNetwork, 0, VendorRoute(), "400"},
        {"a reply over the bound",
         FakeReply::Json(R"({"result":{"code":1},"pad":")" + std::string(200000, 'x') + R"("})"),
         unknown + "[12184] " +
             "응답이 너무 큽니다. Zentoba_settings.ini의 [network] max_reply_bytes 설정을 확인해 "
             "주세요.",
         0, VendorRoute(), "10000", "100000"},
        {"a server failing", FakeReply::Json("{}", 500),
         unknown + "[500] 배달앱 서버 오류 (HTTP 500)", 0, VendorRoute()},
        {"a gateway's page", FakeReply::Json("<html>Bad Gateway</html>", 502),
         unknown + "[502] 배달앱 서버 오류 (HTTP 502)", 0, VendorRoute()},
        {"a 200 that is no JSON", FakeReply::Json("<html>점검 중</html>"),
         unknown + "[-001] 배달앱 서버의 응답을 읽지 못했습니다.", 0, VendorRoute()},
        {"the vendor's own 12002", FakeReply::Json(R"({"result":{"code":12002}})"),
         "[12002] 알수없는 오류입니다.", 0, VendorRoute()},
        {"the vendor's own 500", FakeReply::Json(R"({"result":{"code":500}})"),
         "[500] 알수없는 오류입니다.", 0, VendorRoute()},
        {"taken", FakeReply::Json(R"({"result":{"code":1}})"), "", 1, VendorRoute()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.SetSetting("network", "connect_to", c.route);
        folder.SetSetting("network", "timeout_ms", c.timeoutMs);
        folder.SetSetting("network", "max_reply_bytes", c.maxReplyBytes);
        vendor.Route("PUT", "/vendors/vorlanpos/sale-status",
                     [answer = c.answer](const RecordedRequest&) { return answer; });
        vendor.ClearRequests();
        Select(1);
        Page().OnNMClickList();
        TestPrompter boxes;
        Page().OnBnClickedOpenClose();
        EXPECT_FALSE(Page().isEnabled()) << "busy until the vendor's answer is in";
        Settle();
        EXPECT_TRUE(Page().isEnabled());
        EXPECT_EQ(boxes.Texts(),
                  c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
        EXPECT_EQ(vendor.RequestCount(), c.route == down ? 0u : 1u);
        if (c.route != down) {
            EXPECT_EQ(vendor.LastRequest().body, R"({"storeID":202,"status":"OPEN"})");
        }
        EXPECT_EQ(IsOpen(), c.open);
        EXPECT_EQ(
            Page().findChild<QWidget*>("openClose")->property("text").toString().toStdString(),
            c.open ? "폐점" : "개점");
    }
    EXPECT_TRUE(LogHas("[SetStoreSaleStatus] PUT https://"));
    EXPECT_TRUE(
        LogHas("[CManageAppDlg] no answer read to the sale status OPEN of 골목분식: [12030] "
               "연결 끊김."));
    EXPECT_TRUE(
        LogHas("[CManageAppDlg] no answer read to the sale status OPEN of 골목분식: [502] "
               "배달앱 서버 오류 (HTTP 502)"));
}

}  // namespace

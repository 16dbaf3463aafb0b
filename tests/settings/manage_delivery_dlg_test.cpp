#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <future>

#include "agencies/agency_registration.h"
#include "controls/pending_exchange.h"
#include "dispatch/mock_store_clients.h"
#include "fakes/fake_daligo.h"
#include "fakes/fake_platform_server.h"
#include "platform/platform_server.h"
#include "settings/manage_delivery_dlg.h"
#include "settings_fixture.h"
#include "ui/modal_script.h"

using ::testing::_;
using ::testing::Invoke;

namespace {

class DeliveryPageTest : public SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        Sql("INSERT INTO s_comp (comp_id, comp_nm, biz_no, shop_phone, jibun_addr1, jibun_addr2, "
            "jibun_addr3, jibun_addr_num, addr_detail, comp_enable) VALUES (1, '분식나라', "
            "'123-45-67890', '02-555-0101', '서울', '강남구', '역삼동', '823', '1층', 1);"
            "INSERT INTO s_dlvy (comp_id, agency_code, agency_name, agency_nick, link_code, "
            "deposit, "
            "deposit_use, net_auth_key, shop_id, shop_pw, link_state) VALUES "
            "(1, '바로고본점', '바로고', '본점', 'B-77', 0, 0, 'k', 'i', 'p', 'L'),"
            "(1, '부릉강남', '부릉', '강남', '', 0, 0, '', '', '', 'R'),"
            "(1, '빠른배송역삼', '빠른배송', '역삼', 'Q-1', 0, 0, '', '', '', 'L');");
        OpenSettings().ChangeTab(3);
    }
    CManageDeliveryDlg& Page() { return manage->DeliveryPage(); }
    QLineEdit& Edit(const char* name) { return *Page().findChild<QLineEdit*>(name); }
    QCheckBox& Check(const char* name) { return *Page().findChild<QCheckBox*>(name); }
    QWidget& Widget(const char* name) { return *Page().findChild<QWidget*>(name); }
    void Choose(const char* agency) {
        QComboBox& box = Page().AgencyBox();
        ASSERT_GE(FindExactEntry(box, agency), 0) << agency;
        box.setCurrentIndex(FindExactEntry(box, agency));
        Page().OnCbnSelchangeAgency();
    }
    void Select(int row) {
        Page().List().SetItemState(-1, 0, LVIS_SELECTED);
        if (row >= 0) Page().List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    std::vector<std::string> Row(int row) {
        std::vector<std::string> texts;
        for (int column = 0; column < 4; ++column)
            texts.push_back(Page().List().GetItemText(row, column).toStdString());
        return texts;
    }
    // An agency name the shipped list lacks, as another config.mdb may hold it.
    void OfferAgency(const std::string& name) {
        SqliteRun(folder.File("config.mdb"),
                  "INSERT INTO dlvy_agc_nm (align, agency_name, enable) "
                  "VALUES (4, '" +
                      name + "', 'Y');");
        mainWindow.Send(WM_SETTINGS_CHANGED, 0, 0, {});
        manage->ChangeTab(3);
    }
    std::string Links() {
        return Sql(
            "SELECT comp_id, agency_code, agency_name, agency_nick, link_code, link_state "
            "FROM s_dlvy ORDER BY dlvy_id;");
    }
};

// The links one a row, a waiting one white on red; the agency box offers the names group by
// group and the blank entry once, at the end; the code comes through 코드발행.
TEST_F(DeliveryPageTest, ListsTheLinksAndOffersTheAgencies) {
    EXPECT_EQ(manage->VisiblePage(), &Page());
    ASSERT_EQ(Page().List().GetItemCount(), 3);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"1", "바로고", "본점", "B-77"}));
    EXPECT_EQ(Row(1), (std::vector<std::string>{"2", "부릉", "강남", ""}));
    EXPECT_EQ(Page().List().GetCellColors(1, 2).bk, RGB(255, 100, 100));
    EXPECT_EQ(Page().List().GetCellColors(1, 2).text, RGB(255, 255, 255));
    EXPECT_EQ(Page().List().GetCellColors(0, 2).bk, RGB(255, 255, 255));
    // The page opens with no link chosen.
    EXPECT_EQ(Page().List().GetSelectedIndex(), -1);

    const QComboBox& agencies = Page().AgencyBox();
    EXPECT_EQ(agencies.itemText(0).toStdString(), "== 직접배달 ==");
    EXPECT_EQ(agencies.itemText(1).toStdString(), "모아콜");
    std::vector<int> blanks;
    for (int i = 0; i < agencies.count(); ++i)
        if (agencies.itemText(i) == " ") blanks.push_back(i);
    EXPECT_EQ(blanks, std::vector<int>{agencies.count() - 1});
    const int groupEnd = agencies.findText("생각대로", Qt::MatchExactly);
    ASSERT_GE(groupEnd, 0);
    EXPECT_EQ(agencies.itemText(groupEnd + 1).toStdString(), "모두의콜");
    EXPECT_EQ(agencies.itemText(agencies.count() - 2).toStdString(), "만나제트콜");
    EXPECT_EQ(agencies.count(), 61 + 1);

    EXPECT_TRUE(Check("programCalls").isChecked());
    EXPECT_FALSE(Check("posCalls").isChecked());
    EXPECT_FALSE(Widget("issueCode").isHidden());
    EXPECT_TRUE(Widget("save").isHidden());
    EXPECT_TRUE(Edit("linkCode").isReadOnly());
    Shot(*manage, "settings_delivery_page");
}

// The agency list opens below its box within the screen, and the page's link list opens at
// its top however many links there are.
TEST_F(DeliveryPageTest, AgencyListFitsTheScreenAndTheLinksOpenAtTheTop) {
    std::string links;
    for (int i = 0; i < 30; ++i)
        links +=
            "INSERT INTO s_dlvy (comp_id, agency_code, agency_name, agency_nick, link_code, "
            "link_state) VALUES (1, '바로고" +
            std::to_string(i) + "', '바로고', '지점" + std::to_string(i) + "', 'B-" +
            std::to_string(i) + "', 'L');";
    Sql(links);
    mainWindow.Send(WM_SETTINGS_CHANGED, 0, 0, {});
    manage->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manage.get()));
    manage->ChangeTab(3);
    ASSERT_EQ(Page().List().GetItemCount(), 33);
    QCoreApplication::processEvents();
    EXPECT_EQ(Page().List().verticalScrollBar()->value(), 0);
    EXPECT_GT(Page().List().verticalScrollBar()->maximum(), 0);

    QComboBox& agencies = Page().AgencyBox();
    agencies.showPopup();
    QWidget* popup = agencies.view()->window();
    ASSERT_TRUE(popup->isVisible());
    const QRect screen = agencies.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(popup->geometry())) << popup->geometry().height();
    // A part of the names at a time, the rest a scroll away.
    EXPECT_LE(agencies.view()->viewport()->height(),
              agencies.maxVisibleItems() * agencies.view()->sizeHintForRow(0));
    EXPECT_LT(agencies.maxVisibleItems(), agencies.count());
    agencies.hidePopup();
}

// A click shows the link of that exact agency name: 빠른배송, not 빠른배송v2 listed before it.
TEST_F(DeliveryPageTest, ClickShowsTheLinkOfTheExactName) {
    Select(2);
    Page().OnNMClickList();
    EXPECT_EQ(Page().AgencyBox().currentText().toStdString(), "빠른배송");
    EXPECT_EQ(Edit("alias").text().toStdString(), "역삼");
    EXPECT_EQ(Edit("linkCode").text().toStdString(), "Q-1");
    Select(-1);
    Page().OnNMClickList();
    EXPECT_EQ(Page().AgencyBox().currentText().toStdString(), " ");
    EXPECT_EQ(Edit("alias").text().toStdString(), "");
}

// With the POS program calling, only the two switches show; each switch is written at once.
TEST_F(DeliveryPageTest, WhoCallsTheAgencies) {
    Check("programCalls").click();
    EXPECT_EQ(Page().CallerMode(), 1);
    EXPECT_EQ(Sql("SELECT b_delivery FROM qvst;"), "1\n");
    EXPECT_TRUE(Check("posCalls").isChecked());
    EXPECT_FALSE(Check("programCalls").isChecked());
    for (const char* name : {"list", "agency", "add", "delete", "alias", "linkCode", "issueCode",
                             "save", "cancel", "directCode", "notice"})
        EXPECT_TRUE(Widget(name).isHidden()) << name;
    Check("directCode").setChecked(true);
    Page().OnBnClickedDirectCode();
    EXPECT_TRUE(Widget("save").isHidden());
    Shot(*manage, "settings_delivery_page_pos");

    Check("programCalls").click();
    EXPECT_EQ(Page().CallerMode(), 0);
    EXPECT_EQ(Sql("SELECT b_delivery FROM qvst;"), "0\n");
    EXPECT_FALSE(Widget("list").isHidden());
    EXPECT_FALSE(Widget("save").isHidden());
    // The reload reads the switch back.
    mainWindow.Send(WM_SETTINGS_CHANGED, 0, 0, {});
    EXPECT_EQ(Page().CallerMode(), 0);
}

// The agencies whose programs hand out the code are typed in; the store's own riders need none.
TEST_F(DeliveryPageTest, AgencyChoiceSetsHowTheCodeComes) {
    Choose("해드림");
    EXPECT_TRUE(Check("directCode").isChecked());
    EXPECT_FALSE(Widget("save").isHidden());
    EXPECT_TRUE(Widget("issueCode").isHidden());
    EXPECT_FALSE(Edit("linkCode").isReadOnly());
    Choose("달리고");
    EXPECT_FALSE(Check("directCode").isChecked());
    EXPECT_TRUE(Widget("save").isHidden());
    EXPECT_TRUE(Edit("linkCode").isReadOnly());
    Choose("== 직접배달 ==");
    EXPECT_EQ(Edit("alias").text().toStdString(), "직접배달");
    EXPECT_EQ(Edit("linkCode").text().toStdString(), "직접배달");
    EXPECT_TRUE(Edit("alias").isReadOnly());
    Choose("바로고");
    EXPECT_FALSE(Edit("alias").isReadOnly());
}

// The settings changing beside the page (the start-up's store sync, another page's save) reload
// it: what staff chose stays chosen while it is still offered, else the page starts over.
TEST_F(DeliveryPageTest, AReloadKeepsWhatStaffChose) {
    Choose("달리고");
    Edit("alias").setText("본점");
    mainWindow.Send(WM_SETTINGS_CHANGED, 0, 0, {});
    EXPECT_EQ(Page().AgencyBox().currentText().toStdString(), "달리고");
    EXPECT_EQ(Edit("alias").text().toStdString(), "본점");

    // A name no longer offered.
    OfferAgency("새배달");
    Choose("새배달");
    SqliteRun(folder.File("config.mdb"), "DELETE FROM dlvy_agc_nm WHERE agency_name = '새배달';");
    mainWindow.Send(WM_SETTINGS_CHANGED, 0, 0, {});
    EXPECT_EQ(FindExactEntry(Page().AgencyBox(), "새배달"), -1);
    EXPECT_EQ(Page().AgencyBox().currentIndex(), Page().AgencyBox().count() - 1);
}

// The save's checks in order; a typed code is saved linked, the agency code is the name and the
// alias together, apostrophes and all; the main window is told.
TEST_F(DeliveryPageTest, SaveChecksInOrderAndWritesATypedLink) {
    Select(-1);
    Page().OnBnClickedSave();
    Choose("해드림");
    Page().OnBnClickedSave();
    Edit("alias").setText("O'Neil's 점");
    Edit("linkCode").setText("H'77");
    Page().OnBnClickedSave();
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"배달대행을 선택해주세요.",
                                                          "배달대행별칭을 입력해주세요."}));
    EXPECT_EQ(mainWindow.announcements, 1);
    EXPECT_EQ(
        Links(),
        "1|바로고본점|바로고|본점|B-77|L\n1|부릉강남|부릉|강남||R\n"
        "1|빠른배송역삼|빠른배송|역삼|Q-1|L\n1|해드림O'Neil's 점|해드림|O'Neil's 점|H'77|L\n");
    ASSERT_EQ(Page().List().GetItemCount(), 4);
    EXPECT_EQ(Page().List().GetCellColors(3, 1).bk, RGB(255, 255, 255));
    EXPECT_EQ(Page().AgencyBox().currentText().toStdString(), " ");

    // An edited link keeps its state and what the page does not show.
    Select(1);
    Page().OnNMClickList();
    Edit("alias").setText("강남2");
    Page().OnBnClickedSave();
    EXPECT_EQ(Sql("SELECT agency_code, agency_nick, link_state FROM s_dlvy WHERE dlvy_id = 2;"),
              "부릉강남2|강남2|R\n");
}

// Deleting with no link chosen still writes and announces; a chosen link goes.
TEST_F(DeliveryPageTest, DeleteAnnouncesAlways) {
    Select(-1);
    Page().OnBnClickedDelete();
    EXPECT_EQ(mainWindow.announcements, 1);
    Select(0);
    Page().OnBnClickedDelete();
    EXPECT_EQ(mainWindow.announcements, 2);
    EXPECT_EQ(Sql("SELECT agency_name FROM s_dlvy ORDER BY dlvy_id;"), "부릉\n빠른배송\n");
    ASSERT_EQ(Page().List().GetItemCount(), 2);
    // The colours moved up with the rows.
    EXPECT_EQ(Page().List().GetCellColors(0, 1).bk, RGB(255, 100, 100));
}

// The five-minute redraw shows what the status thread wrote into the links meanwhile.
TEST_F(DeliveryPageTest, RedrawShowsTheMappingsAnswer) {
    {
        std::lock_guard lock(g_csDeliveryList);
        auto it = std::next(deliveries.begin());
        (*it)->link_state = "L";
        (*it)->link_code = "V-9";
    }
    Page().OnTimer();
    EXPECT_EQ(Row(1), (std::vector<std::string>{"2", "부릉", "강남", "V-9"}));
    EXPECT_EQ(Page().List().GetCellColors(1, 1).bk, RGB(255, 255, 255));
    EXPECT_EQ(Page().List().GetSelectedIndex(), -1);
}

// ---- 코드발행 ----------------------------------------------------------------------------------

class IssueCodeTest : public DeliveryPageTest {
  protected:
    void SetUp() override {
        DeliveryPageTest::SetUp();
        folder.SetSetting("network", "connect_to",
                          platformServer.ConnectTo() + "," + daligo.ConnectTo());
    }
    void TearDown() override {
        for (AgencyFamily family :
             {AgencyFamily::Daligo, AgencyFamily::Saenggakdaero, AgencyFamily::Beyond})
            RegisterAgencyClient(family, nullptr);
        DeliveryPageTest::TearDown();
    }
    FakePlatformServer platformServer;
    FakeDaligo daligo;
};

constexpr char kAskFirst[] =
    "타 포스프로그램과 연동되어 있는 경우, Zentoba와 연동이 되지않거나 기존 연동이 해제될 수 "
    "있으니 반드시 사용중인 배달대행사에 문의후 진행 바랍니다.";

// 달리고 finds the store by its business number, links it under the proposed code and records
// the mapping on the platform server; the link is saved linked.
TEST_F(IssueCodeTest, LinkedAtTheAgencyAndSaved) {
    RegisterBuiltAgencyClients();
    Choose("달리고");
    Edit("alias").setText("본점");
    Page().OnBnClickedIssueCode();
    Settle();
    ASSERT_EQ(daligo.Requests("storefind").size(), 1u);
    EXPECT_EQ(daligo.Requests("storefind")[0].Member("pno"), "1234567890");
    ASSERT_EQ(daligo.Requests("storereg").size(), 1u);
    EXPECT_EQ(
        prompter.Texts(),
        (std::vector<std::string>{kAskFirst, "해당 매장을 연동하시겠습니까?\n연동코드 : BSNRD-301",
                                  "API 연동 되었습니다.\n연동코드 : BSNRD-301"}));
    EXPECT_EQ(platformServer.Envelopes(kServiceStoreMappingAdd).size(), 1u);
    EXPECT_EQ(Sql("SELECT agency_code, link_code, link_state FROM s_dlvy WHERE dlvy_id = 4;"),
              "달리고본점|BSNRD-301|L\n");
    EXPECT_EQ(mainWindow.announcements, 1);
}

// The agency took the link but the platform refused its record or answered 500: the link and its
// code are saved linked all the same (the agency has it), and the last box says what became of
// the record, never "API 연동 되었습니다.".
TEST_F(IssueCodeTest, ARecordThePlatformDidNotTakeIsToldAndTheLinkIsSaved) {
    const struct {
        const char* name;
        FakeReply (*answer)(const FakePlatformServer::Envelope&);
        std::string said;
    } cases[] = {
        {"refused",
         [](const FakePlatformServer::Envelope& e) {
             return FakePlatformServer::Reply(e, "9001", "가맹점 정보가 없습니다.",
                                              Json::Value(Json::objectValue));
         },
         "배달대행사 매장 연동은 되었으나, Zentoba 서버에 연동 정보를 기록하지 못했습니다.\n[9001] "
         "가맹점 정보가 없습니다."},
        {"the server failing",
         [](const FakePlatformServer::Envelope&) { return FakeReply::Json("{}", 500); },
         "배달대행사 매장 연동은 되었으나, Zentoba 서버에 연동 정보가 기록되었는지 확인하지 "
         "못했습니다.\n[500] Zentoba 서버 오류 (HTTP 500)"},
    };
    RegisterBuiltAgencyClients();
    int id = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platformServer.OnService(kServiceStoreMappingAdd, c.answer);
        Choose("달리고");
        Edit("alias").setText(c.name);
        const std::size_t shown = prompter.Texts().size();
        Page().OnBnClickedIssueCode();
        Settle();
        const std::vector<std::string> texts = prompter.Texts();
        ASSERT_EQ(texts.size(), shown + 3);
        EXPECT_EQ(texts.back(),
                  c.said +
                      "\n연동코드는 저장되었습니다. 코드발행을 다시 누르면 매장 조회, "
                      "배달대행사 매장 연동, Zentoba 서버 기록을 모두 다시 합니다."
                      "\n연동코드 : BSNRD-301");
        EXPECT_EQ(Sql("SELECT agency_code, link_code, link_state FROM s_dlvy WHERE dlvy_id = " +
                      std::to_string(id++) + ";"),
                  "달리고" + std::string(c.name) + "|BSNRD-301|L\n");
    }
    EXPECT_EQ(platformServer.Envelopes(kServiceStoreMappingAdd).size(), 2u);
}

// An agency without a store search of its own asks the platform for a mapping: the link is
// saved waiting ("R") and shows white on red.
TEST_F(IssueCodeTest, MappingRequestedAndSavedWaiting) {
    platformServer.OnService(kServiceStoreMappingReq, [](const FakePlatformServer::Envelope& e) {
        return FakePlatformServer::Reply(e, "0000", "SUCCESS", Json::Value(Json::objectValue));
    });
    Choose("바로고");
    Edit("alias").setText("역삼");
    Page().OnBnClickedIssueCode();
    Settle();
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{
                  kAskFirst,
                  "맵핑 코드를 요청하였습니다. 맵핑 코드가 부여가 되면 자동으로 반영됩니다."}));
    const auto sent = platformServer.Envelopes(kServiceStoreMappingReq);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Member("AGENCY_NAME"), "바로고");
    EXPECT_EQ(sent[0].Member("STORE_BIZ_NO"), "1234567890");
    EXPECT_EQ(sent[0].Member("STORE_ADDR"), "서울 강남구 역삼동 823 1층");
    EXPECT_EQ(Sql("SELECT agency_code, link_code, link_state FROM s_dlvy WHERE dlvy_id = 4;"),
              "바로고역삼||R\n");
    ASSERT_EQ(Page().List().GetItemCount(), 4);
    EXPECT_EQ(Page().List().GetCellColors(3, 1).bk, RGB(255, 100, 100));
    EXPECT_FALSE(Page().Driver().MappingRequested());
}

// A refused mapping request saves nothing.
TEST_F(IssueCodeTest, RefusedMappingSavesNothing) {
    platformServer.OnService(kServiceStoreMappingReq, [](const FakePlatformServer::Envelope& e) {
        return FakePlatformServer::Reply(e, "0301", "FAIL", Json::Value(Json::objectValue));
    });
    Choose("바로고");
    Edit("alias").setText("역삼");
    Page().OnBnClickedIssueCode();
    Settle();
    EXPECT_EQ(prompter.Texts().back(), "맵핑 코드 요청이 실패했습니다. 재시도 해주시기 바랍니다.");
    EXPECT_EQ(Sql("SELECT count(*) FROM s_dlvy;"), "3\n");
    EXPECT_EQ(mainWindow.announcements, 0);
}

// 생각대로 without the store at the agency is linked simply (P2P) over the serial hand-off.
TEST_F(IssueCodeTest, SaenggakdaeroWithoutTheStoreIsSavedAsP2P) {
    auto client = std::make_unique<SaenggakdaeroStores>();
    EXPECT_CALL(*client, StoreSearch("1234567890", _, _)).WillOnce(::testing::Return(0));
    RegisterAgencyClient(AgencyFamily::Saenggakdaero, std::move(client));
    Choose("생각대로");
    Edit("alias").setText("본점");
    Page().OnBnClickedIssueCode();
    Settle();
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{kAskFirst,
                                        "매장정보를 확인할 수 없습니다.\r\n다른 프로그램에 "
                                        "연동되어있거나 미가입 매장입니다.\r\n단순연동(P2P)으로 "
                                        "연결합니다.",
                                        "P2P 연동되었습니다."}));
    EXPECT_EQ(Sql("SELECT agency_code, link_code, link_state FROM s_dlvy WHERE dlvy_id = 4;"),
              "생각대로본점|P2P|L\n");
}

BeyondStoreInfo BeyondRow(const std::string& code, const std::string& name) {
    BeyondStoreInfo row;
    row.store_code = code;
    row.store_name = name;
    row.store_phone = "02-555-0101";
    row.store_jibun_addr = "서울 강남구 역삼동 823";
    return row;
}

// Two stores found: the owner chooses one in "매핑매장 선택" and that one is linked; 취소 there
// links and saves nothing.
TEST_F(IssueCodeTest, TheOwnerChoosesAmongTheStoresFound) {
    auto client = std::make_unique<BeyondStores>();
    auto* beyond = client.get();
    auto addTwo = [](int, const std::string&, CandidateList<BeyondStoreInfo>& rows,
                     AgencyResultText&) {
        rows.emplace("BY-1", BeyondRow("BY-1", "분식나라 본점"));
        rows.emplace("BY-2", BeyondRow("BY-2", "분식나라"));
        return 0;
    };
    EXPECT_CALL(*beyond, StoreSearch(5, "1234567890", _, _))
        .Times(2)
        .WillRepeatedly(Invoke(addTwo));
    EXPECT_CALL(*beyond, StoreLink(5, "BY-2", "BSNRBY2", true, _)).WillOnce(::testing::Return(0));
    RegisterAgencyClient(AgencyFamily::Beyond, std::move(client));
    Choose("레몬콜");
    Edit("alias").setText("본점");
    {
        ModalScript script;
        script.Then<CManageDeliveryMapLinkDlg>([](CManageDeliveryMapLinkDlg& dialog) {
            EXPECT_EQ(dialog.List().GetItemCount(), 2);
            Click(dialog, "cancel");
        });
        Page().OnBnClickedIssueCode();
        Settle();
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM s_dlvy;"), "3\n");
    {
        ModalScript script;
        script.Then<CManageDeliveryMapLinkDlg>([](CManageDeliveryMapLinkDlg& dialog) {
            dialog.List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
            Shot(dialog, "settings_map_link_choice");
            Click(dialog, "select");
        });
        Page().OnBnClickedIssueCode();
        Settle();
    }
    EXPECT_EQ(Sql("SELECT agency_code, link_code, link_state FROM s_dlvy WHERE dlvy_id = 4;"),
              "레몬콜본점|BSNRBY2|L\n");
}

// 직접배달 needs no code: it is saved at once, linked.
TEST_F(IssueCodeTest, OwnRidersAreSavedAtOnce) {
    Choose("== 직접배달 ==");
    Page().OnBnClickedIssueCode();
    EXPECT_TRUE(prompter.Texts().empty());
    EXPECT_EQ(Sql("SELECT agency_code, link_code, link_state FROM s_dlvy WHERE dlvy_id = 4;"),
              "== 직접배달 ==직접배달|직접배달|L\n");
}

// No to the question asks no agency.
TEST_F(IssueCodeTest, NoToTheQuestionAsksNoAgency) {
    prompter.SetNextAnswer(IDNO);
    Choose("바로고");
    Edit("alias").setText("역삼");
    Page().OnBnClickedIssueCode();
    Settle();
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{kAskFirst}));
    EXPECT_TRUE(platformServer.Envelopes(kServiceStoreMappingReq).empty());
}

// A step of a mocked agency that the test lets go: the worker says it is there and waits.
class HeldStep {
  public:
    // On the exchange's worker.
    void Arrive() {
        m_arrived.set_value();
        m_release.get_future().wait();
    }
    // On the test's thread: true once the exchange is at the agency (a ceiling, never a pace).
    bool Arrived() {
        return m_arrived.get_future().wait_for(std::chrono::seconds(20)) ==
               std::future_status::ready;
    }
    void Release() { m_release.set_value(); }

  private:
    std::promise<void> m_arrived;
    std::promise<void> m_release;
};

// The window never waits for the agency: 코드발행 returns while the search is out, and the
// page takes no input from the search to the link's answer (one hold through both exchanges
// and the question between them), while the rest of the window does; the question comes on the
// window's thread and takes input over the held page.
TEST_F(IssueCodeTest, TheWindowIsHeldFromTheSearchToTheLinksAnswer) {
    auto client = std::make_unique<BeyondStores>();
    auto* beyond = client.get();
    HeldStep search, link;
    EXPECT_CALL(*beyond, StoreSearch(5, "1234567890", _, _))
        .WillOnce(Invoke(
            [&](int, const std::string&, CandidateList<BeyondStoreInfo>& rows, AgencyResultText&) {
                search.Arrive();
                rows.emplace("BY-2", BeyondRow("BY-2", "분식나라"));
                return 0;
            }));
    EXPECT_CALL(*beyond, StoreLink(5, "BY-2", "BSNRBY2", true, _))
        .WillOnce(Invoke([&](int, const std::string&, const std::string&, bool, AgencyResultText&) {
            link.Arrive();
            return 0;
        }));
    RegisterAgencyClient(AgencyFamily::Beyond, std::move(client));
    Choose("레몬콜");
    Edit("alias").setText("본점");
    QWidget& window = *Page().window();

    Page().OnBnClickedIssueCode();
    ASSERT_TRUE(search.Arrived());
    EXPECT_FALSE(Page().isEnabled());
    EXPECT_TRUE(window.isEnabled()) << "only the page that asked is busy";
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{kAskFirst}));
    Shot(*manage, "settings_delivery_searching");
    search.Release();
    ASSERT_TRUE(PumpUntil([&] { return prompter.Texts().size() == 2; }));
    EXPECT_EQ(prompter.Texts().back(), "해당 매장을 연동하시겠습니까?\n연동코드 : BSNRBY2");
    ASSERT_TRUE(link.Arrived());
    EXPECT_FALSE(Page().isEnabled());
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(Sql("SELECT count(*) FROM s_dlvy;"), "3\n");
    link.Release();
    Settle();
    EXPECT_TRUE(Page().isEnabled());
    EXPECT_EQ(BusyCount(&Page()), 0);
    EXPECT_EQ(prompter.Texts().back(), "API 연동 되었습니다.\n연동코드 : BSNRBY2");
    EXPECT_EQ(Sql("SELECT agency_code, link_code, link_state FROM s_dlvy WHERE dlvy_id = 4;"),
              "레몬콜본점|BSNRBY2|L\n");
}

// Boxes answered as TestPrompter answers them; the one whose text begins with `closeAt` is open
// when the program's close comes (SIGTERM), and is answered Yes all the same.
class ClosingPrompter : public TestPrompter {
  public:
    explicit ClosingPrompter(std::string closeAt) : m_closeAt(std::move(closeAt)) {}
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        const int answer = TestPrompter::MessageBox(text, caption, type);
        if (!m_closeAt.empty() && text.rfind(m_closeAt, 0) == 0) MarkProgramEnding();
        return answer;
    }

  private:
    std::string m_closeAt;
};

// The program's close while 코드발행 waits, for the agency or for the owner: nothing after it is
// shown, sent or saved, and the window's hold goes with the code issue.
TEST_F(IssueCodeTest, TheProgramsCloseInTheMiddleEndsTheCodeIssue) {
    enum class CloseAt { SearchOut, Choice, Question };
    for (CloseAt at : {CloseAt::SearchOut, CloseAt::Choice, CloseAt::Question}) {
        SCOPED_TRACE(static_cast<int>(at));
        ResetProgramPhase();
        ClosingPrompter boxes(at == CloseAt::Question ? "해당 매장을 연동하시겠습니까?" : "");
        // No link is expected: the strict mock fails the test on one.
        auto client = std::make_unique<::testing::StrictMock<BeyondStores>>();
        HeldStep search;
        EXPECT_CALL(*client, StoreSearch(5, _, _, _))
            .WillOnce(Invoke([&](int, const std::string&, CandidateList<BeyondStoreInfo>& rows,
                                 AgencyResultText&) {
                if (at == CloseAt::SearchOut) search.Arrive();
                rows.emplace("BY-1", BeyondRow("BY-1", "분식나라 본점"));
                if (at == CloseAt::Choice) rows.emplace("BY-2", BeyondRow("BY-2", "분식나라"));
                return 0;
            }));
        RegisterAgencyClient(AgencyFamily::Beyond, std::move(client));
        Choose("레몬콜");
        Edit("alias").setText("본점");
        std::vector<std::string> expected{kAskFirst};
        {
            ModalScript script;
            if (at == CloseAt::Choice)
                script.Then<CManageDeliveryMapLinkDlg>([](CManageDeliveryMapLinkDlg& dialog) {
                    MarkProgramEnding();
                    dialog.List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
                    Click(dialog, "select");
                });
            Page().OnBnClickedIssueCode();
            if (at == CloseAt::SearchOut) {
                ASSERT_TRUE(search.Arrived());
                MarkProgramEnding();
                search.Release();
            }
            Settle();
        }
        if (at == CloseAt::Question)
            expected.push_back("해당 매장을 연동하시겠습니까?\n연동코드 : BSNRBJBY1");
        EXPECT_EQ(boxes.Texts(), expected);
        EXPECT_EQ(Sql("SELECT count(*) FROM s_dlvy;"), "3\n");
        EXPECT_EQ(Edit("linkCode").text().toStdString(), "");
        EXPECT_TRUE(Page().isEnabled());
        EXPECT_EQ(BusyCount(&Page()), 0);
        if (at == CloseAt::SearchOut) {
            EXPECT_TRUE(LogHas("store search for 레몬콜: answer dropped, the program ends"));
        }
    }
    ResetProgramPhase();
}

}  // namespace

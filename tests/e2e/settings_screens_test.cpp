// What an owner trying the sandbox does on the settings screens: the sandbox's printer edited
// with a sample printed on it, the stored store looked at, and agencies linked by 코드발행, one
// found at the agency and one mapped by the platform, against the loopback world's peers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <clocale>
#include <mutex>
#include <string>

#include "agencies/agency_registration.h"
#include "controls/pending_exchange.h"
#include "core/log.h"
#include "core/messages.h"
#include "db/auth_dao.h"
#include "db/dao.h"
#include "db/database.h"
#include "dispatch/agency_clients.h"
#include "dispatch/store_mapping.h"
#include "loopback_world.h"
#include "os/cp949.h"
#include "platform/platform_server.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "settings/manage_dlg.h"
#include "support/gui_pump.h"
#include "support/settings_lists.h"
#include "support/test_prompter.h"

namespace {

class SandboxSettingsTest : public ::testing::Test, public MessageTarget {
  protected:
    void SetUp() override {
        SetLogLevel('i');
        {
            // As the sandbox program seeds it: in the C library's "C" locale, which a program
            // without Qt keeps.
            const std::string locale = std::setlocale(LC_ALL, nullptr);
            std::setlocale(LC_ALL, "C");
            world.SeedUserFolder();
            std::setlocale(LC_ALL, locale.c_str());
        }
        std::string err;
        ASSERT_EQ(settingsDb.Open(world.UserFile("QVST.mdb"), &err), 0) << err;
        g_pSettingsDb = &settingsDb;
        RegisterBuiltAgencyClients();
        manage.resize(795, 535);
        manage.OnInitDialog();
        manage.SetSession(&session);
        manage.SetLists(&companies, &apps, &deliveries, &printers);
        Send(WM_SETTINGS_CHANGED);
        manage.show();
        // The main window's print thread, which the sample print goes through.
        GetPrintThread().Start();
    }
    void TearDown() override {
        GetPrintThread().Stop();
        for (int f = 0; f <= static_cast<int>(AgencyFamily::MannaPlanet); ++f)
            RegisterAgencyClient(static_cast<AgencyFamily>(f), nullptr);
        g_pSettingsDb = nullptr;
        SetLogLevel(0);
    }

    // The main window's part: the lists loaded again, the pages redrawn.
    void Post(unsigned, std::uintptr_t, std::intptr_t, std::any) override {}
    std::intptr_t Send(unsigned message, std::uintptr_t = 0, std::intptr_t = 0,
                       std::any = {}) override {
        if (message != WM_SETTINGS_CHANGED) return 0;
        LoadSettingsLists(session, companies, apps, deliveries, printers);
        manage.ReloadAll();
        return 0;
    }

    template <class Box>
    Box& Child(QWidget& page, const char* name) {
        return *page.findChild<Box*>(name);
    }
    void Choose(QWidget& page, const char* box, const char* text) {
        QComboBox& combo = Child<QComboBox>(page, box);
        ASSERT_GE(combo.findText(text, Qt::MatchExactly), 0) << box << " " << text;
        combo.setCurrentIndex(combo.findText(text, Qt::MatchExactly));
    }
    std::string Links() {
        std::string rows;
        settingsDb.Query(
            "SELECT agency_name, link_code, link_state FROM s_dlvy WHERE dlvy_id > 1 "
            "ORDER BY dlvy_id",
            {}, [&](const Row& row) {
                rows +=
                    row["agency_name"] + "|" + row["link_code"] + "|" + row["link_state"] + "\n";
            });
        return rows;
    }

    TempProgramFolder folder;
    LoopbackWorld world{folder};
    Database settingsDb;
    CZentoba session;
    CompanyList companies;
    AppList apps;
    DeliveryAgencyList deliveries;
    PrinterMap printers;
    TestPrompter prompter;
    CManageDlg manage{nullptr, this};
};

// The README's recipe: the sandbox's printer, the store's row on COM9, is edited and saved and a
// sample printed on it. A second row for the store on that port is asked about, and 아니오
// keeps the one printer.
TEST_F(SandboxSettingsTest, ThePrinterIsEditedAndItsSampleReachesTheSandboxPrinter) {
    manage.ChangeTab(4);
    CManagePrinterDlg& page = manage.PrinterPage();
    ASSERT_EQ(page.List().GetItemCount(), 1);
    page.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    page.OnNMClickList();
    EXPECT_EQ(Child<QComboBox>(page, "store").currentText().toStdString(),
              LoopbackWorld::kStoreName);
    EXPECT_EQ(Child<QComboBox>(page, "port").currentText().toStdString(),
              LoopbackWorld::kPrinterPort);
    Choose(page, "receiptCount", "2장");
    page.OnBnClickedSave();
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"프린터 설정이 저장되었습니다."}));
    std::string stored;
    settingsDb.Query("SELECT com_no, default_rc_cnt FROM s_prt", {}, [&](const Row& row) {
        stored += row["com_no"] + "|" + row["default_rc_cnt"];
    });
    EXPECT_EQ(stored, std::string(LoopbackWorld::kPrinterPort) + "|2");

    // The README's recipe as it was: 추가, the store, the copies, COM9 and 9600, 저장.
    page.OnBnClickedAdd();
    Choose(page, "store", LoopbackWorld::kStoreName);
    Choose(page, "ticketCount", "1장");
    Choose(page, "receiptCount", "2장");
    Choose(page, "port", LoopbackWorld::kPrinterPort);
    Choose(page, "speed", "9600");
    prompter.SetNextAnswer(IDNO);
    page.OnBnClickedSave();
    EXPECT_EQ(prompter.Texts().back(),
              "같은 가맹점에 같은 프린터 포트로 등록된 프린터가 이미 있습니다.\n저장하면 출력물이 "
              "두 번씩 인쇄됩니다. 저장하시겠습니까?");
    std::size_t printerRows = 0;
    settingsDb.Query("SELECT prt_id FROM s_prt", {}, [&](const Row&) { ++printerRows; });
    EXPECT_EQ(printerRows, 1u);

    page.List().SetItemState(-1, 0, LVIS_SELECTED);
    page.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    page.OnNMClickList();
    Choose(page, "output", "계산서");
    page.OnCbnSelchangeOutput();
    page.OnBnClickedSamplePrint();
    EXPECT_EQ(prompter.Texts().size(), 2u);
    EXPECT_TRUE(world.printer.WaitFor(Utf8ToCp949("Vorlan치킨"), std::chrono::seconds(60)));
}

// The sandbox's stored store reads as text on the store page, as on the receipt that a day
// printed from it would: its owner and address, never a garbled copy.
TEST_F(SandboxSettingsTest, TheStoredStoreReadsAsText) {
    manage.ChangeTab(1);
    CManageCompanyDlg& page = manage.CompanyPage();
    ASSERT_EQ(page.List().GetItemCount(), 1);
    page.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    page.OnNMClickList();
    EXPECT_EQ(Child<QLineEdit>(page, "storeName").text().toStdString(), LoopbackWorld::kStoreName);
    EXPECT_EQ(Child<QLineEdit>(page, "bizNo").text().toStdString(),
              std::string(LoopbackWorld::kOwnerName) + " / 220-81-12345");
    EXPECT_NE(Child<QLineEdit>(page, "jibun").text().toStdString().find("서울 강남구 역삼동 823"),
              std::string::npos);
    EXPECT_NE(Child<QLineEdit>(page, "road").text().toStdString().find("테헤란로 152"),
              std::string::npos);
    EXPECT_EQ(Child<QLineEdit>(page, "addrDetail").text().toStdString(), "1층");
}

// 동기화 on the store page with the platform failing to give its store list (a server failure,
// a refusal): staff are told it was not done, and the page keeps the stores it had. Once the
// platform answers, the sync says nothing and the store is there.
TEST_F(SandboxSettingsTest, AStoreSyncThePlatformDidNotAnswerIsToldAndKeepsTheStores) {
    // The owner signed in, as the launcher leaves the account.
    world.SaveAccount(1);
    std::string err;
    ASSERT_EQ(SelectAuthDao(session, &err), DaoOk) << err;
    manage.ChangeTab(1);
    CManageCompanyDlg& page = manage.CompanyPage();
    ASSERT_EQ(page.List().GetItemCount(), 1);
    const auto sync = [&] {
        const std::size_t told = prompter.Texts().size();
        page.OnBnClickedSync();
        EXPECT_TRUE(PumpGuiUntil([] { return PendingExchangeCount() == 0; }));
        return prompter.Texts().size() == told ? std::string() : prompter.Texts().back();
    };
    world.platform.SetReply(FakePlatform::kShopListPath, FakeReply::Json("<html>502</html>", 502));
    EXPECT_EQ(sync(), kExchangeFailedText);
    ASSERT_EQ(page.List().GetItemCount(), 1);
    EXPECT_EQ(page.List().GetItemText(0, 1).toStdString(), LoopbackWorld::kStoreName);
    world.platform.ClearReply(FakePlatform::kShopListPath);
    world.platform.Refuse(FakePlatform::kShopListPath, "점검 중");
    EXPECT_EQ(sync(), kExchangeFailedText);
    EXPECT_EQ(page.List().GetItemCount(), 1);
    world.platform.ClearReply(FakePlatform::kShopListPath);
    EXPECT_EQ(sync(), "");
    ASSERT_EQ(page.List().GetItemCount(), 1);
    EXPECT_EQ(page.List().GetItemText(0, 1).toStdString(), LoopbackWorld::kStoreName);
}

TEST_F(SandboxSettingsTest, AgenciesAreLinkedByTheCodeIssue) {
    manage.ChangeTab(3);
    CManageDeliveryDlg& page = manage.DeliveryPage();
    auto issue = [&](const char* agency, const char* alias) {
        Choose(page, "agency", agency);
        page.OnCbnSelchangeAgency();
        Child<QLineEdit>(page, "alias").setText(alias);
        page.OnBnClickedIssueCode();
        // The search and the link answer beside the window; the page takes them as they come.
        ASSERT_TRUE(PumpGuiUntil([] { return PendingExchangeCount() == 0; }));
    };
    // 달리고 finds the sandbox's store by its business number and links it.
    issue("달리고", "본점");
    // 바로고 has no store search: the platform is asked for a mapping, which it makes by the
    // delivery status thread's next poll.
    issue("바로고", "역삼");
    EXPECT_EQ(Links(), "달리고|BSNRD-301|L\n바로고||R\n");
    EXPECT_EQ(prompter.Texts().back(),
              "맵핑 코드를 요청하였습니다. 맵핑 코드가 부여가 되면 자동으로 반영됩니다.");
    ASSERT_EQ(page.List().GetItemCount(), 3);
    EXPECT_EQ(page.List().GetCellColors(2, 1).bk, RGB(255, 100, 100));
    {
        std::lock_guard lock(g_csDeliveryList);
        EXPECT_EQ(DlvyStoreMappingSearch(session, deliveries), 0);
    }
    page.OnTimer();
    EXPECT_EQ(Links(),
              std::string("달리고|BSNRD-301|L\n바로고|") + LoopbackWorld::kMappedLinkCode + "|L\n");
    EXPECT_EQ(page.List().GetItemText(2, 3).toStdString(), LoopbackWorld::kMappedLinkCode);
    EXPECT_EQ(page.List().GetCellColors(2, 1).bk, RGB(255, 255, 255));
}

// The store's own riders, as a new program folder offers them: first in the agency box, and
// 코드발행 saves them linked at once with alias and code "직접배달". No agency and not the
// platform is asked, no box is shown, and the main window's links hold them linked.
TEST_F(SandboxSettingsTest, TheStoresOwnRidersAreLinkedWithoutAskingAnyone) {
    manage.ChangeTab(3);
    CManageDeliveryDlg& page = manage.DeliveryPage();
    QComboBox& agencies = Child<QComboBox>(page, "agency");
    EXPECT_EQ(agencies.itemText(0).toStdString(), "== 직접배달 ==");
    const auto askedBefore = world.AgencyRequests();
    Choose(page, "agency", "== 직접배달 ==");
    page.OnCbnSelchangeAgency();
    EXPECT_EQ(Child<QLineEdit>(page, "alias").text().toStdString(), "직접배달");
    EXPECT_EQ(Child<QLineEdit>(page, "linkCode").text().toStdString(), "직접배달");
    // For a person to look at: the own riders chosen on the page.
    manage.grab().save("/tmp/zentoba-e2e-own-riders.png");

    page.OnBnClickedIssueCode();
    ASSERT_TRUE(PumpGuiUntil([] { return PendingExchangeCount() == 0; }));
    EXPECT_TRUE(prompter.Texts().empty()) << prompter.Texts().front();
    std::string link;
    settingsDb.Query(
        "SELECT agency_code, agency_name, agency_nick, link_code, link_state FROM s_dlvy "
        "WHERE dlvy_id > 1",
        {}, [&](const Row& row) {
            link += row["agency_code"] + "|" + row["agency_name"] + "|" + row["agency_nick"] + "|" +
                    row["link_code"] + "|" + row["link_state"] + "\n";
        });
    EXPECT_EQ(link, "== 직접배달 ==직접배달|== 직접배달 ==|직접배달|직접배달|L\n");
    ASSERT_EQ(page.List().GetItemCount(), 2);
    EXPECT_EQ(page.List().GetItemText(1, 1).toStdString(), "== 직접배달 ==");
    EXPECT_EQ(page.List().GetCellColors(1, 1).bk, RGB(255, 255, 255));
    {
        std::lock_guard lock(g_csDeliveryList);
        ASSERT_EQ(deliveries.size(), 2u);
        EXPECT_EQ(deliveries.back()->agency_name, "== 직접배달 ==");
        EXPECT_EQ(deliveries.back()->link_state, "L");
    }
    EXPECT_EQ(world.AgencyRequests(), askedBefore);
    EXPECT_TRUE(world.server.Peer().Requests().empty());
}

// 달리고 takes the link, and its reply decides nothing: cut, held past a small bound of the
// runner's, larger than may be kept, its server failing (a 500, a gateway's 502 page) or a reply
// with HTTP 200 that is no JSON. The page says the link's outcome is not known (never that it
// failed), what to do next and the code it asked for; no row reads as linked, nothing is
// recorded at the platform, and the page takes input again with what staff chose. The next
// 코드발행 searches the store again and links it.
TEST_F(SandboxSettingsTest, ALinkWhoseReplyWasNotReadSavesNothingAndIsAskedAgain) {
    manage.ChangeTab(3);
    CManageDeliveryDlg& page = manage.DeliveryPage();
    const std::string checkNetwork = " 네트워크 연결을 확인해 주세요.";
    const std::string next =
        "\n배달대행사 프로그램에서 연동 여부를 확인하거나, 코드발행을 다시 눌러 매장을 다시 "
        "조회해 주세요.\n연동코드 : BSNRD-301";
    FakeReply cut;
    cut.closeWithoutReply = true;
    struct Case {
        const char* name;
        FakeReply reply;
        std::string cause;
        const char* timeoutMs = "10000";
        const char* maxReplyBytes = "16777216";
    };
    const Case cases[] = {
        {"cut", cut, "[12030]\n연결 끊김." + checkNetwork},
        {"hung", FakeReply::Hang(), "[12002]\n응답 없음." + checkNetwork, "400"},
        {"over the bound",
         FakeReply::Json(FakeDaligo::ReplyText(0, "정상",
                                               [] {
                                                   Json::Value pad;
                                                   pad["pad"] = std::string(200000, 'x');
                                                   return pad;
                                               }())),
         "[12184]\n응답이 너무 큽니다. Zentoba_settings.ini의 [network] max_reply_bytes 설정을 "
         "확인해 주세요.",
         "10000", "100000"},
        {"a server failing", FakeReply::Json("<html>Internal Server Error</html>", 500),
         "[500]\n배달대행사 서버 오류 (HTTP 500)"},
        {"a gateway's page", FakeReply::Json("<html>Bad Gateway</html>", 502),
         "[502]\n배달대행사 서버 오류 (HTTP 502)"},
        {"a 200 that is no JSON", FakeReply::Json("<html>점검 중</html>"),
         "[-001]\n배달대행사 서버의 응답을 읽지 못했습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.SetSetting("network", "timeout_ms", c.timeoutMs);
        folder.SetSetting("network", "max_reply_bytes", c.maxReplyBytes);
        world.daligo.OnOperation("storereg",
                                 [reply = c.reply](const FakeDaligo::Request&) { return reply; });
        const std::size_t links = world.daligo.Requests("storereg").size();
        Choose(page, "agency", "달리고");
        page.OnCbnSelchangeAgency();
        Child<QLineEdit>(page, "alias").setText("본점");
        page.OnBnClickedIssueCode();
        ASSERT_TRUE(PumpGuiUntil([] { return PendingExchangeCount() == 0; }));
        EXPECT_EQ(world.daligo.Requests("storereg").size(), links + 1);
        EXPECT_EQ(prompter.Texts().back(),
                  "배달대행사 매장 연동 결과를 확인하지 못했습니다. " + c.cause + next);
        EXPECT_EQ(Links(), "");
        EXPECT_EQ(page.List().GetItemCount(), 1);
        EXPECT_TRUE(world.server.Envelopes(kServiceStoreMappingAdd).empty());
        EXPECT_TRUE(page.isEnabled());
        EXPECT_EQ(Child<QComboBox>(page, "agency").currentText().toStdString(), "달리고");
        EXPECT_EQ(Child<QLineEdit>(page, "alias").text().toStdString(), "본점");
    }
    folder.SetSetting("network", "timeout_ms", "10000");
    folder.SetSetting("network", "max_reply_bytes", "16777216");
    world.daligo.OnOperation("storereg", nullptr);
    page.OnBnClickedIssueCode();
    ASSERT_TRUE(PumpGuiUntil([] { return PendingExchangeCount() == 0; }));
    EXPECT_EQ(prompter.Texts().back(), "API 연동 되었습니다.\n연동코드 : BSNRD-301");
    EXPECT_EQ(Links(), "달리고|BSNRD-301|L\n");
}

}  // namespace

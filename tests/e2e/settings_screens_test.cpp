// What an owner trying the sandbox does on the settings screens: a second printer set up on
// the sandbox's printer with a sample printed on it, and agencies linked by 코드발행, one found
// at the agency and one mapped by the platform, against the loopback world's peers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <mutex>
#include <string>

#include "agencies/agency_registration.h"
#include "controls/pending_exchange.h"
#include "core/log.h"
#include "core/messages.h"
#include "db/dao.h"
#include "db/database.h"
#include "dispatch/agency_clients.h"
#include "dispatch/store_mapping.h"
#include "loopback_world.h"
#include "os/cp949.h"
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
        world.SeedUserFolder();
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

TEST_F(SandboxSettingsTest, APrinterIsSetUpAndItsSampleReachesTheSandboxPrinter) {
    manage.ChangeTab(4);
    CManagePrinterDlg& page = manage.PrinterPage();
    ASSERT_EQ(page.List().GetItemCount(), 1);
    page.OnBnClickedAdd();
    page.List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    Choose(page, "store", LoopbackWorld::kStoreName);
    Choose(page, "ticketCount", "1장");
    Choose(page, "receiptCount", "2장");
    Choose(page, "port", LoopbackWorld::kPrinterPort);
    Choose(page, "speed", "9600");
    page.OnBnClickedSave();
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"프린터 설정이 저장되었습니다."}));
    ASSERT_EQ(page.List().GetItemCount(), 2);
    EXPECT_EQ(page.List().GetItemText(1, 4).toStdString(), LoopbackWorld::kPrinterPort);

    Choose(page, "output", "계산서");
    page.OnCbnSelchangeOutput();
    page.OnBnClickedSamplePrint();
    EXPECT_EQ(prompter.Texts().size(), 1u);
    EXPECT_TRUE(world.printer.WaitFor(Utf8ToCp949("Vorlan치킨"), std::chrono::seconds(5)));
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

}  // namespace

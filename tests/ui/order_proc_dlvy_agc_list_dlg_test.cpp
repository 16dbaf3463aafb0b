#include "ui/order_proc_dlvy_agc_list_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/agency_link_dao.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/delivery_dao.h"
#include "dispatch/status_thread.h"
#include "modal_script.h"
#include "platform/shared_state.h"
#include "support/gui_pump.h"
#include "support/scoped_log_level.h"
#include "support/temp_program_folder.h"

namespace {

// The linked agencies as the settings database gives them: key agency_code, newest link of a
// code first.
void Link(AgencyMap& map, const std::string& code, const std::string& name, const std::string& nick,
          const std::string& link = "") {
    auto agency = std::make_unique<AgencyInfo>();
    agency->agency_code = code;
    agency->agency_name = name;
    agency->agency_nick = nick;
    agency->link_code = link.empty() ? "L-" + code : link;
    map.emplace(code, std::move(agency));
}

AgencyMap Agencies(int count) {
    AgencyMap map;
    for (int i = count; i >= 1; --i) {  // linked in the reverse of their codes' order
        const std::string n = std::to_string(i);
        Link(map, "바로고" + std::string(i < 10 ? "0" : "") + n, "바로고", "지점" + n);
    }
    return map;
}

// The agency buttons on the page, in index order: (text, geometry).
std::vector<std::pair<std::string, QRect>> PageButtons(COrderProcDlvyAgcListDlg& dlg) {
    std::vector<std::pair<std::string, QRect>> buttons;
    for (int i = 0; i < 200; ++i)
        if (auto* b = dlg.findChild<QAbstractButton*>(QString("agency%1").arg(i)))
            buttons.emplace_back(b->text().toStdString(), b->geometry());
    return buttons;
}

class AgencyPickerTest : public ::testing::Test {
  protected:
    std::unique_ptr<COrderProcDlvyAgcListDlg> Picker(AgencyMap& map) {
        auto dlg = std::make_unique<COrderProcDlvyAgcListDlg>();
        dlg->m_pAgencyMap = &map;
        return dlg;
    }
};

TEST_F(AgencyPickerTest, NineAgenciesMakeTwoPagesInCodeOrder) {
    AgencyMap map = Agencies(9);
    auto dlg = Picker(map);
    dlg->OnInitDialog();
    auto page = PageButtons(*dlg);
    ASSERT_EQ(page.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(page[i].first, "바로고\n(지점" + std::to_string(i + 1) + ")");
        EXPECT_EQ(page[i].second, QRect(i % 2 == 0 ? 20 : 205, 70 + 60 * (i / 2), 175, 50)) << i;
    }
    EXPECT_EQ(dlg->size(), QSize(400, 60 * 4 + 130));

    dlg->OnBnClickedPrev();  // nothing before the first page
    EXPECT_EQ(dlg->CurrentPage(), 0);
    dlg->OnBnClickedNext();
    EXPECT_EQ(dlg->CurrentPage(), 1);
    page = PageButtons(*dlg);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].first, "바로고\n(지점9)");
    EXPECT_EQ(page[0].second, QRect(20, 70, 175, 50));
    EXPECT_EQ(dlg->size(), QSize(400, 190));
    dlg->OnBnClickedNext();  // nothing after the last
    EXPECT_EQ(dlg->CurrentPage(), 1);
    EXPECT_EQ(PageButtons(*dlg).size(), 1u);
    dlg->OnBnClickedPrev();
    EXPECT_EQ(PageButtons(*dlg).size(), 8u);
}

TEST_F(AgencyPickerTest, WindowHeightFollowsTheRowsOfThePage) {
    const struct {
        int agencies;
        int height;
        bool nextPage;
    } cases[] = {{0, 130, false}, {1, 190, false}, {3, 250, false},
                 {8, 370, false}, {16, 370, true}, {17, 370, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.agencies);
        AgencyMap map = Agencies(c.agencies);
        auto dlg = Picker(map);
        dlg->OnInitDialog();
        EXPECT_EQ(dlg->size(), QSize(400, c.height));
        EXPECT_EQ(PageButtons(*dlg).size(), static_cast<std::size_t>(std::min(c.agencies, 8)));
        dlg->OnBnClickedNext();
        EXPECT_EQ(dlg->CurrentPage(), c.nextPage ? 1 : 0);
    }
}

TEST_F(AgencyPickerTest, OneButtonPerCodeWithItsNewestLink) {
    AgencyMap map;
    Link(map, "해드림", "해드림", "새 지점", "NEW");  // the newest link of the code comes first
    Link(map, "해드림", "해드림", "옛 지점", "OLD");
    Link(map, "로드보이", "로드보이", "본점");
    auto dlg = Picker(map);
    dlg->OnInitDialog();
    const auto page = PageButtons(*dlg);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].first, "로드보이\n(본점)");
    EXPECT_EQ(page[1].first, "해드림\n(새 지점)");
    dlg->OnBnClickedAgency(1);
    ASSERT_NE(dlg->m_pSelected, nullptr);
    EXPECT_EQ(dlg->m_pSelected->link_code, "NEW");
}

TEST_F(AgencyPickerTest, PressingAnAgencyChoosesItAndCloseChoosesNothing) {
    AgencyMap map = Agencies(10);
    auto dlg = Picker(map);
    ModalScript script;
    script.Then<COrderProcDlvyAgcListDlg>([](COrderProcDlvyAgcListDlg& d) {
        Click(d, "next");
        Click(d, "agency9");
    });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    ASSERT_NE(dlg->m_pSelected, nullptr);
    EXPECT_EQ(dlg->m_pSelected->agency_code, "바로고10");
    EXPECT_EQ(dlg->m_pSelected->agency_nick, "지점10");

    // The next opening starts at the first page with nothing chosen.
    ModalScript closing;
    closing.Then<COrderProcDlvyAgcListDlg>([](COrderProcDlvyAgcListDlg& d) {
        EXPECT_EQ(d.CurrentPage(), 0);
        EXPECT_EQ(PageButtons(d).size(), 8u);
        Click(d, "close");
    });
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    EXPECT_EQ(dlg->m_pSelected, nullptr);
}

TEST_F(AgencyPickerTest, EachPageShowsTheMapAsItIsNow) {
    AgencyMap map = Agencies(9);
    auto dlg = Picker(map);
    dlg->OnInitDialog();
    // The status thread reloads the map: one agency less, one new.
    map.erase("바로고01");
    Link(map, "딜리온", "딜리온", "역삼");
    dlg->OnBnClickedNext();
    auto page = PageButtons(*dlg);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].first, "바로고\n(지점9)");
    dlg->OnBnClickedPrev();
    page = PageButtons(*dlg);
    ASSERT_EQ(page.size(), 8u);
    EXPECT_EQ(page[7].first, "바로고\n(지점8)");
    EXPECT_EQ(page[0].first, "딜리온\n(역삼)");
}

TEST_F(AgencyPickerTest, WithoutItsOwnMapItOffersTheMainWindows) {
    AgencyMap map = Agencies(2);
    g_pAgencyMap = &map;
    COrderProcDlvyAgcListDlg dlg;
    dlg.OnInitDialog();
    g_pAgencyMap = nullptr;
    EXPECT_EQ(PageButtons(dlg).size(), 2u);
}

// Staff press 주문배달 while the delivery status thread reloads the linked agencies and another
// program holds QVST.mdb past the connection's wait: the picker opens at once with the agencies in
// use. It is built while the reload stands at its probe with the file held; the reload goes on
// only once the picker is there (or after a bound that only a reload holding the agencies'
// lock could reach: a free lock is taken at once), then fails and keeps them.
TEST_F(AgencyPickerTest, ItOpensWithTheAgenciesInUseWhileTheirReloadWaitsForAHeldFile) {
    TempProgramFolder folder;
    ScopedLogLevel logged('i');
    // A held file fails a statement after 200 ms here.
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=200;NoCreat=1;");
    std::filesystem::copy_file(folder.File("data/QVST.mdb"), folder.File("QVST.mdb"));
    Database settings;
    std::string err;
    ASSERT_EQ(settings.Open(folder.File("QVST.mdb"), &err), 0) << err;
    settings.Execute("INSERT INTO s_comp (comp_id, comp_nm) VALUES (1, '골목분식')");
    g_pSettingsDb = &settings;
    CZentoba session;
    DeliveryAgencyList links;
    auto link = std::make_unique<DeliveryAgencyRecord>();
    link->comp_id = 1;
    link->agency_code = "레몬콜역삼";
    link->agency_name = "레몬콜";
    link->agency_nick = "역삼";
    link->link_code = "BY-1";
    link->link_state = "L";
    link->is_new = link->is_modified = 1;
    links.push_back(std::move(link));
    ASSERT_EQ(ModifyDeliveryDao(session, links, &err), DaoOk) << err;
    AgencyMap inUse;
    ASSERT_EQ(SelectCompDlvyDao(session, inUse, &err), DaoOk) << err;
    g_pAgencyMap = &inUse;

    Database holder;
    ASSERT_EQ(holder.Open(folder.File("QVST.mdb")), 0);
    std::mutex mutex;
    std::condition_variable changed;
    bool atProbe = false, pickerBuilt = false, builtWhileHeld = false;
    // The reload waits while the picker is built: a picker that waited for the reload would
    // never be built meanwhile, and only then does the hang guard end the wait. Building it
    // takes its time on a loaded machine (a Debug build's first dialog of the process).
    SetAgencyReloadProbe([&] {
        holder.Execute("BEGIN EXCLUSIVE");
        std::unique_lock lock(mutex);
        atProbe = true;
        changed.notify_all();
        builtWhileHeld = changed.wait_for(lock, kHangGuard, [&] { return pickerBuilt; });
    });
    DeliveryStatusThread status;
    std::thread pass([&] {
        std::stop_source running;
        status.RunPass(running.get_token());
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return atProbe; });
    }
    COrderProcDlvyAgcListDlg dlg;
    dlg.OnInitDialog();
    {
        std::lock_guard lock(mutex);
        pickerBuilt = true;
        changed.notify_all();
    }
    pass.join();
    SetAgencyReloadProbe({});
    holder.Execute("COMMIT");
    EXPECT_TRUE(builtWhileHeld) << "the picker waited for the reload";
    const auto page = PageButtons(dlg);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].first, "레몬콜\n(역삼)");
    {
        std::lock_guard lock(g_csAgencyMap);
        EXPECT_EQ(inUse.size(), 1u);  // the failed reload kept them
    }
    EXPECT_NE(folder.ReadLog().find("[DeliveryStatusThread] the linked agencies in use are kept"),
              std::string::npos);
    g_pAgencyMap = nullptr;
    g_pSettingsDb = nullptr;
}

// The picker of three agencies as staff see it, written to /tmp for a person to look at.
TEST_F(AgencyPickerTest, Screenshot) {
    AgencyMap map;
    Link(map, "배달요강남", "배달요", "강남");
    Link(map, "바로고역삼", "바로고", "역삼");
    Link(map, "생각대로서초", "생각대로", "서초");
    auto dlg = Picker(map);
    bool saved = false;
    ModalScript script;
    script.Then<COrderProcDlvyAgcListDlg>([&](COrderProcDlvyAgcListDlg& d) {
        saved = d.grab().save("/tmp/zentoba-agency-picker.png");
        Click(d, "close");
    });
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    EXPECT_TRUE(saved);
}

}  // namespace

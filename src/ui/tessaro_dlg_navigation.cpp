#include <utility>

#include "controls/pending_exchange.h"
#include "core/log.h"
#include "core/messages.h"
#include "platform/update_check.h"
#include "ui/main_window_services.h"
#include "ui/tessaro_dlg.h"

// Navigation: the content view and section title that a navigation code of the panel shows,
// and the update the panel offers.
//
// Each group has its view in the content area and one place where its entry is chosen:
// EnterOrderViews (today's orders: in progress, completed), EnterSalesHistory (past orders)
// and EnterSettings (the settings host). A view built later plugs in there.

std::string SectionTitle(int code, const std::string& completedSummary) {
    switch (code) {
        case 10:
        case 11:
            return "  진행 중";
        case 12:
            return "  완료       " + completedSummary;
        case 20:
            return "  지난 주문";
        case 30:
        case 31:
            return "  가맹점 정보";
        case 32:
            return "  배달앱 설정";
        case 33:
            return "  배달 대행";
        case 34:
            return "  출력물 설정";
        default:
            return "";
    }
}

std::intptr_t CTessaroDlg::OnTabChange(const unsigned char* codePointer) {
    if (!codePointer) return 0;
    const int code = *codePointer;
    const int group = code / 10;
    LogPrint('d', "tab change start.");
    if (ContentView(group)) {
        LogPrint('d', "tab change case%d start.", group);
        ShowContentView(group);
        if (group == 1) EnterOrderViews(code % 10);
        if (group == 2) EnterSalesHistory();
        if (group == 3) EnterSettings(code % 10);
        LogPrint('d', "tab change case%d end.", group);
    }
    std::string title = SectionTitle(code, code == 12 ? m_orderDlg.CompletedSummary() : "");
    if (!title.empty()) m_subTitle.SetTitle(QString::fromStdString(title));
    // The start's own change to the in-progress view finds the lists as they were filled when
    // the maps were handed to them (SetOrderMap), moments ago; whatever has changed an order
    // since has asked for its own redraw. Drawing every row again would only delay the first
    // paint. Every later change to these views redraws them.
    const bool filledAtStart = std::exchange(m_startTabPending, false) && m_orderDlg.OrderMapPtr();
    if ((code == 10 || code == 11) && !filledAtStart) OnOrderRedraw();
    update();
    LogPrint('d', "tab change end.");
    return 0;
}

QWidget* CTessaroDlg::ContentView(int group) {
    switch (group) {
        case 1:
            return &m_orderDlg;
        case 2:
            return &SalesHistory();
        case 3:
            return &m_settingsHost;
        default:
            return nullptr;
    }
}

void CTessaroDlg::ShowContentView(int group) {
    for (int other = 1; other <= 3; ++other) {
        if (other == group) continue;
        // A sales history not built yet has nothing to hide.
        if (other == 2 && !m_history) continue;
        ContentView(other)->hide();
    }
    ContentView(group)->show();
}

COrderDetailDlg& CTessaroDlg::SalesHistory() {
    if (!m_history) {
        m_history = std::make_unique<COrderDetailDlg>(this);
        m_history->hide();
        m_history->setGeometry(ContentRect());
        m_history->SetSession(&m_session);
    }
    return *m_history;
}

void CTessaroDlg::EnterOrderViews(int unit) {
    m_orderDlg.ChangeTab(unit);
}

void CTessaroDlg::EnterSalesHistory() {
    SalesHistory().ShowRecentDays();
}

void CTessaroDlg::EnterSettings(int unit) {
    m_settingsHost.ChangeTab(unit);
}

void CTessaroDlg::OpenOnStart(unsigned char code) {
    // Handled once the loop runs, after everything start-up loads.
    m_tabDlg.Navigate(code);
}

std::intptr_t CTessaroDlg::OnUpdateCheck() {
    // One check at a time (the server may be slow to answer).
    if (m_updateCheckRunning) return 0;
    m_updateCheckRunning = true;
    // Without the installation's rows the check would ask about no file, and what the server
    // lists would be taken for an installation of the programs alone: no check this time (the
    // read's box, if any, has been shown); the next one reads the rows again.
    if (const int read = UpdateOwnVersionRows(m_updateInfo); !VersionRowsRead(read)) {
        LogPrint('e', "[CTessaroDlg] no update check this time: the versions were not read [%d]",
                 read);
        m_updateCheckRunning = false;
        return 0;
    }
    // The server is waited for beside the window, which holds nothing busy for it: the check
    // fills its own copy, taken in once it is back.
    UpdateInfo checked = m_updateInfo;
    MainWindowServices* services = &GetMainWindowServices();
    m_updateCheckRunning = StartExchange<UpdateInfo>(
        AnswerTarget(this), "update check",
        [checked, services](std::stop_token) mutable {
            services->CheckUpdate(checked);
            return checked;
        },
        [this, sentKey = checked.CERT_KEY](UpdateInfo& answer, bool failed) {
            // Ended by an exception (logged): nothing was learnt, and the next time asks again.
            if (failed) {
                m_updateCheckRunning = false;
                return;
            }
            TakeUpdateCheck(answer, sentKey);
        },
        /*holdBusy=*/false);
    return 0;
}

void CTessaroDlg::TakeUpdateCheck(UpdateInfo& checked, const std::string& sentKey) {
    m_updateCheckRunning = false;
    // A key the report renewed meanwhile stays, unless the server gave another.
    if (checked.CERT_KEY == sentKey) checked.CERT_KEY = m_updateInfo.CERT_KEY;
    m_updateInfo = std::move(checked);
    const bool pending = !m_updateInfo.updates.empty();
    m_tabDlg.ShowUpdatePending(pending);
    // Asked again at every check (every 30 minutes) until the owner takes the update, but
    // never over a question still unanswered.
    if (pending) m_tabDlg.UpdatePrompt();
}

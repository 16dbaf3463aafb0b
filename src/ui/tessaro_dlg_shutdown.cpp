#include <QApplication>
#include <chrono>
#include <cstring>

#include "controls/pending_exchange.h"
#include "controls/shutdown_notifier.h"
#include "core/alert_sound.h"
#include "core/clock.h"
#include "core/folder_file_text.h"
#include "core/http.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/prompter.h"
#include "db/dao.h"
#include "dispatch/store_mapping.h"
#include "os/presence.h"
#include "os/process.h"
#include "os/program_dir.h"
#include "os/program_files.h"
#include "os/shutdown_signals.h"
#include "os/single_instance.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "ui/main_window_services.h"
#include "ui/tessaro_dlg.h"

// The main window's own worker (the state thread) and every way the program ends: the close
// request, the hand-over to the launcher, the end of the loop.

namespace {

// Time the launcher's window has gone unanswered; kept across restarts of the state thread,
// so a launcher window that opened while it was stopped is answered at once.
std::atomic<std::uint32_t> g_launcherElapsed{0};

}  // namespace

// ---------------------------------------------------------------------------------------------
// State thread

int CTessaroDlg::StartStateThread() {
    if (m_stateThread.joinable()) {
        if (m_stateThreadState.load() == 2) m_stateThreadState.store(1);
        return 0;
    }
    try {
        m_stateThreadState.store(1);
        m_stateThread = std::jthread([this](std::stop_token stop) { StateThreadProc(stop); });
    } catch (const std::system_error&) {
        m_stateThreadState.store(0);
        ShowMessage("Error");
        return -1;
    }
    return 0;
}

std::intptr_t CTessaroDlg::OnSuspendStateThread() {
    if (m_stateThreadState.load() == 0) {
        LogPrint('e', "StateThread is not started");
        return -1;
    }
    m_stateThreadState.store(2);
    return 0;
}

int CTessaroDlg::StopStateThread() {
    if (!m_stateThread.joinable()) {
        LogPrint('e', "StateThread is not started");
        return -1;
    }
    m_stateThread.request_stop();
    m_stateThread.join();
    m_stateThread = std::jthread();
    LogPrint('d', "StateThread deleted");
    m_stateThreadState.store(0);
    return 0;
}

int CTessaroDlg::StopPrintThread() {
    PrintThread& printing = GetPrintThread();
    if (!printing.Running()) {
        LogPrint('e', "PrintThread is not started");
        return -1;
    }
    LogPrint('d', "PrintThreadStop start");
    // At most the copy in progress finishes; the rest waits for the next start.
    const int dropped = printing.Stop();
    LogPrint('d', "Stop2");
    if (dropped > 0)
        LogPrint('i', "[CTessaroDlg] %d print job(s) left for the next start", dropped);
    LogPrint('d', "PrintThreadStop end");
    return 0;
}

void CTessaroDlg::StateThreadProc(std::stop_token stop) {
    const Clock& clock = GetClock();
    std::uint32_t lastTick = 0;
    std::uint32_t clockElapsed = 1000;
    while (!stop.stop_requested()) {
        if (m_stateThreadState.load() != 2) {
            std::uint32_t now = static_cast<std::uint32_t>(clock.TickMs());
            std::uint32_t passed = now - lastTick;
            clockElapsed += passed;
            g_launcherElapsed += passed;
            lastTick = now;

            // The launcher must not run beside this program: tell it to go, and come to the
            // front in its place.
            if (g_launcherElapsed.load() > 1000 && FindPresenceWindow(kLauncherWindowTitle)) {
                g_launcherElapsed.store(0);
                PostPresenceMessage(kLauncherWindowTitle, {WM_LAUNCHER_EXIT, 0, 0});
                if (m_bHiddenToTray == 1) {
                    QMetaObject::invokeMethod(
                        this, [this] { RestoreFromTray(); }, Qt::QueuedConnection);
                    m_bHiddenToTray = 0;
                }
            }
            if (clockElapsed > 10000) {
                clockElapsed = 0;
                Post(WM_CLOCK_TICK);
            }
        }
        clock.SleepFor(std::chrono::milliseconds(1000), stop);
    }
}

// ---------------------------------------------------------------------------------------------
// Shut-down

void CTessaroDlg::StopWorkers() {
    for (std::jthread* worker : {&m_startupExchange, &m_launcherSwap}) {
        if (!worker->joinable()) continue;
        worker->request_stop();
        worker->join();
    }
    if (m_stateThread.joinable()) StopStateThread();
    if (m_statusThreadStarted) {
        GetMainWindowServices().StatusThreadStop();
        m_statusThreadStarted = false;
    }
    if (m_orderThread.State() != 0) m_orderThread.OrderThreadStop();
    // The copy in progress ends and its print mark is set on the open order, for the writer's
    // last pass to store.
    if (GetPrintThread().Running()) StopPrintThread();
    // What the screens changed last and every write that failed are tried once more before the
    // databases close (at once given up on a held file: the journal keeps unstored orders).
    StopOrderWriter();
    CloseOrderJournal();
    if (m_checkThread.State() != 0) m_checkThread.CheckThreadStop();
    // Before the databases close: a run that is stopped still marks what was confirmed.
    m_reporter.Stop();
    // The logout of the hand-over is not cut short: the platform is to know that this device
    // signed out before the launcher signs in again. At quit it has its bound, counted from
    // when it started, and the program ends without it after that.
    if (m_logoutCall.joinable()) {
        if (m_signOutAtQuit) {
            const auto spent = std::chrono::milliseconds(GetClock().TickMs() - m_logoutStartTick);
            const auto left = spent < kSignOutBoundAtQuit ? kSignOutBoundAtQuit - spent
                                                          : std::chrono::milliseconds(0);
            if (GetClock().SleepFor(left, m_logoutDone.get_token())) {
                LogPrint('w',
                         "[CTessaroDlg] the sign-out did not finish within %lld s: the program "
                         "ends without it",
                         static_cast<long long>(kSignOutBoundAtQuit.count() / 1000));
                m_logoutCall.request_stop();
            }
        }
        m_logoutCall.join();
    }
}

void CTessaroDlg::FreeContainers() {
    std::lock_guard orders(g_csOrderMap);
    std::lock_guard deliveries(g_csDeliveryList);
    std::lock_guard agencies(g_csAgencyMap);
    std::lock_guard companies(g_csCompanyList);
    std::lock_guard apps(g_csAppList);
    std::lock_guard printers(g_csPrinterMap);
    // Nothing may find these containers once they are gone.
    if (g_pOrderMap == &m_mapOrder) g_pOrderMap = nullptr;
    if (g_pAgencyMap == &m_mapAgency) g_pAgencyMap = nullptr;
    if (g_pAppList == &m_listApp) g_pAppList = nullptr;
    if (g_pCompanyList == &m_listCompany) g_pCompanyList = nullptr;
    if (g_pDeliveryList == &m_listDelivery) g_pDeliveryList = nullptr;
    if (g_pZentoba == &m_session) g_pZentoba = nullptr;
    if (g_hMainWnd == this) g_hMainWnd = nullptr;
    m_mapOrder.clear();
    m_mapTodayOrder.clear();
    m_mapAgency.clear();
    m_listDelivery.clear();
    m_listCompany.clear();
    m_listApp.clear();
    m_mapPrinter.clear();
}

void CTessaroDlg::CloseDatabases() {
    {
        std::lock_guard lock(g_csOrderDb);
        m_dbOrder.Close();
        if (g_pOrderDb == &m_dbOrder) g_pOrderDb = nullptr;
    }
    std::lock_guard lock(g_csSettingsDb);
    m_dbSettings.Close();
    if (g_pSettingsDb == &m_dbSettings) g_pSettingsDb = nullptr;
}

void CTessaroDlg::BeginClose() {
    // From here on nothing new starts and every exchange a screen or the update check started
    // is cut short; the answers that still come are dropped.
    MarkProgramEnding();
    // No database wait outlasts the close either: a file another program holds is given up at
    // once, by the workers that wait for it now and by every statement of the teardown.
    EndDatabaseWaits();
    if (m_startupExchange.joinable()) m_startupExchange.request_stop();
    GetAlertSound().Stop();
    // Dialogs open over the window (the new-order popup, an order's detail, a box, a busy one
    // too) run their own loops inside the window's: they are ended, and the code that resumes
    // after them opens nothing more. The window's loop then returns once every one of them
    // has, and the teardown runs from there (DoModal).
    EndModalDialogs(this);
    EndDialog();
}

void CTessaroDlg::EndWork() {
    BeginTeardown();
    // A delivery request still out may write the order database: every exchange's worker
    // (each ended by the abort) is joined before the databases go.
    JoinExchanges();
    // A history search reads the order database until it is told to end.
    if (m_history) m_history->StopSearch();
    m_orderDlg.StopRead();  // so does a read of today's orders
    // Every worker ends before the locks are taken: a worker that has to finish a pass under
    // one of them could never be joined while this thread holds it.
    StopWorkers();
    if (GetPrintThread().Running()) StopPrintThread();
    FreeContainers();
    CloseDatabases();
}

void CTessaroDlg::OnClose() {
    if (m_closed) return;
    m_closed = true;
    LogPrint('d', "OnClose start");
    BeginClose();
    LogPrint('d', "OnClose end");
}

void CTessaroDlg::OnShutdownSignal(int signal) {
    LogPrint('i', "[CTessaroDlg] %s: closing", ShutdownSignalName(signal));
    if (!m_closed) {
        OnClose();
        return;
    }
    // The close has run already, and the teardown after it may have a box open that no close
    // reaches any more (a hand-over that cannot start the launcher says so, with every worker
    // ended): the signal ends it, and every box the teardown would show after it, so that the
    // teardown goes on and the program ends. The close that ran keeps its exit code.
    RefuseTeardownBoxes();
    EndModalDialogs(this);
}

void CTessaroDlg::OnDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    LogPrint('d', "OnDestroy start");
    // A start-up that ended early comes here without the close.
    if (!ProgramEnding()) MarkProgramEnding();
    EndDatabaseWaits();
    // The state thread goes first: one still running would tell a launcher started by the
    // hand-over to exit at once. A start that ended early never started it.
    if (m_stateThread.joinable()) StopStateThread();
    EndWork();
    if (m_handOver) FinishHandOver();
    m_presence.reset();
    m_shutdownSignals.reset();
    m_splash.hide();
    m_trayIcon.hide();
    hide();
    LogPrint('d', "OnDestroy end");
    LogPrint('i', "Stop all process.");
}

void CTessaroDlg::ZentobaLogout() {
    if (m_logoutCall.joinable()) return;
    m_logoutStartTick = GetClock().TickMs();
    // The request carries a copy of the account: the window goes on, and may end, meanwhile.
    m_logoutCall =
        std::jthread([account = AccountCopy(), done = m_logoutDone](std::stop_token stop) mutable {
            // Cut short at quit once its bound has passed.
            HttpAbortScope abort(stop);
            account.ZentobaLogout();
            done.request_stop();
        });
}

void CTessaroDlg::HandOverToLauncher(int exitCode, std::function<void()> beforeLauncher) {
    if (m_closed) return;
    m_closed = true;
    LogPrint('i', "[CTessaroDlg] handing over to Zentoba Launcher");
    hide();
    m_trayIcon.hide();
    // The hand-over itself follows the teardown, once the window's loop has returned.
    m_handOver = HandOver{exitCode, std::move(beforeLauncher)};
    BeginClose();
}

void CTessaroDlg::FinishHandOver() {
    // Every worker is joined by now. The launcher looks for this window and probes this
    // instance's lock before it signs in: neither may be there any more.
    m_presence.reset();
    m_instance.reset();
    // The hand-over's own write (the automatic sign-in switched off) may wait for its file as
    // the sign-out waits for the platform: the launcher must find it written.
    ResumeDatabaseWaits();
    if (m_handOver->beforeLauncher) m_handOver->beforeLauncher();
    StartLauncher();
    m_exitCode = m_handOver->exitCode;
    m_handOver.reset();
}

bool CTessaroDlg::StartLauncher() {
    const std::string path = GetProgramDirectory() + "/" + kLauncherExecutable;
    int error = 0;
    if (StartProgramDetached(path, {}, GetProgramDirectory(), &error)) return true;
    LogPrintW('e', "[CTessaroDlg] " + path + " could not be started: " + std::strerror(error));
    ShowMessage("Zentoba Launcher를 실행할 수 없습니다.\n" + path + "\n(" + FileErrorText(error) +
                    ")\n프로그램 폴더를 확인한 뒤 Zentoba Launcher를 직접 실행해 주세요.",
                MB_OK | MB_ICONWARNING, kMainWindowTitle);
    return false;
}

#include "ui/tessaro_dlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>

#include "agencies/agency_registration.h"
#include "agencies/saenggakdaero_hand_off.h"
#include "controls/colorref.h"
#include "controls/pending_exchange.h"
#include "controls/res_picture.h"
#include "controls/shutdown_notifier.h"
#include "core/alert_sound.h"
#include "core/file_digest.h"
#include "core/folder_file_text.h"
#include "core/http.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/prompter.h"
#include "core/tagged_text.h"
#include "core/text.h"
#include "db/agency_link_dao.h"
#include "db/app_dao.h"
#include "db/auth_dao.h"
#include "db/dao.h"
#include "db/delivery_dao.h"
#include "db/print_dao.h"
#include "db/settings_read.h"
#include "db/store_dao.h"
#include "db/user_db.h"
#include "db/user_folder.h"
#include "dispatch/delivery_handlers.h"
#include "dispatch/store_mapping.h"
#include "os/presence.h"
#include "os/process.h"
#include "os/program_dir.h"
#include "os/program_files.h"
#include "os/shutdown_signals.h"
#include "os/single_instance.h"
#include "platform/order_change.h"
#include "platform/order_store.h"
#include "platform/settled_order_report.h"
#include "platform/shared_state.h"
#include "platform/store_sync.h"
#include "printing/print_order.h"
#include "printing/print_thread.h"
#include "ui/main_window_services.h"
#include "ui/modal_dialog.h"
#include "ui/order_proc_dlvy_detail_dlg.h"

namespace fs = std::filesystem;

std::recursive_mutex g_csSpare1;
std::recursive_mutex g_csSpare2;
std::recursive_mutex g_csSpare3;
std::recursive_mutex g_csSpare4;
std::recursive_mutex g_csSpare5;

namespace {

constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 660;

// A file the update left for this program: a plain file of ours in the program folder. A link
// or another user's file is never run or copied.
bool IsOwnRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

// What staff are told stands at the installer's path when it is not run, in Korean: what the
// opener finds there when that is no plain file (a link, a FIFO, …), otherwise `plain`.
std::string InstallerShownText(const std::string& path, const std::string& plain) {
    const FolderFile found = LookAtFolderFile(path, Links::Refused);
    return found.kind == FolderFile::Read ? plain : StandsText(found);
}

}  // namespace

std::string FormatClockLabel(const LocalTime& now) {
    static const char* const kWeekdays[] = {"일", "월", "화", "수", "목", "금", "토"};
    const char* weekday = kWeekdays[(now.dayOfWeek % 7 + 7) % 7];
    char text[64];
    std::snprintf(text, sizeof text, "%04d년 %02d월 %02d일 (%s) %02d:%02d", now.year, now.month,
                  now.day, weekday, now.hour, now.minute);
    return text;
}

CTessaroDlg::CTessaroDlg()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      m_orderDlg(this),
      m_tabDlg(this),
      m_subTitle(this),
      m_settingsHost(this),
      m_btnClose(this),
      m_btnMinimize(this),
      m_btnMaximize(this),
      m_titleBand(this),
      m_clock(this),
      m_btnOpen(this),
      m_trayIcon(this),
      m_hub(
          [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                 const std::any& payload) { return Dispatch(message, wParam, lParam, payload); }) {
    // Every line of the run from here on is written at INFO and above.
    SetLogLevel('i');
    // A window of its own: nothing of an earlier one's end holds here (tests build several).
    ResetProgramPhase();
    ResumeDatabaseWaits();
    // Nothing told of the order store yet in this run: its writer, its journal and the order
    // thread tell a failure once, whichever meets it first.
    ResetOrderStoreNotice();
    // Every print of the window's life goes out there; its jobs use the containers below.
    GetPrintThread().Start();
    m_orderDlg.hide();
    m_settingsHost.hide();
    m_titleBand.setObjectName("1008");
    m_btnClose.setObjectName("1009");
    m_btnMinimize.setObjectName("1010");
    m_btnMaximize.setObjectName("1011");
    m_clock.setObjectName("1012");
    m_btnOpen.setObjectName("1014");
    SetUpTrayIcon();
}

CTessaroDlg::~CTessaroDlg() {
    m_shutdownSignals.reset();
    m_presence.reset();
    if (!ProgramEnding()) MarkProgramEnding();
    EndDatabaseWaits();
    JoinExchanges();
    StopWorkers();
    if (GetPrintThread().Running()) StopPrintThread();
    FreeContainers();
    CloseDatabases();
    SetGeocoder(nullptr);
    // The waits of the process are its own again once this window has ended (a later window, or
    // a test's own reads).
    ResumeDatabaseWaits();
}

// ---------------------------------------------------------------------------------------------
// Message queue

void CTessaroDlg::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                       std::any payload) {
    m_hub.Post(message, wParam, lParam, std::move(payload));
}

std::intptr_t CTessaroDlg::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                std::any payload) {
    return m_hub.Send(message, wParam, lParam, std::move(payload));
}

std::intptr_t CTessaroDlg::Dispatch(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                    const std::any& payload) {
    // A message still queued when the window ended (an update check the periodic thread posted
    // just before) finds no databases, lists or workers: it would only reach out to the servers
    // of a program that has stopped.
    if (m_destroyed) {
        LogPrint('d', "[CTessaroDlg] message 0x%X after the end: dropped", message);
        return 0;
    }
    auto order = [&] { return reinterpret_cast<OrderRecord*>(wParam); };
    auto text = [&] { return reinterpret_cast<std::string*>(lParam); };
    switch (message) {
        case WM_INIT_COMPLETE:
            return OnInitComplete();
        case WM_STARTUP_EXCHANGE:
            return OnStartupExchange(wParam, payload);
        case WM_PRINT_ORDER: {
            // Posted by the platform client with a copy of the order; sent by the order
            // detail with the address of its own record, which the handler copies.
            if (const auto* copy = std::any_cast<OrderRecord>(&payload)) return OnPrintOrder(*copy);
            return order() ? OnPrintOrder(*order()) : 0;
        }
        case WM_TRAY_NOTIFY:
            return OnTrayNotify(lParam);
        case WM_SYSCOMMAND:
            OnSysCommand(static_cast<unsigned>(wParam));
            return 0;
        case WM_TAB_CHANGE:
            return OnTabChange(reinterpret_cast<const unsigned char*>(wParam));
        case WM_SETTINGS_CHANGED:
            return OnSettingsChanged();
        case WM_DELIVERY_SUBMIT:
        case WM_DELIVERY_MODIFY:
        case WM_DELIVERY_CANCEL:
        case WM_DELIVERY_FEE_CHECK:
            return OnDeliveryRequest(message, payload);
        // No screen sends these two; the dispatch layer answers them all the same.
        case WM_DELIVERY_STATUS_SEARCH:
            return HandleDeliveryStatusSearch(order(), text());
        case WM_DELIVERY_EXCANCEL:
            return HandleDeliveryExCancel(order());
        case WM_ORDER_REDRAW:
            // A failed store sync is asked again at each of its senders: the order thread after
            // a new-order poll whose orders were written and after a status pass that went
            // through, the order writer beside the window after an insert that changed the
            // database, and the window itself after an order change it applied and after the
            // answer to a delivery submit, modify or cancel.
            AskStoreSyncAgain();
            return OnOrderRedraw();
        case WM_ORDER_ACCEPT:
            return OnOrderChange(payload, "M");
        case WM_ORDER_DELIVER:
            return OnOrderChange(payload, "D");
        case WM_ORDER_COMPLETE:
            return OnOrderChange(payload, "E");
        case WM_ORDER_CANCEL:
            return OnOrderChange(payload, "C");
        case WM_ALARM_STOP:
            return OnAlarmStop(wParam);
        case WM_SETTLED_ORDER_SYNC:
            return OnSettledOrderSync();
        case WM_CERT_KEY_RENEWED:
            return OnCertKeyRenewed(std::any_cast<std::string>(&payload));
        case WM_SHOP_STATUS:
            return OnCheckShopStatus(wParam);
        case WM_CLOCK_TICK:
            return OnClockTick();
        case WM_DEVICE_ERROR:
            return OnDeviceError(std::any_cast<std::string>(&payload));
        case WM_SUSPEND_STATE_THREAD:
            return OnSuspendStateThread();
        case WM_ORDER_POLL_STATE:
            return OnOrderPollState(std::any_cast<OrderPollState>(&payload));
        case WM_ORDER_STORE_STATE:
            return OnOrderStoreState(std::any_cast<OrderStoreState>(&payload));
        case WM_ORDER_JOURNAL_NOTICE:
            return OnOrderJournalNotice(std::any_cast<std::string>(&payload));
        case WM_HANDOFF_NOTICE:
            return OnHandOffNotice();
        case WM_UPDATE_CHECK:
            return OnUpdateCheck();
        case WM_CLOSE:
            OnClose();
            return 0;
        default:
            LogPrint('w', "[CTessaroDlg] message 0x%X has no handler", message);
            return 0;
    }
}

std::int64_t CTessaroDlg::OnPresenceMessage(const PresenceMessage& message) {
    // Runs on the presence listener's thread: hand the request to the window's thread and
    // answer at once, so the listener never waits for the window (which waits for the
    // listener when it stops listening).
    if (message.message == WM_CLOSE) Post(WM_CLOSE);
    return 0;
}

void CTessaroDlg::PostQuitMessage(int exitCode) {
    m_exitCode = exitCode;
    QMetaObject::invokeMethod(
        this, [this] { m_loop.exit(); }, Qt::QueuedConnection);
}

void CTessaroDlg::EndDialog() {
    if (m_loop.isRunning())
        m_loop.exit();
    else
        QMetaObject::invokeMethod(
            this, [this] { m_loop.exit(); }, Qt::QueuedConnection);
}

int CTessaroDlg::DoModal() {
    if (OnInitDialog()) show();
    m_loop.exec();
    OnDestroy();
    return m_exitCode;
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool CTessaroDlg::OnInitDialog() {
    std::string cause;
    bool memory = false;
    // Until the window's loop runs, nothing else reads the shutdown signals: one that comes ends
    // every wait for a held database at once, and the start when its step ends.
    m_startWatch = std::make_unique<ShutdownSignalWatch>([] { EndDatabaseWaits(); });
    try {
        const bool started = StartUp();
        m_startWatch.reset();
        return started;
    } catch (const std::bad_alloc& e) {
        cause = e.what();
        memory = true;
    } catch (const std::exception& e) {
        cause = e.what();
    } catch (...) {
        cause = "an exception of no known type";
    }
    LogPrint('e', "[CTessaroDlg] the start ended on an exception: %s", cause.c_str());
    EndStart({false, kExitCodeStartupEnd,
              memory ? "메모리가 부족하여 Zentoba Plus를 시작하지 못했습니다.\n(" + cause +
                           ")\n다른 프로그램을 닫은 뒤 Zentoba Plus를 다시 시작해 주세요."
                     : "Zentoba Plus를 시작하지 못했습니다.\n(" + cause +
                           ")\n로그 파일에서 원인을 확인한 뒤 Zentoba Plus를 다시 시작해 주세요."},
             MB_OK | MB_ICONERROR);
    m_startWatch.reset();
    return false;
}

bool CTessaroDlg::StartCutShort() {
    const int signal = m_startWatch ? m_startWatch->Signal() : 0;
    if (signal == 0) return false;
    LogPrint('i', "[CTessaroDlg] %s during the start: it ends after the step under way",
             ShutdownSignalName(signal));
    PostQuitMessage(0);
    return true;
}

bool CTessaroDlg::EndStart(const UserFolderCheck& end, unsigned boxType) {
    if (StartCutShort()) return false;
    if (!end.message.empty()) ShowMessage(end.message, boxType, kMainWindowTitle);
    PostQuitMessage(end.exit_code);
    return false;
}

bool CTessaroDlg::StartUp() {
    setWindowIcon(QIcon(LoadResPicture("zentoba_icon.png")));
    LogPrintW('i',
              std::string("Zentoba Plus initializing start... \nVERSION : ") + kProgramVersion);
    setWindowTitle(kMainWindowTitle);
    // From here on the launcher and a second start find this window by its title.
    m_presence = std::make_unique<PresenceServer>(
        kMainWindowTitle, [this](const PresenceMessage& m) { return OnPresenceMessage(m); });

    m_instance = std::make_unique<SingleInstanceLock>(kInstanceLockName);
    std::string lockFailure;
    if (!m_instance->Acquire(&lockFailure) && !lockFailure.empty()) {
        // Nobody else runs: the lock itself could not be had, and the box says where and why.
        LogPrintW('e', "[CTessaroDlg] single-instance lock failed: " + lockFailure);
        return EndStart({false, kExitCodeStartupEnd,
                         "프로그램 실행 상태를 기록할 폴더를 쓸 수 없습니다.\n" + lockFailure +
                             "\n폴더의 권한과 남은 디스크 공간을 확인해 주세요."},
                        MB_OK | MB_ICONERROR);
    }
    if (!m_instance->Held()) {
        LogPrint('i', "Program already running.");
        return EndStart({false, kExitCodeStartupEnd, "이미 프로그램이 실행중입니다."});
    }

    if (StartPendingSetup()) {
        PostQuitMessage(kExitCodeStartupEnd);
        return false;
    }
    if (StartCutShort()) return false;
    // What the start reads of the program folder before anything reads it: a FIFO, a device or
    // a folder in a file's place, or a settings file past its bound, ends the start naming it.
    if (const UserFolderCheck files = LookAtProgramFiles(kMainWindowTitle); !files.go_on)
        return EndStart(files);
    if (StartCutShort()) return false;

    m_splash.Create();

    resize(kWindowWidth, kWindowHeight);

    // Navigation panel: opens on the in-progress orders once the loop runs.
    m_tabDlg.SetSession(&m_session);
    m_tabDlg.SetMainWindow(this, this);
    m_tabDlg.setGeometry(5, 0, 195, 655);
    m_tabDlg.OnInitDialog();
    m_tabDlg.show();
    m_startTabPending = true;
    OpenOnStart(11);

    // Settings container; reading the signed-in account comes first, the pages need it.
    m_settingsHost.setGeometry(200, 120, 795, 535);
    m_settingsHost.Create(*this);
    m_settingsHost.hide();
    // Each step of the start that reads a file another program may hold names itself first, so
    // that a start that waits says in its log where it waits.
    LogPrint('i', "[CTessaroDlg] start: the signed-in account (account.mdb)");
    std::string err;
    UserFolderCheck folder;
    // No row (or no account.mdb) is no signed-in account, which the folder check tells; a read
    // that failed (the file held past the wait, a row not read whole) says nothing of the
    // account and ends the start naming the file.
    if (int rc = SelectAuthDao(m_session, &err); rc != DaoOk) {
        LogPrint('e', "[CTessaroDlg] SelectAuthDao fail. %s", err.c_str());
        if (rc == DaoFailed || rc == DaoRowFailed)
            folder = StartReadFailed(ProgramDatabasePath("account.mdb"), err);
    }
    GetMainWindowServices().SetSettingsSession(m_session);

    if (StartCutShort()) return false;
    if (folder.go_on) folder = CheckUserFolder(m_session.user_key, m_strConfigVersion);
    if (!folder.go_on) return EndStart(folder);
    if (StartCutShort()) return false;

    LogPrint('i', "[CTessaroDlg] start: the stores, printers and open orders (QVST.mdb, QV.mdb)");
    UserDb userDb(m_session.user_key);
    userDb.DeleteLockFiles();
    userDb.OpenQv(m_dbOrder);
    userDb.OpenQvst(m_dbSettings);
    g_pOrderDb = &m_dbOrder;
    g_pSettingsDb = &m_dbSettings;

    GetMainWindowServices().SetSettingsLists(
        {&m_session, &m_listCompany, &m_listApp, &m_listDelivery, &m_mapPrinter});
    m_orderDlg.setGeometry(200, 120, 795, 535);
    m_orderDlg.SetSession(&m_session);
    m_orderDlg.SetAgencyMap(&m_mapAgency);
    g_pAgencyMap = &m_mapAgency;
    // The start goes on only from what the stores hold: a read that failed is no empty list of
    // stores, printers or open orders. Nothing is shown, rung, printed, taken from the order
    // journal or written from such a read; staff are told and the next start reads again.
    if (const UserFolderCheck read = ReadStartLists(); !read.go_on) return EndStart(read);
    if (StartCutShort()) return false;
    GetMainWindowServices().RefreshSettingsPages();

    // What a close or a crash left QV.mdb without comes back: the orders it never stored as they
    // were, the stored ones with what the journal has further along. The writer beside the
    // window stores them, the order thread before its first fetch.
    LogPrint('i', "[CTessaroDlg] start: the order journal");
    const bool journalTook =
        TakeJournalOrders(OrderJournalPath(m_session.user_key), m_mapOrder, &m_journalNotice) > 0;
    if (StartCutShort()) return false;
    if (journalTook) m_orderDlg.RedrawProcDlvyList();
    NoteUnsureHandOffs();
    // Before the status refresh: an order that becomes accepted there is printed by it. They
    // are printed after the first paint.
    PrintUnfinishedOrders();
    m_orderDlg.SetTodayOrderMap(&m_mapTodayOrder);
    m_orderDlg.SetAppList(&m_listApp);
    g_pAppList = &m_listApp;

    m_subTitle.setGeometry(200, 61, 795, 59);
    m_subTitle.show();

    SetUpTitleBar();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    AddTrayIcon();

    RepositionControls();
    update();

    // Everything the workers and the platform client use is in place: publish it.
    g_pCompanyList = &m_listCompany;
    g_pDeliveryList = &m_listDelivery;
    g_hMainWnd = this;
    InitZentobaClient(m_session);
    // The writes the screens ask for (the seen flag, a first look, an order change) run beside
    // the window from now on, with the account and the window their passes use (a pass writes
    // with the account and asks the window for its redraw): the orders the journal brought
    // first.
    StartOrderWriter();
    if (journalTook) RequestOrderWrite();
    // The store sync below geocodes the stores' addresses; deliveries go to the agencies.
    SetGeocoder(&m_geocoder);
    RegisterBuiltAgencyClients();
    SetSaenggakdaeroSerialHandOff(SaenggakdaeroSerialHandOff);

    // The store sync and the store state read wait for the platform: they run on a worker
    // while the window shows what the databases hold (the stores of the last sync, the store
    // state unknown), and what depends on them follows their answers (OnStartupExchange).
    StartStoreSync();

    // The open orders' status pass is one exchange per open order: it is not run here, on the
    // window's thread, but by the order thread, whose first pass runs it at once, writes what it
    // changed, frees the orders it finds finished and has the lists redrawn. Nothing has changed
    // the orders since the list was filled, so nothing is written here: the window never writes
    // QV.mdb. The tab change posted above leaves the list as it is: no redraw here.

    // WM_INIT_COMPLETE follows the window's first paint (OnFirstPaint), the workers the
    // store sync (FinishStartup).
    m_updateInfo.CERT_KEY = m_session.cert_key;

    // The read of the open orders and the settings left much of what it allocated free.
    ReleaseFreeMemory();
    setWindowTitle(kMainWindowTitle);
    m_clock.clear();
    setFocus();
    // Only a window that is all there can be shut down in order: from here on the window's loop
    // reads the signals, and one that came during the start's last steps closes the window once
    // that loop runs, as a later one would.
    const int cameLate = m_startWatch->Stop();
    m_shutdownSignals =
        std::make_unique<ShutdownSignalNotifier>([this](int signal) { OnShutdownSignal(signal); });
    if (cameLate != 0)
        QMetaObject::invokeMethod(
            this, [this, cameLate] { OnShutdownSignal(cameLate); }, Qt::QueuedConnection);
    return true;
}

std::string CTessaroDlg::LoadSettingsLists() {
    const CZentoba& session = m_session;
    // The lists after a failed one are not read: they would wait for the same file.
    std::string failed =
        ReadSettingsList("[CManageCompanyDlg::LoadDatabase]", m_listCompany, g_csCompanyList,
                         [&](CompanyList& list, std::string* err) {
                             return SelectStoreCompDao(session, list, err);
                         });
    if (failed.empty())
        failed = ReadSettingsList(
            "[CManageAppDlg::LoadDatabase]", m_listApp, g_csAppList,
            [&](AppList& list, std::string* err) { return SelectAppDao(session, list, err); });
    if (failed.empty())
        failed =
            ReadSettingsList("[CManageDeliveryDlg::LoadDatabase]", m_listDelivery, g_csDeliveryList,
                             [&](DeliveryAgencyList& list, std::string* err) {
                                 return SelectDeliveryDao(session, list, err);
                             });
    if (!failed.empty()) return failed;
    // No printer yet is what start-up looks for (no rows); a failed read is not "no printer".
    failed = ReadSettingsList(
        "[CManagePrinterDlg::LoadDatabase]", m_mapPrinter, g_csPrinterMap,
        [&](PrinterMap& map, std::string* err) { return SelectPrintInfoDao(session, map, err); });
    if (failed.empty()) {
        std::lock_guard lock(g_csPrinterMap);
        m_settingsHost.SetNoPrinters(m_mapPrinter.empty());
    }
    return failed;
}

std::string CTessaroDlg::LoadAgencyMap() {
    return ReadSettingsList("[CTessaroDlg::SelectCompDlvyDao]", m_mapAgency, g_csAgencyMap,
                            [this](AgencyMap& map, std::string* err) {
                                return SelectCompDlvyDao(m_session, map, err);
                            });
}

UserFolderCheck CTessaroDlg::ReadStartLists() {
    // A test takes a database here, after the start-up check.
    RunStartReadProbe();
    const std::string folder = UserFolderPath(m_session.user_key);
    std::string failed = LoadSettingsLists();
    if (failed.empty()) failed = LoadAgencyMap();
    if (!failed.empty()) return StartReadFailed(folder + "/QVST.mdb", failed);
    if (!m_orderDlg.SetOrderMap(&m_mapOrder, &failed))
        return StartReadFailed(folder + "/QV.mdb", failed);
    return {};
}

CZentoba CTessaroDlg::AccountCopy() const {
    // The workers copy the account under the open-order lock, under which it is renewed.
    std::lock_guard lock(g_csOrderMap);
    return m_session;
}

void CTessaroDlg::StartStoreSync() {
    bool noStores;
    {
        std::lock_guard lock(g_csCompanyList);
        noStores = m_listCompany.empty();
    }
    // Without a store yet, the stores fetched are given their default printers.
    StartStartupExchange(noStores ? StartupExchange::StoresForPrinters : StartupExchange::Stores);
}

void CTessaroDlg::AskStoreSyncAgain() {
    // One exchange at a time: the join below waits for the previous one's worker.
    if (!m_storeSyncDue || m_startupExchangeBusy || !m_workersStarted) return;
    m_storeSyncDue = false;
    LogPrint('i', "[CTessaroDlg] the store sync is asked again");
    StartStoreSync();
}

void CTessaroDlg::StartStartupExchange(StartupExchange step) {
    // Nothing follows an end that came while the platform was waited for.
    if (m_closed) return;
    // The previous step's worker posted its answer and is ending.
    if (m_startupExchange.joinable()) m_startupExchange.join();
    m_startupExchangeBusy = true;
    m_startupExchange = std::jthread([this, step, account = AccountCopy()](std::stop_token stop) {
        // A close while the platform is waited for cuts the exchange short.
        HttpAbortScope abort(stop);
        std::any answer;
        if (step == StartupExchange::StoreState)
            answer = FetchZentobaStoreState(account);
        else
            answer = std::make_shared<ZentobaStores>(FetchZentobaStores(account));
        if (!stop.stop_requested())
            Post(WM_STARTUP_EXCHANGE, static_cast<std::uintptr_t>(step), 0, std::move(answer));
    });
}

std::intptr_t CTessaroDlg::OnStartupExchange(std::uintptr_t step, const std::any& answer) {
    m_startupExchangeBusy = false;
    if (m_closed) return 0;
    MainWindowServices& services = GetMainWindowServices();
    auto noPrinters = [this] {
        std::lock_guard lock(g_csPrinterMap);
        return m_mapPrinter.empty();
    };
    // A failed sync leaves the stores as they were and is asked again at the next
    // WM_ORDER_REDRAW, whoever sends it (AskStoreSyncAgain): start-up goes on meanwhile, a sync
    // asked again ends there.
    auto goesOn = [this](bool succeeded) {
        m_storeSyncDue = !succeeded;
        if (!succeeded)
            LogPrint('w', "[CTessaroDlg] store sync failed: asked again after the next order poll");
        return succeeded || !m_storesSynced;
    };
    switch (static_cast<StartupExchange>(step)) {
        case StartupExchange::Stores: {
            const auto* fetched = std::any_cast<std::shared_ptr<ZentobaStores>>(&answer);
            if (!fetched || !*fetched) return 0;
            // Only stores from the platform carry their origin texts: those loaded from the
            // settings database have none, and copying them would empty every printer's.
            const bool applied = ApplyZentobaStores(AccountCopy(), **fetched) == 0;
            if (applied) services.SyncStoreNames(m_listCompany);
            OnSettingsChanged();
            if (!goesOn(applied)) return 0;
            // Still no printer: the stores are fetched again and given their defaults.
            StartStartupExchange(noPrinters() ? StartupExchange::StoresForPrinters
                                              : StartupExchange::StoreState);
            return 0;
        }
        case StartupExchange::StoresForPrinters: {
            const auto* fetched = std::any_cast<std::shared_ptr<ZentobaStores>>(&answer);
            if (!fetched || !*fetched) return 0;
            const bool applied = ApplyZentobaStores(AccountCopy(), **fetched) == 0;
            // Once per start: the printer page's notice about the new printers comes once.
            services.CreateDefaultPrinterSettings(m_listCompany);
            OnSettingsChanged();
            // Asked again, the sync leaves staff on the page they are on.
            if (!m_storesSynced) OpenOnStart(34);
            if (!goesOn(applied)) return 0;
            StartStartupExchange(StartupExchange::StoreState);
            return 0;
        }
        case StartupExchange::StoreState: {
            const auto* fetched = std::any_cast<ZentobaStoreStates>(&answer);
            if (!fetched) return 0;
            LoadShopState(*fetched);
            m_storesSynced = true;
            FinishStartup();
            return 0;
        }
    }
    return 0;
}

void CTessaroDlg::FinishStartup() {
    // The launcher is told that the program is up (after the first paint) before the workers
    // start, and those need the stores of the sync.
    if (m_closed || !m_firstPaintDone || !m_storesSynced || m_workersStarted) return;
    m_workersStarted = true;
    // The start's report run was asked for at the first paint, before this. The maker's server
    // hears it whole: the status thread's first store-mapping search and the periodic check's
    // first update check and report request wait for it, and for the order thread's first
    // status pass, whose finished orders that report request then reports at once instead of
    // twelve hours later. The deliveries and the store state are asked about meanwhile.
    const auto startReportPending = [this] { return StartReportPending(); };
    MainWindowServices& services = GetMainWindowServices();
    services.SetStatusThreadFirstPassHold(startReportPending);
    m_statusThreadStarted = services.StatusThreadStart() == 0;
    m_orderThread.OrderThreadStart();
    m_checkThread.SetTarget(this);
    m_checkThread.SetStoreStateReader([this] { return m_session.GetZentobaStoreState(); });
    m_checkThread.SetFirstPassHold(startReportPending);
    m_checkThread.CheckThreadStart();
    StartStateThread();
    LogPrint('i', "Zentoba Plus initializing complete...");
}

void CTessaroDlg::OnFirstPaint() {
    if (m_closed || m_firstPaintDone) return;
    Send(WM_INIT_COMPLETE);
    m_firstPaintDone = true;
    // The start's report of finished orders reads the order database and talks to the
    // platform server: it runs beside the window, and after its first paint, whose read of
    // the open orders it would otherwise hold up.
    Send(WM_SETTLED_ORDER_SYNC);
    QueueUnfinishedPrints();
    if (!m_journalNotice.empty()) Post(WM_ORDER_JOURNAL_NOTICE, 0, 0, std::move(m_journalNotice));
    m_journalNotice.clear();
    if (!m_unsureHandOffs.empty()) Post(WM_HANDOFF_NOTICE);
    FinishStartup();
}

int CTessaroDlg::StartPendingSetup() {
    const std::string path = GetProgramDirectory() + "/" + kPendingSetupName;
    LogPrint('i', "CheckUpdate 2...");
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return 0;
    // Asked to end meanwhile: the start ends after this step, and shows nothing more.
    const auto ending = [this] { return m_startWatch && m_startWatch->Signal() != 0; };
    // An installer that cannot run must not end the program: it would end at every start
    // until someone removed the file. It is shown (`shown`: the reason in Korean, as staff read
    // it; the log keeps the system's words), and start-up goes on.
    auto notStarted = [&](const std::string& reason, const std::string& shown) {
        LogPrintW('e', "[CTessaroDlg] " + path + " could not be started: " + reason);
        if (ending()) return 0;
        ShowMessage("업데이트 설치 파일을 실행할 수 없습니다.\n" + path + "\n(" + shown +
                        ")\n이 파일을 지우거나 Zentoba Launcher에서 다시 업데이트해 주세요.",
                    MB_OK | MB_ICONWARNING, kMainWindowTitle);
        return 0;
    };
    if (!IsOwnRegularFile(path))
        return notStarted("not a plain file of this user",
                          InstallerShownText(path, "다른 사용자의 파일입니다"));
    // Only a program of this machine is started, as the launcher installs only such a one.
    if (std::string why; !IsNativeExecutable(path, &why))
        return notStarted(
            why, InstallerShownText(path, "이 컴퓨터에서 실행할 수 있는 프로그램이 아닙니다"));
    // Nothing checks what the update server sent: what is started is on record. No installer
    // the launcher wrote is larger than what it may write, so a larger one is not read, and the
    // digest of one within the bound ends when the program is asked to end.
    const std::uint64_t bound = MaxUpdateFileBytes();
    long long size = 0;
    std::string digest, why;
    const int digested = FileSha256(path, size, digest, &why, bound, ending);
    if (digested == kDigestTooLarge)
        return notStarted(why + " ([launcher] max_update_pages)",
                          "파일이 너무 큽니다: " + FileSizeText(static_cast<std::uint64_t>(size)) +
                              ", 한도 " + FileSizeText(bound));
    if (digested != 0 && digested != kDigestStopped)
        return notStarted(why, InstallerShownText(path, "파일을 읽을 수 없습니다: " + why));
    // Asked to end during the digest or right after it: nothing is started.
    if (ending()) {
        LogPrint('i', "[CTessaroDlg] %s not started: the program ends", kPendingSetupName);
        return 0;
    }
    LogPrint('i', "[CTessaroDlg] %s: %lld bytes, SHA-256 %s", kPendingSetupName, size,
             digest.c_str());
    if (FindPresenceWindow(kLauncherWindowTitle))
        PostPresenceMessage(kLauncherWindowTitle, {WM_LAUNCHER_EXIT, 1, 0});
    int error = 0;
    if (!StartProgramDetached(path, {}, GetProgramDirectory(), &error))
        return notStarted(std::strerror(error), FileErrorText(error));
    LogPrint('i', "Zentoba Plus Update Start...");
    LogPrint('i', "Zentoba Plus initializing end...");
    return 1;
}

void CTessaroDlg::ReplaceLauncher() {
    const std::string target = GetProgramDirectory() + "/" + kLauncherExecutable;
    const std::string replacement = target + kPendingSuffix;
    if (!IsOwnRegularFile(replacement)) return;
    // A replacement that cannot run here would leave nothing to sign in with: the installed
    // launcher stays, and the replacement waits for the next update to bring a good one.
    if (std::string why; !IsNativeExecutable(replacement, &why)) {
        LogPrint('e', "[CTessaroDlg] launcher swap refused: %s%s is %s", kLauncherExecutable,
                 kPendingSuffix, why.c_str());
        ShowMessage(RefusedProgramText(kLauncherUpdateName), MB_OK | MB_ICONWARNING,
                    kMainWindowTitle);
        return;
    }
    // The launcher is given one to five seconds to end: they pass beside the window, which
    // is up by now. An end of the program cuts them short and the swap is made at once.
    if (m_launcherSwap.joinable()) return;
    m_launcherSwap = std::jthread([target, replacement](std::stop_token stop) {
        for (int i = 0; i < 5; ++i) {
            if (!FindPresenceWindow(kLauncherWindowTitle)) {
                GetClock().SleepFor(std::chrono::milliseconds(1000), stop);
                break;
            }
            PostPresenceMessage(kLauncherWindowTitle, {WM_LAUNCHER_EXIT, 1, 0});
            if (!GetClock().SleepFor(std::chrono::milliseconds(1000), stop)) break;
        }
        // One rename puts the new launcher in place whole; it must stay startable.
        std::error_code ec;
        fs::rename(replacement, target, ec);
        if (ec) {
            LogPrint('e', "[CTessaroDlg] launcher swap failed: %s", ec.message().c_str());
            return;
        }
        fs::permissions(target,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                        ec);
    });
}

// ---------------------------------------------------------------------------------------------
// Handlers

std::intptr_t CTessaroDlg::OnInitComplete() {
    m_splash.hide();
    if (FindPresenceWindow(kLauncherWindowTitle)) {
        std::int64_t result = 0;
        SendPresenceMessage(kLauncherWindowTitle, {WM_LAUNCHER_EXIT, 1, 0}, &result);
    }
    ReplaceLauncher();
    return 0;
}

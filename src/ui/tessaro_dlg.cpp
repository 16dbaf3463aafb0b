#include "ui/tessaro_dlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "agencies/agency_registration.h"
#include "controls/colorref.h"
#include "controls/font.h"
#include "controls/gui_thread_call.h"
#include "controls/shutdown_notifier.h"
#include "core/alert_sound.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/prompter.h"
#include "core/tagged_text.h"
#include "db/agency_link_dao.h"
#include "db/app_dao.h"
#include "db/auth_dao.h"
#include "db/dao.h"
#include "db/delivery_dao.h"
#include "db/order_dao.h"
#include "db/print_dao.h"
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
#include "platform/settled_order_report.h"
#include "platform/shared_state.h"
#include "printing/print_order.h"
#include "ui/main_window_services.h"
#include "ui/order_change_text.h"

namespace fs = std::filesystem;

std::recursive_mutex g_csSpare1;
std::recursive_mutex g_csSpare2;
std::recursive_mutex g_csSpare3;
std::recursive_mutex g_csSpare4;
std::recursive_mutex g_csSpare5;

namespace {

constexpr COLORREF kFrameColor = 0x1A1A1A;
constexpr COLORREF kPanelColor = 0x333333;
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 660;

// Time the launcher's window has gone unanswered; kept across restarts of the state thread,
// so a launcher window that opened while it was stopped is answered at once.
std::atomic<std::uint32_t> g_launcherElapsed{0};

// A file the update left for this program: a plain file of ours in the program folder. A link
// or another user's file is never run or copied.
bool IsOwnRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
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

CTessaroDlg::CTessaroDlg()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      m_orderDlg(this),
      m_navPanel(this),
      m_subTitle(this),
      m_history(this),
      m_btnClose(this),
      m_btnMinimize(this),
      m_btnMaximize(this),
      m_titleBand(this),
      m_clock(this),
      m_btnOpen(this),
      m_hub(
          [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                 const std::any& payload) { return Dispatch(message, wParam, lParam, payload); }) {
    // Every line of the run from here on is written at INFO and above.
    SetLogLevel('i');
    ResumeGuiThreadCalls();
    m_orderDlg.hide();
    m_history.hide();
    m_navPanel.setObjectName("CTabDlg");
    m_history.setObjectName("COrderDetailDlg");
    m_subTitle.setObjectName("SubTitleDlg");
}

CTessaroDlg::~CTessaroDlg() {
    m_shutdownSignals.reset();
    m_presence.reset();
    StopWorkers();
    CancelGuiThreadCalls();
    FreeContainers();
    CloseDatabases();
    SetGeocoder(nullptr);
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
    auto order = [&] { return reinterpret_cast<OrderRecord*>(wParam); };
    auto text = [&] { return reinterpret_cast<std::string*>(lParam); };
    switch (message) {
        case WM_INIT_COMPLETE:
            return OnInitComplete();
        case WM_PRINT_ORDER: {
            // Posted by the platform client with a copy of the order; sent by the order
            // detail with the address of its own record.
            if (const auto* copy = std::any_cast<OrderRecord>(&payload)) {
                OrderRecord held = *copy;
                return OnPrintOrder(held);
            }
            return order() ? OnPrintOrder(*order()) : 0;
        }
        case WM_TRAY_NOTIFY:
            return OnTrayNotify();
        case WM_TAB_CHANGE:
            return OnTabChange(reinterpret_cast<const unsigned char*>(wParam));
        case WM_SETTINGS_CHANGED:
            return OnSettingsChanged();
        case WM_DELIVERY_SUBMIT:
            return OnDeliverySubmit(order(), text());
        case WM_DELIVERY_MODIFY:
            return OnDeliveryModify(order(), text());
        case WM_DELIVERY_CANCEL:
            return OnDeliveryCancel(order(), text());
        // No screen sends these two; the dispatch layer answers them all the same.
        case WM_DELIVERY_STATUS_SEARCH:
            return HandleDeliveryStatusSearch(order(), text());
        case WM_DELIVERY_EXCANCEL:
            return HandleDeliveryExCancel(order());
        case WM_DELIVERY_FEE_CHECK:
            return OnDeliveryFeeCheck(reinterpret_cast<const std::string*>(wParam), text());
        case WM_ORDER_REDRAW:
            return OnOrderRedraw();
        case WM_ORDER_ACCEPT:
            return OnOrderAccept(order(), text());
        case WM_ORDER_DELIVER:
            return OnOrderDeliver(order(), text());
        case WM_ORDER_COMPLETE:
            return OnOrderComplete(order(), text());
        case WM_ORDER_CANCEL:
            return OnOrderCancel(order(), text());
        case WM_ALARM_STOP:
            return OnAlarmStop();
        case WM_SETTLED_ORDER_SYNC:
            return OnSettledOrderSync();
        case WM_SHOP_STATUS:
            return OnCheckShopStatus(wParam);
        case WM_CLOCK_TICK:
            return OnClockTick();
        case WM_DEVICE_ERROR:
            return OnDeviceError(std::any_cast<std::string>(&payload));
        case WM_SUSPEND_STATE_THREAD:
            return OnSuspendStateThread();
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
    LogPrintW('i',
              std::string("Zentoba Plus initializing start... \nVERSION : ") + kProgramVersion);
    setWindowTitle(kMainWindowTitle);
    // From here on the launcher and a second start find this window by its title.
    m_presence = std::make_unique<PresenceServer>(
        kMainWindowTitle, [this](const PresenceMessage& m) { return OnPresenceMessage(m); });

    m_instance = std::make_unique<SingleInstanceLock>(kInstanceLockName);
    if (!m_instance->Acquire()) {
        ShowMessage("이미 프로그램이 실행중입니다.", MB_OK, kMainWindowTitle);
        LogPrint('i', "Program already running.");
        PostQuitMessage(kExitCodeStartupEnd);
        return false;
    }

    if (StartPendingSetup()) {
        PostQuitMessage(kExitCodeStartupEnd);
        return false;
    }

    m_splash.Create();

    resize(kWindowWidth, kWindowHeight);

    // Navigation panel: opens on the in-progress orders once the loop runs.
    m_navPanel.setGeometry(5, 0, 195, 655);
    m_navPanel.show();
    m_navCode = 11;
    Post(WM_TAB_CHANGE, reinterpret_cast<std::uintptr_t>(&m_navCode));

    // Settings container; reading the signed-in account comes first, the pages need it.
    m_settings = GetMainWindowServices().CreateSettingsContainer(this);
    if (m_settings) {
        m_settings->setGeometry(200, 120, 795, 535);
        m_settings->hide();
    }
    std::string err;
    if (SelectAuthDao(m_session, &err) != DaoOk)
        LogPrint('e', "[CTessaroDlg] SelectAuthDao fail. %s", err.c_str());
    GetMainWindowServices().SetSettingsSession(m_session);

    UserFolderCheck folder = CheckUserFolder(m_session.user_key, m_strConfigVersion);
    if (!folder.go_on) {
        if (!folder.message.empty()) ShowMessage(folder.message, MB_OK, kMainWindowTitle);
        PostQuitMessage(folder.exit_code);
        return false;
    }

    UserDb userDb(m_session.user_key);
    userDb.DeleteLockFiles();
    userDb.OpenQv(m_dbOrder);
    userDb.OpenQvst(m_dbSettings);
    g_pOrderDb = &m_dbOrder;
    g_pSettingsDb = &m_dbSettings;

    Send(WM_SETTLED_ORDER_SYNC);

    GetMainWindowServices().SetSettingsLists(
        {&m_session, &m_listCompany, &m_listApp, &m_listDelivery, &m_mapPrinter});
    LoadSettingsLists();
    GetMainWindowServices().RefreshSettingsPages();

    m_orderDlg.setGeometry(200, 120, 795, 535);
    m_orderDlg.SetSession(&m_session);

    m_orderDlg.SetAgencyMap(&m_mapAgency);
    g_pAgencyMap = &m_mapAgency;
    {
        std::lock_guard lock(g_csAgencyMap);
        err.clear();
        if (SelectCompDlvyDao(m_session, m_mapAgency, &err) != DaoOk)
            LogPrint('e', "%s", err.c_str());
    }

    m_orderDlg.SetOrderMap(&m_mapOrder);
    m_orderDlg.SetTodayOrderMap(&m_mapTodayOrder);
    m_orderDlg.SetAppList(&m_listApp);
    g_pAppList = &m_listApp;

    m_history.setGeometry(200, 120, 795, 535);

    m_subTitle.setGeometry(200, 61, 795, 59);
    m_subTitle.show();

    SetUpTitleBar();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    RepositionControls();
    update();

    // Everything the workers and the platform client use is in place: publish it.
    g_pCompanyList = &m_listCompany;
    g_pDeliveryList = &m_listDelivery;
    g_hMainWnd = this;
    InitZentobaClient(m_session);
    // The store sync below geocodes the stores' addresses; deliveries go to the agencies.
    SetGeocoder(&m_geocoder);
    RegisterBuiltAgencyClients();

    RefreshStoresAndPrinters();

    LoadShopState();

    m_session.GetZentobaOrdersStatus();
    {
        std::lock_guard lock(g_csOrderMap);
        err.clear();
        COrderDao::UpdateOrders(m_session, m_mapOrder, nullptr, &err);
    }
    OnOrderRedraw();

    Send(WM_INIT_COMPLETE);

    m_updateInfo.CERT_KEY = m_session.cert_key;

    m_statusThreadStarted = GetMainWindowServices().StatusThreadStart() == 0;
    m_orderThread.OrderThreadStart();
    m_checkThread.SetTarget(this);
    m_checkThread.SetStoreStateReader([this] { return m_session.GetZentobaStoreState(); });
    m_checkThread.CheckThreadStart();
    StartStateThread();

    LogPrint('i', "Zentoba Plus initializing complete...");
    setWindowTitle(kMainWindowTitle);
    m_clock.clear();
    setFocus();
    // Only a window that is all there can be shut down in order; a signal that came during
    // start-up waits in its pipe until now.
    m_shutdownSignals =
        std::make_unique<ShutdownSignalNotifier>([this](int signal) { OnShutdownSignal(signal); });
    return true;
}

void CTessaroDlg::LoadSettingsLists() {
    std::string err;
    {
        std::lock_guard lock(g_csCompanyList);
        m_listCompany.clear();
        if (int rc = SelectStoreCompDao(m_session, m_listCompany, &err); rc != DaoOk)
            LogPrint('e', "[CManageCompanyDlg::LoadDatabase] LoadDatabase fail.[%d] :%s", rc,
                     err.c_str());
    }
    {
        std::lock_guard lock(g_csAppList);
        m_listApp.clear();
        if (int rc = SelectAppDao(m_session, m_listApp, &err); rc != DaoOk)
            LogPrint('e', "[CManageAppDlg::LoadDatabase] LoadDatabase fail.[%d] :%s", rc,
                     err.c_str());
    }
    {
        std::lock_guard lock(g_csDeliveryList);
        m_listDelivery.clear();
        if (int rc = SelectDeliveryDao(m_session, m_listDelivery, &err); rc != DaoOk)
            LogPrint('e', "[CManageDeliveryDlg::LoadDatabase] LoadDatabase fail.[%d] :%s", rc,
                     err.c_str());
    }
    {
        std::lock_guard lock(g_csPrinterMap);
        m_mapPrinter.clear();
        // No printer yet is what start-up looks for; it is not a failure.
        if (int rc = SelectPrintInfoDao(m_session, m_mapPrinter, &err);
            rc != DaoOk && rc != DaoEmpty)
            LogPrint('e', "[CManagePrinterDlg::LoadDatabase] LoadDatabase fail.[%d] :%s", rc,
                     err.c_str());
    }
}

void CTessaroDlg::RefreshStoresAndPrinters() {
    MainWindowServices& services = GetMainWindowServices();
    auto createDefaults = [&] {
        m_session.GetZentobaStores();
        services.CreateDefaultPrinterSettings(m_listCompany);
        OnSettingsChanged();
        // The printer page opens once the loop runs.
        m_navCode = 34;
        Post(WM_TAB_CHANGE, reinterpret_cast<std::uintptr_t>(&m_navCode));
    };
    bool noStores;
    {
        std::lock_guard lock(g_csCompanyList);
        noStores = m_listCompany.empty();
    }
    if (!noStores) {
        m_session.GetZentobaStores();
        services.SyncStoreNames(m_listCompany);
        OnSettingsChanged();
    } else {
        createDefaults();
    }
    bool noPrinters;
    {
        std::lock_guard lock(g_csPrinterMap);
        noPrinters = m_mapPrinter.empty();
    }
    if (noPrinters) createDefaults();
}

int CTessaroDlg::StartPendingSetup() {
    const std::string path = GetProgramDirectory() + "/" + kPendingSetupName;
    LogPrint('i', "CheckUpdate 2...");
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return 0;
    // An installer that cannot run must not end the program: it would end at every start
    // until someone removed the file. It is shown, and start-up goes on.
    auto notStarted = [&](const std::string& reason) {
        LogPrintW('e', "[CTessaroDlg] " + path + " could not be started: " + reason);
        ShowMessage("업데이트 설치 파일을 실행할 수 없습니다.\n" + path + "\n(" + reason +
                        ")\n이 파일을 지우거나 Zentoba Launcher에서 다시 업데이트해 주세요.",
                    MB_OK | MB_ICONWARNING, kMainWindowTitle);
        return 0;
    };
    if (!IsOwnRegularFile(path)) return notStarted("not a plain file of this user");
    if (FindPresenceWindow(kLauncherWindowTitle))
        PostPresenceMessage(kLauncherWindowTitle, {WM_LAUNCHER_EXIT, 1, 0});
    int error = 0;
    if (!StartProgramDetached(path, {}, GetProgramDirectory(), &error))
        return notStarted(std::strerror(error));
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
    for (int i = 0; i < 5; ++i) {
        if (!FindPresenceWindow(kLauncherWindowTitle)) {
            GetClock().SleepFor(std::chrono::milliseconds(1000), {});
            break;
        }
        PostPresenceMessage(kLauncherWindowTitle, {WM_LAUNCHER_EXIT, 1, 0});
        GetClock().SleepFor(std::chrono::milliseconds(1000), {});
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

std::intptr_t CTessaroDlg::OnPrintOrder(OrderRecord& order) {
    PrintOrderOnStorePrinters(
        order, m_mapPrinter, g_csPrinterMap, m_listCompany, g_csCompanyList, *this,
        [](OrderRecord& o, const CompanyRecord& store, const PrinterRecord& printer,
           std::string* errorText) {
            return GetMainWindowServices().PrintOrderSerial(o, store, printer, errorText);
        });
    return 0;
}

std::intptr_t CTessaroDlg::OnTabChange(const unsigned char* codePointer) {
    if (!codePointer) return 0;
    const int code = *codePointer;
    LogPrint('d', "tab change start.");
    switch (code / 10) {
        case 1:
            LogPrint('d', "tab change case1 start.");
            ShowView(&m_orderDlg, true);
            ShowView(m_settings, false);
            ShowView(&m_history, false);
            m_orderDlg.ChangeTab(code % 10);
            LogPrint('d', "tab change case1 end.");
            break;
        case 2:
            LogPrint('d', "tab change case2 start.");
            ShowView(&m_orderDlg, false);
            ShowView(m_settings, false);
            ShowView(&m_history, true);
            LogMissingPart("the sales history");
            LogPrint('d', "tab change case2 end.");
            break;
        case 3:
            LogPrint('d', "tab change case3 start.");
            ShowView(m_settings, true);
            ShowView(&m_orderDlg, false);
            ShowView(&m_history, false);
            GetMainWindowServices().ChangeSettingsTab(code % 10);
            LogPrint('d', "tab change case3 end.");
            break;
        default:
            break;
    }
    std::string title = SectionTitle(code, code == 12 ? m_orderDlg.CompletedSummary() : "");
    if (!title.empty()) m_subTitle.setText(QString::fromStdString(title));
    if (code == 10 || code == 11) OnOrderRedraw();
    update();
    LogPrint('d', "tab change end.");
    return 0;
}

std::intptr_t CTessaroDlg::OnSettingsChanged() {
    {
        std::lock_guard lock(g_csAgencyMap);
        m_mapAgency.clear();
        std::string err;
        SelectCompDlvyDao(m_session, m_mapAgency, &err);
    }
    LoadSettingsLists();
    GetMainWindowServices().RefreshSettingsPages();
    return 0;
}

// The delivery requests wait for an agency: they run beside the window's thread, which keeps
// painting and ticking meanwhile (the asking dialog takes no input until the answer is in).
// The order is the asking screen's working copy, which nothing else touches in the meantime;
// the dispatcher changes it under g_csOrderMap.
std::intptr_t CTessaroDlg::OnDeliverySubmit(OrderRecord* order, std::string* text) {
    if (!order || !text) return -1;
    return RunBesideGuiThread([order, text] {
        std::string reply;
        int result = GetMainWindowServices().DeliverySubmit(*order, reply, *text);
        *text = reply;
        return result;
    });
}

std::intptr_t CTessaroDlg::OnDeliveryModify(OrderRecord* order, std::string* text) {
    if (!order || !text) return -1;
    return RunBesideGuiThread([order, text] {
        std::string reply;
        int result = GetMainWindowServices().DeliveryModify(*order, reply, *text);
        *text = reply;
        return result;
    });
}

std::intptr_t CTessaroDlg::OnDeliveryCancel(OrderRecord* order, std::string* text) {
    if (!order || !text) return -1;
    return RunBesideGuiThread([order, text] {
        std::string reply;
        int result = GetMainWindowServices().DeliveryCancel(*order, reply, *text);
        *text = reply;
        return result;
    });
}

std::intptr_t CTessaroDlg::OnDeliveryFeeCheck(const std::string* request, std::string* reply) {
    if (!request || !reply) return -1;
    return RunBesideGuiThread(
        [request, reply] { return GetMainWindowServices().DeliveryFeeCheck(*reply, *request); });
}

std::intptr_t CTessaroDlg::OnOrderAccept(OrderRecord* order, std::string* reply) {
    if (!order || !reply) return -1;
    return ZentobaOrderChange(OrderChangeText(*order, "M"), *order, *reply);
}

std::intptr_t CTessaroDlg::OnOrderDeliver(OrderRecord* order, std::string* reply) {
    if (!order || !reply) return -1;
    return ZentobaOrderChange(OrderChangeText(*order, "D"), *order, *reply);
}

std::intptr_t CTessaroDlg::OnOrderComplete(OrderRecord* order, std::string* reply) {
    if (!order || !reply) return -1;
    return ZentobaOrderChange(OrderChangeText(*order, "E"), *order, *reply);
}

std::intptr_t CTessaroDlg::OnOrderCancel(OrderRecord* order, std::string* reply) {
    if (!order || !reply) return -1;
    return ZentobaOrderChange(OrderChangeText(*order, "C"), *order, *reply);
}

std::intptr_t CTessaroDlg::OnOrderRedraw() {
    LogPrint('d', "OrderRedraw start.");
    m_orderDlg.RedrawProcDlvyList();
    m_orderDlg.RedrawCpltDlvyList();
    LogPrint('d', "OrderRedraw end.");
    return 0;
}

std::intptr_t CTessaroDlg::OnAlarmStop() {
    m_orderDlg.StopAlarm();
    m_orderDlg.RedrawProcDlvyList();
    return 0;
}

std::intptr_t CTessaroDlg::OnSettledOrderSync() {
    return SettledOrderSync(m_session);
}

std::intptr_t CTessaroDlg::OnCheckShopStatus(std::uintptr_t state) {
    SetShopButton(state == 0 || state == 1 ? state : kShopStateUnknown);
    LogPrint('d', "CheckShopStatus end.");
    return 0;
}

std::intptr_t CTessaroDlg::OnClockTick() {
    m_clock.setText(QString::fromStdString(FormatClockLabel(GetClock().Now())));
    return 0;
}

std::intptr_t CTessaroDlg::OnDeviceError(const std::string* text) {
    ShowMessage(text && !text->empty() ? *text : std::string(kDeviceErrorText), MB_OK,
                kMainWindowTitle);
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

std::intptr_t CTessaroDlg::OnUpdateCheck() {
    UpdateOwnVersionRows(m_updateInfo);
    CheckUpdateInfo(m_updateInfo);
    if (!m_updateInfo.updates.empty()) LogMissingPart("the update prompt of the navigation panel");
    return 0;
}

std::intptr_t CTessaroDlg::OnTrayNotify() {
    LogMissingPart("the notification-area icon");
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Store state

int CTessaroDlg::LoadShopState() {
    int open = m_session.GetZentobaStoreState();
    ShowShopState(open);
    return open;
}

void CTessaroDlg::ToggleShopState() {
    const int open = LoadShopState();
    // Without the state there is nothing to turn round: the store stays as it is.
    if (open != 0 && open != 1) {
        LogPrint('e', "[CTessaroDlg::ToggleShopState] the store state was not read [%d]", open);
        ShowMessage(
            "매장 영업상태를 확인하지 못해 바꾸지 않았습니다.\n인터넷 연결을 확인한 뒤 다시 눌러 "
            "주세요.",
            MB_OK | MB_ICONWARNING, kMainWindowTitle);
        return;
    }
    const int wanted = open == 0 ? 1 : 0;
    std::string reply;
    if (m_session.ChangeZentobaStoreState(wanted, reply) != 0) {
        // The platform kept the state it just confirmed, and so does the button; the client
        // has logged the code and the exchange.
        std::string message = TaggedValue(reply, "MESSAGE");
        if (message.empty()) message = "Zentoba 서버의 응답이 없습니다.";
        ShowMessage(std::string(wanted ? "매장 영업을 시작하지 못했습니다."
                                       : "매장 영업을 멈추지 못했습니다.") +
                        "\n" + message,
                    MB_OK | MB_ICONWARNING, kMainWindowTitle);
        return;
    }
    SetShopButton(static_cast<std::uintptr_t>(wanted));
}

void CTessaroDlg::ShowShopState(int open) {
    SetShopButton(open == 0 || open == 1 ? static_cast<std::uintptr_t>(open) : kShopStateUnknown);
}

void CTessaroDlg::SetShopButton(std::uintptr_t state) {
    m_shopState = state;
    m_btnOpen.SetSelected(state == 1);
    if (state == 1)
        m_btnOpen.setText("OPEN");
    else if (state == 0)
        m_btnOpen.setText("CLOSED");
    else
        // Neither face: staff must not take a store that could not be read for open or paused.
        m_btnOpen.setText("영업상태 확인 불가");
}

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
    // Nothing ever starts a print worker: printing runs on the window's thread.
    LogPrint('e', "PrintThread is not started");
    return -1;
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

void CTessaroDlg::RestoreFromTray() {
    showNormal();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------------------------
// Shut-down

void CTessaroDlg::StopWorkers() {
    // A worker waiting in Send or in a message box must not hold up its own join.
    CancelGuiThreadCalls();
    if (m_stateThread.joinable()) StopStateThread();
    if (m_statusThreadStarted) {
        GetMainWindowServices().StatusThreadStop();
        m_statusThreadStarted = false;
    }
    if (m_orderThread.State() != 0) m_orderThread.OrderThreadStop();
    if (m_checkThread.State() != 0) m_checkThread.CheckThreadStop();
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

void CTessaroDlg::OnClose() {
    if (m_closed) return;
    m_closed = true;
    LogPrint('d', "OnClose start");
    // Dialogs open over the window (the new-order popup, an order's detail, a box) run their
    // own loops inside the window's: they are ended first, or the window could never return.
    GetAlertSound().Stop();
    EndModalDialogs(this);
    // A delivery request still out may write the order database and read the shared maps:
    // it ends before they go. A box it asks for is answered first, or it could never end.
    CancelGuiThreadCalls();
    WaitForBesideJobs();
    // Every worker ends before the locks are taken: a worker that has to finish a pass under
    // one of them could never be joined while this thread holds it.
    StopWorkers();
    StopPrintThread();
    FreeContainers();
    CloseDatabases();
    EndDialog();
    LogPrint('d', "OnClose end");
}

void CTessaroDlg::OnShutdownSignal(int signal) {
    LogPrint('i', "[CTessaroDlg] %s: closing", ShutdownSignalName(signal));
    OnClose();
}

void CTessaroDlg::OnDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    LogPrint('d', "OnDestroy start");
    StopStateThread();
    // The logout and a start-up that ended early come here without the close.
    StopWorkers();
    FreeContainers();
    CloseDatabases();
    m_presence.reset();
    m_shutdownSignals.reset();
    m_splash.hide();
    hide();
    LogPrint('d', "OnDestroy end");
    LogPrint('i', "Stop all process.");
}

// ---------------------------------------------------------------------------------------------
// Frame

void CTessaroDlg::SetUpTitleBar() {
    auto setUp = [](CMyMfcButton& button, const char* text, COLORREF hover) {
        button.EnableHover(true);
        button.SetFaceColorNormal(kFrameColor)
            .SetFaceColorHover(hover)
            .SetTextColorNormal(0xFFFFFF)
            .SetTextColorHover(0xFFFFFF);
        button.ApplyNormalColors();
        button.setText(text);
        button.setFlat(true);
        button.show();
    };
    setUp(m_btnClose, "X", 0x3232E6);
    setUp(m_btnMaximize, "□", 0xC8C8C8);
    setUp(m_btnMinimize, "_", 0xC8C8C8);
    setUp(m_btnOpen, "CLOSED", kFrameColor);
    m_btnOpen.SetTextColorHover(0x7DE5FF);
    QFont titleFont = MakeFont("Noto Sans", 20, 900);
    m_titleBand.clear();
    m_titleBand.setFont(titleFont);
    m_clock.setFont(titleFont);
    m_btnOpen.setFont(titleFont);
    m_btnClose.setFont(MakeFont("Noto Sans", 16, 900));
    m_btnMinimize.setFont(MakeFont("Noto Sans", 16, 900));
    m_btnMaximize.setFont(MakeFont("Noto Sans", 16, 900));
    for (QLabel* label : {&m_titleBand, &m_clock}) {
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, FromColorRef(kFrameColor));
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        label->show();
    }
    m_clock.setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_subTitle.setFont(MakeFont("맑은 고딕", 26, 900));
    m_subTitle.setAutoFillBackground(true);
    QPalette palette = m_subTitle.palette();
    palette.setColor(QPalette::Window, FromColorRef(kPanelColor));
    palette.setColor(QPalette::WindowText, Qt::white);
    m_subTitle.setPalette(palette);
    m_subTitle.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_navPanel.setAutoFillBackground(true);
    palette = m_navPanel.palette();
    palette.setColor(QPalette::Window, FromColorRef(kPanelColor));
    m_navPanel.setPalette(palette);

    m_history.setAutoFillBackground(true);
    palette = m_history.palette();
    palette.setColor(QPalette::Window, FromColorRef(0xFAFAFA));
    m_history.setPalette(palette);

    connect(&m_btnClose, &QPushButton::clicked, this, [this] {
        // The close button keeps the program running: the window only goes out of sight.
        if (m_bHiddenToTray == 0) {
            showMinimized();
            m_bHiddenToTray = 1;
        }
    });
    connect(&m_btnMinimize, &QPushButton::clicked, this, [this] {
        m_bHiddenToTray = 1;
        showMinimized();
    });
    connect(&m_btnMaximize, &QPushButton::clicked, this, [this] {
        if (isMaximized())
            showNormal();
        else
            showMaximized();
    });
    connect(&m_btnOpen, &QPushButton::clicked, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ToggleShopState();
        QApplication::restoreOverrideCursor();
    });
}

void CTessaroDlg::RepositionControls() {
    const int w = width();
    const int h = height();
    const int m = isMaximized() ? 0 : 1;
    m_titleBand.setGeometry(200 + 5 * m, 5 * m, w - 200 - 5 * m, 60 - 5 * m);
    m_navPanel.setGeometry(5 * m, 0, 200 - 5 * m, h - 5 * m);
    const QRect content(200, 120, w - 205, h - 5 * m - 120);
    if (m_settings) m_settings->setGeometry(content);
    m_orderDlg.setGeometry(content);
    m_history.setGeometry(content);
    m_subTitle.setGeometry(200, 61, w - 200 - 5 * m, 59);
    m_btnClose.setGeometry(w - 40 - 5 * m, m, 40, 60 - m);
    m_btnMaximize.setGeometry(w - 80 - 5 * m, m, 40, 60 - m);
    m_btnMinimize.setGeometry(w - 120 - 5 * m, m, 40, 60 - m);
    m_clock.setGeometry(w - 450 - 5 * m, m, 300, 60 - m);
    m_btnOpen.setGeometry(200, m, 350, 60 - m);
    m_btnOpen.raise();
    m_clock.raise();
    m_btnMinimize.raise();
    m_btnMaximize.raise();
    m_btnClose.raise();
}

void CTessaroDlg::ShowView(QWidget* view, bool show) {
    if (view) view->setVisible(show);
}

void CTessaroDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kFrameColor));
    if (m_navPanel.isVisible())
        painter.fillRect(m_navPanel.geometry().adjusted(-4, 0, 0, 4), FromColorRef(kPanelColor));
    if (m_subTitle.isVisible()) painter.fillRect(m_subTitle.geometry(), FromColorRef(kPanelColor));
}

void CTessaroDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RepositionControls();
}

void CTessaroDlg::closeEvent(QCloseEvent* event) {
    // Alt+F4 and the window menu's close do nothing; the program ends from its own menu or
    // on a close request.
    event->ignore();
}

void CTessaroDlg::mousePressEvent(QMouseEvent* event) {
    // Any free spot drags the window.
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

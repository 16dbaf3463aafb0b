#pragma once
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <any>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "controls/my_mfc_button.h"
#include "core/agency_link_record.h"
#include "core/clock.h"
#include "core/message_target.h"
#include "core/order_record.h"
#include "core/printer_record.h"
#include "core/session_records.h"
#include "core/settings_records.h"
#include "db/database.h"
#include "dispatch/store_geocoder.h"
#include "platform/order_thread.h"
#include "platform/periodic_thread.h"
#include "platform/update_check.h"
#include "ui/init_dlg.h"
#include "ui/message_hub.h"
#include "ui/order_dlg.h"

class PresenceServer;
class ShutdownSignalNotifier;
class SingleInstanceLock;
struct PresenceMessage;

// Names of the two programs on the desktop.
inline constexpr char kMainWindowTitle[] = "Zentoba Plus";
inline constexpr char kLauncherWindowTitle[] = "Zentoba Launcher";
inline constexpr char kInstanceLockName[] = "zentoba-plus";
inline constexpr char kPendingSetupName[] = "setup.exe";

// Every start-up failure, the hand-over to a pending installer and the logout end the program
// with this code.
inline constexpr int kExitCodeStartupEnd = 18;

// The fourteen application locks, in the order they were always created:
//   1 g_csSpare1, 2 g_csOrderDb, 3 g_csSettingsDb, 4-6 g_csSpare2-4, 7 g_csConfigDb,
//   8 g_csSpare5, 9 g_csOrderMap, 10 g_csAgencyMap, 11 g_csDeliveryList, 12 g_csCompanyList,
//   13 g_csAppList, 14 g_csPrinterMap.
// The database locks live with the data-access layer (db/dao.h), the container locks with the
// shared state the workers use (platform/shared_state.h), which also gives the order in which
// a thread takes several of them. The five spares guard nothing and are never entered.
extern std::recursive_mutex g_csSpare1;
extern std::recursive_mutex g_csSpare2;
extern std::recursive_mutex g_csSpare3;
extern std::recursive_mutex g_csSpare4;
extern std::recursive_mutex g_csSpare5;

// "yyyy년 mm월 dd일 (요일) hh:mm", the clock label of the title band.
std::string FormatClockLabel(const LocalTime& now);
// The section title shown for a navigation code; completedSummary follows the completed
// view's title. Empty for a code that has no title (the title then stays as it is).
std::string SectionTitle(int code, const std::string& completedSummary);

// The main window of Zentoba Plus: the owner of everything that more than one screen or
// worker shares (the signed-in account, which is the platform client, the open-order and
// today maps, the linked agencies, the store, agency-link and app lists, the printer settings
// and the user's two database connections), the message hub the workers and screens talk to,
// and the start-up and shut-down of the program.
//
// Workers reach the window only through messages (Post; Send waits for the handler) and the
// shared state it publishes (platform/shared_state.h, db/dao.h) before any of them starts.
class CTessaroDlg : public QWidget, public MessageTarget {
    Q_OBJECT
  public:
    CTessaroDlg();
    ~CTessaroDlg() override;
    CTessaroDlg(const CTessaroDlg&) = delete;
    CTessaroDlg& operator=(const CTessaroDlg&) = delete;

    // Runs start-up, then the window until it is closed or start-up posted a quit, then its
    // destruction. The program's exit code: the code of a posted quit, else 0.
    int DoModal();

    // MessageTarget: the window's message queue.
    void Post(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
              std::any payload = {}) override;
    std::intptr_t Send(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                       std::any payload = {}) override;

    // ---- Start-up ----
    // The whole start-up, in its fixed order. false when it ended early; the quit with its
    // exit code is then posted.
    bool OnInitDialog();
    // Hands a pending "setup.exe" of the program folder over: 1 when it was started.
    int StartPendingSetup();
    // Swaps in the launcher's replacement "zentoba-launcher_" when one was left and it is a
    // program of this machine; else it says so and keeps the installed launcher.
    void ReplaceLauncher();

    // ---- Message handlers (window's thread) ----
    std::intptr_t OnInitComplete();
    std::intptr_t OnPrintOrder(OrderRecord& order);
    std::intptr_t OnTabChange(const unsigned char* code);
    std::intptr_t OnSettingsChanged();
    std::intptr_t OnDeliverySubmit(OrderRecord* order, std::string* text);
    std::intptr_t OnDeliveryModify(OrderRecord* order, std::string* text);
    std::intptr_t OnDeliveryCancel(OrderRecord* order, std::string* text);
    std::intptr_t OnDeliveryFeeCheck(const std::string* request, std::string* reply);
    std::intptr_t OnOrderAccept(OrderRecord* order, std::string* reply);
    std::intptr_t OnOrderDeliver(OrderRecord* order, std::string* reply);
    std::intptr_t OnOrderComplete(OrderRecord* order, std::string* reply);
    std::intptr_t OnOrderCancel(OrderRecord* order, std::string* reply);
    std::intptr_t OnOrderRedraw();
    std::intptr_t OnAlarmStop();
    std::intptr_t OnSettledOrderSync();
    std::intptr_t OnCheckShopStatus(std::uintptr_t state);
    std::intptr_t OnClockTick();
    // The box of a print that failed: `text` names the store, port and device; without one
    // the device box the window always showed.
    std::intptr_t OnDeviceError(const std::string* text = nullptr);
    std::intptr_t OnSuspendStateThread();
    std::intptr_t OnUpdateCheck();
    std::intptr_t OnTrayNotify();

    // ---- Store state ----
    // Reads the state from the platform and returns it: 1 selling, 0 paused, any other value a
    // failed read. The store button follows: OPEN, CLOSED, or its unknown face until the next
    // read.
    int LoadShopState();
    // The store button: reads the state and asks the platform for the other one. The button
    // shows the new state once the platform took it; a refusal keeps the state just read and
    // shows the platform's message; a failed read asks nothing and says so.
    void ToggleShopState();

    // ---- State thread ----
    int StartStateThread();
    int StopStateThread();
    int StateThreadState() const { return m_stateThreadState.load(); }
    int StopPrintThread();

    // ---- Shut-down ----
    // The close request (the tray's exit, the presence layer's WM_CLOSE): stops and joins
    // every worker, then, holding the container locks, frees the containers and closes the
    // order and then the settings database, and ends the window's loop.
    void OnClose();
    // After the loop: whatever the close left (on the other ways out) and the last lines.
    void OnDestroy();
    // SIGTERM, SIGINT or SIGHUP (log-out, shutdown, Ctrl+C), on the window's thread once
    // start-up is done: the close request's shut-down.
    void OnShutdownSignal(int signal);

    // ---- What the window holds ----
    CZentoba& Session() { return m_session; }
    OrderMap& OpenOrders() { return m_mapOrder; }
    OrderMap& TodayOrders() { return m_mapTodayOrder; }
    AgencyMap& Agencies() { return m_mapAgency; }
    DeliveryAgencyList& DeliveryLinks() { return m_listDelivery; }
    AppList& Apps() { return m_listApp; }
    CompanyList& Companies() { return m_listCompany; }
    PrinterMap& Printers() { return m_mapPrinter; }
    Database& OrderDb() { return m_dbOrder; }
    Database& SettingsDb() { return m_dbSettings; }
    const std::string& ConfigVersion() const { return m_strConfigVersion; }
    COrderDlg& OrderViews() { return m_orderDlg; }
    QWidget* SettingsContainer() const { return m_settings; }
    QWidget& SalesHistory() { return m_history; }
    QString SectionTitleText() const { return m_subTitle.text(); }
    QString ClockLabelText() const { return m_clock.text(); }
    bool ShopButtonOpen() const { return m_btnOpen.IsSelected(); }
    // What the store button shows: 1 open, 0 closed, kShopStateUnknown neither.
    std::uintptr_t ShopButtonState() const { return m_shopState; }
    QString ShopButtonText() const { return m_btnOpen.text(); }
    const OrderThread& OrderWorker() const { return m_orderThread; }
    const CheckThread& CheckWorker() const { return m_checkThread; }
    // The navigation code the tab changes read (the navigation panel's).
    unsigned char& NavigationCode() { return m_navCode; }

    // Written by the state thread too.
    std::atomic<int> m_bHiddenToTray{0};
    int m_bTrayIconAdded = 0;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    std::intptr_t Dispatch(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                           const std::any& payload);
    std::int64_t OnPresenceMessage(const PresenceMessage& message);
    void PostQuitMessage(int exitCode);
    void EndDialog();

    void SetUpTitleBar();
    void RepositionControls();
    void SetShopButton(std::uintptr_t state);
    void ShowShopState(int open);
    void ShowView(QWidget* view, bool show);
    void RestoreFromTray();

    void LoadSettingsLists();
    void RefreshStoresAndPrinters();
    void StopWorkers();
    void FreeContainers();
    void CloseDatabases();
    void StateThreadProc(std::stop_token stop);

    // Views and title bar.
    COrderDlg m_orderDlg;
    QWidget m_navPanel;  // the navigation panel's place
    QLabel m_subTitle;   // section title strip
    QPointer<QWidget> m_settings;
    QWidget m_history;  // sales history's place
    CInitDlg m_splash;
    CMyMfcButton m_btnClose;
    CMyMfcButton m_btnMinimize;
    CMyMfcButton m_btnMaximize;
    QLabel m_titleBand;
    QLabel m_clock;
    CMyMfcButton m_btnOpen;  // store state
    std::uintptr_t m_shopState = 0;

    // Workers.
    OrderThread m_orderThread;
    CheckThread m_checkThread;
    std::jthread m_stateThread;
    std::atomic<int> m_stateThreadState{0};  // 0 stopped, 1 running, 2 suspended
    bool m_statusThreadStarted = false;      // the delivery status thread, until stopped

    // Shared state.
    AgencyMap m_mapAgency;
    DeliveryAgencyList m_listDelivery;
    AppList m_listApp;
    CompanyList m_listCompany;
    PrinterMap m_mapPrinter;
    OrderMap m_mapOrder;
    OrderMap m_mapTodayOrder;
    CZentoba m_session;
    Database m_dbOrder;
    Database m_dbSettings;
    std::string m_strConfigVersion;
    UpdateInfo m_updateInfo;
    unsigned char m_navCode = 11;
    // The store sync's address search, installed for the window's life.
    StoreGeocoder m_geocoder;

    // The window's loop, the desktop presence and the single-instance lock.
    MessageHub m_hub;
    QEventLoop m_loop;
    int m_exitCode = 0;
    bool m_closed = false;     // OnClose ran
    bool m_destroyed = false;  // OnDestroy ran
    std::unique_ptr<SingleInstanceLock> m_instance;
    std::unique_ptr<PresenceServer> m_presence;
    std::unique_ptr<ShutdownSignalNotifier> m_shutdownSignals;
};

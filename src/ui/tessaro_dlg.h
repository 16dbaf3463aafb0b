#pragma once
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QPoint>
#include <QSystemTrayIcon>
#include <QWidget>
#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controls/my_mfc_button.h"
#include "controls/pending_exchange.h"
#include "core/agency_link_record.h"
#include "core/clock.h"
#include "core/message_target.h"
#include "core/messages.h"
#include "core/order_record.h"
#include "core/printer_record.h"
#include "core/prompter.h"
#include "core/session_records.h"
#include "core/settings_records.h"
#include "db/database.h"
#include "db/user_folder.h"
#include "dispatch/store_geocoder.h"
#include "platform/journal_recovery.h"
#include "platform/order_thread.h"
#include "platform/periodic_thread.h"
#include "platform/settled_order_report.h"
#include "platform/update_check.h"
#include "ui/box_in_turn.h"
#include "ui/init_dlg.h"
#include "ui/message_hub.h"
#include "ui/order_change_ask.h"
#include "ui/order_detail_dlg.h"
#include "ui/order_dlg.h"
#include "ui/settings_host.h"
#include "ui/sub_title_dlg.h"
#include "ui/tab_dlg.h"

class PresenceServer;
class ShutdownSignalNotifier;
class ShutdownSignalWatch;
class SingleInstanceLock;
struct DeliveryCallAsk;
struct PresenceMessage;
struct ZentobaStoreStates;

// Names of the two programs on the desktop.
inline constexpr char kMainWindowTitle[] = "Zentoba Plus";
inline constexpr char kLauncherWindowTitle[] = "Zentoba Launcher";
inline constexpr char kInstanceLockName[] = "zentoba-plus";
inline constexpr char kPendingSetupName[] = "setup.exe";

// Every start-up failure, the hand-over to a pending installer and the logout end the program
// with this code.
inline constexpr int kExitCodeStartupEnd = 18;
// How long quitting from the notification area waits for the platform's sign-out; the program
// then ends without it.
inline constexpr std::chrono::milliseconds kSignOutBoundAtQuit{5000};
// How far back start-up looks for accepted orders whose print did not finish.
inline constexpr int kReprintWindowSeconds = 24 * 60 * 60;

// The window's system-menu commands (WM_SYSCOMMAND, wParam the command), as the title-bar
// buttons and the navigation panel give them; kIdmAboutBox opens the version box.
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned kIdmAboutBox = 16;
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;
// WM_TRAY_NOTIFY: wParam the icon's id, lParam the mouse message.
inline constexpr unsigned kTrayIconId = 128;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
// The notification-area menu's commands.
inline constexpr int kTrayOpenCommand = 32870;
inline constexpr int kTrayExitCommand = 32871;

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
// The red line of the strip above the order views while new orders cannot be fetched;
// lastReceived is "HH:MM" of the last fetch that came through, empty when none has this run.
std::string OrderPollFailureText(const std::string& lastReceived);
// The section title shown for a navigation code; completedSummary follows the completed
// view's title. Empty for a code that has no title (the title then stays as it is).
std::string SectionTitle(int code, const std::string& completedSummary);

// Where a window dragged to `window` comes to rest on a screen: its left and top edges snap to
// the screen's within 59 pixels, its right and bottom edges within 60 (not inclusive).
QPoint SnapToScreenEdges(const QRect& window, const QRect& screen);

// Whether the desktop shows a notification area. The close button hides the window to the
// icon there, and where there is none only minimises it (a hidden window could not be brought
// back). Unset, the platform is asked; tests set it.
void SetNotificationAreaAvailable(std::optional<bool> available);

// The main window of Zentoba Plus: the owner of everything that more than one screen or
// worker shares (the signed-in account, which is the platform client, the open-order and
// today maps, the linked agencies, the store, agency-link and app lists, the printer settings
// and the user's two database connections), the message hub the workers and screens talk to,
// and the start-up and shut-down of the program.
//
// Workers reach the window only through messages (Post; Send waits for the handler) and the
// shared state it publishes (platform/shared_state.h, db/dao.h) before any of them starts.
class CTessaroDlg : public QWidget, public MessageTarget, public NavigationHost {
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
    // exit code is then posted. Whatever it throws (memory that cannot be had, a library's
    // failure) ends it so too, with its box and a log line naming the cause.
    bool OnInitDialog();
    // The steps of the start-up (OnInitDialog). A shutdown signal during them cuts the wait of
    // the step under way short (ShutdownSignalWatch) and ends the start when that step ends,
    // with 0 and no box; one that comes at its very end closes the window as ever.
    bool StartUp();
    // Ends the start: without a box when a shutdown signal came (StartCutShort), else with
    // `end`'s box and exit code. Always false.
    bool EndStart(const UserFolderCheck& end, unsigned boxType = MB_OK);
    // Whether a shutdown signal came during the start: then logged, the quit posted with 0.
    bool StartCutShort();
    // Hands a pending "setup.exe" of the program folder over: 1 when it was started.
    int StartPendingSetup();
    // Swaps in the launcher's replacement "zentoba-launcher_" when one was left and it is a
    // program of this machine (on a worker, after the launcher was given time to end); else it
    // says so and keeps the installed launcher.
    void ReplaceLauncher();

    // ---- After the first paint ----
    // Runs once on the window's thread, right after the window was painted for the first time:
    // what staff need not wait for to see the window goes here, in its order. It sends
    // WM_INIT_COMPLETE (the splash closed, the launcher told to end, its replacement swapped
    // in), hands the start-up's reprints to the print thread, then the workers start once the
    // store sync is in as well.
    void OnFirstPaint();
    bool FirstPaintDone() const { return m_firstPaintDone; }

    // ---- Message handlers (window's thread) ----
    std::intptr_t OnInitComplete();
    // Queues a copy of the order (with the print state and type it asks for) to the print
    // thread and returns; the sender's record may be gone by the time the job runs.
    std::intptr_t OnPrintOrder(const OrderRecord& order);
    // On the print thread: the order's standard copies all went out, so its records and its
    // s_order row say so.
    void MarkPrintDone(const OrderRecord& printed, const CZentoba& account);
    // At start-up, before the workers: picks every accepted order of the last day whose
    // standard copies did not all go out in an earlier run (killed mid-print, or between
    // acceptance and print). Picked there, since an order that the first status pass turns to
    // "M" posts a print of its own; printed only after the first paint (QueueUnfinishedPrints).
    void PrintUnfinishedOrders();
    // After the first paint: hands the picked orders to the print thread.
    void QueueUnfinishedPrints();
    std::intptr_t OnTabChange(const unsigned char* code);
    std::intptr_t OnSettingsChanged();
    // WM_DELIVERY_SUBMIT, WM_DELIVERY_MODIFY, WM_DELIVERY_CANCEL, WM_DELIVERY_FEE_CHECK: the
    // request of a DeliveryCallAsk started beside the window (0), or refused at once (non-zero,
    // nothing started).
    // Each submit, modify and cancel passes the send gate (dispatch::SendGate) first, against
    // the open order as it is then: one it refuses is not started, and the call is told the
    // state as an answer (TellDeliveryNotSent).
    std::intptr_t OnDeliveryRequest(unsigned message, const std::any& payload);
    // WM_ORDER_ACCEPT ("M"), WM_ORDER_DELIVER ("D"), WM_ORDER_COMPLETE ("E"),
    // WM_ORDER_CANCEL ("C"): the change of an OrderChangeAsk started beside the window (0), or
    // refused at once (non-zero, nothing started).
    std::intptr_t OnOrderChange(const std::any& payload, const char* status);
    std::intptr_t OnOrderRedraw();
    std::intptr_t OnAlarmStop(std::uintptr_t wParam);
    // Starts the report of completed orders on its worker (or leaves it to the run going).
    std::intptr_t OnSettledOrderSync();
    // The report's new CERT_KEY becomes the account's (and the update check's).
    std::intptr_t OnCertKeyRenewed(const std::string* certKey);
    std::intptr_t OnCheckShopStatus(std::uintptr_t state);
    std::intptr_t OnClockTick();
    // The box of a print that failed: `text` names the store, port and device; without one
    // the device box the window always showed.
    std::intptr_t OnDeviceError(const std::string* text = nullptr);
    std::intptr_t OnSuspendStateThread();
    // The order thread's polls fail or work again: the red line of the strip comes or goes.
    std::intptr_t OnOrderPollState(const OrderPollState* state);
    // The order thread's writes fail or work again: staff are told once each way, in the box's
    // turn (m_storeBox).
    std::intptr_t OnOrderStoreState(const OrderStoreState* state);
    // What the start found of the order journal: told in its turn (m_journalNoticeBox), and told
    // again at the next start until staff answered it.
    std::intptr_t OnOrderJournalNotice(const std::string* text);
    // The 생각대로 hand-offs the start found still marked to go (m_unsureHandOffs): staff are asked
    // to look in the agency's program, in the box's turn (m_handOffBox), and asked again at each
    // start until they answer; the answer takes the marks off.
    void NoteUnsureHandOffs();
    std::intptr_t OnHandOffNotice();
    void HandOffNoticeAnswered();
    // Asks for newer files beside the window; once the answer is in, the navigation panel shows
    // whether one waits and asks about it (TakeUpdateCheck).
    std::intptr_t OnUpdateCheck();
    void TakeUpdateCheck(UpdateInfo& checked, const std::string& sentKey);
    // A click on the notification-area icon: the left button opens its menu.
    std::intptr_t OnTrayNotify(std::intptr_t mouseMessage);

    // ---- Frame and notification area ----
    // The version box (kIdmAboutBox); SC_MAXIMIZE toggles, SC_RESTORE restores from the
    // notification area and brings the window in front, SC_MINIMIZE minimises; SC_CLOSE does
    // nothing, the program ends from the tray menu.
    void OnSysCommand(unsigned id) override;
    // The title bar's close button: out of sight to the notification area, the program runs on.
    void OnBnClickedClose();
    void OnBnClickedMinimize();
    void OnBnClickedMaximize();
    // The store button: the state turned round behind the wait cursor.
    void OnBnClickedOpen();
    // Shows the notification-area icon unless it is shown already.
    void AddTrayIcon();
    void ShowTrayMenu();
    // "열기": back from the notification area (nothing when the window is not hidden there).
    void OnTrayOpen();
    // "종료": the platform logout, then the close request that ends the program.
    void OnTrayExit();

    // ---- Store state ----
    // The store button: reads the state and asks the platform for the other one, each beside
    // the window, which is busy until the last answer. The button follows the state read
    // (OPEN, CLOSED, or its unknown face after a failed read), then shows the new state once
    // the platform took it; a refusal keeps the state just read and shows the platform's
    // message; a failed read asks nothing and says so.
    void ToggleShopState();

    // ---- State thread ----
    int StartStateThread();
    int StopStateThread();
    int StateThreadState() const { return m_stateThreadState.load(); }
    // ---- Print thread (printing/print_thread.h) ----
    // Every print job runs there, one after the other; it starts with the window. The stop lets
    // the copy in progress finish, drops the queued jobs (their orders stay unmarked and print
    // again at the next start) and joins the thread.
    int StopPrintThread();

    // ---- Shut-down ----
    // The close request (the tray's exit, the presence layer's WM_CLOSE): stops and joins
    // every worker, then, holding the container locks, frees the containers and closes the
    // order and then the settings database, and ends the window's loop.
    void OnClose();
    // After the loop: whatever the close left (on the other ways out) and the last lines.
    void OnDestroy();
    // SIGTERM, SIGINT or SIGHUP (log-out, shutdown, Ctrl+C), on the window's thread once
    // start-up is done: the close request's shut-down; after a close, whatever box its
    // teardown has open ends, and none opens after it.
    void OnShutdownSignal(int signal);
    // NavigationHost: the logout of this device, and the end of the program through the
    // launcher (logout, update).
    void ZentobaLogout() override;
    void HandOverToLauncher(int exitCode, std::function<void()> beforeLauncher) override;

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
    SettingsHost& Settings() { return m_settingsHost; }
    // Built at its first use (navigation code 20 shows it): the start does not build a view
    // that most runs never open.
    COrderDetailDlg& SalesHistory();
    CTabDlg& TabDlg() { return m_tabDlg; }
    SubTitleDlg& SubTitle() { return m_subTitle; }
    QString SectionTitleText() const { return m_subTitle.Title(); }
    QString ClockLabelText() const { return m_clock.text(); }
    // The title bar's controls by id: 1008 band, 1009 close, 1010 minimise, 1011 maximise,
    // 1012 clock, 1014 store button.
    QWidget* TitleBarControl(int id);
    bool ShopButtonOpen() const { return m_btnOpen.IsSelected(); }
    // What the store button shows: 1 open, 0 closed, kShopStateUnknown neither.
    std::uintptr_t ShopButtonState() const { return m_shopState; }
    // The words of the store button's face.
    QString ShopButtonText() const { return m_btnOpen.accessibleName(); }
    const QPixmap& ShopButtonPicture() const { return m_btnOpen.GetImage(); }
    QSystemTrayIcon& TrayIcon() { return m_trayIcon; }
    QMenu& TrayMenu() { return m_trayMenu; }
    const OrderThread& OrderWorker() const { return m_orderThread; }
    const CheckThread& CheckWorker() const { return m_checkThread; }
    const SettledOrderReporter& Reporter() const { return m_reporter; }
    // What holds the workers' first talks with the maker's server back (the periodic check's
    // update check and report request, the status thread's store-mapping search): the start's
    // report run is going, or the order thread's first status pass has not ended. Read on the
    // workers' threads.
    bool StartReportPending() const {
        return m_reporter.Running() || !m_orderThread.FirstStatusPassEnded();
    }
    // The navigation code the tab changes read (the navigation panel's).
    unsigned char& NavigationCode() { return m_tabDlg.NavigationCode(); }

    // Written by the state thread too.
    std::atomic<int> m_bHiddenToTray{0};
    int m_bTrayIconAdded = 0;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::intptr_t Dispatch(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                           const std::any& payload);
    std::int64_t OnPresenceMessage(const PresenceMessage& message);
    // The platform's answer to an order change, applied to the open order it was asked on and
    // then handed to the detail that asked. One whose answer decides nothing (exchangeCode, what
    // the exchange brought beside the reply, leaves the outcome unknown: LeavesOutcomeUnknown;
    // failed: its work ended with an exception) is an unknown outcome: the order's state is
    // asked (AskOrderState), `busy` held until it is in and told. Any other answer holds
    // `busy` until it is told (OrderChangeOutcome::hold).
    void FinishOrderChange(const std::shared_ptr<OrderChangeAsk>& ask, const std::string& status,
                           const std::string& askedFrom, int result, const std::string& reply,
                           int exchangeCode, bool failed, const std::shared_ptr<BusyHold>& busy);
    // An accept asked for an order that is no longer new (accepted elsewhere, cancelled at the
    // platform, left the open orders): nothing goes out, and the detail is told the order's state
    // as an answer (StateChanged), busy until then.
    void TellNotSent(const std::shared_ptr<OrderChangeAsk>& ask);
    // A delivery request the send gate refused: nothing went out or was written; the call is
    // told `told` (StateChanged: the state that refused it, the open order as it is, or the
    // delivery kept of an order that left) as an answer, busy until then.
    void TellDeliveryNotSent(const std::shared_ptr<DeliveryCallAsk>& ask, unsigned message,
                             DeliveryCallOutcome told);
    // The outcome of a change met by another state (`record`, null when the order left the
    // open orders); the caller holds g_csOrderMap.
    void TakeStateChanged(OrderChangeOutcome& outcome, const OrderRecord* record,
                          const OrderChangeAsk& ask) const;
    // changeCode: what the change's own exchange brought (its exchangeCode), which the box of a
    // change found not taken names as its cause.
    void AskOrderState(const std::shared_ptr<OrderChangeAsk>& ask, const std::string& status,
                       const std::string& askedFrom, int changeCode,
                       const std::shared_ptr<BusyHold>& busy);
    // An accept's answer on the open order it was asked on (0 known; kAcceptUnknown when its
    // outcome is left to the status pass; kAcceptNotTaken when the platform's state showed it
    // did not happen): the order journal follows. Nothing for the other changes.
    void NoteAcceptAnswer(const OrderChangeAsk& ask, const std::string& status, int acceptSent);
    // What the platform's state says of the change, handed to the detail; `busy` held until
    // the detail is told it.
    void FinishOrderState(const OrderChangeAsk& ask, const std::string& status,
                          const std::string& askedFrom, int changeCode, int result,
                          const std::string& reply, const std::shared_ptr<BusyHold>& busy);
    void PostQuitMessage(int exitCode);
    void EndDialog();

    void SetUpTitleBar();
    void SetUpTrayIcon();
    void RepositionControls();
    void SetShopButton(std::uintptr_t state);
    // The stores' state read beside the window (its first half): `then` gets the open flag
    // once the answer is in and the button shows it (1 open, 0 paused, else not read) and what
    // the exchange brought (ZentobaStoreStates::exchangeCode); `busy` is held until then.
    void LoadShopState(std::function<void(int open, int exchangeCode)> then,
                       const std::shared_ptr<BusyHold>& busy);
    // The read's answer taken in: the apps' flags and the button; the open flag, or the read's
    // failure.
    int LoadShopState(const ZentobaStoreStates& fetched);
    // The second half of ToggleShopState: asks for `wanted` (1 selling, 0 paused). Taken, the
    // button shows it; refused or never sent, the button keeps the state just read and the box
    // says why; sent with no reply read, the box says the outcome is unknown and the state is
    // read again (`busy` held until it is in), the button showing what the platform has.
    void ChangeShopState(int wanted, std::shared_ptr<BusyHold> busy);
    void ShowShopState(int open);
    void RestoreFromTray();

    // Navigation: the content view of a navigation group (1 order views, 2 sales history,
    // 3 settings) shown and the other two hidden, then the group's entry chosen in it.
    QWidget* ContentView(int group);
    void ShowContentView(int group);
    // Where the content views sit, below the section title.
    QRect ContentRect() const;
    void EnterOrderViews(int unit);
    void EnterSalesHistory();
    void EnterSettings(int unit);
    // What start-up opens on once the loop runs (the in-progress orders, or the printouts
    // page of a first start without printers).
    void OpenOnStart(unsigned char code);
    bool StartLauncher();

    // The settings lists (stores, apps, agency links, printers) read afresh from QVST.mdb, in
    // that order. A list whose read failed stays as it was, and so do the ones after it (they
    // are not read); its data-access text is returned (empty: every list was read).
    std::string LoadSettingsLists();
    // The same for the linked agencies' map (SelectCompDlvyDao).
    std::string LoadAgencyMap();
    // The start's reads, after the start-up check: the settings lists, the agency map, then the
    // open orders. The first that failed ends the start, its file named (StartReadFailed).
    UserFolderCheck ReadStartLists();
    // A copy of the signed-in account for an exchange beside the window's thread.
    CZentoba AccountCopy() const;
    // The start-up's exchanges with the platform, one after the other on a worker that writes
    // nothing shared: the store sync (again for the default printers when there is still no
    // printer after it, or only that one without a store yet), then the store state. Each
    // answer comes back as WM_STARTUP_EXCHANGE and is taken in on the window's thread, in the
    // order start-up always had them; then FinishStartup.
    enum class StartupExchange : std::uintptr_t { Stores, StoresForPrinters, StoreState };
    void StartStoreSync();
    // A store sync that failed is asked again at the next WM_ORDER_REDRAW (the order thread's
    // polls, the order writer's insert, an applied order change, a delivery answer), until one
    // succeeds: the day would otherwise run on the stored stores.
    void AskStoreSyncAgain();
    void StartStartupExchange(StartupExchange step);
    std::intptr_t OnStartupExchange(std::uintptr_t step, const std::any& answer);
    // The workers, once the window was first painted and the stores are in.
    void FinishStartup();
    // The close's first part, wherever it is asked for (inside a dialog's loop too): the program
    // marked as ending, every pending exchange cut short, the dialogs over the window ended and
    // the window's loop told to return.
    void BeginClose();
    // The teardown, once the window's loop has returned (OnDestroy): every exchange's worker and
    // every other worker joined, the print thread stopped, the containers freed, the databases
    // closed.
    void EndWork();
    // The rest of a hand-over to the launcher, after the teardown.
    void FinishHandOver();
    void StopWorkers();
    void FreeContainers();
    void CloseDatabases();
    void StateThreadProc(std::stop_token stop);
    // The print job of one order, on the print thread.
    void PrintOrderJob(OrderRecord& order, const CZentoba& account);

    // Views and title bar.
    COrderDlg m_orderDlg;
    CTabDlg m_tabDlg;
    SubTitleDlg m_subTitle;
    SettingsHost m_settingsHost;
    std::unique_ptr<COrderDetailDlg> m_history;  // SalesHistory
    CInitDlg m_splash;
    CMyMfcButton m_btnClose;
    CMyMfcButton m_btnMinimize;
    CMyMfcButton m_btnMaximize;
    QLabel m_titleBand;
    QLabel m_clock;
    CMyMfcButton m_btnOpen;  // store state
    // Until the platform has confirmed a state, the button claims none.
    std::uintptr_t m_shopState = kShopStateUnknown;
    QPixmap m_shopFaces[3];  // paused, open, unknown
    QSystemTrayIcon m_trayIcon;
    QMenu m_trayMenu;
    // Dragging the window by a free spot: where the mouse took it, from its top-left corner.
    std::optional<QPoint> m_dragOffset;

    // Workers.
    OrderThread m_orderThread;
    CheckThread m_checkThread;
    SettledOrderReporter m_reporter;
    std::jthread m_stateThread;
    std::atomic<int> m_stateThreadState{0};  // 0 stopped, 1 running, 2 suspended
    bool m_statusThreadStarted = false;      // the delivery status thread, until stopped
    std::jthread m_logoutCall;               // the platform logout, which the end waits for
    std::stop_source m_logoutDone;           // stopped once the logout has its answer
    std::uint64_t m_logoutStartTick = 0;
    bool m_signOutAtQuit = false;    // the logout of a quit: waited for kSignOutBoundAtQuit
    std::jthread m_startupExchange;  // the start-up's exchange with the platform
    std::jthread m_launcherSwap;     // the launcher's replacement put in place
    bool m_firstPaintSeen = false;   // painted once: OnFirstPaint is on its way
    bool m_firstPaintDone = false;   // OnFirstPaint ran
    bool m_storesSynced = false;     // the start-up's store sync and state read are in
    bool m_workersStarted = false;
    // The last store sync failed: AskStoreSyncAgain asks it again.
    bool m_storeSyncDue = false;
    // An answer of the start-up's exchange is still to come.
    bool m_startupExchangeBusy = false;
    // The start's own change to the in-progress view is on its way (OnTabChange).
    bool m_startTabPending = false;
    // The start-up's reprints, picked before the workers and queued after the first paint.
    std::vector<OrderRecord> m_unfinishedPrints;
    // What the start found of the order journal, told after the first paint once no popup or
    // box is open.
    std::string m_journalNotice;
    // The boxes nobody asked for just now, each in its turn (ui/box_in_turn.h).
    BoxInTurn m_journalNoticeBox{this, "the order journal's notice", &OrderJournalNoticeAnswered};
    BoxInTurn m_storeBox{this, "the order store's box"};
    // The orders of those hand-offs, oldest first.
    struct UnsureHandOff {
        std::string appNm, appOrderId;
        std::string name;  // the number staff recognise
    };
    std::vector<UnsureHandOff> m_unsureHandOffs;
    BoxInTurn m_handOffBox{this, "the 생각대로 hand-offs' box",
                           [this] { HandOffNoticeAnswered(); }};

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
    bool m_updateCheckRunning = false;
    // The store sync's address search, installed for the window's life.
    StoreGeocoder m_geocoder;

    // The window's loop, the desktop presence and the single-instance lock.
    MessageHub m_hub;
    QEventLoop m_loop;
    int m_exitCode = 0;
    bool m_closed = false;  // OnClose or the hand-over to the launcher ran
    struct HandOver {
        int exitCode = 0;
        std::function<void()> beforeLauncher;
    };
    std::optional<HandOver> m_handOver;  // asked for: runs after the teardown
    bool m_destroyed = false;            // OnDestroy ran
    std::unique_ptr<SingleInstanceLock> m_instance;
    std::unique_ptr<PresenceServer> m_presence;
    std::unique_ptr<ShutdownSignalNotifier> m_shutdownSignals;
    std::unique_ptr<ShutdownSignalWatch> m_startWatch;  // during the start
};

#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "controls/my_mfc_button.h"
#include "launcher/launcher_login.h"
#include "launcher/launcher_records.h"
#include "launcher/launcher_update.h"
#include "launcher/update_popup_dlg.h"

class PresenceServer;
class ShutdownSignalNotifier;
class ShutdownSignalWatch;

namespace launcher {

inline constexpr char kLauncherWindowTitle[] = "Zentoba Launcher";
// The placeholders are the edits' own text, shown grey until the owner types.
inline constexpr char kIdPlaceholder[] = "아이디          ";
inline constexpr char kPwPlaceholder[] = "비밀번호          ";
inline constexpr int TIMER_MAIN_WATCH = 1;

// Zentoba Launcher's window: a borderless 380 x 580 sign-in form with a dark top bar by which
// it is dragged. It signs the owner in (automatically when the saved account asks for it or
// Zentoba Plus asked for an update), brings the program folder up to date, starts Zentoba Plus
// and watches for its window; Zentoba Plus ends it with WM_LAUNCHER_EXIT.
//
// Everything runs on the window's thread, the network exchanges included; the only workers
// are the automatic sign-in (it posts WM_AUTO_LOGIN), the download, and the watches that take a
// shutdown signal while the start or a sign-in waits on that thread.
class CTessaroLauncherDlg : public QDialog {
    Q_OBJECT
  public:
    enum ControlId : int {
        IDC_EDIT_ID = 1000,
        IDC_EDIT_PW = 1001,
        IDC_FRAME = 1002,
        IDC_PROGRESS = 1003,
        IDC_CHECK_AUTO_LOGIN = 1005,
        IDC_STATIC_TITLE = 1008,
        IDC_BUTTON_CLOSE = 1009,
        IDC_BUTTON_MINIMIZE = 1010,
        IDC_BUTTON_MAXIMIZE = 1011,
        IDC_STATIC_FILE = 1012,
        IDC_BUTTON_LOGIN = 1013,
        IDC_BUTTON_UPDATE = 1014,
        IDC_STATIC_STATUS = 1015,
        IDC_STATIC_VERSION = 1016,
        IDC_BUTTON_JOIN = 1017,
        IDC_BUTTON_FIND_ID = 1018,
        IDC_BUTTON_FIND_PW = 1019,
        IDC_STATIC_BAR = 1020,
    };

    explicit CTessaroLauncherDlg(QWidget* parent = nullptr);
    ~CTessaroLauncherDlg() override;

    // OnInitDialog, then the window runs until it is closed; never shown when the program was
    // asked to end during the start.
    int DoModal();

    // The start-up: layout, version rows, the saved account, and the automatic sign-in when
    // it is due. False when SIGTERM, SIGINT or SIGHUP came during it: its wait for a held
    // database ended at once, a box then open ended and no later one shown, the steps after
    // the one under way not taken; the window is not to be shown.
    bool OnInitDialog();
    void InitLayout();
    void LoadPrivateFonts();
    // 1 when a saved account was put into the edits, else 0.
    int LoadSavedAccount();
    int AutoLoginThreadStart();

    // One sign-in attempt (the login button, Enter, WM_AUTO_LOGIN). SIGTERM, SIGINT or SIGHUP
    // (or the window's close) at any point of it ends it without Zentoba Plus being started: the
    // exchange under way is aborted, no step after it is taken, and the window closes.
    void OnBnClickedLogin();
    void OnBnClickedUpdate();
    void OnBnClickedJoin();
    void OnBnClickedFindId();
    void OnBnClickedFindPw();
    void OnBnClickedMinimize();
    void OnBnClickedClose();

    // The watch for Zentoba Plus's window, one call a second once it was started.
    void OnTimer(int timerId);
    // 1 when the window is there; else the miss counter goes up and 0.
    int CheckMainWindow();
    void OnLauncherExit(std::uint64_t wParam, std::int64_t lParam);
    // SIGTERM, SIGINT or SIGHUP (log-out, shutdown, Ctrl+C), on the window's thread once its
    // loop runs: the boxes and the update popup end and none opens after them, no sign-in step
    // is taken any more, and the window closes as its close button closes it.
    void OnShutdownSignal(int signal);
    // Closed (its close button, a signal, the desktop): the sign-in under way takes no step
    // after the one it is in.
    void done(int result) override;

    int CheckUpdateInfo();
    // Starts the download worker (an ended one of an earlier attempt is replaced): 0, or -1.
    int FileDownloadThreadStart();
    void ApplyUpdateFiles();
    void ClearFileList();

    // Window messages from other threads and from Zentoba Plus, handled on the window's thread.
    void PostMessage(unsigned message, std::uint64_t wParam, std::int64_t lParam);

    // What the window holds, by control id (nullptr for an unknown id).
    QWidget* GetDlgItem(int id) const;
    bool IdHasText() const { return m_bIdHasText != 0; }
    bool PwHasText() const { return m_bPwHasText != 0; }
    const std::string& GetIdText() const { return m_strID; }
    const std::string& GetPwText() const { return m_strPW; }
    int GetMissCount() const { return m_nMissCount; }
    int GetStartupUpdateState() const { return m_nStartupUpdateState; }
    bool IsWatchTimerActive() const { return m_watchTimer.isActive(); }
    const AccountRecord& GetAccount() const { return m_account; }
    const UpdateInfo& GetUpdateInfo() const { return m_info; }
    const VersionList& GetVersions() const { return m_versions; }
    const VersionList& GetUpdates() const { return m_updates; }
    CUpdatePopupDlg& GetUpdatePopup() { return m_updatePopup; }

  protected:
    // Ends the process at once with the exit code, saving and closing nothing.
    virtual void EndProcess(int exitCode);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    class DownloadToWindow;

    // OnInitDialog's steps, taken while the start's signal watch runs.
    void StartUp();
    // Whether a signal came during the start: the steps after the one under way are not taken.
    bool StartCutShort() const;
    // The steps of one sign-in attempt, on the window's thread, under the sign-in's watch.
    void SignIn();
    // Whether the launcher is to end (a signal since the window was made, taken or not yet, or
    // the close): no sign-in step is taken any more.
    bool SignInStopped() const;
    // Ends the attempt there, logged, when SignInStopped.
    bool StopsBefore(const char* step);

    // Enter runs the sign-in when the login button is enabled; neither Enter nor Escape ends
    // the window. True when the key was swallowed.
    bool PreTranslateMessage(QKeyEvent* event);
    void OnEnSetfocusId();
    void OnEnChangeId();
    void OnEnKillfocusId();
    void OnEnSetfocusPw();
    void OnEnChangePw();
    void OnEnKillfocusPw();
    // Puts a text into an edit the way the system does it: its change handler runs as if the
    // owner had typed it.
    void SetEditText(QLineEdit& edit, const std::string& text);
    void SetPasswordMask(bool masked);
    void OnCtlColor();
    void EndAttempt();
    void SetStatusText(const std::string& text);
    void BeginWaitCursor();
    void EndWaitCursor();
    void FileDownloadThreadProc(std::stop_token stop);
    // Stamps this launcher's version into `versions` and lists the rows in m_versions; false
    // when they were not read (the read's box, if any, shown; m_versions then empty).
    bool ReadVersionRows();
    // Whether the sign-in's update check has the installation's rows: those of the start, or
    // read now when the start's read failed; false (logged) leaves the update unchecked.
    bool VersionRowsForCheck();
    void OpenOwnerPage(const char* path);
    void StyleButton(CMyMfcButton& button, COLORREF faceNormal, COLORREF faceHover,
                     std::optional<COLORREF> textNormal, const char* image, const char* textFace,
                     bool transparent);

    // Records of the sign-in and the update: the account, the last platform-server exchange,
    // the installed files and the files to download.
    AccountRecord m_account;
    UpdateInfo m_info;
    VersionList m_versions;
    bool m_versionsRead = false;  // m_versions holds what `versions` holds
    VersionList m_updates;
    LauncherLogin m_login{m_account, m_info};
    LauncherUpdate m_update{m_info, m_versions, m_updates};

    std::string m_strID;
    std::string m_strPW;
    int m_bIdHasText = 0;
    int m_bPwHasText = 0;
    int m_nMissCount = 0;
    int m_nStartupUpdateState = 0;
    bool m_bWaitCursor = false;
    bool m_bDragging = false;
    QPoint m_dragOffset;

    QLabel m_staticTitle;
    CMyMfcButton m_btnMinimize;
    CMyMfcButton m_btnMaximize;
    CMyMfcButton m_btnClose;
    QFrame m_frame;
    QLineEdit m_editId;
    QLineEdit m_editPw;
    CMyMfcButton m_btnLogin;
    CMyMfcButton m_btnUpdate;
    QProgressBar m_progress;
    QLabel m_staticFile;
    QLabel m_staticStatus;
    QLabel m_staticVersion;
    QCheckBox m_chkAutoLogin;
    CMyMfcButton m_btnJoin;
    CMyMfcButton m_btnFindId;
    CMyMfcButton m_btnFindPw;
    QLabel m_staticBar;
    std::map<int, QWidget*> m_controls;
    QFont m_fontEdit;
    QFont m_fontSmall;

    CUpdatePopupDlg m_updatePopup;
    QTimer m_watchTimer;
    std::unique_ptr<PresenceServer> m_presence;
    std::unique_ptr<ShutdownSignalWatch> m_startWatch;  // during the start
    std::unique_ptr<ShutdownSignalNotifier> m_shutdownSignals;
    bool m_bEnding = false;
    // Requested by a signal or the close: aborts the sign-in's exchange and ends its waits.
    std::stop_source m_endStop;
    unsigned m_signalsBefore;  // ShutdownSignalsArrived when the window was made
    std::unique_ptr<DownloadToWindow> m_downloadObserver;
    std::jthread m_autoLoginThread;
    std::jthread m_downloadThread;
};

}  // namespace launcher

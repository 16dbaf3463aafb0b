#include "launcher/tessaro_launcher_dlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "controls/colorref.h"
#include "controls/font.h"
#include "controls/pending_exchange.h"
#include "controls/res_picture.h"
#include "controls/shutdown_notifier.h"
#include "core/cipher.h"
#include "core/clock.h"
#include "core/endpoints.h"
#include "core/http.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/prompter.h"
#include "db/database.h"
#include "db/user_folder.h"
#include "launcher/launcher_db.h"
#include "launcher/launcher_logo.h"
#include "launcher/launcher_programs.h"
#include "os/folder_file.h"
#include "os/presence.h"
#include "os/program_dir.h"
#include "os/shutdown_signals.h"
#include "os/single_instance.h"
#include "platform/update_check.h"

namespace launcher {

namespace {

constexpr char kLoggingIn[] = "        로그인 중입니다....";
constexpr char kUpdating[] = "업데이트 중...";
constexpr char kAlreadyRunning[] = "이미 프로그램이 실행중입니다.";
constexpr char kPlusAlreadyRunning[] = "프로그램이 이미 실행중입니다.";
constexpr char kEnterId[] = "아이디를 입력하세요.";
constexpr char kEnterPw[] = "비밀번호를 입력하세요.";
constexpr char kLoginFailed[] = "로그인이 실패했습니다.";
constexpr char kUpdateInfoFailed[] = "업데이트 정보를 가져오는데 실패했습니다.";
constexpr char kWarningCaption[] = "경고";
constexpr char kStartFailed[] = "실행에 실패했습니다.";

constexpr int kWidth = 380;
constexpr int kHeight = 580;
// The dark bar at the top: the window is dragged by it.
constexpr int kTopBarHeight = 56;
constexpr int kWatchIntervalMs = 1000;
// Ticks without Zentoba Plus's window after which its start counts as failed.
constexpr int kWatchMisses = 10;
constexpr auto kStepWait = std::chrono::milliseconds(1000);

constexpr COLORREF kDark = 0x333333;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kPlaceholderGrey = 0xD7D7D7;
constexpr COLORREF kLightFace = 0xE6E6E6;
constexpr COLORREF kLightHover = 0xA0A0A0;

std::string ClearedStatus() {
    return std::string(34, ' ');
}

std::string ResourcePath(const char* file) {
    return GetProgramDirectory() + "/res/" + file;
}

void SetColors(QWidget& widget, COLORREF text, std::optional<COLORREF> background) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, FromColorRef(text));
    palette.setColor(QPalette::Text, FromColorRef(text));
    palette.setColor(QPalette::ButtonText, FromColorRef(text));
    if (background) {
        palette.setColor(QPalette::Window, FromColorRef(*background));
        palette.setColor(QPalette::Base, FromColorRef(*background));
        palette.setColor(QPalette::Button, FromColorRef(*background));  // a check box's own
    }
    widget.setPalette(palette);
    widget.setAutoFillBackground(background.has_value());
}

}  // namespace

// The download's outcome and progress, carried to the window's thread in the order they
// happen, so the popup has shown the last page before it learns that all is done.
class CTessaroLauncherDlg::DownloadToWindow : public DownloadObserver {
  public:
    explicit DownloadToWindow(CTessaroLauncherDlg& dlg) : m_dlg(dlg) {}

    void SetStatusText(const std::string& text) override {
        Post([text](CTessaroLauncherDlg& dlg) { dlg.SetStatusText(text); });
    }
    void SetProgress(int percent, const std::string& text) override {
        Post([percent, text](CTessaroLauncherDlg& dlg) {
            dlg.m_progress.setValue(percent);
            dlg.SetStatusText(text);
            dlg.m_updatePopup.SetProgressText(text);
        });
    }
    void SetSuccess() override {
        Post([](CTessaroLauncherDlg& dlg) { dlg.m_updatePopup.SetSuccess(); });
    }
    void SetFailure() override {
        Post([](CTessaroLauncherDlg& dlg) { dlg.m_updatePopup.SetFailure(); });
    }

  private:
    template <typename Work>
    void Post(Work work) {
        CTessaroLauncherDlg* dlg = &m_dlg;
        QMetaObject::invokeMethod(
            dlg, [dlg, work] { work(*dlg); }, Qt::QueuedConnection);
    }

    CTessaroLauncherDlg& m_dlg;
};

CTessaroLauncherDlg::CTessaroLauncherDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      m_staticTitle(this),
      m_btnMinimize(this, CMyMfcButton::Mode::Launcher),
      m_btnMaximize(this, CMyMfcButton::Mode::Launcher),
      m_btnClose(this, CMyMfcButton::Mode::Launcher),
      m_frame(this),
      m_editId(this),
      m_editPw(this),
      m_btnLogin(this, CMyMfcButton::Mode::Launcher),
      m_btnUpdate(QString::fromUtf8("업데이트"), this, CMyMfcButton::Mode::Launcher),
      m_progress(this),
      m_staticFile(this),
      m_staticStatus(this),
      m_staticVersion(this),
      m_chkAutoLogin(QString::fromUtf8("  자동로그인"), this),
      m_btnJoin(this, CMyMfcButton::Mode::Launcher),
      m_btnFindId(QString::fromUtf8("아이디 찾기"), this, CMyMfcButton::Mode::Launcher),
      m_btnFindPw(QString::fromUtf8("비밀번호 찾기"), this, CMyMfcButton::Mode::Launcher),
      m_staticBar(QStringLiteral("|"), this),
      m_updatePopup(this),
      m_signalsBefore(ShutdownSignalsArrived()),
      m_downloadObserver(std::make_unique<DownloadToWindow>(*this)) {
    SetLogLevel('i');
    m_controls = {{IDC_EDIT_ID, &m_editId},
                  {IDC_EDIT_PW, &m_editPw},
                  {IDC_FRAME, &m_frame},
                  {IDC_PROGRESS, &m_progress},
                  {IDC_CHECK_AUTO_LOGIN, &m_chkAutoLogin},
                  {IDC_STATIC_TITLE, &m_staticTitle},
                  {IDC_BUTTON_CLOSE, &m_btnClose},
                  {IDC_BUTTON_MINIMIZE, &m_btnMinimize},
                  {IDC_BUTTON_MAXIMIZE, &m_btnMaximize},
                  {IDC_STATIC_FILE, &m_staticFile},
                  {IDC_BUTTON_LOGIN, &m_btnLogin},
                  {IDC_BUTTON_UPDATE, &m_btnUpdate},
                  {IDC_STATIC_STATUS, &m_staticStatus},
                  {IDC_STATIC_VERSION, &m_staticVersion},
                  {IDC_BUTTON_JOIN, &m_btnJoin},
                  {IDC_BUTTON_FIND_ID, &m_btnFindId},
                  {IDC_BUTTON_FIND_PW, &m_btnFindPw},
                  {IDC_STATIC_BAR, &m_staticBar}};
    // Neither Enter nor Escape reaches a button or the dialog's own handling.
    for (auto& [id, control] : m_controls) {
        control->installEventFilter(this);
        if (auto* button = qobject_cast<QPushButton*>(control)) button->setAutoDefault(false);
    }
    // The dialog template's font, "MS Shell Dlg" 8.
    setFont(MakeFont("Noto Sans", -11, 400));

    connect(&m_btnMinimize, &QPushButton::clicked, this, [this] { OnBnClickedMinimize(); });
    connect(&m_btnClose, &QPushButton::clicked, this, [this] { OnBnClickedClose(); });
    connect(&m_btnLogin, &QPushButton::clicked, this, [this] { OnBnClickedLogin(); });
    connect(&m_btnUpdate, &QPushButton::clicked, this, [this] { OnBnClickedUpdate(); });
    connect(&m_btnJoin, &QPushButton::clicked, this, [this] { OnBnClickedJoin(); });
    connect(&m_btnFindId, &QPushButton::clicked, this, [this] { OnBnClickedFindId(); });
    connect(&m_btnFindPw, &QPushButton::clicked, this, [this] { OnBnClickedFindPw(); });
    connect(&m_editId, &QLineEdit::textChanged, this, [this] { OnEnChangeId(); });
    connect(&m_editPw, &QLineEdit::textChanged, this, [this] { OnEnChangePw(); });
    m_watchTimer.setParent(this);
    m_watchTimer.setInterval(kWatchIntervalMs);
    connect(&m_watchTimer, &QTimer::timeout, this, [this] { OnTimer(TIMER_MAIN_WATCH); });
}

CTessaroLauncherDlg::~CTessaroLauncherDlg() {
    // Nothing may reach the window once it is going: Zentoba Plus's messages, the signals, the
    // watch, the workers.
    m_presence.reset();
    m_shutdownSignals.reset();
    m_watchTimer.stop();
    if (m_downloadThread.joinable()) {
        m_downloadThread.request_stop();
        m_downloadThread.join();
    }
    if (m_autoLoginThread.joinable()) m_autoLoginThread.join();
    EndWaitCursor();
}

void CTessaroLauncherDlg::done(int result) {
    m_endStop.request_stop();
    QDialog::done(result);
}

int CTessaroLauncherDlg::DoModal() {
    // Asked to end during the start: the window is never shown.
    if (!OnInitDialog()) return QDialog::Rejected;
    return exec();
}

QWidget* CTessaroLauncherDlg::GetDlgItem(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Start-up and layout

bool CTessaroLauncherDlg::OnInitDialog() {
    // Until the window's loop runs, nothing else reads the shutdown signals. One that comes ends
    // every wait for a held database at once, refuses every box after it and ends the one open;
    // the start ends when its step ends, and the window is never shown.
    m_startWatch = std::make_unique<ShutdownSignalWatch>([] {
        MarkProgramEnding();
        EndDatabaseWaits();
    });
    LogPrint('i', "\n[Debug][Launcher] Launcher Start %s", kLauncherVersion);
    StartUp();
    int came = m_startWatch->Stop();
    m_startWatch.reset();
    // From here on the window's loop reads the signals. One that came as the watch stopped
    // waits in their pipe: it is still the start's.
    m_shutdownSignals =
        std::make_unique<ShutdownSignalNotifier>([this](int signal) { OnShutdownSignal(signal); });
    if (came == 0 && m_shutdownSignals->IsWatching())
        came = TakeShutdownSignal(WatchShutdownSignals());
    if (came == 0) return true;
    LogPrint('i', "[Debug][Launcher] %s during the start: ends without showing the window",
             ShutdownSignalName(came));
    m_bEnding = true;
    if (!ProgramEnding()) MarkProgramEnding();
    return false;
}

bool CTessaroLauncherDlg::StartCutShort() const {
    return m_startWatch && m_startWatch->Signal() != 0;
}

void CTessaroLauncherDlg::StartUp() {
    // The sign-in writes the session and the password into account.mdb: not into a file an
    // older install left readable to others, beside the settings that decrypt it.
    TightenUserData();
    LoadPrivateFonts();
    InitLayout();

    // What the start reads of the program folder is looked at first: a FIFO, a device or a
    // folder in a file's place, or a settings file past its bound, is named in its box and
    // nothing of the folder is read, as when another program holds account.mdb: no saved
    // account, no sign-in by itself; the window waits for the owner.
    if (const UserFolderCheck files = LookAtProgramFiles(kLauncherWindowTitle); !files.go_on) {
        if (StartCutShort()) return;
        ShowMessage(files.message);
        SetEditText(m_editId, "");
        m_chkAutoLogin.setChecked(true);
        return;
    }
    if (StartCutShort()) return;

    // Every file of `versions` carries this launcher's version from now on. Rows that cannot be
    // read now are read again by the sign-in's update check.
    m_versionsRead = ReadVersionRows();
    if (!m_versionsRead)
        LogPrint('e',
                 "[Launcher] versions of config.mdb not read: read again before the update "
                 "check");
    if (StartCutShort()) return;

    if (LoadSavedAccount() == 1) {
        // Zentoba Plus asks for an update with this flag: the sign-in then starts by itself.
        // A read that failed (its box was shown) is no update asked for: the sign-in then
        // starts by itself only when staff chose it.
        const int asked = GetUpdateCheckState();
        if (asked < 0)
            LogPrint(
                'e',
                "[Launcher] update_check of config.mdb not read [%d]: no update taken as asked",
                asked);
        if (StartCutShort()) return;
        m_nStartupUpdateState = asked > 0 ? asked : 0;
        if (m_nStartupUpdateState != 0 || m_chkAutoLogin.isChecked()) {
            AutoLoginThreadStart();
            if (m_nStartupUpdateState != 0) ResetUpdateCheckState();
            return;
        }
    }
    m_chkAutoLogin.setChecked(true);
}

void CTessaroLauncherDlg::LoadPrivateFonts() {
    const QDir folder(QString::fromStdString(GetProgramDirectory() + "/res/fonts"));
    for (const QString& name : folder.entryList(QDir::Files)) {
        // Through the one opener of the folder's files: a FIFO put there is never waited for.
        const FolderFile font =
            ReadFolderFile(folder.filePath(name).toStdString(), kFontFileBound, Links::Followed);
        if (font.kind == FolderFile::Read)  // one that fails is skipped
            QFontDatabase::addApplicationFontFromData(
                QByteArray(font.text.data(), static_cast<qsizetype>(font.text.size())));
    }
}

void CTessaroLauncherDlg::StyleButton(CMyMfcButton& button, COLORREF faceNormal, COLORREF faceHover,
                                      std::optional<COLORREF> textNormal, const char* image,
                                      const char* textFace, bool transparent) {
    button.SetFaceColorNormal(faceNormal).SetFaceColorHover(faceHover);
    if (textNormal) button.SetTextColorNormal(*textNormal);
    button.ApplyNormalColors();
    QPixmap picture;
    if (image && !(picture = LoadResPicture(image)).isNull()) {
        button.SetImage(picture);
        button.SetTransparent(transparent);
        return;
    }
    // Without its picture a button shows its face colour and, where the picture carried the
    // words, the words.
    button.SetTransparent(transparent && !image);
    if (textFace) button.setText(QString::fromUtf8(textFace));
}

void CTessaroLauncherDlg::InitLayout() {
    // Zentoba Plus finds the launcher by this title.
    setWindowTitle(QString::fromUtf8(kLauncherWindowTitle));
    m_presence = std::make_unique<PresenceServer>(
        kLauncherWindowTitle, [this](const PresenceMessage& message) -> std::int64_t {
            if (message.message == WM_LAUNCHER_EXIT)
                PostMessage(message.message, message.wParam, message.lParam);
            return 0;
        });
    RemoveSetupFile();

    QRect screen(0, 0, 1024, 768);
    if (const QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->geometry();
    setFixedSize(kWidth, kHeight);
    move(screen.x() + static_cast<int>(screen.width() / 2.0 - kWidth / 2.0),
         screen.y() + static_cast<int>(screen.height() / 2.0 - kHeight / 2.0));

    StyleButton(m_btnClose, kDark, 0x3232E6, std::nullopt, "launcher_close.png", "✕", false);
    StyleButton(m_btnMinimize, kDark, 0x646464, std::nullopt, "launcher_minimal.png", "─", false);
    for (CMyMfcButton* button : {&m_btnClose, &m_btnMinimize})
        if (button->GetImage().isNull()) {
            button->SetTextColorNormal(kWhite).SetTextColorHover(kWhite).ApplyNormalColors();
            button->setFont(MakeFont("Noto Sans", 20, 400));
        }
    m_btnClose.setGeometry(339, 1, 38, 55);
    m_btnMinimize.setGeometry(299, 1, 38, 55);
    m_btnMaximize.hide();
    m_frame.hide();
    m_staticTitle.setGeometry(0, 0, 0, 0);

    for (QLineEdit* edit : {&m_editId, &m_editPw}) edit->setFrame(true);
    SetEditText(m_editId, kIdPlaceholder);
    SetEditText(m_editPw, kPwPlaceholder);
    m_bIdHasText = 0;
    m_bPwHasText = 0;
    m_editId.setGeometry(48, 282, 280, 48);
    m_editPw.setGeometry(48, 340, 280, 48);

    m_chkAutoLogin.setGeometry(48, 458, 90, 20);
    StyleButton(m_btnFindId, kLightFace, kLightHover, kLightHover, nullptr, nullptr, true);
    m_btnFindId.setGeometry(154, 458, 80, 20);
    m_staticBar.setGeometry(238, 458, 8, 20);
    StyleButton(m_btnFindPw, kLightFace, kLightHover, kLightHover, nullptr, nullptr, true);
    m_btnFindPw.setGeometry(250, 458, 90, 20);
    StyleButton(m_btnLogin, kLightFace, kLightHover, std::nullopt, "zentoba_login.png", "로그인",
                true);
    m_btnLogin.setGeometry(48, 398, 283, 55);
    StyleButton(m_btnJoin, kLightFace, kLightHover, std::nullopt, "zentoba_new_account.png",
                "회원가입", true);
    m_btnJoin.setGeometry(48, 488, 285, 55);
    StyleButton(m_btnUpdate, kLightFace, kLightHover, std::nullopt, nullptr, nullptr, false);
    m_btnUpdate.setGeometry(210, 290, 100, 20);
    m_btnUpdate.hide();
    for (CMyMfcButton* button : {&m_btnLogin, &m_btnJoin})
        if (button->GetImage().isNull()) button->setFont(MakeFont("Noto Sans", 24, 700));

    m_progress.setRange(0, 100);
    m_progress.setTextVisible(false);
    m_progress.setStyleSheet(
        QStringLiteral("QProgressBar { border: none; background: %1; }"
                       "QProgressBar::chunk { background: %2; }")
            .arg(FromColorRef(0xECECEC).name(), FromColorRef(0xC57D00).name()));
    m_progress.setGeometry(10, 500, 330, 20);
    m_progress.hide();
    m_progress.setValue(0);

    m_fontEdit = MakeFont("Noto Sans", 35, 700);
    m_fontSmall = MakeFont("Noto Sans", 15, 700);
    m_editId.setFont(m_fontEdit);
    m_editPw.setFont(m_fontEdit);
    for (QWidget* control :
         std::initializer_list<QWidget*>{&m_chkAutoLogin, &m_staticBar, &m_btnFindId, &m_btnFindPw})
        control->setFont(m_fontSmall);

    m_staticFile.setGeometry(165, 540, 200, 20);
    m_staticStatus.setGeometry(165, 555, 200, 20);
    m_staticVersion.setGeometry(12, 555, 60, 20);
    m_staticFile.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_staticStatus.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_staticFile.setText(QString());
    m_staticStatus.setText(QString());
    m_staticVersion.setText(QString::fromUtf8(kLauncherVersion));
    OnCtlColor();
}

void CTessaroLauncherDlg::OnCtlColor() {
    constexpr COLORREF kBlack = 0x000000;
    SetColors(m_editId, m_bIdHasText ? kBlack : kPlaceholderGrey, kWhite);
    SetColors(m_editPw, m_bPwHasText ? kBlack : kPlaceholderGrey, kWhite);
    SetColors(m_chkAutoLogin, kPlaceholderGrey, kWhite);
    SetColors(m_staticTitle, kWhite, 0x3C3C3C);
    SetColors(m_staticFile, kPlaceholderGrey, kWhite);
    SetColors(m_staticBar, kPlaceholderGrey, kWhite);
    SetColors(m_staticStatus, kDark, kWhite);
    SetColors(m_staticVersion, kDark, kWhite);
}

int CTessaroLauncherDlg::LoadSavedAccount() {
    std::string err;
    if (LoadAccount(m_account, &err) != 0) {
        SetEditText(m_editId, "");
        return 0;
    }
    // The row keeps them encrypted; the window and the sign-in work with the clear text.
    std::string id, pw;
    if (DecryptText(m_account.ID, id) != 0) id.clear();
    if (DecryptText(m_account.PW, pw) != 0) pw.clear();
    m_account.ID = id;
    m_account.PW = pw;
    m_chkAutoLogin.setChecked(m_account.auto_login != 0);
    SetEditText(m_editId, id);
    if (!pw.empty()) {
        SetPasswordMask(true);
        SetEditText(m_editPw, pw);
    }
    return id.empty() && pw.empty() ? 0 : 1;
}

int CTessaroLauncherDlg::AutoLoginThreadStart() {
    if (!m_autoLoginThread.joinable()) {
        try {
            m_autoLoginThread = std::jthread([this] { PostMessage(WM_AUTO_LOGIN, 0, 0); });
        } catch (const std::system_error&) {
            return -1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The two edits and their placeholders

void CTessaroLauncherDlg::SetEditText(QLineEdit& edit, const std::string& text) {
    {
        QSignalBlocker quiet(edit);
        edit.setText(QString::fromStdString(text));
    }
    if (&edit == &m_editId)
        OnEnChangeId();
    else
        OnEnChangePw();
}

void CTessaroLauncherDlg::SetPasswordMask(bool masked) {
    m_editPw.setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    m_editPw.setStyleSheet(masked ? QStringLiteral("lineedit-password-character: 42;") : QString());
    m_editPw.update();
}

void CTessaroLauncherDlg::OnEnSetfocusId() {
    if (m_strID.empty() || m_strID == kIdPlaceholder) {
        SetEditText(m_editId, "");
        m_strID.clear();
        m_bIdHasText = 0;
    } else {
        m_bIdHasText = 1;
    }
    OnCtlColor();
}

void CTessaroLauncherDlg::OnEnChangeId() {
    m_strID = m_editId.text().toStdString();
    m_bIdHasText = 1;
    OnCtlColor();
}

void CTessaroLauncherDlg::OnEnKillfocusId() {
    if (!m_strID.empty()) return;
    SetEditText(m_editId, kIdPlaceholder);
    m_bIdHasText = 0;
    OnCtlColor();
}

void CTessaroLauncherDlg::OnEnSetfocusPw() {
    if (!m_strPW.empty() && m_strPW != kPwPlaceholder) return;
    SetEditText(m_editPw, "");
    m_strPW.clear();
    SetPasswordMask(true);
}

void CTessaroLauncherDlg::OnEnChangePw() {
    m_strPW = m_editPw.text().toStdString();
    m_bPwHasText = 1;
    OnCtlColor();
}

void CTessaroLauncherDlg::OnEnKillfocusPw() {
    if (!m_strPW.empty()) return;
    SetPasswordMask(false);
    SetEditText(m_editPw, kPwPlaceholder);
    m_bPwHasText = 0;
    OnCtlColor();
}

// ---------------------------------------------------------------------------------------------
// One sign-in attempt

void CTessaroLauncherDlg::OnBnClickedLogin() {
    // The steps wait on the window's thread, where no loop reads the shutdown signals: a watch of
    // their own takes one, aborts the exchange under way, ends a wait for a held database and the
    // box then open, and no step is taken after it. The window then closes as on the signal.
    ShutdownSignalWatch watch([this] {
        MarkProgramEnding();
        EndDatabaseWaits();
        m_endStop.request_stop();
    });
    {
        HttpAbortScope abort(m_endStop.get_token());
        SignIn();
    }
    // One that came as the watch stopped waits in the signals' pipe for the window's loop.
    if (const int came = watch.Stop(); came != 0 && !m_bEnding) OnShutdownSignal(came);
}

bool CTessaroLauncherDlg::SignInStopped() const {
    return m_bEnding || m_endStop.stop_requested() || ShutdownSignalsArrived() != m_signalsBefore;
}

bool CTessaroLauncherDlg::StopsBefore(const char* step) {
    if (!SignInStopsBefore([this] { return SignInStopped(); }, step)) return false;
    EndAttempt();
    return true;
}

void CTessaroLauncherDlg::SignIn() {
    LogPrint('i', "[Debug][Launcher] Login Start");
    if (StopsBefore("the instance probe")) return;
    // Zentoba Plus runs already: nothing to sign in for, and nothing may touch its files.
    if (SingleInstanceLock::IsHeldElsewhere(kPlusInstanceName)) {
        ShowMessage(kAlreadyRunning);
        LogPrint('i', "Program already running.");
        EndProcess(0);
        return;
    }
    m_btnLogin.setEnabled(false);
    SetStatusText(kLoggingIn);
    BeginWaitCursor();

    if (m_strID.empty() || m_strID == kIdPlaceholder) {
        ShowMessage(kEnterId);
        EndAttempt();
        return;
    }
    if (m_strPW.empty() || m_strPW == kPwPlaceholder) {
        ShowMessage(kEnterPw);
        EndAttempt();
        return;
    }
    const LoginInput input{m_editId.text().toStdString(), m_editPw.text().toStdString(),
                           m_chkAutoLogin.isChecked() ? 1 : 0};
    if (m_login.CheckLoginInfo(input, [this] { return SignInStopped(); }) != 0) {
        EndAttempt();  // the step that failed has said why
        return;
    }
    LogPrint('i', "[Debug][Launcher] CheckLoginInfo OK");

    const std::stop_token stop = m_endStop.get_token();
    if (std::string(kLauncherVersion).find("TEST") == std::string::npos) {
        if (VersionRowsForCheck()) {
            const int checked = CheckUpdateInfo();
            // A check the signal cut short is no failure to tell.
            if (StopsBefore("closing Zentoba Plus")) return;
            if (checked != 0) {
                ShowMessage(kUpdateInfoFailed, MB_OK, kWarningCaption);
                EndAttempt();
                return;
            }
            LogPrint('i', "[Debug][Launcher] CheckUpdateInfo OK");
        } else if (StopsBefore("closing Zentoba Plus")) {
            return;
        }
        CloseProcess(kPlusWindowTitle, stop);
        RemoveSetupFile(stop);
        LogPrint('i', "[Debug][Launcher] CloseProcess / RemoveSetupFIle OK");
        GetClock().SleepFor(kStepWait, stop);
        if (!m_updates.empty()) {
            if (StopsBefore("the download")) return;
            m_staticFile.setText(QString::fromUtf8(kUpdating));
            bool updated = false;
            if (FileDownloadThreadStart() == 0) {
                LogPrint('i', "[Debug][Launcher] FileDownloadThreadStart");
                updated = m_updatePopup.DoModal() == IDOK;
            }
            if (updated) {
                LogPrint('i', "[Debug][Launcher] Update Success");
                ApplyUpdateFiles();
            } else {
                LogPrint('i', "[Debug][Launcher] Update Fail");
            }
            LogPrint('i', "[Debug][Launcher] FileDownload Finish");
        }
    }

    // Asked to end meanwhile (the popup or a box was ended for it): Zentoba Plus is not started.
    if (StopsBefore("starting Zentoba Plus")) return;
    SetStatusText(kLoggingIn);
    ClearFileList();
    LogPrint('i', "[Debug][Launcher] ClearFileList");
    GetClock().SleepFor(kStepWait, stop);
    EndWaitCursor();
    // Right before the start: a signal that came during the wait, or a moment ago, is seen here.
    if (StopsBefore("starting Zentoba Plus")) return;
    StartExternProcess();
    // The login button stays disabled: the watch gives it back if Zentoba Plus never shows.
    m_watchTimer.start();
    LogPrint('i', "[Debug][Launcher] StartExternProcess");
}

void CTessaroLauncherDlg::EndAttempt() {
    m_btnLogin.setEnabled(true);
    SetStatusText(ClearedStatus());
    EndWaitCursor();
}

void CTessaroLauncherDlg::SetStatusText(const std::string& text) {
    m_staticStatus.setText(QString::fromStdString(text));
}

void CTessaroLauncherDlg::BeginWaitCursor() {
    if (m_bWaitCursor) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bWaitCursor = true;
}

void CTessaroLauncherDlg::EndWaitCursor() {
    if (!m_bWaitCursor) return;
    QApplication::restoreOverrideCursor();
    m_bWaitCursor = false;
}

int CTessaroLauncherDlg::CheckUpdateInfo() {
    return m_update.CheckUpdateInfo();
}

int CTessaroLauncherDlg::FileDownloadThreadStart() {
    if (m_downloadThread.joinable()) m_downloadThread.join();  // ended with its popup
    // The popup learns the outcome from here on; it must not forget one that comes early.
    m_updatePopup.Reset();
    try {
        m_downloadThread =
            std::jthread([this](std::stop_token stop) { FileDownloadThreadProc(stop); });
    } catch (const std::system_error&) {
        return -1;
    }
    return 0;
}

void CTessaroLauncherDlg::FileDownloadThreadProc(std::stop_token stop) {
    m_update.DownloadUpdateFiles(*m_downloadObserver, stop);
}

void CTessaroLauncherDlg::ApplyUpdateFiles() {
    m_update.ApplyUpdateFiles();
}

bool CTessaroLauncherDlg::ReadVersionRows() {
    ::UpdateInfo rows;
    const int read = ::UpdateOwnVersionRows(rows);
    m_versions.clear();
    for (const ::VersionEntry& row : rows.versions)
        m_versions.push_back({row.file_name, row.version});
    return ::VersionRowsRead(read);
}

bool CTessaroLauncherDlg::VersionRowsForCheck() {
    if (m_versionsRead) return true;
    m_versionsRead = ReadVersionRows();
    // A check without the rows would ask about no file, and what the server lists would be taken
    // for an installation of the programs alone: nothing is checked (the sign-in starts Zentoba
    // Plus as installed, the hidden update button says the check failed); the next one reads the
    // rows again.
    if (!m_versionsRead)
        LogPrint('e', "[Launcher] no update check: the versions of config.mdb were not read");
    return m_versionsRead;
}

void CTessaroLauncherDlg::ClearFileList() {
    m_versions.clear();
    m_updates.clear();
}

void CTessaroLauncherDlg::OnBnClickedUpdate() {
    const LoginInput input{m_editId.text().toStdString(), m_editPw.text().toStdString(),
                           m_chkAutoLogin.isChecked() ? 1 : 0};
    if (m_login.CheckLoginInfo(input) != 0) {
        ShowMessage(kLoginFailed, MB_OK, kWarningCaption);
        return;
    }
    if (!VersionRowsForCheck() || CheckUpdateInfo() != 0) {
        ShowMessage(kUpdateInfoFailed, MB_OK, kWarningCaption);
        return;
    }
    m_staticFile.setText(QString::fromUtf8(kUpdating));
    if (FileDownloadThreadStart() == 0) m_updatePopup.DoModal();
}

// ---------------------------------------------------------------------------------------------
// Watching for Zentoba Plus, and its word to end

void CTessaroLauncherDlg::OnTimer(int timerId) {
    if (timerId != TIMER_MAIN_WATCH) return;
    if (CheckMainWindow()) return;
    // Started for an update, the launcher waits as long as it takes.
    if (m_nMissCount > kWatchMisses && m_nStartupUpdateState == 0) {
        m_watchTimer.stop();
        m_btnLogin.setEnabled(true);
        SetStatusText(ClearedStatus());
        ShowMessage(kStartFailed);
        m_nMissCount = 0;
    }
}

int CTessaroLauncherDlg::CheckMainWindow() {
    if (FindPlusWindow()) return 1;
    ++m_nMissCount;
    return 0;
}

void CTessaroLauncherDlg::OnLauncherExit(std::uint64_t wParam, std::int64_t) {
    if (wParam == 0) ShowMessage(kPlusAlreadyRunning);
    EndProcess(0);
}

void CTessaroLauncherDlg::OnShutdownSignal(int signal) {
    LogPrint('i', "[Debug][Launcher] %s: closing", ShutdownSignalName(signal));
    m_bEnding = true;
    m_endStop.request_stop();
    // No box or popup opens after it (a sign-in step that resumes once its box ended).
    if (!ProgramEnding()) MarkProgramEnding();
    m_watchTimer.stop();
    EndModalDialogs(this);
    close();
}

void CTessaroLauncherDlg::EndProcess(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void CTessaroLauncherDlg::PostMessage(unsigned message, std::uint64_t wParam, std::int64_t lParam) {
    QMetaObject::invokeMethod(
        this,
        [this, message, wParam, lParam] {
            if (message == WM_AUTO_LOGIN)
                OnBnClickedLogin();
            else if (message == WM_LAUNCHER_EXIT)
                OnLauncherExit(wParam, lParam);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Buttons, keys, mouse and painting

void CTessaroLauncherDlg::OnBnClickedMinimize() {
    QMetaObject::invokeMethod(this, &QWidget::showMinimized, Qt::QueuedConnection);
}

void CTessaroLauncherDlg::OnBnClickedClose() {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CTessaroLauncherDlg::OpenOwnerPage(const char* path) {
    QDesktopServices::openUrl(
        QUrl(QString::fromStdString("http://" + GetEndpointHost("platform_web") + path)));
}

void CTessaroLauncherDlg::OnBnClickedJoin() {
    OpenOwnerPage("/member/join.php");
}

void CTessaroLauncherDlg::OnBnClickedFindId() {
    OpenOwnerPage("/member/find_id.php");
}

void CTessaroLauncherDlg::OnBnClickedFindPw() {
    OpenOwnerPage("/member/find_pw.php");
}

bool CTessaroLauncherDlg::PreTranslateMessage(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_btnLogin.isEnabled()) OnBnClickedLogin();
            return true;
        case Qt::Key_Escape:
            return true;
        default:
            return false;
    }
}

bool CTessaroLauncherDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (PreTranslateMessage(static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::FocusIn:
            if (watched == &m_editId) OnEnSetfocusId();
            if (watched == &m_editPw) OnEnSetfocusPw();
            break;
        case QEvent::FocusOut:
            if (watched == &m_editId) OnEnKillfocusId();
            if (watched == &m_editPw) OnEnKillfocusPw();
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void CTessaroLauncherDlg::keyPressEvent(QKeyEvent* event) {
    if (!PreTranslateMessage(event)) QDialog::keyPressEvent(event);
}

void CTessaroLauncherDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kDark));
    painter.fillRect(QRect(1, kTopBarHeight, width() - 2, height() - kTopBarHeight - 1),
                     FromColorRef(kWhite));
    DrawLogo(painter, ResourcePath("zentoba_logo.png"), QPoint(48, 116), FromColorRef(kDark), 60);
}

void CTessaroLauncherDlg::mousePressEvent(QMouseEvent* event) {
    // The top bar is the window's caption: a press there moves the window with the mouse.
    if (event->button() == Qt::LeftButton && event->position().y() < kTopBarHeight) {
        const bool moving = windowHandle() && windowHandle()->startSystemMove();
        if (!moving) {
            m_bDragging = true;
            m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
    }
    QDialog::mousePressEvent(event);
}

void CTessaroLauncherDlg::mouseMoveEvent(QMouseEvent* event) {
    if (m_bDragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void CTessaroLauncherDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_bDragging = false;
    QDialog::mouseReleaseEvent(event);
}

}  // namespace launcher

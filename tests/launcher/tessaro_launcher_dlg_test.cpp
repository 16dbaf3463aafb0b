#include "launcher/tessaro_launcher_dlg.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "../controls/pixels.h"
#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/clock.h"
#include "core/messages.h"
#include "launcher/launcher_programs.h"
#include "launcher_fixture.h"
#include "os/presence.h"
#include "os/single_instance.h"

namespace fs = std::filesystem;

namespace launcher {

// Collects the pages the window asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    std::vector<std::string> urls;
  public slots:
    void Open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

namespace {

constexpr char kLoggingIn[] = "        로그인 중입니다....";

// The window, with the end of the process recorded instead of carried out.
class TestLauncherDlg : public CTessaroLauncherDlg {
  public:
    std::optional<int> endedWith;

  protected:
    void EndProcess(int exitCode) override { endedWith = exitCode; }
};

class LauncherDlgTest : public LauncherFixture {
  protected:
    QLineEdit& IdEdit() { return *static_cast<QLineEdit*>(dlg.GetDlgItem(1000)); }
    QLineEdit& PwEdit() { return *static_cast<QLineEdit*>(dlg.GetDlgItem(1001)); }
    QCheckBox& AutoLogin() { return *static_cast<QCheckBox*>(dlg.GetDlgItem(1005)); }
    QWidget& LoginButton() { return *dlg.GetDlgItem(1013); }
    std::string Status() {
        return static_cast<QLabel*>(dlg.GetDlgItem(1015))->text().toStdString();
    }
    // What the owner types into an edit.
    void Type(QLineEdit& edit, const std::string& text) {
        edit.setFocus();
        edit.setText(QString::fromStdString(text));
    }
    std::size_t WebRequests() const { return platform.Requests().size(); }

    // The file Zentoba Plus's update brings: a program of this machine that leaves
    // "<itself>-ran" where it ran, a few pages long.
    static std::string PlusProgram() { return TempProgramFolder::ReadFile(ZENTOBA_TEST_PROGRAM); }
    // Zentoba Plus as that program: "zentoba-plus-ran" tells that it was started.
    void InstallPlusStandIn() const {
        TempProgramFolder::WriteFile(folder.File("zentoba-plus"), PlusProgram());
        ::chmod(folder.File("zentoba-plus").c_str(), 0755);
    }
    // Another run of the launcher, after one that a signal ended: a program that runs, an empty
    // log, and the owner's account saved without automatic sign-in as the only row (a sign-in
    // saves it with the box checked).
    void NextRun() const {
        ResetProgramPhase();
        ResumeDatabaseWaits();
        fs::remove_all(folder.File("logs"));
        Exec("account.mdb", "DELETE FROM account");
        SaveAccountRow(kMemberId, kPassword, 0);
    }
    // Waits, without running the window's events (another thread, or the window's own inside a
    // step of the sign-in), until the condition holds or about 20 s have passed.
    static bool Awaited(const std::function<bool()>& condition) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition() && std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return condition();
    }
    // The sign-in's steps as its log tells them ("Login Start", ...).
    std::vector<std::string> Steps() const {
        std::vector<std::string> steps;
        for (const auto& line : LogMessages())
            if (line.rfind("[Debug][Launcher] ", 0) == 0) steps.push_back(line.substr(18));
        return steps;
    }

    TestLauncherDlg dlg;
};

TEST_F(LauncherDlgTest, TheWindowAsLaidOut) {
    dlg.OnInitDialog();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));

    EXPECT_EQ(dlg.size(), QSize(380, 580));
    EXPECT_EQ(dlg.windowTitle().toStdString(), kLauncherWindowTitle);
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    struct Place {
        int id;
        QRect rect;
        bool visible;
    };
    for (const Place& p :
         {Place{1010, {299, 1, 38, 55}, true}, Place{1009, {339, 1, 38, 55}, true},
          Place{1000, {48, 282, 280, 48}, true}, Place{1001, {48, 340, 280, 48}, true},
          Place{1013, {48, 398, 283, 55}, true}, Place{1014, {210, 290, 100, 20}, false},
          Place{1005, {48, 458, 90, 20}, true}, Place{1018, {154, 458, 80, 20}, true},
          Place{1020, {238, 458, 8, 20}, true}, Place{1019, {250, 458, 90, 20}, true},
          Place{1017, {48, 488, 285, 55}, true}, Place{1003, {10, 500, 330, 20}, false},
          Place{1012, {165, 540, 200, 20}, true}, Place{1015, {165, 555, 200, 20}, true},
          Place{1016, {12, 555, 60, 20}, true}}) {
        SCOPED_TRACE(p.id);
        EXPECT_EQ(dlg.GetDlgItem(p.id)->geometry(), p.rect);
        EXPECT_EQ(dlg.GetDlgItem(p.id)->isVisible(), p.visible);
    }
    EXPECT_FALSE(dlg.GetDlgItem(1011)->isVisible());
    EXPECT_EQ(static_cast<QLabel*>(dlg.GetDlgItem(1016))->text(), "v1.57");
    EXPECT_EQ(static_cast<QCheckBox*>(dlg.GetDlgItem(1005))->text(),
              QString::fromUtf8("  자동로그인"));

    // No saved account: the id edit was emptied, the password edit shows its placeholder.
    EXPECT_EQ(IdEdit().text(), "");
    EXPECT_EQ(PwEdit().text().toStdString(), kPwPlaceholder);
    EXPECT_FALSE(dlg.PwHasText());
    // Focusing the empty id edit and leaving it brings its placeholder back, grey.
    IdEdit().setFocus();
    PwEdit().setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(IdEdit().text().toStdString(), kIdPlaceholder);
    EXPECT_FALSE(dlg.IdHasText());
    EXPECT_EQ(PwEdit().text(), "");  // the password edit took the focus: its placeholder went
    EXPECT_EQ(PwEdit().echoMode(), QLineEdit::Password);
    LoginButton().setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(PwEdit().text().toStdString(), kPwPlaceholder);
    EXPECT_EQ(PwEdit().echoMode(), QLineEdit::Normal);

    const QImage image = dlg.grab().toImage();
    const std::string shot = "/tmp/zentoba-launcher-window.png";
    EXPECT_TRUE(image.save(QString::fromStdString(shot)));
    EXPECT_TRUE(NearColor(image.pixelColor(10, 20), 0x333333));    // top bar
    EXPECT_TRUE(NearColor(image.pixelColor(0, 300), 0x333333));    // frame, left
    EXPECT_TRUE(NearColor(image.pixelColor(379, 300), 0x333333));  // frame, right
    EXPECT_TRUE(NearColor(image.pixelColor(200, 579), 0x333333));  // frame, bottom
    EXPECT_TRUE(NearColor(image.pixelColor(10, 56), 0xFFFFFF));    // the white body
    EXPECT_TRUE(NearColor(image.pixelColor(10, 55), 0x333333));
    EXPECT_TRUE(NearColor(image.pixelColor(300, 5), 0x333333));  // minimise face
    EXPECT_TRUE(NearColor(image.pixelColor(375, 5), 0x333333));  // close face
    // Placeholders are grey; typed text is black.
    EXPECT_TRUE(NearColor(InkOf(image, QRect(52, 286, 270, 40), Qt::white), 0xD7D7D7));
    EXPECT_TRUE(NearColor(InkOf(image, QRect(52, 344, 270, 40), Qt::white), 0xD7D7D7));
    Type(IdEdit(), "owner");
    const QImage typed = dlg.grab().toImage();
    EXPECT_TRUE(NearColor(InkOf(typed, QRect(52, 286, 270, 40), Qt::white), 0x000000));
    // The auto-login box: grey words on white.
    EXPECT_TRUE(NearColor(image.pixelColor(136, 468), 0xFFFFFF));
    EXPECT_TRUE(NearColor(InkOf(image, QRect(70, 458, 68, 20), Qt::white), 0xD7D7D7));
    // The version label and the find buttons.
    EXPECT_TRUE(NearColor(InkOf(image, QRect(12, 555, 60, 20), Qt::white), 0x333333));
    EXPECT_TRUE(NearColor(InkOf(image, QRect(154, 458, 80, 20), Qt::white), 0xA0A0A0));
}

TEST_F(LauncherDlgTest, WithoutASavedAccountNothingStartsByItself) {
    EXPECT_TRUE(dlg.OnInitDialog());
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(WebRequests(), 0u);
    EXPECT_TRUE(server.Envelopes().empty());
    EXPECT_TRUE(AutoLogin().isChecked());
    EXPECT_TRUE(LoginButton().isEnabled());
    EXPECT_FALSE(dlg.IsWatchTimerActive());
    EXPECT_TRUE(prompter.Boxes().empty());
    EXPECT_TRUE(Logged("\\n[Debug][Launcher] Launcher Start v1.57"));
}

// An older install left the account and the settings that decrypt it readable by every user of
// the machine: the launcher's start takes that away before the sign-in writes the session into
// them, also when Zentoba Plus has not started since.
TEST_F(LauncherDlgTest, TheStartKeepsTheAccountAndTheSettingsPrivate) {
    SaveAccountRow(kMemberId, kPassword, 0);
    const std::string userFolder = folder.File("user/{0a1b2c}");
    fs::create_directories(userFolder);
    TempProgramFolder::WriteFile(userFolder + "/QV.mdb", "data");
    const std::vector<std::string> files = {
        folder.File("account.mdb"), folder.File("Zentoba_settings.ini"), userFolder + "/QV.mdb"};
    for (const std::string& file : files) ::chmod(file.c_str(), 0644);
    ::chmod(userFolder.c_str(), 0755);

    EXPECT_TRUE(dlg.OnInitDialog());
    for (const std::string& file : files) EXPECT_EQ(Mode(file), 0600u) << file;
    EXPECT_EQ(Mode(userFolder), 0700u);
    EXPECT_EQ(IdEdit().text().toStdString(), kMemberId);
}

TEST_F(LauncherDlgTest, ASavedAccountWithoutAutomaticSignInWaitsForTheOwner) {
    SaveAccountRow(kMemberId, kPassword, 0);
    AddVersionRow("Zentoba Plus.exe", "1.56.0", "");
    EXPECT_TRUE(dlg.OnInitDialog());
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(IdEdit().text().toStdString(), kMemberId);
    EXPECT_EQ(PwEdit().text().toStdString(), kPassword);
    EXPECT_EQ(PwEdit().echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.IdHasText());
    // Both in black, the password as stars.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QImage image = dlg.grab().toImage();
    image.save("/tmp/zentoba-launcher-saved-account.png");
    EXPECT_TRUE(NearColor(InkOf(image, QRect(52, 286, 270, 40), Qt::white), 0x000000));
    EXPECT_TRUE(NearColor(InkOf(image, QRect(52, 344, 270, 40), Qt::white), 0x000000));
    EXPECT_TRUE(AutoLogin().isChecked());
    EXPECT_EQ(WebRequests(), 0u);
    // The start-up stamps this launcher's version into every row and lists them.
    EXPECT_EQ(Rows("config.mdb", "SELECT file_nm, cur_ver FROM versions"),
              std::vector<std::string>{"Zentoba Plus.exe|1.57.0"});
    ASSERT_EQ(dlg.GetVersions().size(), 1u);
    EXPECT_EQ(dlg.GetVersions()[0].version, "1.57.0");
}

// config.mdb's update flag cannot be read: its box is shown and the failure asks for nothing, so
// an account saved without automatic sign-in still waits for the owner.
TEST_F(LauncherDlgTest, AnUpdateFlagThatCannotBeReadStartsNoSignIn) {
    SaveAccountRow(kMemberId, kPassword, 0);
    Exec("config.mdb", "DROP TABLE update_check");
    EXPECT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.GetStartupUpdateState(), 0);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(WebRequests(), 0u);
    EXPECT_FALSE(dlg.IsWatchTimerActive());
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"쿼리전송 실패!"});
    EXPECT_EQ(IdEdit().text().toStdString(), kMemberId);
}

// The start cannot read `versions` (its box is shown): the sign-in reads the rows again before
// its update check, so the check lists the installation's files, stamped with this launcher's
// version.
TEST_F(LauncherDlgTest, VersionRowsTheStartCouldNotReadAreReadAgainBeforeTheCheck) {
    SaveAccountRow(kMemberId, kPassword, 0);
    AddVersionRow("Zentoba Plus.exe", "1.56.0", "");
    Exec("config.mdb", "ALTER TABLE versions RENAME TO versions_aside");
    EXPECT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(dlg.GetVersions().empty());
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"쿼리전송 실패!"});
    EXPECT_TRUE(
        Logged("[Launcher] versions of config.mdb not read: read again before the update check"));

    Exec("config.mdb", "ALTER TABLE versions_aside RENAME TO versions");
    dlg.OnBnClickedLogin();
    ASSERT_TRUE(PumpUntil([&] { return dlg.IsWatchTimerActive(); }));
    const auto checks = server.Envelopes("ZENTOBA_UPDATE_CHECK_V2");
    ASSERT_EQ(checks.size(), 1u);
    const Json::Value& files = checks[0].Body()["FILE_LIST"];
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["FILE_NAME"].asString(), "Zentoba Plus.exe");
    EXPECT_EQ(files[0]["FILE_VERSION"].asString(), "1.57.0");
    EXPECT_EQ(Rows("config.mdb", "SELECT cur_ver FROM versions"),
              std::vector<std::string>{"1.57.0"});
    EXPECT_EQ(prompter.Texts().size(), 1u);
}

// Rows that cannot be read at the sign-in either check nothing: a check that lists no file would
// take what the server lists for an installation of the programs alone. The sign-in goes on and
// starts Zentoba Plus as installed; the log says why no update was checked.
TEST_F(LauncherDlgTest, VersionRowsThatCannotBeReadCheckNoUpdate) {
    SaveAccountRow(kMemberId, kPassword, 0);
    server.SetUpdateFiles({{"Zentoba Plus.exe", "1.58.0"}});
    Exec("config.mdb", "ALTER TABLE versions RENAME TO versions_aside");
    EXPECT_TRUE(dlg.OnInitDialog());
    dlg.OnBnClickedLogin();
    ASSERT_TRUE(PumpUntil([&] { return dlg.IsWatchTimerActive(); }));
    EXPECT_TRUE(server.Envelopes("ZENTOBA_UPDATE_CHECK_V2").empty());
    EXPECT_TRUE(server.Envelopes("ZENTOBA_UPDATE_DOWN_V2").empty());
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>(2, "쿼리전송 실패!"));
    EXPECT_TRUE(Logged("[Launcher] no update check: the versions of config.mdb were not read"));
    EXPECT_FALSE(Logged("[Debug][Launcher] CheckUpdateInfo OK"));
    EXPECT_TRUE(Logged("[Debug][Launcher] StartExternProcess"));
}

TEST_F(LauncherDlgTest, AnUpdateAskedForByZentobaPlusSignsInUpdatesAndStartsIt) {
    SaveAccountRow(kMemberId, kPassword, 0);
    SetUpdateCheckState(1);
    AddVersionRow("Zentoba Plus.exe", "1.57.0", "");
    TempProgramFolder::WriteFile(folder.File("zentoba-plus"), "old");
    server.SetUpdateFiles({{"Zentoba Plus.exe", "1.58.0"}});
    server.SetUpdateFileContent("Zentoba Plus.exe", PlusProgram());
    const int pages = static_cast<int>((PlusProgram().size() + 4095) / 4096);

    dlg.OnInitDialog();
    EXPECT_EQ(Rows("config.mdb", "SELECT state FROM update_check"), std::vector<std::string>{"0"});
    EXPECT_EQ(dlg.GetStartupUpdateState(), 1);
    ASSERT_TRUE(PumpUntil([&] { return dlg.IsWatchTimerActive(); }));

    // Web login, platform-server login, update check, every page, in this order.
    EXPECT_EQ(WebRequests(), 3u);
    std::vector<std::string> services;
    for (const auto& e : server.Envelopes())
        services.push_back(e.serviceCode +
                           (e.Member("PAGE").empty() ? "" : ":" + e.Member("PAGE")));
    std::vector<std::string> expected{"ZENTOBA_LOGIN_V2", "ZENTOBA_UPDATE_CHECK_V2"};
    for (int page = 0; page < pages; ++page)
        expected.push_back("ZENTOBA_UPDATE_DOWN_V2:" + std::to_string(page));
    EXPECT_EQ(services, expected);
    EXPECT_EQ(server.Envelopes("ZENTOBA_UPDATE_CHECK_V2")[0].Member("CERT_KEY"), "CERT-1");

    // The new program is in place, with its version, and is what was started.
    EXPECT_TRUE(TempProgramFolder::ReadFile(folder.File("zentoba-plus")) == PlusProgram());
    EXPECT_FALSE(fs::exists(folder.File("zentoba-plus_")));
    EXPECT_EQ(Rows("config.mdb", "SELECT file_nm, cur_ver, down_ver FROM versions"),
              std::vector<std::string>{"Zentoba Plus.exe|1.58.0|1.58.0"});
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(folder.File("zentoba-plus-ran")); }));
    EXPECT_EQ(dlg.GetUpdatePopup().GetText(),
              "업데이트가 진행중입니다.\r\n잠시만 기다려주세요.\r\n              1/1 (100%)" +
                  std::string(24, ' '));
    EXPECT_FALSE(dlg.GetUpdatePopup().isVisible());
    EXPECT_EQ(static_cast<QLabel*>(dlg.GetDlgItem(1012))->text(),
              QString::fromUtf8("업데이트 중..."));
    EXPECT_EQ(Status(), kLoggingIn);
    EXPECT_FALSE(LoginButton().isEnabled());
    EXPECT_TRUE(dlg.GetVersions().empty());
    EXPECT_TRUE(dlg.GetUpdates().empty());
    EXPECT_TRUE(prompter.Boxes().empty());
    std::vector<std::string> steps;
    for (const auto& line : LogMessages())
        if (line.rfind("[Debug][Launcher] ", 0) == 0 && line.find("Retry") == std::string::npos)
            steps.push_back(line.substr(18));
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "Login Start", "CheckLoginInfo OK", "CheckUpdateInfo OK",
                         "CloseProcess / RemoveSetupFIle OK", "FileDownloadThreadStart",
                         "UpdateFile Finish. Thread Exit", "Update Success", "FileDownload Finish",
                         "ClearFileList", "StartExternProcess"}));

    // Started for an update, the launcher waits for Zentoba Plus as long as it takes.
    for (int tick = 0; tick < 20; ++tick) dlg.OnTimer(TIMER_MAIN_WATCH);
    EXPECT_TRUE(dlg.IsWatchTimerActive());
    EXPECT_TRUE(prompter.Boxes().empty());
}

TEST_F(LauncherDlgTest, AGivenUpDownloadStartsZentobaPlusWithoutApplying) {
    SaveAccountRow(kMemberId, kPassword, 1);
    TempProgramFolder::WriteFile(folder.File("zentoba-plus"), "old");
    // Listed, but the server has no pages of it.
    server.SetUpdateFiles({{"Zentoba Plus.exe", "1.58.0"}});

    dlg.OnInitDialog();
    ASSERT_TRUE(PumpUntil([&] { return dlg.IsWatchTimerActive(); }));
    EXPECT_EQ(server.Envelopes("ZENTOBA_UPDATE_DOWN_V2").size(),
              static_cast<std::size_t>(kPageRetryLimit));
    EXPECT_EQ(dlg.GetUpdatePopup().GetText(),
              "업데이트에 실패했습니다.\r\n다음 실행 시, 재시도 합니다.\r\n    ");
    EXPECT_EQ(TempProgramFolder::ReadFile(folder.File("zentoba-plus")), "old");
    EXPECT_TRUE(Logged("[Debug][Launcher] Update Fail"));
    EXPECT_FALSE(Logged("[Debug][Launcher] Update Success"));
    EXPECT_TRUE(Logged("[Debug][Launcher] StartExternProcess"));
}

TEST_F(LauncherDlgTest, TheInputIsCheckedBeforeAnyExchange) {
    dlg.OnInitDialog();
    struct Case {
        const char* name;
        std::string id, pw, box;
    };
    const Case cases[] = {
        {"empty id", "", "pw", "아이디를 입력하세요."},
        {"id placeholder", kIdPlaceholder, "pw", "아이디를 입력하세요."},
        {"empty password", "owner", "", "비밀번호를 입력하세요."},
        {"password placeholder", "owner", kPwPlaceholder, "비밀번호를 입력하세요."},
        {"blanks are an id", "   ", "", "비밀번호를 입력하세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrompter boxes;
        Type(IdEdit(), c.id);
        Type(PwEdit(), c.pw);
        dlg.OnBnClickedLogin();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
        EXPECT_TRUE(LoginButton().isEnabled());
        EXPECT_EQ(Status(), std::string(34, ' '));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(WebRequests(), 0u);
    EXPECT_TRUE(server.Envelopes().empty());
}

TEST_F(LauncherDlgTest, ZentobaPlusRunningEndsTheLauncherBeforeAnyRequest) {
    dlg.OnInitDialog();
    Type(IdEdit(), kMemberId);
    Type(PwEdit(), kPassword);
    SingleInstanceLock plus(kPlusInstanceName);
    ASSERT_TRUE(plus.Acquire());

    dlg.OnBnClickedLogin();
    EXPECT_EQ(dlg.endedWith, 0);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"이미 프로그램이 실행중입니다."});
    EXPECT_TRUE(Logged("Program already running."));
    EXPECT_EQ(WebRequests(), 0u);
    EXPECT_TRUE(server.Envelopes().empty());
}

TEST_F(LauncherDlgTest, NoZentobaPlusWindowForElevenTicksIsAFailedStart) {
    dlg.OnInitDialog();
    Type(IdEdit(), kMemberId);
    Type(PwEdit(), kPassword);
    dlg.OnBnClickedLogin();
    ASSERT_TRUE(dlg.IsWatchTimerActive());
    EXPECT_FALSE(LoginButton().isEnabled());

    // While the window is there the ticks find it.
    {
        PresenceServer plus(kPlusWindowTitle, [](const PresenceMessage&) { return 0; });
        for (int tick = 0; tick < 15; ++tick) dlg.OnTimer(TIMER_MAIN_WATCH);
        EXPECT_EQ(dlg.GetMissCount(), 0);
    }
    for (int tick = 1; tick <= 10; ++tick) dlg.OnTimer(TIMER_MAIN_WATCH);
    EXPECT_TRUE(prompter.Boxes().empty());
    EXPECT_TRUE(dlg.IsWatchTimerActive());
    dlg.OnTimer(TIMER_MAIN_WATCH);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"실행에 실패했습니다."});
    EXPECT_FALSE(dlg.IsWatchTimerActive());
    EXPECT_TRUE(LoginButton().isEnabled());
    EXPECT_EQ(Status(), std::string(34, ' '));
    EXPECT_EQ(dlg.GetMissCount(), 0);

    // The next attempt has no versions list left: the start-up alone fills it.
    dlg.OnBnClickedLogin();
    auto checks = server.Envelopes("ZENTOBA_UPDATE_CHECK_V2");
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_NE(checks[1].request.body.find("\"FILE_LIST\": []"), std::string::npos);
}

TEST_F(LauncherDlgTest, ZentobaPlusEndsTheLauncherThroughItsWindow) {
    dlg.OnInitDialog();
    ASSERT_TRUE(FindPresenceWindow(kLauncherWindowTitle));

    // Zentoba Plus has started: the launcher ends without a word.
    ASSERT_TRUE(PostPresenceMessage(kLauncherWindowTitle, {WM_LAUNCHER_EXIT, 1, 0}));
    ASSERT_TRUE(PumpUntil([&] { return dlg.endedWith.has_value(); }));
    EXPECT_EQ(dlg.endedWith, 0);
    EXPECT_TRUE(prompter.Boxes().empty());

    // A launcher started beside a running Zentoba Plus says so first.
    dlg.endedWith.reset();
    std::int64_t answer = -1;
    ASSERT_TRUE(SendPresenceMessage(kLauncherWindowTitle, {WM_LAUNCHER_EXIT, 0, 0}, &answer));
    EXPECT_EQ(answer, 0);
    ASSERT_TRUE(PumpUntil([&] { return dlg.endedWith.has_value(); }));
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"프로그램이 이미 실행중입니다."});

    // Nothing else from outside reaches the window.
    dlg.endedWith.reset();
    ASSERT_TRUE(PostPresenceMessage(kLauncherWindowTitle, {WM_CLOSE, 0, 0}));
    ASSERT_TRUE(PostPresenceMessage(kLauncherWindowTitle, {WM_AUTO_LOGIN, 0, 0}));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(dlg.endedWith.has_value());
    EXPECT_EQ(prompter.Boxes().size(), 1u);
    EXPECT_EQ(WebRequests(), 0u);
}

// Log-out, shutdown or Ctrl+C while the update popup is open: the popup ends, Zentoba Plus is
// not started, and the window closes as its close button closes it. A popup asked for after it
// is not shown.
TEST_F(LauncherDlgTest, ASignalEndsThePopupAndClosesTheWindowWithoutStartingZentobaPlus) {
    SaveAccountRow(kMemberId, kPassword, 0);
    SetUpdateCheckState(1);
    server.SetUpdateFiles({{"zentoba-plus", "1.58.0"}});
    // The download never gets its first page: the popup stays open.
    server.OnService("ZENTOBA_UPDATE_DOWN_V2",
                     [](const FakePlatformServer::Envelope&) { return FakeReply::Hang(); });
    QTimer signaller;
    QObject::connect(&signaller, &QTimer::timeout, [&] {
        if (!dlg.GetUpdatePopup().isVisible()) return;
        signaller.stop();
        ::raise(SIGTERM);
    });
    signaller.start(10);
    dlg.OnInitDialog();  // installs the signals' watch
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return Logged("[Debug][Launcher] SIGTERM: closing"); }));
    ASSERT_TRUE(PumpUntil([&] { return !dlg.isVisible(); }));
    EXPECT_FALSE(dlg.GetUpdatePopup().isVisible());
    EXPECT_TRUE(Logged("[Debug][Launcher] Update Fail"));
    EXPECT_TRUE(
        Logged("[Launcher] the sign-in stops before starting Zentoba Plus: the launcher ends"));
    EXPECT_FALSE(Logged("[Debug][Launcher] ClearFileList"));
    EXPECT_FALSE(Logged("[Debug][Launcher] StartExternProcess"));
    EXPECT_FALSE(dlg.IsWatchTimerActive());
    EXPECT_FALSE(dlg.endedWith.has_value()) << "closed, not ended at once";
    bool shown = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!dlg.GetUpdatePopup().isVisible()) return;
        shown = true;
        dlg.GetUpdatePopup().done(QDialog::Accepted);
    });
    watcher.start(0);
    EXPECT_EQ(dlg.GetUpdatePopup().DoModal(), IDCANCEL);
    EXPECT_FALSE(shown);
}

// SIGTERM while an exchange of the sign-in waits for its peer, which holds it until the test
// lets go: the runner's abort cuts it short (the peer sees the connection closed; no wait runs
// out on the test's clock), no step after it is taken (no later exchange, no close asked of a
// running Zentoba Plus, no start of one), no box is shown, and the window closes as on the
// signal. (Earlier versions saw the signal only once they had started Zentoba Plus.)
TEST_F(LauncherDlgTest, ASignalDuringAnExchangeOfTheSignInEndsItThereAndStartsNothing) {
    InstallPlusStandIn();
    auto gate = std::make_shared<std::atomic<bool>>(false);
    const FakeReply held = FakeReply::Json("{}").HeldUntil(gate);
    struct Case {
        const char* name;
        std::function<void()> hold;
        std::function<bool()> reached;
        FakePeer& peer;
        std::vector<std::string> steps;
        std::string stoppedBefore;  // the log's word for the step not taken, "" for none
    };
    // The platform server's login last: its answer stays held.
    const Case cases[] = {
        {"the web login",
         [&] { platform.SetReply(FakePlatformLogin::kLoginPath, held); },
         [&] { return !platform.Requests(FakePlatformLogin::kLoginPath).empty(); },
         platform.Peer(),
         {"Login Start", "SIGTERM: closing"},
         ""},
        {"the update check",
         [&] {
             platform.ClearReply(FakePlatformLogin::kLoginPath);
             server.OnService("ZENTOBA_UPDATE_CHECK_V2", [&](const auto&) { return held; });
         },
         [&] { return !server.Envelopes("ZENTOBA_UPDATE_CHECK_V2").empty(); },
         server.Peer(),
         {"Login Start", "CheckLoginInfo OK", "SIGTERM: closing"},
         "closing Zentoba Plus"},
        {"the platform server's login",
         [&] { server.OnService("ZENTOBA_LOGIN_V2", [&](const auto&) { return held; }); },
         [&] { return !server.Envelopes("ZENTOBA_LOGIN_V2").empty(); },
         server.Peer(),
         {"Login Start", "SIGTERM: closing"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NextRun();
        platform.Peer().ClearRequests();
        server.Peer().ClearRequests();
        c.hold();
        const std::size_t closed = c.peer.ClosedByClient();
        std::atomic<int> closeRequests{0};
        PresenceServer plus(kPlusWindowTitle, [&](const PresenceMessage& m) -> std::int64_t {
            if (m.message == WM_CLOSE) ++closeRequests;
            return 0;
        });
        TestLauncherDlg window;
        ASSERT_TRUE(window.OnInitDialog());
        window.show();
        std::thread desktop([&] {
            Awaited(c.reached);
            ::kill(::getpid(), SIGTERM);
            // A sign-in that the signal did not cut short is let go, to fail and not hang.
            if (!Awaited([&] { return c.peer.ClosedByClient() > closed; })) gate->store(true);
        });
        window.OnBnClickedLogin();
        desktop.join();

        EXPECT_TRUE(PumpUntil([&] { return c.peer.ClosedByClient() == closed + 1; }));
        EXPECT_EQ(Steps(), c.steps);
        if (!c.stoppedBefore.empty()) {
            EXPECT_TRUE(Logged("[Launcher] the sign-in stops before " + c.stoppedBefore +
                               ": the launcher ends"));
        }
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.endedWith.has_value()) << "closed, not ended at once";
        EXPECT_FALSE(window.IsWatchTimerActive());
        EXPECT_EQ(closeRequests, 0);
        EXPECT_FALSE(fs::exists(folder.File("zentoba-plus-ran")));
        EXPECT_TRUE(prompter.Boxes().empty());
    }
    EXPECT_TRUE(server.Envelopes("ZENTOBA_UPDATE_DOWN_V2").empty());
    gate->store(true);
}

// The launcher told to end between the sign-in's exchanges, where nothing waits for a peer: a
// signal before the sign-in begins (nothing typed: it would have asked for the id), SIGTERM in
// the wait after closing Zentoba Plus (an update listed: it would have begun the download) or in
// the last wait before the start, or the window closed while a box of the sign-in waits for
// staff (the versions cannot be read, and the sign-in would go on without an update check).
// Zentoba Plus is not started, no step after the stop is taken, and the log says where it
// stopped.
TEST_F(LauncherDlgTest, ASignalOrTheCloseBetweenStepsOfTheSignInStartsNoZentobaPlus) {
    InstallPlusStandIn();
    // Its waits pass at once, as the fixture's do; one of them may carry the desktop's signal.
    class WaitsOfTheSignIn : public FakeClock {
      public:
        std::function<void(std::stop_token)> onWait;
        bool SleepFor(std::chrono::milliseconds duration, std::stop_token stop) const override {
            if (onWait) onWait(stop);
            return FakeClock::SleepFor(duration, stop);
        }
    };
    // Boxes answered as the fixture's are; staff may do something first.
    class Staff : public TestPrompter {
      public:
        std::function<void()> atBox;
        int MessageBox(const std::string& text, const std::string& caption,
                       unsigned type) override {
            if (atBox) atBox();
            return TestPrompter::MessageBox(text, caption, type);
        }
    };
    enum class When { BeforeTheSignIn, InTheWaitAfter, CloseAtABox };
    struct Case {
        const char* name;
        When when;
        std::string line;  // InTheWaitAfter: the log line the wait follows
        std::string stoppedBefore;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"SIGTERM before the sign-in",
         When::BeforeTheSignIn,
         "",
         "the instance probe",
         {"Login Start", "SIGTERM: closing"}},
        {"SIGTERM in the wait after closing Zentoba Plus",
         When::InTheWaitAfter,
         "[Debug][Launcher] CloseProcess / RemoveSetupFIle OK",
         "the download",
         {"Login Start", "CheckLoginInfo OK", "CheckUpdateInfo OK",
          "CloseProcess / RemoveSetupFIle OK", "SIGTERM: closing"}},
        {"SIGTERM in the last wait",
         When::InTheWaitAfter,
         "[Debug][Launcher] ClearFileList",
         "starting Zentoba Plus",
         {"Login Start", "CheckLoginInfo OK", "CheckUpdateInfo OK",
          "CloseProcess / RemoveSetupFIle OK", "ClearFileList", "SIGTERM: closing"}},
        {"the close at a box",
         When::CloseAtABox,
         "",
         "closing Zentoba Plus",
         {"Login Start", "CheckLoginInfo OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NextRun();
        server.SetUpdateFiles({});
        if (c.line == "[Debug][Launcher] CloseProcess / RemoveSetupFIle OK")
            server.SetUpdateFiles({{"Zentoba Plus.exe", "1.58.0"}});
        if (c.when == When::CloseAtABox)
            Exec("config.mdb", "ALTER TABLE versions RENAME TO versions_aside");
        {
            TestLauncherDlg window;
            ASSERT_TRUE(window.OnInitDialog());
            window.show();
            WaitsOfTheSignIn waits;
            Staff staff;
            bool told = false;
            switch (c.when) {
                case When::BeforeTheSignIn:
                    static_cast<QLineEdit*>(window.GetDlgItem(1000))->setText(QString());
                    told = true;
                    ::raise(SIGTERM);
                    break;
                case When::InTheWaitAfter:
                    waits.onWait = [&](std::stop_token stop) {
                        if (told || !Logged(c.line)) return;
                        told = true;
                        ::raise(SIGTERM);
                        // The wait under way ends at the signal, which the sign-in's watch takes.
                        EXPECT_TRUE(Awaited([&] { return stop.stop_requested(); }));
                    };
                    break;
                case When::CloseAtABox:
                    staff.atBox = [&] {
                        told = true;
                        window.close();
                    };
                    break;
            }
            window.OnBnClickedLogin();
            EXPECT_TRUE(told);
            // The sign-in's watch or, once it stopped, the window's loop takes the signal.
            if (c.when != When::CloseAtABox) {
                EXPECT_TRUE(
                    PumpUntil([&] { return Logged("[Debug][Launcher] SIGTERM: closing"); }));
            }
            EXPECT_TRUE(Logged("[Launcher] the sign-in stops before " + c.stoppedBefore +
                               ": the launcher ends"));
            EXPECT_EQ(Steps(), c.steps);
            EXPECT_FALSE(window.isVisible());
            EXPECT_FALSE(window.IsWatchTimerActive());
            EXPECT_FALSE(fs::exists(folder.File("zentoba-plus-ran")));
            EXPECT_EQ(staff.Texts(), c.when == When::CloseAtABox
                                         ? std::vector<std::string>{"쿼리전송 실패!"}
                                         : std::vector<std::string>{});
        }
        SetClock(&clock);
        SetPrompter(&prompter);
        if (c.when == When::CloseAtABox)
            Exec("config.mdb", "ALTER TABLE versions_aside RENAME TO versions");
    }
    EXPECT_TRUE(server.Envelopes("ZENTOBA_UPDATE_DOWN_V2").empty());
}

TEST_F(LauncherDlgTest, KeysTheTopBarAndTheWebPages) {
    dlg.OnInitDialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // Escape leaves the window open; Enter signs in while the login button is enabled.
    QTest::keyClick(&IdEdit(), Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClick(&IdEdit(), Qt::Key_Return);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"아이디를 입력하세요."});
    LoginButton().setEnabled(false);
    QTest::keyClick(&PwEdit(), Qt::Key_Enter);
    EXPECT_EQ(prompter.Texts().size(), 1u);
    EXPECT_TRUE(dlg.isVisible());

    // A press in the top 56 pixels moves the window with the mouse; one below does not.
    auto drag = [&](int y) {
        const QPoint from(100, y);
        const QPoint start = dlg.pos();
        QMouseEvent press(QEvent::MouseButtonPress, from, dlg.mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &press);
        const QPoint to = from + QPoint(30, 40);
        QMouseEvent move(QEvent::MouseMove, to, dlg.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&dlg, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, dlg.mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &release);
        return dlg.pos() - start;
    };
    EXPECT_EQ(drag(55), QPoint(30, 40));
    EXPECT_EQ(drag(56), QPoint(0, 0));

    UrlRecorder pages;
    QDesktopServices::setUrlHandler("http", &pages, "Open");
    for (int id : {1017, 1018, 1019}) static_cast<QPushButton*>(dlg.GetDlgItem(id))->click();
    QDesktopServices::unsetUrlHandler("http");
    EXPECT_EQ(pages.urls,
              (std::vector<std::string>{"http://web.zentoba.example/member/join.php",
                                        "http://web.zentoba.example/member/find_id.php",
                                        "http://web.zentoba.example/member/find_pw.php"}));
}

// The launcher is frameless and runs modally: its boxes belong to it and open on top of it,
// never behind it, where sign-in would look stuck.
TEST_F(LauncherDlgTest, ItsBoxesOpenOnTopOfIt) {
    QtPrompter boxes(kLauncherWindowTitle);
    SetPrompter(&boxes);
    ResetProgramPhase();
    std::string text;
    QWidget* owner = nullptr;
    QWindow* transientFor = nullptr;
    QTimer staff;
    QObject::connect(&staff, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                text = box->text().toStdString();
                owner = box->parentWidget();
                transientFor = box->windowHandle()->transientParent();
                box->button(QMessageBox::Ok)->click();
            }
    });
    staff.start(5);
    QTimer::singleShot(0, &dlg, [&] {
        dlg.OnBnClickedLogin();  // nothing typed
        dlg.done(0);
    });
    dlg.DoModal();
    SetPrompter(&prompter);
    EXPECT_EQ(text, "아이디를 입력하세요.");
    EXPECT_EQ(owner, &dlg);
    EXPECT_EQ(transientFor, dlg.windowHandle());
}

// A box a worker waits for is answered, with its cautious choice, once the window goes: the
// window's join of its download never waits for a box that no one will answer.
TEST_F(LauncherDlgTest, TheWindowGoingAnswersTheBoxAWorkerWaitsFor) {
    QtPrompter boxes(kLauncherWindowTitle);
    std::atomic<int> answer{0};
    std::thread worker;
    {
        CTessaroLauncherDlg window;
        std::atomic<bool> asking{false};
        worker = std::thread([&] {
            asking = true;
            answer = boxes.MessageBox("데이터베이스 접속실패!", "", MB_OKCANCEL);
        });
        while (!asking) std::this_thread::yield();
    }
    // A box still waiting would show now, and be confirmed.
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                box->button(QMessageBox::Ok)->click();
    });
    confirm.start(10);
    ASSERT_TRUE(PumpUntil([&] { return answer.load() != 0; }));
    worker.join();
    EXPECT_EQ(answer.load(), IDCANCEL);
}

TEST(UpdatePopup, ShowsTheProgressAndEndsOnlyByTheDownload) {
    CUpdatePopupDlg popup;
    popup.SetProgressText("          1/2 (50%)");
    EXPECT_EQ(popup.GetText(),
              "업데이트가 진행중입니다.\r\n잠시만 기다려주세요.\r\n              1/2 (50%)" +
                  std::string(24, ' '));
    auto* label = popup.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->text().contains('\r'));
    EXPECT_EQ(label->geometry(), QRect(70, 120, 270, 70));

    popup.show();
    QTest::keyClick(&popup, Qt::Key_Escape);
    QTest::keyClick(&popup, Qt::Key_Return);
    EXPECT_TRUE(popup.isVisible());
    popup.hide();

    popup.Reset();
    popup.SetSuccess();
    EXPECT_EQ(popup.DoModal(), IDOK);
    EXPECT_EQ(popup.size(), QSize(270, 180));
    popup.Reset();
    popup.SetFailure();
    EXPECT_EQ(popup.DoModal(), IDCANCEL);
    EXPECT_EQ(popup.GetText(), "업데이트에 실패했습니다.\r\n다음 실행 시, 재시도 합니다.\r\n    ");
}

}  // namespace
}  // namespace launcher

#include "tessaro_launcher_dlg_test.moc"

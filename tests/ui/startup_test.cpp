#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/messages.h"
#include "db/dao.h"
#include "db/database.h"
#include "dispatch/agency_clients.h"
#include "dispatch/store_mapping.h"
#include "fakes/fake_platform.h"
#include "os/presence.h"
#include "os/profile.h"
#include "os/single_instance.h"
#include "platform/shared_state.h"
#include "support/test_ca.h"
#include "ui/main_window_services.h"
#include "ui/tessaro_app.h"
#include "ui/tessaro_dlg.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {

class StartupTest : public UiFixture {
  protected:
    std::string StoredVersion() const {
        return GetPrivateProfileString("INFO", "version", "<none>",
                                       folder.File("Zentoba_config.ini"));
    }
    void SetStoredVersion(const std::string& version) const {
        WritePrivateProfileString("INFO", "version", version, folder.File("Zentoba_config.ini"));
    }
    // A user folder whose order database has the 1.55 layout.
    void MakeOldUserFolder() const {
        fs::create_directories(UserFile(""));
        ASSERT_EQ(SqliteScript(UserFile("QV.mdb"),
                               std::string(ZENTOBA_SOURCE_DIR) + "/tests/db/fixtures/qv_155.sql"),
                  0);
        fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
    }
    // Runs the program's window; once start-up is done, a close request comes by the desktop's
    // way (the presence layer), as the tray menu's exit or a session end sends it.
    int RunAndClose(CTessaroDlg& dlg) {
        std::atomic<bool> stop{false};
        std::thread closer([&] {
            while (!stop && !(FindPresenceWindow(kMainWindowTitle) && Started()))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!stop) {
                std::int64_t result = -1;
                SendPresenceMessage(kMainWindowTitle, {WM_CLOSE, 0, 0}, &result);
            }
        });
        int exitCode = dlg.DoModal();
        stop = true;
        closer.join();
        return exitCode;
    }
    bool Started() const {
        return folder.ReadLog().find("Zentoba Plus initializing complete...") != std::string::npos;
    }
};

TEST_F(StartupTest, FirstRunMakesTheUserFolderStartsAndEndsOnACloseRequest) {
    SignIn();
    // The launcher waits for its answer.
    std::mutex launcherMutex;
    std::vector<PresenceMessage> toLauncher;
    PresenceServer launcher(kLauncherWindowTitle, [&](const PresenceMessage& m) -> std::int64_t {
        std::lock_guard lock(launcherMutex);
        toLauncher.push_back(m);
        return 0;
    });
    ASSERT_TRUE(launcher.Listening());

    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = RunAndClose(dlg);

        // Every worker was stopped and joined, the containers freed and unpublished, both
        // databases closed.
        EXPECT_EQ(dlg.OrderWorker().State(), 0);
        EXPECT_EQ(dlg.CheckWorker().State(), 0);
        EXPECT_EQ(dlg.StateThreadState(), 0);
        EXPECT_FALSE(dlg.OrderDb().IsOpen());
        EXPECT_FALSE(dlg.SettingsDb().IsOpen());
        EXPECT_EQ(g_pOrderMap, nullptr);
        EXPECT_EQ(g_pOrderDb, nullptr);
        EXPECT_EQ(g_pSettingsDb, nullptr);
        EXPECT_EQ(g_hMainWnd, nullptr);
        EXPECT_EQ(dlg.Session().ID, kMemberId);
        // A first run without printers opens the printer page.
        EXPECT_EQ(dlg.SectionTitleText().toStdString(), "  출력물 설정");
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(FindPresenceWindow(kMainWindowTitle));

    // The user's folder was made from the templates and the version written.
    EXPECT_EQ(TempProgramFolder::ReadFile(UserFile("QV.mdb")),
              TempProgramFolder::ReadFile(folder.File("data/QV.mdb")));
    EXPECT_EQ(TempProgramFolder::ReadFile(UserFile("QVST.mdb")),
              TempProgramFolder::ReadFile(folder.File("data/QVST.mdb")));
    EXPECT_EQ(StoredVersion(), "v1.57");

    std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "INFO    Zentoba Plus initializing start... \nVERSION : v1.57");
    EXPECT_TRUE(LogHas("INFO    Zentoba Plus initializing complete..."));
    EXPECT_EQ(lines.back(), "INFO    Stop all process.");

    // Start-up told the waiting launcher to go quietly before anything else.
    std::lock_guard lock(launcherMutex);
    ASSERT_FALSE(toLauncher.empty());
    EXPECT_EQ(toLauncher.front().message, WM_LAUNCHER_EXIT);
    EXPECT_EQ(toLauncher.front().wParam, 1u);
}

TEST_F(StartupTest, ACloseRequestAlsoEndsADialogOpenOverTheWindow) {
    SignIn();
    // A dialog runs its own loop inside the window's (the new-order popup, an order's
    // detail): the close request must end it too, or the window never returns.
    std::atomic<bool> dialogOpen{false};
    std::atomic<bool> dialogEnded{false};
    QTimer opener;
    opener.setInterval(10);
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (!Started()) return;
        opener.stop();
        QDialog dialog;
        dialog.setModal(true);
        QTimer::singleShot(0, [&] { dialogOpen = true; });
        dialog.exec();
        dialogEnded = true;
    });
    opener.start();
    std::thread closer([&] {
        for (int i = 0; i < 3000 && !dialogOpen; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::int64_t result = -1;
        SendPresenceMessage(kMainWindowTitle, {WM_CLOSE, 0, 0}, &result);
    });
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = dlg.DoModal();
    }
    closer.join();
    EXPECT_TRUE(dialogOpen);
    EXPECT_TRUE(dialogEnded);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(FindPresenceWindow(kMainWindowTitle));
}

TEST_F(StartupTest, SecondInstanceShowsTheBoxAndEndsWith18) {
    SignIn();
    SingleInstanceLock running(kInstanceLockName);
    ASSERT_TRUE(running.Acquire());
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = dlg.DoModal();
    }
    EXPECT_EQ(exitCode, 18);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"이미 프로그램이 실행중입니다."});
    EXPECT_TRUE(LogHas("INFO    Program already running."));
    EXPECT_FALSE(LogHas("INFO    Zentoba Plus initializing complete..."));
    // Nothing of the user was touched.
    EXPECT_FALSE(fs::exists(UserFile("")));
}

TEST_F(StartupTest, OrderDatabaseOfVersion155IsMigrated) {
    SignIn();
    MakeOldUserFolder();
    SetStoredVersion("v1.55");
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = RunAndClose(dlg);
        EXPECT_EQ(dlg.ConfigVersion(), "v1.55");
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(StoredVersion(), "v1.57");
    std::vector<std::string> lines = LogLines();
    std::vector<std::string> migration;
    for (const auto& line : lines)
        if (line.find("[DB_update]") != std::string::npos && line.rfind("INFO", 0) == 0)
            migration.push_back(line);
    EXPECT_EQ(migration, (std::vector<std::string>{
                             "INFO    [DB_update] now_version v1.57",
                             "INFO    [DB_update] previous_version v1.55",
                             "INFO    [DB_update] check_version 155",
                             "INFO    [DB_update] update Ready. ",
                             "INFO    [DB_update] 1.57 version update start!",
                             "INFO    [DB_update] Database version 1.57 update was successful!",
                             "INFO    [DB_update] update finish. ",
                         }));
    bool backup = false;
    for (const auto& entry : fs::directory_iterator(UserFile("")))
        backup |= entry.path().filename().string().rfind("QV_backup_", 0) == 0;
    EXPECT_TRUE(backup);
}

TEST_F(StartupTest, FailedMigrationShowsTheBoxAndEndsWith18) {
    SignIn();
    MakeOldUserFolder();
    SetStoredVersion("v1.55");
    fs::remove(folder.File("data/QV.mdb"));
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = dlg.DoModal();
        EXPECT_FALSE(dlg.OrderDb().IsOpen());
    }
    EXPECT_EQ(exitCode, 18);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"데이터베이스 업데이트를 실패했습니다."});
    EXPECT_TRUE(LogHas("ERROR   DB_update update Failed!"));
    EXPECT_FALSE(LogHas("INFO    Zentoba Plus initializing complete..."));
    EXPECT_EQ(StoredVersion(), "v1.55");
    EXPECT_EQ(LogLines().back(), "INFO    Stop all process.");
}

TEST_F(StartupTest, PendingInstallerIsHandedOverWithExitCode18) {
    SignIn();
    std::string setup = folder.File("setup.exe");
    std::string marker = folder.File("installer-ran");
    TempProgramFolder::WriteFile(setup, "#!/bin/sh\ntouch '" + marker + "'\n");
    fs::permissions(setup, fs::perms::owner_all);
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = dlg.DoModal();
    }
    EXPECT_EQ(exitCode, 18);
    EXPECT_TRUE(LogHas("INFO    CheckUpdate 2..."));
    EXPECT_TRUE(LogHas("INFO    Zentoba Plus Update Start..."));
    EXPECT_TRUE(LogHas("INFO    Zentoba Plus initializing end..."));
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(marker); }));
    // The installer is left for the next start to find again.
    EXPECT_TRUE(fs::exists(setup));
}

// Start-up against the platform's store pages and the address search on loopback: the stores
// are geocoded on the way in, the agency clients are installed and the delivery status thread
// runs its first pass at once, which asks the platform server about a waiting agency link.
class StartupWithStoresTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        folder.SetSetting("network", "ca_file", ca.CaFile());
        folder.SetSetting("network", "connect_to",
                          stores.ConnectTo() + "," + kakao.ConnectTo("dapi.kakao.com", 443) + "," +
                              platform.ConnectTo("platform.maker.example", 48031) + "," +
                              platform.ConnectTo("platform.maker.example", 48041) + "," +
                              platform.ConnectTo("report.maker.example", 80));
    }
    void TearDown() override {
        RegisterAgencyClient(AgencyFamily::VorlanDlvy, nullptr);
        RegisterAgencyClient(AgencyFamily::CombineNet, nullptr);
        StartupTest::TearDown();
    }
    // The signed-in user's folder as an earlier run left it.
    void MakeUserFolder() const {
        fs::create_directories(UserFile(""));
        fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV.mdb"));
        fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
        SetStoredVersion("v1.57");
    }
    std::size_t MappingSearches() const {
        std::size_t count = 0;
        for (const auto& request : platform.Requests())
            count += request.path == "/mapping" &&
                     request.body.find("DLVY_STORE_MAPPING_SEARCH") != std::string::npos;
        return count;
    }

    FakePlatform stores;
    TestCa ca{folder.Path()};
    TestCa::Issued cert = ca.IssueServer("kakao", {"dapi.kakao.com"});
    FakePeer kakao{{true, cert.certFile, cert.keyFile}};
};

TEST_F(StartupWithStoresTest, StoresAreGeocodedAndDeliveryWorkersRun) {
    SignIn();
    MakeUserFolder();
    ASSERT_EQ(
        Sqlite(UserFile("QVST.mdb"),
               "INSERT INTO s_dlvy (comp_id, agency_code, agency_name, link_code, link_state) "
               "VALUES (1, '바로고', '바로고', 'B-77', 'R');"),
        0);
    stores.AddShop("77", "엄마김밥",
                   R"("sp_addr1":"서울 강남구 테헤란로 12","sp_x_pos":"127.0","sp_y_pos":"37.0")");
    kakao.SetDefault([](const RecordedRequest&) {
        return FakeReply::Json(
            R"({"documents":[{"address":{"region_1depth_name":"서울","region_2depth_name":)"
            R"("강남구","region_3depth_name":"역삼동","main_address_no":"123","x":"127.0364",)"
            R"("y":"37.5006"},"road_address":{"road_name":"테헤란로","main_building_no":"12"}}]})");
    });

    // A status thread of its own: one that ran in an earlier window waits out its period.
    MainWindowServices services;
    SetMainWindowServices(&services);
    bool clientsInstalled = false;
    int exitCode;
    {
        CTessaroDlg dlg;
        std::thread closer([&] {
            // The first pass of the status thread follows the start at once.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!(Started() && MappingSearches() > 0) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            clientsInstalled = FindAgencyClient(AgencyFamily::VorlanDlvy) &&
                               FindAgencyClient(AgencyFamily::CombineNet);
            while (!FindPresenceWindow(kMainWindowTitle) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::int64_t result = -1;
            SendPresenceMessage(kMainWindowTitle, {WM_CLOSE, 0, 0}, &result);
        });
        exitCode = dlg.DoModal();
        closer.join();
    }
    SetMainWindowServices(nullptr);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(clientsInstalled);
    EXPECT_GE(MappingSearches(), 1u);
    EXPECT_EQ(g_pDeliveryList, nullptr);

    ASSERT_GE(kakao.RequestCount(), 1u);
    EXPECT_EQ(kakao.Requests()[0].Query("query"), "서울+강남구+테헤란로+12");
    Database settings;
    ASSERT_EQ(settings.Open(UserFile("QVST.mdb")), 0);
    std::vector<std::string> rows;
    settings.Query("SELECT * FROM s_comp WHERE mb_link_code = '77'", {}, [&](const Row& row) {
        rows.push_back(row["jibun_addr1"] + "|" + row["jibun_addr3"] + "|" + row["road_addr"] +
                       "|" + row["gps_lat"] + "|" + row["gps_lan"]);
    });
    EXPECT_EQ(rows, std::vector<std::string>{"서울|역삼동|테헤란로|37.5006|127.0364"});
}

TEST_F(StartupTest, RegistrationSwitchesEndWithoutAWindow) {
    CTessaroApp app;
    EXPECT_TRUE(CTessaroApp::IsRegistrationRun({"zentoba-plus", "/Regserver"}));
    EXPECT_TRUE(CTessaroApp::IsRegistrationRun({"zentoba-plus", "-unregserver"}));
    EXPECT_FALSE(CTessaroApp::IsRegistrationRun({"zentoba-plus", "/Embedding"}));
    EXPECT_FALSE(CTessaroApp::IsRegistrationRun({"zentoba-plus", "/Automation"}));
    EXPECT_EQ(app.InitInstance({"zentoba-plus", "/Regserver"}), 0);
    EXPECT_EQ(folder.ReadLog(), "");
}

}  // namespace

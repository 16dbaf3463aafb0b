#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <thread>

#include "controls/qt_prompter.h"
#include "core/messages.h"
#include "db/dao.h"
#include "os/presence.h"
#include "platform/shared_state.h"
#include "support/fake_clock.h"
#include "ui/tessaro_dlg.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {

using WindowServicesTest = UiFixture;

// A box asked for on a worker thread is shown on the GUI thread, and the worker gets the
// answer given there.
TEST_F(WindowServicesTest, BoxFromAWorkerIsShownOnTheGuiThread) {
    QtPrompter qtPrompter("Zentoba Plus");
    std::atomic<int> answer{0};
    std::thread worker([&] {
        answer = qtPrompter.MessageBox("업데이트를 하시겠습니까?", "", MB_YESNO | MB_ICONQUESTION);
    });
    // The box runs its own loop on the GUI thread; the answer is given from inside it.
    std::string shownText, shownCaption;
    bool onGuiThread = false;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible()) continue;
            shownText = box->text().toStdString();
            shownCaption = box->windowTitle().toStdString();
            onGuiThread = box->thread() == QApplication::instance()->thread();
            box->button(QMessageBox::No)->click();
        }
    });
    answerer.start(10);
    ASSERT_TRUE(PumpUntil([&] { return answer.load() != 0; }));
    worker.join();
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_EQ(shownText, "업데이트를 하시겠습니까?");
    EXPECT_EQ(shownCaption, "Zentoba Plus");
    EXPECT_TRUE(onGuiThread);
}

// The state thread fills the clock at once and tells a launcher window to go, again while it
// stays; suspended it does neither.
TEST_F(WindowServicesTest, StateThreadAnswersTheLauncherAndTicksTheClock) {
    std::atomic<int> exits{0};
    std::atomic<std::uint64_t> lastWParam{99};
    PresenceServer launcher(kLauncherWindowTitle, [&](const PresenceMessage& m) -> std::int64_t {
        if (m.message == WM_LAUNCHER_EXIT) {
            lastWParam = m.wParam;
            ++exits;
        }
        return 0;
    });
    FakeClock clock;
    CTessaroDlg dlg;
    ASSERT_EQ(dlg.StartStateThread(), 0);
    ASSERT_TRUE(PumpUntil([&] { return exits.load() >= 2 && !dlg.ClockLabelText().isEmpty(); }));
    EXPECT_EQ(lastWParam.load(), 0u);

    EXPECT_EQ(dlg.Send(WM_SUSPEND_STATE_THREAD), 0);
    EXPECT_EQ(dlg.StateThreadState(), 2);
    EXPECT_EQ(dlg.StartStateThread(), 0);
    EXPECT_EQ(dlg.StateThreadState(), 1);
    EXPECT_EQ(dlg.StopStateThread(), 0);
    EXPECT_EQ(dlg.StateThreadState(), 0);
    EXPECT_EQ(dlg.Send(WM_SUSPEND_STATE_THREAD), -1);
    EXPECT_TRUE(LogHas("ERROR   StateThread is not started"));
}

// A settings change reloads the agency map and every settings list from the settings
// database, dropping the records of before.
TEST_F(WindowServicesTest, SettingsChangeReloadsTheListsFromTheSettingsDatabase) {
    fs::create_directories(UserFile(""));
    fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
    ASSERT_EQ(Sqlite(UserFile("QVST.mdb"),
                     "INSERT INTO s_comp (comp_nm, comp_enable) VALUES ('본점', 1), ('지점', 1);"),
              0);
    CTessaroDlg dlg;
    ASSERT_EQ(dlg.SettingsDb().Open(UserFile("QVST.mdb")), 0);
    g_pSettingsDb = &dlg.SettingsDb();
    auto stale = std::make_unique<CompanyRecord>();
    stale->comp_nm = "예전";
    dlg.Companies().push_back(std::move(stale));

    EXPECT_EQ(dlg.Send(WM_SETTINGS_CHANGED), 0);
    std::vector<std::string> names;
    for (const auto& company : dlg.Companies()) names.push_back(company->comp_nm);
    EXPECT_EQ(names, (std::vector<std::string>{"본점", "지점"}));
    EXPECT_TRUE(dlg.Printers().empty());
    EXPECT_TRUE(dlg.Agencies().empty());
    g_pSettingsDb = nullptr;
}

}  // namespace

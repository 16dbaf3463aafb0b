#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <thread>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/messages.h"
#include "core/peer_text.h"
#include "core/tagged_text.h"
#include "db/dao.h"
#include "dispatch/delivery_dispatch.h"
#include "os/presence.h"
#include "platform/shared_state.h"
#include "support/fake_clock.h"
#include "ui/delivery_call_ask.h"
#include "ui/order_change_ask.h"
#include "ui/tessaro_dlg.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {

using WindowServicesTest = UiFixture;

// No thread waits for the GUI: a box asked for on a worker is not shown but logged, and the
// worker gets the box's cautious answer at once (a worker's trouble reaches staff through the
// answer it posts).
TEST_F(WindowServicesTest, ABoxFromAWorkerIsLoggedAndAnsweredCautiously) {
    QtPrompter qtPrompter("Zentoba Plus");
    int answer = 0;
    std::thread worker([&] {
        answer = qtPrompter.MessageBox("업데이트를 하시겠습니까?", "", MB_YESNO | MB_ICONQUESTION);
    });
    worker.join();  // no event loop ran: a box that waited for the GUI would never return
    EXPECT_EQ(answer, IDNO);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(widget), nullptr);
    EXPECT_NE(folder.ReadLog().find("[MessageBox] asked for on a worker, not shown: Zentoba Plus: "
                                    "업데이트를 하시겠습니까?"),
              std::string::npos);
}

// A box that quotes a peer's words (the platform's refusal of an accept, an agency's refusal of
// a call) and cannot be shown, asked for on a worker or while the program ends, is logged with
// the program's own words and the peer's as "***", never the phone or the address they quote;
// shown, it has the words without any mark of the quote.
TEST_F(WindowServicesTest, ABoxNotShownLogsTheProgramsWordsAndNoneOfThePeers) {
    const std::string words = "고객 010-5555-6666 서울 강남구 역삼동 777-7\n다시 시도해 주세요";
    // The replies as the platform's client and the agencies' dispatchers write them.
    std::string refusal;
    AppendTag(refusal, "RESULT_CODE", "9999");
    AppendTag(refusal, "MESSAGE", words);
    AppendTag(refusal, "ORDER_CODE", "1001");
    std::string agencyRefusal;
    AppendTag(agencyRefusal, "RESULT_CODE", "010-5555-6666");
    AppendTag(agencyRefusal, "MESSAGE", words);
    const std::string shownWords = "고객 010-5555-6666 서울 강남구 역삼동 777-7 다시 시도해 주세요";
    // A Vroong modify taken in part: the dispatcher's own words, the agency's marked in them.
    const std::string taken = "주소 변경은 완료되었으나 전화번호 변경은 거절되었습니다(";
    std::string partRefusal;
    AppendTag(partRefusal, "RESULT_CODE", "INVALID_PHONE");
    AppendTag(partRefusal, "MESSAGE", taken + QuotedPeerText(words) + ").");
    AppendTag(partRefusal, kModifyTakenInPartTag, "1");
    const struct {
        const char* name;
        std::string text, shown, logged;
    } boxes[] = {
        {"the platform's refusal of an accept",
         OrderChangeFailureText("주문접수에 실패했습니다.", refusal, 0),
         "주문접수에 실패했습니다.\n[" + shownWords + "]", "주문접수에 실패했습니다.\\n[***]"},
        {"an agency's refusal of a call",
         DeliveryFailureText("배달 접수에 실패하였습니다.", agencyRefusal, 10),
         "배달 접수에 실패하였습니다.\n[010-5555-6666] " + shownWords,
         "배달 접수에 실패하였습니다.\\n[***] ***"},
        {"an agency's refusal of a later part of a modify",
         DeliveryFailureText("배달 변경에 실패하였습니다.", partRefusal, -2),
         "배달 변경에 실패하였습니다.\n[INVALID_PHONE] " + taken + shownWords + ").",
         "배달 변경에 실패하였습니다.\\n[***] " + taken + "***)."},
    };
    QtPrompter qtPrompter("Zentoba Plus");
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.name);
        const auto logged = [&](const std::string& how) {
            return folder.ReadLog().find("[MessageBox] " + how + "Zentoba Plus: " + box.logged +
                                         "\n") != std::string::npos;
        };
        std::thread worker([&] { qtPrompter.MessageBox(box.text, "", MB_OK); });
        worker.join();
        EXPECT_TRUE(logged("asked for on a worker, not shown: ")) << folder.ReadLog();
        MarkProgramEnding();
        EXPECT_EQ(qtPrompter.MessageBox(box.text, "", MB_OK), IDOK);
        ResetProgramPhase();
        EXPECT_TRUE(logged("not shown, the program ends: ")) << folder.ReadLog();
        // Shown, the box has the words whole and no mark of the quote.
        std::string shown;
        OnNextBoxShown([&](QWidget& widget) {
            auto& messageBox = static_cast<QMessageBox&>(widget);
            QTimer::singleShot(0, &messageBox, [&] {
                // Without the places to end a line a long word may get.
                shown = messageBox.text().remove(QChar(0x200B)).toStdString();
                messageBox.done(QMessageBox::Ok);
            });
        });
        qtPrompter.MessageBox(box.text, "", MB_OK);
        EXPECT_EQ(shown, box.shown);
    }
    const std::string log = folder.ReadLog();
    for (const char* word : {"5555-6666", "55556666", "역삼동", "다시 시도해"})
        EXPECT_EQ(log.find(word), std::string::npos) << word << " in\n" << log;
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

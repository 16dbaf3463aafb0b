// A new-order popup whose order is no longer new by the time staff accept from it (accepted by
// another PC, cancelled at the platform, or accepted before this start), in this process against
// the loopback world: no accept of it is sent, and staff are told its state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/order_record.h"
#include "counter_staff.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "road_fixtures.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/tessaro_dlg.h"

namespace {

// How the older of two new orders stopped being new while its popup rang (or before it did).
enum class NoLongerNew { AcceptedElsewhere, CancelledAtThePlatform, AcceptedBeforeTheStart };

struct StaleAccept {
    const char* name;
    NoLongerNew how;
};

void PrintTo(const StaleAccept& c, std::ostream* out) {
    *out << c.name;
}

// What the popup's detail says of an order no longer new, as a detail following its order says
// it: staff only pressed 접수, nothing was being processed (not "처리하는 동안 주문 상태가
// 바뀌었습니다.…", the answer to a change).
std::string StateChangedWords(const char* state) {
    return std::string("주문 상태가 바뀌었습니다.\n현재 상태: ") + state;
}

// Two new orders, B7001 the older; the popup rings for B7001, and B7001 stops being new at the
// platform: accepted there by another PC while it rings (the status pass takes "M" and prints its
// ticket as another PC's accept), cancelled there while it rings (the pass takes it, and it
// leaves the open orders), or accepted there before this program started, its own QV.mdb holding
// it new and unseen (the popup rings from the database, and the first status pass takes "M" and
// prints it). The popup stays up, B7002 still waiting; staff press 주문접수 in it, and in its
// detail 주문접수 with 40 minutes wherever it is offered. No accept of B7001 reaches the platform
// from this program, and staff are told its state as a detail following its order tells it, not
// "주문 접수되었습니다."; B7001's ticket prints once (never, cancelled). Then B7002's popup:
// accepted once, its ticket once, "주문 접수되었습니다.". The workers that pace themselves on the
// clock stand still from the moment B7001's new state is in until B7002's ticket printed: no redraw
// lets the detail follow the order by chance. (Earlier versions opened the detail on the copy the
// popup took when it rang and sent the accept whatever the order was by then: a second accept, told
// "주문 접수되었습니다.", the time staff picked sent over the one the customer had been given.)
class StaleAcceptRoadTest : public OrderJournalRoadTest,
                            public ::testing::WithParamInterface<StaleAccept> {
  protected:
    // The workers that sleep on the clock: the order thread, the delivery status thread, the
    // check thread and the window's state thread.
    static constexpr std::size_t kClockSleepers = 4;
    // What one print of an order puts on the printer line: the store's printer prints a kitchen
    // ticket and a receipt (s_prt: one copy of each), each with the order's number.
    static constexpr std::size_t kNumbersAPrint = 2;

    // The workers stop at their next sleep on the clock and stay there until LetTheWorkersGo;
    // what they posted before is handled: no status pass, no redraw meanwhile.
    void HoldTheWorkers() {
        clock.HoldSleeps(true);
        ASSERT_TRUE(clock.WaitForHeldSleepers(kClockSleepers)) << AllLogs();
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    void LetTheWorkersGo() { clock.HoldSleeps(false); }
    // The order the last popup rang for, as the log names it.
    std::string LastRang() const {
        const std::string log = folder.ReadLog();
        const std::size_t at = log.rfind(kAlertLine);
        if (at == std::string::npos) return "";
        const std::size_t from = at + std::string(kAlertLine).size();
        return log.substr(from, log.find('\n', from) - from);
    }
    static bool Open(CTessaroDlg& dlg, const char* odIdx) {
        std::lock_guard lock(g_csOrderMap);
        return dlg.OpenOrders().FindOrder("Zentoba", odIdx) != nullptr;
    }
    static std::string OpenStatus(CTessaroDlg& dlg, const char* odIdx) {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", odIdx);
        return order ? order->order_status.str() : "<not open>";
    }
    // A first run that leaves both orders in QV.mdb new and unseen: closed while B7001's popup
    // rings, before staff end it.
    void StoreBothUnseen() {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        bool closed = false;
        PopupStaff staff([&](CDeliveryPopupDlg&, int) {
            if (closed) return;
            ASSERT_TRUE(PumpUntil([&] {
                return Stored("7001", "order_status") == "O" &&
                       Stored("7002", "order_status") == "O" && OrderWriterIdle();
            })) << folder.ReadLog();
            closed = true;
            dlg.OnClose();
        });
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] { return closed; })) << folder.ReadLog();
        dlg.OnDestroy();
    }
};

TEST_P(StaleAcceptRoadTest, AnOrderNoLongerNewGetsNoAcceptFromItsPopup) {
    const StaleAccept& c = GetParam();
    const bool cancelled = c.how == NoLongerNew::CancelledAtThePlatform;
    // B7002 a little younger than B7001.
    clock.Advance(std::chrono::seconds(5));
    world.AddOrder("7002", "B7002");
    std::shared_ptr<std::atomic<bool>> checks;
    if (c.how == NoLongerNew::AcceptedBeforeTheStart) {
        StoreBothUnseen();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Stored("7001", "order_check"), "0");
        ASSERT_EQ(Stored("7002", "order_check"), "0");
        // Another PC accepted it with 30 minutes meanwhile.
        world.platform.SetStatus("7001", "3");
        // The status pass's question about it waits until its popup rang.
        checks = HoldAnswersTo(FakePlatform::kOrderCheckPath);
    }
    const std::size_t run = folder.ReadLog().size();

    // Real boxes, each noted with the popup it came under (0 before the first).
    ShownBoxes boxes;
    std::vector<std::pair<int, std::string>> told;
    PopupStaff* popupsSeen = nullptr;
    BoxStaff boxStaff([&](QMessageBox& box, bool shown) {
        if (!shown) return;
        const std::string text = box.text().toStdString();
        told.emplace_back(popupsSeen ? popupsSeen->opened : 0, text);
        QTimer::singleShot(0, &box, [guard = QPointer<QMessageBox>(&box), text] {
            if (!guard || !guard->isVisible()) return;
            if (const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR");
                shots && *shots && text.find("주문 상태가 바뀌었습니다.") != std::string::npos)
                guard->grab().save(QString::fromUtf8(shots) + "/order_state_changed_box.png");
            PressYesOrOk(*guard);
        });
    });
    CounterStaff staff({}, CounterStaff::Popups::LeftToTheTest);

    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog().substr(run);
    std::string firstRang, secondRang;
    bool secondTakenUp = false, failed = false;
    // A step that failed ends the run instead of leaving the popup up.
    const auto endOnFailure = [&] {
        if (!HasFatalFailure() || failed) return;
        failed = true;
        LetTheWorkersGo();
        dlg.OnClose();
    };
    PopupStaff popups([&](CDeliveryPopupDlg& popup, int n) {
        if (n == 2) {
            secondRang = LastRang();
            secondTakenUp = true;
            Click(popup, "btnAccept");
            return;
        }
        if (n != 1) return;
        firstRang = LastRang();
        [&] {
            // Both are in QV.mdb: the popup rang for a stored order.
            ASSERT_TRUE(PumpUntil([&] {
                return Stored("7001", "order_status") == "O" &&
                       Stored("7002", "order_status") == "O" && OrderWriterIdle();
            })) << folder.ReadLog().substr(run);
            switch (c.how) {
                case NoLongerNew::AcceptedElsewhere:
                    world.platform.SetStatus("7001", "3");
                    break;
                case NoLongerNew::CancelledAtThePlatform:
                    world.platform.SetStatus("7001", "5");
                    break;
                case NoLongerNew::AcceptedBeforeTheStart:
                    checks->store(true);
                    break;
            }
            // The status pass takes the new state: accepted, its ticket printed as another PC's
            // accept; or cancelled, and it leaves the open orders once its row holds that.
            ASSERT_TRUE(PumpUntil([&] {
                if (cancelled)
                    return !Open(dlg, "7001") && Stored("7001", "order_status") == "C" &&
                           OrderWriterIdle();
                return OpenStatus(dlg, "7001") == "M" &&
                       world.printer.Times("No: B7001") == kNumbersAPrint &&
                       GetPrintThread().Idle() && Stored("7001", "order_status") == "M" &&
                       OrderWriterIdle();
            })) << folder.ReadLog().substr(run);
            ASSERT_TRUE(popup.isVisible()) << "the popup stays up while B7002 is new";
            HoldTheWorkers();
            if (HasFatalFailure()) return;
            Click(popup, "btnAccept");
        }();
        endOnFailure();
    });
    popupsSeen = &popups;
    dlg.show();
    // B7002's popup taken up, accepted and printed, and its detail closed.
    ASSERT_TRUE(PumpUntil([&] {
        return failed ||
               (secondTakenUp && !QApplication::activeModalWidget() &&
                world.printer.Times("No: B7002") == kNumbersAPrint && GetPrintThread().Idle());
    })) << AllLogs().substr(run);
    if (failed) {
        dlg.OnDestroy();
        return;
    }
    LetTheWorkersGo();
    // Two status passes more, each asking about B7002.
    const std::size_t asked = world.platform.RequestsAbout(FakePlatform::kOrderCheckPath, "7002");
    ASSERT_TRUE(PumpUntil([&] {
        return world.platform.RequestsAbout(FakePlatform::kOrderCheckPath, "7002") >= asked + 2 &&
               OrderWriterIdle() && GetPrintThread().Idle() && !QApplication::activeModalWidget();
    })) << AllLogs().substr(run);
    End(dlg);

    EXPECT_EQ(firstRang, "7001");
    EXPECT_EQ(secondRang, "7002");
    EXPECT_EQ(popups.opened, 2) << "one popup for each order";
    // B7001: no accept from here; staff told its state.
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 0u)
        << "an accept sent for an order no longer new";
    std::vector<std::string> toldOfTheFirst, toldOfTheSecond;
    for (const auto& [popup, text] : told)
        (popup == 2 ? toldOfTheSecond : toldOfTheFirst).push_back(text);
    const std::string state = StateChangedWords(cancelled ? "취소" : "접수");
    EXPECT_EQ(std::count(toldOfTheFirst.begin(), toldOfTheFirst.end(), state), 1)
        << "staff are told B7001's state once, in the follow's words\n"
        << testing::PrintToString(toldOfTheFirst);
    EXPECT_EQ(std::count(toldOfTheFirst.begin(), toldOfTheFirst.end(), "주문 접수되었습니다."), 0)
        << testing::PrintToString(toldOfTheFirst);
    EXPECT_EQ(world.printer.Times("No: B7001"), cancelled ? 0u : kNumbersAPrint)
        << "B7001 printed once";
    EXPECT_EQ(Stored("7001", "order_status"), cancelled ? "C" : "M");
    // B7002: accepted once from its popup, printed once, told.
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7002"), 1u);
    EXPECT_EQ(world.printer.Times("No: B7002"), kNumbersAPrint) << "B7002 printed once";
    EXPECT_EQ(std::count(toldOfTheSecond.begin(), toldOfTheSecond.end(), "주문 접수되었습니다."), 1)
        << testing::PrintToString(toldOfTheSecond);
    EXPECT_EQ(Stored("7002", "order_status"), "M");
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, StaleAcceptRoadTest,
    ::testing::Values(
        StaleAccept{"AcceptedElsewhereWhileItRings", NoLongerNew::AcceptedElsewhere},
        StaleAccept{"CancelledAtThePlatformWhileItRings", NoLongerNew::CancelledAtThePlatform},
        StaleAccept{"AcceptedElsewhereBeforeTheStart", NoLongerNew::AcceptedBeforeTheStart}),
    [](const ::testing::TestParamInfo<StaleAccept>& info) { return std::string(info.param.name); });

}  // namespace

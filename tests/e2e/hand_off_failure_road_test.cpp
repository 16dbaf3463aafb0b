// A 생각대로 hand-off that fails in the real window, in this process against the loopback
// world: the store printer's port missing, refusing its settings, no longer taking bytes, not
// set or without a printer row. The box says the order did not go, what to check and what to do
// with the order.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>

#include "controls/pending_exchange.h"
#include "core/order_record.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "printing/serial_printer.h"
#include "road_fixtures.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/tessaro_dlg.h"

namespace {

// How a 생각대로 hand-off fails in the real window.
struct HandOffFailure {
    const char* name;
    const char* comNine;      // where COM9 leads (nullptr: the world's printer line)
    const char* settingsSql;  // a change to the store's printer in QVST.mdb before the start
    bool lineStopped;         // the printer line stops once the order's ticket has printed
    const char* cause;        // what the box says failed, and what to check
    const char* then;         // what it says to do with the order
    const char* logged;       // the log line that names the cause
};

void PrintTo(const HandOffFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class HandOffFailureRoadTest : public OrderJournalRoadTest,
                               public ::testing::WithParamInterface<HandOffFailure> {};

// Staff accept an order from its popup and hand it over to 생각대로 (주문배달 → 생각대로) while the
// store printer's port is missing, refuses its settings, stops taking bytes, or is not set or
// has no printer row: the box leads with "생각대로 접수 프로그램으로 주문을 보내지 못했습니다.",
// says what failed and what to check, then what to do with the order; the order stays "9", the
// mark is taken off (staff were told), and the log names the cause.
TEST_P(HandOffFailureRoadTest, TheBoxSaysTheOrderDidNotGoAndWhatToDo) {
    const HandOffFailure& c = GetParam();
    world.LinkAgency(LoopbackWorld::kSaenggakdaeroAgency, "P2P");
    if (c.comNine) folder.SetSetting("serial", "COM9", c.comNine);
    if (c.settingsSql) ExecuteBesideTheProgram("QVST.mdb", c.settingsSql);
    if (c.lineStopped) g_serialPrinter.SetWriteTimeout(std::chrono::milliseconds(300));
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    const std::size_t run = folder.ReadLog().size();
    // Real boxes, answered as staff do; the hand-off's box looked at (and its picture taken where
    // asked).
    ShownBoxes boxes;
    BoxStaff boxStaff([&](QMessageBox& box, bool shown) {
        if (!shown) return;
        QTimer::singleShot(0, &box, [&, guard = QPointer<QMessageBox>(&box)] {
            if (!guard || !guard->isVisible()) return;
            const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR");
            if (shots && guard->text().startsWith("생각대로 접수 프로그램으로 주문을 보내지"))
                guard->grab().save(QString::fromUtf8(shots) + "/hand_off_failure_" + c.name +
                                   ".png");
            PressYesOrOk(*guard);
        });
    });
    std::string told;
    ModalScript staff;
    AcceptAndDeliver(
        staff.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnAccept"); }),
        [&](COrderProcDlvyAgcListDlg& d) {
            if (c.lineStopped) {
                ASSERT_TRUE(PumpUntil([&] {
                    return world.printer.Times("No: B7001") > 0 && GetPrintThread().Idle();
                })) << folder.ReadLog().substr(run);
                world.printer.Pause();
            }
            Pick(d, LoopbackWorld::kSaenggakdaeroAgency.name);
        })
        .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
            ASSERT_TRUE(PumpUntil([&] {
                for (const std::string& text : boxes.Texts())
                    if (text.starts_with("생각대로 접수 프로그램으로 주문을 보내지 못했습니다."))
                        told = text;
                return !told.empty() && BusyCount(&d) == 0;
            })) << folder.ReadLog().substr(run);
            Click(d, "close");
        });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return staff.Finished(); })) << folder.ReadLog().substr(run);
    world.printer.Resume();
    g_serialPrinter.SetWriteTimeout(std::chrono::milliseconds(5000));
    EXPECT_EQ(told, std::string("생각대로 접수 프로그램으로 주문을 보내지 못했습니다.\n") +
                        c.cause + "\n" + c.then);
    EXPECT_FALSE(LogSinceHas(run, "P2P 요청을 보냈습니다."));
    EXPECT_TRUE(LogSinceHas(run, c.logged)) << folder.ReadLog().substr(run);
    const OrderDeliveryPart open = OpenDelivery(dlg);
    EXPECT_EQ(open.dlvy_status, "9");
    {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->handoff_pending, 0) << "staff were told: nothing to ask at the next start";
    }
    EXPECT_EQ(world.printer.Times("[생각대로 배달대행 접수]"), 0u);
    End(dlg);
}

INSTANTIATE_TEST_SUITE_P(
    , HandOffFailureRoadTest,
    ::testing::Values(
        HandOffFailure{
            "PortMissing", "/dev/zentoba-no-such-port", nullptr, false,
            "장치를 찾을수 없습니다.\n생각대로 접수 프로그램의 포트(COM9)를 확인해 주세요.",
            "포트를 확인한 뒤 주문배달에서 생각대로를 골라 다시 보내거나, 생각대로 접수 "
            "프로그램에 주문을 직접 입력해 주세요.",
            "[CSerialPrinter::Open] COM9 (/dev/zentoba-no-such-port)"},
        HandOffFailure{"PortRefusesItsSettings", "/dev/null", nullptr, false,
                       "장치에 연결할 수 없습니다.\r\n프린트 설정을 확인해 주세요.[0]\n생각대로 "
                       "접수 프로그램의 포트(COM9)를 확인해 주세요.",
                       "포트를 확인한 뒤 주문배달에서 생각대로를 골라 다시 보내거나, 생각대로 접수 "
                       "프로그램에 주문을 직접 입력해 주세요.",
                       "COM9 (/dev/null) refused its settings: "},
        HandOffFailure{
            "WriteGivenUp", nullptr, nullptr, true,
            "프린터 포트(COM9)의 케이블과 생각대로 접수 프로그램을 확인해 주세요.",
            "생각대로 접수 프로그램에 이 주문이 없으면 주문배달에서 생각대로를 골라 다시 "
            "보내거나, 생각대로 접수 프로그램에 주문을 직접 입력해 주세요.",
            "[SaenggakdaeroSerialHandOff] COM9: "},
        HandOffFailure{
            "NoPortSet", nullptr, "UPDATE s_prt SET com_no = ''", false,
            "매장의 프린터 포트가 설정되어 있지 않습니다.\n출력물 설정에서 프린터 포트를 "
            "확인해 주세요.",
            "포트를 설정한 뒤 주문배달에서 생각대로를 골라 다시 보내거나, 생각대로 접수 "
            "프로그램에 주문을 직접 입력해 주세요.",
            "[SaenggakdaeroSerialHandOff] no printer port for the order's store"},
        HandOffFailure{
            "NoPrinterRow", nullptr, "DELETE FROM s_prt", false,
            "매장의 프린터 포트가 설정되어 있지 않습니다.\n출력물 설정에서 프린터 포트를 "
            "확인해 주세요.",
            "포트를 설정한 뒤 주문배달에서 생각대로를 골라 다시 보내거나, 생각대로 접수 "
            "프로그램에 주문을 직접 입력해 주세요.",
            "[SaenggakdaeroSerialHandOff] no printer port for the order's store"}),
    [](const ::testing::TestParamInfo<HandOffFailure>& info) {
        return std::string(info.param.name);
    });

}  // namespace

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/messages.h"
#include "os/presence.h"
#include "platform/shared_state.h"
#include "printing/kitchen_ticket.h"
#include "printing/print_thread.h"
#include "printing/serial_printer.h"
#include "support/printer_pty.h"
#include "ui/tessaro_dlg.h"
#include "ui_fixture.h"

namespace {

// The window's prints on a real writer and a pseudo-terminal for the store's printer, whose
// output the test holds and releases as a printer's flow control does.
class WindowPrintingTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        folder.SetSetting("serial", "COM9", pty.Device());
        pty.OpenFlowControl();
        // A held line never runs into the write bound here unless a test asks for it.
        g_serialPrinter.SetWriteTimeout(std::chrono::minutes(5));
        auto store = std::make_unique<CompanyRecord>();
        store->comp_nm = "분식나라";
        dlg.Companies().push_back(std::move(store));
        auto printer = std::make_unique<PrinterRecord>();
        printer->comp_id = 1;
        printer->comp_nm = "분식나라";
        printer->com_no = "COM9";
        printer->baudrate = "9600";
        printer->default_ch_cnt = 2;
        dlg.Printers().emplace(1, std::move(printer));
        // The writer's steps show when a document is under way.
        SetLogLevel('d');
    }
    // The writer is in the middle of its n-th document.
    bool Writing(int n) const {
        const std::string log = folder.ReadLog();
        std::size_t at = 0;
        for (int i = 0; i < n; ++i) {
            at = log.find("WriteFile start", at);
            if (at == std::string::npos) return false;
            ++at;
        }
        return true;
    }
    void TearDown() override {
        pty.ReleaseOutput();
        SetLogLevel('i');
        g_serialPrinter.SetWriteTimeout(std::chrono::milliseconds(5000));
        UiFixture::TearDown();
    }

    // An accepted order in the open orders, as the detail's accept leaves it.
    OrderRecord& OpenOrder(int orderId, const std::string& appOrderId) {
        auto order = std::make_unique<OrderRecord>();
        order->order_id = orderId;
        order->app_nm = "Zentoba";
        order->app_order_id = appOrderId;
        order->app_order_code = "B" + appOrderId;
        order->comp_nm = "분식나라";
        order->order_status = "M";
        order->order_delivery_type = "2";
        order->menu_detail = "<tr><menu>김밥 " + appOrderId +
                             "</menu><menucount>1</menucount>"
                             "<menuprice>3000</menuprice></tr>";
        order->print_state = 1;
        std::lock_guard lock(g_csOrderMap);
        return *dlg.OpenOrders().emplace(orderId, std::move(order))->second;
    }
    int PrintDone(int orderId) {
        std::lock_guard lock(g_csOrderMap);
        return dlg.OpenOrders().find(orderId)->second->print_done;
    }
    std::string Ticket(const OrderRecord& order) {
        return BuildKitchenTicketEscPos(order, nullptr, dlg.Printers().begin()->second.get()) +
               std::string(1, '\0');
    }
    // The detail's accept: WM_PRINT_ORDER sent with its own working copy.
    std::intptr_t SendPrint(OrderRecord& workingCopy) {
        return dlg.Send(WM_PRINT_ORDER, reinterpret_cast<std::uintptr_t>(&workingCopy));
    }

    PrinterPty pty;
    CTessaroDlg dlg;
};

// The window's thread hands the print over and returns while the printer still holds the line;
// the tickets of two orders come out in the order they were asked for, each order marked once
// its last byte went out. The second order's sender changes its record at once (as the detail
// closes): the ticket is the one asked for.
TEST_F(WindowPrintingTest, WindowReturnsWhileTheLineIsHeldAndOrdersComeOutInTurn) {
    const OrderRecord first = OpenOrder(1, "7001");
    const OrderRecord second = OpenOrder(2, "7002");
    pty.HoldOutput();

    OrderRecord workingCopy = first;
    EXPECT_EQ(SendPrint(workingCopy), 0);
    ASSERT_TRUE(PumpUntil([&] { return Writing(1); })) << "the first ticket is under way";
    workingCopy = second;
    EXPECT_EQ(SendPrint(workingCopy), 0);
    workingCopy = OrderRecord();
    // Both handlers returned with nothing through the line yet.
    EXPECT_EQ(pty.Received(), "");
    EXPECT_EQ(PrintDone(1), 0);

    pty.ReleaseOutput();
    ASSERT_TRUE(PumpUntil([] { return GetPrintThread().Idle(); }));
    EXPECT_EQ(pty.Received(), Ticket(first) + Ticket(first) + Ticket(second) + Ticket(second));
    EXPECT_EQ(PrintDone(1), 1);
    EXPECT_EQ(PrintDone(2), 1);
    EXPECT_TRUE(prompter.Texts().empty());
}

// A printer that holds the line past the write bound: today's box, after the handler returned,
// and the order stays unmarked, so the next start prints it again.
TEST_F(WindowPrintingTest, AHoldPastTheWriteBoundGivesTheBoxAndLeavesTheOrderUnmarked) {
    g_serialPrinter.SetWriteTimeout(std::chrono::milliseconds(100));
    OrderRecord order = OpenOrder(1, "7101");
    pty.HoldOutput();
    EXPECT_EQ(SendPrint(order), 0);
    ASSERT_TRUE(PumpUntil([&] { return !prompter.Texts().empty(); }));
    EXPECT_EQ(prompter.Texts()[0],
              "출력물을 프린터로 보내지 못했습니다.\n[분식나라] 프린터(COM9 → " + pty.Device() +
                  ")\n프린터의 전원, 용지, 케이블을 확인해 주세요.");
    ASSERT_TRUE(PumpUntil([] { return GetPrintThread().Idle(); }));
    EXPECT_EQ(PrintDone(1), 0);
    EXPECT_TRUE(LogHas("INFO    Print [COM9][7101/B7101] ret[5], print_state[1], print_type[0]"));
}

// The close while a ticket goes out: the copy in progress finishes, the order's second copy and
// the next order are dropped, and neither order is marked. No lock is held while the close
// waits for the copy: the printer rows were copied before it started.
TEST_F(WindowPrintingTest, TheCloseLetsOnlyTheCopyInProgressFinish) {
    OrderRecord first = OpenOrder(1, "7201");
    OrderRecord second = OpenOrder(2, "7202");
    const std::string firstTicket = Ticket(first);
    pty.HoldOutput();
    SendPrint(first);
    SendPrint(second);
    ASSERT_TRUE(PumpUntil([&] { return Writing(1); }));

    // The line is released once the close has begun to wait for the print thread.
    std::thread printer([&] {
        while (GetPrintThread().Running()) std::this_thread::yield();
        std::lock_guard orders(g_csOrderMap);
        std::lock_guard stores(g_csCompanyList);
        std::lock_guard printers(g_csPrinterMap);
        pty.ReleaseOutput();
    });
    dlg.Send(WM_CLOSE);
    // The teardown, which the window's loop runs once it has returned.
    dlg.OnDestroy();
    printer.join();

    EXPECT_EQ(pty.Received(), firstTicket);
    EXPECT_TRUE(LogHas("INFO    Print [COM9][7201/B7201] ret[6], print_state[1], print_type[0]"));
    EXPECT_TRUE(LogHas("INFO    [PrintThread] PRINT 7202 dropped: the program is ending"));
    EXPECT_FALSE(LogHas("INFO    Print [COM9][7202/B7202] ret[0], print_state[1], print_type[0]"));
    EXPECT_TRUE(prompter.Texts().empty());
}

}  // namespace

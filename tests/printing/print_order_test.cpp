/*
 * Tests PrintOrderSerial and PrintOrderOnStorePrinters by sending real bytes through a
 * pseudo-terminal. The fixture maps the name COM9 to the pty's device in the program folder's
 * settings, and each test compares pty.Received() with tickets and receipts rebuilt by the same
 * builders. Which documents go out depends on order_status, print_state, print_type and the row's
 * copy counts. Failures come back as kPrintJob codes, a box text and log lines. TearDown checks
 * that the shared g_serialPrinter is closed after every job, including one a test opened itself.
 */
#include "printing/print_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/log.h"
#include "core/messages.h"
#include "printing/kitchen_ticket.h"
#include "printing/receipt.h"
#include "printing/serial_printer.h"
#include "printing_test_support.h"
#include "support/temp_program_folder.h"

namespace {

// An accepted order (status M) with one menu row and print_state 1, the state under which a new
// order prints its configured copies.
OrderRecord AcceptedOrder() {
    OrderRecord o;
    o.app_order_id = "Z-1001";
    o.app_order_code = "A12";
    o.comp_nm = "Vorlan치킨";
    o.order_status = "M";
    o.order_delivery_type = "2";
    o.order_datetime = "2026-12-12 10:30:00";
    o.menu_detail = "<tr><menu>김밥</menu><menucount>2</menucount><menuprice>3000</menuprice></tr>";
    o.delivery.order_total_price = "6000";
    o.app_nm = "Zentoba";
    o.paytype = "1";
    o.print_state = 1;
    return o;
}

CompanyRecord Store() {
    CompanyRecord s;
    s.comp_nm = "Vorlan치킨";
    s.biz_no = "123-12-12345";
    return s;
}

// Title size 3 is what puts mode 0x30 into the ticket. The two counts set default_ch_cnt and
// default_rc_cnt, the ticket and receipt copies.
PrinterRecord SerialPrinterRow(int tickets, int receipts) {
    PrinterRecord p;
    p.comp_nm = "Vorlan치킨";
    p.com_no = "COM9";
    p.baudrate = "9600";
    p.default_ch_cnt = tickets;
    p.default_rc_cnt = receipts;
    p.font_sz_ch_title = 3;
    p.is_storeinfo_use = 1;
    return p;
}

class PrintOrderTest : public ::testing::Test {
  protected:
    // Each test gets a fresh folder whose serial setting sends COM9 to this test's pty, so rows
    // naming COM9 reach it.
    void SetUp() override {
        SetLogLevel('i');
        folder.SetSetting("serial", "COM9", pty.Device());
    }
    void TearDown() override {
        // Every job must close g_serialPrinter, even one opened before the job, or the next test
        // would find it connected.
        EXPECT_EQ(g_serialPrinter.IsConnected(), 0) << "the shared port stays closed between jobs";
        SetLogLevel(0);
    }

    // Each document arrives followed by one NUL byte, so expectations append it to the builder's
    // output.
    static std::string Ticket(const OrderRecord& o, const PrinterRecord& p) {
        return BuildKitchenTicketEscPos(o, nullptr, &p) + std::string(1, '\0');
    }
    static std::string Receipt(const OrderRecord& o, const PrinterRecord& p) {
        return BuildReceiptEscPos(o, Store(), nullptr, &p) + std::string(1, '\0');
    }

    TempProgramFolder folder;
    PrinterPty pty;
};

// Two ticket copies go out before the one receipt, all in one job, and a new order's print_state
// stays 1.
TEST_F(PrintOrderTest, NewOrderPrintsTheConfiguredCopies) {
    OrderRecord order = AcceptedOrder();
    PrinterRecord printer = SerialPrinterRow(2, 1);
    EXPECT_EQ(PrintOrderSerial(order, Store(), printer), kPrintJobDone);
    const std::string ticket = Ticket(order, printer);
    const std::string receipt = Receipt(order, printer);
    // 0x30 is EscPosModeByte(3, 0), so the ticket takes its title size from the row's
    // font_sz_ch_title.
    ASSERT_NE(ticket.find("\x1b!\x30"), std::string::npos);  // the printer's own sizes
    EXPECT_EQ(pty.Received(), ticket + ticket + receipt);
    EXPECT_EQ(order.print_state, 1);
    EXPECT_NE(folder.ReadLog().find("[CManagePrinterDlg::PrintOrderSerial] OLD ORDER Z-1001"),
              std::string::npos);
}

// Statuses E, C and ME return kPrintJobDone but send nothing. With print_state 3 and print_type 1,
// the same finished order prints one ticket.
TEST_F(PrintOrderTest, FinishedOrderPrintsNothingButItsReprintDoes) {
    for (const char* status : {"E", "C", "ME"}) {
        OrderRecord order = AcceptedOrder();
        order.order_status = status;
        PrinterRecord printer = SerialPrinterRow(1, 1);
        EXPECT_EQ(PrintOrderSerial(order, Store(), printer), kPrintJobDone);
        EXPECT_EQ(pty.Received(), "") << status;
    }
    OrderRecord order = AcceptedOrder();
    order.order_status = "E";
    order.print_state = 3;
    order.print_type = 1;
    PrinterRecord printer = SerialPrinterRow(1, 1);
    EXPECT_EQ(PrintOrderSerial(order, Store(), printer), kPrintJobDone);
    EXPECT_EQ(pty.Received(), Ticket(order, printer));
}

// A reprint is print_state 3. print_type 1 asks for the ticket, 2 for the receipt, 3 for both, and
// other values for none. Each document asked for prints once, however many copies the row sets,
// unless that count is 0.
TEST_F(PrintOrderTest, ReprintGivesOneCopyOfEachDocumentInUse) {
    struct Case {
        int printType, tickets, receipts;
        int expectTickets, expectReceipts;
    } cases[] = {
        {3, 0, 2, 0, 1},  // a document whose count is 0 is not reprinted
        {3, 2, 2, 1, 1},  //
        {1, 3, 3, 1, 0},  //
        {2, 3, 3, 0, 1},  //
        {3, 0, 0, 0, 0},  // still opens and closes the port
        {0, 1, 1, 0, 0},  // no document asked for
        {4, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        OrderRecord order = AcceptedOrder();
        order.print_state = 3;
        order.print_type = c.printType;
        PrinterRecord printer = SerialPrinterRow(c.tickets, c.receipts);
        EXPECT_EQ(PrintOrderSerial(order, Store(), printer), kPrintJobDone);
        std::string expected;
        for (int i = 0; i < c.expectTickets; ++i) expected += Ticket(order, printer);
        for (int i = 0; i < c.expectReceipts; ++i) expected += Receipt(order, printer);
        EXPECT_EQ(pty.Received(), expected) << c.printType << " " << c.tickets << "/" << c.receipts;
    }
}

// States 0, 2 and -1 send nothing yet still report kPrintJobDone.
TEST_F(PrintOrderTest, OtherPrintStatesPrintNothing) {
    for (int state : {0, 2, -1}) {
        OrderRecord order = AcceptedOrder();
        order.print_state = state;
        order.print_type = 3;
        EXPECT_EQ(PrintOrderSerial(order, Store(), SerialPrinterRow(1, 1)), kPrintJobDone);
        EXPECT_EQ(pty.Received(), "") << state;
    }
}

// An empty com_no returns kPrintJobNoPort, sets print_state to -1 and db_update_pending to 1, and
// logs an error naming store and order id.
TEST_F(PrintOrderTest, EmptyPortMarksTheOrder) {
    OrderRecord order = AcceptedOrder();
    PrinterRecord printer = SerialPrinterRow(1, 1);
    printer.com_no.clear();
    EXPECT_EQ(PrintOrderSerial(order, Store(), printer), kPrintJobNoPort);
    EXPECT_EQ(order.print_state, -1);
    EXPECT_EQ(order.db_update_pending, 1);
    std::string log = folder.ReadLog();
    EXPECT_NE(log.find("ERROR   "), std::string::npos);
    EXPECT_NE(log.find("[Vorlan치킨][Z-1001] COM port is empty.\n"), std::string::npos);
    EXPECT_EQ(log.find("PrintOrderSerial] OLD ORDER"), std::string::npos);
}

// Mapping COM9 to a path that does not exist makes the open fail. A reprint with both counts 0
// fails the same way, so the port is opened even when nothing would be written.
TEST_F(PrintOrderTest, PortThatDoesNotOpen) {
    folder.SetSetting("serial", "COM9", "/dev/zentoba-no-such-port");
    OrderRecord order = AcceptedOrder();
    EXPECT_EQ(PrintOrderSerial(order, Store(), SerialPrinterRow(1, 1)), kPrintJobPortNotOpened);
    order.print_state = 3;
    order.print_type = 3;
    EXPECT_EQ(PrintOrderSerial(order, Store(), SerialPrinterRow(0, 0)), kPrintJobPortNotOpened);
}

// The shared port is already open when the job starts. The job still prints through it, and
// TearDown checks that the job closed it.
TEST_F(PrintOrderTest, AnOpenSharedPortIsUsedAndClosed) {
    std::string error;
    ASSERT_TRUE(g_serialPrinter.Open("\\\\.\\COM9", 9600, 8, "NO", "NO", 1, error)) << error;
    OrderRecord order = AcceptedOrder();
    PrinterRecord printer = SerialPrinterRow(1, 0);
    EXPECT_EQ(PrintOrderSerial(order, Store(), printer), kPrintJobDone);
    EXPECT_EQ(pty.Received(), Ticket(order, printer));
}

// Records the id of each posted or sent message. Post also keeps its payload when it holds a
// std::string, or "<no text>" otherwise, so posted and texts line up only for Post.
class RecordingTarget : public MessageTarget {
  public:
    void Post(unsigned message, std::uintptr_t, std::intptr_t, std::any payload) override {
        posted.push_back(message);
        const auto* text = std::any_cast<std::string>(&payload);
        texts.push_back(text ? *text : "<no text>");
    }
    std::intptr_t Send(unsigned message, std::uintptr_t, std::intptr_t, std::any) override {
        posted.push_back(message);
        return 0;
    }
    std::vector<unsigned> posted;
    std::vector<std::string> texts;
};

// Several printers are entered under key 1 and walked in map order, with an empty entry among them
// and a null store in the store list.
TEST_F(PrintOrderTest, StorePrintersInMapOrder) {
    PrinterMap printers;
    auto add = [&](int compId, PrinterRecord p) {
        p.comp_id = compId;
        printers.emplace(compId, std::make_unique<PrinterRecord>(std::move(p)));
    };
    PrinterRecord noPort = SerialPrinterRow(1, 1);
    noPort.com_no.clear();
    add(1, noPort);                  // skipped silently: its order is not marked
    printers.emplace(1, nullptr);    // an empty entry is passed over
    add(1, SerialPrinterRow(1, 0));  // prints a ticket
    PrinterRecord unknown = SerialPrinterRow(1, 1);
    unknown.com_no = "com9";  // lower case: a system printer's name, which is unknown
    add(1, unknown);
    PrinterRecord otherStore = SerialPrinterRow(1, 1);
    otherStore.comp_nm = "다른가게";
    add(0, otherStore);              // another store's printer
    add(2, SerialPrinterRow(0, 1));  // prints a receipt

    CompanyList stores;
    stores.push_back(nullptr);
    stores.push_back(std::make_unique<CompanyRecord>(Store()));
    std::recursive_mutex printerLock, storeLock;
    RecordingTarget window;

    OrderRecord order = AcceptedOrder();
    // One printer failed: the print did not all go out.
    EXPECT_FALSE(
        PrintOrderOnStorePrinters(order, printers, printerLock, stores, storeLock, window));
    EXPECT_EQ(pty.Received(),
              Ticket(order, SerialPrinterRow(1, 0)) + Receipt(order, SerialPrinterRow(0, 1)));
    // Only the lower-case name posts WM_DEVICE_ERROR. The empty port is skipped without a box,
    // without a log line and without changing print_state.
    EXPECT_EQ(window.posted, std::vector<unsigned>{WM_DEVICE_ERROR});
    EXPECT_EQ(window.texts, std::vector<std::string>{
                                "장치를 연결할 수 없습니다.\n[Vorlan치킨] 프린터(com9)\n이 이름의 "
                                "프린터가 없습니다. 출력물 설정의 프린터를 확인해 주세요."});
    EXPECT_EQ(order.print_state, 1);
    std::string log = folder.ReadLog();
    EXPECT_NE(log.find("Print [COM9][Z-1001/A12] ret[0], print_state[1], print_type[0]"),
              std::string::npos);
    EXPECT_NE(log.find("Print [com9][Z-1001/A12] ret[3], print_state[1], print_type[0]"),
              std::string::npos);
    EXPECT_EQ(log.find("Print []"), std::string::npos);

    // Without a store of the printer's name nothing is printed or logged; neither is an
    // order that is not to be printed.
    // Neither went out: nothing was printed.
    stores.clear();
    EXPECT_FALSE(
        PrintOrderOnStorePrinters(order, printers, printerLock, stores, storeLock, window));
    // print_state 0 prints nothing, so it does not matter that the store is back.
    order.print_state = 0;
    stores.push_back(std::make_unique<CompanyRecord>(Store()));
    EXPECT_FALSE(
        PrintOrderOnStorePrinters(order, printers, printerLock, stores, storeLock, window));
    EXPECT_EQ(pty.Received(), "");
    // The earlier box is still the only message: neither call posted one.
    EXPECT_EQ(window.posted.size(), 1u);

    // Every printer of the store took its whole job: it all went out.
    order.print_state = 1;
    // Erasing by key drops the other store's printer. The loop then drops the lower-case entries,
    // testing for the null entry first.
    printers.erase(0);
    for (auto it = printers.begin(); it != printers.end();)
        it = it->second && it->second->com_no == "com9" ? printers.erase(it) : std::next(it);
    // The empty-port printer and the null entry are still in the map, yet the result is true, so a
    // skipped empty port does not count as a failure.
    EXPECT_TRUE(PrintOrderOnStorePrinters(order, printers, printerLock, stores, storeLock, window));
    EXPECT_EQ(pty.Received(),
              Ticket(order, SerialPrinterRow(1, 0)) + Receipt(order, SerialPrinterRow(0, 1)));
}

// A job that fails gives the box that says where it was going: the store, the port and the
// device the port means, with the writer's own text and what to check.
TEST_F(PrintOrderTest, FailedSerialJobNamesStorePortAndDevice) {
    // The three open failures differ only in how the port name maps. COM9 has a setting, COM200
    // has none and resolves to /dev/ttyS199, and COM0 resolves to no device.
    const std::string notFound = "장치를 찾을수 없습니다.\n";
    const std::string check = "\n프린터의 전원과 케이블, 출력물 설정의 포트를 확인해 주세요.";
    struct Case {
        const char* name;
        std::string port, mapping, box, logLine;
    } cases[] = {
        {"mapped to a device that is not there", "COM9", "/dev/ttyUSB7",
         notFound + "[Vorlan치킨] 프린터(COM9 → /dev/ttyUSB7)" + check,
         "[CSerialPrinter::Open] COM9 (/dev/ttyUSB7): No such file or directory"},
        {"not mapped: the first ports' own device", "COM200", "",
         notFound + "[Vorlan치킨] 프린터(COM200 → /dev/ttyS199)" + check,
         "[CSerialPrinter::Open] COM200 (/dev/ttyS199): No such file or directory"},
        {"a name that means no device", "COM0", "",
         notFound + "[Vorlan치킨] 프린터(COM0 → 장치 없음)" + check,
         "[CSerialPrinter::Open] COM0 (no device): No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only cases with a mapping write a setting; the others rely on how the name itself
        // resolves.
        if (!c.mapping.empty()) folder.SetSetting("serial", c.port, c.mapping);
        OrderRecord order = AcceptedOrder();
        PrinterRecord printer = SerialPrinterRow(1, 1);
        printer.com_no = c.port;
        // The placeholder shows that the job overwrites box.
        std::string box = "<untouched>";
        EXPECT_EQ(PrintOrderSerial(order, Store(), printer, &box), kPrintJobPortNotOpened);
        EXPECT_EQ(box, c.box);
        EXPECT_NE(folder.ReadLog().find(c.logLine), std::string::npos) << folder.ReadLog();
        // Unlike an empty port, a port that fails to open leaves print_state and db_update_pending
        // alone.
        EXPECT_EQ(order.print_state, 1) << "no order field changes";
        EXPECT_EQ(order.db_update_pending, 0);
    }

    // A port another program holds: the writer's text with the system's code.
    folder.SetSetting("serial", "COM9", pty.Device());
    // A second CSerialPrinter holding the device makes the job's own open fail as busy.
    CSerialPrinter holder;
    std::string error;
    ASSERT_TRUE(holder.Open("\\\\.\\COM9", 9600, 8, "NO", "NO", 1, error)) << error;
    OrderRecord order = AcceptedOrder();
    std::string box;
    EXPECT_EQ(PrintOrderSerial(order, Store(), SerialPrinterRow(1, 1), &box),
              kPrintJobPortNotOpened);
    EXPECT_EQ(box,
              "장치에 연결할 수 없습니다.\r\n프린트 설정을 확인해 주세요.[16]\n[Vorlan치킨] "
              "프린터(COM9 → " +
                  pty.Device() + ")");
    EXPECT_NE(folder.ReadLog().find("[CSerialPrinter::Open] COM9 (" + pty.Device() +
                                    "): Device or resource busy"),
              std::string::npos);
    // Closed before the last job so that job's open can succeed.
    holder.Close();

    // A job that went through leaves the text empty.
    box = "<untouched>";
    // With the port free, the same order prints and box is set to empty.
    EXPECT_EQ(PrintOrderSerial(order, Store(), SerialPrinterRow(1, 0), &box), kPrintJobDone);
    EXPECT_EQ(box, "");
}

// A printer that stops taking bytes: the first copy that runs out of time ends the job, so the
// window waits one time-out, not one per copy, and one box says so.
TEST_F(PrintOrderTest, WriteThatRunsOutOfTimeEndsTheJobWithItsBox) {
    // A 100 ms write limit keeps the test short. 5000 ms is set back right after the job, so later
    // tests write with it.
    g_serialPrinter.SetWriteTimeout(std::chrono::milliseconds(100));
    pty.OpenFlowControl();
    // With output held the pty takes no bytes, so the first ticket's write runs out of time.
    pty.HoldOutput();
    OrderRecord order = AcceptedOrder();
    std::string box;
    // Two tickets and a receipt were asked for, but the job returns kPrintJobNotSent after the
    // first time-out.
    EXPECT_EQ(PrintOrderSerial(order, Store(), SerialPrinterRow(2, 1), &box), kPrintJobNotSent);
    g_serialPrinter.SetWriteTimeout(std::chrono::milliseconds(5000));
    EXPECT_EQ(box, "출력물을 프린터로 보내지 못했습니다.\n[Vorlan치킨] 프린터(COM9 → " +
                       pty.Device() + ")\n프린터의 전원, 용지, 케이블을 확인해 주세요.");
    const std::string log = folder.ReadLog();
    const auto first = log.find("Serial print write time out.");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("Serial print write time out.", first + 1), std::string::npos)
        << "one time-out, not one per copy";
    // Lets the held bytes drain so the fixture's pty is no longer stalled.
    pty.ReleaseOutput();
}

// The store's printers: every printer whose job failed gives its own box, after the handler,
// with its own text; the printers after it still print.
TEST_F(PrintOrderTest, EachFailedPrinterPostsItsOwnBox) {
    // Each printer has its own key and port: COM8's mapped device is missing, COM9 reaches the pty
    // and COMX resolves to no device.
    PrinterMap printers;
    auto add = [&](int compId, const std::string& port, int tickets) {
        PrinterRecord p = SerialPrinterRow(tickets, 0);
        p.comp_id = compId;
        p.com_no = port;
        printers.emplace(compId, std::make_unique<PrinterRecord>(std::move(p)));
    };
    folder.SetSetting("serial", "COM8", "/dev/ttyUSB7");
    add(1, "COM8", 1);  // its device is not there
    add(2, "COM9", 2);  // prints
    add(3, "COMX", 1);  // means no device
    CompanyList stores;
    stores.push_back(std::make_unique<CompanyRecord>(Store()));
    std::recursive_mutex printerLock, storeLock;
    RecordingTarget window;
    OrderRecord order = AcceptedOrder();
    EXPECT_FALSE(
        PrintOrderOnStorePrinters(order, printers, printerLock, stores, storeLock, window));
    EXPECT_EQ(pty.Received(),
              Ticket(order, SerialPrinterRow(2, 0)) + Ticket(order, SerialPrinterRow(2, 0)));
    // Boxes come in map order, one per failed printer, and the working printer between them still
    // printed both its copies.
    ASSERT_EQ(window.posted, (std::vector<unsigned>{WM_DEVICE_ERROR, WM_DEVICE_ERROR}));
    EXPECT_NE(window.texts[0].find("[Vorlan치킨] 프린터(COM8 → /dev/ttyUSB7)"), std::string::npos);
    EXPECT_NE(window.texts[1].find("[Vorlan치킨] 프린터(COMX → 장치 없음)"), std::string::npos);
    const std::string log = folder.ReadLog();
    // ret[2] for the missing device differs from the ret[3] logged earlier for the unknown
    // lower-case name.
    EXPECT_NE(log.find("Print [COM8][Z-1001/A12] ret[2]"), std::string::npos);
    EXPECT_NE(log.find("Print [COM9][Z-1001/A12] ret[0]"), std::string::npos);

    // A print that fails without a text of its own still gives the device box.
    RecordingTarget other;
    // The last argument replaces the per-printer job. This one fails without writing any text, and
    // each of the three printers then posts kDeviceErrorText.
    PrintOrderOnStorePrinters(order, printers, printerLock, stores, storeLock, other,
                              [](OrderRecord&, const CompanyRecord&, const PrinterRecord&,
                                 std::string*) { return kPrintJobNoDevice; });
    EXPECT_EQ(other.texts, std::vector<std::string>(3, kDeviceErrorText));
}

}  // namespace

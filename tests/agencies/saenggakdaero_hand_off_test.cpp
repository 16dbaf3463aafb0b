#include "agencies/saenggakdaero_hand_off.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "db/dao.h"
#include "db/database.h"
#include "os/cp949.h"
#include "printing/print_thread.h"
#include "printing/serial_printer.h"
#include "support/fake_clock.h"
#include "support/printer_pty.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"
#include "support/yeoksam_delivery.h"

namespace {

std::string K(const std::string& utf8) {
    return Utf8ToCp949(utf8);
}

// The frame around a ticket of n bytes: what the agency's program reads as one raster image.
std::string Framed(const std::string& ticket, unsigned char xL, unsigned char xH) {
    std::string frame("\x1b@\x1dv00", 6);
    frame += static_cast<char>(xL);
    frame += static_cast<char>(xH);
    frame += std::string("\x02\x00", 2);
    frame += ticket;
    frame += "\r\n\r\n\r\n\r\n\x1bi";
    frame += '\0';
    return frame;
}

// An order of the store whose app link is "77", as the delivery detail hands it over.
OrderRecord HandedOrder() {
    OrderRecord order;
    order.app_link_code = "77";
    order.dlvy_memo = "문 앞에 두고 벨 눌러주세요";
    OrderDeliveryPart& d = order.delivery;
    SetYeoksamDelivery(d);
    d.order_total_price = "25000";
    d.pay_class = "2";
    d.get_zentoba_addr = "서울 강남구 역삼동 823 (플랫폼)";
    d.get_zentoba_road = "서울 강남구 테헤란로 152 (플랫폼)";
    return order;
}

std::vector<std::string> Lines(const std::string& cp949) {
    std::vector<std::string> lines;
    const std::string text = Cp949ToUtf8(cp949);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

TEST(SaenggakdaeroHandOffFrame, TheWidthIsHalfTheTicketRoundedUp) {
    const std::string ticket201(201, 'a');
    EXPECT_EQ(SaenggakdaeroHandOffFrame(ticket201), Framed(ticket201, 0x65, 0x00));
    const std::string ticket600(600, 'b');
    EXPECT_EQ(SaenggakdaeroHandOffFrame(ticket600), Framed(ticket600, 0x2C, 0x01));
    EXPECT_EQ(SaenggakdaeroHandOffFrame(std::string(1, 'c')), Framed("c", 0x01, 0x00));
    EXPECT_EQ(SaenggakdaeroHandOffFrame(std::string(512, 'd')),
              Framed(std::string(512, 'd'), 0x00, 0x01));
    EXPECT_EQ(SaenggakdaeroHandOffFrame("")->size(), 21u);
}

// Two bytes hold a width of 65,535: a longer ticket would go out with a wrapped width.
TEST(SaenggakdaeroHandOffFrame, ATicketWiderThanTwoBytesHoldIsRefused) {
    const std::string widest(131070, 'e');
    EXPECT_EQ(SaenggakdaeroHandOffFrame(widest), Framed(widest, 0xFF, 0xFF));
    EXPECT_EQ(SaenggakdaeroHandOffFrame(std::string(131069, 'f')),
              Framed(std::string(131069, 'f'), 0xFF, 0xFF));
    EXPECT_EQ(SaenggakdaeroHandOffFrame(std::string(131071, 'g')), std::nullopt);
    EXPECT_EQ(SaenggakdaeroHandOffFrame(std::string(131072, 'h')), std::nullopt);
}

TEST(SaenggakdaeroTicket, NineLinesInTheKoreanCodePage) {
    const std::string ticket = SaenggakdaeroTicket(HandedOrder());
    EXPECT_EQ(ticket, K("[생각대로 배달대행 접수]\r\n지번 주소 : 서울 강남구 역삼동 823\r\n"
                        "도로명 주소 : 테헤란로 152\r\n상세 주소 : 101동 1203호\r\n"
                        "주문 금액 : 25,000\r\n메모 : 문 앞에 두고 벨 눌러주세요\r\n"
                        "전화번호 : 010-1234-5678\r\n결제 방법 : 카드\r\n"
                        "*위 정보로 생각대로 배달대행 접수됩니다.*\r\n"));
}

TEST(SaenggakdaeroTicket, EachLineFromTheOrder) {
    struct Case {
        const char* name;
        void (*change)(OrderRecord&);
        std::size_t line;
        const char* text;
    };
    const Case cases[] = {
        {"platform's jibun address", [](OrderRecord& o) { o.delivery.jibun_addr1 = ""; }, 1,
         "지번 주소 : 서울 강남구 역삼동 823 (플랫폼)"},
        {"parts that are there",
         [](OrderRecord& o) {
             o.delivery.jibun_addr3 = "";
             o.delivery.jibun_addr4 = "역삼1동";
         },
         1, "지번 주소 : 서울 강남구 역삼1동 823"},
        {"no parcel number", [](OrderRecord& o) { o.delivery.jibun_addr_num = ""; }, 1,
         "지번 주소 : 서울 강남구 역삼동 "},
        {"platform's road address", [](OrderRecord& o) { o.delivery.road_addr = ""; }, 2,
         "도로명 주소 : 서울 강남구 테헤란로 152 (플랫폼)"},
        {"no building number", [](OrderRecord& o) { o.delivery.road_addr_num = ""; }, 2,
         "도로명 주소 : 테헤란로 "},
        {"no detail", [](OrderRecord& o) { o.delivery.addr_detail = ""; }, 3, "상세 주소 : "},
        {"large total", [](OrderRecord& o) { o.delivery.order_total_price = "1234567"; }, 4,
         "주문 금액 : 1,234,567"},
        {"total with decimals", [](OrderRecord& o) { o.delivery.order_total_price = "999.5"; }, 4,
         "주문 금액 : 1,000"},
        {"negative total", [](OrderRecord& o) { o.delivery.order_total_price = "-1500"; }, 4,
         "주문 금액 : -1,500"},
        {"total no number", [](OrderRecord& o) { o.delivery.order_total_price = "2만원"; }, 4,
         "주문 금액 : "},
        {"no total", [](OrderRecord& o) { o.delivery.order_total_price = ""; }, 4, "주문 금액 : "},
        // One-character texts built, not assigned: GCC 12 at -O3 warns of an overlap there.
        {"paid online", [](OrderRecord& o) { o.delivery.pay_class = std::string(1, '0'); }, 7,
         "결제 방법 : 선결제"},
        {"cash", [](OrderRecord& o) { o.delivery.pay_class = std::string(1, '1'); }, 7,
         "결제 방법 : 현금"},
        {"no pay type", [](OrderRecord& o) { o.delivery.pay_class = ""; }, 7, "결제 방법 : "},
        {"no memo", [](OrderRecord& o) { o.dlvy_memo = ""; }, 5, "메모 : "},
        // What an order carries can never command the printer or break the ticket's lines.
        {"control bytes",
         [](OrderRecord& o) { o.dlvy_memo = std::string("문 앞\x1b@\r\n벨\x1di\x7f\x00.", 19); }, 5,
         "메모 : 문 앞 @  벨 i  ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRecord order = HandedOrder();
        c.change(order);
        const std::vector<std::string> lines = Lines(SaenggakdaeroTicket(order));
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines[c.line], c.text);
    }
}

// The store's printer port through the settings database, the port a pseudo-terminal.
class SaenggakdaeroHandOffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLogLevel('d');
        folder.SetSetting("serial", "COM9", pty.Device());
        std::filesystem::copy_file(folder.File("data/QVST.mdb"), folder.File("QVST.mdb"));
        ASSERT_EQ(settingsDb.Open(folder.File("QVST.mdb")), 0);
        g_pSettingsDb = &settingsDb;
        Sql("INSERT INTO s_comp (comp_id, comp_nm) VALUES (1, '분식나라'), (2, '2호점')");
        Sql("INSERT INTO s_app (app_id, comp_id, app_code, app_name, link_code) VALUES "
            "(1, 1, 'Zentoba분식나라', 'Zentoba', '77'), (2, 2, 'Zentoba2호점', 'Zentoba', '78')");
        Sql("INSERT INTO s_prt (comp_id, com_no, baudrate) VALUES (1, 'COM9', '9600'), "
            "(2, '', '9600')");
        // The main window's print thread, which the hand-off writes through.
        GetPrintThread().Start();
    }
    void TearDown() override {
        GetPrintThread().Stop();
        g_pSettingsDb = nullptr;
        SetLogLevel(0);
    }
    void Sql(const std::string& statement) { settingsDb.Execute(statement, {}); }
    // The outcome the hand-off reports, from the print thread or at once.
    HandOffOutcome HandOff(const OrderRecord& order) {
        std::promise<HandOffOutcome> outcome;
        auto future = outcome.get_future();
        SaenggakdaeroSerialHandOff(session, order,
                                   [&outcome](const HandOffOutcome& o) { outcome.set_value(o); });
        EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return future.get();
    }

    TempProgramFolder folder;
    FakeClock clock;
    PrinterPty pty;
    Database settingsDb;
    CZentoba session;
    TestPrompter prompter;
};

TEST_F(SaenggakdaeroHandOffTest, TheTicketGoesToTheStorePrintersPort) {
    const OrderRecord order = HandedOrder();
    ASSERT_TRUE(HandOff(order).handedOver) << folder.ReadLog();
    const std::string received = pty.Received();
    EXPECT_EQ(received, SaenggakdaeroHandOffFrame(SaenggakdaeroTicket(order)).value());

    // The nine lines in CP949 inside the raster command, as the agency's program reads them.
    ASSERT_GT(received.size(), 10u + 11u);
    const std::string ticket = received.substr(10, received.size() - 10 - 11);
    const std::size_t width =
        static_cast<unsigned char>(received[6]) + 256 * static_cast<unsigned char>(received[7]);
    EXPECT_EQ(width, (ticket.size() + 1) / 2);
    const std::vector<std::string> lines = Lines(ticket);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "[생각대로 배달대행 접수]", "지번 주소 : 서울 강남구 역삼동 823",
                  "도로명 주소 : 테헤란로 152", "상세 주소 : 101동 1203호", "주문 금액 : 25,000",
                  "메모 : 문 앞에 두고 벨 눌러주세요", "전화번호 : 010-1234-5678",
                  "결제 방법 : 카드", "*위 정보로 생각대로 배달대행 접수됩니다.*"}));
    EXPECT_TRUE(prompter.Texts().empty());

    // The steps in the log; nothing of the customer.
    std::istringstream log(folder.ReadLog());
    std::vector<std::string> steps;
    for (std::string line; std::getline(log, line);)
        if (line.find(" Print ") != std::string::npos)
            steps.push_back(line.substr(line.find("Print")));
    EXPECT_EQ(steps, (std::vector<std::string>{"Print connect start", "Print connect end",
                                               "Print start", "Print end", "Print disconnect start",
                                               "Print disconnect end"}));
    EXPECT_EQ(folder.ReadLog().find("010-1234-5678"), std::string::npos);

    // The port is free again for the receipts.
    ASSERT_TRUE(HandOff(order).handedOver);
}

// The agency's program reads the store printer's port, where the tickets go too: the hand-off
// waits for the ticket going out there and follows it through the same writer, never opening
// the port beside it.
TEST_F(SaenggakdaeroHandOffTest, TheHandOffWaitsForTheTicketOnThePort) {
    g_serialPrinter.SetWriteTimeout(std::chrono::minutes(5));
    pty.OpenFlowControl();
    pty.HoldOutput();
    const std::string ticket("kitchen ticket\0", 15);
    GetPrintThread().Queue("PRINT 1", [&] {
        std::string error;
        ASSERT_TRUE(g_serialPrinter.Open("\\\\.\\COM9", 9600, 8, "NO", "NO", 1, error)) << error;
        g_serialPrinter.Write(ticket.data(), static_cast<int>(ticket.size()));
        g_serialPrinter.Close();
    });
    // The printer takes the line again once the hand-off waits behind the ticket.
    std::atomic<bool> returned{false};
    std::thread printer([&] {
        while (!returned && (folder.ReadLog().find("WriteFile start") == std::string::npos ||
                             GetPrintThread().Queued() != 1))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pty.ReleaseOutput();
    });
    const OrderRecord order = HandedOrder();
    EXPECT_TRUE(HandOff(order).handedOver) << folder.ReadLog();
    returned = true;
    printer.join();
    g_serialPrinter.SetWriteTimeout(std::chrono::milliseconds(5000));
    EXPECT_EQ(pty.Received(),
              ticket + SaenggakdaeroHandOffFrame(SaenggakdaeroTicket(order)).value());
    EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(SaenggakdaeroHandOffTest, WithoutAPortNothingIsWrittenAndStaffAreTold) {
    for (const char* linkCode : {"78", "99"}) {  // a printer without port, no store at all
        SCOPED_TRACE(linkCode);
        OrderRecord order = HandedOrder();
        order.app_link_code = linkCode;
        const HandOffOutcome outcome = HandOff(order);
        EXPECT_FALSE(outcome.handedOver);
        EXPECT_EQ(outcome.failureText,
                  "생각대로 접수 프로그램으로 주문을 보내지 못했습니다.\n매장의 프린터 포트가 "
                  "설정되어 있지 않습니다.\n출력물 설정에서 프린터 포트를 확인해 주세요.\n포트를 "
                  "설정한 뒤 주문배달에서 생각대로를 골라 다시 보내거나, 생각대로 접수 프로그램에 "
                  "주문을 직접 입력해 주세요.");
    }
    EXPECT_EQ(pty.Received(), "");
    EXPECT_NE(folder.ReadLog().find("[SaenggakdaeroSerialHandOff] no printer port"),
              std::string::npos);
    EXPECT_EQ(folder.ReadLog().find("Print connect start"), std::string::npos);
}

// The settings held by another connection: the port may well be set, so staff are told the
// settings could not be read (never that the port is not set), and to hand the order over
// again in a moment or enter it at the agency's program; the log names the failed read with its
// cause. Nothing is written.
TEST_F(SaenggakdaeroHandOffTest, AFailedReadOfThePortIsToldAsOne) {
    settingsDb.Close();
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=200;NoCreat=1;");
    ASSERT_EQ(settingsDb.Open(folder.File("QVST.mdb")), 0);
    Database holder;
    ASSERT_EQ(holder.Open(folder.File("QVST.mdb")), 0);
    holder.Execute("BEGIN EXCLUSIVE");
    const HandOffOutcome outcome = HandOff(HandedOrder());
    holder.Execute("COMMIT");
    EXPECT_FALSE(outcome.handedOver);
    EXPECT_EQ(
        outcome.failureText,
        "생각대로 접수 프로그램으로 주문을 보내지 못했습니다.\n설정 데이터베이스(QVST.mdb)에서 "
        "매장의 프린터 포트를 읽지 못했습니다.\n잠시 후 주문배달에서 생각대로를 골라 다시 "
        "보내거나, 생각대로 접수 프로그램에 주문을 직접 입력해 주세요.");
    EXPECT_EQ(pty.Received(), "");
    const std::string log = folder.ReadLog();
    EXPECT_NE(log.find("[SaenggakdaeroSerialHandOff] the printer port was not read [-2]: ["),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("no printer port"), std::string::npos);
    EXPECT_EQ(log.find("Print connect start"), std::string::npos);

    // Free again: the same order goes out.
    EXPECT_TRUE(HandOff(HandedOrder()).handedOver) << folder.ReadLog();
}

TEST_F(SaenggakdaeroHandOffTest, ATicketTooLongForOneFrameIsNotSentAndStaffAreTold) {
    OrderRecord order = HandedOrder();
    order.dlvy_memo = std::string(131072, 'm');
    const HandOffOutcome outcome = HandOff(order);
    EXPECT_FALSE(outcome.handedOver);
    EXPECT_EQ(outcome.failureText,
              "생각대로 접수 프로그램으로 주문을 보내지 못했습니다.\n주문의 주소와 메모가 너무 "
              "길어 한 번에 보낼 수 없습니다.\n생각대로 접수 프로그램에 주문을 직접 입력해 "
              "주세요.");
    EXPECT_EQ(pty.Received(), "");
    const std::string log = folder.ReadLog();
    EXPECT_NE(log.find("[SaenggakdaeroSerialHandOff] the ticket of "), std::string::npos);
    EXPECT_EQ(log.find("mmmm"), std::string::npos);
    EXPECT_EQ(log.find("Print connect start"), std::string::npos);
}

// The port of the store's printer fails the hand-off: missing (an unplugged or renumbered
// USB-serial adapter), held by another program, refusing its settings (no serial device), or the
// write given up on a stopped line. Each box says first that the order did not go, then the
// port's own words and what to check, then what to do with the order; the log names the port.
// Earlier versions said only the open's words and the port to check.
TEST_F(SaenggakdaeroHandOffTest, APortThatFailsIsToldAsAnOrderThatDidNotGo) {
    constexpr char kAgain[] =
        "주문배달에서 생각대로를 골라 다시 보내거나, 생각대로 접수 프로그램에 주문을 직접 입력해 "
        "주세요.";
    const std::string notAFile = folder.File("not-a-serial-port");
    TempProgramFolder::WriteFile(notAFile, "");
    const struct {
        const char* name;
        std::string device;  // where COM9 leads; empty: the pty
        bool held, stopped;
        std::string text, logged;
    } cases[] = {
        {"missing", "/dev/zentoba-no-such-port", false, false,
         "장치를 찾을수 없습니다.\n생각대로 접수 프로그램의 포트(COM9)를 확인해 주세요.\n포트를 "
         "확인한 뒤 " +
             std::string(kAgain),
         "[CSerialPrinter::Open] COM9 (/dev/zentoba-no-such-port)"},
        {"held by another program", "", true, false,
         "장치에 연결할 수 없습니다.\r\n프린트 설정을 확인해 주세요.[16]\n생각대로 접수 프로그램의 "
         "포트(COM9)를 확인해 주세요.\n포트를 확인한 뒤 " +
             std::string(kAgain),
         "[CSerialPrinter::Open] COM9 ("},
        {"refusing its settings", notAFile, false, false,
         "장치에 연결할 수 없습니다.\r\n프린트 설정을 확인해 주세요.[0]\n생각대로 접수 프로그램의 "
         "포트(COM9)를 확인해 주세요.\n포트를 확인한 뒤 " +
             std::string(kAgain),
         ") refused its settings: "},
        {"a write given up", "", false, true,
         "프린터 포트(COM9)의 케이블과 생각대로 접수 프로그램을 확인해 주세요.\n생각대로 접수 "
         "프로그램에 이 주문이 없으면 " +
             std::string(kAgain),
         "[SaenggakdaeroSerialHandOff] COM9: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.SetSetting("serial", "COM9", c.device.empty() ? pty.Device() : c.device);
        const std::size_t from = folder.ReadLog().size();
        int holder = -1;
        if (c.held) {
            holder = ::open(pty.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        if (c.stopped) {
            g_serialPrinter.SetWriteTimeout(std::chrono::milliseconds(200));
            pty.OpenFlowControl();
            pty.HoldOutput();
        }
        const HandOffOutcome outcome = HandOff(HandedOrder());
        if (holder >= 0) ::close(holder);
        if (c.stopped) {
            pty.ReleaseOutput();
            g_serialPrinter.SetWriteTimeout(std::chrono::milliseconds(5000));
        }
        EXPECT_FALSE(outcome.handedOver);
        EXPECT_EQ(outcome.failureText,
                  "생각대로 접수 프로그램으로 주문을 보내지 못했습니다.\n" + c.text);
        EXPECT_NE(folder.ReadLog().find(c.logged, from), std::string::npos)
            << folder.ReadLog().substr(from);
        EXPECT_EQ(folder.ReadLog().find("Print connect end", from) != std::string::npos, c.stopped);
    }
}

}  // namespace

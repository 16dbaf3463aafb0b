/*
 * Tests CSerialPrinter against a pseudo-terminal that the fixture maps to COM9 in the settings.
 * The tests cover how COM names become device paths, opening and setting up the port, and writing
 * under a time limit. Open takes a COM name, the line settings and an error string for the user's
 * message. Write returns the count written or -1, and Close releases the port for the next Open.
 * Debug logging lets each step's trace lines be found in the log.
 */
#include "printing/serial_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/log.h"
#include "printing_test_support.h"
#include "support/temp_program_folder.h"

namespace {

const std::string kNotFound = "장치를 찾을수 없습니다.";

class SerialPrinterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLogLevel('d');
        folder.SetSetting("serial", "COM9", pty.Device());
    }
    void TearDown() override { SetLogLevel(0); }

    TempProgramFolder folder;
    PrinterPty pty;
};

TEST_F(SerialPrinterTest, PortNamesAndDevices) {
    // A mapped name gives its mapping, and an unmapped COM<n> gives /dev/ttyS<n-1>, so COM1 is
    // ttyS0 and COM256, the highest accepted, is ttyS255. The names below break that pattern by
    // case, a missing or zero number, a leading zero, a number over 256 or trailing text.
    EXPECT_EQ(GetSerialDevicePath("COM9"), pty.Device());
    EXPECT_EQ(GetSerialDevicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(GetSerialDevicePath("COM256"), "/dev/ttyS255");
    for (const char* name :
         {"com9", "COM", "COM0", "COM09", "COM257", "COM3x", "LPT1", "/dev/ttyS0", ""})
        EXPECT_EQ(GetSerialDevicePath(name), "") << name;

    // Anything but COM<n> is "not found", whatever the settings map.
    folder.SetSetting("serial", "LPT1", pty.Device());
    // COM250 passes the name check and maps to /dev/ttyS249, which the test expects to be absent,
    // so it also ends as not found.
    for (const char* path : {"\\\\.\\LPT1", "\\\\.\\com9", "\\\\.\\COM250"}) {
        CSerialPrinter printer;
        std::string error;
        EXPECT_FALSE(printer.Open(path, 9600, 8, "NO", "NO", 1, error)) << path;
        EXPECT_EQ(error, kNotFound) << path;
        EXPECT_EQ(printer.IsConnected(), 0);
    }
}

TEST_F(SerialPrinterTest, PortListShowsMappedPortsThatExist) {
    folder.SetSetting("serial", "COM12", "/dev/zentoba-no-such-port");
    folder.SetSetting("serial", "LPT1", pty.Device());
    std::vector<std::string> ports = GetSerialPortList();
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports.front(), "COM9");
    EXPECT_EQ(std::count(ports.begin(), ports.end(), "COM12"), 0);
    EXPECT_EQ(std::count(ports.begin(), ports.end(), "LPT1"), 0);
}

TEST_F(SerialPrinterTest, OpenWriteClose) {
    CSerialPrinter printer;
    std::string error;
    ASSERT_TRUE(printer.Open("\\\\.\\COM9", 9600, 8, "NO", "NO", 1, error)) << error;
    EXPECT_EQ(printer.IsConnected(), 1);

    // A second holder finds the port busy.
    CSerialPrinter other;
    // The second Open fails while the first holder still has the port, and its message ends with a
    // bracketed error number.
    EXPECT_FALSE(other.Open("\\\\.\\COM9", 9600, 8, "NO", "NO", 1, error));
    EXPECT_EQ(error, "장치에 연결할 수 없습니다.\r\n프린트 설정을 확인해 주세요.[16]");

    // The length 13 takes in the literal's own terminating zero after the written \0, so the bytes
    // end in two zero bytes, which Write must pass on unchanged.
    const std::string bytes("\x1b@No: 1\r\n\x1bi\0", 13);
    EXPECT_EQ(printer.Write(bytes.data(), static_cast<int>(bytes.size())), 13);
    printer.Close();
    EXPECT_EQ(printer.IsConnected(), 0);
    EXPECT_EQ(pty.Received(), bytes);

    std::string log = folder.ReadLog();
    EXPECT_NE(log.find("Serial createfile start"), std::string::npos);
    EXPECT_NE(log.find("Serial SetCommState end"), std::string::npos);
    EXPECT_NE(log.find("WriteFile end"), std::string::npos);
    EXPECT_EQ(log.find("write time out"), std::string::npos);
}

TEST_F(SerialPrinterTest, MissingPortIsNotFound) {
    folder.SetSetting("serial", "COM7", "/dev/zentoba-no-such-port");
    CSerialPrinter printer;
    std::string error;
    EXPECT_FALSE(printer.Open("\\\\.\\COM7", 9600, 8, "NO", "NO", 1, error));
    EXPECT_EQ(error, kNotFound);
    EXPECT_EQ(printer.IsConnected(), 0);
}

TEST_F(SerialPrinterTest, PortThatCannotBeSetUpIsReleasedAtOnce) {
    struct Case {
        int baud;
        const char* parity;
        int stopBits;
    } cases[] = {{12345, "NO", 1}, {0, "NO", 1}, {9600, "", 1}, {9600, "NO", 3}};
    for (const Case& c : cases) {
        CSerialPrinter printer;
        std::string error;
        // Each case has one bad value: an unsupported baud rate, a zero rate, an empty parity or
        // three stop bits.
        EXPECT_FALSE(printer.Open("\\\\.\\COM9", c.baud, 8, "NO", c.parity, c.stopBits, error))
            << c.baud;
        EXPECT_EQ(printer.IsConnected(), 0);
        // Nobody keeps it: the next open succeeds.
        CSerialPrinter next;
        EXPECT_TRUE(next.Open("\\\\.\\COM9", 9600, 8, "NO", "NO", 1, error)) << error;
        next.Close();
    }
}

TEST_F(SerialPrinterTest, WriteThatWaitsAndCompletesIsNoTimeOut) {
    CSerialPrinter printer;
    std::string error;
    // Flow control is opened on the pseudo-terminal before Open, so HoldOutput can stall the write
    // until the other thread releases it 50 ms later.
    pty.OpenFlowControl();
    ASSERT_TRUE(printer.Open("\\\\.\\COM9", 9600, 8, "XON/XOFF", "EVEN", 1, error)) << error;
    pty.HoldOutput();
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pty.ReleaseOutput();
    });
    EXPECT_EQ(printer.Write("ticket", 6), 6);
    release.join();
    printer.Close();
    EXPECT_EQ(pty.Received(), "ticket");
    std::string log = folder.ReadLog();
    EXPECT_NE(log.find("GetOverlappedResult end"), std::string::npos);
    EXPECT_EQ(log.find("Serial print write time out."), std::string::npos);
}

TEST_F(SerialPrinterTest, ALargeTicketOnASlowLineIsSentWhole) {
    // A group order's ticket of about 7 KB. At 9600 baud, ten bits a byte, the line carries
    // 960 bytes a second: the ticket needs some 7.3 s, more than the fixed 5 s.
    std::string ticket = "\x1b@";
    while (ticket.size() < 7000) ticket += "No: 1234  " + std::string(30, 'x') + "\r\n";
    // The lines above are 42 bytes each, so 167 of them pass 7000: 2 + 42 × 167 = 7016, and these
    // 3 closing bytes make 7019.
    ticket += std::string("\x1bi\0", 3);
    // At 960 bytes a second that is 7019000 / 960 = 7311 ms after integer division.
    const auto lineTime = std::chrono::milliseconds(ticket.size() * 1000 / 960);

    CSerialPrinter printer;
    std::string error;
    pty.OpenFlowControl();
    ASSERT_TRUE(printer.Open("\\\\.\\COM9", 9600, 8, "NO", "NO", 1, error)) << error;
    // The bound must cover the line time plus the fixed 5 s, so here it must be at least 12311 ms.
    EXPECT_GE(printer.WriteBound(static_cast<long long>(ticket.size())),
              lineTime + std::chrono::seconds(5));
    // The pseudo-terminal takes some 20 KB at once, where a UART's queue fills and then drains
    // at the line's pace: the printer's end holds the output for the time the line needs.
    pty.HoldOutput();
    std::thread line([&] {
        std::this_thread::sleep_for(lineTime);
        pty.ReleaseOutput();
    });
    EXPECT_EQ(printer.Write(ticket.data(), static_cast<int>(ticket.size())),
              static_cast<int>(ticket.size()));
    line.join();
    printer.Close();
    const std::string received = pty.Received();
    EXPECT_EQ(received.size(), ticket.size());
    // EXPECT_TRUE reports a mismatch without printing both 7 KB strings.
    EXPECT_TRUE(received == ticket);
    EXPECT_EQ(folder.ReadLog().find("Serial print write time out."), std::string::npos);
}

TEST_F(SerialPrinterTest, WriteLimitIsTheLineTimeOfTheBytesPlusFiveSeconds) {
    using std::chrono::milliseconds;
    // A byte takes one start bit plus its data, parity and stop bits, and the time is rounded up
    // to the next millisecond. 2400 8O1 is 11 bits, so 7000 × 11 / 2400 s is 32083.3 ms, which
    // rounds up to 32084 before the 5000 is added. One byte at 8N1 is 10 / 9600 s, about 1.04 ms,
    // which becomes 2.
    struct Case {
        int baud, dataBits;
        const char* parity;
        int stopBits;
        long long bytes;
        milliseconds bound;
    } cases[] = {
        {9600, 8, "NO", 1, 960, milliseconds(6000)},      // 8N1: ten bits a byte
        {9600, 8, "NO", 1, 0, milliseconds(5000)},        // the fixed part alone
        {9600, 8, "NO", 1, 1, milliseconds(5002)},        // a started millisecond counts
        {9600, 7, "EVEN", 2, 9600, milliseconds(16000)},  // 7E2: eleven bits
        {115200, 8, "NO", 1, 11520, milliseconds(6000)},
        {2400, 8, "ODD", 1, 7000, milliseconds(5000 + 32084)},
    };
    for (const Case& c : cases) {
        CSerialPrinter printer;
        std::string error;
        // A bare COM9, without the Windows device prefix, opens as well.
        ASSERT_TRUE(printer.Open("COM9", c.baud, c.dataBits, "NO", c.parity, c.stopBits, error))
            << error;
        EXPECT_EQ(printer.WriteBound(c.bytes), c.bound) << c.baud << " " << c.bytes;
        printer.Close();
    }
}

TEST_F(SerialPrinterTest, WriteThatRunsOutOfTimeIsReported) {
    CSerialPrinter printer;
    // The 100 ms limit is set before Open and replaces the computed bound, so output that is held
    // and never released ends the write with -1.
    printer.SetWriteTimeout(std::chrono::milliseconds(100));
    std::string error;
    pty.OpenFlowControl();
    ASSERT_TRUE(printer.Open("\\\\.\\COM9", 9600, 8, "XON/XOFF", "NO", 1, error)) << error;
    pty.HoldOutput();
    EXPECT_EQ(printer.Write("ticket", 6), -1);
    printer.Close();
    EXPECT_NE(folder.ReadLog().find("ERROR   "), std::string::npos);
    EXPECT_NE(folder.ReadLog().find("Serial print write time out."), std::string::npos);
}

}  // namespace

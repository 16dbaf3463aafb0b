// The printer line every end-to-end test counts tickets and frames on: a count sees every byte
// the program had written before it, so a count of one never reads 0 because the line's reader
// had not had its turn, and a count of 0 never passes before the writer has written.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "loopback_world.h"
#include "os/cp949.h"
#include "os/serial_port.h"
#include "printing/print_thread.h"

namespace {

// The 생각대로 frame's title, as the printer gets it.
const std::string kFrameTitle = "[생각대로 배달대행 접수]";

// The program's port on the line: opened, set up as the printers are (9600 8N1) and written.
void WriteOnThePort(SerialPort& port, const PrinterLine& line, const std::string& text) {
    if (!port.IsOpen()) {
        ASSERT_EQ(port.Open(line.Device()), 0);
        ASSERT_EQ(port.Configure(SerialSettings{}), 0);
    }
    const std::string bytes = Utf8ToCp949(text);
    const SerialWriteResult written =
        port.Write(bytes.data(), bytes.size(), std::chrono::minutes(1));
    ASSERT_EQ(written.status, SerialWriteStatus::Done);
    ASSERT_EQ(written.written, bytes.size());
}

// Whether the program closes the port after each job (as it does) or keeps it open.
class PrinterLineTest : public ::testing::TestWithParam<bool> {};

// Frames written one after the other, each counted the moment its write returned: every count
// holds every frame, whether the port was closed after the write or not. (The line's reader
// took the bytes in its own turn: a count right after a write read 0 whenever the reader had
// not run yet, as NoBoxHandOver of the plain-box road did once in six runs beside a load.)
TEST_P(PrinterLineTest, ACountHoldsEveryByteWrittenBeforeIt) {
    const bool closeAfterEach = GetParam();
    PrinterLine line;
    ASSERT_FALSE(line.Device().empty());
    SerialPort port;
    EXPECT_EQ(line.Times(kFrameTitle), 0u);
    for (std::size_t frame = 1; frame <= 200; ++frame) {
        WriteOnThePort(port, line, "\x1b@" + kFrameTitle + "\r\n주문번호: B7001\r\n");
        if (HasFatalFailure()) return;
        if (closeAfterEach) port.Close();
        ASSERT_EQ(line.Times(kFrameTitle), frame);
    }
}

INSTANTIATE_TEST_SUITE_P(, PrinterLineTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PortClosedAfterEachWrite" : "PortKeptOpen";
                         });

// A frame handed to the main window's print thread and counted at once: the count waits until
// the thread has written it, so it is one each time, never an early 0.
TEST(PrinterLineWriterTest, ACountWaitsForThePrintThreadsJobs) {
    PrinterLine line;
    ASSERT_FALSE(line.Device().empty());
    PrintThread& thread = GetPrintThread();
    thread.Start();
    for (std::size_t frame = 1; frame <= 50; ++frame) {
        thread.Queue("frame", [&line] {
            SerialPort port;
            WriteOnThePort(port, line, kFrameTitle + "\r\n");
        });
        EXPECT_EQ(line.Times(kFrameTitle), frame);
        if (HasFailure()) break;
    }
    thread.Stop();
}

}  // namespace

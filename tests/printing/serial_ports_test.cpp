/*
 * Tests how serial devices are offered under free COM names and how choosing an offer is saved.
 * Each test builds a device tree in its own temporary folder through the fixture. It then calls
 * ListSerialPortChoices or GetSerialPortList on that tree, and ChooseSerialPort on an offer. The
 * settings file and log in the same folder show what was written. A chosen offer becomes an
 * ordinary mapping that CSerialPrinter opens by its COM name.
 */
#include "printing/serial_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings.h"
#include "printing/serial_printer.h"
#include "printing_test_support.h"
#include "support/scoped_log_level.h"
#include "support/temp_program_folder.h"

namespace {

namespace fs = std::filesystem;

// Splits text into lines and drops one trailing CR from each, so a CRLF settings file compares
// line by line with its LF form; a last line without a newline is kept, and empty text gives no
// lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A machine's serial devices in a folder of the test's own: dev/ with its ttyUSB, ttyACM and
// serial/by-id links, sys/class/tty/ttyS<n>/type for the UARTs.
class SerialPortsTest : public ::testing::Test {
  public:
    // serial/by-id must exist before Device puts links in it, and sys/class/tty is made even for
    // tests that add no UART.
    void SetUp() override {
        tree.dev = folder.File("dev");
        tree.sys_class_tty = folder.File("sys/class/tty");
        fs::create_directories(tree.dev + "/serial/by-id");
        fs::create_directories(tree.sys_class_tty);
    }

    std::string Dev(const std::string& name) const { return tree.dev + "/" + name; }
    std::string ById(const std::string& name) const { return Dev("serial/by-id/" + name); }
    // Creates an empty regular file under the device name; with a by-id name it adds the relative
    // link ../../name, which from dev/serial/by-id resolves back to dev/name.
    void Device(const std::string& name, const std::string& byId = "") const {
        std::ofstream(Dev(name)) << "";
        if (!byId.empty()) fs::create_symlink("../../" + name, ById(byId));
    }
    void Uart(int n, int type) const {
        const std::string dir = tree.sys_class_tty + "/ttyS" + std::to_string(n);
        fs::create_directories(dir);
        std::ofstream(dir + "/type") << type << "\n";
    }

    TempProgramFolder folder;
    // Info level is needed for the ChooseSerialPort entries that the tests look for in the log.
    ScopedLogLevel logLevel{'i'};
    SerialDeviceTree tree;
};

TEST_F(SerialPortsTest, UsbAndAcmDevicesAreOfferedUnderFreeComNames) {
    Uart(0, 4);  // COM1 is the board's UART
    Uart(1, 0);  // no hardware: its COM2 is free
    Device("ttyUSB0", "usb-Receipt_Printer_A1-if00-port0");
    Device("ttyUSB1");
    Device("ttyACM0", "usb-Kitchen_ACM_9-if00");
    // COM3 is mapped to a device that is not there: not offered, but not free either.
    folder.SetSetting("serial", "COM3", "/dev/zentoba-no-such-port");
    // COM5 already means the ACM printer, through its by-id name.
    folder.SetSetting("serial", "COM5", ById("usb-Kitchen_ACM_9-if00"));

    // Mapped names come first, COM5 and then the UART's COM1 as /dev/ttyS0, and each unmapped
    // device then gets the lowest free name in turn: ttyUSB0 through its by-id link as COM2, then
    // ttyUSB1 by its dev path as COM4, with COM3 held by its dead mapping. ttyACM0 is not offered
    // again because COM5 already names it through its link.
    const std::vector<SerialPortChoice> expected = {
        {"COM5", ById("usb-Kitchen_ACM_9-if00"), true},
        {"COM1", "/dev/ttyS0", true},
        {"COM2", ById("usb-Receipt_Printer_A1-if00-port0"), false},
        {"COM4", Dev("ttyUSB1"), false},
    };
    EXPECT_EQ(ListSerialPortChoices(tree), expected);
    EXPECT_EQ(GetSerialPortList(tree), (std::vector<std::string>{"COM5", "COM1", "COM2", "COM4"}));
    // Offering writes nothing.
    EXPECT_EQ(GetSetting("serial", "COM2"), "");
}

TEST_F(SerialPortsTest, ChoosingAnOfferWritesItsMappingAndThePrinterReachesIt) {
    // The "USB printer" is a pseudo-terminal behind the device name and its by-id link.
    PrinterPty printer;
    fs::create_symlink(printer.Device(), Dev("ttyUSB0"));
    fs::create_symlink("../../ttyUSB0", ById("usb-Receipt_Printer_A1-if00-port0"));
    // The mode is set to 0600 first, so the check below shows that ChooseSerialPort keeps the
    // file's permissions when it rewrites the file.
    const std::string path = GetSettingsPath();
    ::chmod(path.c_str(), 0600);
    const std::string before = TempProgramFolder::ReadFile(path);

    const std::vector<SerialPortChoice> offered = ListSerialPortChoices(tree);
    ASSERT_EQ(offered.size(), 1u);
    const SerialPortChoice choice = offered[0];
    EXPECT_EQ(choice, (SerialPortChoice{"COM1", ById("usb-Receipt_Printer_A1-if00-port0"), false}));

    std::string error;
    EXPECT_EQ(ChooseSerialPort(choice, error), 0) << error;
    EXPECT_EQ(GetSerialDevicePath("COM1"), choice.device);
    const std::string after = TempProgramFolder::ReadFile(path);
    EXPECT_NE(after.find("[serial]"), std::string::npos);
    EXPECT_NE(after.find("COM1=" + choice.device + "\r\n"), std::string::npos);
    // Taking out the one new line must leave the old lines exactly, so the [serial] header was
    // already in the old file and nothing else was moved or changed.
    std::vector<std::string> kept = Lines(after);
    kept.erase(std::find(kept.begin(), kept.end(), "COM1=" + choice.device));
    EXPECT_EQ(kept, Lines(before)) << "every other line stays";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(folder.ReadLog().find("[ChooseSerialPort] COM1=" + choice.device), std::string::npos);

    // From now on it is a mapped port like any other, and choosing it again changes nothing.
    EXPECT_EQ(ListSerialPortChoices(tree),
              (std::vector<SerialPortChoice>{{"COM1", choice.device}}));
    EXPECT_EQ(ChooseSerialPort(choice, error), 0);
    EXPECT_EQ(TempProgramFolder::ReadFile(path), after);

    // The Windows-style device name resolves through the new COM1 mapping to the pseudo-terminal,
    // so the written bytes arrive at the printer's end.
    CSerialPrinter port;
    ASSERT_TRUE(port.Open("\\\\.\\COM1", 9600, 8, "NO", "NO", 1, error)) << error;
    EXPECT_EQ(port.Write("ticket", 6), 6);
    port.Close();
    EXPECT_EQ(printer.Received(), "ticket");
}

TEST_F(SerialPortsTest, AnOfferThatNoLongerHoldsIsRefused) {
    Device("ttyUSB0");
    Device("ttyUSB1");
    const std::vector<SerialPortChoice> offered = ListSerialPortChoices(tree);
    ASSERT_EQ(offered.size(), 2u);
    const std::string changed = "포트 목록이 바뀌었습니다.\r\n포트 목록을 다시 확인해 주세요.";

    // The cases run in order on the same settings, so each before step stays in force for the
    // later cases; the lambdas capture nothing, which lets them convert to the plain function
    // pointer.
    struct Case {
        const char* what;
        SerialPortChoice choice;
        void (*before)(const SerialPortsTest&);
        int result;
        const char* text;
    } cases[] = {
        {"the name was given to another device meanwhile", offered[0],
         [](const SerialPortsTest& t) { t.folder.SetSetting("serial", "COM1", "/dev/ttyS7"); }, -1,
         changed.c_str()},
        {"the device is mapped under another name meanwhile", offered[1],
         [](const SerialPortsTest& t) { t.folder.SetSetting("serial", "COM9", t.Dev("ttyUSB1")); },
         -1, changed.c_str()},
        {"the device was unplugged",
         {"COM3", "/dev/zentoba-unplugged", false},
         [](const SerialPortsTest&) {},
         -1,
         "장치를 찾을수 없습니다."},
        {"not a COM name",
         {"LPT1", "/dev/null", false},
         [](const SerialPortsTest&) {},
         -1,
         changed.c_str()},
    };
    for (const Case& c : cases) {
        c.before(*this);
        // The settings are read after the case's own change, so the comparison shows only that a
        // refused choice writes nothing.
        const std::string settings = TempProgramFolder::ReadFile(GetSettingsPath());
        std::string error;
        EXPECT_EQ(ChooseSerialPort(c.choice, error), c.result) << c.what;
        EXPECT_EQ(error, c.text) << c.what;
        EXPECT_EQ(TempProgramFolder::ReadFile(GetSettingsPath()), settings) << c.what;
        EXPECT_NE(folder.ReadLog().find("[ChooseSerialPort] " + c.choice.com_name + "=" +
                                        c.choice.device + " refused"),
                  std::string::npos)
            << c.what;
    }
}

TEST_F(SerialPortsTest, ASettingsFileThatCannotBeWrittenIsSaid) {
    Device("ttyACM0");
    const std::vector<SerialPortChoice> offered = ListSerialPortChoices(tree);
    ASSERT_EQ(offered.size(), 1u);
    // The file is written beside itself and renamed: a folder in that place stops it.
    fs::create_directories(GetSettingsPath() + ".tmp");
    std::string error;
    // -2 tells a failed save apart from the -1 of a refused offer, and no mapping is left behind.
    EXPECT_EQ(ChooseSerialPort(offered[0], error), -2);
    EXPECT_EQ(error,
              "포트 설정을 저장할 수 없습니다.\r\nZentoba_settings.ini 파일을 확인해 주세요.");
    EXPECT_EQ(GetSetting("serial", "COM1"), "");
    EXPECT_NE(folder.ReadLog().find("ERROR"), std::string::npos);
}

}  // namespace

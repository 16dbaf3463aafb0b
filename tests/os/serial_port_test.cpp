/*
 * Checks how serial settings become termios flags, and how a SerialPort opens, configures, writes
 * to and lists devices, with a pseudo-terminal standing in for the device. MakeSerialTermios
 * starts from Base, which has cooked-mode and driver flags set, and must make it raw, set framing,
 * parity, flow and speed, and refuse values termios cannot hold. Port tests open the slave side,
 * write through it and read what reaches the master end; output is held and released from a second
 * descriptor on the same slave. The listing tests build sysfs-like and device-like folders in a
 * temporary directory.
 */
#include "os/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// The master end of a pseudo-terminal; the port under test opens the other end.
class Pty {
  public:
    // A non-blocking master lets Read poll without hanging; grantpt and unlockpt must run before
    // the slave that ptsname names can be opened.
    Pty() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(m_master, 0);
        ::grantpt(m_master);
        ::unlockpt(m_master);
        m_slave = ::ptsname(m_master);
    }
    ~Pty() {
        // The flow descriptor exists only after OpenFlowControl, hence the check before closing
        // it.
        if (m_flow >= 0) ::close(m_flow);
        ::close(m_master);
    }
    const std::string& Device() const { return m_slave; }
    // Output flow control as a printer exerts it; opened before the port under test keeps
    // other openers out.
    void OpenFlowControl() { m_flow = ::open(m_slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
    // TCOOFF suspends output on the slave, so a write through the port blocks as if the printer
    // had sent a stop.
    void HoldOutput() { EXPECT_EQ(::tcflow(m_flow, TCOOFF), 0); }
    void ReleaseOutput() { EXPECT_EQ(::tcflow(m_flow, TCOON), 0); }
    // Collects what reaches the master end until 200 ms pass with nothing new or a read fails, so
    // it returns once the writer has gone quiet.
    std::string Read() {
        std::string bytes;
        char buffer[4096];
        for (;;) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) break;
            ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    }

  private:
    int m_master = -1;
    int m_flow = -1;
    std::string m_slave;
};

// A termios with canonical input, echo, CR LF mapping, output processing, 7 bits with parity and
// RTS/CTS, plus HUPCL to show that unrelated driver flags survive.
termios Base() {
    termios t{};
    t.c_iflag = ICRNL | IXON;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ECHO | ICANON | ISIG;
    t.c_cflag = CS7 | PARENB | CRTSCTS | HUPCL;
    return t;
}

TEST(SerialTermios, EvenParityWithHardwareHandshake) {
    termios t = Base();
    SerialSettings s;
    s.baud_rate = 19200;
    s.parity = SerialParity::Even;
    s.flow = SerialFlow::Hardware;
    ASSERT_TRUE(MakeSerialTermios(s, t));
    // The default data size yields CS8, replacing the CS7 of Base.
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_TRUE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & PARODD);
    EXPECT_FALSE(t.c_cflag & CMSPAR);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    // CREAD lets the port receive, and CLOCAL makes it ignore the modem control lines.
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & HUPCL);  // the driver's other flags stay
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B19200));
    // Bytes go out as built: no CR LF translation, no echo, reads return at once.
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_iflag & ICRNL);
    // VMIN 0 with VTIME 0 makes read return at once with whatever is buffered, possibly nothing.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST(SerialTermios, FlowAndFraming) {
    struct Case {
        SerialParity parity;
        SerialFlow flow;
        int stopBits;
        // setFlags must all be set and clearFlags all clear in c_cflag; setInput and clearInput do
        // the same for c_iflag.
        tcflag_t setFlags, clearFlags, setInput, clearInput;
    } cases[] = {
        {SerialParity::None, SerialFlow::None, 1, 0, PARENB | CRTSCTS | CSTOPB, 0, IXON | IXOFF},
        {SerialParity::Odd, SerialFlow::XonXoff, 2, PARENB | PARODD | CSTOPB, CRTSCTS, IXON | IXOFF,
         0},
        {SerialParity::Mark, SerialFlow::None, 1, PARENB | PARODD | CMSPAR, CRTSCTS, 0, IXON},
        {SerialParity::Space, SerialFlow::None, 1, PARENB | CMSPAR, PARODD, 0, IXON},
    };
    // Each case starts from a fresh Base so no flag from an earlier case leaks in; Mark parity is
    // CMSPAR with PARODD, Space is CMSPAR without it.
    for (const Case& c : cases) {
        termios t = Base();
        SerialSettings s;
        s.parity = c.parity;
        s.flow = c.flow;
        s.stop_bits = c.stopBits;
        ASSERT_TRUE(MakeSerialTermios(s, t));
        EXPECT_EQ(t.c_cflag & c.setFlags, c.setFlags) << int(c.parity);
        EXPECT_EQ(t.c_cflag & c.clearFlags, 0u) << int(c.parity);
        EXPECT_EQ(t.c_iflag & c.setInput, c.setInput) << int(c.parity);
        EXPECT_EQ(t.c_iflag & c.clearInput, 0u) << int(c.parity);
        if (c.flow == SerialFlow::XonXoff) {
            // The start and stop characters are the XON and XOFF codes, 0x11 and 0x13.
            EXPECT_EQ(t.c_cc[VSTART], 0x11);
            EXPECT_EQ(t.c_cc[VSTOP], 0x13);
        }
    }
}

TEST(SerialTermios, RefusesWhatTermiosCannotExpress) {
    // Unary plus turns each captureless lambda into a function pointer so they share one type in
    // the list; 12345 and 0 are no standard baud, and 9 data bits, 0 or 3 stop bits have no
    // termios flag.
    for (auto change :
         {+[](SerialSettings& s) { s.baud_rate = 12345; },
          +[](SerialSettings& s) { s.baud_rate = 0; }, +[](SerialSettings& s) { s.data_bits = 9; },
          +[](SerialSettings& s) { s.stop_bits = 0; },
          +[](SerialSettings& s) { s.stop_bits = 3; }}) {
        SerialSettings s;
        change(s);
        termios t = Base();
        EXPECT_FALSE(MakeSerialTermios(s, t));
    }
}

TEST(SerialPort, OneHolderAtATimeAndBytesArriveUnchanged) {
    Pty pty;
    SerialPort first;
    // Open returns 0 or an errno value; a second opener of a device already held gets EBUSY and
    // stays closed.
    ASSERT_EQ(first.Open(pty.Device()), 0);
    SerialPort second;
    EXPECT_EQ(second.Open(pty.Device()), EBUSY);
    EXPECT_FALSE(second.IsOpen());

    ASSERT_EQ(first.Configure(SerialSettings{}), 0);
    // The bytes hold ESC, CR LF, a bare LF, a NUL and an XOFF code; the length is given because of
    // the NUL, and every byte must arrive untranslated.
    const std::string bytes("\x1b@line\r\nnext\n\0\x13", 15);
    SerialWriteResult r = first.Write(bytes.data(), bytes.size(), std::chrono::milliseconds(1000));
    EXPECT_EQ(r.status, SerialWriteStatus::Done);
    EXPECT_EQ(r.written, bytes.size());
    first.Close();
    EXPECT_EQ(pty.Read(), bytes);

    // Closed, the port is free again.
    EXPECT_EQ(second.Open(pty.Device()), 0);
}

TEST(SerialPort, MissingDeviceAndNonTerminal) {
    SerialPort port;
    EXPECT_EQ(port.Open("/dev/zentoba-no-such-port"), ENOENT);
    char name[] = "/tmp/zentoba-serial-XXXXXX";
    int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // A regular file opens, but Configure returns nonzero because it is no terminal.
    ASSERT_EQ(port.Open(name), 0);
    EXPECT_NE(port.Configure(SerialSettings{}), 0);
    port.Close();
    ::unlink(name);
}

TEST(SerialPort, HeldOutputTimesOutAndReleasedOutputCompletes) {
    Pty pty;
    pty.OpenFlowControl();
    SerialPort port;
    ASSERT_EQ(port.Open(pty.Device()), 0);
    SerialSettings s;
    s.flow = SerialFlow::XonXoff;
    ASSERT_EQ(port.Configure(s), 0);

    // The printer holds the line and never lets go: the write gives up at its bound.
    pty.HoldOutput();
    // With output suspended no byte leaves within 150 ms, so the write reports TimedOut and that
    // it waited.
    SerialWriteResult held = port.Write("ticket", 6, std::chrono::milliseconds(150));
    EXPECT_EQ(held.status, SerialWriteStatus::TimedOut);
    EXPECT_TRUE(held.waited);

    // Released while the writer waits, the same write completes.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pty.ReleaseOutput();
    });
    // The thread resumes output after 50 ms, well inside the 5 s bound, so the write has to wait
    // and then finish all six bytes.
    SerialWriteResult later = port.Write("ticket", 6, std::chrono::milliseconds(5000));
    release.join();
    EXPECT_EQ(later.status, SerialWriteStatus::Done);
    EXPECT_EQ(later.written, 6u);
    EXPECT_TRUE(later.waited);
}

TEST(SerialPort, UartsAreThePortsWithHardware) {
    namespace fs = std::filesystem;
    char name[] = "/tmp/zentoba-tty-XXXXXX";
    ASSERT_TRUE(::mkdtemp(name));
    fs::path root = name;
    // Each folder mimics a tty entry with a type file; the expected list shows type 0, a
    // non-numeric suffix and a ttyUSB name are all left out.
    for (auto [tty, type] : {std::pair{"ttyS0", "4"},
                             {"ttyS1", "0"},
                             {"ttyS10", "4"},
                             {"ttyS2", "16"},
                             {"ttyUSB0", "4"},
                             {"ttySX", "4"}}) {
        fs::create_directories(root / tty);
        std::ofstream(root / tty / "type") << type << "\n";
    }
    // Numbers come sorted by value, 2 before 10, not by name.
    EXPECT_EQ(ListSerialUarts(root), (std::vector<int>{0, 2, 10}));
    EXPECT_TRUE(ListSerialUarts(root / "missing").empty());
    fs::remove_all(root);
}

TEST(SerialPort, UsbAndAcmDevicesWithTheirStableNames) {
    namespace fs = std::filesystem;
    char name[] = "/tmp/zentoba-dev-XXXXXX";
    ASSERT_TRUE(::mkdtemp(name));
    const fs::path dev = name;
    // Only ttyUSB and ttyACM names with digits count; ttyACM12345 is also absent from the expected
    // list, so a number that long is refused.
    for (const char* file :
         {"ttyUSB10", "ttyUSB0", "ttyACM0", "ttyUSB2", "ttyS0", "ttyUSB", "ttyUSBx", "ttyACM12345"})
        std::ofstream(dev / file) << "";
    // As udev makes them: links into the device folder, several for a device of two interfaces.
    fs::create_directories(dev / "serial/by-id");
    fs::create_symlink("../../ttyUSB2", dev / "serial/by-id/usb-Printer_ABC-if00-port0");
    fs::create_symlink("../../ttyACM0", dev / "serial/by-id/usb-Receipt_ACM_77-if02");
    // Two links name ttyACM0, and the expected by_id is the if00 one.
    fs::create_symlink("../../ttyACM0", dev / "serial/by-id/usb-Receipt_ACM_77-if00");
    // A link to a device that is not there must not produce an entry.
    fs::create_symlink("../../ttyUSB9", dev / "serial/by-id/usb-Unplugged-if00-port0");

    const std::string d = dev.string();
    std::vector<std::pair<std::string, std::string>> found;
    for (const UsbSerialDevice& device : ListUsbSerialDevices(d))
        found.push_back({device.path, device.by_id});
    // Entries are ordered ACM before USB and by number within each, 2 before 10; a device without
    // a link has an empty by_id.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                         {d + "/ttyACM0", d + "/serial/by-id/usb-Receipt_ACM_77-if00"},
                         {d + "/ttyUSB0", ""},
                         {d + "/ttyUSB2", d + "/serial/by-id/usb-Printer_ABC-if00-port0"},
                         {d + "/ttyUSB10", ""},
                     }));
    EXPECT_TRUE(ListUsbSerialDevices(d + "/missing").empty());

    // SameDevice follows the link to its target; a dangling link matches nothing, not even the
    // path it names.
    EXPECT_TRUE(SameDevice(d + "/serial/by-id/usb-Printer_ABC-if00-port0", d + "/ttyUSB2"));
    EXPECT_FALSE(SameDevice(d + "/ttyUSB0", d + "/ttyUSB2"));
    EXPECT_FALSE(SameDevice(d + "/serial/by-id/usb-Unplugged-if00-port0", d + "/ttyUSB9"));
    fs::remove_all(dev);
}

}  // namespace

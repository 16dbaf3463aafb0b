#pragma once
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// A serial port over termios, in place of the Windows communication functions: opened for
// one holder at a time, configured, written with a time bound, purged and closed.

enum class SerialParity { None, Odd, Even, Mark, Space };
enum class SerialFlow { None, XonXoff, Hardware };

struct SerialSettings {
    int baud_rate = 9600;
    int data_bits = 8;  // 5 to 8
    SerialParity parity = SerialParity::None;
    int stop_bits = 1;  // 1 or 2
    SerialFlow flow = SerialFlow::None;
};

// `t` (the port's current termios) changed to raw bytes with `settings`; the driver's other
// flags stay. False when a value has no termios form (an unknown speed, 9 data bits).
bool MakeSerialTermios(const SerialSettings& settings, termios& t);

enum class SerialWriteStatus { Done, Failed, TimedOut };

struct SerialWriteResult {
    SerialWriteStatus status = SerialWriteStatus::Failed;
    std::size_t written = 0;  // bytes the driver took
    bool waited = false;      // the port did not take and send everything at once
    int error = 0;            // errno of a failure
};

class SerialPort {
  public:
    SerialPort() = default;
    ~SerialPort() { Close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // 0, or the errno of the failure; EBUSY when another holder has the port.
    int Open(const std::string& device);
    // 0, or the errno of the failure; EINVAL for settings without a termios form.
    int Configure(const SerialSettings& settings);
    // Drops unread input and output that the driver still holds.
    void Purge();
    // Writes all bytes and waits until the port has sent them, at most `bound` in all.
    SerialWriteResult Write(const void* data, std::size_t length, std::chrono::milliseconds bound);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
};

// Numbers n of the serial ports /dev/ttyS<n> that have a UART behind them, ascending, read
// from <sysClassTty>/ttyS<n>/type (0 means no hardware).
std::vector<int> ListSerialUarts(const std::string& sysClassTty = "/sys/class/tty");

// A USB or ACM serial device, <dev>/ttyUSB<n> or <dev>/ttyACM<n>, and its stable name under
// <dev>/serial/by-id ("" where udev made none), which stays the same whatever number the device
// gets at the next plug-in.
struct UsbSerialDevice {
    std::string path;
    std::string by_id;
};

// The USB and ACM serial devices of the device folder, ttyACM before ttyUSB, each by number.
std::vector<UsbSerialDevice> ListUsbSerialDevices(const std::string& dev = "/dev");

// Whether two paths name the same device once every link is followed (false when either is
// missing).
bool SameDevice(const std::string& a, const std::string& b);

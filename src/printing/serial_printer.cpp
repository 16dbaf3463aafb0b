/*
 * Opens, configures and writes to a serial receipt printer. Open resolves a COM name, with or
 * without the device prefix, to a device through GetSerialDevicePath, then purges and configures
 * the port and records the baud rate and bits per character. Write uses those values to give each
 * write a time bound that grows with its length. Open must succeed before Write is used, and Close
 * clears the connected flag and releases the port.
 */
#include "printing/serial_printer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "printing/serial_ports.h"

CSerialPrinter g_serialPrinter;

namespace {

const std::string kDevicePrefix = "\\\\.\\";  // \\.\ of the Windows device paths

// Only the length matters: length 2 gives None, 3 Odd, 4 Even, 5 Mark and 6 Space. Any other
// length sets valid to false, and Open then refuses to configure the port.
SerialParity ParityOf(const std::string& parity, bool& valid) {
    // The parity was always taken from the length of its text: "NO", "ODD", "EVEN".
    valid = true;
    switch (static_cast<int>(parity.size()) - 2) {
        case 0:
            return SerialParity::None;
        case 1:
            return SerialParity::Odd;
        case 2:
            return SerialParity::Even;
        case 3:
            return SerialParity::Mark;
        case 4:
            return SerialParity::Space;
        default:
            valid = false;
            return SerialParity::None;
    }
}

// Any text other than the two exact names means no flow control.
SerialFlow FlowOf(const std::string& flow) {
    if (flow == "XON/XOFF") return SerialFlow::XonXoff;
    if (flow == "HARDWARE") return SerialFlow::Hardware;
    return SerialFlow::None;
}

}  // namespace

bool CSerialPrinter::Open(const std::string& path, int baudRate, int dataBits,
                          const std::string& flow, const std::string& parity, int stopBits,
                          std::string& errorText) {
    LogPrint('d', "Serial createfile start");
    // A path such as \\.\COM3 becomes COM3; a path without the prefix is used as it is.
    std::string name = path.compare(0, kDevicePrefix.size(), kDevicePrefix) == 0
                           ? path.substr(kDevicePrefix.size())
                           : path;
    std::string device = GetSerialDevicePath(name);
    // A name that is not COM<n> has no device, so it is reported as ENOENT without trying to open
    // anything.
    int error = device.empty() ? ENOENT : m_port.Open(device);
    LogPrint('d', "Serial createfile end");

    // ENOENT, ENODEV and ENXIO all count as a missing device; any other errno is shown with its
    // number for the settings check.
    if (error == ENOENT || error == ENODEV || error == ENXIO) {
        errorText = "장치를 찾을수 없습니다.";
    } else {
        char text[200];
        std::snprintf(text, sizeof text,
                      "장치에 연결할 수 없습니다.\r\n프린트 설정을 확인해 주세요.[%d]", error);
        errorText = text;
    }
    if (error != 0) {
        LogPrintW('e', "[CSerialPrinter::Open] " + name + " (" +
                           (device.empty() ? std::string("no device") : device) +
                           "): " + std::strerror(error));
        return false;
    }

    SerialSettings settings;
    settings.baud_rate = baudRate;
    settings.data_bits = dataBits;
    bool parityValid = false;
    settings.parity = ParityOf(parity, parityValid);
    settings.stop_bits = stopBits;
    settings.flow = FlowOf(flow);

    // Pending data is discarded before the settings are applied.
    m_port.Purge();
    const int refused = parityValid ? m_port.Configure(settings) : EINVAL;
    if (refused != 0) {
        LogPrintW('e', "[CSerialPrinter::Open] " + name + " (" + device +
                           ") refused its settings: " + std::strerror(refused));
        // A port that cannot be set up is of no use to anyone: release it at once.
        m_port.Close();
        return false;
    }
    LogPrint('d', "Serial SetCommState end");
    m_baudRate = baudRate;
    // Start bit plus data, parity and stop bits: 8 data bits, no parity and 1 stop bit give 10
    // bits per character.
    m_bitsPerCharacter = 1 + dataBits + (settings.parity == SerialParity::None ? 0 : 1) + stopBits;
    m_bConnected = 1;
    return true;
}

std::chrono::milliseconds CSerialPrinter::WriteBound(long long length) const {
    // A fixed 5 s cut a large ticket short: at 9600 baud the line carries 960 bytes a second,
    // so everything past 4.8 KB was dropped with the port's close.
    const long long bits = std::max(0LL, length) * m_bitsPerCharacter;
    // Line time is rounded up to whole milliseconds. For example, 4800 bytes at 10 bits per
    // character and 9600 baud take 48000 bits, which is 5000 ms, added to m_writeTimeout. Relies
    // on Open having set m_baudRate.
    const long long lineMs = (bits * 1000 + m_baudRate - 1) / m_baudRate;
    return m_writeTimeout + std::chrono::milliseconds(lineMs);
}

int CSerialPrinter::Write(const char* data, int length) {
    LogPrint('d', "WriteFile start");
    SerialWriteResult written =
        m_port.Write(data, length > 0 ? static_cast<size_t>(length) : 0, WriteBound(length));
    int result = 0;
    // A completed write returns the bytes written; a write that failed without waiting returns 0;
    // a write that waited and then timed out or failed returns -1.
    if (written.status == SerialWriteStatus::Done) {
        if (written.waited) {
            LogPrint('d', "GetOverlappedResult start");
            LogPrint('d', "GetOverlappedResult end");
        }
        result = static_cast<int>(written.written);
    } else if (!written.waited) {
        result = 0;
    } else {
        LogPrint('d', "GetOverlappedResult start");
        if (written.status == SerialWriteStatus::Failed) {
            LogPrint('d', "ClearCommError start");
            LogPrint('d', "ClearCommError end");
        }
        LogPrint('d', "GetOverlappedResult end");
        LogPrint('e', "Serial print write time out.");
        result = -1;
    }
    LogPrint('d', "WriteFile end");
    return result;
}

void CSerialPrinter::Close() {
    // The flag is cleared before the port is closed.
    m_bConnected = 0;
    m_port.Close();
}

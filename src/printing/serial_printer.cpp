#include "printing/serial_printer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "core/log.h"
#include "core/settings.h"

CSerialPrinter g_serialPrinter;

namespace {

const std::string kDevicePrefix = "\\\\.\\";  // \\.\ of the Windows device paths

// n of "COM<n>", or 0 for any other name.
int ComNumber(const std::string& name) {
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0 || name[3] == '0')
        return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n <= 256 ? n : 0;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The key names of [serial] in the settings file, in their order.
std::vector<std::string> MappedPortNames() {
    std::vector<std::string> names;
    std::ifstream file(GetSettingsPath());
    std::string line;
    bool inSection = false;
    while (std::getline(file, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            inSection = Lower(line) == "[serial]";
            continue;
        }
        size_t equals = line.find('=');
        if (inSection && equals != std::string::npos) names.push_back(Trim(line.substr(0, equals)));
    }
    return names;
}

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

SerialFlow FlowOf(const std::string& flow) {
    if (flow == "XON/XOFF") return SerialFlow::XonXoff;
    if (flow == "HARDWARE") return SerialFlow::Hardware;
    return SerialFlow::None;
}

}  // namespace

std::string GetSerialDevicePath(const std::string& portName) {
    int n = ComNumber(portName);
    if (n == 0) return "";
    std::string mapped = GetSetting("serial", portName);
    return mapped.empty() ? "/dev/ttyS" + std::to_string(n - 1) : mapped;
}

std::vector<std::string> GetSerialPortList() {
    std::vector<std::string> ports;
    for (const std::string& name : MappedPortNames()) {
        if (ComNumber(name) == 0 || std::find(ports.begin(), ports.end(), name) != ports.end())
            continue;
        std::string device = GetSerialDevicePath(name);
        if (!device.empty() && ::access(device.c_str(), F_OK) == 0) ports.push_back(name);
    }
    for (int n : ListSerialUarts()) {
        std::string name = "COM" + std::to_string(n + 1);
        if (ComNumber(name) == 0 || std::find(ports.begin(), ports.end(), name) != ports.end())
            continue;
        // A COM name mapped elsewhere no longer means this UART.
        if (GetSerialDevicePath(name) == "/dev/ttyS" + std::to_string(n)) ports.push_back(name);
    }
    return ports;
}

bool CSerialPrinter::Open(const std::string& path, int baudRate, int dataBits,
                          const std::string& flow, const std::string& parity, int stopBits,
                          std::string& errorText) {
    LogPrint('d', "Serial createfile start");
    std::string name = path.compare(0, kDevicePrefix.size(), kDevicePrefix) == 0
                           ? path.substr(kDevicePrefix.size())
                           : path;
    std::string device = GetSerialDevicePath(name);
    int error = device.empty() ? ENOENT : m_port.Open(device);
    LogPrint('d', "Serial createfile end");

    if (error == ENOENT || error == ENODEV || error == ENXIO) {
        errorText = "장치를 찾을수 없습니다.";
    } else {
        char text[200];
        std::snprintf(text, sizeof text,
                      "장치에 연결할 수 없습니다.\r\n프린트 설정을 확인해 주세요.[%d]", error);
        errorText = text;
    }
    if (error != 0) return false;

    SerialSettings settings;
    settings.baud_rate = baudRate;
    settings.data_bits = dataBits;
    bool parityValid = false;
    settings.parity = ParityOf(parity, parityValid);
    settings.stop_bits = stopBits;
    settings.flow = FlowOf(flow);

    m_port.Purge();
    if (!parityValid || m_port.Configure(settings) != 0) {
        // A port that cannot be set up is of no use to anyone: release it at once.
        m_port.Close();
        return false;
    }
    LogPrint('d', "Serial SetCommState end");
    m_baudRate = baudRate;
    m_bitsPerCharacter = 1 + dataBits + (settings.parity == SerialParity::None ? 0 : 1) + stopBits;
    m_bConnected = 1;
    return true;
}

std::chrono::milliseconds CSerialPrinter::WriteBound(long long length) const {
    // A fixed 5 s cut a large ticket short: at 9600 baud the line carries 960 bytes a second,
    // so everything past 4.8 KB was dropped with the port's close.
    const long long bits = std::max(0LL, length) * m_bitsPerCharacter;
    const long long lineMs = (bits * 1000 + m_baudRate - 1) / m_baudRate;
    return m_writeTimeout + std::chrono::milliseconds(lineMs);
}

int CSerialPrinter::Write(const char* data, int length) {
    LogPrint('d', "WriteFile start");
    SerialWriteResult written =
        m_port.Write(data, length > 0 ? static_cast<size_t>(length) : 0, WriteBound(length));
    int result = 0;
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
    m_bConnected = 0;
    m_port.Close();
}

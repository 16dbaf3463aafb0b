#include "printing/serial_ports.h"

#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "core/log.h"
#include "core/settings.h"
#include "os/folder_file.h"
#include "os/serial_port.h"

namespace {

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

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The key names of [serial] in the settings file, in their order.
std::vector<std::string> MappedPortNames() {
    std::vector<std::string> names;
    // Through the one opener of the folder's files: a FIFO or a file past the bound in the
    // settings' place reads as no mapping, as a missing file does.
    std::istringstream file(ReadFolderFile(GetSettingsPath(), kProfileFileBound).text);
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

// The COM name of [serial] (of `names`) that means the device, links followed; "" for none.
std::string NameMapping(const std::string& device, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::string mapped = GetSerialDevicePath(Upper(name));
        if (!mapped.empty() && SameDevice(mapped, device)) return Upper(name);
    }
    return "";
}

bool Offered(const std::vector<SerialPortChoice>& choices, const std::string& name) {
    return std::any_of(choices.begin(), choices.end(),
                       [&](const SerialPortChoice& c) { return c.com_name == name; });
}

}  // namespace

std::string GetSerialDevicePath(const std::string& portName) {
    int n = ComNumber(portName);
    if (n == 0) return "";
    std::string mapped = GetSetting("serial", portName);
    return mapped.empty() ? "/dev/ttyS" + std::to_string(n - 1) : mapped;
}

std::vector<SerialPortChoice> ListSerialPortChoices(const SerialDeviceTree& tree) {
    std::vector<SerialPortChoice> choices;
    // Names that a new device must not take: every COM name of [serial], present or not, and
    // every UART's.
    std::set<int> taken;
    const std::vector<std::string> mappedNames = MappedPortNames();
    for (const std::string& name : mappedNames) taken.insert(ComNumber(Upper(name)));

    for (const std::string& name : mappedNames) {
        if (ComNumber(name) == 0 || Offered(choices, name)) continue;
        std::string device = GetSerialDevicePath(name);
        if (!device.empty() && ::access(device.c_str(), F_OK) == 0)
            choices.push_back({name, device, true});
    }
    for (int n : ListSerialUarts(tree.sys_class_tty)) {
        std::string name = "COM" + std::to_string(n + 1);
        taken.insert(ComNumber(name));
        if (ComNumber(name) == 0 || Offered(choices, name)) continue;
        // A COM name mapped elsewhere no longer means this UART.
        const std::string device = "/dev/ttyS" + std::to_string(n);
        if (GetSerialDevicePath(name) == device) choices.push_back({name, device, true});
    }

    // A USB or ACM adapter has no COM name of its own: it is offered under the lowest free one
    // until it is chosen, with the by-id name that survives a replug where udev made one.
    int next = 1;
    for (const UsbSerialDevice& usb : ListUsbSerialDevices(tree.dev)) {
        if (!NameMapping(usb.path, mappedNames).empty()) continue;
        while (next <= 256 && taken.count(next)) ++next;
        if (next > 256) break;
        taken.insert(next);
        choices.push_back(
            {"COM" + std::to_string(next), usb.by_id.empty() ? usb.path : usb.by_id, false});
    }
    return choices;
}

std::vector<std::string> GetSerialPortList(const SerialDeviceTree& tree) {
    std::vector<std::string> names;
    for (const SerialPortChoice& choice : ListSerialPortChoices(tree))
        names.push_back(choice.com_name);
    return names;
}

int ChooseSerialPort(const SerialPortChoice& choice, std::string& errorText) {
    if (choice.mapped) return 0;
    const char* name = choice.com_name.c_str();
    const char* device = choice.device.c_str();
    const std::string current = GetSetting("serial", choice.com_name);
    if (ComNumber(choice.com_name) != 0 && current == choice.device) return 0;  // chosen before

    // The list was read a while ago: what it offered may have changed since.
    auto refuse = [&](const std::string& cause, const char* text) {
        LogPrint('e', "[ChooseSerialPort] %s=%s refused: %s", name, device, cause.c_str());
        errorText = text;
        return -1;
    };
    const char* kListChanged = "포트 목록이 바뀌었습니다.\r\n포트 목록을 다시 확인해 주세요.";
    if (ComNumber(choice.com_name) == 0) return refuse("not a COM name", kListChanged);
    if (!current.empty()) return refuse("the name means " + current, kListChanged);
    if (::access(device, F_OK) != 0) return refuse("no such device", "장치를 찾을수 없습니다.");
    if (const std::string other = NameMapping(choice.device, MappedPortNames()); !other.empty())
        return refuse("the device is " + other, kListChanged);

    if (!SetSetting("serial", choice.com_name, choice.device)) {
        LogPrint('e', "[ChooseSerialPort] %s=%s: %s cannot be written", name, device,
                 GetSettingsPath().c_str());
        errorText = "포트 설정을 저장할 수 없습니다.\r\nZentoba_settings.ini 파일을 확인해 주세요.";
        return -2;
    }
    LogPrint('i', "[ChooseSerialPort] %s=%s", name, device);
    return 0;
}

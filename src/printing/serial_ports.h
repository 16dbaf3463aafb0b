#pragma once
#include <string>
#include <vector>

// The COM names of the serial printers and the devices behind them. A printer row's port is
// always a COM name; [serial] COMn=/dev/... of Zentoba_settings.ini says which device a name
// means, and an unmapped COMn is /dev/ttyS{n-1}.

// The device of a port name: [serial] COMn=/dev/... of Zentoba_settings.ini, else
// /dev/ttyS{n-1}; "" for a name that is not COM<n> (n from 1 to 256).
std::string GetSerialDevicePath(const std::string& portName);

// Where the serial devices are looked for: the device folder (ttyUSB*, ttyACM*, serial/by-id)
// and the kernel's tty classes (ttyS<n>/type). Tests point both at a folder of their own.
struct SerialDeviceTree {
    std::string dev = "/dev";
    std::string sys_class_tty = "/sys/class/tty";
};

// One port as the printer page offers it.
struct SerialPortChoice {
    std::string com_name;  // "COM3"
    std::string device;    // the device the name means, or will mean once chosen
    // False for a USB or ACM device that no [serial] name means yet, offered under a free COM
    // name: ChooseSerialPort writes the mapping.
    bool mapped = true;
    bool operator==(const SerialPortChoice&) const = default;
};

// Every serial device present, each under one COM name: the [serial] names whose device
// exists, in the file's order; then COM<n+1> for every /dev/ttyS<n> with a UART behind it that
// no name maps elsewhere; then every ttyUSB and ttyACM device that no [serial] name means, under
// the lowest COM name that [serial] does not name and no UART has, with its serial/by-id path
// as the device where one exists.
std::vector<SerialPortChoice> ListSerialPortChoices(const SerialDeviceTree& tree = {});

// The COM names of ListSerialPortChoices, for the printer page's port list.
std::vector<std::string> GetSerialPortList(const SerialDeviceTree& tree = {});

// Makes the choice's COM name mean its device from now on: an unmapped choice writes
// [serial] com_name=device into Zentoba_settings.ini; a mapped one needs nothing. 0 on success;
// -1 when the offer no longer holds (the name is taken, the device is mapped under another name
// or gone), -2 when the settings file cannot be written. On failure errorText holds the text
// for the page's box and the log line names the port, the device and the cause.
int ChooseSerialPort(const SerialPortChoice& choice, std::string& errorText);

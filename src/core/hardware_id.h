#pragma once
#include <string>

class HardwareSources;

// What identifies the machine to the ordering platform. Only mac_address is sent: without its
// hyphens it is the device id of sign-in and logout.
struct HardwareId {
    std::string board_product;
    std::string cpu_identifier;
    std::string mac_address;  // "00-1A-2B-3C-4D-5E", "" when no adapter has a gateway
};

// Fills id from the machine. When the adapter list cannot be read, id is left unchanged,
// the board and processor texts included.
void GetHardwareId(HardwareId& id);
void GetHardwareId(HardwareId& id, const HardwareSources& sources);

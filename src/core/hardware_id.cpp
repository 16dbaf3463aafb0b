/*
 * Collects the board product, processor identifier and MAC address from a HardwareSources into a
 * HardwareId. The one-argument overload runs the same path on the system's sources. Board and
 * processor texts are cut to 259 UTF-8 characters. The MAC comes from the first adapter, in list
 * order, that has a gateway and at least six address bytes. id is written only once the adapter
 * list has been read.
 */
#include "core/hardware_id.h"

#include <cstdio>
#include <vector>

#include "os/hardware_sources.h"

namespace {

// The texts were read into buffers of 260 characters, terminator included.
std::string CutToBuffer(std::string text) {
    // Leaves room for the terminator. Counting starts a character at each byte that is not a UTF-8
    // continuation byte (10xxxxxx). The cut falls on the lead byte of the 260th character, so no
    // character is split. For example, 300 ASCII characters keep 259, and 300 two-byte characters
    // keep 518 bytes.
    constexpr std::size_t kCharacters = 259;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count++ == kCharacters) {
            text.resize(i);
            break;
        }
    }
    return text;
}

}  // namespace

void GetHardwareId(HardwareId& id) {
    GetHardwareId(id, SystemHardwareSources());
}

void GetHardwareId(HardwareId& id, const HardwareSources& sources) {
    std::string board = CutToBuffer(sources.BoardProduct());
    std::string cpu = CutToBuffer(sources.CpuIdentifier());
    std::vector<NetworkAdapter> adapters;
    if (!sources.Adapters(adapters)) return;

    std::string mac;
    for (const NetworkAdapter& adapter : adapters) {
        // An adapter without a gateway reports 0.0.0.0.
        if (adapter.gateway.empty() || adapter.gateway[0] == '0') continue;
        if (adapter.address.size() < 6) continue;
        const auto& a = adapter.address;
        char text[18];
        // Six hyphen-joined pairs make 17 characters, which fits the 18-byte buffer with its
        // terminator.
        std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3],
                      a[4], a[5]);
        mac = text;
        break;
    }
    id.board_product = std::move(board);
    id.cpu_identifier = std::move(cpu);
    id.mac_address = std::move(mac);
}

/*
 * Reads the machine's identity from the Linux /sys and /proc files under a root folder: the board
 * name, the first processor's family, model and stepping, and the network adapters that have a
 * hardware address. Each adapter is joined with the gateway of its lowest-metric default route,
 * taken from one read of the route table before the interfaces are walked. A file that cannot be
 * read gives "" or a fallback value; only a /sys/class/net that cannot be listed makes Adapters
 * fail.
 */
#include "os/hardware_sources.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr int kLoopbackType = 772;  // ARPHRD_LOOPBACK
// Bits of the route table's Flags column: the route is up, and it goes through a gateway.
constexpr unsigned kRouteUp = 0x1, kRouteGateway = 0x2;

// An empty file still gives true with an empty text; only a file that will not open, or a read
// that breaks the stream, gives false.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    std::size_t begin = s.find_first_not_of(blanks);
    if (begin == std::string::npos) return "";
    return s.substr(begin, s.find_last_not_of(blanks) - begin + 1);
}

// "aa:bb:cc:dd:ee:ff" -> bytes; an empty or malformed text gives none.
std::vector<unsigned char> ParseHardwareAddress(const std::string& text) {
    std::vector<unsigned char> bytes;
    std::istringstream in(Trim(text));
    std::string part;
    // An empty text yields no part and so no bytes; "00:1a:2b:3c:4d:5e" yields six parts, each two
    // hex digits, kept as the bytes 0x00, 0x1a and so on.
    while (std::getline(in, part, ':')) {
        if (part.size() != 2 || !std::isxdigit(static_cast<unsigned char>(part[0])) ||
            !std::isxdigit(static_cast<unsigned char>(part[1])))
            return {};
        bytes.push_back(static_cast<unsigned char>(std::stoul(part, nullptr, 16)));
    }
    return bytes;
}

// The kernel prints each address of /proc/net/route as the 32-bit value of its network-order
// bytes in host order; copying the value back gives the bytes in order on any machine.
std::string DottedAddress(std::uint32_t raw) {
    unsigned char b[4];
    std::memcpy(b, &raw, sizeof b);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

// Interface name -> gateway of its preferred (lowest metric) default route.
std::map<std::string, std::string> DefaultGateways(const std::string& routePath) {
    std::map<std::string, std::pair<unsigned long, std::string>> best;
    std::string table;
    if (ReadFile(routePath, table)) {
        std::istringstream lines(table);
        std::string line;
        std::getline(lines, line);  // column titles
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string iface, destination, gateway, flags, refCount, use, metric, mask;
            if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >>
                  mask))
                continue;
            unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
            // Only default routes count: destination and mask both 0, up and through a gateway.
            if (std::strtoul(destination.c_str(), nullptr, 16) != 0 ||
                std::strtoul(mask.c_str(), nullptr, 16) != 0 || (flagBits & kRouteUp) == 0 ||
                (flagBits & kRouteGateway) == 0)
                continue;
            unsigned long metricValue = std::strtoul(metric.c_str(), nullptr, 10);
            auto found = best.find(iface);
            // A route whose metric equals the one kept does not replace it, so among equal metrics
            // the first line of the table wins.
            if (found != best.end() && found->second.first <= metricValue) continue;
            best[iface] = {metricValue, DottedAddress(static_cast<std::uint32_t>(
                                            std::strtoul(gateway.c_str(), nullptr, 16)))};
        }
    }
    std::map<std::string, std::string> gateways;
    for (auto& [iface, route] : best) gateways[iface] = route.second;
    return gateways;
}

int ReadInt(const std::string& path, int fallback) {
    std::string text;
    if (!ReadFile(path, text)) return fallback;
    try {
        // A trailing newline is ignored; text that is not a number, or is out of range, throws and
        // gives the fallback.
        return std::stoi(text);
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

SystemHardwareSources::SystemHardwareSources(std::string root) : m_root(std::move(root)) {}

std::string SystemHardwareSources::BoardProduct() const {
    std::string text;
    return ReadFile(m_root + "/sys/class/dmi/id/board_name", text) ? Trim(text) : "";
}

std::string SystemHardwareSources::CpuIdentifier() const {
    std::string text;
    if (!ReadFile(m_root + "/proc/cpuinfo", text)) return "";
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    std::string line;
    // The first block describes processor 0.
    while (std::getline(lines, line) && !Trim(line).empty()) {
        std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            fields[Trim(line.substr(0, colon))] = Trim(line.substr(colon + 1));
    }
    const std::string& family = fields["cpu family"];
    const std::string& model = fields["model"];
    const std::string& stepping = fields["stepping"];
    if (family.empty() || model.empty() || stepping.empty()) return "";
#if defined(__x86_64__)
    // Any vendor other than GenuineIntel is named AMD64.
    const char* arch = fields["vendor_id"] == "GenuineIntel" ? "Intel64" : "AMD64";
#else
    const char* arch = "x86";
#endif
    return std::string(arch) + " Family " + family + " Model " + model + " Stepping " + stepping;
}

bool SystemHardwareSources::Adapters(std::vector<NetworkAdapter>& adapters) const {
    std::error_code ec;
    // The error_code form makes a missing folder a false result rather than an exception.
    fs::directory_iterator entries(m_root + "/sys/class/net", ec);
    if (ec) return false;
    std::map<std::string, std::string> gateways = DefaultGateways(m_root + "/proc/net/route");

    std::vector<std::pair<int, NetworkAdapter>> found;
    for (const auto& entry : entries) {
        std::string dir = entry.path().string();
        // An interface without a readable type reads as 0 and is kept.
        if (ReadInt(dir + "/type", 0) == kLoopbackType) continue;
        std::string addressText;
        if (!ReadFile(dir + "/address", addressText)) continue;
        NetworkAdapter adapter;
        adapter.name = entry.path().filename().string();
        adapter.address = ParseHardwareAddress(addressText);
        // Tunnels and other links without a hardware address are no adapters here.
        if (adapter.address.size() < 6) continue;
        auto gateway = gateways.find(adapter.name);
        adapter.gateway = gateway != gateways.end() ? gateway->second : "0.0.0.0";
        // An unreadable ifindex reads as 0 and sorts ahead of every interface that has one.
        found.emplace_back(ReadInt(dir + "/ifindex", 0), std::move(adapter));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Interfaces with the same index are ordered by name.
        return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
    });
    // The caller's list is replaced only on success; when false is returned it is left as it was.
    adapters.clear();
    for (auto& [index, adapter] : found) adapters.push_back(std::move(adapter));
    return true;
}

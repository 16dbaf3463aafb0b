/*
 * Checks how GetHardwareId fills a HardwareId record from a HardwareSources. TableSources returns
 * fixed board and CPU texts, plus an adapter list whose readability a test can switch off. The
 * cases cover which adapter's address becomes the MAC text, an unreadable list leaving an earlier
 * record untouched, overlong texts cut at whole characters, and a run on this machine checked only
 * for the MAC's shape.
 */
#include "core/hardware_id.h"

#include <gtest/gtest.h>

#include <regex>

#include "os/hardware_sources.h"

namespace {

// Public fields, so each test sets the table before calling GetHardwareId.
class TableSources : public HardwareSources {
  public:
    std::string BoardProduct() const override { return board; }
    std::string CpuIdentifier() const override { return cpu; }
    // Copies the table into out and reports readable; when readable is false the test expects no
    // field of the record to change.
    bool Adapters(std::vector<NetworkAdapter>& out) const override {
        out = adapters;
        return readable;
    }
    std::string board = "B450M DS3H";
    std::string cpu = "AMD64 Family 23 Model 113 Stepping 0";
    std::vector<NetworkAdapter> adapters;
    bool readable = true;
};

// The first field is left empty; only the address bytes and the gateway text matter to these
// cases.
NetworkAdapter Adapter(std::vector<unsigned char> address, std::string gateway) {
    return {"", std::move(address), std::move(gateway)};
}

TEST(GetHardwareId, MacOfTheFirstAdapterWithAGateway) {
    const std::vector<unsigned char> first = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
                                     second = {0xF0, 0x0D, 0xBE, 0xEF, 0x01, 0x02};
    struct Case {
        const char* what;
        std::vector<NetworkAdapter> adapters;
        std::string mac;
    } cases[] = {
        {"gateway on the second",
         {Adapter(first, "0.0.0.0"), Adapter(second, "192.168.0.1")},
         "F0-0D-BE-EF-01-02"},
        {"both have one",
         {Adapter(first, "10.0.0.1"), Adapter(second, "192.168.0.1")},
         "00-1A-2B-3C-4D-5E"},
        {"none has one", {Adapter(first, "0.0.0.0"), Adapter(second, "0.0.0.0")}, ""},
        {"no adapters", {}, ""},
    };
    for (const auto& c : cases) {
        TableSources sources;
        sources.adapters = c.adapters;
        HardwareId id;
        GetHardwareId(id, sources);
        EXPECT_EQ(id.mac_address, c.mac) << c.what;
        EXPECT_EQ(id.board_product, "B450M DS3H") << c.what;
        EXPECT_EQ(id.cpu_identifier, "AMD64 Family 23 Model 113 Stepping 0") << c.what;
    }
}

TEST(GetHardwareId, UnreadableAdapterListLeavesTheRecordAlone) {
    TableSources sources;
    sources.readable = false;
    HardwareId id{"old board", "old cpu", "00-00-00-00-00-01"};
    GetHardwareId(id, sources);
    EXPECT_EQ(id.board_product, "old board");
    EXPECT_EQ(id.cpu_identifier, "old cpu");
    EXPECT_EQ(id.mac_address, "00-00-00-00-00-01");
}

TEST(GetHardwareId, LongTextsAreCutToTheBuffer) {
    TableSources sources;
    sources.board = std::string(300, 'x');
    sources.cpu.clear();  // 300 syllables of three bytes each
    for (int i = 0; i < 300; ++i) sources.cpu += "가";
    HardwareId id;
    GetHardwareId(id, sources);
    // Both texts keep 259 characters: 259 bytes of 'x', and 777 bytes of the three-byte syllable.
    EXPECT_EQ(id.board_product, std::string(259, 'x'));
    EXPECT_EQ(id.cpu_identifier.size(), 259u * 3);  // whole characters
}

TEST(GetHardwareId, ThisMachine) {
    HardwareId id;
    GetHardwareId(id);
    // Empty when no adapter has a gateway, otherwise six upper-case hex pairs joined by hyphens.
    EXPECT_TRUE(id.mac_address.empty() ||
                std::regex_match(id.mac_address, std::regex("([0-9A-F]{2}-){5}[0-9A-F]{2}")))
        << id.mac_address;
}

}  // namespace

/*
 * Checks that SystemHardwareSources reads the board name, a processor identifier and the network
 * adapters from files under a root folder laid out like /sys and /proc. Each test builds such a
 * tree in a fresh temporary folder, writes only the files it needs, and points the sources at it.
 * The processor test rewrites and removes files while keeping one sources object, so the files are
 * read again on each call. The last test reads the real machine instead.
 */
#include "os/hardware_sources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A folder that mirrors the files the machine's sources read.
class FakeSystemTree : public ::testing::Test {
  protected:
    // mkdtemp fills in the Xs of the pattern in place, so root takes the name of the folder that
    // was made.
    FakeSystemTree() {
        char pattern[] = "/tmp/zentoba-hw-XXXXXX";
        root = mkdtemp(pattern);
    }
    // Removes the whole fake tree after each test, including files the test wrote or removed
    // itself.
    ~FakeSystemTree() override { fs::remove_all(root); }

    void Write(const std::string& relative, const std::string& text) {
        // A stream does not make missing folders, so the file's parent folders are made first.
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        // The stream is a temporary, so it is closed and flushed before the next statement reads
        // the file.
        std::ofstream(root + "/" + relative) << text;
    }
    // Writes the three files one adapter has under sys/class/net/<name>, each ending in a newline
    // as sysfs values do.
    void Interface(const std::string& name, int index, int type, const std::string& address) {
        Write("sys/class/net/" + name + "/ifindex", std::to_string(index) + "\n");
        Write("sys/class/net/" + name + "/type", std::to_string(type) + "\n");
        Write("sys/class/net/" + name + "/address", address + "\n");
    }
    // One line of /proc/net/route as the kernel prints it on this machine.
    static std::string Route(const std::string& iface, const char* destination,
                             const unsigned char (&gateway)[4], int flags, int metric,
                             const char* mask) {
        // The four address bytes are copied into an integer in the machine's own byte order, so on
        // a little-endian machine {192, 168, 0, 1} prints as 0100A8C0.
        std::uint32_t raw;
        std::memcpy(&raw, gateway, sizeof raw);
        char line[200];
        std::snprintf(line, sizeof line, "%s\t%s\t%08X\t%04X\t0\t0\t%d\t%s\t0\t0\t0\n",
                      iface.c_str(), destination, raw, flags, metric, mask);
        return line;
    }

    std::string root;
};

TEST_F(FakeSystemTree, BoardAndProcessor) {
    Write("sys/class/dmi/id/board_name", "B450M DS3H\n");
    Write("proc/cpuinfo",
          "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
          "model name\t: Intel(R) Core(TM) i5-8400\nstepping\t: 10\n\n"
          "processor\t: 1\nvendor_id\t: GenuineIntel\ncpu family\t: 7\nmodel\t\t: 1\n"
          "stepping\t: 1\n\n");
    SystemHardwareSources sources(root);
    EXPECT_EQ(sources.BoardProduct(), "B450M DS3H");
    // Only the first processor block is used: the second one's family 7 does not show up.
    EXPECT_EQ(sources.CpuIdentifier(), "Intel64 Family 6 Model 158 Stepping 10");

    Write("proc/cpuinfo",
          "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 23\n"
          "model\t\t: 113\nstepping\t: 0\n");
    // Same object, new file contents: the vendor AuthenticAMD gives the prefix AMD64.
    EXPECT_EQ(sources.CpuIdentifier(), "AMD64 Family 23 Model 113 Stepping 0");

    // A processor that does not describe itself this way, and missing files.
    Write("proc/cpuinfo", "processor\t: 0\nCPU implementer\t: 0x41\n");
    // A block with no vendor, family or model lines gives an empty identifier.
    EXPECT_EQ(sources.CpuIdentifier(), "");
    fs::remove(root + "/proc/cpuinfo");
    fs::remove(root + "/sys/class/dmi/id/board_name");
    EXPECT_EQ(sources.CpuIdentifier(), "");
    EXPECT_EQ(sources.BoardProduct(), "");
}

TEST_F(FakeSystemTree, AdaptersInIndexOrderWithTheirDefaultGateways) {
    // The interfaces are written out of index order (wlan0 is 3 and eth0 is 2), so the result's
    // order comes from ifindex.
    Interface("lo", 1, 772, "00:00:00:00:00:00");
    Interface("wlan0", 3, 1, "00:1a:2b:3c:4d:5e");
    Interface("eth0", 2, 1, "AA:BB:CC:00:11:22");
    Interface("tun0", 4, 65534, "");
    const unsigned char none[4] = {0, 0, 0, 0}, home[4] = {192, 168, 0, 1},
                        office[4] = {10, 0, 0, 1};
    Write("proc/net/route",
          "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n" +
              Route("eth0", "0001A8C0", none, 0x1, 0, "00FFFFFF") +     // a link route only
              Route("wlan0", "00000000", home, 0x3, 600, "00000000") +  // default, worse metric
              Route("wlan0", "00000000", office, 0x3, 100, "00000000") +
              Route("tun0", "00000000", office, 0x3, 50, "00000000"));
    SystemHardwareSources sources(root);
    std::vector<NetworkAdapter> adapters;
    ASSERT_TRUE(sources.Adapters(adapters));
    ASSERT_EQ(adapters.size(), 2u);  // no loopback, no link without a hardware address
    EXPECT_EQ(adapters[0].name, "eth0");
    EXPECT_EQ(adapters[0].address,
              (std::vector<unsigned char>{0xAA, 0xBB, 0xCC, 0x00, 0x11, 0x22}));
    EXPECT_EQ(adapters[0].gateway, "0.0.0.0");
    EXPECT_EQ(adapters[1].name, "wlan0");
    // Of wlan0's two default routes, the one with metric 100 is chosen over the one with metric
    // 600.
    EXPECT_EQ(adapters[1].gateway, "10.0.0.1");

    // Without a routing table the adapters are still listed, none with a gateway.
    fs::remove(root + "/proc/net/route");
    // The same vector is reused, and its size stays 2, so the list is replaced rather than added
    // to.
    ASSERT_TRUE(sources.Adapters(adapters));
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[1].gateway, "0.0.0.0");
}

TEST_F(FakeSystemTree, NoInterfaceFolderMeansNoList) {
    std::vector<NetworkAdapter> adapters;
    // With no sys/class/net folder under the root, the call reports failure.
    EXPECT_FALSE(SystemHardwareSources(root).Adapters(adapters));
}

TEST(SystemHardwareSources, ReadsThisMachine) {
    std::vector<NetworkAdapter> adapters;
    EXPECT_TRUE(SystemHardwareSources().Adapters(adapters));
    // Every adapter listed on a real machine has an address of at least six bytes.
    for (const auto& adapter : adapters) EXPECT_GE(adapter.address.size(), 6u) << adapter.name;
}

}  // namespace

#pragma once
#include <string>
#include <vector>

// One network adapter as the device id sees it: its hardware address and the first address
// of its default gateway as dotted text, "0.0.0.0" when it has none.
struct NetworkAdapter {
    std::string name;
    std::vector<unsigned char> address;
    std::string gateway;
};

// Where the machine's identity is read from; tests hand in their own tables.
class HardwareSources {
  public:
    virtual ~HardwareSources() = default;
    // The base board's product name, "" when it cannot be read.
    virtual std::string BoardProduct() const = 0;
    // The first processor as "<arch> Family F Model M Stepping S", "" when it cannot be read.
    virtual std::string CpuIdentifier() const = 0;
    // The adapters that have a hardware address, in interface order. False when the list
    // cannot be read at all.
    virtual bool Adapters(std::vector<NetworkAdapter>& adapters) const = 0;
};

// The machine's own sources: /sys/class/dmi/id/board_name, /proc/cpuinfo, /sys/class/net
// and /proc/net/route, all under root ("" for the real file system; tests pass a folder that
// mirrors those files).
class SystemHardwareSources : public HardwareSources {
  public:
    explicit SystemHardwareSources(std::string root = "");
    std::string BoardProduct() const override;
    std::string CpuIdentifier() const override;
    bool Adapters(std::vector<NetworkAdapter>& adapters) const override;

  private:
    std::string m_root;
};

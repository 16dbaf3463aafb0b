// Zentoba Launcher's sign-in: the platform's web login (step 1 and its check), the store
// state and the maker's platform server's ZENTOBA_LOGIN_V2, one reply each, in that order.
#include "fuzz_support.h"
#include "launcher/launcher_login.h"
#include "os/hardware_sources.h"

namespace {
class FixedHardware : public HardwareSources {
  public:
    std::string BoardProduct() const override { return "B450M"; }
    std::string CpuIdentifier() const override { return "x86_64 Family 23 Model 113 Stepping 0"; }
    bool Adapters(std::vector<NetworkAdapter>& adapters) const override {
        adapters = {{"eth0", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, "192.168.0.1"}};
        return true;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    static const FixedHardware hardware;
    launcher::AccountRecord account;
    launcher::UpdateInfo info;
    launcher::LauncherLogin login(account, info, hardware);
    login.CheckLoginInfo({"e2e01", "pw-e2e-1234", 1});
    return 0;
}

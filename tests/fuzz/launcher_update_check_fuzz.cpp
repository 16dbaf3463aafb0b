// Zentoba Launcher's update check (ZENTOBA_UPDATE_CHECK_V2): which files the maker's platform
// server has newer.
#include "fuzz_support.h"
#include "launcher/launcher_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    launcher::UpdateInfo info;
    info.cert_key = "CERT-FUZZ";
    launcher::VersionList versions = {{"Zentoba Plus.exe", "1.57.0"},
                                      {"Zentoba Launcher.exe", "1.57.0"}};
    launcher::VersionList updates;
    launcher::LauncherUpdate update(info, versions, updates);
    update.CheckUpdateInfo();
    return 0;
}

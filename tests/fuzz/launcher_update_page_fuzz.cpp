// One page of an update download (ZENTOBA_UPDATE_DOWN_V2): the first page of a file, then a
// later page where the last page is already known.
#include "fuzz_support.h"
#include "launcher/launcher_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    launcher::UpdateInfo info;
    info.cert_key = "CERT-FUZZ";
    launcher::VersionList versions, updates;
    launcher::LauncherUpdate update(info, versions, updates);
    update.UpdateFileDown({"Zentoba Plus.exe", "1.58.0", 0, 0});
    update.UpdateFileDown({"Zentoba Plus.exe", "1.58.0", 1, 3});
    return 0;
}

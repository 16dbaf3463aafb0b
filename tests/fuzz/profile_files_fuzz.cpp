// Profile (INI) files as the programs read them: the version file, the maker's programs'
// settings and our own settings; and a key written into whatever the file holds, then read
// back.
#include <cstdlib>
#include <fstream>

#include "fuzz_support.h"
#include "os/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string path = FuzzProgramFolder() + "/fuzz.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << input.Text();
    }
    GetPrivateProfileString("INFO", "version", "", path);
    GetPrivateProfileString("Setting", "UseVorlan020", "0", path, 256);
    GetPrivateProfileString("ConnectingPrograms", "Zentoba", "no", path);
    GetPrivateProfileInt("network", "timeout_ms", 10000, path);
    GetPrivateProfileString("", "", "", path, 1);
    if (!WritePrivateProfileString("serial", "COM9", "/dev/ttyUSB0", path)) return 0;
    if (GetPrivateProfileString("serial", "COM9", "", path) != "/dev/ttyUSB0") std::abort();
    return 0;
}

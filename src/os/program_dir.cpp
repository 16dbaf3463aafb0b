#include "os/program_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

std::string RemoveFileSpec(std::string path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    path.erase(slash);
    return path;
}

}  // namespace

std::string GetProgramDirectory() {
    if (const char* home = std::getenv("ZENTOBA_HOME"); home && *home) {
        std::string dir = home;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        return dir;
    }
    // The executable does not move while it runs: asked once, not for every log line and
    // every setting read.
    static const std::string executableFolder = [] {
        std::vector<char> buffer(4096);
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        if (n <= 0) return std::string(".");
        return RemoveFileSpec(std::string(buffer.data(), static_cast<size_t>(n)));
    }();
    return executableFolder;
}

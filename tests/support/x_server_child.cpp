/*
 * Reruns one test of the running executable as a child under xvfb-run on the Qt xcb platform,
 * collecting its merged stdout and stderr and its pclose status. A missing xvfb-run or a failed
 * popen leaves ran false. Passed also needs status 0 and gtest's line for one passed test.
 */
#include "support/x_server_child.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

bool XServerChild::Passed() const {
    return ran && status == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos;
}

XServerChild RunTestOnXServer(const std::string& test, const std::string& environment) {
    XServerChild child;
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) return child;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command = "xvfb-run -a env " + environment + " QT_QPA_PLATFORM=xcb '" + self +
                                "' --gtest_filter=" + test + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return child;
    child.ran = true;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        child.output.append(chunk, n);
    child.status = pclose(pipe);
    return child;
}

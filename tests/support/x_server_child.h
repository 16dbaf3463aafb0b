#pragma once
#include <string>

// One test of this program run again in a child on an X server of its own (xvfb-run, which
// scripts/install-deps installs), where what the window system makes of a window is read back.
struct XServerChild {
    bool ran = false;  // false: no xvfb-run here
    int status = -1;   // the child's exit status, as pclose gives it
    std::string output;
    // The child ran and its one test passed.
    bool Passed() const;
};

// Runs `--gtest_filter=<test>` of this program with QT_QPA_PLATFORM=xcb and `environment`
// ("NAME=value" words, "-u NAME" to drop one, as env takes them) on a display of its own.
XServerChild RunTestOnXServer(const std::string& test, const std::string& environment);

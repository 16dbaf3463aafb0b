/*
 * Checks the environment for a reachable display before Qt starts. When none is found, it writes
 * the Korean notice to standard error and to the log, so the caller can end.
 */
#include "controls/display_check.h"

#include <cstdio>
#include <cstdlib>

#include "core/log.h"

const char kNoDisplayText[] =
    "화면(디스플레이)에 연결할 수 없습니다. 그래픽 데스크톱에서 실행해 주세요.";

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset.
    return value != nullptr && *value != '\0';
}

}  // namespace

bool DisplayReachable() {
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

bool ReportWhenNoDisplay() {
    if (DisplayReachable()) return true;
    std::fprintf(stderr, "%s\n", kNoDisplayText);
    LogPrint('e', "No display: QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY are all unset. %s",
             kNoDisplayText);
    return false;
}

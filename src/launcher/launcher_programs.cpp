/*
 * Controls the programs beside the launcher: it closes Zentoba Plus through its presence window,
 * ends and deletes the installer, starts Plus detached and checks for its window. The waiting
 * loops sleep through the shared clock with a stop token, and a false from SleepFor ends them at
 * once with no further tries.
 */
#include "launcher/launcher_programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "core/clock.h"
#include "core/log.h"
#include "os/presence.h"
#include "os/process.h"
#include "os/program_dir.h"

namespace launcher {

namespace {

constexpr int kCloseTries = 5;
constexpr int kEndInstallerRounds = 5;
constexpr int kDeleteTries = 5;

}  // namespace

int CloseWindowByName(const std::string& className, const std::string& title) {
    if (className.empty() && title.empty()) return -1;
    if (title.empty() || !FindPresenceWindow(title)) return 0;
    std::int64_t answer = 0;
    // A failed send reads as 0, the same as no window, so CloseProcess stops asking.
    if (!SendPresenceMessage(title, {WM_CLOSE, 0, 0}, &answer)) return 0;
    return static_cast<int>(answer);
}

void CloseProcess(const std::string& title, std::stop_token stop) {
    for (int i = 0; i < kCloseTries; ++i) {
        if (CloseWindowByName("", title) == 0) return;
        if (!GetClock().SleepFor(std::chrono::milliseconds(1000), stop)) return;
    }
}

void RemoveSetupFile(std::stop_token stop) {
    const std::string path = GetProgramDirectory() + "/" + kSetupName;
    // The installer is known by the file it runs from, never by a window title that any
    // program may show.
    for (int round = 0; round < kEndInstallerRounds; ++round) {
        const auto installers = FindProcessesByExecutable(path);
        if (installers.empty()) break;
        for (pid_t pid : installers) TerminateProcess(pid);
        // The pause lets terminated installers exit before the next scan; a process still found is
        // terminated again.
        if (!GetClock().SleepFor(std::chrono::milliseconds(100), stop)) return;
    }
    for (int attempt = 1; attempt <= kDeleteTries; ++attempt) {
        // The wait comes before each unlink, the first one too. Success is judged only by lstat:
        // once lstat fails the file is gone, whatever unlink returned.
        if (!GetClock().SleepFor(std::chrono::milliseconds(500), stop)) return;
        ::unlink(path.c_str());
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) break;
        LogPrint('e', "[Debug][Launcher] setupFile Not Deleted!! Retry Count -> %d", attempt);
    }
}

bool StartExternProcess() {
    const std::string path = GetProgramDirectory() + "/" + kPlusExecutable;
    if (StartProgramDetached(path, {}, "")) return true;
    LogPrint('e', "[Debug][Launcher] %s could not be started", path.c_str());
    return false;
}

bool FindPlusWindow() {
    return FindPresenceWindow(kPlusWindowTitle);
}

}  // namespace launcher

// Zentoba Launcher. The sign-in window and the update sequence are still to come; until
// then the launcher only leaves its mark in the daily log.
#include "core/log.h"

int main() {
    SetLogFilePrefix("Launcher_");
    SetLogLevel('i');
    LogPrint('i', "[Launcher] Zentoba Launcher start (sign-in not built yet)");
    return 0;
}

#pragma once
#include <stop_token>
#include <string>

#include "os/program_files.h"

// Zentoba Launcher's dealings with the other programs of the program folder: Zentoba Plus
// (started, watched for, asked to close) and the installer "setup.exe" (ended and removed).
namespace launcher {

inline constexpr char kPlusWindowTitle[] = "Zentoba Plus";
// The single-instance lock of Zentoba Plus, named after its executable.
inline constexpr char kPlusInstanceName[] = "zentoba-plus";

// Asks the window of that title to close and returns its answer; 0 when there is none.
// Windows are found by title here; a class alone finds none, and neither given is -1.
int CloseWindowByName(const std::string& className, const std::string& title);

// Up to five close requests, a second apart, until the window is gone or agrees to close; none
// after the stop (the launcher is ending).
void CloseProcess(const std::string& title, std::stop_token stop = {});

// Ends the installer started from "setup.exe" of the program folder (only processes whose
// executable is that file) and deletes the file, trying five times half a second apart; the
// waits end, and nothing more is tried, at the stop.
void RemoveSetupFile(std::stop_token stop = {});

// Starts Zentoba Plus from the program folder; false when it could not be started.
bool StartExternProcess();

// Whether a window titled "Zentoba Plus" is there.
bool FindPlusWindow();

}  // namespace launcher

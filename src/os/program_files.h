#pragma once
#include <string>
#include <vector>

// The two programs' files in the program folder and the names the update server gives them.
// The update server and config.mdb's `versions` rows name the programs as the platform knows
// them ("Zentoba Plus.exe", "Zentoba Launcher.exe"); here they are the executables below. Both
// programs take the names from here, so the launcher leaves its own replacement exactly where
// Zentoba Plus looks for it.

inline constexpr char kPlusExecutable[] = "zentoba-plus";
inline constexpr char kLauncherExecutable[] = "zentoba-launcher";
inline constexpr char kPlusUpdateName[] = "Zentoba Plus.exe";
inline constexpr char kLauncherUpdateName[] = "Zentoba Launcher.exe";
// A downloaded file waits beside the installed one under the installed name followed by this.
inline constexpr char kPendingSuffix[] = "_";
// The installer an update may bring; Zentoba Plus starts it at its next start.
inline constexpr char kSetupName[] = "setup.exe";

// The file of the program folder that a file name of the update server stands for: either
// program's update name or executable name (in any letter case, as the platform's Windows
// names are compared) gives that program's executable, "setup.exe" in any case "setup.exe";
// every other name stands for itself.
std::string LocalUpdateFileName(const std::string& updateName);

// Whether a file of the program folder is one of the two programs' executables.
bool IsProgramExecutable(const std::string& localName);

// Whether an update may replace the file the update server names. Until the update protocol
// carries a signature, only what this installation is made of: either program, "setup.exe",
// and a file that a row of its `versions` table names (`listedNames`), each in any letter
// case, as the platform's Windows names are compared.
bool IsListedUpdateName(const std::string& updateName, const std::vector<std::string>& listedNames);

// Whether a file of the program folder is one an update installs to be run: either program or
// "setup.exe". No other file gets the run bit.
bool IsRunnableUpdateFile(const std::string& localName);

// Whether the file at `path` is a program this machine runs: an ELF executable (or
// position-independent executable) of the running program's class, byte order and machine.
// Otherwise false, with the reason in *why when given.
bool IsNativeExecutable(const std::string& path, std::string* why = nullptr);

// What the user is told when downloaded programs were refused so: the update server's names
// of the files, comma-separated.
std::string RefusedProgramText(const std::string& updateNames);

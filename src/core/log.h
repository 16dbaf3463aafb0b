#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

// The daily log: <program folder>/logs/yyyy/mm/<prefix>yyyymmdd.log, one line per call,
// "LEVEL   yyyy-mm-dd hh:mm:ss message\n". Levels 'e', 'w', 'i', 'd'; the threshold starts
// at 0, which lets nothing through until the program sets it. The day's file stays open
// between lines (opened never through a link and never waiting, mode 0600, its folders 0700)
// and is opened anew for a new day, or when it was deleted or moved away meanwhile. Only a
// regular file is written: anything else at its path (a FIFO, a link, a folder, a device) is
// moved aside by its name ("<file>.damaged-<yyyymmdd-hhmmss>") and the log goes on in a new
// file; when that fails too, that file's lines are dropped, said once on standard error.
extern std::atomic<char> g_logLevel;
extern std::mutex g_logMutex;

// printf-style; the message is cut to the 20,000-byte buffer (terminator included).
void LogPrint(char level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Finished UTF-8 text, logged verbatim ("%1" stays "%1").
void LogPrintW(char level, const std::string& text);
void SetLogLevel(char level);
// Whether a line of this level is written at the current threshold; lets a caller skip
// building a costly line that would be dropped.
bool LogLevelPasses(char level);

// "ZENTOBA_" for Zentoba Plus (the default), "Launcher_" for Zentoba Launcher.
void SetLogFilePrefix(const std::string& prefix);
// Called, outside the log lock, when a line of LogPrint could not be written; the GUI shows
// its box. A line of LogPrintW that cannot be written is dropped silently.
void SetLogErrorHandler(std::function<void(const std::string& path)> handler);

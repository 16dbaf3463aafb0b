#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

// The daily log: <program folder>/logs/yyyy/mm/<prefix>yyyymmdd.log, one line per call,
// "LEVEL   yyyy-mm-dd hh:mm:ss message\n". Levels 'e', 'w', 'i', 'd'; the threshold starts
// at 0, which lets nothing through until the program sets it.
//
// Every call is one line, whatever its caller passes: a line feed, a carriage return and
// every other control character of the message is written as a peer's are in the [RECV] lines
// (EscapeControls, core/log_mask.h: a line feed as "\n"), the program's own line feeds
// included (a caller that means two lines logs two); the characters that turn the direction
// of the text (IsDirectionControl, core/text.h) are taken out; and a line is cut to
// kLogLineBound at a whole UTF-8 character, "…[cut: N bytes in all]" marking the cut. So no
// text, a peer's or the program's, starts a line of its own or floods the file.
//
// The day's file stays open between lines (opened never through a link and never waiting,
// mode 0600, its folders 0700) and is opened anew for a new day, or when it was deleted, moved
// away or given a second name meanwhile. It is written only in the program folder and only
// when it is the log's own: a regular file with one name, in folders that are folders, not
// links. Anything else at its path (a FIFO, a link, a folder, a device, a file with a second
// name, a file this user cannot write) or at a folder's path (a link to a folder elsewhere, a
// file) is moved aside by its name ("<path>.damaged-<yyyymmdd-hhmmss>") and the log goes on in
// a new file, whose first lines say so. No mode is changed but through the descriptor of a
// folder or a file the log made or verified as its own. A line that cannot be written is said
// once on standard error, until a line is written there again.
extern std::atomic<char> g_logLevel;
extern std::mutex g_logMutex;

// The most bytes a line of the log takes, its level word, time and line feed included: far
// above the longest the programs write (an order line with a long menu encrypted is a few
// kilobytes; the [RECV] lines were cut at 20,000 bytes), far below what a peer may send.
inline constexpr std::size_t kLogLineBound = 65536;

// printf-style.
void LogPrint(char level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Finished UTF-8 text, logged as it is but for what every line loses ("%1" stays "%1").
void LogPrintW(char level, const std::string& text);
void SetLogLevel(char level);
// Whether a line of this level is written at the current threshold; lets a caller skip
// building a costly line that would be dropped.
bool LogLevelPasses(char level);

// "ZENTOBA_" for Zentoba Plus (the default), "Launcher_" for Zentoba Launcher.
void SetLogFilePrefix(const std::string& prefix);
// Called, outside the log lock, when a line of LogPrint could not be written; the GUI shows
// its box. A line of LogPrintW that cannot be written is dropped without it (standard error
// is told as for any line).
void SetLogErrorHandler(std::function<void(const std::string& path)> handler);

#include "core/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/clock.h"
#include "os/private_files.h"
#include "os/program_dir.h"

std::atomic<char> g_logLevel{0};
std::mutex g_logMutex;

namespace {

constexpr size_t kMessageBuffer = 20000;

std::mutex g_configMutex;
std::string g_prefix = "ZENTOBA_";
std::function<void(const std::string&)> g_errorHandler;

const char* LevelWord(char level) {
    switch (level) {
        case 'e':
            return "ERROR   ";
        case 'w':
            return "WARNING ";
        case 'i':
            return "INFO    ";
        case 'd':
            return "DEBUG   ";
        default:
            return nullptr;
    }
}

int Rank(char level) {
    switch (level) {
        case 'e':
            return 1;
        case 'w':
            return 2;
        case 'i':
            return 3;
        case 'd':
            return 4;
        default:
            return 0;
    }
}

bool Passes(char level) {
    int threshold = Rank(g_logLevel.load());
    int rank = Rank(level);
    return threshold > 0 && rank > 0 && rank <= threshold;
}

// The log tells what happened to customers' orders: only the user who runs the program may
// read it. A folder or file that an older build (or a copy) left readable to others is
// narrowed to its owner's bits as it is used; one of another owner is left as it is.
void MakeLogFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) != 0)
        ::chmod(path.c_str(), st.st_mode & 0700);
}

// Where a line of a given moment goes: the three folders and the file.
struct LogPath {
    std::string folders[3];
    std::string file;
    LocalTime at;  // the line's moment, for a name moved aside
};

// The day's file, kept open from one line to the next and reopened when a line belongs to
// another file (a new day, another program folder or prefix) or the file was taken away
// (deleted or renamed: it is made again, as a line after midnight makes the new day's).
// Guarded by g_logMutex.
struct OpenLog {
    std::string path;
    int fd = -1;
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        path.clear();
    }
};
OpenLog g_open;
// The day's file at whose path something else stood that could not be moved aside: no line
// tries to move it again, and standard error was told once. Guarded by g_logMutex.
std::string g_givenUp;

bool StillInPlace(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// What a file of this mode is, when it is no regular file; empty for a regular file.
const char* NotAFile(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// Opens the day's file, making its folders first; only a regular file is ever written. It is
// opened never through a link and never waiting (O_NONBLOCK: a FIFO without a reader would
// hold the open, and with it every thread that logs), and what stands there is looked at
// before it is opened, so a device is never opened at all. Anything else at the path is
// "what" and the open fails.
bool OpenLogFile(const LogPath& where, std::string* what) {
    for (const std::string& folder : where.folders) MakeLogFolder(folder);
    struct stat st;
    if (::lstat(where.file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *what = NotAFile(st.st_mode);
        return false;
    }
    const int fd =
        ::open(where.file.c_str(),
               O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        // Put there after the look (a link refuses O_NOFOLLOW, a FIFO without a reader
        // O_NONBLOCK).
        if (::lstat(where.file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            *what = NotAFile(st.st_mode);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (::fstat(fd, &st) == 0) *what = NotAFile(st.st_mode);
        ::close(fd);
        return false;
    }
    if ((st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
    g_open.fd = fd;
    g_open.path = where.file;
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Opens the day's file for the next line. Something that is no regular file at its path (a
// FIFO, a link, a folder, a device) is moved aside by its name, as the order journal moves
// what it cannot read, and the log goes on in a new file whose first line says so. When that
// fails too, the lines of that file are not written; *stderrText then says so, once.
bool OpenForLine(const LogPath& where, const std::string& timeText, std::string* stderrText) {
    std::string what;
    if (OpenLogFile(where, &what)) {
        if (g_givenUp == where.file) g_givenUp.clear();
        return true;
    }
    if (what.empty() || g_givenUp == where.file) return false;
    std::string why;
    const std::string aside = MoveAsideByName(where.file, "damaged", FileStamp(where.at), &why);
    std::string again;
    if (!aside.empty() && OpenLogFile(where, &again)) {
        WriteAll(g_open.fd, "ERROR   " + timeText + "[Log] " + where.file + " was " + what +
                                ", not a regular file: moved aside as " + aside +
                                "; the log goes on in a new file\n");
        return true;
    }
    if (!aside.empty())
        why = "moved aside as " + aside + ", but " +
              (again.empty() ? "the new file cannot be opened" : again + " stands there again");
    g_givenUp = where.file;
    *stderrText = "The log file " + where.file + " is " + what +
                  ", not a regular file, and the log cannot go on there (" + why +
                  "): the program goes on without writing it.\n";
    return false;
}

// Appends one whole line; the caller holds g_logMutex.
bool AppendLine(const LogPath& where, const std::string& line, const std::string& timeText,
                std::string* stderrText) {
    if (g_open.fd >= 0 && (g_open.path != where.file || !StillInPlace(g_open.fd))) g_open.Close();
    if (g_open.fd < 0 && !OpenForLine(where, timeText, stderrText)) return false;
    if (!WriteAll(g_open.fd, line)) {
        // Tried afresh with the next line.
        g_open.Close();
        return false;
    }
    return true;
}

// reportFailure: whether a line that could not be written reaches the error handler.
void WriteLine(char level, const std::string& message, bool reportFailure) {
    LocalTime t = GetClock().Now();
    char timeText[64];
    std::snprintf(timeText, sizeof timeText, "%04d-%02d-%02d %02d:%02d:%02d ", t.year, t.month,
                  t.day, t.hour, t.minute, t.second);

    std::string filePrefix;
    {
        std::lock_guard lock(g_configMutex);
        filePrefix = g_prefix;
    }
    LogPath where;
    char piece[64];
    where.folders[0] = GetProgramDirectory() + "/logs/";
    std::snprintf(piece, sizeof piece, "%04d/", t.year);
    where.folders[1] = where.folders[0] + piece;
    std::snprintf(piece, sizeof piece, "%02d/", t.month);
    where.folders[2] = where.folders[1] + piece;
    std::snprintf(piece, sizeof piece, "%s%04d%02d%02d.log", filePrefix.c_str(), t.year, t.month,
                  t.day);
    where.file = where.folders[2] + piece;
    where.at = t;

    std::string line = LevelWord(level);
    line += timeText;
    line += message;
    line += '\n';

    bool failed = false;
    std::string stderrText;
    {
        std::lock_guard lock(g_logMutex);
        failed = !AppendLine(where, line, timeText, &stderrText);
    }
    // Outside the lock: a standard error nobody reads holds up this thread only.
    if (!stderrText.empty()) std::fputs(stderrText.c_str(), stderr);
    // A handler that logs from its box must not be called again for its own failed line.
    thread_local bool inHandler = false;
    if (failed && reportFailure && !inHandler) {
        std::function<void(const std::string&)> handler;
        {
            std::lock_guard lock(g_configMutex);
            handler = g_errorHandler;
        }
        if (handler) {
            inHandler = true;
            handler(where.file);
            inHandler = false;
        }
    }
}

}  // namespace

void LogPrint(char level, const char* format, ...) {
    if (!Passes(level)) return;
    // Most lines fit a small buffer on the stack; only a longer one takes a buffer of its
    // size, never more than the 20,000 bytes a line may have.
    char small[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < static_cast<int>(sizeof small)) {
        WriteLine(level, length < 0 ? "" : small, true);
        return;
    }
    std::vector<char> buffer(std::min<std::size_t>(static_cast<std::size_t>(length) + 1,
                                                   kMessageBuffer));
    va_start(args, format);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    WriteLine(level, buffer.data(), true);
}

void LogPrintW(char level, const std::string& text) {
    if (!Passes(level)) return;
    // Its lines are dropped without a word when they cannot be written.
    WriteLine(level, text, false);
}

void SetLogLevel(char level) {
    g_logLevel.store(level);
}

bool LogLevelPasses(char level) {
    return Passes(level);
}

void SetLogFilePrefix(const std::string& prefix) {
    std::lock_guard lock(g_configMutex);
    g_prefix = prefix;
}

void SetLogErrorHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(g_configMutex);
    g_errorHandler = std::move(handler);
}

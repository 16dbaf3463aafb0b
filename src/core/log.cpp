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
void MakePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) != 0)
        ::chmod(path.c_str(), st.st_mode & 0700);
}

// Where a line of a given moment goes: the three folders and the file.
struct LogPath {
    std::string folders[3];
    std::string file;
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

bool StillInPlace(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// Opens the file, making its folders first. Never through a symbolic link: the log is the
// program's own file, not something a link may point elsewhere.
bool OpenLogFile(const LogPath& where) {
    for (const std::string& folder : where.folders) MakePrivateFolder(folder);
    const int fd =
        ::open(where.file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
    g_open.fd = fd;
    g_open.path = where.file;
    return true;
}

// Appends one whole line; the caller holds g_logMutex.
bool AppendLine(const LogPath& where, const std::string& line) {
    if (g_open.fd >= 0 && (g_open.path != where.file || !StillInPlace(g_open.fd))) g_open.Close();
    if (g_open.fd < 0 && !OpenLogFile(where)) return false;
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(g_open.fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Tried afresh with the next line.
            g_open.Close();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// reportFailure: whether a line that could not be written reaches the error handler.
void WriteLine(char level, const std::string& message, bool reportFailure) {
    LocalTime t = GetClock().Now();
    char prefix[100];
    std::snprintf(prefix, sizeof prefix, "%s%04d-%02d-%02d %02d:%02d:%02d ", LevelWord(level),
                  t.year, t.month, t.day, t.hour, t.minute, t.second);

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

    std::string line = prefix;
    line += message;
    line += '\n';

    bool failed = false;
    {
        std::lock_guard lock(g_logMutex);
        failed = !AppendLine(where, line);
    }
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

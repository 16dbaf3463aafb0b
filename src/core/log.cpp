#include "core/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool AppendPrivate(const std::string& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
    bool written = true;
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return (::close(fd) == 0) && written;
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
    char piece[64];
    std::string path = GetProgramDirectory() + "/logs/";
    MakePrivateFolder(path);
    std::snprintf(piece, sizeof piece, "%04d/", t.year);
    path += piece;
    MakePrivateFolder(path);
    std::snprintf(piece, sizeof piece, "%02d/", t.month);
    path += piece;
    MakePrivateFolder(path);
    std::snprintf(piece, sizeof piece, "%s%04d%02d%02d.log", filePrefix.c_str(), t.year, t.month,
                  t.day);
    path += piece;

    std::string line = prefix;
    line += message;
    line += '\n';

    bool failed = false;
    {
        std::lock_guard lock(g_logMutex);
        failed = !AppendPrivate(path, line);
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
            handler(path);
            inHandler = false;
        }
    }
}

}  // namespace

void LogPrint(char level, const char* format, ...) {
    if (!Passes(level)) return;
    std::vector<char> buffer(kMessageBuffer);
    va_list args;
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

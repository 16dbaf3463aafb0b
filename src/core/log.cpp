#include "core/log.h"

#include <sys/stat.h>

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
        case 'e': return "ERROR   ";
        case 'w': return "WARNING ";
        case 'i': return "INFO    ";
        case 'd': return "DEBUG   ";
        default: return nullptr;
    }
}

int Rank(char level) {
    switch (level) {
        case 'e': return 1;
        case 'w': return 2;
        case 'i': return 3;
        case 'd': return 4;
        default: return 0;
    }
}

bool Passes(char level) {
    int threshold = Rank(g_logLevel.load());
    int rank = Rank(level);
    return threshold > 0 && rank > 0 && rank <= threshold;
}

// reportFailure: whether a line that could not be written reaches the error handler.
void WriteLine(char level, const std::string& message, bool reportFailure) {
    LocalTime t = GetClock().Now();
    char prefix[100];
    std::snprintf(prefix, sizeof prefix, "%s%04d-%02d-%02d %02d:%02d:%02d ", LevelWord(level), t.year,
                  t.month, t.day, t.hour, t.minute, t.second);

    std::string filePrefix;
    {
        std::lock_guard lock(g_configMutex);
        filePrefix = g_prefix;
    }
    char piece[64];
    std::string path = GetProgramDirectory() + "/logs/";
    ::mkdir(path.c_str(), 0755);
    std::snprintf(piece, sizeof piece, "%04d/", t.year);
    path += piece;
    ::mkdir(path.c_str(), 0755);
    std::snprintf(piece, sizeof piece, "%02d/", t.month);
    path += piece;
    ::mkdir(path.c_str(), 0755);
    std::snprintf(piece, sizeof piece, "%s%04d%02d%02d.log", filePrefix.c_str(), t.year, t.month, t.day);
    path += piece;

    std::string line = prefix;
    line += message;
    line += '\n';

    bool failed = false;
    {
        std::lock_guard lock(g_logMutex);
        std::FILE* f = std::fopen(path.c_str(), "ab");
        if (!f) {
            failed = true;
        } else {
            failed = std::fwrite(line.data(), 1, line.size(), f) != line.size();
            failed = (std::fclose(f) != 0) || failed;
        }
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

void SetLogLevel(char level) { g_logLevel.store(level); }

bool LogLevelPasses(char level) { return Passes(level); }

void SetLogFilePrefix(const std::string& prefix) {
    std::lock_guard lock(g_configMutex);
    g_prefix = prefix;
}

void SetLogErrorHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(g_configMutex);
    g_errorHandler = std::move(handler);
}

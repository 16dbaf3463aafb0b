#include "core/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/log_mask.h"
#include "core/peer_text.h"
#include "core/text.h"
#include "os/private_files.h"
#include "os/program_dir.h"

std::atomic<char> g_logLevel{0};
std::mutex g_logMutex;

namespace {

// "LEVEL   yyyy-mm-dd hh:mm:ss ": what stands before every message.
constexpr std::size_t kLinePrefix = 28;
// What a message may take of a line, its line feed left out.
constexpr std::size_t kMessageRoom = kLogLineBound - kLinePrefix - 1;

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

// The end of the text's first `bytes` bytes (of the whole text when it is shorter: a text
// formatted only as far as the bound), moved back to the start of a UTF-8 character it would
// cut in two, as the character's first byte tells how many bytes it spans.
std::size_t WholeCharacterEnd(std::string_view text, std::size_t bytes) {
    const std::size_t end = std::min(bytes, text.size());
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t first = end;
    while (first > 0 && end - first < 3 && (byte(first - 1) & 0xC0) == 0x80) --first;
    // Bytes that are no part of a character are kept as they are.
    if (first == 0) return end;
    --first;
    const std::size_t spans = byte(first) >= 0xF0   ? 4
                              : byte(first) >= 0xE0 ? 3
                              : byte(first) >= 0xC0 ? 2
                                                    : 1;
    return first + spans > end ? first : end;
}

// Whether a byte may begin what the log must not write as it is: a control character (C0, DEL;
// C1 and the line and paragraph separators begin with 0xC2 and 0xE2) or a direction control
// (0xD8 and 0xE2).
bool MayNeedCare(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == 0xC2 || c == 0xD8 || c == 0xE2;
}

std::string WithoutDirectionControls(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        const char32_t c = DecodeUtf8(text, at, length);
        if (c == kInvalidUtf8 || !IsDirectionControl(c)) kept.append(text, at, length);
        at += length;
    }
    return kept;
}

// The message as its line holds it: one line, whatever the caller passed. Every control
// character is written as the [RECV] lines write a peer's (EscapeControls: a line feed as
// "\n"), so no text starts a line of its own or moves a reader's cursor, the program's own line
// feeds included; the characters that turn the direction of the text are taken out, so no text
// reads as another; and the line is cut to the log's bound at a whole character, the cut marked
// with the message's whole size. `size` is that size, which may be more than `text` holds (a
// formatted message is formatted only as far as the bound). A peer's words a box's text marks
// as quoted (core/peer_text.h) stand as WordsForLog has them, whoever logs the text.
std::string LineMessage(std::string_view text, std::size_t size) {
    if (HoldsPeerQuoteMark(text)) {
        // A message formatted only as far as the bound stays cut, its whole size told.
        const std::string logged = PeerQuotesForLog(text);
        return LineMessage(logged, size > text.size() ? size : logged.size());
    }
    if (size <= kMessageRoom && std::none_of(text.begin(), text.end(), [](char c) {
            return MayNeedCare(static_cast<unsigned char>(c));
        }))
        return std::string(text);
    const std::string_view head =
        size <= kMessageRoom ? text : text.substr(0, WholeCharacterEnd(text, kMessageRoom));
    std::string message = EscapeControls(WithoutDirectionControls(std::string(head)));
    if (size <= head.size() && message.size() <= kMessageRoom) return message;
    const std::string mark = "…[cut: " + std::to_string(size) + " bytes in all]";
    message.resize(WholeCharacterEnd(message, kMessageRoom - mark.size()));
    return message + mark;
}

// Where a line of a given moment goes: the program folder, the three folders in it and the
// file, each by its name and its path.
struct LogPath {
    std::string home;
    std::string names[3];  // "logs", the year, the month
    std::string folders[3];
    std::string fileName;
    std::string file;
    LocalTime at;  // the line's moment, for a name moved aside
};

// The day's file, kept open from one line to the next and reopened when a line belongs to
// another file (a new day, another program folder or prefix), the file was deleted (it is made
// again, as a line after midnight makes the new day's) or given a second name (StillInPlace).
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
// tries to move it again. Guarded by g_logMutex.
std::string g_givenUp;
// The day's file whose lines standard error was told are not written; cleared when a line is
// written there again, so that the next failure is told too. Guarded by g_logMutex.
std::string g_toldLost;

// Whether the open file is still the day's, its only name: one deleted meanwhile is made again,
// one given a second name (a hard link, which may stand outside the program folder) is moved
// aside, as it would be found at the next open.
bool StillInPlace(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_nlink == 1;
}

std::string SystemText(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

// What a file of this mode is.
const char* KindOf(mode_t mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "something else";
}

// Why what stands at the day's file is not the log's own, or empty when it is (or nothing
// stands there): no regular file, or one with a second name.
std::string NotTheLogs(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return std::string(KindOf(st.st_mode)) + ", not a regular file";
    if (st.st_nlink != 1)
        return "a file with " + std::to_string(st.st_nlink) +
               " names (a hard link), not a file of the log's own";
    return {};
}

// How an open of the day's file went. `what` names what stood there that is not the log's
// own (the open failed, and a move aside may help), `unwritable` whether it was a file this
// user cannot write; `failure` why it failed otherwise; `movedAside` the folders moved aside
// on the way, as the new file's first lines tell.
struct Opening {
    std::string what;
    bool unwritable = false;
    std::string failure;
    std::vector<std::string> movedAside;
};

// Closes on every path.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens one of the log's folders in `parent`, making it (0700) when missing. It is entered
// only as a folder, never through a link: whatever else stands at its path (a link to a folder
// elsewhere, a file) is moved aside by its name and a new folder made, so the log stays in the
// program folder. The log tells what happened to customers' orders: only the user who runs the
// program may read it, so a folder an older build (or a copy) left readable to others is
// narrowed to its owner's bits, through the descriptor of the folder itself.
int OpenLogFolder(int parent, const LogPath& where, int level, Opening* opening) {
    const char* name = where.names[level].c_str();
    const std::string& path = where.folders[level];
    ::mkdirat(parent, name, 0700);
    struct stat st;
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        std::string why;
        const std::string aside = MoveAsideByName(path, "damaged", FileStamp(where.at), &why);
        if (aside.empty()) {
            opening->failure = path + " is " + KindOf(st.st_mode) + ", not a folder (" + why + ")";
            return -1;
        }
        opening->movedAside.push_back(path + " was " + KindOf(st.st_mode) +
                                      ", not a folder: moved aside as " + aside +
                                      "; the log goes on in a new folder");
        ::mkdirat(parent, name, 0700);
    }
    const int fd =
        ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        opening->failure = path + ": " + SystemText(errno);
        return -1;
    }
    TightenToOwner(fd);
    return fd;
}

// Opens the day's file, making its folders first; only a regular file of one name in the
// program folder is ever written. It is opened never through a link and never waiting
// (O_NONBLOCK: a FIFO without a reader would hold the open, and with it every thread that
// logs), and what stands there is looked at before it is opened, so a device is never opened
// at all. A file made wider than its owner's bits is narrowed only when it is this user's and
// has no other name, through its own descriptor.
bool OpenLogFile(const LogPath& where, Opening* opening) {
    Fd folder{::open(where.home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0) {
        opening->failure = where.home + ": " + SystemText(errno);
        return false;
    }
    for (int level = 0; level < 3; ++level) {
        Fd inner{OpenLogFolder(folder.fd, where, level, opening)};
        if (inner.fd < 0) return false;
        std::swap(folder.fd, inner.fd);
    }
    const char* name = where.fileName.c_str();
    struct stat st;
    if (::fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        opening->what = NotTheLogs(st);
        if (!opening->what.empty()) return false;
    }
    const int fd = ::openat(
        folder.fd, name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int error = errno;
        // Put there after the look (a link refuses O_NOFOLLOW, a FIFO without a reader
        // O_NONBLOCK), or a file this user may not write.
        if (::fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            opening->what = NotTheLogs(st);
            opening->unwritable = opening->what.empty() && (error == EACCES || error == EPERM);
            if (opening->unwritable)
                opening->what = "a file that cannot be written (" + SystemText(error) + ")";
        }
        if (opening->what.empty()) opening->failure = where.file + ": " + SystemText(error);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !NotTheLogs(st).empty()) {
        if (::fstat(fd, &st) == 0) opening->what = NotTheLogs(st);
        if (opening->what.empty()) opening->failure = where.file + ": " + SystemText(errno);
        ::close(fd);
        return false;
    }
    TightenToOwner(fd);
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

// Opens the day's file for the next line. What is not the log's own at its path (a FIFO, a
// link, a folder, a device, a file with a second name, a file this user cannot write) is moved
// aside by its name, as the order journal moves what it cannot read, and the log goes on in a
// new file whose first lines say so; so do the log's folders. When that fails too, the lines
// of that file are not written; *lost then says why, beginning with the file's path. A file
// this user cannot write is told on standard error too (*told), as nothing else tells it.
bool OpenForLine(const LogPath& where, const std::string& timeText, std::string* lost,
                 std::string* told) {
    Opening opening;
    bool opened = OpenLogFile(where, &opening);
    if (!opened && !opening.what.empty() && g_givenUp != where.file) {
        std::string why;
        const std::string aside = MoveAsideByName(where.file, "damaged", FileStamp(where.at), &why);
        Opening again;
        again.movedAside = std::move(opening.movedAside);
        if (!aside.empty() && OpenLogFile(where, &again)) {
            again.movedAside.push_back(where.file + " was " + opening.what + ": moved aside as " +
                                       aside + "; the log goes on in a new file");
            // Nobody is told of a file this user cannot write but by standard error.
            if (opening.unwritable)
                *told = "The log file " + where.file + " was " + opening.what +
                        ": moved aside as " + aside + "; the log goes on in a new file.\n";
            opened = true;
        } else {
            g_givenUp = where.file;
            if (!aside.empty() && !again.what.empty())
                why = "moved aside as " + aside + ", but " + again.what + " stands there again";
            else if (!aside.empty())
                why = "moved aside as " + aside +
                      ", but the new file cannot be opened: " + again.failure;
            *lost = where.file + " is " + opening.what + ", and the log cannot go on there (" +
                    why + ")";
        }
        opening.movedAside = std::move(again.movedAside);
    }
    if (!opened) {
        if (lost->empty())
            *lost = where.file + " cannot be written (" +
                    (opening.failure.empty() ? "it is " + opening.what : opening.failure) + ")";
        return false;
    }
    if (g_givenUp == where.file) g_givenUp.clear();
    for (const std::string& moved : opening.movedAside)
        WriteAll(g_open.fd,
                 "ERROR   " + timeText + "[Log] " + LineMessage(moved, moved.size()) + "\n");
    return true;
}

// Appends one whole line; the caller holds g_logMutex. A line that cannot be written is told
// on standard error (*stderrText) once, until a line is written there again.
bool AppendLine(const LogPath& where, const std::string& line, const std::string& timeText,
                std::string* stderrText) {
    if (g_open.fd >= 0 && (g_open.path != where.file || !StillInPlace(g_open.fd))) g_open.Close();
    std::string lost;
    if (g_open.fd >= 0 || OpenForLine(where, timeText, &lost, stderrText)) {
        if (WriteAll(g_open.fd, line)) {
            if (g_toldLost == where.file) g_toldLost.clear();
            return true;
        }
        lost = where.file + " cannot be written (" + SystemText(errno) + ")";
        // Tried afresh with the next line.
        g_open.Close();
    }
    if (g_toldLost != where.file) {
        g_toldLost = where.file;
        *stderrText += "The log file " + lost + ": the program goes on without writing it.\n";
    }
    return false;
}

// reportFailure: whether a line that could not be written reaches the error handler. `size`:
// the message's whole size, which may be more than `message` holds.
void WriteLine(char level, std::string_view message, std::size_t size, bool reportFailure) {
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
    where.home = GetProgramDirectory();
    where.names[0] = "logs";
    std::snprintf(piece, sizeof piece, "%04d", t.year);
    where.names[1] = piece;
    std::snprintf(piece, sizeof piece, "%02d", t.month);
    where.names[2] = piece;
    std::string folder = where.home;
    for (int level = 0; level < 3; ++level) {
        folder += '/' + where.names[level];
        where.folders[level] = folder;
    }
    std::snprintf(piece, sizeof piece, "%s%04d%02d%02d.log", filePrefix.c_str(), t.year, t.month,
                  t.day);
    where.fileName = piece;
    where.file = folder + '/' + where.fileName;
    where.at = t;

    std::string line = LevelWord(level);
    line += timeText;
    line += LineMessage(message, size);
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
    // Most lines fit a small buffer on the stack; a longer one is formatted as far as a line
    // may hold it, its whole size kept for the mark of its cut.
    char small[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < static_cast<int>(sizeof small)) {
        const std::size_t size = length < 0 ? 0 : static_cast<std::size_t>(length);
        WriteLine(level, std::string_view(small, size), size, true);
        return;
    }
    std::vector<char> buffer(std::min<std::size_t>(static_cast<std::size_t>(length), kMessageRoom) +
                             1);
    va_start(args, format);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    WriteLine(level, std::string_view(buffer.data(), buffer.size() - 1),
              static_cast<std::size_t>(length), true);
}

void LogPrintW(char level, const std::string& text) {
    if (!Passes(level)) return;
    // Its lines are dropped without a word to the error handler when they cannot be written.
    WriteLine(level, text, text.size(), false);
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

#include "os/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The files hold keys and secrets: they are opened only as themselves, never through a link
// that someone put in their place, and never handed on to a started program.
int OpenForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

bool ReadLines(int fd, std::vector<std::string>& lines) {
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    lines.clear();
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// "[name]" -> name; anything else -> false.
bool SectionName(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    auto close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// Settings are read on every exchange and every stored cipher text: the lines of each file
// are kept until its identity (device, inode, size, modification time) changes. Writers
// replace the file by a rename, so a write always shows.
struct CachedFile {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    std::vector<std::string> lines;
};

std::mutex g_cacheMutex;
std::map<std::string, CachedFile> g_cache;

bool CachedLines(const std::string& path, std::vector<std::string>& lines) {
    FdCloser file{OpenForReading(path)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) return false;
    std::lock_guard lock(g_cacheMutex);
    auto it = g_cache.find(path);
    if (it != g_cache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
        it->second.size == st.st_size && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
        it->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
        lines = it->second.lines;
        return true;
    }
    if (!ReadLines(file.fd, lines)) return false;
    if (g_cache.size() > 64) g_cache.clear();
    g_cache[path] = CachedFile{st.st_dev, st.st_ino, st.st_size, st.st_mtim, lines};
    return true;
}

// A value without the one pair of quotes around it.
std::string Unquoted(std::string v) {
    if (v.size() >= 2 &&
        ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.substr(1, v.size() - 2);
    return v;
}

// "section\nkey" in lower case: where ProfileValues keeps a value.
std::string LowerKey(const std::string& section, const std::string& key) {
    std::string lowered;
    lowered.reserve(section.size() + 1 + key.size());
    for (const char c : section)
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lowered += '\n';
    for (const char c : key)
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The value of the key in the section of the lines, or the default.
std::string ValueIn(const std::vector<std::string>& lines, const std::string& section,
                    const std::string& key, const std::string& defaultValue) {
    bool inSection = false;
    for (const auto& line : lines) {
        std::string name;
        if (SectionName(line, name)) {
            inSection = EqualNoCase(name, section);
            continue;
        }
        if (!inSection) continue;
        std::string k, v;
        if (!KeyValue(line, k, v) || !EqualNoCase(k, key)) continue;
        return Unquoted(std::move(v));
    }
    return defaultValue;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path,
                                    std::size_t bufferSize) {
    std::vector<std::string> lines;
    std::string v =
        CachedLines(path, lines) ? ValueIn(lines, section, key, defaultValue) : defaultValue;
    if (bufferSize > 0 && v.size() > bufferSize - 1) v.resize(bufferSize - 1);
    return v;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path) {
    std::string v = GetPrivateProfileString(section, key, "", path);
    if (v.empty()) return defaultValue;
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (end == v.c_str()) return defaultValue;
    return static_cast<int>(n);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path,
                               unsigned newFileMode) {
    std::vector<std::string> lines;
    // The file keeps its mode; a new one gets the mode it is meant to have.
    mode_t mode = static_cast<mode_t>(newFileMode) & 07777;
    {
        FdCloser file{OpenForReading(path)};
        struct stat st {};
        if (file.fd >= 0 && ::fstat(file.fd, &st) == 0) {
            mode = st.st_mode & 07777;
            ReadLines(file.fd, lines);
        }
    }
    bool inSection = false, sectionFound = false, written = false;
    size_t insertAt = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (SectionName(lines[i], name)) {
            if (inSection) break;  // end of our section: insert before the next one
            inSection = EqualNoCase(name, section);
            if (inSection) {
                sectionFound = true;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection) continue;
        std::string k, v;
        if (KeyValue(lines[i], k, v) && EqualNoCase(k, key)) {
            lines[i] = key + "=" + value;
            written = true;
            break;
        }
        if (!Trim(lines[i]).empty()) insertAt = i + 1;
    }
    if (!written) {
        if (sectionFound) {
            lines.insert(lines.begin() + static_cast<long>(insertAt), key + "=" + value);
        } else {
            lines.push_back("[" + section + "]");
            lines.push_back(key + "=" + value);
        }
    }
    std::ostringstream out;
    for (const auto& l : lines) out << l << "\r\n";
    std::string text = out.str();

    // Write beside and rename, so a reader never sees half a file. The file beside is made
    // anew, never opened through a link or as a leftover of someone else's, and has the
    // file's mode before it holds a byte (the umask would otherwise decide it).
    std::string tmp = path + ".tmp";
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    ok = ok && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

ProfileValues ReadProfileValues(const std::string& path) {
    ProfileValues file;
    FdCloser fd{OpenForReading(path)};
    struct stat st {};
    std::vector<std::string> lines;
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !ReadLines(fd.fd, lines)) return file;
    file.read = true;
    file.device = static_cast<unsigned long long>(st.st_dev);
    file.inode = static_cast<unsigned long long>(st.st_ino);
    file.size = static_cast<unsigned long long>(st.st_size);
    file.mtimeNs = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                   static_cast<unsigned long long>(st.st_mtim.tv_nsec);
    // As ValueIn reads them: the first value of a key in any block of its section counts.
    std::string section;
    bool inSection = false;  // a key before the first section belongs to none
    for (const auto& line : lines) {
        if (SectionName(line, section)) {
            inSection = true;
            continue;
        }
        std::string k, v;
        if (!inSection || !KeyValue(line, k, v)) continue;
        file.values.emplace(LowerKey(section, k), Unquoted(std::move(v)));
    }
    return file;
}

std::string GetProfileString(const ProfileValues& file, const std::string& section,
                             const std::string& key, const std::string& defaultValue) {
    const auto found = file.values.find(LowerKey(section, key));
    return found != file.values.end() ? found->second : defaultValue;
}

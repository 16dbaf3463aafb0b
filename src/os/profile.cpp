#include "os/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "os/folder_file.h"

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
// that someone put in their place, never waited for (a FIFO) and never read past their bound
// (os/folder_file.h), and never handed on to a started program.
OpenedFolderFile OpenForReading(const std::string& path) {
    return OpenFolderFile(path, kProfileFileBound);
}

// The lines of the file read whole; false when it cannot be (past its bound, a refused read).
bool ReadLines(OpenedFolderFile& file, std::vector<std::string>& lines) {
    if (!file.ReadRest()) return false;
    const std::string& text = file.File().text;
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
    unsigned long long dev = 0, ino = 0, size = 0, mtimeNs = 0;
    std::vector<std::string> lines;
};

std::mutex g_cacheMutex;
std::map<std::string, CachedFile> g_cache;

// The lines of the file and, when asked, the identity of the file they are of.
bool CachedLines(const std::string& path, std::vector<std::string>& lines,
                 CachedFile* identity = nullptr) {
    OpenedFolderFile file = OpenForReading(path);
    if (!file.IsOpen()) return false;
    const FolderFile& opened = file.File();
    const CachedFile stamp{opened.device, opened.inode, opened.size, opened.mtimeNs, {}};
    if (identity) *identity = stamp;
    std::lock_guard lock(g_cacheMutex);
    auto it = g_cache.find(path);
    if (it != g_cache.end() && it->second.dev == stamp.dev && it->second.ino == stamp.ino &&
        it->second.size == stamp.size && it->second.mtimeNs == stamp.mtimeNs) {
        lines = it->second.lines;
        return true;
    }
    if (!ReadLines(file, lines)) return false;
    if (g_cache.size() > 64) g_cache.clear();
    g_cache[path] = CachedFile{stamp.dev, stamp.ino, stamp.size, stamp.mtimeNs, lines};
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
        OpenedFolderFile file = OpenForReading(path);
        // A file that holds what cannot be read (past the bound, refused, changing while it is
        // opened) is never written over: its keys would be lost for the one written. What holds
        // none (a link, a FIFO) is replaced as a missing file is made.
        const FolderFile& found = file.File();
        if (found.kind == FolderFile::TooLarge || found.kind == FolderFile::Unreadable ||
            found.stands == Stands::Replaced)
            return false;
        struct stat st {};
        if (file.IsOpen() && ::fstat(file.Fd(), &st) == 0) {
            mode = st.st_mode & 07777;
            if (!ReadLines(file, lines)) return false;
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
    std::vector<std::string> lines;
    CachedFile identity;
    if (!CachedLines(path, lines, &identity)) return file;
    file.read = true;
    file.device = identity.dev;
    file.inode = identity.ino;
    file.size = identity.size;
    file.mtimeNs = identity.mtimeNs;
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

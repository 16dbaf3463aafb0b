#include "core/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>

#include "core/log.h"
#include "os/folder_file.h"
#include "os/profile.h"
#include "os/program_dir.h"

namespace {

// A value that cannot be read is reported once per run, not on every use: the time-out is read
// for every exchange.
void LogBadValue(const std::string& section, const std::string& key, const std::string& value,
                 int defaultValue) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        std::lock_guard lock(mutex);
        if (!reported.insert(section + "\n" + key + "\n" + value).second) return;
    }
    LogPrintW('w', "[Zentoba_settings.ini] [" + section + "] " + key + "=" + value +
                       " is not a whole number; " + std::to_string(defaultValue) + " is used");
}

}  // namespace

// ---- SettingsReadOnce ----

struct SettingsReadOnce::State {
    std::string path;
    ProfileValues file;
    State* outer = nullptr;
};

namespace {

thread_local SettingsReadOnce::State* t_readOnce = nullptr;

// The settings read once on this thread, when they are of the settings file in use.
const SettingsReadOnce::State* ReadOnce(const std::string& path) {
    return t_readOnce && t_readOnce->path == path ? t_readOnce : nullptr;
}

}  // namespace

SettingsReadOnce::SettingsReadOnce() : m_state(std::make_unique<State>()) {
    m_state->path = GetSettingsPath();
    m_state->file = ReadProfileValues(m_state->path);
    m_state->outer = t_readOnce;
    t_readOnce = m_state.get();
}

SettingsReadOnce::~SettingsReadOnce() {
    t_readOnce = m_state->outer;
}

// ---- the settings file ----

std::string GetSettingsPath() {
    return GetProgramDirectory() + "/Zentoba_settings.ini";
}

bool SettingsFileReadable(std::string* reason, FolderFile* found) {
    // The file is read only as itself, never waited for and never past its bound
    // (os/folder_file.h): a link in its place reads as no file at all.
    const OpenedFolderFile file = OpenFolderFile(GetSettingsPath(), kProfileFileBound);
    if (file.IsOpen()) return true;
    if (reason) *reason = file.File().Reason();
    if (found) *found = file.File();
    return false;
}

SettingsStamp CurrentSettingsStamp() {
    const std::string path = GetSettingsPath();
    if (const auto* once = ReadOnce(path))
        return {once->file.device, once->file.inode, once->file.size, once->file.mtimeNs};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<unsigned long long>(st.st_size),
            static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                static_cast<unsigned long long>(st.st_mtim.tv_nsec)};
}

std::string GetSetting(const std::string& section, const std::string& key,
                       const std::string& defaultValue) {
    const std::string path = GetSettingsPath();
    if (const auto* once = ReadOnce(path))
        return GetProfileString(once->file, section, key, defaultValue);
    return GetPrivateProfileString(section, key, defaultValue, path);
}

int GetSettingInt(const std::string& section, const std::string& key, int defaultValue) {
    const std::string text = GetSetting(section, key);
    if (text.empty()) return defaultValue;
    // The whole text must be the number: "10s" or "1e4" would silently be something else.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || n < INT_MIN || n > INT_MAX) {
        LogBadValue(section, key, text, defaultValue);
        return defaultValue;
    }
    return static_cast<int>(n);
}

bool SetSetting(const std::string& section, const std::string& key, const std::string& value) {
    const std::string path = GetSettingsPath();
    // A settings file made here holds keys as the shipped one does: its owner's alone.
    const bool written = WritePrivateProfileString(section, key, value, path, 0600);
    // The thread's own write shows in what it reads next.
    for (SettingsReadOnce::State* once = t_readOnce; once; once = once->outer)
        if (once->path == path) once->file = ReadProfileValues(path);
    return written;
}

std::string MaskSecrets(std::string text, std::initializer_list<std::string> secrets) {
    for (const auto& secret : secrets) {
        if (secret.empty()) continue;
        size_t pos = text.find(secret);
        if (pos == std::string::npos) continue;
        // Copied once around the secrets: replaced in place, a reply that repeats one
        // thousands of times moved the rest of itself at each.
        std::string masked;
        masked.reserve(text.size());
        size_t copied = 0;
        for (; pos != std::string::npos; pos = text.find(secret, copied)) {
            masked.append(text, copied, pos - copied).append("***");
            copied = pos + secret.size();
        }
        masked.append(text, copied);
        text = std::move(masked);
    }
    return text;
}

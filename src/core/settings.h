#pragma once
#include <memory>
#include <string>

struct FolderFile;

// Zentoba_settings.ini in the program folder (mode 0600): every host, key, token and secret
// of the remote interfaces, and what only this port needs ([database], [serial], [network]).
// Code holds no secret: a value missing here is missing, never made up.
std::string GetSettingsPath();
// True when the settings file can be read; else reason receives the system's reason ("No such
// file or directory", "Permission denied") or what stands in its place ("a FIFO", "<n> bytes,
// over the bound of <b>": os/folder_file.h), `found` what the opener found (for a box:
// StandsText, core/folder_file_text.h), and every value reads as missing.
bool SettingsFileReadable(std::string* reason = nullptr, FolderFile* found = nullptr);
// The settings file's identity as it is now (device, inode, size, modification time, all
// zero when it cannot be found). Writers replace the file whole, so a value read from it can
// be kept for as long as the stamp stays the same.
struct SettingsStamp {
    unsigned long long device = 0, inode = 0, size = 0, mtimeNs = 0;
    bool operator==(const SettingsStamp&) const = default;
};
SettingsStamp CurrentSettingsStamp();

// While one lives, the reads of the settings on the thread that made it (GetSetting,
// GetSettingInt, CurrentSettingsStamp) give the file as it was when it was made, read once: a
// pass of many exchanges (the status pass reads seven settings for each order's) opens the
// file once, not for every value. A write on that thread (SetSetting) reads the file again.
// Made and ended on one thread, innermost first.
class SettingsReadOnce {
  public:
    SettingsReadOnce();
    ~SettingsReadOnce();
    SettingsReadOnce(const SettingsReadOnce&) = delete;
    SettingsReadOnce& operator=(const SettingsReadOnce&) = delete;

    struct State;

  private:
    std::unique_ptr<State> m_state;
};

std::string GetSetting(const std::string& section, const std::string& key,
                       const std::string& defaultValue = "");
// A whole number; the default when the key is missing or empty, and also when its text is no
// whole number (logged once per value, with its section and key).
int GetSettingInt(const std::string& section, const std::string& key, int defaultValue);
bool SetSetting(const std::string& section, const std::string& key, const std::string& value);

// Replaces every secret value named in `secrets` inside `text` by "***", for log lines.
std::string MaskSecrets(std::string text, std::initializer_list<std::string> secrets);

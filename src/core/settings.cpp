#include "core/settings.h"

#include "os/profile.h"
#include "os/program_dir.h"

std::string GetSettingsPath() { return GetProgramDirectory() + "/Zentoba_settings.ini"; }

std::string GetSetting(const std::string& section, const std::string& key,
                       const std::string& defaultValue) {
    return GetPrivateProfileString(section, key, defaultValue, GetSettingsPath());
}

int GetSettingInt(const std::string& section, const std::string& key, int defaultValue) {
    return GetPrivateProfileInt(section, key, defaultValue, GetSettingsPath());
}

bool SetSetting(const std::string& section, const std::string& key, const std::string& value) {
    return WritePrivateProfileString(section, key, value, GetSettingsPath());
}

std::string MaskSecrets(std::string text, std::initializer_list<std::string> secrets) {
    for (const auto& secret : secrets) {
        if (secret.empty()) continue;
        for (size_t pos = text.find(secret); pos != std::string::npos; pos = text.find(secret, pos + 3))
            text.replace(pos, secret.size(), "***");
    }
    return text;
}

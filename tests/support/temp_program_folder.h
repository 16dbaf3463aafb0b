#pragma once
#include <string>

// A program folder of its own for one test: made under /tmp, named by ZENTOBA_HOME while
// alive, holding the shipped Zentoba_settings.ini and whatever the build laid out (data/
// templates, config.mdb, account.mdb, res/). Removed, and ZENTOBA_HOME restored, at the end.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& relative) const { return m_path + "/" + relative; }

    // Writes one key of the folder's Zentoba_settings.ini.
    void SetSetting(const std::string& section, const std::string& key, const std::string& value) const;

    // Today's log file (by the clock in use) of the given program ("ZENTOBA_" or "Launcher_"),
    // "" when there is none.
    std::string LogPath(const std::string& prefix = "ZENTOBA_") const;
    std::string ReadLog(const std::string& prefix = "ZENTOBA_") const;

    static std::string ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const std::string& content);

private:
    std::string m_path;
    std::string m_previousHome;
    bool m_hadHome = false;
};

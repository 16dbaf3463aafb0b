#pragma once
#include <map>
#include <mutex>
#include <string>
#include <utility>

class Clock;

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
    void SetSetting(const std::string& section, const std::string& key,
                    const std::string& value) const;

    // Today's log file (by the clock in use) of the given program ("ZENTOBA_" or "Launcher_"),
    // "" when there is none.
    std::string LogPath(const std::string& prefix = "ZENTOBA_") const;
    // The run's log of the given program: the day files of every day from the first to the last
    // the folder saw (at its making and at each read, by the clock in use), one after the
    // other in the order of the days; "" when there is none. A run that goes on past midnight
    // goes on in the next day's file, and a size an earlier read gave stays an offset into a
    // later one (a day's file only grows, and a later day's comes after it). Files of other
    // days, which a test planted, are no part of it. The days are kept for each clock apart: a
    // test's clock is days away from the machine's.
    std::string ReadLog(const std::string& prefix = "ZENTOBA_") const;

    static std::string ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const std::string& content);

  private:
    // Notes the day of the clock in use; the first and the last day (yyyymmdd) it has shown.
    std::pair<int, int> SeeToday() const;

    std::string m_path;
    mutable std::mutex m_daysMutex;
    mutable std::map<const Clock*, std::pair<int, int>> m_days;
    std::string m_previousHome;
    bool m_hadHome = false;
};

/*
 * Points ZENTOBA_HOME at a fresh /tmp folder for one test. The folder is seeded with the build's
 * data, resources and databases and with the source's settings file. On destruction the earlier
 * ZENTOBA_HOME is restored, and the folder is removed unless ZENTOBA_KEEP_TEST_FOLDERS is set.
 * SeeToday keeps, for each clock object, the earliest and latest day seen, and ReadLog joins that
 * span's day logs in day order.
 */
#include "support/temp_program_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/clock.h"
#include "os/profile.h"

namespace fs = std::filesystem;

TempProgramFolder::TempProgramFolder() {
    char pattern[] = "/tmp/zentoba-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;

    // The earlier value is kept so the destructor can put it back, or can unset the variable when
    // there was none.
    if (const char* home = std::getenv("ZENTOBA_HOME")) {
        m_hadHome = true;
        m_previousHome = home;
    }
    setenv("ZENTOBA_HOME", m_path.c_str(), 1);

    fs::create_directories(m_path + "/user");
    fs::create_directories(m_path + "/data");
    fs::create_directories(m_path + "/logs");

    // What the build laid out, when the test runs from the build tree.
    const char* built = std::getenv("ZENTOBA_BUILD_PROGRAM_DIR");
    if (!built || !*built) built = ZENTOBA_BUILD_PROGRAM_DIR;
    if (fs::exists(built)) {
        // Items absent from the build tree are skipped. When the build tree itself is missing, the
        // folder holds only the three made folders and the settings file.
        for (const char* name : {"data", "res", "config.mdb", "account.mdb"}) {
            fs::path from = fs::path(built) / name;
            if (fs::exists(from))
                fs::copy(from, fs::path(m_path) / name,
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
    }
    std::string settings = m_path + "/Zentoba_settings.ini";
    fs::copy_file(std::string(ZENTOBA_SOURCE_DIR) + "/schema/Zentoba_settings.ini", settings,
                  fs::copy_options::overwrite_existing);
    ::chmod(settings.c_str(), 0600);
    SeeToday();  // a run may write its first lines before the test's first read
}

TempProgramFolder::~TempProgramFolder() {
    if (m_hadHome)
        setenv("ZENTOBA_HOME", m_previousHome.c_str(), 1);
    else
        unsetenv("ZENTOBA_HOME");
    if (!std::getenv("ZENTOBA_KEEP_TEST_FOLDERS")) {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
}

void TempProgramFolder::SetSetting(const std::string& section, const std::string& key,
                                   const std::string& value) const {
    WritePrivateProfileString(section, key, value, m_path + "/Zentoba_settings.ini");
}

std::string TempProgramFolder::LogPath(const std::string& prefix) const {
    LocalTime t = GetClock().Now();
    char rel[96];
    std::snprintf(rel, sizeof rel, "/logs/%04d/%02d/%s%04d%02d%02d.log", t.year, t.month,
                  prefix.c_str(), t.year, t.month, t.day);
    std::string path = m_path + rel;
    // An empty string, not a path, tells the caller that today's file for `prefix` does not exist
    // yet.
    return fs::exists(path) ? path : "";
}

std::pair<int, int> TempProgramFolder::SeeToday() const {
    const LocalTime t = GetClock().Now();
    // One number whose decimal digits read yyyymmdd, so a later day always compares greater.
    const int today = t.year * 10000 + t.month * 100 + t.day;
    std::lock_guard lock(m_daysMutex);
    // The map is keyed by the clock object's address, so a different clock object gets its own
    // span. A span only widens, which lets ReadLog still find the files of every day a run
    // crossed.
    const auto at = m_days.try_emplace(&GetClock(), today, today).first;
    at->second.first = std::min(at->second.first, today);
    at->second.second = std::max(at->second.second, today);
    return at->second;
}

std::string TempProgramFolder::ReadLog(const std::string& prefix) const {
    const auto [firstDay, lastDay] = SeeToday();
    // logs/yyyy/mm/<prefix>yyyymmdd.log, regular files only: what a test put in a day file's
    // place (a FIFO nobody writes, a link) is no file of the log's, and is never opened here.
    std::map<int, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator
             it(m_path + "/logs", fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it.depth() != 2 || name.size() != prefix.size() + 12 || name.rfind(prefix, 0) != 0 ||
            !name.ends_with(".log"))
            continue;
        const std::string digits = name.substr(prefix.size(), 8);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        // stoi cannot throw here, because the eight characters were just checked to be digits.
        const int day = std::stoi(digits);
        std::error_code statError;
        if (day >= firstDay && day <= lastDay &&
            fs::symlink_status(it->path(), statError).type() == fs::file_type::regular)
            files.emplace(day, it->path().string());
    }
    std::string log;
    // std::map orders the files by day, so the lines of older days come first.
    for (const auto& [day, path] : files) log += ReadFile(path);
    return log;
}

std::string TempProgramFolder::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void TempProgramFolder::WriteFile(const std::string& path, const std::string& content) {
    // Missing parent folders are made first, so a path at any depth can be written.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

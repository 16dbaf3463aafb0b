#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "core/http.h"
#include "support/scoped_log_level.h"
#include "support/temp_program_folder.h"

namespace {

class SettingsTest : public ::testing::Test {
  protected:
    std::size_t Count(const std::string& text, const std::string& needle) const {
        std::size_t n = 0;
        for (auto pos = text.find(needle); pos != std::string::npos;
             pos = text.find(needle, pos + 1))
            ++n;
        return n;
    }

    TempProgramFolder folder;
    ScopedLogLevel log{'i'};
};

TEST_F(SettingsTest, WholeNumbersAreReadAndAnythingElseFallsBackToTheDefaultWithALogLine) {
    struct Case {
        const char* text;
        int expected;
        bool logged;
    } cases[] = {
        {"700", 700, false},          {"-5", -5, false},       {"", 10000, false},
        {"abc", 10000, true},         {"10s", 10000, true},    {"1e4", 10000, true},
        {"99999999999", 10000, true}, {"\"250\"", 250, false},  // quotes are the file's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        folder.SetSetting("network", "timeout_ms", c.text);
        EXPECT_EQ(GetSettingInt("network", "timeout_ms", 10000), c.expected);
        const std::string line = std::string("[Zentoba_settings.ini] [network] timeout_ms=") +
                                 c.text + " is not a whole number; 10000 is used";
        EXPECT_EQ(Count(folder.ReadLog(), line), c.logged ? 1u : 0u);
    }
    // A key that is not there at all is no fault.
    EXPECT_EQ(GetSettingInt("network", "no_such_key", 3), 3);
}

TEST_F(SettingsTest, ABadValueIsLoggedOnceHoweverOftenItIsRead) {
    folder.SetSetting("launcher", "web_login_https", "yes");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GetSettingInt("launcher", "web_login_https", 0), 0);
    const std::string log = folder.ReadLog();
    EXPECT_EQ(Count(log, "[launcher] web_login_https=yes is not a whole number; 0 is used"), 1u);
    EXPECT_NE(log.find("WARNING "), std::string::npos);
}

TEST_F(SettingsTest, TheSettingsFileIsItsOwnersAloneAndNeverALink) {
    const std::string path = GetSettingsPath();
    // A settings file made anew holds keys as the shipped one does.
    std::filesystem::remove(path);
    const mode_t previous = ::umask(022);
    ASSERT_TRUE(SetSetting("network", "timeout_ms", "5000"));
    ::umask(previous);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(SettingsFileReadable());

    // A link in its place reads as no settings at all, and says why.
    const std::string elsewhere = folder.File("elsewhere.ini");
    std::filesystem::rename(path, elsewhere);
    std::filesystem::create_symlink(elsewhere, path);
    EXPECT_EQ(GetSetting("network", "timeout_ms"), "");
    std::string reason;
    EXPECT_FALSE(SettingsFileReadable(&reason));
    EXPECT_EQ(reason, "Too many levels of symbolic links");
}

// Read once, the settings stay as they were for the thread that read them, until its own
// write or the end of its pass: a file replaced (or gone) meanwhile shows only after, and to
// another thread at once.
TEST_F(SettingsTest, SettingsReadOnceStayAsTheyWereUntilTheThreadWritesThemOrEnds) {
    ASSERT_TRUE(SetSetting("network", "timeout_ms", "5000"));
    const SettingsStamp before = CurrentSettingsStamp();
    {
        const SettingsReadOnce once;
        TempProgramFolder::WriteFile(GetSettingsPath() + ".new", "[network]\ntimeout_ms=7000\n");
        std::filesystem::rename(GetSettingsPath() + ".new", GetSettingsPath());
        EXPECT_EQ(GetSetting("network", "timeout_ms"), "5000");
        EXPECT_EQ(GetSettingInt("network", "timeout_ms", 0), 5000);
        EXPECT_EQ(CurrentSettingsStamp(), before);
        std::string elsewhere;
        std::thread([&] { elsewhere = GetSetting("network", "timeout_ms"); }).join();
        EXPECT_EQ(elsewhere, "7000");
        {
            const SettingsReadOnce inner;
            EXPECT_EQ(GetSetting("network", "timeout_ms"), "7000");
            std::filesystem::remove(GetSettingsPath());
            EXPECT_EQ(GetSetting("network", "timeout_ms"), "7000");
        }
        EXPECT_EQ(GetSetting("network", "timeout_ms"), "5000");
        // The thread's own write shows at once, to the passes around it too.
        ASSERT_TRUE(SetSetting("network", "max_reply_bytes", "100"));
        EXPECT_EQ(GetSetting("network", "max_reply_bytes"), "100");
        EXPECT_EQ(GetSetting("network", "timeout_ms"), "");
    }
    EXPECT_EQ(GetSetting("network", "max_reply_bytes"), "100");
    EXPECT_NE(CurrentSettingsStamp(), before);
}

// The shipped settings file says which code each of the runner's bounds ends an exchange with,
// the one a box then names: the comment just above the setting.
TEST(ShippedSettingsTest, TheBoundsNameTheCodesTheRunnerGives) {
    std::ifstream file(std::string(ZENTOBA_SOURCE_DIR) + "/schema/Zentoba_settings.ini");
    ASSERT_TRUE(file.is_open());
    std::map<std::string, std::string> commentAbove;
    std::string line, comment;
    while (std::getline(file, line)) {
        if (line.rfind(';', 0) == 0) {
            comment = line;
        } else if (auto eq = line.find('='); eq != std::string::npos) {
            commentAbove[line.substr(0, eq)] = comment;
            comment.clear();
        }
    }
    const auto ends = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() &&
               text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(ends(commentAbove["max_reply_bytes"],
                     "ends the exchange (" + std::to_string(kHttpReplyTooLarge) + ")."))
        << commentAbove["max_reply_bytes"];
    EXPECT_TRUE(ends(commentAbove["max_exchange_ms"], "the exchange ends (12002)."))
        << commentAbove["max_exchange_ms"];
}

}  // namespace

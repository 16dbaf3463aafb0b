/*
 * Checks the presence servers that programs find and message by title, the single-instance lock,
 * and the folder both of them live in. The folder comes from ZENTOBA_RUNTIME_DIR. When neither
 * that nor XDG_RUNTIME_DIR is set, it comes from HOME/.cache/zentoba, and a missing folder on that
 * path is made with mode 0700. A server's socket and a lock's file both sit in that folder; when
 * the folder cannot be had, a server does not listen and a lock is not acquired. Each fixture
 * points these variables at a temporary folder and puts them back afterwards.
 */
#include "os/presence.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "os/single_instance.h"

namespace {

// Each test gets a runtime folder of its own, so a real running program is never touched.
class PresenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zentoba-rt-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        // The "rt" folder does not exist yet, so the code under test has to make it; that is how
        // its mode can be checked.
        m_dir = std::string(pattern) + "/rt";
        setenv("ZENTOBA_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZENTOBA_RUNTIME_DIR");
        // Removes the temporary parent, which also takes the rt folder and any blocked file a test
        // puts beside it.
        std::filesystem::remove_all(std::filesystem::path(m_dir).parent_path());
    }
    std::string m_dir;
};

TEST_F(PresenceTest, WindowIsFoundAndAnswersMessages) {
    EXPECT_FALSE(FindPresenceWindow("Zentoba Plus"));
    std::atomic<int> got{0};
    {
        // The handler answers wParam + lParam, or 0 for WM_CLOSE. It stores the last message
        // number in an atomic, since it may run on a thread other than the test's.
        PresenceServer plus("Zentoba Plus", [&](const PresenceMessage& m) -> std::int64_t {
            got = static_cast<int>(m.message);
            return m.message == WM_CLOSE ? 0 : static_cast<std::int64_t>(m.wParam) + m.lParam;
        });
        ASSERT_TRUE(plus.Listening());
        struct stat st {};
        ASSERT_EQ(::stat(m_dir.c_str(), &st), 0);
        // The runtime folder the server made is private to its owner, with mode 0700.
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        EXPECT_TRUE(FindPresenceWindow("Zentoba Plus"));
        EXPECT_FALSE(FindPresenceWindow("Zentoba Launcher"));
        std::int64_t result = -1;
        // A message of 40 and 2 comes back as 42, which shows that the handler's return value
        // reaches the sender.
        ASSERT_TRUE(SendPresenceMessage("Zentoba Plus", {0x8000 + 200, 40, 2}, &result));
        EXPECT_EQ(result, 42);
        ASSERT_TRUE(SendPresenceMessage("Zentoba Plus", {WM_CLOSE, 0, 0}, &result));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(got.load(), static_cast<int>(WM_CLOSE));

        // A second server with a title already being served does not listen.
        PresenceServer second("Zentoba Plus", nullptr);  // the title is taken
        EXPECT_FALSE(second.Listening());
    }
    // Once the server goes out of scope, its title can no longer be found and a post to it fails.
    EXPECT_FALSE(FindPresenceWindow("Zentoba Plus"));
    EXPECT_FALSE(PostPresenceMessage("Zentoba Plus", {WM_CLOSE, 0, 0}));
}

TEST_F(PresenceTest, SingleInstanceLockIsHeldUntilReleased) {
    EXPECT_FALSE(SingleInstanceLock::IsHeldElsewhere("zentoba-plus"));
    {
        SingleInstanceLock first("zentoba-plus");
        ASSERT_TRUE(first.Acquire());
        // The probe reports the lock as held even when the holder is in the same process.
        EXPECT_TRUE(SingleInstanceLock::IsHeldElsewhere("zentoba-plus"));
        SingleInstanceLock second("zentoba-plus");
        EXPECT_FALSE(second.Acquire());
        EXPECT_FALSE(SingleInstanceLock::IsHeldElsewhere("zentoba-launcher"));
    }
    // After the holder is destroyed the probe reports free again, so probing does not itself keep
    // the lock.
    EXPECT_FALSE(SingleInstanceLock::IsHeldElsewhere("zentoba-plus"));  // the probe left nothing
}

// A lock another process holds says nothing more; one that cannot be had names the folder or
// file and the system's reason.
TEST_F(PresenceTest, ALockThatCannotBeHadSaysWhereAndWhy) {
    SingleInstanceLock first("zentoba-plus");
    std::string failure = "stale";
    ASSERT_TRUE(first.Acquire(&failure));
    // A successful acquire clears whatever text the failure string held before.
    EXPECT_EQ(failure, "");
    SingleInstanceLock second("zentoba-plus");
    EXPECT_FALSE(second.Acquire(&failure));
    // Losing to another holder is not an error, so the reason stays empty.
    EXPECT_EQ(failure, "");

    // The folder's place is taken by a file.
    const std::string blocked = std::filesystem::path(m_dir).parent_path().string() + "/blocked";
    std::ofstream(blocked) << "x";
    // The runtime folder now lies under a regular file, so it cannot be made, and the system's
    // error text follows the path.
    setenv("ZENTOBA_RUNTIME_DIR", (blocked + "/rt").c_str(), 1);
    std::string reason;
    EXPECT_EQ(GetPresenceFolder(&reason), "");
    EXPECT_EQ(reason, blocked + "/rt: Not a directory");
    SingleInstanceLock third("zentoba-plus");
    EXPECT_FALSE(third.Acquire(&failure));
    EXPECT_EQ(failure, blocked + "/rt: Not a directory");

    // A file in the folder's place, and a lock file that cannot be opened.
    setenv("ZENTOBA_RUNTIME_DIR", blocked.c_str(), 1);
    EXPECT_EQ(GetPresenceFolder(&reason), "");
    // When the runtime folder's own place is a file, the reason uses the code's own wording rather
    // than the system's.
    EXPECT_EQ(reason, blocked + ": not a folder");
    setenv("ZENTOBA_RUNTIME_DIR", m_dir.c_str(), 1);
    // A folder with the lock file's name makes opening the lock fail with the system's reason.
    std::filesystem::create_directory(m_dir + "/zentoba-launcher.lock");
    SingleInstanceLock launcher("zentoba-launcher");
    EXPECT_FALSE(launcher.Acquire(&failure));
    EXPECT_EQ(failure, m_dir + "/zentoba-launcher.lock: Is a directory");
}

// Without a runtime folder the presence lives in the user's cache folder, never in /tmp where
// another user could make the folder first.
class PresenceFallbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only variables that were set are saved, so the ones that were absent before stay absent
        // after the test.
        for (const char* name : {"ZENTOBA_RUNTIME_DIR", "XDG_RUNTIME_DIR", "HOME"})
            if (const char* value = std::getenv(name)) m_saved.emplace_back(name, value);
        unsetenv("ZENTOBA_RUNTIME_DIR");
        // With both runtime variables unset, the folder has to come from HOME.
        unsetenv("XDG_RUNTIME_DIR");
        char pattern[] = "/tmp/zentoba-home-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_root = pattern;
    }
    void TearDown() override {
        for (const char* name : {"ZENTOBA_RUNTIME_DIR", "XDG_RUNTIME_DIR", "HOME"}) unsetenv(name);
        for (const auto& [name, value] : m_saved) setenv(name.c_str(), value.c_str(), 1);
        std::filesystem::remove_all(m_root);
    }
    void SetHome(const std::string& home) {
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
    }
    // lstat reports a link's own mode rather than its target's; a path that cannot be read gives
    // 0.
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }

    std::string m_root;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(PresenceFallbackTest, TheUsersCacheFolderStandsInForTheRuntimeFolder) {
    const std::string home = m_root + "/home";
    SetHome(home);
    const std::string folder = GetPresenceFolder();
    EXPECT_EQ(folder, home + "/.cache/zentoba");
    EXPECT_NE(folder, "/tmp/zentoba-" + std::to_string(::getuid()));
    // The missing .cache folder on the way was made with mode 0700.
    EXPECT_EQ(Mode(home + "/.cache"), 0700u) << "a missing cache folder is made private";
    EXPECT_EQ(Mode(folder), 0700u);

    // Both programs and the single-instance lock find each other there.
    PresenceServer plus("Zentoba Plus", [](const PresenceMessage& m) {
        return static_cast<std::int64_t>(m.wParam);
    });
    ASSERT_TRUE(plus.Listening());
    // The space in the title becomes an underscore in the socket's file name.
    EXPECT_TRUE(std::filesystem::exists(folder + "/Zentoba_Plus.sock"));
    std::int64_t result = 0;
    ASSERT_TRUE(SendPresenceMessage("Zentoba Plus", {0x8000 + 200, 7, 0}, &result));
    EXPECT_EQ(result, 7);
    SingleInstanceLock lock("zentoba-plus");
    ASSERT_TRUE(lock.Acquire());
    EXPECT_TRUE(std::filesystem::exists(folder + "/zentoba-plus.lock"));
    EXPECT_TRUE(SingleInstanceLock::IsHeldElsewhere("zentoba-plus"));

    // A folder left open to others is tightened; one of another kind is refused.
    ::chmod(folder.c_str(), 0755);
    // Asking for the folder again brings a mode of 0755 back down to 0700.
    EXPECT_EQ(GetPresenceFolder(), folder);
    EXPECT_EQ(Mode(folder), 0700u);
}

TEST_F(PresenceFallbackTest, AFolderThatIsNoFolderOfOursIsRefusedNeverReplacedByTmp) {
    // A link in place of the folder, and a file.
    const std::string linked = m_root + "/linked";
    SetHome(linked);
    std::filesystem::create_directories(linked + "/.cache");
    std::filesystem::create_directories(m_root + "/elsewhere");
    // A link to a real folder in the place of .cache/zentoba is refused; the code does not follow
    // it.
    std::filesystem::create_directory_symlink(m_root + "/elsewhere", linked + "/.cache/zentoba");
    EXPECT_EQ(GetPresenceFolder(), "");
    // With no folder, the lock cannot be acquired either.
    EXPECT_FALSE(SingleInstanceLock("zentoba-plus").Acquire());

    const std::string filed = m_root + "/filed";
    SetHome(filed);
    std::filesystem::create_directories(filed + "/.cache");
    std::ofstream(filed + "/.cache/zentoba") << "x";
    EXPECT_EQ(GetPresenceFolder(), "");
    PresenceServer plus("Zentoba Plus", nullptr);
    // A regular file in the folder's place also stops the server from listening.
    EXPECT_FALSE(plus.Listening());
}

TEST_F(PresenceFallbackTest, ASocketPathLongerThanAnAddressIsStillReached) {
    // 108 bytes hold an address with its terminator; this home alone is longer.
    const std::string home = m_root + "/" + std::string(60, 'h') + "/" + std::string(60, 'o');
    SetHome(home);
    const std::string folder = GetPresenceFolder();
    ASSERT_EQ(folder, home + "/.cache/zentoba");
    ASSERT_GT((folder + "/Zentoba_Launcher.sock").size(), 108u);

    std::atomic<int> got{0};
    PresenceServer launcher("Zentoba Launcher", [&](const PresenceMessage& m) {
        got = static_cast<int>(m.message);
        return std::int64_t{1};
    });
    // The server still listens when its socket path is longer than an address can hold.
    ASSERT_TRUE(launcher.Listening());
    EXPECT_TRUE(std::filesystem::exists(folder + "/Zentoba_Launcher.sock"));
    EXPECT_TRUE(FindPresenceWindow("Zentoba Launcher"));
    std::int64_t result = 0;
    // The message reaches the long path too; the handler answers 1 and records WM_CLOSE.
    ASSERT_TRUE(SendPresenceMessage("Zentoba Launcher", {WM_CLOSE, 0, 0}, &result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(got.load(), static_cast<int>(WM_CLOSE));
    PresenceServer second("Zentoba Launcher", nullptr);  // the title is taken
    EXPECT_FALSE(second.Listening());
}

}  // namespace

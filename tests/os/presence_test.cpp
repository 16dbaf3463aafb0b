#include "os/presence.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "os/single_instance.h"

namespace {

// Each test gets a runtime folder of its own, so a real running program is never touched.
class PresenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zentoba-rt-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_dir = std::string(pattern) + "/rt";
        setenv("ZENTOBA_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZENTOBA_RUNTIME_DIR");
        std::filesystem::remove_all(std::filesystem::path(m_dir).parent_path());
    }
    std::string m_dir;
};

TEST_F(PresenceTest, WindowIsFoundAndAnswersMessages) {
    EXPECT_FALSE(FindPresenceWindow("Zentoba Plus"));
    std::atomic<int> got{0};
    {
        PresenceServer plus("Zentoba Plus", [&](const PresenceMessage& m) -> std::int64_t {
            got = static_cast<int>(m.message);
            return m.message == WM_CLOSE ? 0 : static_cast<std::int64_t>(m.wParam) + m.lParam;
        });
        ASSERT_TRUE(plus.Listening());
        struct stat st {};
        ASSERT_EQ(::stat(m_dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        EXPECT_TRUE(FindPresenceWindow("Zentoba Plus"));
        EXPECT_FALSE(FindPresenceWindow("Zentoba Launcher"));
        std::int64_t result = -1;
        ASSERT_TRUE(SendPresenceMessage("Zentoba Plus", {0x8000 + 200, 40, 2}, &result));
        EXPECT_EQ(result, 42);
        ASSERT_TRUE(SendPresenceMessage("Zentoba Plus", {WM_CLOSE, 0, 0}, &result));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(got.load(), static_cast<int>(WM_CLOSE));

        PresenceServer second("Zentoba Plus", nullptr);  // the title is taken
        EXPECT_FALSE(second.Listening());
    }
    EXPECT_FALSE(FindPresenceWindow("Zentoba Plus"));
    EXPECT_FALSE(PostPresenceMessage("Zentoba Plus", {WM_CLOSE, 0, 0}));
}

TEST_F(PresenceTest, SingleInstanceLockIsHeldUntilReleased) {
    EXPECT_FALSE(SingleInstanceLock::IsHeldElsewhere("zentoba-plus"));
    {
        SingleInstanceLock first("zentoba-plus");
        ASSERT_TRUE(first.Acquire());
        EXPECT_TRUE(SingleInstanceLock::IsHeldElsewhere("zentoba-plus"));
        SingleInstanceLock second("zentoba-plus");
        EXPECT_FALSE(second.Acquire());
        EXPECT_FALSE(SingleInstanceLock::IsHeldElsewhere("zentoba-launcher"));
    }
    EXPECT_FALSE(SingleInstanceLock::IsHeldElsewhere("zentoba-plus"));  // the probe left nothing
}

}  // namespace

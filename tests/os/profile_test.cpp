#include "os/profile.h"

#include <gtest/gtest.h>

#include "support/temp_program_folder.h"

namespace {

class ProfileTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    std::string path = folder.File("test.ini");
};

TEST_F(ProfileTest, ReadsLikeThePrivateProfileFunctions) {
    TempProgramFolder::WriteFile(path,
                                 "[INFO]\r\nversion = v1.57 \r\n[Setting]\r\nUseVorlan020=\"2\"\r\n"
                                 "Name=  padded  \r\n[empty]\r\n");
    struct Case {
        const char *section, *key, *def, *expected;
        size_t buffer;
    } cases[] = {
        {"INFO", "version", "", "v1.57", 0},
        {"info", "VERSION", "", "v1.57", 0},      // names without regard to case
        {"Setting", "UseVorlan020", "", "2", 0},  // one pair of quotes removed
        {"Setting", "Name", "", "padded", 0},
        {"Setting", "missing", "dflt", "dflt", 0},
        {"nosuch", "version", "dflt", "dflt", 0},
        {"INFO", "version", "", "v1.5", 5},  // cut to the buffer, terminator counted
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.def, path, c.buffer), c.expected)
            << c.section << "/" << c.key;
    EXPECT_EQ(GetPrivateProfileString("INFO", "version", "none", folder.File("missing.ini")), "none");
    EXPECT_EQ(GetPrivateProfileInt("Setting", "UseVorlan020", 7, path), 2);
    EXPECT_EQ(GetPrivateProfileInt("Setting", "Name", 7, path), 7);
}

TEST_F(ProfileTest, WritesKeepOtherLinesAndCreateWhatIsMissing) {
    ASSERT_TRUE(WritePrivateProfileString("INFO", "version", "v1.55", path));  // new file
    ASSERT_TRUE(WritePrivateProfileString("Other", "a", "1", path));
    ASSERT_TRUE(WritePrivateProfileString("INFO", "extra", "x", path));   // into the first section
    ASSERT_TRUE(WritePrivateProfileString("info", "Version", "v1.57", path));  // replaced in place
    EXPECT_EQ(TempProgramFolder::ReadFile(path),
              "[INFO]\r\nVersion=v1.57\r\nextra=x\r\n[Other]\r\na=1\r\n");
    EXPECT_EQ(GetPrivateProfileString("INFO", "version", "", path), "v1.57");
}

}  // namespace

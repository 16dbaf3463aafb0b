#include "os/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>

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
    EXPECT_EQ(GetPrivateProfileString("INFO", "version", "none", folder.File("missing.ini")),
              "none");
    EXPECT_EQ(GetPrivateProfileInt("Setting", "UseVorlan020", 7, path), 2);
    EXPECT_EQ(GetPrivateProfileInt("Setting", "Name", 7, path), 7);
}

// Values read once give what each read of the file gives: names without regard to case, quotes
// and blanks, the first of a key given twice, a section in two blocks, a key before any section.
TEST_F(ProfileTest, ValuesReadOnceReadAsTheFileDoes) {
    TempProgramFolder::WriteFile(
        path,
        "stray=0\r\n[INFO]\r\nversion = v1.57 \r\n[Setting]\r\nUseVorlan020=\"2\"\r\n"
        "Name=  padded  \r\nname=second\r\nquoted='a b'\r\n[info]\r\nlater=1\r\n"
        "version=v2\r\n[ spaced ]\r\nkey=value=with=equals\r\n; note=no\r\n[empty]\r\n");
    const ProfileValues values = ReadProfileValues(path);
    EXPECT_TRUE(values.read);
    const char* asked[][2] = {
        {"INFO", "version"},   {"info", "VERSION"},   {"Setting", "UseVorlan020"},
        {"Setting", "name"},   {"setting", "quoted"}, {"INFO", "later"},
        {"spaced", "key"},     {"", "stray"},         {"Setting", "missing"},
        {"nosuch", "version"}, {"empty", "x"},        {"spaced", "; note"}};
    for (const auto& [section, key] : asked)
        EXPECT_EQ(GetProfileString(values, section, key, "dflt"),
                  GetPrivateProfileString(section, key, "dflt", path))
            << section << "/" << key;
    EXPECT_EQ(GetProfileString(values, "Setting", "Name"), "padded");

    const ProfileValues missing = ReadProfileValues(folder.File("missing.ini"));
    EXPECT_FALSE(missing.read);
    EXPECT_EQ(GetProfileString(missing, "INFO", "version", "none"), "none");
    EXPECT_EQ(missing.inode, 0u);
}

TEST_F(ProfileTest, WritesKeepOtherLinesAndCreateWhatIsMissing) {
    ASSERT_TRUE(WritePrivateProfileString("INFO", "version", "v1.55", path));  // new file
    ASSERT_TRUE(WritePrivateProfileString("Other", "a", "1", path));
    ASSERT_TRUE(WritePrivateProfileString("INFO", "extra", "x", path));  // into the first section
    ASSERT_TRUE(WritePrivateProfileString("info", "Version", "v1.57", path));  // replaced in place
    EXPECT_EQ(TempProgramFolder::ReadFile(path),
              "[INFO]\r\nVersion=v1.57\r\nextra=x\r\n[Other]\r\na=1\r\n");
    EXPECT_EQ(GetPrivateProfileString("INFO", "version", "", path), "v1.57");
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(ProfileTest, AWrittenFileHasItsIntendedModeWhateverTheUmask) {
    const mode_t previous = ::umask(077);
    ASSERT_TRUE(WritePrivateProfileString("INFO", "version", "v1.57", path));
    EXPECT_EQ(Mode(path), 0644u) << "a new file";
    const std::string secret = folder.File("secret.ini");
    ASSERT_TRUE(WritePrivateProfileString("keys", "k", "v", secret, 0600));
    EXPECT_EQ(Mode(secret), 0600u);
    ::umask(022);
    ASSERT_TRUE(WritePrivateProfileString("keys", "k", "w", secret));
    EXPECT_EQ(Mode(secret), 0600u) << "an existing file keeps its mode";
    ::umask(previous);
}

TEST_F(ProfileTest, AStaleFileBesideIsRemovedNeverWrittenThrough) {
    // Left by a write that died, or put there by someone: a link to another file, and a file
    // of someone else's mode.
    const std::string victim = folder.File("victim.txt");
    TempProgramFolder::WriteFile(victim, "untouched");
    ASSERT_TRUE(WritePrivateProfileString("INFO", "version", "v1.55", path, 0600));
    std::filesystem::create_symlink(victim, path + ".tmp");
    ASSERT_TRUE(WritePrivateProfileString("INFO", "version", "v1.57", path));
    EXPECT_EQ(TempProgramFolder::ReadFile(victim), "untouched");
    EXPECT_EQ(GetPrivateProfileString("INFO", "version", "", path), "v1.57");
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".tmp")));

    TempProgramFolder::WriteFile(path + ".tmp", "[INFO]\r\nversion=planted\r\n");
    ::chmod((path + ".tmp").c_str(), 0666);
    ASSERT_TRUE(WritePrivateProfileString("INFO", "extra", "1", path));
    EXPECT_EQ(TempProgramFolder::ReadFile(path), "[INFO]\r\nversion=v1.57\r\nextra=1\r\n");
    EXPECT_EQ(Mode(path), 0600u);
}

TEST_F(ProfileTest, AFileIsReadOnlyAsItselfNeverThroughALink) {
    const std::string real = folder.File("real.ini");
    TempProgramFolder::WriteFile(real, "[INFO]\r\nversion=v1.57\r\n");
    std::filesystem::create_symlink(real, path);
    EXPECT_EQ(GetPrivateProfileString("INFO", "version", "none", path), "none");
    // A write puts a file of its own in the link's place; the file it pointed at stays.
    ASSERT_TRUE(WritePrivateProfileString("INFO", "version", "v1.58", path));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(TempProgramFolder::ReadFile(real), "[INFO]\r\nversion=v1.57\r\n");
    EXPECT_EQ(GetPrivateProfileString("INFO", "version", "", path), "v1.58");
}

// What is no file (a FIFO nobody writes, a folder) or a file past the bound at a profile's
// path reads as no file, at once and without reading it: every value its default. A file past
// the bound is never written over (its keys would be lost); a FIFO is replaced as a link is.
TEST_F(ProfileTest, WhatIsNoFileOrPastTheBoundReadsAsNoneAndKeepsItsBytes) {
    const std::uint64_t huge = std::uint64_t{3} << 30;
    const struct {
        const char* name;
        std::function<void()> plant;
        bool written;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, true},
        {"a folder", [&] { std::filesystem::create_directories(path + "/in"); }, false},
        {"3 GiB (sparse)",
         [&] {
             TempProgramFolder::WriteFile(path, "[INFO]\r\nversion=v1.57\r\n");
             std::filesystem::resize_file(path, huge);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        ASSERT_NO_FATAL_FAILURE(c.plant());
        EXPECT_EQ(GetPrivateProfileString("INFO", "version", "none", path), "none");
        EXPECT_EQ(GetPrivateProfileInt("INFO", "count", 7, path), 7);
        const ProfileValues values = ReadProfileValues(path);
        EXPECT_FALSE(values.read);
        EXPECT_TRUE(values.values.empty());
        EXPECT_EQ(WritePrivateProfileString("INFO", "version", "v1.58", path), c.written);
        if (c.written) {
            EXPECT_EQ(GetPrivateProfileString("INFO", "version", "", path), "v1.58");
        }
    }
    EXPECT_EQ(std::filesystem::file_size(path), huge);
}

}  // namespace

/*
 * Checks that the program directory is the running executable's folder, read through
 * /proc/self/exe, unless ZENTOBA_HOME names another, and that an override loses a trailing slash
 * unless it is the root alone.
 */
#include "os/program_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

TEST(ProgramDirectory, IsTheExecutablesFolderUnlessOverridden) {
    std::string saved = std::getenv("ZENTOBA_HOME") ? std::getenv("ZENTOBA_HOME") : "";
    unsetenv("ZENTOBA_HOME");
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string expected(exe, static_cast<size_t>(n));
    // Erasing from the last slash drops the file name, so /opt/app/bin/prog gives /opt/app/bin.
    expected.erase(expected.rfind('/'));
    EXPECT_EQ(GetProgramDirectory(), expected);

    setenv("ZENTOBA_HOME", "/tmp/somewhere/", 1);
    EXPECT_EQ(GetProgramDirectory(), "/tmp/somewhere");  // no trailing separator
    setenv("ZENTOBA_HOME", "/", 1);
    EXPECT_EQ(GetProgramDirectory(), "/");  // a root keeps its separator
    if (saved.empty())
        unsetenv("ZENTOBA_HOME");
    else
        setenv("ZENTOBA_HOME", saved.c_str(), 1);
}

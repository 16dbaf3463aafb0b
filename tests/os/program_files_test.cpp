/*
 * Checks how update names map onto local files, which files an update may replace or run, and how
 * a candidate file is judged to be a program of this machine. The two program names ending in .exe
 * map to lowercase hyphenated executables in any letter case, setup.exe only loses its capitals,
 * and any other name stays as given. IsNativeExecutable is driven by copies of the test binary
 * with one byte changed, and each refusal must come with the reason listed for it.
 */
#include "os/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_program_folder.h"

namespace fs = std::filesystem;

TEST(ProgramFiles, ThePlatformsProgramNamesStandForTheExecutables) {
    struct Case {
        const char* updateName;
        const char* file;
    };
    // Zentoba Plus.exe_ and Zentoba Plus stay unchanged: only an exact .exe ending in any case, or
    // a name already hyphenated, is mapped.
    for (const Case& c :
         {Case{"Zentoba Plus.exe", "zentoba-plus"}, Case{"zentoba plus.EXE", "zentoba-plus"},
          Case{"Zentoba Launcher.exe", "zentoba-launcher"},
          Case{"ZENTOBA LAUNCHER.EXE", "zentoba-launcher"}, Case{"zentoba-plus", "zentoba-plus"},
          Case{"Zentoba-Launcher", "zentoba-launcher"},
          Case{"Zentoba Plus.exe_", "Zentoba Plus.exe_"}, Case{"Zentoba Plus", "Zentoba Plus"},
          Case{"setup.exe", "setup.exe"}, Case{"Setup.EXE", "setup.exe"},
          Case{"libcore.so", "libcore.so"}}) {
        SCOPED_TRACE(c.updateName);
        EXPECT_EQ(LocalUpdateFileName(c.updateName), c.file);
    }
    EXPECT_TRUE(IsProgramExecutable("zentoba-plus"));
    EXPECT_TRUE(IsProgramExecutable("zentoba-launcher"));
    // IsProgramExecutable compares exact local names, so a platform name, a suffixed name or a
    // mixed-case hyphenated name is refused.
    for (const char* file : {"Zentoba Plus.exe", "zentoba-plus_", "setup.exe", "Zentoba-Plus"})
        EXPECT_FALSE(IsProgramExecutable(file)) << file;
}

TEST(ProgramFiles, AnUpdateReplacesOnlyWhatTheInstallationIsMadeOf) {
    // The programs and the installer, with no versions row at all; in any letter case.
    for (const char* name :
         {"Zentoba Plus.exe", "ZENTOBA LAUNCHER.EXE", "zentoba-plus", "setup.exe", "SETUP.EXE"})
        EXPECT_TRUE(IsListedUpdateName(name, {})) << name;
    // A file of a versions row.
    const std::vector<std::string> rows = {"Menu.dat"};
    for (const char* name : {"Menu.dat", "menu.DAT"}) {
        EXPECT_TRUE(IsListedUpdateName(name, rows)) << name;
        EXPECT_FALSE(IsListedUpdateName(name, {})) << name;
    }
    // A name must equal a listed one apart from case; an extra suffix, a program name without .exe
    // or an empty name is refused.
    for (const char* name : {"libcore.so", "setup.exe_", "Menu.dat.bak", "Zentoba Plus", ""})
        EXPECT_FALSE(IsListedUpdateName(name, rows)) << name;

    for (const char* file : {"zentoba-plus", "zentoba-launcher", "setup.exe"})
        EXPECT_TRUE(IsRunnableUpdateFile(file)) << file;
    // SETUP.EXE counts as listed above but not as runnable here, so the runnable check compares
    // exact lowercase names.
    for (const char* file : {"Menu.dat", "libcore.so", "SETUP.EXE", "Zentoba Plus.exe"})
        EXPECT_FALSE(IsRunnableUpdateFile(file)) << file;
}

TEST(ProgramFiles, OnlyAProgramOfThisMachineCountsAsOne) {
    TempProgramFolder folder;
    const std::string program = TempProgramFolder::ReadFile(ZENTOBA_TEST_PROGRAM);
    ASSERT_GT(program.size(), 64u);
    // Returns a copy of the test program with one byte replaced, leaving the original intact for
    // the next case.
    auto changed = [&](std::size_t at, char value) {
        std::string bytes = program;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool native;
        std::string why;
    };
    // In the ELF header, byte 4 is the class, byte 5 the byte order, bytes 16 and 18 the file type
    // and machine; value 4 at byte 16 is a core dump.
    const Case cases[] = {
        {"the program", program, true, ""},
        {"another machine", changed(18, static_cast<char>(program[18] ^ 0x7F)), false,
         "an ELF file of another machine"},
        {"another word size", changed(4, program[4] == 1 ? 2 : 1), false,
         "an ELF file of another machine"},
        {"another byte order", changed(5, program[5] == 1 ? 2 : 1), false,
         "an ELF file of another machine"},
        {"a core dump", changed(16, 4), false, "an ELF file that is no program"},
        {"no ELF mark", changed(1, 'X'), false, "not an ELF file"},
        {"a script", "#!/bin/sh\necho started > \"$0-ran\"\n", false, "not an ELF file"},
        {"nineteen bytes of the program", program.substr(0, 19), false,
         "shorter than an ELF header"},
        {"an empty file", "", false, "shorter than an ELF header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("candidate");
        TempProgramFolder::WriteFile(path, c.bytes);
        // why starts as a marker, so an accepted file can be shown to leave the reason untouched.
        std::string why = "untouched";
        EXPECT_EQ(IsNativeExecutable(path, &why), c.native);
        EXPECT_EQ(why, c.native ? "untouched" : c.why);
    }

    // A link is not followed, even to a program; a missing file is none.
    const std::string real = folder.File("real");
    TempProgramFolder::WriteFile(real, program);
    fs::create_symlink(real, folder.File("link"));
    std::string why;
    EXPECT_TRUE(IsNativeExecutable(real));
    // The link points at the bytes accepted just above, so its refusal can only come from the link
    // not being followed.
    EXPECT_FALSE(IsNativeExecutable(folder.File("link"), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(IsNativeExecutable(folder.File("missing"), &why));
    EXPECT_FALSE(why.empty());
}

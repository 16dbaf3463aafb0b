#include "os/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

std::string Content(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

mode_t Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A file put in place whole: the new text or the old one, never a mix; the owner's alone.
TEST(PrivateFilesTest, AReplacedFileIsTheNewTextWholeOrTheOldOne) {
    TempProgramFolder folder;
    const std::string path = folder.File("user/journal");
    fs::create_directories(folder.File("user"));
    std::string reason;
    ASSERT_TRUE(ReplacePrivateFile(path, "first\n", &reason)) << reason;
    EXPECT_EQ(Content(path), "first\n");
    EXPECT_EQ(Mode(path), 0600u);

    // A "<path>.new" left readable by an earlier run does not make the file so.
    {
        std::ofstream stale(path + ".new");
        stale << "stale and longer than the text";
    }
    fs::permissions(path + ".new", fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(ReplacePrivateFile(path, "second", &reason)) << reason;
    EXPECT_EQ(Content(path), "second");
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_FALSE(fs::exists(path + ".new"));

    // The new file cannot be put in place (a folder stands where the file goes): the old text
    // stays, and nothing is left beside it.
    const std::string blocked = folder.File("user/blocked");
    fs::create_directories(blocked + "/inside");
    EXPECT_FALSE(ReplacePrivateFile(blocked, "third", &reason));
    EXPECT_EQ(reason.rfind(blocked + ": ", 0), 0u) << reason;
    EXPECT_FALSE(fs::exists(blocked + ".new"));
    EXPECT_TRUE(fs::is_directory(blocked + "/inside"));

    EXPECT_FALSE(ReplacePrivateFile(folder.File("nowhere/journal"), "x", &reason));
    EXPECT_NE(reason.find("nowhere/journal.new: No such file or directory"), std::string::npos)
        << reason;
}

// A hard link planted under "<path>.new" (to a file of the owner's that the link's maker wants
// written over): the link is removed and the new text goes into a file of its own; the linked
// file keeps its bytes and its mode. Earlier versions opened the name with O_TRUNC and wrote
// the journal into the linked file.
TEST(PrivateFilesTest, ALinkPlantedUnderTheNewNameIsNeverWrittenThrough) {
    TempProgramFolder folder;
    fs::create_directories(folder.File("user"));
    const std::string path = folder.File("user/journal");
    const std::string target = folder.File("target");
    {
        std::ofstream file(target, std::ios::binary);
        file << "the owner's own file";
    }
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    fs::create_hard_link(target, path + ".new");

    std::string reason;
    ASSERT_TRUE(ReplacePrivateFile(path, "journal text", &reason)) << reason;
    EXPECT_EQ(Content(path), "journal text");
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Content(target), "the owner's own file");
    EXPECT_EQ(Mode(target), 0644u);
    EXPECT_EQ(fs::hard_link_count(target), 1u);
    EXPECT_FALSE(fs::exists(path + ".new"));
}

// What stands where a file is written in place: only a regular file of one name is written
// (from its first byte, nothing cut); a missing one is made, 0600. A file with a second name is
// moved aside by its name, its bytes, mode and other name as they were, and made anew; anything
// else is refused at once, named, untouched.
TEST(PrivateFilesTest, AFileWrittenInPlaceIsARegularFileOfOneName) {
    TempProgramFolder folder;
    const std::string path = folder.File("info");
    const std::string outside = folder.Path() + "-outside";
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool written;
        std::string after;  // the file's bytes afterwards (written) or the reason's end
        bool movedAside;
    };
    const Case cases[] = {
        {"nothing", [] {}, true, "new", false},
        {"a longer file", [&] { TempProgramFolder::WriteFile(path, "older and longer"); }, true,
         "newer and longer", false},
        {"a hard link to an outside file", [&] { fs::create_hard_link(outside, path); }, true,
         "new", true},
        {"a link to an outside file", [&] { fs::create_symlink(outside, path); }, false, ": a link",
         false},
        {"a FIFO", [&] { ::mkfifo(path.c_str(), 0600); }, false, ": a FIFO", false},
        {"a folder", [&] { fs::create_directory(path); }, false, ": a folder", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder::WriteFile(outside, "the owner's own file");
        fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read);
        c.plant();
        std::string reason, aside;
        EXPECT_EQ(WritePrivateFileFromStart(path, "new", "20261212-103000", &reason, &aside),
                  c.written)
            << reason;
        if (c.written) {
            EXPECT_EQ(Content(path), c.after);
            EXPECT_EQ(fs::hard_link_count(path), 1u);
        } else {
            EXPECT_EQ(reason, path + c.after);
        }
        EXPECT_EQ(Content(outside), "the owner's own file");
        EXPECT_EQ(Mode(outside), 0644u);
        if (c.movedAside) {
            EXPECT_EQ(aside, path + ".linked-20261212-103000");
            EXPECT_TRUE(fs::equivalent(aside, outside));
            fs::remove(aside);
        } else {
            EXPECT_EQ(aside, "");
            EXPECT_EQ(fs::hard_link_count(outside), 1u);
        }
        fs::remove(path);
    }
    fs::remove(outside);
}

// A copy or folder that cannot be made names where it stopped and what stood in the way, for the
// box to say it in staff's words: what the opener found there, or the system's error.
TEST(PrivateFilesTest, AFailedCopyOrFolderNamesWhereItStoppedAndWhatStoodThere) {
    TempProgramFolder folder;
    const std::string source = folder.File("source.mdb"), target = folder.File("target.mdb");
    TempProgramFolder::WriteFile(source, "SQLite format 3");
    const struct {
        const char* name;
        std::function<void()> put;
        std::string from, to, at;
        FolderFile::Kind kind;
        Stands stands;
        int error;
    } cases[] = {
        {"a FIFO at the source", [&] { ASSERT_EQ(::mkfifo((source + ".fifo").c_str(), 0600), 0); },
         source + ".fifo", target, source + ".fifo", FolderFile::NotAFile, Stands::Fifo, 0},
        {"no source", [] {}, folder.File("missing.mdb"), target, folder.File("missing.mdb"),
         FolderFile::Missing, Stands::Nothing, 0},
        {"a folder at the target", [&] { fs::create_directory(target + ".dir"); }, source,
         target + ".dir", target + ".dir", FolderFile::NotAFile, Stands::Folder, 0},
        {"the target's folder missing", [] {}, source, folder.File("none/target.mdb"),
         folder.File("none/target.mdb"), FolderFile::Missing, Stands::Nothing, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.put();
        std::string reason;
        FileFailure failure;
        EXPECT_FALSE(CopyToPrivateFile(c.from, c.to, &reason, &failure));
        EXPECT_EQ(failure.path, c.at);
        EXPECT_EQ(failure.found.kind, c.kind);
        EXPECT_EQ(failure.found.stands, c.stands);
        EXPECT_EQ(failure.error, c.error);
        EXPECT_NE(reason.find(c.at), std::string::npos) << reason;
    }

    // A folder's place: a link and a file are what stands there; a missing parent the error.
    fs::create_symlink(folder.Path(), folder.File("linked"));
    FileFailure failure;
    EXPECT_FALSE(MakePrivateFolder(folder.File("linked"), nullptr, &failure));
    EXPECT_EQ(failure.found.stands, Stands::Link);
    EXPECT_EQ(failure.error, 0);
    EXPECT_FALSE(MakePrivateFolder(source, nullptr, &failure));
    EXPECT_EQ(failure.found.kind, FolderFile::Missing);
    EXPECT_EQ(failure.error, ENOTDIR);
    EXPECT_FALSE(MakePrivateFolder(folder.File("none/folder"), nullptr, &failure));
    EXPECT_EQ(failure.path, folder.File("none/folder"));
    EXPECT_EQ(failure.error, ENOENT);
}

}  // namespace

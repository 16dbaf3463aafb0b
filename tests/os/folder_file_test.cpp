#include "os/folder_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

// The names of the folder's entries opened since the last call, as the kernel reports each
// open (IN_OPEN): that nothing was opened is read here, not guessed from a wait.
class OpensWatch {
  public:
    explicit OpensWatch(const std::string& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0) ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN);
    }
    ~OpensWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpensWatch(const OpensWatch&) = delete;
    OpensWatch& operator=(const OpensWatch&) = delete;

    bool Watching() const { return m_fd >= 0; }
    std::vector<std::string> Opened() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) names.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return names;
    }

  private:
    int m_fd;
};

// A socket bound at the path, as a program listening there leaves it.
void PlantSocket(const std::string& at) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(at.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, at.c_str(), at.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

class FolderFileTest : public ::testing::Test {
  protected:
    void TearDown() override { SetFolderFileOpenProbe({}); }
    std::string File(const std::string& name) const { return folder.File("files/" + name); }
    void SetUp() override { fs::create_directories(folder.File("files")); }

    TempProgramFolder folder;
};

// Whatever may stand at a file's path: only a regular file is opened and read; nothing else is
// ever opened (the kernel's own record of the opens says so) nor waited for, and a file past its
// bound is not read.
TEST_F(FolderFileTest, OnlyARegularFileWithinItsBoundIsOpenedAndRead) {
    constexpr std::uint64_t kBound = 64;
    const std::string text = "[hosts]\nplatform_web=web.zentoba.example\n";
    struct Case {
        const char* name;
        std::function<void(const std::string& at)> plant;
        Links links;
        FolderFile::Kind kind;
        Stands stands;
        std::string what;
        bool opened;  // what the kernel reports opened at the path
    };
    const std::string target = File("target");
    TempProgramFolder::WriteFile(target, text);
    const Case cases[] = {
        {"a regular file", [&](const std::string& at) { TempProgramFolder::WriteFile(at, text); },
         Links::Refused, FolderFile::Read, Stands::File, "", true},
        {"a hard link to a regular file",
         [&](const std::string& at) { fs::create_hard_link(target, at); }, Links::Refused,
         FolderFile::Read, Stands::File, "", true},
        {"a file of the bound itself",
         [&](const std::string& at) { TempProgramFolder::WriteFile(at, std::string(kBound, 'x')); },
         Links::Refused, FolderFile::Read, Stands::File, "", true},
        {"a FIFO nobody writes", [](const std::string& at) { ::mkfifo(at.c_str(), 0600); },
         Links::Refused, FolderFile::NotAFile, Stands::Fifo, "a FIFO", false},
        {"a link to a regular file", [&](const std::string& at) { fs::create_symlink(target, at); },
         Links::Refused, FolderFile::NotAFile, Stands::Link, "a link", false},
        {"a link to a regular file, links followed",
         [&](const std::string& at) { fs::create_symlink(target, at); }, Links::Followed,
         FolderFile::Read, Stands::File, "", true},
        {"a link to a FIFO, links followed",
         [&](const std::string& at) {
             ::mkfifo(File("fifo").c_str(), 0600);
             fs::create_symlink(File("fifo"), at);
         },
         Links::Followed, FolderFile::NotAFile, Stands::Fifo, "a FIFO", false},
        {"a folder", [](const std::string& at) { fs::create_directories(at + "/in"); },
         Links::Refused, FolderFile::NotAFile, Stands::Folder, "a folder", false},
        {"a socket", PlantSocket, Links::Refused, FolderFile::NotAFile, Stands::Socket, "a socket",
         false},
        {"a link to the device /dev/zero, links followed",
         [](const std::string& at) { fs::create_symlink("/dev/zero", at); }, Links::Followed,
         FolderFile::NotAFile, Stands::Device, "a device", false},
        {"one byte over the bound",
         [&](const std::string& at) {
             TempProgramFolder::WriteFile(at, std::string(kBound + 1, 'x'));
         },
         Links::Refused, FolderFile::TooLarge, Stands::File, "65 bytes, over the bound of 64",
         false},
        {"3 GiB over the bound (sparse)",
         [](const std::string& at) {
             TempProgramFolder::WriteFile(at, "");
             fs::resize_file(at, std::uint64_t{3} << 30);
         },
         Links::Refused, FolderFile::TooLarge, Stands::File,
         "3221225472 bytes, over the bound of 64", false},
        {"nothing", [](const std::string&) {}, Links::Refused, FolderFile::Missing, Stands::Nothing,
         "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "file" + std::to_string(++n);
        const std::string at = File(name);
        ASSERT_NO_FATAL_FAILURE(c.plant(at));
        OpensWatch opens(folder.File("files"));
        ASSERT_TRUE(opens.Watching());
        const FolderFile file = ReadFolderFile(at, kBound, c.links);
        EXPECT_EQ(file.kind, c.kind);
        EXPECT_EQ(file.stands, c.stands);
        EXPECT_EQ(file.What(), c.what);
        if (c.kind == FolderFile::Read) {
            EXPECT_EQ(file.text, TempProgramFolder::ReadFile(at));
            EXPECT_EQ(file.size, file.text.size());
        } else {
            EXPECT_EQ(file.text, "");
        }
        const std::vector<std::string> opened = opens.Opened();
        const bool atPath = std::find(opened.begin(), opened.end(), name) != opened.end() ||
                            std::find(opened.begin(), opened.end(), "target") != opened.end() ||
                            std::find(opened.begin(), opened.end(), "fifo") != opened.end();
        EXPECT_EQ(atPath, c.opened) << ::testing::PrintToString(opened);
    }
    // A folder on the way that is missing is as missing as the file; the system's reason for
    // each refusal as a plain open would have given it.
    EXPECT_EQ(ReadFolderFile(File("nowhere/file"), kBound).kind, FolderFile::Missing);
    EXPECT_EQ(ReadFolderFile(File("file5"), kBound).Reason(), "Too many levels of symbolic links");
    EXPECT_EQ(ReadFolderFile(File("nowhere"), kBound).Reason(), "No such file or directory");
    EXPECT_EQ(ReadFolderFile(File("file4"), kBound).Reason(), "a FIFO");
    EXPECT_EQ(ReadFolderFile(File("file8"), kBound).Reason(), "Is a directory");
}

// What the look tells of a regular file besides its kind: how many names it has (a hard link
// adds one); an opened file's head and tail read where they stand, whatever its size; and the
// file a link leads to, where a linked database keeps SQLite's files.
TEST_F(FolderFileTest, ANamesCountAPartOfTheFileAndWhereALinkLeadsAreTold) {
    const std::string file = File("journal");
    TempProgramFolder::WriteFile(file, "head-and-tail");
    EXPECT_EQ(LookAtFolderFile(file, Links::Refused).names, 1u);
    fs::create_hard_link(file, File("second name"));
    EXPECT_EQ(LookAtFolderFile(file, Links::Refused).names, 2u);
    EXPECT_EQ(OpenFolderFile(file, kNoFileBound).File().names, 2u);

    const std::string huge = File("sparse");
    TempProgramFolder::WriteFile(huge, "H");
    fs::resize_file(huge, std::uint64_t{3} << 30);
    const OpenedFolderFile opened = OpenFolderFile(huge, kNoFileBound);
    ASSERT_TRUE(opened.IsOpen());
    std::string part;
    EXPECT_TRUE(opened.ReadAt(0, 2, part));
    EXPECT_EQ(part, std::string("H\0", 2));
    EXPECT_TRUE(opened.ReadAt((std::uint64_t{3} << 30) - 4, 16, part));
    EXPECT_EQ(part, std::string(4, '\0'));  // cut where the file ends
    EXPECT_TRUE(opened.ReadAt(std::uint64_t{4} << 30, 16, part));
    EXPECT_EQ(part, "");
    EXPECT_FALSE(OpenedFolderFile().ReadAt(0, 1, part));

    fs::create_directories(File("elsewhere"));
    fs::create_symlink(file, File("elsewhere/first link"));
    fs::create_symlink("first link", File("elsewhere/second link"));
    fs::create_directory_symlink(File("elsewhere"), File("linked folder"));
    EXPECT_EQ(PathLeadsTo(file), file);
    EXPECT_EQ(PathLeadsTo(File("elsewhere/second link")), file);
    EXPECT_EQ(PathLeadsTo(File("linked folder/second link")), file);
    // A folder link on the way leads to the same folder: the path stays as it is.
    EXPECT_EQ(PathLeadsTo(File("linked folder/../journal")), File("linked folder/../journal"));
    fs::create_symlink(File("nowhere"), File("dangling"));
    EXPECT_EQ(PathLeadsTo(File("dangling")), File("dangling"));
}

// The device itself at the path (the node, not a link to it): looked at, never opened. A node of
// its own in the folder shows it in the kernel's record; one needs the right to make it.
TEST_F(FolderFileTest, ADeviceIsNeverOpened) {
    for (const Links links : {Links::Refused, Links::Followed}) {
        const FolderFile zero = ReadFolderFile("/dev/zero", 64, links);
        EXPECT_EQ(zero.kind, FolderFile::NotAFile);
        EXPECT_EQ(zero.stands, Stands::Device);
        EXPECT_EQ(LookAtFolderFile("/dev/zero", links).stands, Stands::Device);
    }
    const std::string node = File("zero");
    if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
        std::printf("[ SKIPPED  ] a device node of the test's own: mknod refused (%s)\n",
                    std::strerror(errno));
        return;
    }
    OpensWatch opens(folder.File("files"));
    const FolderFile file = ReadFolderFile(node, 64);
    EXPECT_EQ(file.kind, FolderFile::NotAFile);
    EXPECT_EQ(file.What(), "a device");
    EXPECT_EQ(opens.Opened(), std::vector<std::string>{});
}

// Something put in the file's place between the look and the open is never read as the file: the
// open is compared with the look (the same device and inode, a regular file) and both are made
// again. A writer's rename of a new file there is such a change: the new file is read.
TEST_F(FolderFileTest, WhatIsPutInTheFilesPlaceBetweenTheLookAndTheOpenIsNeverReadAsIt) {
    const std::string path = File("settings.ini");
    struct Case {
        const char* name;
        std::function<void()> swap;  // at the first try only, unless `always`
        bool always;
        FolderFile::Kind kind;
        std::string what;
        std::string text;
    };
    const std::string renamed = File("renamed");
    const Case cases[] = {
        {"a FIFO renamed in",
         [&] {
             ::mkfifo(renamed.c_str(), 0600);
             fs::rename(renamed, path);
         },
         false, FolderFile::NotAFile, "a FIFO", ""},
        {"a link put in",
         [&] {
             fs::remove(path);
             fs::create_symlink(File("elsewhere"), path);
         },
         false, FolderFile::NotAFile, "a link", ""},
        {"a new file renamed in, as a writer does",
         [&] {
             TempProgramFolder::WriteFile(renamed, "new");
             fs::rename(renamed, path);
         },
         false, FolderFile::Read, "", "new"},
        {"a new file at every try",
         [&] {
             TempProgramFolder::WriteFile(renamed, "newer");
             fs::rename(renamed, path);
         },
         true, FolderFile::NotAFile, "replaced while it was opened", ""},
    };
    TempProgramFolder::WriteFile(File("elsewhere"), "elsewhere");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        TempProgramFolder::WriteFile(path, "old");
        int tries = 0;
        SetFolderFileOpenProbe([&](const std::string& at) {
            EXPECT_EQ(at, path);
            if (tries++ == 0 || c.always) c.swap();
        });
        const FolderFile file = ReadFolderFile(path, kProfileFileBound);
        SetFolderFileOpenProbe({});
        EXPECT_EQ(file.kind, c.kind);
        EXPECT_EQ(file.What(), c.what);
        EXPECT_EQ(file.text, c.text);
        EXPECT_LE(tries, kFolderFileTries);
        EXPECT_EQ(TempProgramFolder::ReadFile(File("elsewhere")), "elsewhere");
    }

    // A file that grew past its bound between the look and the open is not read either.
    TempProgramFolder::WriteFile(path, "small");
    SetFolderFileOpenProbe(
        [&](const std::string&) { fs::resize_file(path, 2 * kProfileFileBound); });
    const FolderFile grown = ReadFolderFile(path, kProfileFileBound);
    EXPECT_EQ(grown.kind, FolderFile::TooLarge);
    EXPECT_EQ(grown.size, 2 * kProfileFileBound);
    EXPECT_EQ(grown.text, "");
}

// A file this user may not read is refused with the system's reason, never taken for a missing
// one (as root, which reads any file, there is nothing to see).
TEST_F(FolderFileTest, AFileThisUserMayNotReadIsRefusedWithTheSystemsReason) {
    if (::geteuid() == 0) {
        std::printf("[ SKIPPED  ] root reads any file; run as an ordinary user\n");
        return;
    }
    const std::string path = File("locked");
    TempProgramFolder::WriteFile(path, "secret");
    fs::permissions(path, fs::perms::none);
    const FolderFile file = ReadFolderFile(path, kProfileFileBound);
    EXPECT_EQ(file.kind, FolderFile::Unreadable);
    EXPECT_EQ(file.What(), "Permission denied");
    fs::permissions(path, fs::perms::owner_all);
}

}  // namespace

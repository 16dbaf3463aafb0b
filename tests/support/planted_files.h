#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>
#include <string>

// What a test puts in a file's place, as someone or something could leave it there: a FIFO whose
// other end nobody opens, a device, a folder. Each fails the test when it cannot be put there.
inline void PlantFifo(const std::string& at) {
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << at;
}
// A character device that reads as endless zeros: a node of the test's own where the system lets
// the test make one, else a link to /dev/zero (read as what it leads to, it is the same device).
inline void PlantDevice(const std::string& at) {
    if (::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) return;
    std::error_code ec;
    std::filesystem::create_symlink("/dev/zero", at, ec);
    ASSERT_FALSE(ec) << at << ": " << ec.message();
}
inline void PlantFolder(const std::string& at) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(at) / "in", ec);
    ASSERT_FALSE(ec) << at << ": " << ec.message();
}

// The three, with what the programs' boxes say stands there; the FIFO last, so that a test whose
// guard is taken out fails at the others before it waits on the FIFO.
struct PlantedKind {
    const char* name;
    std::function<void(const std::string& at)> plant;
    const char* stands;  // the box's words
    const char* what;    // the log's words (FolderFile::What)
};
inline const PlantedKind kPlantedKinds[] = {
    {"a folder", PlantFolder, "파일 자리에 폴더가 있습니다", "a folder"},
    {"a device", PlantDevice, "파일 자리에 장치 파일이 있습니다", "a device"},
    {"a FIFO", PlantFifo, "파일 자리에 FIFO(이름 있는 파이프)가 있습니다", "a FIFO"},
};

// What a look that follows no link (at SQLite's files beside a database) finds where the kind was
// planted: the kind itself, or a link where the device could only be planted as a link to one.
inline PlantedKind SeenWithoutFollowing(const PlantedKind& kind, const std::string& at) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) return kind;
    return {kind.name, kind.plant, "파일 자리에 링크가 있습니다", "a link"};
}

#include "os/program_files.h"

#include <elf.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "os/folder_file.h"

namespace {

// The part of an ELF header that says which machine runs the file: the identification bytes,
// the file type and the machine, the last two in the file's own byte order.
struct ElfHead {
    unsigned char ident[EI_NIDENT];
    std::uint16_t type;
    std::uint16_t machine;
};

// The head of the file, when it has one as long as that; `why` tells why not ("" for a file
// shorter than the head).
std::optional<ElfHead> ReadElfHead(int fd, std::string& why) {
    unsigned char bytes[EI_NIDENT + 4];
    std::size_t done = 0;
    while (done < sizeof bytes) {
        const ssize_t n = ::read(fd, bytes + done, sizeof bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            char buffer[256];
            why = strerror_r(errno, buffer, sizeof buffer);
        }
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done < sizeof bytes) return std::nullopt;
    ElfHead head;
    std::memcpy(head.ident, bytes, EI_NIDENT);
    std::memcpy(&head.type, bytes + EI_NIDENT, 2);
    std::memcpy(&head.machine, bytes + EI_NIDENT + 2, 2);
    return head;
}

bool IsElf(const ElfHead& head) {
    return std::memcmp(head.ident, ELFMAG, SELFMAG) == 0;
}

// This machine is what the running program was built for; its own header says so without a
// table of architectures.
const std::optional<ElfHead>& OwnHead() {
    static const std::optional<ElfHead> own = []() -> std::optional<ElfHead> {
        // The system's own link to the running program, followed: no file of the folder.
        const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        std::string why;
        std::optional<ElfHead> head = ReadElfHead(fd, why);
        ::close(fd);
        return head && IsElf(*head) ? head : std::nullopt;
    }();
    return own;
}

void SetWhy(std::string* why, const std::string& text) {
    if (why) *why = text;
}

}  // namespace

std::string LocalUpdateFileName(const std::string& updateName) {
    auto is = [&](const char* name) { return strcasecmp(updateName.c_str(), name) == 0; };
    if (is(kPlusUpdateName) || is(kPlusExecutable)) return kPlusExecutable;
    if (is(kLauncherUpdateName) || is(kLauncherExecutable)) return kLauncherExecutable;
    if (is(kSetupName)) return kSetupName;
    return updateName;
}

bool IsProgramExecutable(const std::string& localName) {
    return localName == kPlusExecutable || localName == kLauncherExecutable;
}

bool IsListedUpdateName(const std::string& updateName,
                        const std::vector<std::string>& listedNames) {
    if (IsRunnableUpdateFile(LocalUpdateFileName(updateName))) return true;
    for (const std::string& listed : listedNames)
        if (strcasecmp(updateName.c_str(), listed.c_str()) == 0) return true;
    return false;
}

bool IsRunnableUpdateFile(const std::string& localName) {
    return IsProgramExecutable(localName) || localName == kSetupName;
}

bool IsNativeExecutable(const std::string& path, std::string* why) {
    const std::optional<ElfHead>& own = OwnHead();
    if (!own) {
        SetWhy(why, "the running program's own header cannot be read");
        return false;
    }
    // A link is no downloaded file: it is refused, not followed. Through the one opener of the
    // folder's files, so a FIFO or a device in the file's place is never opened nor waited for;
    // only the head is read, so no bound.
    const OpenedFolderFile file = OpenFolderFile(path, kNoFileBound);
    if (!file.IsOpen()) {
        SetWhy(why, file.File().Reason());
        return false;
    }
    std::string readWhy;
    const std::optional<ElfHead> head = ReadElfHead(file.Fd(), readWhy);
    if (!head) {
        SetWhy(why, !readWhy.empty() ? readWhy : "shorter than an ELF header");
        return false;
    }
    if (!IsElf(*head)) {
        SetWhy(why, "not an ELF file");
        return false;
    }
    if (head->ident[EI_CLASS] != own->ident[EI_CLASS] ||
        head->ident[EI_DATA] != own->ident[EI_DATA] || head->machine != own->machine) {
        SetWhy(why, "an ELF file of another machine");
        return false;
    }
    // With the byte order the running program's own, the two numbers read as they are.
    if (head->type != ET_EXEC && head->type != ET_DYN) {
        SetWhy(why, "an ELF file that is no program");
        return false;
    }
    return true;
}

std::string RefusedProgramText(const std::string& updateNames) {
    return "업데이트 받은 " + updateNames +
           " 파일은 이 컴퓨터에서 실행할 수 없는 프로그램이어서 설치하지 않았습니다.\n"
           "설치되어 있던 프로그램으로 계속합니다. 업데이트 서버의 파일을 확인해 주세요.";
}

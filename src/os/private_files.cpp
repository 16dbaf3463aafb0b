#include "os/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "os/folder_file.h"

namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

void SetReason(std::string* reason, const std::string& text, int error) {
    if (!reason) return;
    char buffer[256];
    *reason = text + ": " + strerror_r(error, buffer, sizeof buffer);
}

// Closes on every path.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool WriteAll(int fd, const char* data, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool MakePrivateFolder(const std::string& path, std::string* reason, FileFailure* failure) {
    const int made = ::mkdir(path.c_str(), kPrivateFolder) == 0 ? 0 : errno;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    const int error = made != 0 && made != EEXIST ? made : ENOTDIR;
    if (reason) {
        char buffer[256];
        *reason = strerror_r(error, buffer, sizeof buffer);
    }
    // Something else in the folder's place is named as what it is; otherwise the refusal.
    if (failure) {
        *failure = {path, LookAtFolderFile(path, Links::Refused), 0};
        if (failure->found.kind == FolderFile::Read) failure->found = {};  // a file: ENOTDIR
        if (failure->found.kind == FolderFile::Missing) failure->error = error;
    }
    return false;
}

bool CopyToPrivateFile(const std::string& source, const std::string& target, std::string* reason,
                       FileFailure* failure) {
    const auto failed = [&](const std::string& path, FolderFile found, int error) {
        if (failure) *failure = {path, std::move(found), error};
        return false;
    };
    // A template database: what a link leads to counts, but only a regular file is read, and
    // a FIFO there is never waited for.
    const OpenedFolderFile in = OpenFolderFile(source, kNoFileBound, Links::Followed);
    if (!in.IsOpen()) {
        if (reason) *reason = source + ": " + in.File().Reason();
        return failed(source, in.File(), 0);
    }
    Fd out{
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile)};
    if (out.fd < 0) {
        const int error = errno;
        struct stat st {};
        if (error == EEXIST && ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return true;  // never overwritten
        SetReason(reason, source + " -> " + target, error);
        // What stands in the copy's place is named as what it is.
        if (error == EEXIST || error == ELOOP)
            return failed(target, LookAtFolderFile(target, Links::Refused), 0);
        return failed(target, {}, error);
    }
    char buffer[1 << 16];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::read(in.Fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0 || !WriteAll(out.fd, buffer, static_cast<std::size_t>(n), offset)) {
            const int error = errno ? errno : EIO;
            SetReason(reason, source + " -> " + target, error);
            ::unlink(target.c_str());
            return failed(n < 0 ? source : target, {}, error);
        }
        offset += n;
    }
    if (::fsync(out.fd) != 0) {
        const int error = errno;
        SetReason(reason, target, error);
        ::unlink(target.c_str());
        return failed(target, {}, error);
    }
    return true;
}

int OpenFileToWriteInPlace(const std::string& path, unsigned mode, const std::string& stamp,
                           std::string* reason, std::string* movedAside) {
    // At most twice: the file found, then one made anew in place of a file with a second name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A device in its place is never opened, a FIFO never waited for nor written into.
        const FolderFile look = LookAtFolderFile(path, Links::Refused);
        if (look.kind == FolderFile::NotAFile || look.kind == FolderFile::Unreadable) {
            if (reason) *reason = path + ": " + look.What();
            return -1;
        }
        Fd fd{::open(path.c_str(),
                     O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                         (attempt > 0 ? O_EXCL : 0),
                     static_cast<mode_t>(mode))};
        if (fd.fd < 0) {
            SetReason(reason, path, errno);
            return -1;
        }
        // What was opened counts, not what was looked at: something put in the file's place
        // between the two is closed unwritten.
        struct stat st {};
        if (::fstat(fd.fd, &st) != 0) {
            SetReason(reason, path, errno);
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {
            if (reason) *reason = path + ": not a regular file";
            return -1;
        }
        if (st.st_nlink <= 1) return std::exchange(fd.fd, -1);
        if (attempt > 0) {
            // Given a second name as soon as it was made: someone else's doing, left alone.
            if (reason)
                *reason =
                    path + ": a file with " + std::to_string(st.st_nlink) + " names (a hard link)";
            return -1;
        }
        const std::string aside = MoveAsideByName(path, "linked", stamp, reason);
        if (aside.empty()) return -1;
        if (movedAside) *movedAside = aside;
    }
    return -1;
}

bool WritePrivateFileFromStart(const std::string& path, const std::string& bytes,
                               const std::string& stamp, std::string* reason,
                               std::string* movedAside) {
    Fd fd{OpenFileToWriteInPlace(path, kPrivateFile, stamp, reason, movedAside)};
    if (fd.fd < 0) return false;
    if (!WriteAll(fd.fd, bytes.data(), bytes.size(), 0)) {
        SetReason(reason, path, errno ? errno : EIO);
        return false;
    }
    return true;
}

bool ReplacePrivateFile(const std::string& path, const std::string& bytes, std::string* reason) {
    const std::string next = path + ".new";
    auto fail = [&](const std::string& what, int error) {
        SetReason(reason, what, error ? error : EIO);
        ::unlink(next.c_str());
        return false;
    };
    {
        // Made new, never written through a file that was there: a "<path>.new" an earlier run
        // left (or a link someone put under that name) is removed first, not opened, so its
        // target keeps its bytes and its mode. O_EXCL refuses one that comes back meanwhile.
        if (::unlink(next.c_str()) != 0 && errno != ENOENT) return fail(next, errno);
        Fd fd{::open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     kPrivateFile)};
        if (fd.fd < 0) {
            // Not ours to remove: whatever stands there now was put there by someone else.
            SetReason(reason, next, errno);
            return false;
        }
        // The mode from the first byte, whatever the umask took away from it.
        if (::fchmod(fd.fd, kPrivateFile) != 0 || !WriteAll(fd.fd, bytes.data(), bytes.size(), 0) ||
            ::fsync(fd.fd) != 0)
            return fail(next, errno);
    }
    if (::rename(next.c_str(), path.c_str()) != 0) return fail(path, errno);
    // The rename itself reaches the disk with its folder.
    const std::size_t slash = path.rfind('/');
    Fd folder{::open(slash == std::string::npos ? "." : path.substr(0, slash).c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0) ::fsync(folder.fd);
    return true;
}

std::string AsideName(const std::string& path, const std::string& what, const std::string& stamp) {
    const std::string base = path + "." + what + "-" + stamp;
    std::string candidate = base;
    struct stat st {};
    for (int n = 2; ::lstat(candidate.c_str(), &st) == 0; ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

std::string MoveAsideByName(const std::string& path, const std::string& what,
                            const std::string& stamp, std::string* reason) {
    const std::string aside = AsideName(path, what, stamp);
    if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
    SetReason(reason, path + " -> " + aside, errno);
    return {};
}

bool TightenToOwner(const std::string& path) {
    // Looked at before it is opened: a FIFO or a device there is never opened. Changed through
    // a descriptor of the file itself, the one looked at: a link or another file put in its
    // place meanwhile is never followed.
    struct stat looked {};
    if (::lstat(path.c_str(), &looked) != 0 ||
        (!S_ISDIR(looked.st_mode) && !S_ISREG(looked.st_mode)))
        return false;
    Fd fd{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) return false;
    if (st.st_dev != looked.st_dev || st.st_ino != looked.st_ino) return false;
    return TightenToOwner(fd.fd);
}

bool TightenToOwner(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) return false;
    if (!S_ISDIR(st.st_mode) && !(S_ISREG(st.st_mode) && st.st_nlink == 1)) return false;
    if ((st.st_mode & 077) == 0) return false;
    return ::fchmod(fd, st.st_mode & 07700) == 0;
}

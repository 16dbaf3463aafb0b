/*
 * Reads a regular file into memory under a size bound, checking that what was looked at is what
 * got opened. Look runs stat or lstat, open uses O_NOFOLLOW when links are refused, and fstat must
 * then match the look's device and inode. A vanished, swapped or linked path is retried, up to
 * kFolderFileTries times. FolderFile carries the outcome, and What and Reason turn it into text.
 * OpenedFolderFile owns the descriptor: ReadRest or ReadAt read through it, and Take closes it and
 * hands back the record.
 */
#include "os/folder_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

std::mutex g_probeMutex;
std::function<void(const std::string&)> g_probe;

// The probe is copied under the lock and called outside it, so a probe that calls
// SetFolderFileOpenProbe does not deadlock, and a replacement made during a call does not destroy
// the function that is running.
void RunProbe(const std::string& path) {
    std::function<void(const std::string&)> probe;
    {
        std::lock_guard lock(g_probeMutex);
        probe = g_probe;
    }
    if (probe) probe(path);
}

Stands StandsOf(mode_t mode) {
    if (S_ISREG(mode)) return Stands::File;
    if (S_ISLNK(mode)) return Stands::Link;
    if (S_ISFIFO(mode)) return Stands::Fifo;
    if (S_ISDIR(mode)) return Stands::Folder;
    if (S_ISSOCK(mode)) return Stands::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return Stands::Device;
    return Stands::Other;
}

// The look: what stands at the path, without opening it.
FolderFile Look(const std::string& path, Links links, struct stat& st) {
    FolderFile file;
    // With Links::Refused, lstat reports a symlink itself as Stands::Link, and so as NotAFile,
    // instead of describing its target.
    const int rc = links == Links::Refused ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
    if (rc != 0) {
        file.error = errno;
        // A missing folder on the way is as missing as the file.
        file.kind = file.error == ENOENT || file.error == ENOTDIR ? FolderFile::Missing
                                                                  : FolderFile::Unreadable;
        return file;
    }
    file.stands = StandsOf(st.st_mode);
    file.size = static_cast<std::uint64_t>(st.st_size);
    file.kind = file.stands == Stands::File ? FolderFile::Read : FolderFile::NotAFile;
    return file;
}

// The times are held in nanoseconds: tv_sec 2 with tv_nsec 5 gives 2000000005.
void TakeIdentity(FolderFile& file, const struct stat& st) {
    file.size = static_cast<std::uint64_t>(st.st_size);
    file.device = static_cast<unsigned long long>(st.st_dev);
    file.inode = static_cast<unsigned long long>(st.st_ino);
    file.mtimeNs = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                   static_cast<unsigned long long>(st.st_mtim.tv_nsec);
    file.ctimeNs = static_cast<unsigned long long>(st.st_ctim.tv_sec) * 1000000000ull +
                   static_cast<unsigned long long>(st.st_ctim.tv_nsec);
    file.names = static_cast<unsigned long long>(st.st_nlink);
}

// The text's memory is released, and size holds the size that went over the bound.
void SetTooLarge(FolderFile& file, std::uint64_t size) {
    file.kind = FolderFile::TooLarge;
    file.size = size;
    file.text.clear();
    file.text.shrink_to_fit();
}

}  // namespace

// Missing and Read give an empty text. TooLarge gives, for example, "70000 bytes, over the bound
// of 65536". NotAFile falls through to the second switch on stands.
std::string FolderFile::What() const {
    switch (kind) {
        case Missing:
        case Read:
            return {};
        case TooLarge:
            return std::to_string(size) + " bytes, over the bound of " + std::to_string(bound);
        case Unreadable: {
            char buffer[256];
            return strerror_r(error, buffer, sizeof buffer);
        }
        case NotAFile:
            break;
    }
    switch (stands) {
        case Stands::Link:
            return "a link";
        case Stands::Fifo:
            return "a FIFO";
        case Stands::Folder:
            return "a folder";
        case Stands::Socket:
            return "a socket";
        case Stands::Device:
            return "a device";
        case Stands::Replaced:
            return "replaced while it was opened";
        default:
            return "not a regular file";
    }
}

// ELOOP and EISDIR are what open itself reports for a link under O_NOFOLLOW and for a folder.
// TooLarge, Read and the other NotAFile cases give 0.
int FolderFile::SystemError() const {
    if (kind == Missing) return ENOENT;
    if (kind == Unreadable) return error;
    if (kind == NotAFile && stands == Stands::Link) return ELOOP;
    if (kind == NotAFile && stands == Stands::Folder) return EISDIR;
    return 0;
}

// Uses the errno text when there is one, else What: a FIFO gives "a FIFO".
std::string FolderFile::Reason() const {
    const int system = SystemError();
    if (system == 0) return What();
    char buffer[256];
    return strerror_r(system, buffer, sizeof buffer);
}

OpenedFolderFile::~OpenedFolderFile() {
    if (m_fd >= 0) ::close(m_fd);
}

// The source is left holding -1, so its destructor closes nothing.
OpenedFolderFile::OpenedFolderFile(OpenedFolderFile&& other) noexcept
    : m_file(std::move(other.m_file)), m_fd(std::exchange(other.m_fd, -1)) {}

OpenedFolderFile& OpenedFolderFile::operator=(OpenedFolderFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_file = std::move(other.m_file);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

// Returns false, and the record says why, when the bound is crossed or a read fails. On success,
// size becomes the number of bytes actually read, so a file that grew or shrank since the fstat is
// reported as it was read.
bool OpenedFolderFile::ReadRest() {
    if (m_fd < 0) return false;
    // Sized by the open's fstat, as far as the bound allows; a file that grows reads on.
    m_file.text.clear();
    m_file.text.reserve(static_cast<std::size_t>(std::min(m_file.size, m_file.bound)));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            const std::uint64_t total = m_file.text.size() + static_cast<std::uint64_t>(n);
            if (total > m_file.bound) {
                // The size recorded here is the number of bytes read so far, not the file's full
                // size.
                SetTooLarge(m_file, total);
                return false;
            }
            m_file.text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_file.kind = FolderFile::Unreadable;
            m_file.error = errno;
            m_file.text.clear();
            return false;
        }
        m_file.size = m_file.text.size();
        return true;
    }
}

// pread leaves the file offset alone. Reaching the end early returns true with the shorter text:
// asking for 100 bytes with only 40 left gives 40. A read error returns false with out cleared,
// and so does a closed descriptor unless length is 0.
bool OpenedFolderFile::ReadAt(std::uint64_t offset, std::size_t length, std::string& out) const {
    out.assign(length, '\0');
    std::size_t got = 0;
    while (m_fd >= 0 && got < length) {
        const ssize_t n =
            ::pread(m_fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        out.resize(got);
        return true;
    }
    if (got == length) return true;
    out.clear();
    return false;
}

// Closes the descriptor and moves the record out; afterwards this object holds only -1.
FolderFile OpenedFolderFile::Take() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    return std::move(m_file);
}

OpenedFolderFile OpenFolderFile(const std::string& path, std::uint64_t bound, Links links) {
    FolderFile file;
    for (int attempt = 0; attempt < kFolderFileTries; ++attempt) {
        struct stat looked {};
        file = Look(path, links, looked);
        file.bound = bound;
        if (file.kind != FolderFile::Read) return {std::move(file), -1};
        // The size from the look is checked before opening, so an oversized file is never opened.
        if (file.size > bound) {
            SetTooLarge(file, file.size);
            return {std::move(file), -1};
        }
        // The probe runs in the gap between the look and the open.
        RunProbe(path);
        // O_NONBLOCK keeps a FIFO swapped in after the look from blocking the open. O_NOCTTY keeps
        // a terminal from becoming the controlling one. O_CLOEXEC keeps the descriptor out of
        // child processes.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                                (links == Links::Refused ? O_NOFOLLOW : 0));
        if (fd < 0) {
            const int error = errno;
            // Gone or made a link since the look: looked at again.
            if (error == ENOENT || error == ELOOP) {
                file.kind = FolderFile::NotAFile;
                file.stands = Stands::Replaced;
                continue;
            }
            file.kind = FolderFile::Unreadable;
            file.error = error;
            return {std::move(file), -1};
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            file.kind = FolderFile::Unreadable;
            file.error = errno;
            ::close(fd);
            return {std::move(file), -1};
        }
        // A path replaced between the look and the open shows up here as a different device or
        // inode.
        if (!S_ISREG(opened.st_mode) || opened.st_dev != looked.st_dev ||
            opened.st_ino != looked.st_ino) {
            ::close(fd);
            file.kind = FolderFile::NotAFile;
            file.stands = Stands::Replaced;
            continue;
        }
        TakeIdentity(file, opened);
        // The size is checked again from the fstat, because the file may have grown after the
        // look.
        if (file.size > bound) {
            ::close(fd);
            SetTooLarge(file, file.size);
            return {std::move(file), -1};
        }
        return {std::move(file), fd};
    }
    // Reached only after every try found the path replaced, so the record says NotAFile with
    // Stands::Replaced.
    return {std::move(file), -1};
}

FolderFile ReadFolderFile(const std::string& path, std::uint64_t bound, Links links) {
    OpenedFolderFile opened = OpenFolderFile(path, bound, links);
    if (opened.IsOpen()) opened.ReadRest();
    return opened.Take();
}

// Nothing is opened. The bound is kNoFileBound, and identity is filled in only for a regular file.
FolderFile LookAtFolderFile(const std::string& path, Links links) {
    struct stat st {};
    FolderFile file = Look(path, links, st);
    file.bound = kNoFileBound;
    if (file.kind == FolderFile::Read) TakeIdentity(file, st);
    return file;
}

// Only a link is resolved. realpath follows every link and relative part, and a dangling link,
// like any other failure, gives back the path as it was given.
std::string PathLeadsTo(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// An empty function turns the probe off, because RunProbe calls it only when it is set.
void SetFolderFileOpenProbe(std::function<void(const std::string& path)> probe) {
    std::lock_guard lock(g_probeMutex);
    g_probe = std::move(probe);
}

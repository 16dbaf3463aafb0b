/*
 * Takes a lock file named after `name` in the presence folder with a non-blocking exclusive flock;
 * the open descriptor is the lock, kept in m_fd until the destructor closes it. IsHeldElsewhere
 * tries the same on a temporary lock that lets go when the probe is destroyed.
 */
#include "os/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/presence.h"

namespace {

// An empty folder gives "", which Acquire reports with the folder's reason; name "zentoba-plus" in
// folder F gives "F/zentoba-plus.lock".
std::string LockPath(const std::string& name, std::string* reason) {
    std::string folder = GetPresenceFolder(reason);
    return folder.empty() ? "" : folder + "/" + name + ".lock";
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& name) : m_name(name) {}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_fd >= 0) ::close(m_fd);
}

bool SingleInstanceLock::Acquire(std::string* failure) {
    if (failure) failure->clear();
    // A second call on a held lock succeeds without opening again.
    if (m_fd >= 0) return true;
    // The folder is looked up now, not at construction: its reason belongs to this attempt.
    std::string reason;
    const std::string path = LockPath(m_name, &reason);
    if (path.empty()) {
        if (failure) *failure = reason;
        return false;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (failure) *failure = path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // EWOULDBLOCK means another holder, so failure stays empty.
        if (error != EWOULDBLOCK && failure) *failure = path + ": " + std::strerror(error);
        return false;
    }
    m_fd = fd;
    return true;
}

bool SingleInstanceLock::IsHeldElsewhere(const std::string& name) {
    SingleInstanceLock probe(name);
    return !probe.Acquire();
}

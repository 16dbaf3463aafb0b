#include "os/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "os/presence.h"

namespace {

std::string LockPath(const std::string& name) {
    std::string folder = GetPresenceFolder();
    return folder.empty() ? "" : folder + "/" + name + ".lock";
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& name) : m_path(LockPath(name)) {}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_fd >= 0) ::close(m_fd);
}

bool SingleInstanceLock::Acquire() {
    if (m_fd >= 0) return true;
    if (m_path.empty()) return false;
    int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool SingleInstanceLock::IsHeldElsewhere(const std::string& name) {
    SingleInstanceLock probe(name);
    return !probe.Acquire();
}

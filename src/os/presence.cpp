#include "os/presence.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <pwd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// On the wire: message (4), padding (4), wParam (8), lParam (8); the answer is 8 bytes.
constexpr std::size_t kRecordSize = 24;

void Encode(const PresenceMessage& m, unsigned char* out) {
    std::memset(out, 0, kRecordSize);
    std::memcpy(out, &m.message, 4);
    std::memcpy(out + 8, &m.wParam, 8);
    std::memcpy(out + 16, &m.lParam, 8);
}

PresenceMessage Decode(const unsigned char* in) {
    PresenceMessage m;
    std::memcpy(&m.message, in, 4);
    std::memcpy(&m.wParam, in + 8, 8);
    std::memcpy(&m.lParam, in + 16, 8);
    return m;
}

// Titles become file names: only letters, digits, blank, '-' and '_' are kept.
std::string SocketPath(const std::string& title) {
    std::string folder = GetPresenceFolder();
    if (folder.empty()) return "";
    std::string name;
    for (char c : title)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return folder + "/" + name + ".sock";
}

// A descriptor of the folder, kept open for the process, by which a socket whose path is too
// long for an address is still reached.
int FolderDescriptor(const std::string& folder) {
    static std::mutex mutex;
    static std::map<std::string, int> open;
    std::lock_guard lock(mutex);
    struct stat now {};
    if (::lstat(folder.c_str(), &now) != 0) return -1;
    if (auto it = open.find(folder); it != open.end()) {
        struct stat kept {};
        if (::fstat(it->second, &kept) == 0 && kept.st_dev == now.st_dev &&
            kept.st_ino == now.st_ino)
            return it->second;
        ::close(it->second);  // the folder was made anew since
        open.erase(it);
    }
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) open.emplace(folder, fd);
    return fd;
}

// The socket's address: its path, or where that is longer than an address holds (108 bytes
// with the terminator; a home folder deep enough does it) the same file through the folder's
// descriptor, "/proc/self/fd/<n>/<name>".
bool FillAddress(const std::string& path, sockaddr_un& addr) {
    if (path.empty()) return false;
    std::string address = path;
    if (address.size() >= sizeof addr.sun_path) {
        const std::size_t slash = path.rfind('/');
        const int fd = FolderDescriptor(path.substr(0, slash));
        if (fd < 0) return false;
        address = "/proc/self/fd/" + std::to_string(fd) + path.substr(slash);
        if (address.size() >= sizeof addr.sun_path) return false;
    }
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, address.c_str(), address.size());
    return true;
}

bool IoAll(int fd, void* data, std::size_t size, bool write, int timeoutMs) {
    auto* p = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        pollfd pfd{fd, static_cast<short>(write ? POLLOUT : POLLIN), 0};
        if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
        ssize_t n = write ? ::send(fd, p + done, size - done, MSG_NOSIGNAL)
                          : ::recv(fd, p + done, size - done, 0);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool PeerIsUs(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

int Connect(const std::string& title) {
    sockaddr_un addr;
    std::string path = SocketPath(title);
    if (!FillAddress(path, addr)) return -1;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !PeerIsUs(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

namespace {

// The folder exists (made 0700 when missing), is a folder and not a link, and is ours; then
// only we may enter it. Otherwise `reason` says what is wrong with it.
bool OwnPrivateFolder(const std::string& path, std::string& reason) {
    const int madeError = ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // What the attempt to make it said is the cause; a vanished folder says nothing.
        reason =
            path + ": " + std::strerror(madeError != 0 && madeError != EEXIST ? madeError : errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = path + ": " + (S_ISLNK(st.st_mode) ? "a link, not a folder" : "not a folder");
        return false;
    }
    if (st.st_uid != ::getuid()) {
        reason = path + ": belongs to another user";
        return false;
    }
    if ((st.st_mode & 077) != 0) ::chmod(path.c_str(), 0700);
    return true;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return "";
}

}  // namespace

std::string GetPresenceFolder(std::string* reason) {
    std::string base;
    if (const char* dir = std::getenv("ZENTOBA_RUNTIME_DIR"); dir && *dir) {
        base = dir;
    } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        base = std::string(xdg) + "/zentoba";
    } else {
        // Never a shared folder such as /tmp: another user could make the name first and keep
        // the programs from starting. The user's own cache folder is private to the user.
        const std::string home = HomeFolder();
        if (home.empty()) {
            if (reason) *reason = "no home folder for user " + std::to_string(::getuid());
            return "";
        }
        const std::string cache = home + "/.cache";
        ::mkdir(cache.c_str(), 0700);
        base = cache + "/zentoba";
    }
    std::string why;
    if (OwnPrivateFolder(base, why)) return base;
    if (reason) *reason = why;
    return "";
}

struct PresenceServer::Impl {
    PresenceHandler handler;
    std::string path;
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};
    std::thread thread;

    void Run() {
        for (;;) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            unsigned char record[kRecordSize];
            if (PeerIsUs(fd) && IoAll(fd, record, kRecordSize, false, 2000)) {
                std::int64_t answer = handler ? handler(Decode(record)) : 0;
                IoAll(fd, &answer, sizeof answer, true, 2000);
            }
            ::close(fd);
        }
    }
};

PresenceServer::PresenceServer(const std::string& title, PresenceHandler handler)
    : m_impl(new Impl) {
    m_impl->handler = std::move(handler);
    std::string path = SocketPath(title);
    sockaddr_un addr;
    if (!FillAddress(path, addr)) return;
    if (int live = Connect(title); live >= 0) {  // another window has the title
        ::close(live);
        return;
    }
    ::unlink(path.c_str());  // left behind by a window that died
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0 ||
        ::pipe2(m_impl->wakeFds, O_CLOEXEC) != 0) {
        ::close(fd);
        return;
    }
    m_impl->path = path;
    m_impl->listenFd = fd;
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->Run(); });
}

PresenceServer::~PresenceServer() {
    if (m_impl->listenFd < 0) return;
    (void)!::write(m_impl->wakeFds[1], "x", 1);
    m_impl->thread.join();
    ::close(m_impl->listenFd);
    ::close(m_impl->wakeFds[0]);
    ::close(m_impl->wakeFds[1]);
    ::unlink(m_impl->path.c_str());
}

bool PresenceServer::Listening() const {
    return m_impl->listenFd >= 0;
}

bool FindPresenceWindow(const std::string& title) {
    int fd = Connect(title);
    if (fd < 0) return false;
    ::close(fd);  // the listener sees a short read and drops it
    return true;
}

bool SendPresenceMessage(const std::string& title, const PresenceMessage& message,
                         std::int64_t* result, int timeoutMs) {
    int fd = Connect(title);
    if (fd < 0) return false;
    unsigned char record[kRecordSize];
    Encode(message, record);
    std::int64_t answer = 0;
    bool ok = IoAll(fd, record, kRecordSize, true, timeoutMs) &&
              IoAll(fd, &answer, sizeof answer, false, timeoutMs);
    ::close(fd);
    if (ok && result) *result = answer;
    return ok;
}

bool PostPresenceMessage(const std::string& title, const PresenceMessage& message) {
    int fd = Connect(title);
    if (fd < 0) return false;
    unsigned char record[kRecordSize];
    Encode(message, record);
    bool ok = IoAll(fd, record, kRecordSize, true, 2000);
    ::close(fd);
    return ok;
}

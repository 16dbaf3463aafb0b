// A program of this machine for the update tests to install and start: it writes "started"
// into "<its own path>-ran" and ends. Plain system calls only, so it stays a few pages long.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>

int main() {
    char mark[PATH_MAX];
    constexpr char kSuffix[] = "-ran";
    const ssize_t length = ::readlink("/proc/self/exe", mark, sizeof mark - sizeof kSuffix);
    if (length <= 0) return 1;
    std::memcpy(mark + length, kSuffix, sizeof kSuffix);
    const int fd = ::open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    constexpr char kText[] = "started\n";
    const bool written = ::write(fd, kText, sizeof kText - 1) == sizeof kText - 1;
    return ::close(fd) == 0 && written ? 0 : 1;
}

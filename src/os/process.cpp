#include "os/process.h"

#include <malloc.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <memory>

namespace {

// Closes every descriptor from `first` up to `last`; close_range where the kernel has it,
// else one by one up to the limit read before the fork (only async-signal-safe calls here).
void CloseRange(int first, int last, int limit) {
    if (first > last) return;
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(last), 0) ==
        0)
        return;
#endif
    for (int fd = first; fd <= last && fd < limit; ++fd) ::close(fd);
}

// Writes the errno of a failed start to the parent and ends the child.
[[noreturn]] void FailChild(int reportFd) {
    int error = errno;
    [[maybe_unused]] ssize_t n = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

bool AllDigits(const char* name) {
    if (!*name) return false;
    for (; *name; ++name)
        if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
    return true;
}

}  // namespace

bool StartProgramDetached(const std::string& path, const std::vector<std::string>& args,
                          const std::string& workDir, int* error) {
    auto fail = [error](int cause) {
        if (error) *error = cause;
        return false;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(EACCES);
    if (::access(path.c_str(), X_OK) != 0) return fail(errno);

    // Everything the children need is made before the fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    rlimit files{};
    const int limit = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < INT_MAX
                          ? static_cast<int>(files.rlim_cur)
                          : 4096;
    // The grandchild reports a failed exec through this pipe; a successful one closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return fail(errno);

    const pid_t child = ::fork();
    if (child < 0) {
        const int cause = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(cause);
    }
    if (child == 0) {
        ::close(report[0]);
        if (::setsid() < 0) FailChild(report[1]);
        const pid_t grandchild = ::fork();
        if (grandchild < 0) FailChild(report[1]);
        if (grandchild > 0) ::_exit(0);

        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Ignored signals stay ignored across exec (this program ignores SIGPIPE).
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &byDefault, nullptr);
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) FailChild(report[1]);
        CloseRange(STDERR_FILENO + 1, report[1] - 1, limit);
        CloseRange(report[1] + 1, INT_MAX, limit);
        ::execv(path.c_str(), argv.data());
        FailChild(report[1]);
    }

    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int childError = 0;
    ssize_t n;
    while ((n = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    return fail(n == static_cast<ssize_t>(sizeof childError) ? childError : ECHILD);
}

std::vector<pid_t> FindProcessesByExecutable(const std::string& path) {
    std::vector<pid_t> found;
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return found;

    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) return found;
    const pid_t self = ::getpid();
    const uid_t uid = ::getuid();
    while (const dirent* entry = ::readdir(proc.get())) {
        if (!AllDigits(entry->d_name)) continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        struct stat owner {};
        struct stat exe {};
        // A zombie has no executable any more; a process of another user cannot be read.
        if (::stat(folder.c_str(), &owner) != 0 || owner.st_uid != uid) continue;
        if (::stat((folder + "/exe").c_str(), &exe) != 0) continue;
        if (exe.st_dev != target.st_dev || exe.st_ino != target.st_ino) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(entry->d_name));
        if (pid != self) found.push_back(pid);
    }
    return found;
}

bool TerminateProcess(pid_t pid) {
    return pid > 0 && ::kill(pid, SIGKILL) == 0;
}

void ReleaseFreeMemory() {
    malloc_trim(0);
}

void UseOneHeapForAllThreads() {
    mallopt(M_ARENA_MAX, 1);
}

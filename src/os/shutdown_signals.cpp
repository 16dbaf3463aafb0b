#include "os/shutdown_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

int g_pipe[2] = {-1, -1};
// Lock-free, so the handler may count.
std::atomic<unsigned> g_arrived{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

void OnShutdownSignal(int signal) {
    // Only async-signal-safe calls here. A full pipe means requests are pending already.
    const int saved = errno;
    g_arrived.fetch_add(1);
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

}  // namespace

int WatchShutdownSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        int ends[2];
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
        g_pipe[0] = ends[0];
        g_pipe[1] = ends[1];
        struct sigaction action {};
        action.sa_handler = OnShutdownSignal;
        sigemptyset(&action.sa_mask);
        // Calls the signal interrupts go on; nothing in the program has to retry them.
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    });
    return g_pipe[0];
}

int TakeShutdownSignal(int fd) {
    unsigned char number = 0;
    ssize_t n;
    while ((n = ::read(fd, &number, 1)) < 0 && errno == EINTR) {
    }
    return n == 1 ? number : 0;
}

unsigned ShutdownSignalsArrived() {
    return g_arrived.load();
}

const char* ShutdownSignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "another signal";
    }
}

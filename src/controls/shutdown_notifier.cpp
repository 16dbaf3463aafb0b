#include "controls/shutdown_notifier.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <cerrno>

#include "os/shutdown_signals.h"

ShutdownSignalNotifier::ShutdownSignalNotifier(std::function<void(int signal)> onSignal)
    : m_onSignal(std::move(onSignal)), m_fd(WatchShutdownSignals()) {
    if (m_fd < 0) return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        // The notifier stays quiet while its handler runs, so a dialog this handler ends (whose
        // loop would otherwise call it again) cannot start a second shut-down inside the first.
        m_notifier->setEnabled(false);
        while (int signal = TakeShutdownSignal(m_fd)) m_onSignal(signal);
        if (m_notifier) m_notifier->setEnabled(true);
    });
}

ShutdownSignalNotifier::~ShutdownSignalNotifier() = default;

ShutdownSignalWatch::ShutdownSignalWatch(std::function<void()> atOnce)
    : m_atOnce(std::move(atOnce)) {
    const int signalPipe = WatchShutdownSignals();
    if (signalPipe < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) return;
    m_thread = std::thread([this, signalPipe] {
        pollfd fds[] = {{signalPipe, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            if (const int signal = TakeShutdownSignal(signalPipe)) {
                m_signal.store(signal);
                if (m_atOnce) m_atOnce();
                QMetaObject::invokeMethod(
                    &m_context, [] { EndModalDialogs(nullptr); }, Qt::QueuedConnection);
                return;
            }
        }
    });
}

ShutdownSignalWatch::~ShutdownSignalWatch() {
    Stop();
    for (const int fd : m_wake)
        if (fd >= 0) ::close(fd);
}

int ShutdownSignalWatch::Stop() {
    if (m_thread.joinable()) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &wake, 1);
        m_thread.join();
    }
    return m_signal.load();
}

void EndModalDialogs(const QWidget* window) {
    // Each dialog hides as it ends, so the next one down becomes the active modal widget. The
    // bound only guards against a widget that refuses to end.
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == window) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

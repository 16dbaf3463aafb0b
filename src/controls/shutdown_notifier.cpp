#include "controls/shutdown_notifier.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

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

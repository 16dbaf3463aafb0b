#pragma once
#include <QSocketNotifier>
#include <functional>
#include <memory>

class QWidget;

// Hands SIGTERM, SIGINT and SIGHUP (os/shutdown_signals.h) to the thread it is made on, the
// window's: for each one onSignal runs there with the signal's number, from the event loop that
// runs at the time (the window's own or that of a dialog over it).
class ShutdownSignalNotifier {
  public:
    explicit ShutdownSignalNotifier(std::function<void(int signal)> onSignal);
    ~ShutdownSignalNotifier();
    ShutdownSignalNotifier(const ShutdownSignalNotifier&) = delete;
    ShutdownSignalNotifier& operator=(const ShutdownSignalNotifier&) = delete;

    // False when the signals could not be watched (they then end the program as they always did).
    bool IsWatching() const { return m_notifier != nullptr; }

  private:
    std::function<void(int)> m_onSignal;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Ends every dialog that runs its own loop over the window (a message box, the new-order popup,
// an order's detail, one inside another), innermost first, so that a shut-down that started
// inside one of them reaches the window's own loop.
void EndModalDialogs(const QWidget* window);

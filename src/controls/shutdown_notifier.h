#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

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

// While it lives (a window's start, before the window's loop runs, when the window's thread may
// wait in a step and no loop reads the signals): the first of SIGTERM, SIGINT and SIGHUP is
// taken on a thread of its own, where `atOnce` runs at once (what cuts the wait of the step under
// way short: EndDatabaseWaits), and every dialog then open on the thread it was made on is ended
// there (EndModalDialogs, run from the dialog's own loop). The start asks Signal() when a step
// ends, and ends there.
class ShutdownSignalWatch {
  public:
    explicit ShutdownSignalWatch(std::function<void()> atOnce);
    ~ShutdownSignalWatch();
    ShutdownSignalWatch(const ShutdownSignalWatch&) = delete;
    ShutdownSignalWatch& operator=(const ShutdownSignalWatch&) = delete;

    // The signal taken, 0 while none came.
    int Signal() const { return m_signal.load(); }
    // Stops watching: the signals that come later stay for the window's loop. The signal taken.
    int Stop();

  private:
    std::function<void()> m_atOnce;
    std::atomic<int> m_signal{0};
    int m_wake[2] = {-1, -1};
    QObject m_context;  // the thread it was made on, where the dialogs are ended
    std::thread m_thread;
};

// Ends every dialog that runs its own loop over the window (a message box, the new-order popup,
// an order's detail, one inside another), innermost first, so that a shut-down that started
// inside one of them reaches the window's own loop.
void EndModalDialogs(const QWidget* window);

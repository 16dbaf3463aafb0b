#pragma once
#include <QObject>
#include <cstdint>
#include <functional>

class QWidget;

// Runs work on the thread of a Qt object and waits for its result, the way a window answers
// a message sent to it from another thread. On the object's own thread the work runs at once,
// so a caller on the GUI thread never waits for itself.
//
// A waiting caller is never left behind: once the GUI is ending (CancelGuiThreadCalls) every
// call that has not started is answered with its fallback and later calls get it at once, so
// a worker blocked in a call cannot hold up the join that stops it. A call that has started
// runs to its end: its work may use objects of the waiting caller.
std::intptr_t CallOnThreadOf(QObject* context, std::function<std::intptr_t()> work,
                             std::intptr_t fallback);

// The GUI is ending: answer the waiting calls with their fallbacks and refuse new ones.
void CancelGuiThreadCalls();
// A GUI is (again) there to answer calls.
void ResumeGuiThreadCalls();

// Runs a job that waits for a peer (an agency, the address search) on a thread of its own
// while the calling GUI thread keeps its events going, and gives the job's result. The window
// stays painted and its timers run; whoever asks keeps staff from pressing anything twice in
// the meantime (the asking dialog disables itself). Should the GUI's loops end first, the
// call still waits for the job, whose work may use objects of the caller.
std::intptr_t RunBesideGuiThread(std::function<std::intptr_t()> job);

// While alive, a window takes no input and shows the wait cursor: a screen holds one around a
// job of RunBesideGuiThread, so that nothing is pressed twice while the job waits for its peer.
class BusyWindow {
  public:
    explicit BusyWindow(QWidget& window);
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

  private:
    QWidget& m_window;
    bool m_wasEnabled;
};

// Returns once no job of RunBesideGuiThread runs any more: the shut-down waits here before it
// frees what such a job may still use (the databases, the shared maps).
void WaitForBesideJobs();

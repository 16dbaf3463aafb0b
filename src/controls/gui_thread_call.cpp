#include "controls/gui_thread_call.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

struct PendingCall {
    enum class State { Queued, Running, Finished };
    std::function<std::intptr_t()> work;
    std::intptr_t fallback = 0;
    std::intptr_t result = 0;
    State state = State::Queued;
};

std::mutex g_mutex;
std::condition_variable g_finished;
std::set<std::shared_ptr<PendingCall>> g_queued;
bool g_cancelled = false;

std::mutex g_besideMutex;
std::condition_variable g_besideDone;
int g_besideJobs = 0;

void Finish(const std::shared_ptr<PendingCall>& call, std::intptr_t result) {
    std::lock_guard lock(g_mutex);
    call->result = result;
    call->state = PendingCall::State::Finished;
    g_finished.notify_all();
}

}  // namespace

std::intptr_t CallOnThreadOf(QObject* context, std::function<std::intptr_t()> work,
                             std::intptr_t fallback) {
    if (QThread::currentThread() == context->thread()) return work();

    auto call = std::make_shared<PendingCall>();
    call->work = std::move(work);
    call->fallback = fallback;
    {
        std::lock_guard lock(g_mutex);
        if (g_cancelled) return fallback;
        g_queued.insert(call);
    }
    bool posted = QMetaObject::invokeMethod(
        context,
        [call] {
            std::function<std::intptr_t()> run;
            {
                std::lock_guard lock(g_mutex);
                if (call->state != PendingCall::State::Queued) return;  // answered by a cancel
                call->state = PendingCall::State::Running;
                g_queued.erase(call);
                run = std::move(call->work);
            }
            Finish(call, run());
        },
        Qt::QueuedConnection);

    std::unique_lock lock(g_mutex);
    if (!posted && call->state == PendingCall::State::Queued) {
        g_queued.erase(call);
        return fallback;
    }
    g_finished.wait(lock, [&] { return call->state == PendingCall::State::Finished; });
    return call->result;
}

void CancelGuiThreadCalls() {
    std::lock_guard lock(g_mutex);
    g_cancelled = true;
    for (const auto& call : g_queued) {
        call->result = call->fallback;
        call->state = PendingCall::State::Finished;
    }
    g_queued.clear();
    g_finished.notify_all();
}

void ResumeGuiThreadCalls() {
    std::lock_guard lock(g_mutex);
    g_cancelled = false;
}

std::intptr_t RunBesideGuiThread(std::function<std::intptr_t()> job) {
    {
        std::lock_guard lock(g_besideMutex);
        ++g_besideJobs;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::intptr_t result = 0;
    std::thread worker([&] {
        result = job();
        {
            // Counted off here, not by the caller: a shut-down waiting in WaitForBesideJobs may
            // run inside this very call's loop.
            std::lock_guard lock(g_besideMutex);
            --g_besideJobs;
        }
        g_besideDone.notify_all();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The loop may also end early, with the application's: the job is waited for all the same.
    if (!done) loop.exec();
    worker.join();
    return result;
}

void WaitForBesideJobs() {
    std::unique_lock lock(g_besideMutex);
    g_besideDone.wait(lock, [] { return g_besideJobs == 0; });
}

BusyWindow::BusyWindow(QWidget& window) : m_window(window), m_wasEnabled(window.isEnabled()) {
    m_window.setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyWindow::~BusyWindow() {
    QApplication::restoreOverrideCursor();
    m_window.setEnabled(m_wasEnabled);
}

#include "printing/print_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <memory>
#include <vector>

#include "core/log.h"

namespace {

// The stop of the print thread that runs on this thread, if any.
thread_local const std::stop_token* t_printStop = nullptr;

}  // namespace

PrintThread::~PrintThread() {
    if (Running()) Stop();
}

void PrintThread::Start() {
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable()) return;
    m_accepting = true;
    m_thread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

bool PrintThread::Running() const {
    std::lock_guard lock(m_mutex);
    return m_accepting;
}

bool PrintThread::Queue(std::string name, Job job, Job dropped) {
    {
        std::lock_guard lock(m_mutex);
        if (m_accepting) {
            m_queue.push_back({std::move(name), std::move(job), std::move(dropped)});
            m_wake.notify_one();
            return true;
        }
    }
    LogPrintW('w', "[PrintThread] " + name + " not printed: the print thread is not running");
    if (dropped) dropped();
    return false;
}

int PrintThread::Stop() {
    std::deque<Entry> left;
    std::jthread thread;
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) return -1;
        m_accepting = false;
        left.swap(m_queue);
        thread = std::move(m_thread);
        thread.request_stop();
    }
    m_wake.notify_all();
    // Left unmarked: an order among them is printed again at the next start.
    for (Entry& entry : left) {
        LogPrintW('i', "[PrintThread] " + entry.name + " dropped: the program is ending");
        if (entry.dropped) entry.dropped();
    }
    thread.join();
    return static_cast<int>(left.size());
}

std::size_t PrintThread::Queued() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

bool PrintThread::Idle() const {
    std::lock_guard lock(m_mutex);
    return m_queue.empty() && !m_busy;
}

void PrintThread::Run(std::stop_token stop) {
    t_printStop = &stop;
    for (;;) {
        Entry entry;
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait(lock, stop, [this] { return !m_queue.empty(); })) break;
            entry = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
        }
        entry.job();
        std::lock_guard lock(m_mutex);
        m_busy = false;
    }
    t_printStop = nullptr;
}

PrintThread& GetPrintThread() {
    static PrintThread thread;
    return thread;
}

bool PrintStopRequested() {
    return t_printStop && t_printStop->stop_requested();
}

int RunPrintJob(std::string name, std::function<int()> job) {
    // A job asking for another from the print thread itself would wait for itself.
    if (t_printStop) return job();

    struct Waiter {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        int result = kPrintJobDropped;
        QEventLoop* loop = nullptr;
    };
    auto waiter = std::make_shared<Waiter>();
    auto finish = [waiter](int result) {
        std::lock_guard lock(waiter->mutex);
        waiter->result = result;
        waiter->finished = true;
        waiter->done.notify_all();
        // Under the lock: the waiter's loop is alive until it has seen `finished`.
        if (waiter->loop)
            QMetaObject::invokeMethod(waiter->loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    GetPrintThread().Queue(
        std::move(name), [finish, job = std::move(job)] { finish(job()); },
        [finish] { finish(kPrintJobDropped); });

    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        {
            std::lock_guard lock(waiter->mutex);
            if (waiter->finished) return waiter->result;
            waiter->loop = &loop;
        }
        // The loop may also end early, with the application's: the job is waited for all the same.
        loop.exec();
        std::unique_lock lock(waiter->mutex);
        waiter->done.wait(lock, [&] { return waiter->finished; });
        waiter->loop = nullptr;
        return waiter->result;
    }
    std::unique_lock lock(waiter->mutex);
    waiter->done.wait(lock, [&] { return waiter->finished; });
    return waiter->result;
}

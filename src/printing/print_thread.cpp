/*
 * Runs queued print jobs one at a time on a single jthread. Queue appends under m_mutex and wakes
 * Run, which pops the front entry, sets m_busy and runs the job outside the lock. Stop closes the
 * queue, hands the waiting entries to their dropped callbacks, requests stop and joins. Jobs learn
 * of the stop through PrintStopRequested, which reads a thread_local pointer to Run's stop token.
 */
#include "printing/print_thread.h"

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
    // The thread stays joinable until Stop moves it out, so a second Start does nothing.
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
    // The lock is already released here, so a dropped callback may call into this object without
    // deadlocking.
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
        // The stop is requested before the wake, so Run's wait sees it together with the emptied
        // queue and returns instead of sleeping again.
        thread.request_stop();
    }
    m_wake.notify_all();
    // Left unmarked: an order among them is printed again at the next start.
    for (Entry& entry : left) {
        LogPrintW('i', "[PrintThread] " + entry.name + " dropped: the program is ending");
        if (entry.dropped) entry.dropped();
    }
    // The join comes after the lock is released, because Run takes m_mutex to clear m_busy after
    // its job.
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
            // Since Stop empties the queue, a stop makes the predicate false, so wait returns
            // false and the loop ends.
            if (!m_wake.wait(lock, stop, [this] { return !m_queue.empty(); })) break;
            entry = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
        }
        // The job runs unlocked, so Queue, Idle and Stop stay available while it writes.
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

// This is false on every thread other than a running print thread.
bool PrintStopRequested() {
    return t_printStop && t_printStop->stop_requested();
}

#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The print thread: the one place where documents go out. A COM port's line runs at some 960
// bytes a second, so a ticket takes seconds and a stalled printer the whole write bound; the
// window hands every job here and goes on. Jobs run one after the other in the order they were
// queued, so tickets come out in the order they were asked for and no two writers ever share a
// port: order prints, the printer page's sample and the 생각대로 hand-off all write through
// g_serialPrinter on this thread only.
class PrintThread {
  public:
    using Job = std::function<void()>;

    PrintThread() = default;
    ~PrintThread();
    PrintThread(const PrintThread&) = delete;
    PrintThread& operator=(const PrintThread&) = delete;

    // Starts the thread unless it runs.
    void Start();
    bool Running() const;

    // Queues `job` behind every job queued before it. `name` says in the log what a dropped
    // job was. A thread that is not running (or stopping) takes nothing: `dropped` runs at once
    // instead, and the result is false. A screen that waits for a job's outcome has the job
    // (and `dropped`) report it through a posted answer: nothing waits for the print thread.
    bool Queue(std::string name, Job job, Job dropped = {});

    // Ends the thread: every queued job is dropped (its `dropped` runs, its name is logged), the
    // job in progress ends after the copy it is writing (PrintStopRequested), and the thread is
    // joined. The caller holds no lock a job takes. The number of jobs dropped; -1 when the
    // thread was not running.
    int Stop();

    // Jobs waiting behind the one in progress.
    std::size_t Queued() const;
    // No job waiting and none in progress.
    bool Idle() const;

  private:
    struct Entry {
        std::string name;
        Job job;
        Job dropped;
    };
    void Run(std::stop_token stop);

    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Entry> m_queue;
    bool m_accepting = false;
    bool m_busy = false;  // a job is in progress
    std::jthread m_thread;
};

// The program's print thread; the main window starts and stops it.
PrintThread& GetPrintThread();

// True inside a job while its print thread is being stopped: the job ends after the copy in
// progress and leaves the rest (an order stays unmarked, so the next start prints it again).
bool PrintStopRequested();

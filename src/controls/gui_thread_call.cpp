#include "controls/gui_thread_call.h"

#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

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

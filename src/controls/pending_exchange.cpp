#include "controls/pending_exchange.h"

#include <QApplication>
#include <QThread>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "controls/qt_prompter.h"
#include "core/http.h"
#include "core/log.h"

namespace {

enum class Phase { Running, Ending, TearingDown };
std::atomic<Phase> g_phase{Phase::Running};

// Holds per window; the window's enabled state before its first hold.
struct BusyState {
    int holds = 0;
    bool wasEnabled = true;
};
std::map<const QWidget*, BusyState>& BusyWindows() {
    static std::map<const QWidget*, BusyState> windows;
    return windows;
}

struct Pending {
    std::string name;
    AnswerTarget target;
    BusyHold busy;
    std::jthread worker;  // none for an awaited answer
};

std::mutex g_mutex;
std::map<std::uint64_t, Pending>& Table() {
    static std::map<std::uint64_t, Pending> table;
    return table;
}
std::uint64_t g_nextId = 1;

std::uint64_t Register(const AnswerTarget& target, bool holdBusy, std::string name) {
    Pending pending;
    pending.name = std::move(name);
    pending.target = target;
    if (holdBusy && target.Screen()) pending.busy = BusyHold(target.Screen());
    std::lock_guard lock(g_mutex);
    const std::uint64_t id = g_nextId++;
    Table().emplace(id, std::move(pending));
    return id;
}

// On the window's thread: the answer of exchange `id` is in.
void TakeAnswer(std::uint64_t id, const std::function<void()>& apply) {
    Pending pending;
    {
        std::lock_guard lock(g_mutex);
        auto found = Table().find(id);
        if (found == Table().end()) return;  // joined by the teardown already
        pending = std::move(found->second);
        Table().erase(found);
    }
    // The worker posted this as its last act: it is ending, if not gone.
    if (pending.worker.joinable()) pending.worker.join();
    pending.busy.Release();
    if (!apply) return;  // the worker failed and said why
    if (ProgramEnding()) {
        LogPrintW('i', "[PendingExchange] " + pending.name + ": answer dropped, the program ends");
        return;
    }
    if (!pending.target.StillAsking()) {
        LogPrintW('i', "[PendingExchange] " + pending.name +
                           ": answer dropped, the screen that asked is closed");
        return;
    }
    BoxOwnerScope owner(pending.target.Screen());
    apply();
}

void Post(std::uint64_t id, std::function<void()> apply) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [id, apply = std::move(apply)] { TakeAnswer(id, apply); }, Qt::QueuedConnection);
}

}  // namespace

void MarkProgramEnding() {
    g_phase = Phase::Ending;
    AbortExchanges();
}

void BeginTeardown() {
    g_phase = Phase::TearingDown;
}

bool ProgramEnding() {
    return g_phase.load() != Phase::Running;
}

bool DialogsRefused() {
    return g_phase.load() == Phase::Ending;
}

void ResetProgramPhase() {
    g_phase = Phase::Running;
}

// ---------------------------------------------------------------------------------------------

BusyHold::BusyHold(QWidget* window) : m_window(window) {
    if (!window) return;
    BusyState& state = BusyWindows()[window];
    if (state.holds++ == 0) {
        state.wasEnabled = window->isEnabled();
        window->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

BusyHold::~BusyHold() {
    Release();
}

BusyHold::BusyHold(BusyHold&& other) noexcept : m_window(std::move(other.m_window)) {
    other.m_window = nullptr;
}

BusyHold& BusyHold::operator=(BusyHold&& other) noexcept {
    if (this != &other) {
        Release();
        m_window = std::move(other.m_window);
        other.m_window = nullptr;
    }
    return *this;
}

void BusyHold::Release() {
    if (!m_window) return;
    QWidget* window = m_window.data();
    m_window = nullptr;
    auto found = BusyWindows().find(window);
    if (found == BusyWindows().end()) return;
    if (--found->second.holds > 0) return;
    const bool wasEnabled = found->second.wasEnabled;
    BusyWindows().erase(found);
    QApplication::restoreOverrideCursor();
    window->setEnabled(wasEnabled);
}

int BusyCount(const QWidget* window) {
    const auto found = BusyWindows().find(window);
    return found == BusyWindows().end() ? 0 : found->second.holds;
}

// ---------------------------------------------------------------------------------------------

AnswerTarget::AnswerTarget(QWidget* screen) : m_screen(screen), m_hadScreen(screen != nullptr) {
    if (const auto* counted = dynamic_cast<const CountedOpening*>(screen))
        m_opening = counted->Opening();
}

bool AnswerTarget::StillAsking() const {
    if (!m_hadScreen) return true;
    if (!m_screen) return false;
    // A dialog driven without a run of its own (opening 0) is asked as a plain screen is.
    if (const auto* counted = dynamic_cast<const CountedOpening*>(m_screen.data()))
        return counted->Opening() == m_opening && (m_opening == 0 || counted->IsOpen());
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace pending_detail {

bool Start(const AnswerTarget& target, bool holdBusy, std::string name, Work work) {
    if (ProgramEnding()) {
        LogPrintW('i', "[PendingExchange] " + name + ": not started, the program ends");
        return false;
    }
    const std::string logName = name;
    const std::uint64_t id = Register(target, holdBusy, std::move(name));
    std::lock_guard lock(g_mutex);
    auto found = Table().find(id);
    try {
        found->second.worker = std::jthread([id, work = std::move(work)](std::stop_token stop) {
            // The close's abort ends an exchange with a peer at once.
            HttpAbortScope abort(stop);
            std::function<void()> apply;
            try {
                apply = work(stop);
            } catch (const std::exception& e) {
                LogPrint('e', "[PendingExchange] an exchange ended with an exception: %s",
                         e.what());
            }
            Post(id, std::move(apply));
        });
    } catch (const std::system_error& e) {
        LogPrintW('e',
                  "[PendingExchange] " + logName + ": no worker could be started: " + e.what());
        Table().erase(found);
        return false;
    }
    return true;
}

std::function<void(std::function<void()>)> Await(const AnswerTarget& target, bool holdBusy,
                                                 std::string name) {
    const std::uint64_t id = Register(target, holdBusy, std::move(name));
    return [id](std::function<void()> apply) { Post(id, std::move(apply)); };
}

}  // namespace pending_detail

void AbortExchanges() {
    std::lock_guard lock(g_mutex);
    for (auto& [id, pending] : Table())
        if (pending.worker.joinable()) pending.worker.request_stop();
}

void JoinExchanges() {
    std::map<std::uint64_t, Pending> taken;
    {
        std::lock_guard lock(g_mutex);
        taken.swap(Table());
    }
    for (auto& [id, pending] : taken) {
        if (!pending.worker.joinable()) continue;
        pending.worker.request_stop();
        pending.worker.join();
    }
    // The holds go with the entries, on this thread.
}

std::size_t PendingExchangeCount() {
    std::lock_guard lock(g_mutex);
    return Table().size();
}

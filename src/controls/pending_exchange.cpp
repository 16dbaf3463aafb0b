#include "controls/pending_exchange.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QThread>
#include <QWindow>
#include <atomic>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "controls/qt_prompter.h"
#include "core/http.h"
#include "core/log.h"

namespace {

enum class Phase { Running, Ending, TearingDown };
std::atomic<Phase> g_phase{Phase::Running};

// What shows the wait cursor over a held screen. Qt shows no cursor of a disabled widget: over
// a disabled child it shows that of the nearest enabled ancestor, and over a disabled window
// none of its own, so the window system shows whatever lies behind (the desktop's pointer). A
// held screen is disabled, and so is every widget inside it. It is covered by a window of its
// own, a native child without a face (what lies under it shows through, painted as ever) whose
// cursor is set on the window itself, where no widget's enabled state reaches. Pointer input
// over the screen goes to that window, which, disabled with the screen, drops it.
class WaitCover : public QWidget {
  public:
    explicit WaitCover(QWidget& screen) : QWidget(&screen), m_screen(screen), m_window(this) {
        // The native window sits inside a carrier of its own: the siblings of a native child are
        // made native too, and those, disabled with the screen, would show no cursor.
        m_window.setAttribute(Qt::WA_DontCreateNativeAncestors);
        m_window.setAttribute(Qt::WA_NativeWindow);
        m_window.installEventFilter(this);
        screen.installEventFilter(this);
        setGeometry(screen.rect());
        m_window.setGeometry(rect());
        CoverWindow();
        m_window.show();
        show();
        raise();
    }
    ~WaitCover() override { m_screen.removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_screen && event->type() == QEvent::Resize) {
            setGeometry(m_screen.rect());
            m_window.setGeometry(rect());
        } else if (watched == &m_window && event->type() == QEvent::WinIdChange) {
            // Made when the screen's window is: the cursor goes on it then.
            CoverWindow();
        } else if (watched == m_window.windowHandle() && event->type() == QEvent::CursorChange) {
            // Whatever resets it, the held screen's cursor is the wait cursor.
            CoverWindow();
        }
        return false;
    }

  private:
    void CoverWindow() {
        QWindow* window = m_window.windowHandle();
        if (!window) return;
        if (window != m_watched) {
            window->installEventFilter(this);
            m_watched = window;
        }
        if (window->cursor().shape() != Qt::WaitCursor) window->setCursor(Qt::WaitCursor);
    }

    QWidget& m_screen;
    QWidget m_window;
    QPointer<QWindow> m_watched;
};

// Holds per screen; what the first hold found, to give back with the last.
struct BusyState {
    int holds = 0;
    bool wasEnabled = true;  // the screen's own state (Qt::WA_ForceDisabled), not its parent's
    bool hadCursor = false;
    QCursor cursor;
    // The field inside the screen that had the focus, and where the disabling left it.
    QPointer<QWidget> focus;
    QPointer<QWidget> focusAfter;
    QPointer<WaitCover> cover;
    QMetaObject::Connection destroyed;
};

// The widget of the screen's window that has (or will have, when the window is active again) the
// focus, when it is the screen or inside it.
QWidget* FocusInside(QWidget& screen) {
    QWidget* focus = screen.window()->focusWidget();
    return focus && (focus == &screen || screen.isAncestorOf(focus)) ? focus : nullptr;
}

std::map<const QWidget*, BusyState>& BusyScreens() {
    static std::map<const QWidget*, BusyState> screens;
    return screens;
}

struct Pending {
    std::string name;
    AnswerTarget target;
    BusyHold busy;
    // Made on the window's thread before the work ran, and destroyed there, whatever becomes
    // of the answer: what it captured (a screen's hold, the ask) never ends on a worker.
    pending_detail::Apply apply;
    std::jthread worker;  // none for an awaited answer
    // Started by what a box's answer set going while answers waited for that box (the accept a
    // confirmation sends, and what its answer starts in turn): those answers wait until this
    // one has been told too, so that their boxes never open over its result.
    bool toldFirst = false;
};

std::mutex g_mutex;
std::map<std::uint64_t, Pending>& Table() {
    static std::map<std::uint64_t, Pending> table;
    return table;
}
std::uint64_t g_nextId = 1;

// The exchanges told before the answers that waited for a box (window's thread): those started
// between that box's answer and the answers' next turn (the code the answer resumes), or while
// the answer of one of them is applied. How many are not told yet, and how many are being
// applied now.
bool g_wakeOfABox = false;
std::size_t g_toldFirstPending = 0;
int g_toldFirstApplying = 0;

// Modal runs ended whose loop has not returned yet (window's thread): the code that resumes after
// them (the accept a confirmed time sends once its picker's run returns) has not run, and the
// answers that waited for a box wait for it, whatever else that loop takes before it returns.
int g_runsEnding = 0;
bool g_retakeOnceRunsReturn = false;

std::uint64_t Register(const AnswerTarget& target, bool holdBusy, std::string name,
                       pending_detail::Apply apply) {
    Pending pending;
    pending.name = std::move(name);
    pending.target = target;
    pending.apply = std::move(apply);
    pending.toldFirst = g_wakeOfABox || g_toldFirstApplying > 0;
    if (pending.toldFirst) ++g_toldFirstPending;
    if (holdBusy && target.Screen()) pending.busy = BusyHold(target.Screen());
    std::lock_guard lock(g_mutex);
    const std::uint64_t id = g_nextId++;
    Table().emplace(id, std::move(pending));
    return id;
}

// Answers in that wait for a box of another screen to be answered, in the order they came.
// Window's thread; the count is read from any.
struct WaitingAnswer {
    Pending pending;
    bool failed = false;
    bool waitLogged = false;  // for the exchanges to be told first
};
std::deque<WaitingAnswer>& WaitingAnswers() {
    static std::deque<WaitingAnswer> waiting;
    return waiting;
}
std::atomic<std::size_t> g_waitingCount{0};
bool g_retakePosted = false;

void Settle(Pending pending, bool failed);

void PostWaitingAnswers();

// The answers that waited, each in turn, as long as no box of another screen is open over it
// and every exchange the answered box set going has been told.
void TakeWaitingAnswers() {
    g_retakePosted = false;
    if (g_wakeOfABox && g_runsEnding > 0) {
        // The box's answer ended a dialog whose loop took this turn before it returned: taken
        // again once it has, and the code after it started what it starts (ModalRunReturned).
        g_retakeOnceRunsReturn = true;
        return;
    }
    g_wakeOfABox = false;
    for (std::size_t turns = WaitingAnswers().size(); turns > 0 && !WaitingAnswers().empty();
         --turns) {
        WaitingAnswer next = std::move(WaitingAnswers().front());
        WaitingAnswers().pop_front();
        if (!next.pending.toldFirst && g_toldFirstPending > 0) {
            // The accept that the confirmation sent is not told yet: its result box comes
            // first. Taken again once it has been (Settle).
            if (!next.waitLogged)
                LogPrintW('i', "[PendingExchange] " + next.pending.name +
                                   ": answer waits until the exchange the answered box started "
                                   "has been told");
            next.waitLogged = true;
            WaitingAnswers().push_back(std::move(next));
            continue;
        }
        --g_waitingCount;
        Settle(std::move(next.pending), next.failed);
    }
}

// One of the exchanges to be told first is: applied (its boxes answered) or dropped.
void ToldFirstDone() {
    if (--g_toldFirstPending == 0 && !WaitingAnswers().empty()) PostWaitingAnswers();
}

// Applies under the mark that has the exchanges it starts told first as well.
struct ApplyingToldFirst {
    explicit ApplyingToldFirst(bool on) : m_on(on) {
        if (m_on) ++g_toldFirstApplying;
    }
    ~ApplyingToldFirst() {
        if (m_on) --g_toldFirstApplying;
    }
    ApplyingToldFirst(const ApplyingToldFirst&) = delete;
    ApplyingToldFirst& operator=(const ApplyingToldFirst&) = delete;
    const bool m_on;
};

// On the window's thread, with the exchange's worker gone: the answer is applied, dropped, or
// waits for the box staff are answering.
void Settle(Pending pending, bool failed) {
    if (!ProgramEnding() && pending.apply && pending.target.StillAsking()) {
        QWidget* screen = pending.target.Screen();
        if (screen && BoxOpenBeyond(*screen)) {
            // Staff answer a question about something else (the accept's confirmation): this
            // answer, and the box it may bring, come once they have. Its screen stays held.
            LogPrintW('i', "[PendingExchange] " + pending.name +
                               ": answer waits until the open box is answered");
            WaitingAnswers().push_back({std::move(pending), failed});
            ++g_waitingCount;
            return;
        }
    }
    const bool toldFirst = pending.toldFirst;
    pending.busy.Release();
    if (ProgramEnding()) {
        LogPrintW('i', "[PendingExchange] " + pending.name + ": answer dropped, the program ends");
    } else if (!pending.target.StillAsking()) {
        LogPrintW('i', "[PendingExchange] " + pending.name +
                           ": answer dropped, the screen that asked is closed");
    } else if (pending.apply) {
        BoxOwnerScope owner(pending.target.Screen());
        ApplyingToldFirst applying(toldFirst);
        pending.apply(failed);
    }
    if (toldFirst) ToldFirstDone();
}

// On the window's thread: the answer of exchange `id` is in (failed: its work threw).
void TakeAnswer(std::uint64_t id, bool failed) {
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
    Settle(std::move(pending), failed);
}

void Post(std::uint64_t id, bool failed) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [id, failed] { TakeAnswer(id, failed); }, Qt::QueuedConnection);
}

}  // namespace

void MarkProgramEnding() {
    g_phase = Phase::Ending;
    AbortExchanges();
}

void BeginTeardown() {
    g_phase = Phase::TearingDown;
}

void RefuseTeardownBoxes() {
    Phase tearingDown = Phase::TearingDown;
    g_phase.compare_exchange_strong(tearingDown, Phase::Ending);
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

BusyHold::BusyHold(QWidget* screen) : m_screen(screen) {
    if (!screen) return;
    BusyState& state = BusyScreens()[screen];
    if (state.holds++ > 0) return;
    // The screen's own state: a dialog held while its parent is held is enabled again with the
    // parent, not left disabled by what it read from the parent.
    state.wasEnabled = !screen->testAttribute(Qt::WA_ForceDisabled);
    state.hadCursor = screen->testAttribute(Qt::WA_SetCursor);
    if (state.hadCursor) state.cursor = screen->cursor();
    state.focus = FocusInside(*screen);
    // A dialog or box of the screen's already open waits for staff, not for the peer: it goes on
    // taking input (as one opened over the held screen does).
    std::vector<QPointer<QWidget>> open;
    for (QWidget* child : screen->findChildren<QWidget*>())
        if (child->isWindow() && child->isVisible() && child->isEnabled()) open.emplace_back(child);
    // On the screen, not the application: the popup and every other window keep theirs.
    screen->setCursor(Qt::WaitCursor);
    screen->setEnabled(false);
    for (const QPointer<QWidget>& window : open)
        if (window) window->setEnabled(true);
    state.focusAfter = screen->window()->focusWidget();
    state.cover = new WaitCover(*screen);
    // Destroyed while held (its opener ended meanwhile): its entry goes with it, so a later
    // screen at the same address starts with none.
    state.destroyed =
        QObject::connect(screen, &QObject::destroyed, [screen] { BusyScreens().erase(screen); });
}

BusyHold::~BusyHold() {
    Release();
}

BusyHold::BusyHold(BusyHold&& other) noexcept : m_screen(std::move(other.m_screen)) {
    other.m_screen = nullptr;
}

BusyHold& BusyHold::operator=(BusyHold&& other) noexcept {
    if (this != &other) {
        Release();
        m_screen = std::move(other.m_screen);
        other.m_screen = nullptr;
    }
    return *this;
}

void BusyHold::Release() {
    if (!m_screen) return;  // never held, released, or the screen is gone with its entry
    QWidget* screen = m_screen.data();
    m_screen = nullptr;
    auto found = BusyScreens().find(screen);
    if (found == BusyScreens().end()) return;
    if (--found->second.holds > 0) return;
    const BusyState state = found->second;
    BusyScreens().erase(found);
    QObject::disconnect(state.destroyed);
    delete state.cover.data();
    if (state.hadCursor)
        screen->setCursor(state.cursor);
    else
        screen->unsetCursor();
    screen->setEnabled(state.wasEnabled);
    // The field that had the focus has it again, unless staff put it elsewhere meanwhile.
    QWidget* field = state.focus.data();
    if (field && field->isEnabled() && field->isVisible() &&
        field->window()->focusWidget() == state.focusAfter.data())
        field->setFocus(Qt::OtherFocusReason);
}

int BusyCount(const QWidget* screen) {
    const auto found = BusyScreens().find(screen);
    return found == BusyScreens().end() ? 0 : found->second.holds;
}

void TakeInputOverHeldScreens(QWidget& dialog) {
    // Disabled by a held screen it belongs to, not by itself: a window of its own takes input
    // whatever its parent does (Qt enables a window under a disabled parent when asked).
    if (!dialog.isWindow() || dialog.isEnabled() || dialog.testAttribute(Qt::WA_ForceDisabled))
        return;
    dialog.setEnabled(true);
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

bool Start(const AnswerTarget& target, bool holdBusy, std::string name, Work work, Apply apply) {
    if (ProgramEnding()) {
        LogPrintW('i', "[PendingExchange] " + name + ": not started, the program ends");
        return false;
    }
    const std::string logName = name;
    const std::uint64_t id = Register(target, holdBusy, std::move(name), std::move(apply));
    std::lock_guard lock(g_mutex);
    auto found = Table().find(id);
    try {
        found->second.worker =
            std::jthread([id, logName, work = std::move(work)](std::stop_token stop) {
                // The close's abort ends an exchange with a peer at once.
                HttpAbortScope abort(stop);
                bool failed = false;
                try {
                    work(stop);
                } catch (const std::exception& e) {
                    failed = true;
                    LogPrintW('e', "[PendingExchange] " + logName +
                                       ": the exchange ended with an exception: " + e.what());
                } catch (...) {
                    failed = true;
                    LogPrintW('e', "[PendingExchange] " + logName +
                                       ": the exchange ended with an exception");
                }
                Post(id, failed);
            });
    } catch (const std::system_error& e) {
        LogPrintW('e',
                  "[PendingExchange] " + logName + ": no worker could be started: " + e.what());
        const bool toldFirst = found->second.toldFirst;
        Table().erase(found);
        if (toldFirst) ToldFirstDone();
        return false;
    }
    return true;
}

std::function<void()> Await(const AnswerTarget& target, bool holdBusy, std::string name,
                            Apply apply) {
    const std::uint64_t id = Register(target, holdBusy, std::move(name), std::move(apply));
    return [id] { Post(id, false); };
}

}  // namespace pending_detail

namespace {

void PostWaitingAnswers() {
    QCoreApplication* app = QCoreApplication::instance();
    if (g_retakePosted || !app) return;
    g_retakePosted = true;
    QMetaObject::invokeMethod(
        app, [] { TakeWaitingAnswers(); }, Qt::QueuedConnection);
}

}  // namespace

void BoxAnswered() {
    if (WaitingAnswers().empty()) return;
    // After the code the answer resumes has run (the accept goes out once its time is
    // confirmed), in the window's own turn; what that code starts is told first.
    g_wakeOfABox = true;
    PostWaitingAnswers();
}

void BoxClosedUnanswered() {
    if (!WaitingAnswers().empty()) PostWaitingAnswers();
}

std::size_t AnswersWaitingForABox() {
    return g_waitingCount.load();
}

void ModalRunEnding() {
    ++g_runsEnding;
}

void ModalRunReturned() {
    if (g_runsEnding > 0) --g_runsEnding;
    if (g_runsEnding == 0 && std::exchange(g_retakeOnceRunsReturn, false)) PostWaitingAnswers();
}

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
    WaitingAnswers().clear();
    g_waitingCount = 0;
    g_wakeOfABox = false;
    g_retakeOnceRunsReturn = false;
    g_toldFirstPending = 0;
    // The holds go with the entries, on this thread.
}

std::size_t PendingExchangeCount() {
    std::lock_guard lock(g_mutex);
    return Table().size() + g_waitingCount.load();
}

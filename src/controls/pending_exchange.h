#pragma once
#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>

// How a screen waits for a peer (the platform, an agency, the address search, a printer): it
// starts the exchange on a worker of its own with owned copies of what the exchange needs,
// stays busy, and gets the answer as a call posted to the window's thread, which applies it.
// Nothing on the window's thread waits for the worker, and no event loop runs inside another
// for it: answers are taken in the order they arrive.
//
// The program's close (MarkProgramEnding) aborts every exchange (the runner's abort, through
// HttpAbortScope) and drops the answers that come after; the teardown joins the workers
// (JoinExchanges) before the databases close.

// ---- The program's end --------------------------------------------------------------------

// The close has begun: no exchange starts any more, every pending one is aborted, and the
// dialogs and boxes that code resuming after an ended dialog would still open end at once.
void MarkProgramEnding();
// The window's loop has returned and the teardown runs: boxes are shown again (a hand-over
// that cannot start the launcher says so), exchanges still do not start.
void BeginTeardown();
// From MarkProgramEnding until ResetProgramPhase.
bool ProgramEnding();
// While the close unwinds the dialogs: a dialog or box asked for now is not shown.
bool DialogsRefused();
// A new window is there (tests build one after another in one process).
void ResetProgramPhase();

// ---- Busy windows -------------------------------------------------------------------------

// While at least one hold on it lives, a window takes no input and the wait cursor shows.
// Holds are counted per window, not nested by scope: read-then-change and search-then-link
// hold the window through both exchanges, and the window comes back once the last hold goes,
// in whatever order the holds end. Window's thread only.
class BusyHold {
  public:
    BusyHold() = default;
    explicit BusyHold(QWidget* window);
    ~BusyHold();
    BusyHold(BusyHold&& other) noexcept;
    BusyHold& operator=(BusyHold&& other) noexcept;
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

    void Release();

  private:
    QPointer<QWidget> m_window;
};

// How many holds a window has: a busy dialog refuses to be ended by staff.
int BusyCount(const QWidget* window);

// ---- Where an answer goes -----------------------------------------------------------------

// The screen that asked, and which opening of it when it is a dialog: a dialog opened again
// for another order drops the answers of its earlier opening, and a dialog that was ended
// (only the program's close can end a busy one) drops them too.
class AnswerTarget {
  public:
    AnswerTarget() = default;
    explicit AnswerTarget(QWidget* screen);

    QWidget* Screen() const { return m_screen.data(); }
    // The screen is still there, in the opening that asked.
    bool StillAsking() const;

  private:
    QPointer<QWidget> m_screen;
    std::uint64_t m_opening = 0;
    bool m_hadScreen = false;
};

// Dialogs count their openings (controls/modal_dialog.h does).
class CountedOpening {
  public:
    virtual ~CountedOpening() = default;
    virtual std::uint64_t Opening() const = 0;
    virtual bool IsOpen() const = 0;
};

// ---- Exchanges ----------------------------------------------------------------------------

namespace pending_detail {
// The worker's part: it returns what the window's thread is to run with its answer.
using Work = std::function<std::function<void()>(std::stop_token)>;
bool Start(const AnswerTarget& target, bool holdBusy, std::string name, Work work);
// An answer another thread gives (a print job): deliver posts it once.
std::function<void(std::function<void()>)> Await(const AnswerTarget& target, bool holdBusy,
                                                 std::string name);
}  // namespace pending_detail

// Starts `work` on a worker of its own, inside an HttpAbortScope of its stop token, and runs
// `apply` with its answer on the window's thread once it is in: unless the program is ending,
// or the target's screen is gone or in another opening (an empty target always applies). With
// holdBusy the target's screen is busy until the answer has been applied or dropped. A box
// `apply` shows belongs to the target's screen. `work` gets owned copies only: it never reads
// or writes a screen's objects. False, with a log line, when the program is ending or no
// worker could be started: `apply` then never runs.
template <typename Answer>
bool StartExchange(const AnswerTarget& target, std::string name,
                   std::function<Answer(std::stop_token)> work, std::function<void(Answer&)> apply,
                   bool holdBusy = true) {
    return pending_detail::Start(target, holdBusy, std::move(name),
                                 [work = std::move(work), apply = std::move(apply)](
                                     std::stop_token stop) mutable -> std::function<void()> {
                                     auto answer = std::make_shared<Answer>(work(stop));
                                     return [apply = std::move(apply), answer] { apply(*answer); };
                                 });
}

// An answer that a thread of somebody else's gives, as the print thread gives a print job's:
// the returned function (any thread, once) posts it to the window's thread, where `apply` runs
// as for StartExchange. The screen is busy until then; the program's close drops it.
template <typename Answer>
std::function<void(Answer)> AwaitAnswer(const AnswerTarget& target, std::string name,
                                        std::function<void(Answer&)> apply, bool holdBusy = true) {
    auto deliver = pending_detail::Await(target, holdBusy, std::move(name));
    auto shared = std::make_shared<std::function<void(Answer&)>>(std::move(apply));
    return [deliver, shared](Answer answer) {
        auto held = std::make_shared<Answer>(std::move(answer));
        deliver([shared, held] { (*shared)(*held); });
    };
}

// The close: every exchange's stop is requested (an exchange with a peer ends at once), and
// the answers that come after are dropped.
void AbortExchanges();
// The teardown: returns once every exchange's worker has ended. Window's thread.
void JoinExchanges();
// Exchanges and awaited answers not in yet.
std::size_t PendingExchangeCount();

#pragma once
#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <type_traits>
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
// A shut-down signal came while the teardown shows its boxes: from here on they are refused
// again, as while the close unwinds the dialogs. Nothing changes before the teardown.
void RefuseTeardownBoxes();
// From MarkProgramEnding until ResetProgramPhase.
bool ProgramEnding();
// While the close unwinds the dialogs: a dialog or box asked for now is not shown.
bool DialogsRefused();
// A new window is there (tests build one after another in one process).
void ResetProgramPhase();

// ---- Busy screens -------------------------------------------------------------------------

// While at least one hold on it lives, a screen takes no input and shows the wait cursor: it is
// disabled, and covered by a faceless window of its own that carries the cursor (Qt shows none
// of a disabled widget). Only the screen that asked is held (a dialog, a settings page, a
// button), never the window it sits in: the new-order popup, the lists and every other screen go
// on meanwhile, and so does a dialog of the screen's already open. Holds are counted per screen,
// not nested by scope: read-then-change and search-then-link hold the screen through both
// exchanges, and it comes back once the last hold goes, in whatever order the holds end, as it
// was before the first (its own enabled state, not the one a held parent gave it, and the focus
// in the field that had it, unless staff put it elsewhere meanwhile). A screen destroyed while
// held takes its holds and its cursor with it. Window's thread only.
class BusyHold {
  public:
    BusyHold() = default;
    explicit BusyHold(QWidget* screen);
    ~BusyHold();
    BusyHold(BusyHold&& other) noexcept;
    BusyHold& operator=(BusyHold&& other) noexcept;
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

    void Release();

  private:
    QPointer<QWidget> m_screen;
};

// How many holds a screen has: a busy dialog refuses to be ended by staff.
int BusyCount(const QWidget* screen);

// A dialog or box about to run over a held screen (one it belongs to, or one inside it) takes
// input all the same: it waits for staff, not for the peer, and the cursor over it is the usual
// one. ModalDialog, the new-order popup and the message boxes call it before they run.
void TakeInputOverHeldScreens(QWidget& dialog);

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
// The worker's part: fills the answer that `apply` reads. It may throw.
using Work = std::function<void(std::stop_token)>;
// The window's part, built before the work runs and owned on the window's thread: it runs with
// the answer, or with failed set when the work ended with an exception.
using Apply = std::function<void(bool failed)>;
bool Start(const AnswerTarget& target, bool holdBusy, std::string name, Work work, Apply apply);
// An answer another thread gives (a print job): the returned function posts it once.
std::function<void()> Await(const AnswerTarget& target, bool holdBusy, std::string name,
                            Apply apply);
}  // namespace pending_detail

// What a screen says of an exchange that ended with an exception (a fault of the program, logged
// with its cause) where none of its own failure boxes fits.
inline constexpr char kExchangeFailedText[] = "처리하지 못했습니다. 잠시 후 다시 시도해 주세요.";

// Starts `work` on a worker of its own, inside an HttpAbortScope of its stop token, and runs
// `apply` with its answer on the window's thread once it is in: unless the program is ending,
// or the target's screen is gone or in another opening (an empty target always applies). A work
// that ends with an exception (logged) answers all the same, with `failed` set and a
// default-made answer: the asker turns it into its box and its screen comes back. With holdBusy
// the target's screen is busy until the answer has been applied or dropped. A box `apply` shows
// belongs to the target's screen. `apply` and what it holds are made, run and destroyed on the
// window's thread only. `work` gets owned copies only: it never reads or writes a screen's
// objects. False, with a log line, when the program is ending or no worker could be started:
// `apply` then never runs.
template <typename Answer>
bool StartExchange(const AnswerTarget& target, std::string name,
                   std::function<Answer(std::stop_token)> work,
                   std::function<void(Answer& answer, bool failed)> apply, bool holdBusy = true) {
    static_assert(std::is_default_constructible_v<Answer>,
                  "a failed exchange answers with a default-made answer");
    auto answer = std::make_shared<Answer>();
    return pending_detail::Start(
        target, holdBusy, std::move(name),
        [work = std::move(work), answer](std::stop_token stop) { *answer = work(stop); },
        [apply = std::move(apply), answer](bool failed) {
            if (failed) *answer = Answer();
            apply(*answer, failed);
        });
}

// An answer that a thread of somebody else's gives, as the print thread gives a print job's:
// the returned function (any thread, once) posts it to the window's thread, where `apply` runs
// as for StartExchange. The screen is busy until then; the program's close drops it. `apply`
// stays on the window's thread: the function handed out holds only the answer.
template <typename Answer>
std::function<void(Answer)> AwaitAnswer(const AnswerTarget& target, std::string name,
                                        std::function<void(Answer&)> apply, bool holdBusy = true) {
    auto held = std::make_shared<Answer>();
    auto deliver = pending_detail::Await(target, holdBusy, std::move(name),
                                         [apply = std::move(apply), held](bool) { apply(*held); });
    return [deliver, held](Answer answer) {
        *held = std::move(answer);
        deliver();
    };
}

// ---- One box at a time ---------------------------------------------------------------------

// An answer whose screen is not the one of a box or save dialog staff are answering (the
// accept's confirmation over an order's detail, while a settings page's answer comes) waits
// until that box is answered, its screen held meanwhile: the box the answer brings never opens
// over a question about something else. The answers of the box's own screen, and those the
// window applies itself (no screen), are taken at once. QtPrompter calls BoxAnswered when a box
// or save dialog is answered; the answers that waited are then taken in turn, in the window's
// next turn, once every exchange that answering the box set going has been told: those started
// before that turn (the accept the confirmation sends) and those started while the answer of one
// of them is applied (the question about the order's state an unanswered accept asks), so that
// the waiting answer's box never opens at the same moment as their result box ("주문 접수되었습
// 니다."). Those exchanges' own answers are taken at once.
void BoxAnswered();
// A box was closed unanswered (it stepped aside for a new order's popup): the answers that
// waited for it are taken in the window's next turn, as long as no other box is open over them.
// Nothing its answer resumes runs, so no exchange is told before them.
void BoxClosedUnanswered();
// Answers in that wait for a box (they count among PendingExchangeCount too).
std::size_t AnswersWaitingForABox();
// A box's answer that ends a dialog (the accept-time picker's confirmation) resumes the code
// that ran the dialog only once the dialog's loop has returned, and that loop may take other
// turns first: the answers that waited for the box wait for that too. ModalDialog calls
// ModalRunEnding when a run it shows is ended and ModalRunReturned once its loop has returned.
void ModalRunEnding();
void ModalRunReturned();

// The close: every exchange's stop is requested (an exchange with a peer ends at once), and
// the answers that come after are dropped.
void AbortExchanges();
// The teardown: returns once every exchange's worker has ended. Window's thread.
void JoinExchanges();
// Exchanges and awaited answers not in or not applied yet.
std::size_t PendingExchangeCount();

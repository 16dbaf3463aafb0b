#include "controls/pending_exchange.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "controls/gui_thread_call.h"
#include "controls/modal_dialog.h"
#include "controls/qt_prompter.h"
#include "core/http.h"
#include "fakes/fake_peer.h"
#include "support/gui_pump.h"
#include "support/temp_program_folder.h"
#include "support/x_server_child.h"
#include "x_cursor.h"

namespace {

// What a test hands a worker: it answers once the test opens the gate, never by time.
class Gate {
  public:
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // False when the exchange's stop came first.
    bool Wait(std::stop_token stop) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, stop, [this] { return m_open; });
        return m_open;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_open = false;
};

// A screen that counts its openings, as a reused dialog does.
class CountedScreen : public QWidget, public CountedOpening {
  public:
    std::uint64_t Opening() const override { return opening; }
    bool IsOpen() const override { return open; }
    std::uint64_t opening = 1;
    bool open = true;
};

class PendingExchangeTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetProgramPhase(); }
    void TearDown() override {
        JoinExchanges();
        ResetProgramPhase();
    }

    // Starts an exchange whose worker waits for `gate` and answers `value`; the window's thread
    // notes the answers it applies, in order.
    bool Start(QWidget* screen, Gate& gate, int value) {
        return StartExchange<int>(
            AnswerTarget(screen), "test " + std::to_string(value),
            [&gate, value](std::stop_token stop) { return gate.Wait(stop) ? value : -value; },
            [this](int& answer, bool failed) {
                EXPECT_FALSE(failed);
                applied.push_back(answer);
                appliedOnGuiThread =
                    appliedOnGuiThread && QThread::currentThread() == qApp->thread();
                ownerWhileApplied = BoxOwner();
            });
    }

    std::vector<int> applied;
    bool appliedOnGuiThread = true;
    QWidget* ownerWhileApplied = nullptr;
};

TEST_F(PendingExchangeTest, AnswersAreTakenInTheOrderTheyArriveOnTheWindowsThread) {
    QWidget screen;
    Gate first, second;
    ASSERT_TRUE(Start(&screen, first, 1));
    ASSERT_TRUE(Start(&screen, second, 2));
    // The later exchange answers first and is applied at once: the earlier one, still out,
    // holds nothing up.
    second.Open();
    ASSERT_TRUE(PumpGuiUntil([&] { return applied.size() == 1; }));
    EXPECT_EQ(applied, std::vector<int>{2});
    first.Open();
    ASSERT_TRUE(PumpGuiUntil([&] { return applied.size() == 2; }));
    EXPECT_EQ(applied, (std::vector<int>{2, 1}));
    EXPECT_TRUE(appliedOnGuiThread);
    EXPECT_EQ(PendingExchangeCount(), 0u);
}

// Read-then-change and search-then-link hold one screen through two exchanges: it comes back
// with the last hold, whichever ends first, and as it was before the first. The wait cursor is
// the screen's own: no other window shows it.
TEST_F(PendingExchangeTest, AScreenIsBusyUntilItsLastExchangeIsIn) {
    for (const bool enabledBefore : {true, false}) {
        SCOPED_TRACE(enabledBefore);
        applied.clear();
        QWidget screen;
        screen.setEnabled(enabledBefore);
        Gate first, second;
        ASSERT_TRUE(Start(&screen, first, 1));
        ASSERT_TRUE(Start(&screen, second, 2));
        EXPECT_FALSE(screen.isEnabled());
        EXPECT_EQ(BusyCount(&screen), 2);
        EXPECT_EQ(screen.cursor().shape(), Qt::WaitCursor);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "only the screen that asked waits";
        first.Open();
        ASSERT_TRUE(PumpGuiUntil([&] { return applied.size() == 1; }));
        EXPECT_FALSE(screen.isEnabled()) << "the second exchange is still out";
        second.Open();
        ASSERT_TRUE(PumpGuiUntil([&] { return applied.size() == 2; }));
        EXPECT_EQ(screen.isEnabled(), enabledBefore);
        EXPECT_EQ(BusyCount(&screen), 0);
        EXPECT_EQ(screen.cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// A hold gives back what the screen itself had, whatever its parent does meanwhile: a dialog held
// while its owner is held too comes back enabled with the owner, whichever hold ends first; a
// cursor of its own comes back; a screen destroyed while held leaves no hold and no cursor.
TEST_F(PendingExchangeTest, AHoldGivesBackTheScreensOwnStateAndCursor) {
    for (const bool ownerFirst : {true, false}) {
        SCOPED_TRACE(ownerFirst ? "owner released first" : "dialog released first");
        QWidget owner;
        QDialog dialog(&owner);
        dialog.setCursor(Qt::PointingHandCursor);
        auto ownerHold = std::make_unique<BusyHold>(&owner);
        auto dialogHold = std::make_unique<BusyHold>(&dialog);
        EXPECT_FALSE(dialog.isEnabled());
        EXPECT_EQ(dialog.cursor().shape(), Qt::WaitCursor);
        (ownerFirst ? ownerHold : dialogHold).reset();
        (ownerFirst ? dialogHold : ownerHold).reset();
        EXPECT_TRUE(owner.isEnabled());
        EXPECT_TRUE(dialog.isEnabled()) << "left disabled by what it read from its owner";
        EXPECT_EQ(dialog.cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(owner.cursor().shape(), Qt::ArrowCursor);
    }
    // The screen goes while held (its opener ended meanwhile): its holds go with it.
    auto screen = std::make_unique<QWidget>();
    const QWidget* gone = screen.get();
    BusyHold first(screen.get());
    BusyHold second(screen.get());
    screen.reset();
    EXPECT_EQ(BusyCount(gone), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    first.Release();  // nothing left to give back
    QWidget next;     // whatever address it gets, it starts with no hold
    EXPECT_EQ(BusyCount(&next), 0);
    EXPECT_TRUE(next.isEnabled());
}

// Holding a screen takes the focus from the field inside it (a disabled field has none); the
// last hold gives it back, unless staff put it elsewhere in the window meanwhile. A dialog of
// the screen's that is open when the hold begins waits for staff, not for the peer: it goes on
// taking input.
TEST_F(PendingExchangeTest, AHoldGivesTheFocusBackAndLeavesTheScreensOpenDialogsAlone) {
    for (const bool movedMeanwhile : {false, true}) {
        SCOPED_TRACE(movedMeanwhile ? "focus moved meanwhile" : "focus left alone");
        QWidget window;
        window.resize(400, 300);
        QWidget page(&window);  // a settings page, held alone
        page.setGeometry(0, 0, 200, 300);
        QLineEdit field(&page);
        QLineEdit elsewhere(&window);
        elsewhere.move(220, 20);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field.setFocus();
        ASSERT_TRUE(field.hasFocus());
        {
            BusyHold held(&page);
            BusyHold second(&page);
            EXPECT_FALSE(field.hasFocus());
            second.Release();
            EXPECT_FALSE(field.hasFocus()) << "still held";
            if (movedMeanwhile) elsewhere.setFocus();
        }
        EXPECT_EQ(QApplication::focusWidget(), movedMeanwhile ? &elsewhere : &field);
    }

    QDialog screen;
    QDialog open(&screen);
    QLineEdit openField(&open);
    QDialog closed(&screen);
    screen.show();
    open.show();
    {
        BusyHold held(&screen);
        EXPECT_FALSE(screen.isEnabled());
        EXPECT_TRUE(open.isEnabled()) << "an open dialog of the held screen takes no input";
        EXPECT_TRUE(openField.isEnabled());
        EXPECT_FALSE(closed.isEnabled()) << "a dialog opened later is let in when it runs";
    }
    EXPECT_TRUE(screen.isEnabled());
    EXPECT_TRUE(open.isEnabled());
    EXPECT_TRUE(closed.isEnabled());
}

// A work that throws still answers on the window's thread: `apply` runs there with the failed
// flag, what it captured is destroyed there, and the screen comes back.
TEST_F(PendingExchangeTest, AnExchangeWhoseWorkThrowsAnswersOnTheWindowsThread) {
    struct Case {
        const char* what;
        std::function<int()> work;
    };
    const Case cases[] = {
        {"a standard exception", []() -> int { throw std::runtime_error("broken reply"); }},
        {"anything else", []() -> int { throw 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Records the thread of every destruction of the copies the answer's closure holds.
        struct Witness {
            std::shared_ptr<std::vector<bool>> onGui = std::make_shared<std::vector<bool>>();
            std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
            Witness() = default;
            Witness(const Witness&) = default;
            ~Witness() {
                std::lock_guard lock(*mutex);
                onGui->push_back(QThread::currentThread() == qApp->thread());
            }
        };
        QWidget screen;
        std::optional<bool> failedFlag;
        int answered = -1;
        bool appliedOnGui = false;
        std::vector<bool> destroyedOnGui;
        std::shared_ptr<std::mutex> mutex;
        {
            Witness witness;
            mutex = witness.mutex;
            auto onGui = witness.onGui;
            ASSERT_TRUE(StartExchange<int>(
                AnswerTarget(&screen), "throwing exchange",
                [work = c.work](std::stop_token) { return work(); },
                [&, witness](int& answer, bool failed) {
                    failedFlag = failed;
                    answered = answer;
                    appliedOnGui = QThread::currentThread() == qApp->thread();
                }));
            EXPECT_FALSE(screen.isEnabled());
            ASSERT_TRUE(PumpGuiUntil([&] { return PendingExchangeCount() == 0; }));
            std::lock_guard lock(*mutex);
            destroyedOnGui = *onGui;
        }
        ASSERT_TRUE(failedFlag.has_value()) << "the failure answered";
        EXPECT_TRUE(*failedFlag);
        EXPECT_EQ(answered, 0) << "a default-made answer";
        EXPECT_TRUE(appliedOnGui);
        EXPECT_FALSE(destroyedOnGui.empty());
        EXPECT_EQ(std::count(destroyedOnGui.begin(), destroyedOnGui.end(), false), 0)
            << "a copy of the answer's captures was destroyed on the worker";
        EXPECT_TRUE(screen.isEnabled());
        EXPECT_EQ(BusyCount(&screen), 0);
    }
}

// A dialog or box opened over a held screen it belongs to takes input, with the usual cursor:
// it waits for staff, not for the peer. The screen stays held.
TEST_F(PendingExchangeTest, ADialogOrBoxOverAHeldScreenTakesInput) {
    QWidget screen;
    screen.show();
    ModalDialog dialog(&screen);
    BusyHold held(&screen);
    bool dialogTookInput = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialogTookInput = dialog.isEnabled() && QApplication::activeModalWidget() == &dialog &&
                          dialog.cursor().shape() != Qt::WaitCursor;
        dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialogTookInput);
    EXPECT_FALSE(screen.isEnabled());

    QtPrompter boxes("Zentoba Plus");
    std::optional<bool> boxTookInput;
    QTimer taker;
    QObject::connect(&taker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        boxTookInput = box->isEnabled() && box->cursor().shape() != Qt::WaitCursor;
        box->accept();
    });
    taker.start(5);
    {
        BoxOwnerScope owner(&screen);
        boxes.MessageBox("주문접수 결과를 확인하지 못했습니다.", "", MB_OK);
    }
    taker.stop();
    ASSERT_TRUE(boxTookInput.has_value());
    EXPECT_TRUE(*boxTookInput);
    EXPECT_FALSE(screen.isEnabled());
}

// An answer that comes while staff answer a box of another screen waits until that box is
// answered: its own box never opens over the question, and its screen stays held until then.
// An answer for the screen the box belongs to is taken at once.
TEST_F(PendingExchangeTest, AnAnswerWaitsWhileStaffAnswerABoxOfAnotherScreen) {
    for (const bool sameScreen : {false, true}) {
        SCOPED_TRACE(sameScreen ? "the question's own screen" : "another screen");
        QWidget page;  // a settings page waiting for its answer
        page.show();
        QWidget window;  // the window whose question staff answer
        window.show();
        QWidget* const questioned = sameScreen ? &page : &window;
        QtPrompter boxes("Zentoba Plus");
        Gate gate;
        bool asking = false;
        std::optional<bool> appliedWhileAsking;
        bool heldWhileWaiting = false;
        ASSERT_TRUE(StartExchange<int>(
            AnswerTarget(&page), "late answer",
            [&gate](std::stop_token stop) { return gate.Wait(stop) ? 1 : 0; },
            [&](int&, bool) {
                appliedWhileAsking = asking;
                boxes.MessageBox("주소 변환 실패", "", MB_OK);
            }));
        // Answers each box as staff do, in the order they open; the question once the answer
        // is in (shown over it, or waiting for it).
        std::vector<std::string> opened;
        QTimer staff;
        QObject::connect(&staff, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            const std::string text = box->text().toStdString();
            if (opened.empty() || opened.back() != text) opened.push_back(text);
            if (text != "주문 접수 하시겠습니까?") {
                box->accept();
                return;
            }
            gate.Open();
            if (AnswersWaitingForABox() == 0 && PendingExchangeCount() != 0) return;
            heldWhileWaiting = AnswersWaitingForABox() == 1 && BusyCount(&page) == 1;
            box->button(QMessageBox::Ok)->click();
        });
        staff.start(5);
        {
            BoxOwnerScope owner(questioned);
            asking = true;
            boxes.MessageBox("주문 접수 하시겠습니까?", "", MB_OKCANCEL);
            asking = false;
        }
        ASSERT_TRUE(PumpGuiUntil([&] { return PendingExchangeCount() == 0; }));
        staff.stop();
        ASSERT_TRUE(appliedWhileAsking.has_value());
        EXPECT_EQ(*appliedWhileAsking, sameScreen);
        if (!sameScreen) {
            EXPECT_EQ(opened,
                      (std::vector<std::string>{"주문 접수 하시겠습니까?", "주소 변환 실패"}));
            EXPECT_TRUE(heldWhileWaiting) << "the page given back before its answer";
        }
        EXPECT_EQ(AnswersWaitingForABox(), 0u);
        EXPECT_TRUE(page.isEnabled());
    }
}

// The answer that waited for a question also waits for what answering the question set going:
// the accept the confirmation sends, and the question about the order's state that the accept's
// answer starts in turn. Its box opens only once the last of them has been told (its box
// answered), however early its own answer came.
TEST_F(PendingExchangeTest, AnAnswerThatWaitedForABoxWaitsForWhatTheBoxsAnswerStarted) {
    QWidget page;  // a settings page waiting for its answer
    page.show();
    QWidget window;  // the detail whose question staff answer
    window.show();
    QtPrompter boxes("Zentoba Plus");
    // The boxes in the order they open, and those that opened over another.
    std::vector<std::string> opened, stacked;
    const auto ask = [&](const std::string& text, unsigned type) {
        opened.push_back(text);
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) stacked.push_back(text);
        return boxes.MessageBox(text, "", type);
    };
    Gate late, accept, state;
    ASSERT_TRUE(StartExchange<int>(
        AnswerTarget(&page), "late answer",
        [&late](std::stop_token stop) { return late.Wait(stop) ? 1 : 0; },
        [&](int&, bool) { ask("주소 변환 실패", MB_OK); }));
    // Staff answer each box; the question once the answer is in and waits for it.
    QTimer staff;
    QObject::connect(&staff, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (box->text() == QString::fromUtf8("주문 접수 하시겠습니까?")) {
            late.Open();
            if (AnswersWaitingForABox() == 0) return;
        }
        box->button(QMessageBox::Ok)->click();
    });
    staff.start(5);
    {
        BoxOwnerScope owner(&window);
        ask("주문 접수 하시겠습니까?", MB_OKCANCEL);
    }
    // The code the answer resumes: the accept goes out; its answer asks for the order's state,
    // whose answer is told in a box.
    ASSERT_TRUE(StartExchange<int>(
        AnswerTarget(), "accept", [&accept](std::stop_token stop) { return accept.Wait(stop); },
        [&](int&, bool) {
            StartExchange<int>(
                AnswerTarget(), "order state",
                [&state](std::stop_token stop) { return state.Wait(stop); },
                [&](int&, bool) { ask("주문 접수되었습니다.", MB_OK); });
        }));
    // Both answer only after the waiting answers had their turn after the question.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            accept.Open();
            state.Open();
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(PumpGuiUntil([&] { return PendingExchangeCount() == 0; }));
    staff.stop();
    EXPECT_EQ(opened, (std::vector<std::string>{"주문 접수 하시겠습니까?", "주문 접수되었습니다.",
                                                "주소 변환 실패"}));
    EXPECT_EQ(stacked, std::vector<std::string>{});
    EXPECT_TRUE(page.isEnabled());
}

// The question's answer ends the dialog it was asked in (the accept-time picker), and the code
// that sends the accept runs only once that dialog's loop has returned; the loop may take its
// posted events first (here all of them, right after the dialog's end). The answer that waited
// for the question waits for that code too, and for the accept it sends: its box opens after
// the accept's.
TEST_F(PendingExchangeTest, AnAnswerThatWaitedForABoxThatEndedADialogWaitsForTheCodeAfterIt) {
    QWidget page;  // a settings page waiting for its answer
    page.show();
    QtPrompter boxes("Zentoba Plus");
    const std::string question = "40분으로 배달 주문 접수 하시겠습니까?";
    std::vector<std::string> opened;
    const auto ask = [&](const std::string& text, unsigned type) {
        opened.push_back(text);
        return boxes.MessageBox(text, "", type);
    };
    Gate late, accept;
    ASSERT_TRUE(StartExchange<int>(
        AnswerTarget(&page), "late answer",
        [&late](std::stop_token stop) { return late.Wait(stop) ? 1 : 0; },
        [&](int&, bool) { ask("배달대행사 매장 조회에 실패했습니다.", MB_OK); }));
    QTimer staff;
    QObject::connect(&staff, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (box->text() == QString::fromStdString(question)) {
            late.Open();
            if (AnswersWaitingForABox() == 0) return;
        }
        box->button(QMessageBox::Ok)->click();
    });
    staff.start(5);
    ModalDialog picker;
    QTimer::singleShot(0, &picker, [&] {
        {
            BoxOwnerScope owner(&picker);
            if (ask(question, MB_OKCANCEL) != IDOK) return;
        }
        picker.EndDialog(IDOK);
        QCoreApplication::sendPostedEvents();
    });
    ASSERT_EQ(picker.DoModal(), IDOK);
    // The code after the picker: the accept goes out, and answers once the waiting answers had
    // a turn after it.
    ASSERT_TRUE(StartExchange<int>(
        AnswerTarget(), "accept", [&accept](std::stop_token stop) { return accept.Wait(stop); },
        [&](int&, bool) { ask("주문 접수되었습니다.", MB_OK); }));
    QMetaObject::invokeMethod(
        qApp, [&] { accept.Open(); }, Qt::QueuedConnection);
    ASSERT_TRUE(PumpGuiUntil([&] { return PendingExchangeCount() == 0; }));
    staff.stop();
    EXPECT_EQ(opened, (std::vector<std::string>{question, "주문 접수되었습니다.",
                                                "배달대행사 매장 조회에 실패했습니다."}));
    EXPECT_TRUE(page.isEnabled());
}

// A box closed unanswered while its run is still on the stack (a box in turn stepping aside for
// a new order's popup, which runs inside the box's own loop) holds nothing: the answer that
// waited for it is taken at once, and so are the answers of a screen opened over the popup,
// while the box's run returns only once the popup has. Earlier versions counted the box until its
// run returned, which it could not while the popup's detail waited for its answer.
TEST_F(PendingExchangeTest, ABoxClosedUnansweredHoldsNoAnswerWhileALoopRunsOverIt) {
    QWidget page;  // a screen whose answer waited for the box
    page.show();
    QWidget window;  // the main window, whose box steps aside
    window.show();
    QtPrompter boxes("Zentoba Plus");
    Gate waited, detailsOwn;
    ASSERT_TRUE(Start(&page, waited, 1));
    QPointer<QWidget> box;
    OnNextBoxShown([&box](QWidget& shown) { box = &shown; });
    bool runReturned = false, waitedTakenInPopup = false, detailTakenInPopup = false;
    bool boxHidden = false;
    QDialog popup;
    QTimer::singleShot(0, &window, [&] {
        // Inside the box's loop: the page's answer comes in and waits for the box.
        waited.Open();
        ASSERT_TRUE(PumpGuiUntil([] { return AnswersWaitingForABox() == 1; }));
        ASSERT_TRUE(box);
        CloseBoxUnanswered(*box);
        boxHidden = !box->isVisible();
        QTimer::singleShot(0, &popup, [&] {
            waitedTakenInPopup = PumpGuiUntil([&] { return applied.size() == 1; });
            // The order's detail, opened from the popup, asks and is answered in the popup's
            // loop, the box's run still on the stack under it.
            QDialog detail(&popup);
            detail.show();
            if (Start(&detail, detailsOwn, 2)) detailsOwn.Open();
            detailTakenInPopup = PumpGuiUntil([&] { return applied.size() == 2; });
            EXPECT_FALSE(runReturned);
            popup.accept();
        });
        popup.exec();
    });
    {
        BoxOwnerScope owner(&window);
        EXPECT_EQ(boxes.MessageBox("저장하지 못한 주문의 기록 파일", "", MB_OKCANCEL), IDCANCEL);
        runReturned = true;
    }
    EXPECT_TRUE(boxHidden);
    EXPECT_TRUE(waitedTakenInPopup) << "the answer still waited for the box that stepped aside";
    EXPECT_TRUE(detailTakenInPopup) << "the detail's answer waited for the box that stepped aside";
    EXPECT_EQ(applied, (std::vector<int>{1, 2}));
    EXPECT_EQ(AnswersWaitingForABox(), 0u);
    EXPECT_TRUE(page.isEnabled());
}

// A plain box under a new order's popup (the main window's notice, a list's box, a settings
// page's question or save dialog: none that waits its turn) steps aside as the popup is to ring.
// It is hidden, and holds nothing while the popup and the detail opened from it run inside its
// loop: the answer that waited for it, and the detail's own, are taken in the popup's loop. Once
// they have closed it is shown again as it was, and staff's answer to it then is the one its
// code gets. One its own code ends meanwhile is not shown again, nor one the program's close
// finds aside (its code gets the cautious answer). Earlier versions counted it
// until staff answered it, which they could not do under the popup and its detail: the detail's
// answers waited for good.
TEST_F(PendingExchangeTest, APlainBoxUnderAPopupStepsAsideAndComesBackAsItWas) {
    enum class Kind { Question, SaveDialog };
    enum class Meanwhile { Nothing, ItsCodeEndsIt, TheProgramCloses };
    const struct {
        const char* what;
        Kind kind;
        Meanwhile meanwhile;
    } cases[] = {
        {"a question, answered once it is back", Kind::Question, Meanwhile::Nothing},
        {"a save dialog, the name staff typed kept", Kind::SaveDialog, Meanwhile::Nothing},
        {"a box its own code ends while it is aside", Kind::Question, Meanwhile::ItsCodeEndsIt},
        {"a box the program's close finds aside", Kind::Question, Meanwhile::TheProgramCloses},
    };
    TempProgramFolder folder;
    const QString typed = QString::fromStdString(folder.File("매출_주간.csv"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetProgramPhase();
        applied.clear();
        const bool comesBack = c.meanwhile == Meanwhile::Nothing;
        QWidget page;  // a screen whose answer waited for the box
        page.show();
        QWidget window;  // the main window, whose box steps aside
        window.show();
        QtPrompter boxes("Zentoba Plus");
        Gate waited, detailsOwn;
        ASSERT_TRUE(Start(&page, waited, 1));
        const auto wordsOf = [](QDialog& shown) {
            if (auto* question = qobject_cast<QMessageBox*>(&shown)) return question->text();
            auto* name = shown.findChild<QLineEdit*>("fileNameEdit");
            return name ? name->text() : QString();
        };
        QPointer<QDialog> box;
        QString wordsBefore, wordsBack;
        int shownAgain = 0;
        bool popupClosed = false, runReturned = false, hiddenInPopup = false;
        bool waitedTakenInPopup = false, detailTakenInPopup = false;
        // Staff answer the box only once it is back after the popup: OK, or the dialog's save.
        QTimer staff;
        QObject::connect(&staff, &QTimer::timeout, [&] {
            if (!popupClosed || !box || !box->isVisible()) return;
            staff.stop();
            ++shownAgain;
            wordsBack = wordsOf(*box);
            if (auto* question = qobject_cast<QMessageBox*>(box.data()))
                question->button(QMessageBox::Ok)->click();
            else
                QMetaObject::invokeMethod(box, "accept");
        });
        staff.start(5);
        QDialog popup;
        QTimer::singleShot(0, &window, [&] {
            // Inside the box's loop: staff have it in front of them (and typed a name into the
            // dialog), and the page's answer comes in and waits for it.
            box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            if (auto* name = box->findChild<QLineEdit*>("fileNameEdit")) name->setText(typed);
            wordsBefore = wordsOf(*box);
            waited.Open();
            ASSERT_TRUE(PumpGuiUntil([] { return AnswersWaitingForABox() == 1; }));
            StepAsideOpenBoxes();
            QTimer::singleShot(0, &popup, [&] {
                hiddenInPopup = !box->isVisible();
                waitedTakenInPopup = PumpGuiUntil([&] { return applied.size() == 1; });
                // The order's detail, opened from the popup, asks and is answered in the
                // popup's loop, the box's run still on the stack under it.
                QDialog detail(&popup);
                detail.show();
                if (Start(&detail, detailsOwn, 2)) detailsOwn.Open();
                detailTakenInPopup = PumpGuiUntil([&] { return applied.size() == 2; });
                if (c.meanwhile == Meanwhile::ItsCodeEndsIt) box->reject();
                if (c.meanwhile == Meanwhile::TheProgramCloses) MarkProgramEnding();
                hiddenInPopup = hiddenInPopup && !box->isVisible();
                EXPECT_FALSE(runReturned);
                popup.accept();
            });
            popup.exec();
            popupClosed = true;
        });
        {
            BoxOwnerScope owner(&window);
            if (c.kind == Kind::SaveDialog) {
                EXPECT_EQ(
                    boxes.SaveFileName({"202612_매출정보", "EXCEL Files(*.csv)|*.csv|", "*.csv"}),
                    typed.toStdString());
            } else {
                EXPECT_EQ(boxes.MessageBox("프로그램 초기설정이 완료되었습니다.", "", MB_OKCANCEL),
                          comesBack ? IDOK : IDCANCEL);
            }
            runReturned = true;
        }
        staff.stop();
        EXPECT_TRUE(hiddenInPopup) << "the box stayed on the screen under the popup";
        EXPECT_TRUE(waitedTakenInPopup) << "the answer still waited for the box under the popup";
        EXPECT_TRUE(detailTakenInPopup) << "the detail's answer waited for the box under the popup";
        EXPECT_EQ(applied, (std::vector<int>{1, 2}));
        EXPECT_EQ(shownAgain, comesBack ? 1 : 0);
        if (comesBack) {
            EXPECT_EQ(wordsBack, wordsBefore);
        }
        EXPECT_EQ(AnswersWaitingForABox(), 0u);
        EXPECT_TRUE(page.isEnabled());
    }
}

TEST_F(PendingExchangeTest, AnAnswerGoesOnlyToTheOpeningThatAskedAndItsBoxesBelongToIt) {
    struct Case {
        const char* what;
        void (*meanwhile)(CountedScreen&);
        bool applied;
    };
    const Case cases[] = {
        {"still open", [](CountedScreen&) {}, true},
        {"ended", [](CountedScreen& s) { s.open = false; }, false},
        {"opened again for another order",
         [](CountedScreen& s) {
             s.open = false;
             ++s.opening;
             s.open = true;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        applied.clear();
        ownerWhileApplied = nullptr;
        CountedScreen screen;
        QWidget active;  // some other window has the focus when the answer comes
        active.show();
        active.activateWindow();
        Gate gate;
        ASSERT_TRUE(Start(&screen, gate, 7));
        c.meanwhile(screen);
        gate.Open();
        ASSERT_TRUE(PumpGuiUntil([&] { return PendingExchangeCount() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(applied.size(), c.applied ? 1u : 0u);
        if (c.applied) {
            EXPECT_EQ(ownerWhileApplied, &screen);
        }
        EXPECT_EQ(BusyCount(&screen), 0) << "a dropped answer gives the screen back too";
    }
    // The screen itself gone: nothing is applied to it.
    applied.clear();
    auto screen = std::make_unique<QWidget>();
    Gate gate;
    ASSERT_TRUE(Start(screen.get(), gate, 8));
    screen.reset();
    gate.Open();
    ASSERT_TRUE(PumpGuiUntil([&] { return PendingExchangeCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(applied.empty());
}

// The close cuts an exchange with a peer that holds its answer short, joins its worker and
// drops what it brings; nothing starts after it.
TEST_F(PendingExchangeTest, TheCloseAbortsWhatIsPendingAndDropsItsAnswer) {
    FakePeer peer;
    std::atomic<bool> requestSeen{false};
    peer.SetDefault([&](const RecordedRequest&) {
        requestSeen = true;
        return FakeReply::Hang();
    });
    QWidget screen;
    std::atomic<int> result{0};
    ASSERT_TRUE(StartExchange<int>(
        AnswerTarget(&screen), "held request",
        [&peer, &result](std::stop_token) {
            HttpRequest request{"127.0.0.1", "GET", "/held", "", "", "", ""};
            std::string response, code, message;
            result = request.SendHttpRequest(false, peer.Port(), response, code, message);
            return result.load();
        },
        [this](int& answer, bool) { applied.push_back(answer); }));
    ASSERT_TRUE(PumpGuiUntil([&] { return requestSeen.load(); }));

    MarkProgramEnding();
    JoinExchanges();  // returns: the abort ended the exchange, not the peer
    EXPECT_EQ(result.load(), 12017);
    QCoreApplication::processEvents();
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(BusyCount(&screen), 0);

    Gate never;
    EXPECT_FALSE(Start(&screen, never, 9));
    EXPECT_EQ(PendingExchangeCount(), 0u);
}

TEST_F(PendingExchangeTest, AnAnswerAnotherThreadGivesIsAppliedOnTheWindowsThread) {
    QWidget screen;
    bool onGuiThread = false;
    std::string got;
    auto deliver =
        AwaitAnswer<std::string>(AnswerTarget(&screen), "print job", [&](std::string& answer) {
            got = answer;
            onGuiThread = QThread::currentThread() == qApp->thread();
        });
    EXPECT_FALSE(screen.isEnabled());
    std::thread printer([deliver] { deliver("written"); });
    printer.join();
    ASSERT_TRUE(PumpGuiUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, "written");
    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(screen.isEnabled());
}

// Staff cannot end a dialog that waits for its answer (Escape, its close button and the window
// manager's close all come to reject); the program's close can.
TEST_F(PendingExchangeTest, ABusyDialogIsEndedOnlyByTheProgramsClose) {
    ModalDialog dialog;
    dialog.show();
    BusyHold busy(&dialog);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    MarkProgramEnding();
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    // And once it is ending, a dialog asked for by code that resumes shows nothing.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialog.isVisible());
}

// The cursor the X server shows once the pointer is at `at` of `widget` is `shape` (Qt changes
// the cursor of a window when its events about the pointer are in).
bool ShowsOver(QWidget& widget, QPoint at, const XCursorShape& shape) {
    MoveXPointer(widget.mapToGlobal(at));
    XCursorShape shown;
    return PumpGuiUntil([&] { return ReadXCursorShown(shown) && shown == shape; },
                        std::chrono::seconds(10));
}

// What the X server shows where the pointer is put, once it shows a cursor there: a server
// that has shown none since it started reads as a blank one pixel in size.
XCursorShape ShownAt(QPoint global) {
    MoveXPointer(global);
    XCursorShape shown;
    PumpGuiUntil([&] { return ReadXCursorShown(shown) && shown.width > 1; },
                 std::chrono::seconds(10));
    return shown;
}

// With ZENTOBA_SCREENSHOT_DIR set, the screen with the pointer on it, for a person to look at.
void SaveScreenWithPointer(const QString& name, QPoint pointer) {
    const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR");
    if (!shots || !*shots) return;
    QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 960, 560);
    QPoint hotSpot;
    const QImage cursor = XCursorPicture(&hotSpot);
    QPainter painter(&picture);
    painter.drawImage(pointer - hotSpot, cursor);
    painter.end();
    picture.save(QString::fromUtf8(shots) + "/" + name + ".png");
}

// A held dialog and a held button, and what the window system shows over them: the wait cursor
// the hold promises, as an enabled widget with that cursor shows it. Qt shows no cursor of a
// disabled widget, so the cursor property alone tells nothing: over a disabled dialog the
// desktop's pointer was shown, over a disabled button its window's arrow. The rest of the
// window keeps its own, and the held screens theirs once given back. Runs in a child of this
// program on an X server of its own.
TEST(BusyHoldOnX, TheWindowSystemShowsTheWaitCursorOverAHeldDialogAndAHeldButton) {
    if (std::getenv("ZENTOBA_CURSOR_ON_X")) {
        QWidget waiting;  // what the wait cursor looks like here
        waiting.setCursor(Qt::WaitCursor);
        waiting.setGeometry(800, 20, 100, 100);
        QWidget window;  // the main window with its store button
        window.setCursor(Qt::ArrowCursor);
        window.setGeometry(20, 20, 360, 240);
        QPushButton button(QString::fromUtf8("영업중"), &window);
        button.setGeometry(20, 20, 120, 40);
        QDialog dialog(&window);  // an order's detail
        dialog.setGeometry(420, 200, 360, 240);
        QLabel label(QString::fromUtf8("주문번호: B7001"), &dialog);
        label.setGeometry(20, 20, 200, 30);
        QLineEdit field(&dialog);
        field.setGeometry(20, 70, 200, 30);
        QPushButton accept(QString::fromUtf8("주문접수"), &dialog);
        accept.setGeometry(20, 180, 120, 40);
        for (QWidget* shown : {&waiting, &window, static_cast<QWidget*>(&dialog)}) {
            shown->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        }
        const XCursorShape wait = ShownAt(waiting.mapToGlobal(QPoint(50, 50)));
        const XCursorShape arrow = ShownAt(window.mapToGlobal(QPoint(300, 200)));
        const XCursorShape desktop = ShownAt(QPoint(900, 700));
        ASSERT_FALSE(wait == arrow) << "the wait cursor cannot be told from the arrow here";
        ASSERT_FALSE(wait == desktop) << "the wait cursor cannot be told from the desktop's";

        {
            BusyHold heldDialog(&dialog);
            BusyHold heldButton(&button);
            EXPECT_TRUE(ShowsOver(label, QPoint(50, 15), wait)) << "over a held dialog's text";
            EXPECT_TRUE(ShowsOver(field, QPoint(50, 15), wait)) << "over a held dialog's field";
            EXPECT_TRUE(ShowsOver(accept, QPoint(60, 20), wait)) << "over a held dialog's button";
            EXPECT_TRUE(ShowsOver(dialog, QPoint(300, 200), wait)) << "over a held dialog";
            field.setText(QString::fromUtf8("보류 중에 바뀐 글"));  // painted under the cover
            EXPECT_TRUE(ShowsOver(button, QPoint(60, 20), wait)) << "over a held button";
            EXPECT_TRUE(ShowsOver(window, QPoint(300, 200), arrow)) << "only the screen waits";
            ASSERT_TRUE(ShowsOver(accept, QPoint(60, 20), wait));
            SaveScreenWithPointer("held_dialog_on_x", accept.mapToGlobal(QPoint(60, 20)));
        }
        EXPECT_TRUE(ShowsOver(button, QPoint(60, 20), arrow)) << "the button given back";
        EXPECT_TRUE(ShowsOver(accept, QPoint(60, 20), arrow)) << "the dialog given back";
        return;
    }
    const XServerChild child = RunTestOnXServer(
        "BusyHoldOnX.TheWindowSystemShowsTheWaitCursorOverAHeldDialogAndAHeldButton",
        "ZENTOBA_CURSOR_ON_X=1");
    if (!child.ran) GTEST_SKIP() << "no xvfb-run";
    EXPECT_TRUE(child.Passed()) << child.status << "\n" << child.output;
}

TEST(CallOnThreadOf, RunsOnTheObjectsThreadAndRefusesOtherThreads) {
    QObject context;
    EXPECT_EQ(CallOnThreadOf(
                  &context, [] { return std::intptr_t{42}; }, -1),
              42);
    std::intptr_t fromWorker = 0;
    bool ran = false;
    std::thread worker([&] {
        fromWorker = CallOnThreadOf(
            &context,
            [&] {
                ran = true;
                return std::intptr_t{42};
            },
            -1);
    });
    worker.join();  // no loop ran: a waiting call would never have returned
    EXPECT_EQ(fromWorker, -1);
    EXPECT_FALSE(ran);
}

}  // namespace

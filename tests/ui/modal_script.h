#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <utility>

#include "core/prompter.h"

// Plays staff at the modal dialogs a test opens: one step per dialog as it comes up, in order.
// A step waits until the top modal window is a dialog of its type (and not the one the step
// before acted on) that takes input, then runs once the dialog's loop is going, so a step may open
// the next dialog. A step still waiting a minute after the one before ran (or the script began)
// fails the test and the open dialogs are closed, so a broken test ends instead of hanging. The
// bound only guards against a hang: a busy machine may take its time between two dialogs.
class ModalScript {
  public:
    // `bound`: how long the next step may wait for its dialog.
    explicit ModalScript(std::chrono::seconds bound = std::chrono::seconds(60)) : m_bound(bound) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
        m_deadline = std::chrono::steady_clock::now() + m_bound;
    }
    ~ModalScript() {
        m_timer.stop();
        EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " dialog step(s) never ran";
    }

    template <class Dialog>
    ModalScript& Then(std::function<void(Dialog&)> action) {
        m_steps.push_back([action](QWidget* widget) {
            auto* dialog = qobject_cast<Dialog*>(widget);
            if (!dialog) return false;
            RunWhenItTakesInput(QPointer<Dialog>(dialog), action);
            return true;
        });
        return *this;
    }

    bool Finished() const { return m_steps.empty(); }

  private:
    // Staff act on a dialog that takes input: one that went busy (waiting for a peer behind the
    // busy window) between the poll and the action is acted on once it takes input again.
    template <class Dialog>
    static void RunWhenItTakesInput(QPointer<Dialog> guard, std::function<void(Dialog&)> action) {
        QTimer::singleShot(0, guard.data(), [guard, action] {
            if (!guard) return;
            if (guard->isEnabled() && QApplication::activeModalWidget() == guard.data())
                action(*guard);
            else
                QTimer::singleShot(5, guard.data(),
                                   [guard, action] { RunWhenItTakesInput(guard, action); });
        });
    }

    void Poll() {
        QWidget* top = QApplication::activeModalWidget();
        // A dialog that waits for a peer takes no input; staff wait for it too.
        if (!m_steps.empty() && top && top != m_last && top->isVisible() && top->isEnabled() &&
            m_steps.front()(top)) {
            m_steps.pop_front();
            m_last = top;
            m_deadline = std::chrono::steady_clock::now() + m_bound;
            return;
        }
        if (!m_steps.empty() && std::chrono::steady_clock::now() > m_deadline) {
            ADD_FAILURE() << "a dialog step timed out";
            m_steps.clear();
            while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->done(IDCANCEL);
        }
    }

    QTimer m_timer;
    std::deque<std::function<bool(QWidget*)>> m_steps;
    QPointer<QWidget> m_last;
    std::chrono::seconds m_bound;
    std::chrono::steady_clock::time_point m_deadline;
};

// For a step that must open no dialog: a modal dialog that comes up while this is alive fails
// the test and is closed, so the test ends instead of waiting in it.
class NoModalDialog {
  public:
    NoModalDialog() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a dialog opened: " << dialog->metaObject()->className();
                dialog->done(IDCANCEL);
            }
        });
        m_timer.start();
    }

  private:
    QTimer m_timer;
};

// Plays staff at whatever modal window is on top, a dialog or a real message box: `act` runs each
// time a window comes on top and takes input (again when it is on top once more after another),
// from that window's own loop, so an action may open the next window. A window on top that nothing
// took off for a minute fails the test, and from then on every window that comes on top is
// closed, so a broken test ends instead of hanging.
class TopWindowStaff {
  public:
    explicit TopWindowStaff(std::function<void(QWidget& top)> act,
                            std::chrono::seconds bound = std::chrono::seconds(60))
        : m_act(std::move(act)), m_bound(bound) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
        m_deadline = std::chrono::steady_clock::now() + m_bound;
    }

  private:
    void Poll() {
        QWidget* top = QApplication::activeModalWidget();
        if (m_failed) {
            if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->done(IDCANCEL);
            return;
        }
        if (top != m_onTop.data()) {
            m_onTop = top;
            m_actedOn.clear();
            m_deadline = std::chrono::steady_clock::now() + m_bound;
        }
        if (!top) return;
        if (top != m_actedOn.data() && top->isVisible() && top->isEnabled()) {
            m_actedOn = top;
            QTimer::singleShot(0, top, [this, guard = QPointer<QWidget>(top)] {
                if (guard && QApplication::activeModalWidget() == guard.data()) m_act(*guard);
            });
            return;
        }
        if (std::chrono::steady_clock::now() > m_deadline) {
            ADD_FAILURE() << "a window stayed on top: " << top->metaObject()->className();
            m_failed = true;
        }
    }

    std::function<void(QWidget&)> m_act;
    std::chrono::seconds m_bound;
    QTimer m_timer;
    QPointer<QWidget> m_onTop;
    QPointer<QWidget> m_actedOn;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_failed = false;
};

// Clicks a child button found by its object name.
template <class Button = QAbstractButton>
void Click(QWidget& dialog, const char* name) {
    auto* button = dialog.findChild<Button*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "core/prompter.h"

// The message boxes and save dialogs of every layer, shown with Qt, for both programs, on the
// GUI thread. No thread waits for the GUI: a box asked for on another thread is not shown but
// logged and answered with its cautious choice (OK, No or Cancel); a worker's trouble reaches
// staff through the answer it posts. While the program's close unwinds its dialogs
// (DialogsRefused) a box is logged and answered the same way. A box shows its text as plain
// text, at most a screenful of characters ("…" where cut), and fits the screen it opens on with
// its buttons: Qt's own sizing makes a box as wide as a small screen without its frame and as
// tall as its text, and such a box is made narrower or loses the end of its text. What a peer
// wrote is bounded and cleaned by the code that quotes it (core/peer_text.h), which alone knows
// which words are the peer's.
class QtPrompter : public Prompter {
  public:
    // appCaption: the caption of a box that names none, the program's name.
    explicit QtPrompter(std::string appCaption);

    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
    // The desktop's save dialog on the GUI thread, opening in SaveDialogFolder(); cancelled
    // once the GUI is ending.
    std::string SaveFileName(const SaveFileRequest& request) override;

  private:
    std::string m_appCaption;
};

// While alive, the boxes and file dialogs asked for on this (the GUI) thread belong to `owner`,
// the screen whose answer brings them, whatever window is active; without one they belong to
// the active modal window, else the active window.
class BoxOwnerScope {
  public:
    explicit BoxOwnerScope(QWidget* owner);
    ~BoxOwnerScope();
    BoxOwnerScope(const BoxOwnerScope&) = delete;
    BoxOwnerScope& operator=(const BoxOwnerScope&) = delete;

  private:
    QPointer<QWidget> m_previous;
};

// The window the next box would belong to.
QWidget* BoxOwner();

// The next message box asked for through QtPrompter on this thread is handed to `shown` as it
// opens, before staff see it, so the code that asked can close it while it runs (a notice that
// steps aside for a new order's popup). One box; an empty function forgets a hand-over that
// found no box (a prompter that shows none, in tests).
void OnNextBoxShown(std::function<void(QWidget& box)> shown);

// Closes a box that QtPrompter shows (one handed over by OnNextBoxShown) unanswered, as a box in
// turn steps aside for a new order's popup: its run answers as its cautious choice does. From
// here on it is no box staff are answering, though its run returns only once every loop run over
// it has returned (the popup runs inside the box's own): BoxOpenBeyond no longer counts it, and
// the answers that waited for it are taken at once (BoxClosedUnanswered).
void CloseBoxUnanswered(QWidget& box);

// Every box and save dialog that belongs to `screen`, or to a dialog opened from it, closes
// unanswered as CloseBoxUnanswered closes one, a box that stepped aside for a new order's popup
// too (it is not shown again): what they ask no longer stands (the accept-time picker's question
// about an order that is no longer new).
void CloseBoxesOf(const QWidget& screen);

// A new order's popup is to ring, inside the loop of whatever box or save dialog is open: every
// box and save dialog staff are answering steps aside (a box in turn has closed unanswered
// already, CloseBoxUnanswered). It is hidden at once, and holds nothing while the popup and what
// staff open from it run over it: BoxOpenBeyond no longer counts it, and the answers that waited
// for it are taken in the next turn (BoxClosedUnanswered). Once they have closed (its loop
// returns) it is shown again as it was, its words, its buttons and what staff had typed (into
// Qt's own dialogs; one the desktop draws itself may show its first name again), and
// staff's answer to it is the answer its code gets, as if it had never been away. One its own
// code ends meanwhile (a box that gives way to what it waited for) is not shown again, and the
// program's close ends it with its cautious answer.
void StepAsideOpenBoxes();

// A box or save dialog staff are answering is open that belongs neither to `screen` nor to a
// widget inside it: an answer for the screen waits until it is answered, so its box never opens
// over a question about something else (controls/pending_exchange.h). Only a box staff can answer
// before the screen counts: one whose loop lies below the screen's on the stack, under a new
// order's popup, has stepped aside (StepAsideOpenBoxes, CloseBoxUnanswered).
bool BoxOpenBeyond(const QWidget& screen);

// The folder a save dialog opens in: the one the last save chose while it exists, else the
// user's documents folder, else the home folder; never the process's working folder.
QString SaveDialogFolder();

#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

// A box of the main window's own that nobody asked for just now (what the start found of the
// order journal, the order store's state): it waits its turn. It opens only when no window of
// the program is open over the main window (a new order's popup, the accept's confirmation, a
// detail, another box), looking again whenever one closes, as an answer waits for the box staff
// are answering. A new order's popup never waits for it: the box steps aside (closes
// unanswered, StepAsideForNewOrderPopup), the popup rings, and the box opens again once the
// popup and what staff opened from it are closed. Hidden, the box holds nothing though its run is
// still on the stack under the popup's (CloseBoxUnanswered): the popup, its detail and their
// answers go as with no box. Nobody may be at the screen to answer a box, and the popup's ring is
// what brings them. A newer text replaces one still waiting.
class BoxInTurn {
  public:
    // `what` names the box in the log ("the order journal's notice"); `answered` runs once staff
    // answered it (never when it stepped aside or the program's close ended it).
    BoxInTurn(QObject* owner, std::string what, std::function<void()> answered = {});
    ~BoxInTurn();
    BoxInTurn(const BoxInTurn&) = delete;
    BoxInTurn& operator=(const BoxInTurn&) = delete;

    // The box to tell (MB_ flags in `type`), in place of any still waiting.
    void Tell(std::string text, unsigned type);

  private:
    friend void StepAsideForNewOrderPopup();
    void TellWhenFree();
    void StepAside();

    QObject* m_owner;
    std::string m_what;
    std::function<void()> m_answered;
    std::string m_waiting;
    unsigned m_type = 0;
    // Open just now; stepped aside for a popup; its box while it runs.
    bool m_open = false;
    bool m_steppedAside = false;
    QPointer<QWidget> m_box;
    // While it waits: looks again whenever a window closes.
    std::unique_ptr<QObject> m_watch;
};

// A new order's popup is to ring: every box in turn that is open steps aside (its box closes
// unanswered) and is told again once the popup and what it opened are closed, and so does every
// other box or save dialog open (StepAsideOpenBoxes: hidden, shown again as it was, its answer
// the one staff give then), so that no two boxes are ever open at once, no box under the popup
// holds its screens, and the popup never waits for a box staff may not be at.
void StepAsideForNewOrderPopup();

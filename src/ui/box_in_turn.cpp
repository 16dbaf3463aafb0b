#include "ui/box_in_turn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/log.h"
#include "core/prompter.h"
#include "ui/tessaro_dlg.h"

namespace {

// Every box in turn of the windows alive, so a popup makes each step aside and none opens while
// another is open.
std::vector<BoxInTurn*>& Boxes() {
    static std::vector<BoxInTurn*> boxes;
    return boxes;
}

// Calls `look` from the window's loop whenever a window of the program is hidden (a popup, a
// box, a dialog closed).
class ClosedWindowWatch : public QObject {
  public:
    ClosedWindowWatch(QObject* owner, std::function<void()> look)
        : m_owner(owner), m_look(std::move(look)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            QTimer::singleShot(0, m_owner, m_look);
        return false;
    }

  private:
    QObject* m_owner;
    std::function<void()> m_look;
};

}  // namespace

BoxInTurn::BoxInTurn(QObject* owner, std::string what, std::function<void()> answered)
    : m_owner(owner), m_what(std::move(what)), m_answered(std::move(answered)) {
    Boxes().push_back(this);
}

BoxInTurn::~BoxInTurn() {
    std::erase(Boxes(), this);
}

void BoxInTurn::Tell(std::string text, unsigned type) {
    if (text.empty()) return;
    m_waiting = std::move(text);
    m_type = type;
    TellWhenFree();
}

void BoxInTurn::TellWhenFree() {
    if (m_waiting.empty() || ProgramEnding()) return;
    // Never at the same moment as the new-order popup or over another window: it waits for
    // them.
    const bool anotherOpen = std::any_of(Boxes().begin(), Boxes().end(),
                                         [](const BoxInTurn* box) { return box->m_open; });
    if (QApplication::activeModalWidget() || anotherOpen) {
        if (!m_watch) {
            LogPrint('i', "[CTessaroDlg] %s waits for the open window", m_what.c_str());
            m_watch = std::make_unique<ClosedWindowWatch>(m_owner, [this] { TellWhenFree(); });
        }
        return;
    }
    m_watch.reset();
    const std::string text = std::exchange(m_waiting, {});
    m_open = true;
    m_steppedAside = false;
    OnNextBoxShown([this](QWidget& box) { m_box = &box; });
    ShowMessage(text, m_type, kMainWindowTitle);
    OnNextBoxShown({});
    m_box = nullptr;
    m_open = false;
    // Ended by the program's close, it was not answered.
    if (ProgramEnding()) return;
    if (std::exchange(m_steppedAside, false)) {
        // It stepped aside for a new order's popup, which has run its course by now (it ran
        // inside the box's loop): told again once nothing else is open, unless a newer text
        // came meanwhile.
        LogPrint('i', "[CTessaroDlg] %s is told again after the popup", m_what.c_str());
        if (m_waiting.empty()) m_waiting = text;
        TellWhenFree();
        return;
    }
    LogPrint('i', "[CTessaroDlg] %s is answered", m_what.c_str());
    if (m_answered) m_answered();
}

void BoxInTurn::StepAside() {
    if (!m_open) return;
    m_open = false;
    m_steppedAside = true;
    LogPrint('i', "[CTessaroDlg] %s steps aside for a new order's popup", m_what.c_str());
    // Hidden, its box holds nothing from now on: the popup, and what staff open from it, run
    // inside the box's loop, and their answers are taken as with no box.
    if (m_box) CloseBoxUnanswered(*m_box);
}

void StepAsideForNewOrderPopup() {
    // A box's reject may run code that tells another: each is looked at as it is now.
    for (std::size_t i = 0; i < Boxes().size(); ++i) Boxes()[i]->StepAside();
    // Every other box open (the main window's, a list's, a settings page's) steps aside too, and
    // is shown again as it was once the popup and what staff opened from it are closed.
    StepAsideOpenBoxes();
}

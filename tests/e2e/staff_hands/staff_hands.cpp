// Staff's hands in the real Zentoba Plus: a Qt plugin that the end-to-end tests load into the
// program (QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS=zentobastaffhands), so that the program
// runs as built while a test has staff press its buttons. It knows the program only by what
// staff see: object names and texts, never its code.
//
// What it does (ZENTOBA_STAFF_AGENCY names the agency): opens 설정 → 배달대행, chooses the
// agency with the alias "본점" and presses 코드발행; answers the go-ahead question with Yes and
// leaves every other box open (with ZENTOBA_STAFF_CLOSE_BOXES=1 it presses OK on a box that has
// one, once it reported it). With ZENTOBA_STAFF_POPUPS=close it closes each new-order popup
// with its × once it reported it; with ZENTOBA_STAFF_POPUP_GO besides, only once that file holds
// a line for it (the test's go-ahead: one line a popup). In place of the code issue, staff may
// press one button of the navigation panel once (ZENTOBA_STAFF_PRESS, its object name) and answer
// Yes to a question that begins with the words of ZENTOBA_STAFF_YES; with ZENTOBA_STAFF_GO
// besides, only once that file exists (the test's go-ahead). Each step, popup and box it sees is
// one line of the report file (ZENTOBA_STAFF_REPORT), written as it happens: "issued", "popup",
// "box <text>" (line breaks as "\n"). With ZENTOBA_STAFF_REPORT_WINDOWS=1 every other window is
// one line as it is shown: "window <its title>".
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char kGoAhead[] = "타 포스프로그램과 연동되어 있는 경우";

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

QWidget* VisibleOfClass(const char* className) {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->isVisible() && std::string(widget->metaObject()->className()) == className)
            return widget;
    return nullptr;
}

class StaffHands : public QObject {
  public:
    StaffHands()
        : m_agency(QString::fromStdString(Env("ZENTOBA_STAFF_AGENCY"))),
          m_report(Env("ZENTOBA_STAFF_REPORT")),
          m_closeBoxes(Env("ZENTOBA_STAFF_CLOSE_BOXES") == "1"),
          m_closePopups(Env("ZENTOBA_STAFF_POPUPS") == "close"),
          m_popupGo(Env("ZENTOBA_STAFF_POPUP_GO")),
          m_press(QString::fromStdString(Env("ZENTOBA_STAFF_PRESS"))),
          m_yes(Env("ZENTOBA_STAFF_YES")),
          m_go(Env("ZENTOBA_STAFF_GO")) {
        // Staff look at the screen again and again; every look is one pass over what is shown.
        connect(&m_look, &QTimer::timeout, this, [this] { Look(); });
        m_look.start(20);
        if (Env("ZENTOBA_STAFF_REPORT_WINDOWS") == "1")
            QCoreApplication::instance()->installEventFilter(this);
    }

  protected:
    // A window as it is shown, boxes aside (Look reports them).
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow() &&
            !qobject_cast<QMessageBox*>(widget))
            Report("window " + widget->windowTitle().toStdString());
        return false;
    }

  private:
    // After this look: a press that opens a box runs the box's loop, inside which the next
    // look must come.
    static void Press(QAbstractButton* button) {
        QTimer::singleShot(0, button, [button] { button->click(); });
    }

    void Report(const std::string& line) {
        std::string escaped;
        for (char c : line) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
        if (FILE* file = std::fopen(m_report.c_str(), "a")) {
            std::fprintf(file, "%s\n", escaped.c_str());
            std::fclose(file);
        }
    }

    void Look() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            TakeBox(box);
            return;
        }
        if (m_closePopups && TakePopup()) return;
        if (!m_press.isEmpty() || !m_yes.empty()) {
            PressOnPanel();
            return;
        }
        if (m_issued) return;
        QWidget* page = VisibleOfClass("CManageDeliveryDlg");
        if (!page) {
            // 설정, then 배달대행 on the panel.
            if (QWidget* panel = VisibleOfClass("CTabDlg"))
                for (const char* entry : {"1015", "1018"})
                    if (auto* button = panel->findChild<QAbstractButton*>(entry)) Press(button);
            return;
        }
        auto* agency = page->findChild<QComboBox*>("agency");
        auto* alias = page->findChild<QLineEdit*>("alias");
        auto* issue = page->findChild<QAbstractButton*>("issueCode");
        if (!agency || !alias || !issue || !issue->isEnabled()) return;
        const int index = agency->findText(m_agency, Qt::MatchExactly);
        if (index < 0) return;
        agency->setCurrentIndex(index);
        emit agency->activated(index);
        alias->setText("본점");
        m_issued = true;
        Report("issued");
        Press(issue);
    }

    // The panel's button of ZENTOBA_STAFF_PRESS, once, when the test lets staff go.
    void PressOnPanel() {
        if (m_press.isEmpty() || m_pressed || !LetGo()) return;
        QWidget* panel = VisibleOfClass("CTabDlg");
        auto* button = panel ? panel->findChild<QAbstractButton*>(m_press) : nullptr;
        if (!button || !button->isVisible() || !button->isEnabled()) return;
        m_pressed = true;
        Press(button);
    }

    // The test's go-ahead for the press and the questions answered Yes: its file exists.
    bool LetGo() const { return m_go.empty() || QFile::exists(QString::fromStdString(m_go)); }

    // A new-order popup on screen: reported once and closed once while it is up, when the test
    // let it go. False when none is.
    bool TakePopup() {
        bool up = false;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->objectName() == "CDeliveryPopupDlg") {
                auto* close = widget->findChild<QAbstractButton*>("btnClose");
                if (!close) continue;
                up = true;
                if (!m_popupUp) {
                    Report("popup");
                    ++m_popups;
                    m_popupPressed = false;
                }
                if (!m_popupPressed && PopupLetGo()) {
                    m_popupPressed = true;
                    Press(close);
                }
            }
        m_popupUp = up;
        return up;
    }

    // The test's go-ahead for the popups seen so far: a line each in ZENTOBA_STAFF_POPUP_GO.
    bool PopupLetGo() const {
        if (m_popupGo.empty()) return true;
        int lines = 0;
        if (FILE* file = std::fopen(m_popupGo.c_str(), "r")) {
            for (int c; (c = std::fgetc(file)) != EOF;) lines += c == '\n';
            std::fclose(file);
        }
        return lines >= m_popups;
    }

    void TakeBox(QMessageBox* box) {
        if (box == m_seen) return;
        const std::string text = box->text().toStdString();
        const bool asked = !m_yes.empty() && text.rfind(m_yes, 0) == 0;
        if (text.rfind(kGoAhead, 0) == 0 || asked) {
            if (asked && !LetGo()) return;
            if (QAbstractButton* yes = box->button(QMessageBox::Yes); yes && yes->isEnabled()) {
                m_seen = box;
                Press(yes);
            }
            return;
        }
        m_seen = box;
        Report("box " + text);
        if (QAbstractButton* ok = box->button(QMessageBox::Ok); m_closeBoxes && ok) Press(ok);
    }

    QString m_agency;
    std::string m_report;
    QTimer m_look;
    bool m_closeBoxes = false;
    bool m_closePopups = false;
    std::string m_popupGo;
    bool m_popupUp = false;
    bool m_popupPressed = false;
    int m_popups = 0;
    bool m_issued = false;
    QString m_press;
    std::string m_yes;
    std::string m_go;
    bool m_pressed = false;
    QPointer<QMessageBox> m_seen;
};

class StaffHandsPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "staff_hands.json")
  public:
    // Qt keeps what this makes and deletes it with the application.
    QObject* create(const QString&, const QString&) override { return new StaffHands; }
};

}  // namespace

#include "staff_hands.moc"

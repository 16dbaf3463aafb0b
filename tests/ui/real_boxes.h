#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <string>
#include <vector>

#include "controls/qt_prompter.h"

// The program's real message boxes, installed while alive: each text noted as it is asked for,
// each box counted as it comes on the screen (a box shown again after it stepped aside counts
// again), and whether one ever came while another was on the screen.
class RealBoxes : public QObject, public QtPrompter {
  public:
    RealBoxes() : QtPrompter("Zentoba Plus") {
        SetPrompter(this);
        qApp->installEventFilter(this);
    }
    ~RealBoxes() override {
        qApp->removeEventFilter(this);
        SetPrompter(nullptr);
    }
    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;

    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        texts.push_back(text);
        return QtPrompter::MessageBox(text, caption, type);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || event->type() != QEvent::Show || event->spontaneous()) return false;
        ++shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != box && window->isVisible() && qobject_cast<QMessageBox*>(window))
                twoAtOnce = true;
        return false;
    }

    std::vector<std::string> texts;
    int shown = 0;
    bool twoAtOnce = false;
};

// Staff's answer to a real box: 예 to a yes/no question, else 확인.
inline void AnswerYesOrOk(QMessageBox& box) {
    QAbstractButton* yes = box.button(QMessageBox::Yes);
    (yes ? yes : box.button(QMessageBox::Ok))->click();
}

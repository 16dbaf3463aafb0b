#pragma once
#include <QObject>

// No text of ours is rich text, and much of what the screens show comes from outside: memos,
// addresses and phones customers typed, agencies' and the platform's messages. Qt would render
// any of it that looks like HTML, so a memo could pose as a red banner of the program. While a
// PlainTextLabels lives, every QLabel of the application shows its text as it is
// (Qt::PlainText), whatever screen made it and whenever its text is set. Both programs hold one
// for their whole run, made right after the QApplication; the message boxes are plain on their
// own (controls/qt_prompter.h).
class PlainTextLabels : public QObject {
  public:
    PlainTextLabels();
    ~PlainTextLabels() override;
    PlainTextLabels(const PlainTextLabels&) = delete;
    PlainTextLabels& operator=(const PlainTextLabels&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

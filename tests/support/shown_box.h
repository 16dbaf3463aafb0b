#pragma once
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QString>
#include <QTest>
#include <string>

#include "support/shown_text.h"

// A message box as staff see it: the characters it shows, and where its window and its buttons
// lie against the free area of its screen (the screen without the desktop's panels).
struct ShownBox {
    std::string text;
    QRect frame;  // the box with its window's frame
    QRect free;
    bool buttonsOnScreen = false;
    bool wordsInside = false;  // no word runs past the label's edge, cut off

    bool OnScreen() const { return !free.isEmpty() && free.contains(frame); }
};

inline ShownBox LookAtBox(QMessageBox& box) {
    ShownBox shown;
    // The zero-width spaces a box puts into a word longer than a line are places to end a line,
    // no characters staff see.
    if (auto* label = box.findChild<QLabel*>("qt_msgbox_label")) {
        shown.text = QString::fromStdString(ShownText(*label)).remove(QChar(0x200B)).toStdString();
        shown.wordsInside = label->minimumSizeHint().width() <= label->width() &&
                            label->geometry().right() < box.width();
    }
    shown.frame = box.frameGeometry();
    if (QScreen* screen = box.screen()) shown.free = screen->availableGeometry();
    shown.buttonsOnScreen = !box.buttons().isEmpty();
    for (QAbstractButton* button : box.buttons())
        shown.buttonsOnScreen =
            shown.buttonsOnScreen && button->isVisible() &&
            shown.free.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    return shown;
}

// Staff click one of the box's buttons with the mouse, in its middle.
inline void ClickBoxButton(QMessageBox& box, QMessageBox::StandardButton which) {
    if (QAbstractButton* button = box.button(which))
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Whether a text holds a control character (line breaks included) or one that sets the
// direction of the text around it: what a peer's words may not bring into a box.
inline bool HoldsControlOrDirection(const std::string& text) {
    for (char32_t c : QString::fromStdString(text).toUcs4())
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 ||
            c == 0x2029)
            return true;
    return false;
}

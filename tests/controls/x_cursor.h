#pragma once
#include <QImage>
#include <QPoint>

// The pointer of the X server named by DISPLAY, as the person at it sees it.

// The cursor shown: its size and hot spot, which tell the shapes of a theme apart (the frames of
// an animated cursor share them).
struct XCursorShape {
    int width = 0;
    int height = 0;
    int xhot = 0;
    int yhot = 0;
    bool operator==(const XCursorShape&) const = default;
};

// False when the display or its cursor cannot be read (no XFixes).
bool ReadXCursorShown(XCursorShape& shape);
// The cursor shown, as a picture; null when it cannot be read.
QImage XCursorPicture(QPoint* hotSpot);
// Puts the pointer at a point of the screen, as a hand on the mouse does.
void MoveXPointer(QPoint global);

#pragma once
#include <QPixmap>
#include <QString>

// The pictures the programs ship in res/ of the program folder, wherever the program was
// started from. A picture that is missing or unreadable loads as a null pixmap: the screen then
// shows its colours or text instead.
QString ResPicturePath(const char* name);
QPixmap LoadResPicture(const char* name);

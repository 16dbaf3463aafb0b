#pragma once

// Whether a graphical desktop can be reached before QApplication is made: a platform named in
// QT_QPA_PLATFORM (offscreen, a VNC, a test's choice), or a DISPLAY or WAYLAND_DISPLAY that is
// not empty. Without one Qt would abort with an English line about its platform plugin.
bool DisplayReachable();

// What both programs print (standard error) and log before they end without a display.
extern const char kNoDisplayText[];

// For main(), before QApplication: true when start-up may go on; otherwise the Korean line is
// on standard error and in the log, and the program ends with 1.
bool ReportWhenNoDisplay();

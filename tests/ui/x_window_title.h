#pragma once
#include <string>

// The titles an X window has on the display named by DISPLAY: its old form (WM_NAME) decoded
// as a window manager in a UTF-8 session decodes it (STRING as Latin-1, COMPOUND_TEXT by its
// character sets), and its UTF-8 form (_NET_WM_NAME). False when the display or the window's
// old title cannot be read.
bool ReadXWindowTitles(unsigned long window, std::string& oldForm, std::string& utf8Form);

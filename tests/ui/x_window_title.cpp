/*
 * Opens its own connection to the X display, reads a window's WM_NAME decoded to UTF-8 and its
 * _NET_WM_NAME bytes, then closes the connection.
 */
#include "x_window_title.h"

// Xlib after everything else: its macros (None, Status, Bool, ...) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool ReadXWindowTitles(unsigned long window, std::string& oldForm, std::string& utf8Form) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool read = false;
    XTextProperty name{};
    if (XGetWMName(display, window, &name)) {
        char** list = nullptr;
        int count = 0;
        // A positive result means some characters could not be converted; the text is still taken.
        if (Xutf8TextPropertyToTextList(display, &name, &list, &count) >= Success && count > 0) {
            oldForm = list[0];
            read = true;
        }
        if (list) XFreeStringList(list);
        XFree(name.value);
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The result depends only on WM_NAME; a missing _NET_WM_NAME leaves utf8Form as it was.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &items, &after, &data) == Success &&
        data) {
        // With 8-bit format, items counts bytes; the length is passed because data need not end in
        // a zero.
        utf8Form.assign(reinterpret_cast<const char*>(data), items);
        XFree(data);
    }
    XCloseDisplay(display);
    return read;
}

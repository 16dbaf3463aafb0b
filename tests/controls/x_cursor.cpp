#include "x_cursor.h"

// Xlib after everything else: its macros (None, Status, Bool, ...) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

// The cursor image of the display, or null; the caller frees it with XFree.
XFixesCursorImage* ShownImage(Display* display) {
    int event = 0;
    int error = 0;
    if (!XFixesQueryExtension(display, &event, &error)) return nullptr;
    return XFixesGetCursorImage(display);
}

}  // namespace

bool ReadXCursorShown(XCursorShape& shape) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XFixesCursorImage* image = ShownImage(display);
    if (image) {
        shape = {image->width, image->height, image->xhot, image->yhot};
        XFree(image);
    }
    XCloseDisplay(display);
    return image != nullptr;
}

QImage XCursorPicture(QPoint* hotSpot) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    QImage picture;
    if (XFixesCursorImage* image = ShownImage(display)) {
        picture = QImage(image->width, image->height, QImage::Format_ARGB32_Premultiplied);
        // One pixel in each unsigned long, premultiplied ARGB in its low 32 bits.
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                picture.setPixel(
                    x, y, static_cast<QRgb>(image->pixels[y * image->width + x] & 0xFFFFFFFFu));
        if (hotSpot) *hotSpot = QPoint(image->xhot, image->yhot);
        XFree(image);
    }
    XCloseDisplay(display);
    return picture;
}

void MoveXPointer(QPoint global) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, global.x(), global.y());
    XSync(display, False);
    XCloseDisplay(display);
}

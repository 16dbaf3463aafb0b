#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

#include "controls/colorref.h"

// Reading what a widget painted: the background of an area and the colour of its text.
inline int ColorDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The pixel of the area that differs most from its background: the core of a glyph's stroke.
inline QColor InkOf(const QImage& image, const QRect& area, const QColor& background) {
    QColor ink = background;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (ColorDistance(pixel, background) > ColorDistance(ink, background)) ink = pixel;
        }
    return ink;
}

// Text is drawn with smoothed edges, so its strokes come near their colour but may not reach it.
inline bool NearColor(const QColor& actual, COLORREF expected) {
    return ColorDistance(actual, FromColorRef(expected)) <= 60;
}

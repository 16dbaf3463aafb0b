#pragma once
#include <QColor>
#include <cstdint>

// Colours as the screens give them: 0x00BBGGRR, red in the lowest byte, the way the desktop
// the screens were designed on writes a colour.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}

inline QColor FromColorRef(COLORREF color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

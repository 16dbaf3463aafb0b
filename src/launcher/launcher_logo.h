#pragma once
#include <QColor>
#include <QPainter>
#include <QPoint>
#include <string>

namespace launcher {

// Draws the picture file at the point in its own size; without the file, the program's name
// as a text face of that line height in the colour given.
void DrawLogo(QPainter& painter, const std::string& file, QPoint at, const QColor& textColor,
              int textHeight);

}  // namespace launcher

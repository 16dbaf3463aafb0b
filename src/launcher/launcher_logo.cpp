/*
 * Draws the logo picture, or the bold text Zentoba when the picture fails to load.
 */
#include "launcher/launcher_logo.h"

#include <QPixmap>

#include "controls/font.h"
#include "controls/res_picture.h"

namespace launcher {

void DrawLogo(QPainter& painter, const std::string& file, QPoint at, const QColor& textColor,
              int textHeight) {
    const QPixmap logo = LoadPictureFile(file);
    if (!logo.isNull()) {
        painter.drawPixmap(at, logo);
        return;
    }
    const QFont font = MakeFont("Noto Sans", textHeight, 700);
    painter.setFont(font);
    painter.setPen(textColor);
    // drawText takes a baseline, so adding the ascent puts the text's top at `at`.
    painter.drawText(at + QPoint(0, QFontMetrics(font).ascent()), QStringLiteral("Zentoba"));
}

}  // namespace launcher

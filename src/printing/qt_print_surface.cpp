/*
 * Draws print text through a QPainter: MakePrintFont turns a print font style into a QFont whose
 * line height in device pixels equals the style's height, and QtPrintSurface uses it to switch
 * between the default, title and body fonts, measure text and draw wrapped text. DrawText returns
 * the height it used so callers can move their rectangle down line by line. StartPage only asks
 * for a new page from the second page on, so the painter's first page is used as it is.
 */
#include "printing/qt_print_surface.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The faces the Windows programs named: all Korean faces resolve to the one CJK face here.
QString ResolveFace(const std::string& face) {
    // An empty face also resolves to the CJK face, so a style with no face still draws Korean
    // text.
    if (face == "굴림" || face == "맑은 고딕" || face == "Noto Sans" || face.empty())
        return QStringLiteral("Noto Sans CJK KR");
    return QString::fromStdString(face);
}

// Vertical alignment is always top; centre wins over right when both bits are set, and word wrap
// is the only other flag passed on.
int QtFlags(unsigned flags) {
    int qt = Qt::AlignTop;
    if (flags & kPrintCenter)
        qt |= Qt::AlignHCenter;
    else if (flags & kPrintRight)
        qt |= Qt::AlignRight;
    else
        qt |= Qt::AlignLeft;
    if (flags & kPrintWordBreak) qt |= Qt::TextWordWrap;
    return qt;
}

}  // namespace

QFont MakePrintFont(const PrintFontStyle& style, QPainter& painter) {
    QFont font(ResolveFace(style.face));
    // QFont weights run from 100 to 900, so out-of-range style weights are clamped rather than
    // passed through.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(style.weight, 100, 900)));
    font.setPixelSize(std::max(1, style.height));
    // A pixel size is the em; the cell is taller by the face's ascent and descent.
    int cell = QFontMetrics(font, painter.device()).height();
    // Rescales so the cell matches the requested height: height 20 with a measured cell of 25
    // gives a pixel size of 20*20/25 = 16, whose cell is then about 20. A zero or negative height
    // skips this and keeps pixel size 1.
    if (cell > 0 && style.height > 0)
        font.setPixelSize(
            std::max(1, static_cast<int>(std::lround(double(style.height) * style.height / cell))));
    return font;
}

QtPrintSurface::QtPrintSurface(QPainter& painter, std::function<void()> newPage)
    : m_painter(painter), m_newPage(std::move(newPage)), m_defaultFont(painter.font()) {}

void QtPrintSurface::StartPage() {
    // m_pages counts every call, but only calls after the first invoke the callback; without a
    // callback, later pages are drawn over the same device page.
    if (m_pages++ > 0 && m_newPage) m_newPage();
}

void QtPrintSurface::EndPage() {}

// Returns the font selected before, so a caller can restore it. Title and body fonts are rebuilt
// from the global styles on each call, so style changes take effect at the next selection.
PrintFontId QtPrintSurface::SelectFont(PrintFontId font) {
    PrintFontId previous = m_selected;
    m_selected = font;
    switch (font) {
        case PrintFontId::Default:
            m_painter.setFont(m_defaultFont);
            break;
        case PrintFontId::Title:
            m_painter.setFont(MakePrintFont(g_printTitleFont, m_painter));
            break;
        case PrintFontId::Body:
            m_painter.setFont(MakePrintFont(g_printBodyFont, m_painter));
            break;
    }
    return previous;
}

PrintTextSize QtPrintSurface::MeasureText(const std::string& text) {
    QFontMetrics metrics(m_painter.font(), m_painter.device());
    // The height is the font's full line height, not the ink height of this text.
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

int QtPrintSurface::DrawText(const std::string& text, const PrintRect& rect, unsigned flags) {
    // The rectangles run to the page's end; Qt wants a finite height.
    const int height = rect.bottom == INT_MAX ? (1 << 20) : rect.bottom - rect.top;
    QRect target(rect.left, rect.top, rect.right - rect.left, height);
    QRect bounds;
    m_painter.drawText(target, QtFlags(flags), QString::fromStdString(text), &bounds);
    // Empty text draws nothing, so one line height is returned instead, letting blank lines still
    // advance the caller's position.
    return text.empty() ? QFontMetrics(m_painter.font(), m_painter.device()).height()
                        : bounds.height();
}

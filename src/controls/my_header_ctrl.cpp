#include "controls/my_header_ctrl.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "controls/font.h"

namespace {

// The desktop's menu colours, which a header shows until its list's owner sets its own.
constexpr COLORREF kMenuTextColor = RGB(0, 0, 0);
constexpr COLORREF kMenuColor = RGB(240, 240, 240);

}  // namespace

int CountCaptionLines(const QString& caption) {
    if (caption.isEmpty()) return 0;
    int lines = 1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'\n') continue;
        if (i == 0) break;
        ++lines;
    }
    return lines;
}

int CaptionTop(int top, int bottom, int lines, int lineHeight) {
    const int height = bottom - top;
    if (height >= 0) return top + (height - lines * lineHeight) / 2;
    return top + (bottom + lines * lineHeight - top) / 2;
}

CMyHeaderCtrl::CMyHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent),
      m_clrText(kMenuTextColor),
      m_clrBk(kMenuColor),
      m_captionFont(MakeFont("맑은 고딕", 15, 400)),
      // 4 points until the list passes on its own font.
      m_layoutFont(MakeFont("맑은 고딕", -5, 400)) {
    setSectionsClickable(true);
    setMinimumSectionSize(0);
    setHighlightSections(false);
}

void CMyHeaderCtrl::SetTextColor(COLORREF color) {
    m_clrText = color;
    viewport()->update();
}

void CMyHeaderCtrl::SetBkColor(COLORREF color) {
    m_clrBk = color;
    viewport()->update();
}

void CMyHeaderCtrl::SetLayoutFont(const QFont& font) {
    m_layoutFont = font;
    updateGeometry();
    viewport()->update();
}

QSize CMyHeaderCtrl::sizeHint() const {
    // One line of the layout font high, as wide as its sections. Qt's own hint measures every
    // caption with the style, again after each column a list inserts, and the list uses only
    // the height.
    return QSize(length(), FontLineHeight(m_layoutFont));
}

void CMyHeaderCtrl::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), FromColorRef(m_clrBk));
    painter.setFont(m_captionFont);
    painter.setPen(FromColorRef(m_clrText));
    for (int logical = 0; logical < count(); ++logical) {
        if (isSectionHidden(logical)) continue;
        const QRect rect(sectionViewportPosition(logical), 0, sectionSize(logical),
                         viewport()->height());
        if (!rect.intersects(event->rect())) continue;
        const QString caption =
            model() ? model()->headerData(logical, orientation(), Qt::DisplayRole).toString()
                    : QString();
        DrawItemText(painter, rect, caption);
    }
}

void CMyHeaderCtrl::DrawItemText(QPainter& painter, QRect rect, const QString& caption) const {
    const QFontMetrics metrics(m_captionFont);
    const int lineHeight = metrics.height();
    const int lines = CountCaptionLines(caption);
    const int top = CaptionTop(rect.top(), rect.top() + rect.height(), lines, lineHeight);
    painter.save();
    painter.setClipRect(rect);
    int y = top;
    for (const QString& line : caption.split(u'\n')) {
        painter.drawText(QRect(rect.left(), y, rect.width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, line);
        y += lineHeight;
    }
    painter.restore();
}

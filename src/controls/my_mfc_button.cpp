/*
 * Runs a borderless push button that switches between a normal and a hover look and paints its own
 * face, image and text. Mouse moves start a single-shot timer anchored where the mouse came to
 * rest, and a move of more than two pixels restarts it. When the timer fires the hover look is
 * shown, unless hover is off or the button is selected. Leaving stops the timer and restores the
 * normal look, except on a selected button. paintEvent lays out the image and the text as one
 * block, aligned left, centred or right.
 */
#include "controls/my_mfc_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

namespace {

// Rest times before the hover look, chosen by Mode in GetHoverTime.
constexpr int kHoverTimeScreensMs = 10;
constexpr int kHoverTimeLauncherMs = 1;
// Half the side of the square the mouse may move within and still be at rest.
constexpr int kHoverHalfSize = 2;
// The desktop's button face and text colours, and its text colour of a disabled button.
constexpr COLORREF kButtonFace = RGB(240, 240, 240);
constexpr COLORREF kButtonText = RGB(0, 0, 0);
constexpr COLORREF kGrayText = RGB(109, 109, 109);
// Distance from the left or right edge when the block is aligned Left or Right; centred content
// ignores it.
constexpr int kContentMargin = 4;
constexpr int kImageTextGap = 4;

}  // namespace

CMyMfcButton::CMyMfcButton(QWidget* parent, Mode mode) : CMyMfcButton(QString(), parent, mode) {}

CMyMfcButton::CMyMfcButton(const QString& text, QWidget* parent, Mode mode)
    : QPushButton(text, parent), m_mode(mode) {
    // Without tracking, mouseMoveEvent would arrive only while a mouse button is held, so no hover
    // would ever start.
    setMouseTracking(true);
    m_hoverTimer.setParent(this);
    m_hoverTimer.setSingleShot(true);
    // The interval is read once here, so the hover time follows the mode given at construction.
    m_hoverTimer.setInterval(GetHoverTime());
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] { OnMouseHover(); });
}

int CMyMfcButton::GetHoverTime() const {
    return m_mode == Mode::Launcher ? kHoverTimeLauncherMs : kHoverTimeScreensMs;
}

CMyMfcButton& CMyMfcButton::SetFaceColorNormal(COLORREF color) {
    m_clrFaceNormal = color;
    return *this;
}

CMyMfcButton& CMyMfcButton::SetFaceColorHover(COLORREF color) {
    m_clrFaceHover = color;
    return *this;
}

CMyMfcButton& CMyMfcButton::SetTextColorNormal(COLORREF color) {
    m_clrTextNormal = color;
    return *this;
}

CMyMfcButton& CMyMfcButton::SetTextColorHover(COLORREF color) {
    m_clrTextHover = color;
    return *this;
}

void CMyMfcButton::SetNormalImage(const QPixmap& image) {
    m_bmpNormal = image;
}

void CMyMfcButton::SetHoverImage(const QPixmap& image) {
    m_bmpHover = image;
}

void CMyMfcButton::ApplyNormalColors() {
    SetFaceColor(m_clrFaceNormal);
    SetTextColor(m_clrTextNormal);
}

void CMyMfcButton::SetSelected(bool selected) {
    m_bSelected = selected;
    if (selected) {
        ShowHoverLook();
    } else {
        ShowNormalLook();
        // Clearing tracking makes the next move start a fresh hover request.
        m_bTracking = false;
    }
}

void CMyMfcButton::SetFaceColor(COLORREF color, bool redraw) {
    m_clrFace = color;
    if (redraw) update();
}

void CMyMfcButton::SetTextColor(COLORREF color) {
    m_clrText = color;
    update();
}

void CMyMfcButton::SetImage(const QPixmap& image) {
    m_image = image;
    update();
}

void CMyMfcButton::SetTransparent(bool transparent) {
    m_bTransparent = transparent;
    update();
}

void CMyMfcButton::SetAlign(Align align) {
    m_align = align;
    update();
}

void CMyMfcButton::ShowNormalLook() {
    // The hover picture decides the look kind: when it is set, the normal picture replaces the
    // image even if that picture is null, and the colours stay as they are.
    if (!m_bmpHover.isNull()) {
        m_image = m_bmpNormal;
    } else {
        m_clrText = m_clrTextNormal;
        m_clrFace = m_clrFaceNormal;
    }
    // Painted at once, not queued, so the change of look shows before the next event is handled.
    repaint();
}

void CMyMfcButton::ShowHoverLook() {
    if (!m_bmpHover.isNull()) {
        m_image = m_bmpHover;
    } else {
        m_clrText = m_clrTextHover;
        m_clrFace = m_clrFaceHover;
    }
    repaint();
}

// Always succeeds, so m_bTracking becomes true on the first move after a leave or a deselect.
bool CMyMfcButton::RequestHoverAndLeave(QPoint position) {
    m_hoverAnchor = position;
    m_hoverTimer.start();
    return true;
}

void CMyMfcButton::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (!m_bTracking) {
        m_bTracking = RequestHoverAndLeave(position);
    } else if (m_hoverTimer.isActive() &&
               (std::abs(position.x() - m_hoverAnchor.x()) > kHoverHalfSize ||
                std::abs(position.y() - m_hoverAnchor.y()) > kHoverHalfSize)) {
        // Moved on before the rest was long enough: the rest starts again from here.
        m_hoverAnchor = position;
        m_hoverTimer.start();
    }
    QPushButton::mouseMoveEvent(event);
}

void CMyMfcButton::leaveEvent(QEvent* event) {
    OnMouseLeave();
    QPushButton::leaveEvent(event);
}

void CMyMfcButton::OnMouseHover() {
    if (m_bHoverEnabled && !m_bSelected) ShowHoverLook();
}

void CMyMfcButton::OnMouseLeave() {
    // Leaving ends the request, a pending hover with it.
    m_hoverTimer.stop();
    if (m_bSelected) return;
    // A selected button keeps tracking set, so it asks for nothing more until deselected.
    m_bTracking = false;
    ShowNormalLook();
}

void CMyMfcButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    // An unset face falls back to the desktop's face colour; a transparent button skips the fill
    // entirely.
    if (!m_bTransparent) painter.fillRect(area, FromColorRef(m_clrFace.value_or(kButtonFace)));

    const QColor textColor =
        FromColorRef(isEnabled() ? m_clrText.value_or(kButtonText) : kGrayText);
    const QString label = text();
    const QRect textBounds =
        label.isEmpty() ? QRect() : fontMetrics().boundingRect(area, Qt::AlignCenter, label);
    const QSize imageSize = m_image.isNull() ? QSize() : m_image.deviceIndependentSize().toSize();
    // The gap counts only when an image and a text are both shown.
    const int gap = !m_image.isNull() && !label.isEmpty() ? kImageTextGap : 0;
    const int contentWidth = imageSize.width() + gap + textBounds.width();

    // Example: a 16-pixel image, a 4-pixel gap and 40 pixels of text give a 60-pixel block; in a
    // 100-pixel area centring puts x at 20.
    int x = area.left() + (area.width() - contentWidth) / 2;
    if (m_align == Align::Left) x = area.left() + kContentMargin;
    // With the same numbers and Right alignment, x = 99 + 1 - 4 - 60 = 36.
    if (m_align == Align::Right) x = area.right() + 1 - kContentMargin - contentWidth;

    if (!m_image.isNull()) {
        painter.drawPixmap(x, area.top() + (area.height() - imageSize.height()) / 2, m_image);
        x += imageSize.width() + gap;
    }
    if (!label.isEmpty()) {
        // Each line is aligned within a box exactly as wide as the text bounds; TextDontClip lets
        // anything wider spill past that box rather than be cut off.
        const Qt::Alignment lines = m_align == Align::Left    ? Qt::AlignLeft
                                    : m_align == Align::Right ? Qt::AlignRight
                                                              : Qt::AlignHCenter;
        painter.setPen(textColor);
        painter.drawText(QRect(x, area.top(), textBounds.width(), area.height()),
                         lines | Qt::AlignVCenter | Qt::TextDontClip, label);
    }
}

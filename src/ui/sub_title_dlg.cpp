#include "ui/sub_title_dlg.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "controls/colorref.h"
#include "controls/font.h"
#include "ui/modal_dialog.h"

namespace {

constexpr COLORREF kStripColor = 0x333333;
constexpr COLORREF kNoticeColor = RGB(255, 90, 90);
// The notice keeps this far from the title's text and from the strip's right edge, and starts
// no further left than kNoticeLeft, clear of the section names.
constexpr int kNoticeLeft = 300;
constexpr int kNoticeGap = 24;
constexpr int kNoticeMargin = 12;
// Its sizes, largest first: the next is taken while the text does not fit the room left.
constexpr int kNoticeSizes[] = {17, 15, 13};

}  // namespace

SubTitleDlg::SubTitleDlg(QWidget* parent) : QWidget(parent), m_title(this), m_notice(this) {
    setObjectName("SubTitleDlg");
    m_title.setObjectName("1011");
    SkinLabel(m_title, MakeFont("맑은 고딕", 26, kWeightHeavy), 0xFFFFFF, kStripColor);
    m_title.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_notice.setObjectName("notice");
    SkinLabel(m_notice, MakeFont("맑은 고딕", 17, kWeightBold), kNoticeColor, kTransparent);
    m_notice.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_notice.setWordWrap(true);
    // Text from the program only, and never rich text.
    m_notice.setTextFormat(Qt::PlainText);
    m_notice.hide();
}

void SubTitleDlg::SetTitle(const QString& title) {
    m_title.setText(title);
    PlaceNotice();
}

void SubTitleDlg::SetNotice(const QString& notice) {
    m_notice.setText(notice);
    m_notice.setVisible(!notice.isEmpty());
    PlaceNotice();
}

void SubTitleDlg::PlaceNotice() {
    const QRect titleText = m_title.contentsRect();
    const int titleRight =
        titleText.left() + QFontMetrics(m_title.font()).horizontalAdvance(m_title.text());
    const int left = std::max(kNoticeLeft, titleRight + kNoticeGap);
    m_notice.setGeometry(QRect(left, 0, std::max(0, width() - kNoticeMargin - left), height()));
    for (int size : kNoticeSizes) {
        m_notice.setFont(MakeFont("맑은 고딕", size, kWeightBold));
        if (m_notice.heightForWidth(m_notice.width()) <= m_notice.height()) break;
    }
}

void SubTitleDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kStripColor));
}

void SubTitleDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_title.setGeometry(rect());
    PlaceNotice();
}

#include "ui/sub_title_dlg.h"

#include <QPainter>

#include "controls/colorref.h"
#include "controls/font.h"
#include "ui/modal_dialog.h"

namespace {

constexpr COLORREF kStripColor = 0x333333;
constexpr COLORREF kNoticeColor = RGB(255, 90, 90);
// The notice keeps clear of the longest section title and of the strip's right edge.
constexpr int kNoticeLeft = 300;
constexpr int kNoticeMargin = 12;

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

void SubTitleDlg::SetNotice(const QString& notice) {
    m_notice.setText(notice);
    m_notice.setVisible(!notice.isEmpty());
}

void SubTitleDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kStripColor));
}

void SubTitleDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_title.setGeometry(rect());
    m_notice.setGeometry(rect().adjusted(kNoticeLeft, 0, -kNoticeMargin, 0));
}

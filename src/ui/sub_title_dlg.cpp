#include "ui/sub_title_dlg.h"

#include <QPainter>

#include "controls/colorref.h"
#include "controls/font.h"
#include "ui/modal_dialog.h"

namespace {

constexpr COLORREF kStripColor = 0x333333;

}  // namespace

SubTitleDlg::SubTitleDlg(QWidget* parent) : QWidget(parent), m_title(this) {
    setObjectName("SubTitleDlg");
    m_title.setObjectName("1011");
    SkinLabel(m_title, MakeFont("맑은 고딕", 26, kWeightHeavy), 0xFFFFFF, kStripColor);
    m_title.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void SubTitleDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kStripColor));
}

void SubTitleDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_title.setGeometry(rect());
}

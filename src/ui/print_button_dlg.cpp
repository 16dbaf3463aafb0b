/*
 * Asks, in a modal dialog, which reprint one order gets. Each of the three print buttons calls
 * Choose with its type (1, 2 or 3), which writes print_state 3 and that type into the order when
 * one was given, then ends with IDOK; the cancel button ends with IDCANCEL.
 */
#include "ui/print_button_dlg.h"

#include "controls/font.h"
#include "core/prompter.h"

namespace {

constexpr COLORREF kFace = RGB(68, 68, 68);
constexpr COLORREF kHoverText = RGB(51, 51, 51);

}  // namespace

CPrintButtonDlg::CPrintButtonDlg(OrderRecord* order, QWidget* parent)
    : ModalDialog(parent),
      m_pOrder(order),
      m_btnTicket(QString::fromUtf8("\n전표\n(1장)"), this),
      m_btnBill(QString::fromUtf8("\n계산서\n(1장)"), this),
      m_btnBoth(QString::fromUtf8("\n전표/계산서\n(1장/1장)"), this),
      m_btnCancel(QString::fromUtf8("취소"), this) {
    setWindowTitle(QString::fromUtf8("전표/영수증 출력"));
    setFixedSize(570, 180);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, FromColorRef(kDialogBackground));
    setPalette(palette);

    m_btnTicket.setObjectName("ticket");
    m_btnBill.setObjectName("bill");
    m_btnBoth.setObjectName("both");
    m_btnCancel.setObjectName("cancel");
    const QFont font = MakeFont("맑은 고딕", 28, kWeightHeavy);
    int x = 10;
    // The four buttons share one row from x 10, 140 pixels apart (x 10, 150, 290, 430), each 130
    // pixels square.
    for (CMyMfcButton* button : {&m_btnTicket, &m_btnBill, &m_btnBoth, &m_btnCancel}) {
        SkinButton(*button, kFace, RGB(255, 255, 255), kHoverFace, kHoverText);
        button->setFont(font);
        button->setGeometry(x, 10, 130, 130);
        x += 140;
    }
    // The cancel button is skinned a second time, so its hover takes the cancel colours instead of
    // the ones the loop gave it.
    SkinButton(m_btnCancel, kFace, RGB(255, 255, 255), kCancelHoverFace, RGB(255, 255, 255));
    connect(&m_btnTicket, &QPushButton::clicked, this, [this] { OnBnClickedTicket(); });
    connect(&m_btnBill, &QPushButton::clicked, this, [this] { OnBnClickedBill(); });
    connect(&m_btnBoth, &QPushButton::clicked, this, [this] { OnBnClickedBoth(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { EndDialog(IDCANCEL); });
}

void CPrintButtonDlg::OnInitDialog() {
    CentreWindow(false);
}

void CPrintButtonDlg::Choose(int printType) {
    // A null order still ends with IDOK, with nothing marked.
    if (m_pOrder) {
        m_pOrder->print_state = 3;
        m_pOrder->print_type = printType;
    }
    EndDialog(IDOK);
}

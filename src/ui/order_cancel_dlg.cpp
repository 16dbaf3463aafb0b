/*
 * Cancel-reason dialog: six reason buttons in two rows of three, plus confirm and close, all
 * skinned and placed at fixed positions on a frameless 750x450 frame. Picking a reason selects
 * only that button and stores its platform code. Confirming ends with IDOK only once a code is
 * stored; otherwise it shows the prompt again. Each opening clears the code and the selection
 * first.
 */
#include "ui/order_cancel_dlg.h"

#include <QPainter>

#include "controls/font.h"
#include "core/prompter.h"

namespace {

// Shown both as the subtitle and in the box that confirming raises when no reason is chosen.
constexpr char kReasonPrompt[] = "주문 취소 사유를 선택해주세요.";

// The reasons in screen order with the platform's codes, which do not follow that order.
const struct {
    const char* text;
    // The platform's cancel-type code; 기타 is shown last although its code, 4, comes before 5 and
    // 6.
    const char* code;
} kReasons[COrderCancelDlg::kReasonCount] = {
    {"\n업소 사정으로\n주문을 받을 수\n없습니다.", "1"},
    {"\n주문량이 많아\n주문을 받을 수\n없습니다.", "2"},
    {"\n재료가 부족하여\n주문을 받을 수\n없습니다.", "3"},
    {"\n\n배달지역 아님", "5"},
    {"\n\n조기마감", "6"},
    {"\n\n기타", "4"},
};

}  // namespace

COrderCancelDlg::COrderCancelDlg(QWidget* parent)
    : ModalDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_title(QString::fromUtf8("주문 취소 ┃ "), this),
      m_subtitle(QString::fromUtf8(kReasonPrompt), this),
      m_btnReason{CMyMfcButton(this), CMyMfcButton(this), CMyMfcButton(this),
                  CMyMfcButton(this), CMyMfcButton(this), CMyMfcButton(this)},
      m_btnConfirm(QString::fromUtf8("주문취소"), this),
      m_btnClose(QString::fromUtf8("닫기"), this) {
    setFixedSize(750, 450);
    m_title.setObjectName("title");
    m_subtitle.setObjectName("subtitle");
    m_btnConfirm.setObjectName("confirm");
    m_btnClose.setObjectName("close");

    SkinLabel(m_title, MakeFont("맑은 고딕", 24, kWeightHeavy), kValueText, kDialogBackground);
    SkinLabel(m_subtitle, MakeFont("맑은 고딕", 18, kWeightHeavy), RGB(160, 160, 160),
              kDialogBackground);
    m_title.setGeometry(20, 20, 100, 30);
    // The subtitle starts 5 px past the title's right edge (20+100) and stops 20 px short of the
    // frame's edge: 750-20-125 = 605 wide.
    m_subtitle.setGeometry(125, 23, width() - 20 - 125, 27);

    const QFont reasonFont = MakeFont("맑은 고딕", 28, kWeightHeavy);
    for (int i = 0; i < kReasonCount; ++i) {
        CMyMfcButton& button = m_btnReason[i];
        button.setObjectName(QString("reason%1").arg(i));
        button.setText(QString::fromUtf8(kReasons[i].text));
        SkinButton(button, kChoiceFace, RGB(0, 0, 0), kAccent, RGB(0, 0, 0));
        button.setFont(reasonFont);
        // For example, i=4 gives x = 28+241*1 = 269 and y = 227, the second row; columns 241 apart
        // leave 29 px between 212-wide buttons.
        button.setGeometry(28 + 241 * (i % 3), i < 3 ? 80 : 227, 212, 130);
        connect(&button, &QPushButton::clicked, this, [this, i] { OnBnClickedReason(i); });
    }

    SkinButton(m_btnConfirm, kDarkFace, kLightText, kCancelHoverFace, kLightText);
    SkinButton(m_btnClose, kDarkFace, kLightText, kHoverFace, kDarkFace);
    m_btnConfirm.setFont(MakeFont("맑은 고딕", 18, kWeightHeavy));
    m_btnClose.setFont(MakeFont("맑은 고딕", 18, kWeightHeavy));
    m_btnConfirm.setGeometry(28, 372, 333, 60);
    m_btnClose.setGeometry(389, 372, 333, 60);
    connect(&m_btnConfirm, &QPushButton::clicked, this, [this] { OnBnClickedConfirm(); });
    connect(&m_btnClose, &QPushButton::clicked, this, [this] { EndDialog(IDCANCEL); });
}

void COrderCancelDlg::OnInitDialog() {
    CentreWindow(true);
    // Without this, a reason chosen in an earlier opening would still count when confirming.
    m_strCancelCode.clear();
    for (CMyMfcButton& button : m_btnReason) button.SetSelected(false);
}

void COrderCancelDlg::OnBnClickedReason(int index) {
    // An out-of-range index leaves the selection and the code as they were.
    if (index < 0 || index >= kReasonCount) return;
    for (CMyMfcButton& button : m_btnReason) button.SetSelected(false);
    m_btnReason[index].SetSelected(true);
    m_strCancelCode = kReasons[index].code;
}

void COrderCancelDlg::OnBnClickedConfirm() {
    if (m_strCancelCode.empty()) {
        ShowMessage(kReasonPrompt);
        return;
    }
    EndDialog(IDOK);
}

void COrderCancelDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintAccentSkin(painter, rect(), 15);
}

/*
 * Lets staff pick a number of minutes in steps of 5 and hands the number back as text. The
 * constructor builds, skins and places the labels and four buttons and wires their clicks, and
 * OnInitDialog resets the count and moves the window. Each step changes m_nMinutes and then calls
 * ShowMinutes, which writes both the label and the caller's string, so the string holds the last
 * value shown however the dialog ends. OnOK reads that string, not m_nMinutes, to decide whether
 * to ask before closing.
 */
#include "ui/delivery_time_select_dlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "controls/font.h"
#include "core/prompter.h"

namespace {

constexpr COLORREF kStepFace = RGB(233, 233, 230);
constexpr COLORREF kOkFace = RGB(227, 157, 48);
constexpr COLORREF kCancelFace = RGB(56, 58, 58);

// This is true for the caller's text before any step (empty) and after stepping back down to 0,
// and OnOK then asks before closing.
bool NoMinutes(const std::string& text) {
    return text.empty() || text == "0";
}

}  // namespace

CDeliveryTimeSelectDlg::CDeliveryTimeSelectDlg(std::string* result, QWidget* parent)
    : ModalDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_pResult(result),
      m_minutes(this),
      m_unit(QString::fromUtf8("분"), this),
      m_btnUp(QString::fromUtf8("▲"), this),
      m_btnDown(QString::fromUtf8("▼"), this),
      m_btnOk(QString::fromUtf8("확인"), this),
      m_btnCancel(QString::fromUtf8("취소"), this) {
    m_minutes.setObjectName("minutes");
    m_btnUp.setObjectName("up");
    m_btnDown.setObjectName("down");
    m_btnOk.setObjectName("ok");
    m_btnCancel.setObjectName("cancel");

    // The steps show arrows of our own; the confirm and cancel faces carry their words.
    SkinButton(m_btnUp, kStepFace, RGB(68, 68, 68), kStepFace, RGB(68, 68, 68));
    SkinButton(m_btnDown, kStepFace, RGB(68, 68, 68), kStepFace, RGB(68, 68, 68));
    SkinButton(m_btnOk, kOkFace, RGB(255, 255, 255), kOkFace, RGB(255, 255, 255));
    SkinButton(m_btnCancel, kCancelFace, RGB(255, 255, 255), kCancelFace, RGB(255, 255, 255));
    // Hover is turned off on all four buttons, so each one keeps the faces set just above.
    for (CMyMfcButton* button : {&m_btnUp, &m_btnDown, &m_btnOk, &m_btnCancel})
        button->EnableHover(false);
    m_btnUp.setFont(MakeFont("맑은 고딕", 20, kWeightHeavy));
    m_btnDown.setFont(MakeFont("맑은 고딕", 20, kWeightHeavy));
    m_btnOk.setFont(MakeFont("맑은 고딕", 40, kWeightHeavy));
    m_btnCancel.setFont(MakeFont("맑은 고딕", 40, kWeightHeavy));
    SkinLabel(m_minutes, MakeFont("맑은 고딕", 40, kWeightBold), RGB(0, 0, 0), kTransparent);
    SkinLabel(m_unit, MakeFont("맑은 고딕", 40, kWeightBold), RGB(0, 0, 0), kTransparent);
    m_minutes.setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    setFixedSize(415, 257);
    m_btnOk.setGeometry(270, 0, 142, 127);
    m_btnCancel.setGeometry(270, 127, 142, 127);
    m_btnUp.setGeometry(114, 52, 32, 31);
    m_minutes.setGeometry(40, 105, 100, 48);
    m_unit.setGeometry(145, 105, 60, 48);
    m_btnDown.setGeometry(114, 175, 40, 32);

    connect(&m_btnUp, &QPushButton::clicked, this, [this] { OnBnClickedUp(); });
    connect(&m_btnDown, &QPushButton::clicked, this, [this] { OnBnClickedDown(); });
    connect(&m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
    // 취소 closes at once with IDCANCEL and skips the empty-minutes question.
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { EndDialog(IDCANCEL); });
}

void CDeliveryTimeSelectDlg::OnInitDialog() {
    // Only the label is reset here; the caller's string keeps what it held until the first step.
    m_nMinutes = 0;
    m_minutes.setText("0");
    // The picker always opens in the top-left corner of the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().topLeft());
}

void CDeliveryTimeSelectDlg::ShowMinutes() {
    const std::string text = std::to_string(m_nMinutes);
    if (m_pResult) *m_pResult = text;
    m_minutes.setText(QString::fromStdString(text));
}

void CDeliveryTimeSelectDlg::OnBnClickedUp() {
    // A negative count is raised to 0 before the step, so -3 becomes 5, not 2.
    if (m_nMinutes < 0) m_nMinutes = 0;
    m_nMinutes += 5;
    ShowMinutes();
}

void CDeliveryTimeSelectDlg::OnBnClickedDown() {
    m_nMinutes -= 5;
    // The clamp comes after the step: from 5 or 3 the count lands on 0, and from 0 it stays at 0.
    if (m_nMinutes < 0) m_nMinutes = 0;
    ShowMinutes();
}

void CDeliveryTimeSelectDlg::OnOK() {
    // With no result string an empty text is tested, so the question is always asked; answering No
    // keeps the dialog open.
    if (NoMinutes(m_pResult ? *m_pResult : std::string()) &&
        ShowMessage("시간 설정을 하지 않았습니다. 화면에서 나가시겠습니까?",
                    MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    EndDialog(IDOK);
}

void CDeliveryTimeSelectDlg::paintEvent(QPaintEvent*) {
    // In place of the picture the system drew: the dialog colour in a thin frame, with the
    // number panel set off from the two big buttons.
    QPainter painter(this);
    // The grey shows only as a one-pixel border, because the next fill covers everything inside
    // the outer ring.
    painter.fillRect(rect(), FromColorRef(RGB(68, 68, 68)));
    painter.fillRect(rect().adjusted(1, 1, -1, -1), FromColorRef(kDialogBackground));
}

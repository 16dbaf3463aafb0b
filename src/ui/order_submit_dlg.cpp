/*
 * Picks the accept time for a delivery or take-out order in a modal dialog. The constructor lays
 * out six choice buttons: the first five pass their fixed minutes to OnBnClickedTime, and the
 * sixth opens the custom picker in OnBnClickedCustomTime. Both paths store the minutes in
 * m_strWaitTime and call ConfirmTime, whose OK ends the dialog with IDOK. OrderMovedOn can end the
 * run from outside; its flag m_bOrderMovedOn, reset by OnInitDialog, makes every later step stop
 * asking.
 */
#include "ui/order_submit_dlg.h"

#include <QPainter>

#include "controls/font.h"
#include "controls/qt_prompter.h"
#include "core/prompter.h"
#include "ui/delivery_time_select_dlg.h"

namespace {

// Minutes text of the five fixed buttons, by index; the button captions in the constructor follow
// the same order, so index 3 is both "60" and 60분.
constexpr const char* kFixedMinutes[] = {"30", "40", "50", "60", "90"};
// Index of the custom button in m_btnChoice and also the count of fixed choices, so kFixedMinutes
// must hold exactly this many entries.
constexpr int kCustomChoice = 5;

}  // namespace

COrderSubmitDlg::COrderSubmitDlg(QWidget* parent)
    : ModalDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_title(this),
      m_subtitle(this),
      m_btnChoice{CMyMfcButton(QString::fromUtf8("30분"), this),
                  CMyMfcButton(QString::fromUtf8("40분"), this),
                  CMyMfcButton(QString::fromUtf8("50분"), this),
                  CMyMfcButton(QString::fromUtf8("60분"), this),
                  CMyMfcButton(QString::fromUtf8("90분"), this),
                  CMyMfcButton(QString::fromUtf8("직접선택"), this)},
      m_btnSubmit(QString::fromUtf8("주문접수"), this),
      m_btnClose(QString::fromUtf8("취소"), this) {
    setFixedSize(750, 450);
    m_title.setObjectName("title");
    m_subtitle.setObjectName("subtitle");
    m_btnSubmit.setObjectName("submit");
    m_btnClose.setObjectName("close");

    SkinLabel(m_title, MakeFont("맑은 고딕", 26, kWeightHeavy), kDialogBackground, RGB(255, 0, 0));
    SkinLabel(m_subtitle, MakeFont("맑은 고딕", 26, kWeightHeavy), RGB(0, 0, 0), kDialogBackground);
    m_title.setGeometry(30, 20, 165, 30);
    m_subtitle.setGeometry(195, 20, width() - 20 - 195, 30);

    const QFont choiceFont = MakeFont("맑은 고딕", 28, kWeightHeavy);
    for (size_t i = 0; i < m_btnChoice.size(); ++i) {
        CMyMfcButton& button = m_btnChoice[i];
        button.setObjectName(i == kCustomChoice ? QString("custom")
                                                : QString("time") + kFixedMinutes[i]);
        SkinButton(button, kChoiceFace, RGB(0, 0, 0), kAccent, RGB(0, 0, 0));
        button.setFont(choiceFont);
        // Three buttons per row, 241 pixels apart: indices 0-2 go on the top row at y 80, and 3-5
        // at y 227; for example, index 4 lands at x 28 + 241 = 269 on the second row.
        button.setGeometry(28 + 241 * static_cast<int>(i % 3), i < 3 ? 80 : 227, 212, 130);
    }
    // Each lambda captures its own index by value, so button i always passes kFixedMinutes[i].
    for (size_t i = 0; i < kCustomChoice; ++i)
        connect(&m_btnChoice[i], &QPushButton::clicked, this,
                [this, i] { OnBnClickedTime(kFixedMinutes[i]); });
    connect(&m_btnChoice[kCustomChoice], &QPushButton::clicked, this,
            [this] { OnBnClickedCustomTime(); });

    SkinButton(m_btnSubmit, kDarkFace, kLightText, kHoverFace, kDarkFace);
    SkinButton(m_btnClose, kDarkFace, kLightText, kCancelHoverFace, kLightText);
    m_btnSubmit.setFont(MakeFont("맑은 고딕", 18, kWeightHeavy));
    m_btnClose.setFont(MakeFont("맑은 고딕", 18, kWeightHeavy));
    m_btnSubmit.setGeometry(28, 372, 333, 60);
    m_btnClose.setGeometry(389, 372, 333, 60);
    connect(&m_btnSubmit, &QPushButton::clicked, this, [this] { OnBnClickedSubmit(); });
    connect(&m_btnClose, &QPushButton::clicked, this, [this] { EndDialog(IDCANCEL); });
}

void COrderSubmitDlg::OnInitDialog() {
    CentreWindow(true);
    // Reset for each opening, so a run ended by OrderMovedOn does not block the choices of the
    // next one.
    m_bOrderMovedOn = false;
    if (IsDelivery()) {
        m_title.setText(QString::fromUtf8("     배 달 주 문     "));
        m_subtitle.setText(QString::fromUtf8(" ┃ 배달 예상 시간을 설정해 주세요."));
    } else {
        m_title.setText(QString::fromUtf8("     포 장 주 문     "));
        m_subtitle.setText(QString::fromUtf8(" ┃ 포장 예상 시간을 설정해 주세요."));
    }
    // The buttons live as long as the dialog, so a highlight from the previous opening would still
    // show without this.
    ClearSelection();
}

void COrderSubmitDlg::ClearSelection() {
    for (CMyMfcButton& button : m_btnChoice) button.SetSelected(false);
}

void COrderSubmitDlg::OrderMovedOn() {
    // Acts once per opening and only while the dialog is open; a repeated call does nothing.
    if (!IsOpen() || m_bOrderMovedOn) return;
    m_bOrderMovedOn = true;
    m_strWaitTime.clear();
    ClearSelection();
    CloseBoxesOf(*this);
    // Any open child modal dialog, such as the custom time picker, is also ended with IDCANCEL
    // before this dialog ends.
    for (ModalDialog* dialog : findChildren<ModalDialog*>())
        if (dialog->IsOpen()) dialog->EndDialog(IDCANCEL);
    EndDialog(IDCANCEL);
}

void COrderSubmitDlg::ConfirmTime() {
    // Once the order moved on, no question is asked and the stored time is left as OrderMovedOn
    // cleared it.
    if (m_bOrderMovedOn) return;
    const std::string question =
        m_strWaitTime + (IsDelivery() ? "분으로 배달 주문 접수 하시겠습니까?"
                                      : "분으로 포장 주문 접수 하시겠습니까?");
    const int answer = ShowMessage(question, MB_OKCANCEL | MB_ICONQUESTION,
                                   IsDelivery() ? "배달주문" : "포장주문");
    // An order that moved on while the question was open is not accepted, whatever the box gave.
    if (answer == IDOK && !m_bOrderMovedOn)
        EndDialog(IDOK);
    else
        m_strWaitTime.clear();
    // The highlight is cleared in both outcomes, including after IDOK.
    ClearSelection();
}

void COrderSubmitDlg::OnBnClickedTime(const std::string& minutes) {
    ClearSelection();
    // Highlights the button whose minutes match; a text that matches none leaves all unselected
    // but is still stored and asked about.
    for (size_t i = 0; i < kCustomChoice; ++i)
        if (minutes == kFixedMinutes[i]) m_btnChoice[i].SetSelected(true);
    m_strWaitTime = minutes;
    ConfirmTime();
}

void COrderSubmitDlg::OnBnClickedCustomTime() {
    ClearSelection();
    m_btnChoice[kCustomChoice].SetSelected(true);
    std::string result;
    CDeliveryTimeSelectDlg picker(&result, this);
    // A cancelled picker is reported to staff, unless OrderMovedOn caused the cancel, since that
    // call has already cleared the time and closed everything.
    if (picker.DoModal() != IDOK) {
        if (m_bOrderMovedOn) return;
        ShowMessage("시간 설정을 취소했습니다.");
        m_strWaitTime.clear();
        return;
    }
    // An empty or "0" result is dropped without a question or a message, and the custom button
    // stays highlighted.
    if (result.empty() || result == "0") {
        m_strWaitTime.clear();
        return;
    }
    m_strWaitTime = result;
    ConfirmTime();
}

void COrderSubmitDlg::OnBnClickedSubmit() {
    // A time already stored is accepted as is, with no question; with none, the dialog stays open
    // and asks for a choice.
    if (!m_strWaitTime.empty()) {
        EndDialog(IDOK);
        return;
    }
    ShowMessage("접수 시간을 선택해 주세요");
}

void COrderSubmitDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintAccentSkin(painter, rect(), 15);
}

/*
 * Runs the new-order popup. The constructor wires the two buttons and the one-second timer.
 * DoModal prepares and centres it through OnInitDialog and then blocks in exec, and every end goes
 * through done, which stops the timer and the alert sound. StopAlarm only sets a flag and silences
 * the sound; the next timer tick sees the flag and closes the popup with IDCANCEL.
 */
#include "ui/delivery_popup_dlg.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "controls/colorref.h"
#include "controls/pending_exchange.h"
#include "controls/res_picture.h"
#include "core/alert_sound.h"
#include "core/prompter.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kTopBar = RGB(249, 176, 35);

constexpr char kLogoPicture[] = "zentoba_order_logo.jpg";
constexpr char kAcceptPicture[] = "zentoba_order_submit.jpg";
constexpr char kClosePicture[] = "zentoba_order_close.png";

}  // namespace

CDeliveryPopupDlg::CDeliveryPopupDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_btnClose(this),
      m_btnAccept(this) {
    setObjectName("CDeliveryPopupDlg");
    m_btnAccept.setObjectName("btnAccept");
    m_btnClose.setObjectName("btnClose");
    setFocusPolicy(Qt::StrongFocus);
    // The popup keeps the keyboard itself: Enter accepts, Escape closes, whatever was clicked.
    for (CMyMfcButton* button : {&m_btnAccept, &m_btnClose}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        // With neither button focusable nor default, Enter and Escape reach the dialog's
        // keyPressEvent rather than pressing a focused button.
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(&m_btnAccept, &QPushButton::clicked, this, [this] { OnBnClickedAccept(); });
    connect(&m_btnClose, &QPushButton::clicked, this, [this] { OnBnClickedClose(); });
    m_timer.setInterval(kTimerPeriodMs);
    // Every tick passes id 1, the only id OnTimer acts on.
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(1); });
}

CDeliveryPopupDlg::~CDeliveryPopupDlg() {
    m_timer.stop();
    GetAlertSound().Stop();
}

int CDeliveryPopupDlg::DoModal() {
    // The program's close ends the popup; no other follows it.
    if (DialogsRefused()) return IDCANCEL;
    OnInitDialog();
    // Whatever other screen waits for a peer, the new order rings and takes its accept.
    TakeInputOverHeldScreens(*this);
    return exec();
}

void CDeliveryPopupDlg::OnInitDialog() {
    resize(kWidth, kHeight);
    // Centred on the primary screen's full geometry: a 1920 x 1080 screen puts the 400 x 380 popup
    // at (760, 350).
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    move(static_cast<int>(screen.width() * 0.5 - kWidth * 0.5),
         static_cast<int>(screen.height() * 0.5 - kHeight * 0.5));

    SetUpButton(m_btnAccept, kAcceptPicture, QRect(55, 308, 285, 55));
    SetUpButton(m_btnClose, kClosePicture, QRect(364, 6, 35, 42));

    // Cleared before the timer starts, so only a StopAlarm made during this showing ends it.
    m_bStopRequested = 0;
    // A logo that does not load leaves the white area empty.
    m_imgLogo = LoadResPicture(kLogoPicture);
    m_timer.start();
    activateWindow();
    setFocus();
}

void CDeliveryPopupDlg::SetUpButton(CMyMfcButton& button, const char* picture, QRect place) {
    button.setText(QString());
    button.SetFaceColorNormal(kWhite).SetFaceColorHover(kWhite);
    button.SetTextColorNormal(kBlack).SetTextColorHover(kBlack);
    button.ApplyNormalColors();
    // Without its picture the button keeps its plain white face.
    const QPixmap image = LoadResPicture(picture);
    if (!image.isNull()) button.SetImage(image);
    button.setGeometry(place);
}

void CDeliveryPopupDlg::StopAlarm() {
    m_bStopRequested = 1;
    GetAlertSound().Stop();
}

void CDeliveryPopupDlg::OnTimer(int id) {
    if (id != 1) return;
    // Each tick takes activation and focus back, so the popup returns to the front at least once a
    // second.
    activateWindow();
    setFocus();
    if (m_bStopRequested == 1) {
        m_timer.stop();
        m_bStopRequested = 0;
        done(IDCANCEL);
    }
}

void CDeliveryPopupDlg::OnBnClickedAccept() {
    GetAlertSound().Stop();
    done(IDOK);
}

void CDeliveryPopupDlg::OnBnClickedClose() {
    GetAlertSound().Stop();
    done(IDCANCEL);
}

void CDeliveryPopupDlg::done(int result) {
    // Stopping the timer before QDialog::done means no tick reaches a finished popup.
    m_timer.stop();
    QDialog::done(result);
    // The sound never outlives the popup.
    GetAlertSound().Stop();
}

// Routed through done so Qt's own accept and reject paths, not only the buttons, stop the timer
// and the sound.
void CDeliveryPopupDlg::accept() {
    done(IDOK);
}

void CDeliveryPopupDlg::reject() {
    done(IDCANCEL);
}

void CDeliveryPopupDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            accept();
            break;
        case Qt::Key_Escape:
            reject();
            break;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CDeliveryPopupDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // Black fills everything, then the white and the top bar cover all but a one-pixel frame;
    // QRect from two points includes both corners, so with w = 400 the white spans x 1 to 398,
    // leaving x 0 and 399 black.
    painter.fillRect(rect(), FromColorRef(kBlack));
    painter.fillRect(QRect(QPoint(1, 6), QPoint(w - 2, h - 2)), FromColorRef(kWhite));
    // The top bar covers rows 1 to 5, and the white starts at row 6, where the logo is drawn
    // unscaled.
    painter.fillRect(QRect(QPoint(1, 1), QPoint(w - 2, 5)), FromColorRef(kTopBar));
    if (!m_imgLogo.isNull()) painter.drawPixmap(1, 6, m_imgLogo);
}

/*
 * Runs the popup shown during a download. The constructor styles the one label and ties the
 * one-second timer to OnTimer; DoModal places the window and starts that timer. Each tick reads
 * the two atomic flags that the download sets from its own thread. Failure is checked before
 * success, so when both are set the popup reports failure. Keys and close requests are swallowed,
 * which leaves done() from OnTimer as the only way out.
 */
#include "launcher/update_popup_dlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "controls/colorref.h"
#include "controls/font.h"
#include "controls/pending_exchange.h"
#include "core/prompter.h"
#include "launcher/launcher_logo.h"
#include "os/program_dir.h"

namespace launcher {

namespace {

constexpr char kProgressHead[] = "업데이트가 진행중입니다.\r\n잠시만 기다려주세요.\r\n    ";
constexpr char kFailureText[] = "업데이트에 실패했습니다.\r\n다음 실행 시, 재시도 합니다.\r\n    ";
constexpr int kTickMs = 1000;
constexpr int kFailureShownMs = 1000;

}  // namespace

CUpdatePopupDlg::CUpdatePopupDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_staticText(this) {
    m_staticText.setGeometry(70, 120, 270, 70);
    m_staticText.setFont(MakeFont("Noto Sans", 15, 700));
    QPalette palette = m_staticText.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Window, Qt::black);
    m_staticText.setPalette(palette);
    m_staticText.setAutoFillBackground(true);
    m_staticText.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The timer runs only from OnInitDialog on, so a flag set before the popup opens is first read
    // a second after it opens.
    m_timer.setParent(this);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

void CUpdatePopupDlg::Reset() {
    m_bSuccess = 0;
    m_bFailure = 0;
}

int CUpdatePopupDlg::DoModal() {
    // Once the program is ending it is not shown: the download it would wait for is being
    // stopped, and the sign-in goes no further.
    if (DialogsRefused()) return IDCANCEL;
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CUpdatePopupDlg::OnInitDialog() {
    // Placed where the launcher window would stand centred, in a size of its own.
    QRect screen(0, 0, 1024, 768);
    if (const QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->geometry();
    const int x = screen.x() + static_cast<int>(screen.width() / 2.0 - 190);
    const int y = screen.y() + static_cast<int>(screen.height() / 2.0 - 290);
    setGeometry(x, y, 270, 180);
    setFixedSize(270, 180);
    m_timer.start();
}

void CUpdatePopupDlg::OnTimer() {
    if (m_bFailure) {
        m_timer.stop();
        SetText(kFailureText);
        // The timer is stopped first so the failure text is set only once; the rejection, and with
        // it IDCANCEL, comes a second later.
        QTimer::singleShot(kFailureShownMs, this, [this] { done(QDialog::Rejected); });
    } else if (m_bSuccess) {
        m_timer.stop();
        done(QDialog::Accepted);
    }
}

void CUpdatePopupDlg::SetProgressText(const std::string& text) {
    SetText(kProgressHead + text + std::string(24, ' '));
}

void CUpdatePopupDlg::SetText(const std::string& text) {
    m_text = text;
    QString shown = QString::fromStdString(text);
    // m_text keeps the "\r\n" breaks for GetText, while the label is given bare "\n" breaks.
    shown.remove(QLatin1Char('\r'));
    m_staticText.setText(shown);
}

void CUpdatePopupDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    DrawLogo(painter, GetProgramDirectory() + "/res/zentoba_logo.bmp", QPoint(10, 5), Qt::white,
             36);
}

void CUpdatePopupDlg::keyPressEvent(QKeyEvent* event) {
    // No key ends the popup: only the download does.
    event->accept();
}

void CUpdatePopupDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace launcher

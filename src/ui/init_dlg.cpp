/*
 * Splash window that loads its picture, sizes itself to it, centres itself on the primary screen
 * and paints the picture over a dark fill.
 */
#include "ui/init_dlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "controls/colorref.h"
#include "controls/res_picture.h"

CInitDlg::CInitDlg() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setWindowTitle("Zentoba Plus");
}

void CInitDlg::Create() {
    m_picture = LoadResPicture("zentoba_init.jpg");
    // Without the picture the window is never sized or shown.
    if (m_picture.isNull()) return;
    resize(m_picture.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->geometry();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    show();
}

void CInitDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(0x1A1A1A));
    if (!m_picture.isNull()) painter.drawPixmap(0, 0, m_picture);
}

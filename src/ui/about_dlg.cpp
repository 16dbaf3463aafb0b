/*
 * Builds the version box in two steps: the constructor fixes a 380 x 130 window and places the
 * icon and three text labels at fixed pixel spots, and OnInitDialog later fills them with the
 * icon, the version line and two fixed lines, all in one bold font, before centring the window.
 */
#include "ui/about_dlg.h"

#include <QPixmap>

#include "controls/font.h"
#include "controls/res_picture.h"
#include "platform/update_check.h"

QString AboutVersionLine() {
    return QStringLiteral("Zentoba Plus Version Info : ") + QString::fromLatin1(kProgramVersion);
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : ModalDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_icon(this),
      m_version(this),
      m_maker1(this),
      m_maker2(this) {
    setObjectName("CAboutDlg");
    setWindowTitle("버전 정보");
    setFixedSize(380, 130);
    m_version.setObjectName("1165");
    m_maker1.setObjectName("1166");
    m_maker2.setObjectName("1167");
    m_icon.setGeometry(20, 20, 48, 48);
    m_version.setGeometry(84, 18, 280, 24);
    m_maker1.setGeometry(84, 48, 280, 24);
    m_maker2.setGeometry(84, 78, 280, 24);
}

void CAboutDlg::OnInitDialog() {
    const QPixmap icon = LoadResPicture("zentoba_icon.png");
    // A picture that fails to load leaves the icon label blank instead of stopping the dialog.
    if (!icon.isNull())
        m_icon.setPixmap(icon.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_version.setText(AboutVersionLine());
    m_maker1.setText("온라인 주문 접수 · 주문서 출력 · 배달대행 연동");
    m_maker2.setText("Copyright (C) Vorlan. All rights reserved.");
    const QFont font = MakeFont("맑은 고딕", 14, kWeightBold);
    for (QLabel* label : {&m_version, &m_maker1, &m_maker2}) label->setFont(font);
    CentreWindow(true);
}

/*
 * Hosts the settings area, showing a notice label until a container exists and the container once
 * MakeContainer gets one from the main window services. MakeContainer needs Create to have stored
 * the main window first, asks at most once, and is reached from ChangeTab or the first showEvent.
 * ShowNotice rebuilds or hides the notice after every change of page, printer state or container.
 */
#include "ui/settings_host.h"

#include <QPainter>

#include "controls/colorref.h"
#include "controls/font.h"
#include "ui/main_window_services.h"
#include "ui/modal_dialog.h"

namespace {

// The page's colour, which the window's frame also paints around the area.
constexpr COLORREF kPageColor = 0xFAFAFA;

// Maps the units digit to the page name; 0, 1 and any other value all give the store information
// page.
QString PageName(int unit) {
    switch (unit) {
        case 2:
            return "배달앱 설정";
        case 3:
            return "배달 대행 설정";
        case 4:
            return "출력물 설정";
        default:
            return "가맹점 정보";
    }
}

}  // namespace

SettingsHost::SettingsHost(QWidget* parent) : QWidget(parent), m_notice(this) {
    setObjectName("CManageDlg");
    m_notice.setObjectName("settingsNotice");
    SkinLabel(m_notice, MakeFont("맑은 고딕", 20, kWeightBold), kCaptionText, kTransparent);
    m_notice.setAlignment(Qt::AlignCenter);
    m_notice.setWordWrap(true);
    ShowNotice();
}

SettingsHost::~SettingsHost() {
    GetMainWindowServices().ForgetSettingsWindow();
}

void SettingsHost::Create(MessageTarget& mainWindow) {
    m_mainWindow = &mainWindow;
}

void SettingsHost::MakeContainer() {
    // The services are asked only once, even when they return null, so in that case the notice
    // stays for the rest of the run.
    if (m_asked || !m_mainWindow) return;
    m_asked = true;
    m_container = GetMainWindowServices().CreateSettingsContainer(this, *m_mainWindow);
    if (m_container) {
        m_container->setGeometry(rect());
        m_container->show();
        // A page chosen before the container existed is passed on to it at once.
        GetMainWindowServices().ChangeSettingsTab(m_unit);
    }
    ShowNotice();
}

void SettingsHost::ChangeTab(int unit) {
    // A unit outside 0-4 is ignored, and the current page and notice stay as they are.
    if (unit < 0 || unit > 4) return;
    m_unit = unit;
    MakeContainer();
    // The choice goes to the services whether or not a container was made.
    GetMainWindowServices().ChangeSettingsTab(unit);
    ShowNotice();
}

void SettingsHost::SetNoPrinters(bool none) {
    m_noPrinters = none;
    ShowNotice();
}

void SettingsHost::ShowNotice() {
    if (m_container) {
        m_notice.hide();
        return;
    }
    QString text = PageName(m_unit) + " 화면은 이 버전에서 아직 제공되지 않습니다.";
    // The printer warning is added only on the printouts page (unit 4) and only while
    // SetNoPrinters(true) holds.
    if (m_unit == 4 && m_noPrinters)
        text +=
            "\n\n등록된 프린터가 없어 주문서가 출력되지 않습니다.\n주문서 출력이 필요하면 "
            "프린터 설정이 들어간 버전으로 업데이트해 주세요.";
    text += "\n\n주문은 왼쪽 메뉴의 '진행중'에서 확인하고 접수할 수 있습니다.";
    m_notice.setText(text);
    m_notice.setGeometry(rect().adjusted(40, 40, -40, -40));
    m_notice.show();
}

void SettingsHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kPageColor));
}

void SettingsHost::showEvent(QShowEvent* event) {
    MakeContainer();
    QWidget::showEvent(event);
}

void SettingsHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_container) m_container->setGeometry(rect());
    // The notice keeps a 40-pixel margin on every side, whether or not it is shown.
    m_notice.setGeometry(rect().adjusted(40, 40, -40, -40));
}

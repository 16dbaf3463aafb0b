/*
 * Holds the four management pages, stacks them over its whole area with one shown, passes the main
 * window's session and lists down to them, and relays their change announcements up. Pages() fixes
 * the order used for set-up, layout, visibility and reloads. A page announces through Send, which
 * answers WM_SETTINGS_CHANGED by sending it straight on to the main window, so the main window's
 * handler runs before the page's call returns. Post does the same later, from this widget's event
 * queue.
 */
#include "settings/manage_dlg.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <mutex>

#include "controls/colorref.h"
#include "core/log.h"
#include "core/messages.h"
#include "platform/shared_state.h"

namespace {

constexpr COLORREF kAreaBackground = RGB(255, 209, 115);

}  // namespace

CManageDlg::CManageDlg(QWidget* parent, MessageTarget* mainWindow)
    : QWidget(parent),
      m_pMainWnd(mainWindow),
      m_dlgCompany(this),
      m_dlgDelivery(this),
      m_dlgApp(this),
      m_dlgPrinter(this),
      m_btnLogin("로그인", this),
      m_btnLink("연동", this),
      m_btnDelivery("배달", this) {
    setObjectName("CManageDlg");
    m_btnLogin.setObjectName("login");
    m_btnLink.setObjectName("link");
    m_btnDelivery.setObjectName("delivery");
    // Each top button passes itself, so OnBnClickedTop can mark that one alone as selected.
    connect(&m_btnLogin, &QPushButton::clicked, this, [this] { OnBnClickedTop(m_btnLogin); });
    connect(&m_btnLink, &QPushButton::clicked, this, [this] { OnBnClickedTop(m_btnLink); });
    connect(&m_btnDelivery, &QPushButton::clicked, this, [this] { OnBnClickedTop(m_btnDelivery); });
    // The store page announces to the main window itself, the other pages to the container;
    // the order-app page announces nothing.
    m_dlgCompany.SetParentTarget(m_pMainWnd);
    m_dlgDelivery.SetParentTarget(this);
    m_dlgPrinter.SetParentTarget(this);
}

std::vector<ManagePage*> CManageDlg::Pages() {
    return {&m_dlgCompany, &m_dlgApp, &m_dlgDelivery, &m_dlgPrinter};
}

void CManageDlg::OnInitDialog() {
    for (CMyMfcButton* button : {&m_btnLogin, &m_btnLink, &m_btnDelivery}) {
        SkinButton(*button, RGB(250, 250, 250), RGB(10, 10, 10), RGB(60, 60, 60),
                   RGB(250, 250, 250));
        button->hide();
    }
    PlaceTopButtons();
    m_dlgCompany.OnInitDialog();
    m_dlgDelivery.OnInitDialog();
    m_dlgApp.OnInitDialog();
    m_dlgPrinter.OnInitDialog();
    // All pages share the full area; ShowOnly decides which one is visible.
    for (ManagePage* page : Pages()) page->setGeometry(rect());
    ShowOnly(m_dlgCompany);
}

void CManageDlg::SetSession(CZentoba* session) {
    m_pSession = session;
    for (ManagePage* page : Pages()) page->SetSession(session);
}

void CManageDlg::SetLists(CompanyList* companies, AppList* apps, DeliveryAgencyList* deliveries,
                          PrinterMap* printers) {
    // The store list goes to every page; each other list goes only to the page that edits it.
    for (ManagePage* page : Pages()) page->SetCompanyList(companies);
    m_dlgApp.SetAppList(apps);
    m_dlgDelivery.SetDeliveryList(deliveries);
    m_dlgPrinter.SetPrinterMap(printers);
}

QWidget* CManageDlg::VisiblePage() const {
    // The first page not hidden, in Pages order, or nullptr when all are hidden. The const_cast is
    // needed because Pages is not const.
    for (ManagePage* page : const_cast<CManageDlg*>(this)->Pages())
        if (!page->isHidden()) return page;
    return nullptr;
}

void CManageDlg::ShowOnly(ManagePage& shown) {
    // The others are hidden first and the chosen page shown last; choosing the page already shown
    // leaves it shown.
    for (ManagePage* page : Pages())
        if (page != &shown) page->hide();
    shown.show();
}

void CManageDlg::ChangeTab(int index) {
    switch (index) {
        case 0:
        // Index 1 also opens the store page.
        case 1:
            LogPrint('d', "manage tab change case1 start.");
            ShowOnly(m_dlgCompany);
            LogPrint('d', "manage tab change case1 end.");
            break;
        case 2:
            LogPrint('d', "manage tab change case2 start.");
            ShowOnly(m_dlgApp);
            LogPrint('d', "manage tab change case2 end.");
            break;
        case 3:
            LogPrint('d', "manage tab change case3 start.");
            ShowOnly(m_dlgDelivery);
            // The page opens on its list, at its top, with no link chosen.
            m_dlgDelivery.List().SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            m_dlgDelivery.List().scrollToTop();
            m_dlgDelivery.List().setFocus();
            LogPrint('d', "manage tab change case3 end.");
            break;
        case 4:
            LogPrint('d', "manage tab change case4 start.");
            ShowOnly(m_dlgPrinter);
            LogPrint('d', "manage tab change case4 end.");
            break;
        default:
            break;
    }
}

void CManageDlg::ReloadAll() {
    // Together as the program always takes them: the agency links before the stores.
    std::lock_guard deliveries(g_csDeliveryList);
    std::lock_guard companies(g_csCompanyList);
    std::lock_guard apps(g_csAppList);
    std::lock_guard printers(g_csPrinterMap);
    // Each page loads its own data and then redraws, in Pages order, while all four locks are
    // held. The locks are released in reverse order on return.
    for (ManagePage* page : Pages()) {
        page->LoadDatabase();
        page->RefreshList();
    }
}

std::intptr_t CManageDlg::OnSettingsChanged() {
    // With no main window the announcement is dropped; the result is 0 either way.
    if (m_pMainWnd) m_pMainWnd->Send(WM_SETTINGS_CHANGED, 0, 0);
    return 0;
}

void CManageDlg::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                      std::any payload) {
    // The lambda copies the message, parameters and payload, so the caller's values may end before
    // delivery. QueuedConnection runs Send from this widget's event loop after Post has returned.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam, payload] { Send(message, wParam, lParam, payload); },
        Qt::QueuedConnection);
}

std::intptr_t CManageDlg::Send(unsigned message, std::uintptr_t, std::intptr_t, std::any) {
    // Any other message is ignored and answered with 0.
    return message == WM_SETTINGS_CHANGED ? OnSettingsChanged() : 0;
}

void CManageDlg::OnBnClickedTop(CMyMfcButton& clicked) {
    for (CMyMfcButton* button : {&m_btnLogin, &m_btnLink, &m_btnDelivery})
        button->SetSelected(button == &clicked);
    update();
}

void CManageDlg::PlaceTopButtons() {
    m_btnLogin.setGeometry(0, 0, 40, 20);
    m_btnLink.setGeometry(0, 0, 40, 20);
    m_btnDelivery.setGeometry(80, 0, 40, 20);
}

void CManageDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kAreaBackground));
}

void CManageDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceTopButtons();
    for (ManagePage* page : Pages()) page->setGeometry(rect());
}

void CManageDlg::keyPressEvent(QKeyEvent* event) {
    // Keys that SwallowEnterAndEscape does not take go on to QWidget's default handling.
    if (!SwallowEnterAndEscape(*event)) QWidget::keyPressEvent(event);
}

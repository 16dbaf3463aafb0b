#pragma once
#include <QWidget>
#include <cstdint>
#include <vector>

#include "controls/my_mfc_button.h"
#include "core/agency_link_record.h"
#include "core/message_target.h"
#include "core/printer_record.h"
#include "core/session_records.h"
#include "core/settings_records.h"
#include "settings/manage_app_dlg.h"
#include "settings/manage_company_dlg.h"
#include "settings/manage_delivery_dlg.h"
#include "settings/manage_printer_dlg.h"

// The settings area of the main window: the management pages over the whole area, one of them
// shown at a time, chosen by the units digit of the navigation codes 30 to 34 (0 and 1 the
// store page, 2 the order-app page, 3 the delivery-agency page, 4 the printer page).
//
// The main window loads the store, app, agency-link and printer lists and gives them to the
// pages; ReloadAll has the pages read what is their own and show the lists again. A page that
// saved a change announces it: the store page to the main window, the delivery-agency and
// printer pages to the container, which sends it on. The main window's handler reloads the
// lists and the pages before the announcing page goes on.
class CManageDlg : public QWidget, public MessageTarget {
    Q_OBJECT
  public:
    // mainWindow: where changes are announced (WM_SETTINGS_CHANGED).
    explicit CManageDlg(QWidget* parent, MessageTarget* mainWindow);

    // Styles the hidden top buttons and shows the store page.
    void OnInitDialog();
    // The signed-in account, for the pages' readers and writers.
    void SetSession(CZentoba* session);
    // The main window's lists the pages show and edit.
    void SetLists(CompanyList* companies, AppList* apps, DeliveryAgencyList* deliveries,
                  PrinterMap* printers);

    // Shows the page of a navigation code's units digit; any other index changes nothing.
    void ChangeTab(int index);
    // Every page reads its own data again and shows the lists as the main window has them,
    // under the four list locks.
    void ReloadAll();
    // WM_SETTINGS_CHANGED of a page: sent on to the main window.
    std::intptr_t OnSettingsChanged();

    // What the pages send their container.
    void Post(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
              std::any payload = {}) override;
    std::intptr_t Send(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                       std::any payload = {}) override;

    CManageCompanyDlg& CompanyPage() { return m_dlgCompany; }
    CManageAppDlg& AppPage() { return m_dlgApp; }
    CManageDeliveryDlg& DeliveryPage() { return m_dlgDelivery; }
    CManagePrinterDlg& PrinterPage() { return m_dlgPrinter; }
    // The page shown now.
    QWidget* VisiblePage() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void OnBnClickedTop(CMyMfcButton& clicked);
    void PlaceTopButtons();
    // The pages in the order they are created and reloaded.
    std::vector<ManagePage*> Pages();
    // Shows one page and hides the others.
    void ShowOnly(ManagePage& shown);

    MessageTarget* m_pMainWnd;
    CZentoba* m_pSession = nullptr;
    CManageCompanyDlg m_dlgCompany;
    CManageDeliveryDlg m_dlgDelivery;
    CManageAppDlg m_dlgApp;
    CManagePrinterDlg m_dlgPrinter;
    // Three buttons of an earlier make of the area, never shown; they keep their selected look.
    CMyMfcButton m_btnLogin;
    CMyMfcButton m_btnLink;
    CMyMfcButton m_btnDelivery;
};

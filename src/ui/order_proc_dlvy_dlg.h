#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "ui/delivery_popup_dlg.h"

// Opens the order detail on a working copy of an order, modally: the copy, the integer of its
// dlvy_price, the signed-in account and the open-order map. IDOK or IDCANCEL. The detail may
// change the copy (an accepted order, say); the list copies it back into the map.
using ProcDlvyDetailRunner =
    std::function<int(OrderRecord* order, int dlvyPrice, CZentoba* session, OrderMap* orderMap)>;

// The in-progress order list: one row per open order of every kind (new, accepted, out for
// delivery; placed less than a day ago), coloured by state, with a search by address and order
// number, the order detail on a double click, and the new-order alert.
//
// It works on the main window's open-order map under g_csOrderMap. Rows and alerts follow
// the orders' age, not the map's keys (a fetched order stays under -1): the newest order on
// top, the oldest new order alerted first. It marks an order seen (order_check) when staff end
// its alert's popup or open it, and has the flag written at once beside the window
// (platform/order_store.h); it never waits for the database itself. Each row keeps the address of
// the record it shows; the order thread frees finished orders before it asks for a redraw, so a
// row's record is looked up in the map before it is read.
class COrderProcDlvyDlg : public QWidget {
    Q_OBJECT
  public:
    static constexpr char kStateFilter[] = "OMD";
    static constexpr int kTimerPeriodMs = 1000;

    explicit COrderProcDlvyDlg(QWidget* parent = nullptr);
    ~COrderProcDlvyDlg() override;

    void SetSession(CZentoba* session) { m_pSession = session; }
    // The main window's open-order map; set before the first fill.
    void SetOrderMap(OrderMap* orderMap) { m_pOrderMap = orderMap; }
    // The detail a double click and an accepted alert open.
    void SetDetailRunner(ProcDlvyDetailRunner runner) { m_runDetail = std::move(runner); }

    // Adds or rewrites the rows of every listable record of the map. With redraw set the list
    // is not painted until the fill is done.
    void FillProcDlvyRow(bool redraw, const std::string& filter);
    // The refill (WM_ORDER_REDRAW): the rows rebuilt from the map, or, while a search is shown,
    // the shown rows rewritten from their records. Both parameters are ignored; 0.
    std::intptr_t RedrawProcDlvyListCtl(std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // The view's own messages: WM_ORDER_REDRAW and WM_NEW_ORDER_ALERT; 0.
    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam = 0,
                              std::intptr_t lParam = 0);

    // The one-second new-order check (timer 1).
    void OnTimer(int id);
    // The alert for the copy of a new order that wParam points to (null: the order is gone).
    std::intptr_t OnNewOrderAlert(std::uintptr_t wParam, std::intptr_t lParam);
    // The detail of the double-clicked row (-1: below the last row).
    void OnDblclkList(int row);
    void OnBnClickedSearch();
    // Header items 1 and 2 clear the search.
    void OnHeaderItemClick(int item);

    CMyListCtrl& List() { return m_listOrder; }
    QLineEdit& AddressEdit() { return m_edtAddress; }
    QLineEdit& OrderNumberEdit() { return m_edtOrderNo; }
    CMyMfcButton& SearchButton() { return m_btnSearch; }
    CDeliveryPopupDlg& Popup() { return m_dlgPopup; }
    QTimer& NewOrderTimer() { return m_timer; }
    int IsSearching() const { return m_bSearching; }
    int IsTimerBusy() const { return m_bTimerBusy; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void OnInitDialog();
    // The cells and colours of one row from its record; inPlace for the refresh of a search.
    void DrawRow(OrderRecord& order, int row, bool inPlace);
    // Every row and its colours gone, every record to be drawn on a row of its own again, then
    // the fill. The caller holds g_csOrderMap and has switched redrawing off.
    void RebuildRows();
    // The record a row shows, when it is still in the map and still on that row; else null.
    // The caller holds g_csOrderMap.
    OrderRecord* RowRecord(int row) const;
    // Marks the order seen (order_check) and has the flag stored at once, beside the window; an
    // order not yet inserted carries it into its insert. The caller holds g_csOrderMap.
    void MarkSeen(OrderRecord& order);
    // Copies a working copy over the map's record it was opened on (CopyWorkingCopy,
    // FindOpenedRecord); nothing when the order has left the map.
    void WriteBack(const OrderRecord& copy, const OpenedOrder& opened);
    int RunDetail(OrderRecord& copy, const OpenedOrder& opened, const std::string& rangAs = "");
    // After an alert's popup: when the sound could not play, staff are told why, once a run.
    void TellSilentAlert();
    // Whether the order of a copy is still among the open orders.
    bool StillOpen(const OrderRecord& copy);

    CMyListCtrl m_listOrder;
    QLabel m_stcAddress;
    QLabel m_stcOrderNo;
    QLineEdit m_edtAddress;
    QLineEdit m_edtOrderNo;
    CMyMfcButton m_btnSearch;
    int m_bSearching = 0;
    OrderMap* m_pOrderMap = nullptr;
    int m_nRowCount = 0;
    const QString m_strEmpty;
    ProcDlvyDetailRunner m_runDetail;
    CDeliveryPopupDlg m_dlgPopup;
    int m_bTimerBusy = 0;
    // The record the alert's popup rings for.
    OpenedOrder m_alertOpened;
    // No alert before this tick of the clock: the rest after a popup closed without accepting.
    std::uint64_t m_alertRestUntil = 0;
    bool m_silenceTold = false;
    CZentoba* m_pSession = nullptr;
    QTimer m_timer;
};

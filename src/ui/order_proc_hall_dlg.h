#pragma once
#include <QLabel>
#include <QLineEdit>
#include <cstdint>
#include <string>

#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "ui/child_view.h"
#include "ui/order_proc_hall_detail_dlg.h"

// The in-progress list laid out for service in the store: one row per record of the open-order
// map (an order with two delivery rows is listed twice) placed less than a day ago in a state
// of the filter, with store, order app, table, payment, state, a one-line menu and the amount;
// a search by customer phone; the hall order detail on a double click on the state or menu
// cell.
//
// The in-progress container keeps it hidden behind a tab button it never shows, and nothing
// asks it to redraw: it fills on its own search, search clearing and double click. It works
// on the main window's open-order map under g_csOrderMap and reads order_check but never sets
// it (the detail's first look does).
class COrderProcHallDlg : public ChildView {
    Q_OBJECT
  public:
    static constexpr char kStateFilter[] = "OMD";

    explicit COrderProcHallDlg(QWidget* parent = nullptr);

    void SetSession(CZentoba* session) { m_pSession = session; }
    void SetOrderMap(OrderMap* orderMap) { m_pOrderMap = orderMap; }

    // Adds or rewrites the rows of every listable record (the flag is not used).
    void FillProcHallRow(bool redraw, const std::string& filter);
    // The refill (WM_ORDER_REDRAW, which nothing sends here): the rows rebuilt from the map,
    // or while a search is shown its rows rewritten from their records; 0.
    std::intptr_t RedrawProcHallListCtl(std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // The hall detail of the row, for a double click on its state or menu cell.
    void OnDblclkList(int row, int column);
    void OnBnClickedSearch();
    // Header items 1, 2 and 3 clear the search.
    void OnHeaderItemClick(int item);

    CMyListCtrl& List() { return m_listOrder; }
    QLineEdit& PhoneEdit() { return m_edtPhone; }
    CMyMfcButton& SearchButton() { return m_btnSearch; }
    COrderProcHallDetailDlg& DetailDialog() { return m_dlgDetail; }
    int IsSearching() const { return m_bSearching; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnInitDialog();
    // Every row and its colours gone and every record to be drawn on a row of its own again,
    // then the fill; the caller holds g_csOrderMap.
    void RebuildRows();

    CMyListCtrl m_listOrder;
    QLabel m_stcPhone;
    QLineEdit m_edtPhone;
    CMyMfcButton m_btnSearch;
    int m_bSearching = 0;
    OrderMap* m_pOrderMap = nullptr;
    int m_nRowCount = 0;
    const QString m_strEmpty;
    COrderProcHallDetailDlg m_dlgDetail;
    CZentoba* m_pSession = nullptr;
};

#pragma once
#include <QLabel>
#include <QLineEdit>
#include <string>

#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "ui/child_view.h"
#include "ui/order_list_format.h"
#include "ui/order_proc_hall_detail_dlg.h"

inline constexpr int kHallStateColumn = 5;
inline constexpr int kHallMenuColumn = 6;
inline constexpr int kHallPhoneColumn = 7;

// What the two hall lists (in progress and completed) share: ten columns of store, order app,
// table, payment, state, a one-line menu and the amount; a search by customer phone; header
// items 1 to 3 that clear it; a refresh that rebuilds the rows or, while a search is shown,
// rewrites its rows from their records; and the hall order detail on a row.
//
// Both work on the main window's open-order map, which the order thread changes and frees
// records of: everything that reads a record here runs under g_csOrderMap and first checks
// that the record is still in the map, and the detail works on a copy.
class HallListPage : public ChildView {
    Q_OBJECT
  public:
    void SetSession(CZentoba* session) { m_pSession = session; }
    void SetOrderMap(OrderMap* orderMap) { m_pOrderMap = orderMap; }

    void OnBnClickedSearch();
    // Header items 1, 2 and 3 rebuild the list and clear the search.
    void OnHeaderItemClick(int item);

    CMyListCtrl& List() { return m_listOrder; }
    QLineEdit& PhoneEdit() { return m_edtPhone; }
    CMyMfcButton& SearchButton() { return m_btnSearch; }
    COrderProcHallDetailDlg& DetailDialog() { return m_dlgDetail; }
    int IsSearching() const { return m_bSearching; }

  protected:
    struct Look {
        COLORREF searchText, searchHoverText;
        bool blackHeader;  // white captions on black
    };
    HallListPage(const Look& look, QWidget* parent);

    // The page's own fill, after every record of the map was set to be drawn on a row of its
    // own and the row count to 0; the caller holds g_csOrderMap.
    virtual void Fill() = 0;
    // The refill: the rows rebuilt from the map, or while a search is shown its rows rewritten
    // from their records, a released order reading "배달".
    void Refresh();
    // The cells and colours of one row. A released order ("D") reads `releasedText`.
    void DrawRow(int row, const OrderRecord& order, const ListDateTime& now,
                 const char* releasedText);
    // Columns 2, 7 and 8 as wide as their texts and their captions.
    void FitColumns();
    // The hall detail of the record a row shows, for a click on its state or menu cell; see
    // RunHallDetail. IDCANCEL without a dialog for any other cell or a row without a record.
    int OpenDetail(int row, int column, std::string& status);

    void resizeEvent(QResizeEvent* event) override;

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

  private:
    // Every row gone, every record to be drawn again, then the page's fill.
    void RebuildRows();
};

// Runs the hall detail for the record a row shows, on a copy taken under g_csOrderMap while
// the record is still in the map; the detail follows that record while it is open. When the
// dialog ends with IDOK the copy is written back over the record it was taken from (after a
// reload of the map, the record of the same delivery row), never over another delivery row of
// the order; otherwise only its first look (order_check and what goes with it) is. Nothing is
// written when the order left the map meanwhile. The dialog's result; IDCANCEL without a dialog
// when the record is gone. `status` receives the order's state as the dialog left it.
int RunHallDetail(COrderProcHallDetailDlg& dialog, OrderMap* map, const OrderRecord* shown,
                  std::string& status);

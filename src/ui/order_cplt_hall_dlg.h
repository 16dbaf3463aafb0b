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

// The completed-orders page for service in the store, with the hall list's columns, a search
// by customer phone and the hall order detail on a click on the state or menu cell. It is
// dormant: the completed container keeps it hidden, and its rebuild adds no rows (nothing in
// the program fills it), so its search, header clicks and in-place refresh work on an empty
// list. It is bound to the open-order map and reads it under g_csOrderMap.
class COrderCpltHallDlg : public ChildView {
    Q_OBJECT
  public:
    static constexpr char kStateFilter[] = "CE";

    explicit COrderCpltHallDlg(QWidget* parent = nullptr);

    void SetSession(CZentoba* session) { m_pSession = session; }
    void SetOrderMap(OrderMap* orderMap) { m_pOrderMap = orderMap; }

    // WM_ORDER_REDRAW (nothing sends it here; the page's own click after a change does): the
    // rebuild, or while a search is shown its rows rewritten from their records; 0.
    std::intptr_t OnOrderRedraw(std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    void OnBnClickedSearch();
    // Header items 1, 2 and 3 rebuild the list and clear the search.
    void OnHeaderItemClick(int item);
    // A click on the state or menu cell of a row opens the hall detail.
    void OnClickList(int row, int column);

    CMyListCtrl& List() { return m_listOrder; }
    QLineEdit& PhoneEdit() { return m_edtPhone; }
    CMyMfcButton& SearchButton() { return m_btnSearch; }
    COrderProcHallDetailDlg& DetailDialog() { return m_dlgDetail; }
    int IsSearching() const { return m_bSearching; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnInitDialog();
    // Every row gone, every record of the map to be drawn on a row of its own, then the fill.
    void RebuildRows();
    // The rows of the records in a state of the letters. Nothing in this program fills the
    // page, so none are written; a row written here would carry its record as item data and
    // its index in the record's list_index, as the in-place refresh expects.
    void FillList(const std::string& statuses);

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

#pragma once
#include <QLabel>
#include <QLineEdit>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "core/order_record.h"
#include "ui/child_view.h"
#include "ui/order_list_rows.h"
#include "ui/order_proc_dlvy_detail_dlg.h"

// Today's finished orders: every order of the day that was completed ("E") or cancelled
// ("C"), newest first, one row per order (of an order with several delivery rows, the newest
// request), with the same columns as the in-progress list; a search by address and order
// number; the order detail on a click; and the count and sum of the completed orders for the
// section title.
//
// It reads the main window's today map, which only the window's thread touches: the order
// views load it and free its records when they reload it, after ForgetRows. Each row keeps
// the address of the record it shows.
//
// The rows of a freshly read map come a part per turn of the event loop (FillListInTurns), so
// the window paints and takes input while ten thousand orders are listed.
class COrderCpltDlvyDlg : public ChildView {
    Q_OBJECT
  public:
    static constexpr char kStateFilter[] = "CE";

    explicit COrderCpltDlvyDlg(QWidget* parent = nullptr);

    void SetTodayOrderMap(OrderMap* map) { m_pTodayOrderMap = map; }

    // Writes the rows of the map's records whose state is one of the letters, and counts the
    // completed orders among them, each order once. With first set the list is painted once
    // the fill is done.
    void FillList(bool first, const std::string& statuses);
    // The rows rebuilt and recounted from the map as FillList after ForgetRows, a part per
    // turn of the event loop, each part ending once it has spent its time (TurnBudget);
    // filled() once the last row is in. A rebuild, ForgetRows, StopFill or another such fill
    // ends it.
    void FillListInTurns();
    bool FillingInTurns() const { return m_turnFill != nullptr; }
    void StopFill();
    // The order detail of a row is open (its record must stay where it is).
    bool DetailOpen() const { return m_dlgDetail.m_pOrder != nullptr; }
    // WM_ORDER_REDRAW: the rows rebuilt and recounted from the map (in parts while a fill in
    // parts is under way, which then starts over), or while a search is shown its rows
    // rewritten from their records (amounts then plain digits, without the discount); both
    // parameters ignored, 0.
    std::intptr_t OnOrderRedraw(std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // "총 완료건수 : %d건       총 금액 : %s원" of the last rebuild.
    void GetSummaryText(std::string& text) const;
    // Drops every row and the search before the records the rows point to are freed.
    void ForgetRows();

    void OnBnClickedSearch();
    // Header items 1 and 2 clear the search.
    void OnHeaderItemClick(int item);
    // A click on a row (-1: below the last one) opens the order detail.
    void OnClickList(int row);

    CMyListCtrl& List() { return m_listOrder; }
    QLineEdit& AddressEdit() { return m_edtAddress; }
    QLineEdit& OrderNumberEdit() { return m_edtOrderNo; }
    CMyMfcButton& SearchButton() { return m_btnSearch; }
    int IsSearching() const { return m_bSearching; }
    int CompletedCount() const { return m_nCpltCount; }
    CheckedAmount CompletedAmount() const { return m_nCpltAmount; }

  signals:
    // The last row of a fill in parts is in.
    void filled();
    // The order detail opened from a row has closed.
    void detailClosed();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnInitDialog();
    void FillSomeRows(unsigned fill);
    // Counts a completed order that got a row of its own.
    void CountRow(const OrderRecord& order);
    void DrawRow(OrderRecord& order, int row, bool inPlace);
    // Every row gone (and a fill in parts ended), every record to be drawn on a row of its own
    // again, the counts at zero.
    void StartOver();
    // StartOver, then the whole fill.
    void RebuildRows();

    CMyListCtrl m_listOrder;
    QLabel m_stcAddress;
    QLabel m_stcOrderNo;
    QLineEdit m_edtAddress;
    QLineEdit m_edtOrderNo;
    CMyMfcButton m_btnSearch;
    int m_bSearching = 0;
    OrderMap* m_pTodayOrderMap = nullptr;
    int m_nRowCount = 0;
    const QString m_strEmpty;
    COrderProcDlvyDetailDlg m_dlgDetail;
    int m_nCpltCount = 0;
    CheckedAmount m_nCpltAmount = 0;
    // The fill in parts under way, and its number (a later one ends it).
    std::unique_ptr<OneRowPerOrderFill> m_turnFill;
    unsigned m_turnFillGeneration = 0;
};

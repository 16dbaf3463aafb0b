#pragma once
#include <QDateEdit>
#include <QLabel>
#include <string>

#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "core/clock.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "ui/child_view.h"
#include "ui/order_list_format.h"
#include "ui/order_proc_dlvy_detail_dlg.h"

// The sales history: the completed ("E") and cancelled ("C") orders whose order time lies in a
// chosen range of at most 31 calendar days, read from the user's order database, one row per
// order and delivery row in ascending order id, twenty columns, the count and sum of the
// completed orders (each order once) in a totals line, the order detail without its reprint
// button on a click, and the loaded orders as a CSV file ("엑셀 저장").
//
// The view owns the records of its last search that passed the range check; they are freed at
// the start of the next one, so rows, their item data and an open detail always belong to the
// same search. Everything runs on the window's thread.
class COrderDetailDlg : public ChildView {
    Q_OBJECT
  public:
    explicit COrderDetailDlg(QWidget* parent = nullptr);

    // The signed-in account; copied for each search.
    void SetSession(CZentoba* session) { m_pSession = session; }

    // The range becomes the three days before today, and the search runs (navigation code 20).
    void ShowRecentDays();
    // Loads the range's orders and lists them, unless the range spans more than 31 days.
    void OnBnClickedSearch();
    // Rebuilds the rows from the loaded orders; the totals line is written only when the
    // letters hold "E" or "C".
    void FillHistoryList(const std::string& statuses);
    void SetOrderStatusColor(int row, const std::string& status);
    void SetDeliveryStatusColor(int row, int status);
    // A picked date: the range's start or end moves to it unless it would pass the other end.
    void OnDtnDatetimechangeStart();
    void OnDtnDatetimechangeEnd();
    // The order detail of a row (-1: below the last one); column 7 opens nothing.
    void OnNMClickList(int row, int column);
    // Header items 2, 3 and 4 rebuild the rows as they are.
    void OnHdnItemclickList(int item);
    // Writes the loaded orders into a CSV file chosen in a save dialog.
    void ExportCsv();

    const LocalTime& RangeStart() const { return m_start; }
    const LocalTime& RangeEnd() const { return m_end; }
    const OrderMap& History() const { return m_mapHistory; }
    CMyListCtrl& List() { return m_listHistory; }
    QDateEdit& StartPicker() { return m_dtpStart; }
    QDateEdit& EndPicker() { return m_dtpEnd; }
    QLabel& TotalsLine() { return m_stcTotal; }
    CMyMfcButton& SearchButton() { return m_btnSearch; }
    CMyMfcButton& ExportButton() { return m_btnExport; }
    COrderProcDlvyDetailDlg& DetailDialog() { return m_dlgDetail; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnInitDialog();
    void WriteRow(OrderRecord& order, int row, const ListDateTime& now);
    void ShowTotals(int count, long long sum);
    void SetPicker(QDateEdit& picker, const LocalTime& day);
    void FitColumns();
    // Every row and its colours gone.
    void ClearRows();

    LocalTime m_start;
    LocalTime m_end;
    OrderMap m_mapHistory;
    int m_nRowCount = 0;
    CZentoba* m_pSession = nullptr;

    QLabel m_stcDate;
    QDateEdit m_dtpStart;
    QLabel m_stcTilde;
    QDateEdit m_dtpEnd;
    CMyMfcButton m_btnSearch;
    CMyMfcButton m_btnExport;
    CMyListCtrl m_listHistory;
    QLabel m_stcTotal;
    COrderProcDlvyDetailDlg m_dlgDetail;
};

// ---- What the history shows and exports, for one loaded record ----

// The delivery state of the history: "포장" for orders that are not delivered (their
// dlvy_status becomes "0"), else by dlvy_status with the time from the request to the step,
// "(%02d:%02d)". In the list the time sits on a line of its own and "9" shows the time of day
// `now`; in the CSV the bracket follows the word ("접수 (00:00)" with a blank) and "9" shows
// the time from the request to the hand-off. A pending request reads kDlvyStatusPendingText
// ("확인 필요") in both, a status none of these "에러".
std::string HistoryDeliveryStateText(OrderRecord& order, const ListDateTime& now, bool csv);

// An amount cell of the history: " 13,000원"; "금액이 너무 큽니다." from eight characters of
// decimal text on.
std::string HistoryAmountCell(long long amount);

// The CSV's header line and the data line of one record, as UTF-8 with CR LF: nineteen values
// each followed by ", ". A value that holds a comma, a quote or a line break is quoted (its
// quotes doubled) and follows its comma without the blank, so a CSV reader gives it back
// whole; the other values keep the blank in front.
std::string HistoryCsvHeader();
std::string HistoryCsvLine(OrderRecord& order);

#pragma once
#include <QDateEdit>
#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "core/checked_amount.h"
#include "core/clock.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "ui/child_view.h"
#include "ui/order_list_format.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/window_turns.h"

// The sales history: the completed ("E") and cancelled ("C") orders whose order time lies in a
// chosen range of at most 31 calendar days, read from the user's order database, one row per
// order and delivery row in ascending order id, twenty columns, the count and sum of the
// completed orders (each order once) in a totals line, the order detail without its reprint
// button on a click, and the loaded orders as a CSV file ("엑셀 저장").
//
// The search runs beside the window: its query on a thread of its own, in slices that each
// hold the order database's lock briefly (COrderDao::SelectHistoryOrders), while the totals
// line reads "검색 중…"; the rows are then added a part per turn of the event loop, each part
// ending once it has spent its time (TurnBudget), and so does the header's re-sort. A search
// started while one runs supersedes it. The view owns the records of the result shown; rows,
// their item data, an open detail and a CSV being written point into them, so a new result
// (or a failure, which empties the list) takes their place only when no detail is open and no
// CSV is being saved, else once the last of them closes.
class COrderDetailDlg : public ChildView {
    Q_OBJECT
  public:
    explicit COrderDetailDlg(QWidget* parent = nullptr);
    ~COrderDetailDlg() override;

    // The signed-in account; copied for each search.
    void SetSession(CZentoba* session) { m_pSession = session; }

    // The range becomes the three days before today, and the search runs (navigation code 20).
    void ShowRecentDays();
    // Starts loading the range's orders to list them, unless the range spans more than 31
    // days.
    void OnBnClickedSearch();
    // A search that runs is told to end and waited for (one slice at most); its result is
    // never shown. The main window's shut-down calls it before the databases close.
    void StopSearch();
    // The last search started has not yet delivered its result.
    bool Searching() const;
    // Neither a search nor a fill of rows is under way, nor a result waiting to be shown.
    bool Idle() const;
    // Rebuilds the rows from the loaded orders, a part per turn of the event loop (what its
    // time allows: TurnBudget); the totals line is written only when the letters hold "E" or
    // "C".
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
    struct SearchRun;
    struct SearchResult;
    class ResultHold;

    void OnInitDialog();
    void OnSearchDone(unsigned generation, std::shared_ptr<SearchResult> result);
    void ShowResult(std::shared_ptr<SearchResult> result);
    void ShowPendingResult();
    void FillSomeRows(unsigned fill);
    void WriteRow(OrderRecord& order, int row, const ListDateTime& now);
    void ShowTotals(int count, CheckedAmount sum);
    void SetPicker(QDateEdit& picker, const LocalTime& day);
    void FitColumns();
    // Every row and its colours gone.
    void ClearRows();

    LocalTime m_start;
    LocalTime m_end;
    OrderMap m_mapHistory;
    int m_nRowCount = 0;
    // The completed orders of m_mapHistory, each once, and their sum.
    int m_completedCount = 0;
    CheckedAmount m_completedSum = 0;

    // Searches started and not yet joined; the last one is the current one.
    std::vector<std::shared_ptr<SearchRun>> m_searches;
    unsigned m_searchGeneration = 0;
    // A result that arrived while a detail or a CSV save held the rows.
    std::shared_ptr<SearchResult> m_pendingResult;
    int m_resultHolds = 0;
    // The fill under way: the next record to list, and its number (a later fill ends it).
    OrderMap::iterator m_fillAt;
    unsigned m_fillGeneration = 0;
    bool m_filling = false;
    ListDateTime m_fillNow{};
    // The records of results no longer shown.
    RetiredRecords m_retired{*this};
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
std::string HistoryAmountCell(CheckedAmount amount);

// The CSV's header line and the data line of one record, as UTF-8 with CR LF: nineteen values
// each followed by ", ". A value that holds a comma, a semicolon, a tab, a quote or a line
// break is quoted (its quotes doubled) and follows its comma without the blank, so a
// spreadsheet that splits at commas, also at semicolons and tabs besides, gives it back whole;
// the other values are written as they are, the blank in front. A text value that starts with
// a tab, or with a carriage return after leading blanks and tabs, or with "=", "+", "-" or "@"
// after leading blanks, tabs, carriage returns and line feeds, gets an apostrophe in front of
// it, before those (inside the quotes of a quoted one), so a spreadsheet never opens it as a
// formula, also one that trims them; 주문금액 and 대행료 stay numbers.
std::string HistoryCsvHeader();
std::string HistoryCsvLine(OrderRecord& order);

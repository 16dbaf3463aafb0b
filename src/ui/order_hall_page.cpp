/*
 * Builds the shared part of the two hall order lists: a phone search row above a ten-column list
 * whose rows a subclass fills from the open-order map through Fill. Refresh, the search button and
 * header items 1 to 3 all go through RebuildRows, which empties the list, marks every record to be
 * drawn again and calls Fill. A search then trims the rows with KeepRowsWhere and sets
 * m_bSearching, which makes the next Refresh redraw the remaining rows in place instead of
 * rebuilding them. Every path that reads records takes g_csOrderMap, and the detail dialog runs on
 * a copy that RunHallDetail writes back under the lock afterwards.
 */
#include "ui/order_hall_page.h"

#include <mutex>
#include <vector>

#include "controls/font.h"
#include "controls/pending_exchange.h"
#include "db/database.h"
#include "platform/shared_state.h"
#include "ui/modal_dialog.h"
#include "ui/order_list_rows.h"
#include "ui/order_list_texts.h"

namespace {

// Headings, alignment and starting widths of the ten columns; DrawRow and the search rely on the
// state, menu and phone columns standing at indices 5, 6 and 7.
constexpr ListColumn kColumns[] = {
    {"접수시간\n(경과시간)", LVCFMT_CENTER, 70},
    {"상호", LVCFMT_CENTER, 120},
    {"배달앱", LVCFMT_CENTER, 70},
    {"테이블", LVCFMT_CENTER, 70},
    {"결제", LVCFMT_CENTER, 70},
    {"주문상태", LVCFMT_CENTER, 70},
    {"메뉴", LVCFMT_LEFT, 200},
    {"고객연락처", LVCFMT_CENTER, 200},
    {"주문금액", LVCFMT_CENTER, 200},
    {"프린트", LVCFMT_CENTER, 60},
};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Skins the search controls with the colours of `look`, sets up the columns and connects header
// clicks and the search button; the controls get their positions only in resizeEvent.
HallListPage::HallListPage(const Look& look, QWidget* parent)
    : ChildView(kDialogBackground, parent),
      m_listOrder(this),
      m_stcPhone(QString::fromUtf8("고객연락처"), this),
      m_edtPhone(this),
      m_btnSearch(QString::fromUtf8("검 색"), this),
      m_dlgDetail(this) {
    SkinButton(m_btnSearch, kDarkFace, look.searchText, kHoverFace, look.searchHoverText);
    const QFont font = MakeFont("맑은 고딕", 16, kWeightNormal);
    SkinLabel(m_stcPhone, font, kCaptionText, kDialogBackground);
    m_edtPhone.setFont(font);

    SetUpOrderList(m_listOrder, kColumns);
    // Rows follow one line of this font: 30 pixels; the cells keep the list's own font.
    m_listOrder.SetFont(MakeFont("맑은 고딕", 30, kWeightNormal));
    // Only the header colours differ between the pages; every page's cells default to black text
    // on white.
    if (look.blackHeader) {
        m_listOrder.GetHeader().SetTextColor(kListWhite);
        m_listOrder.GetHeader().SetBkColor(kListBlack);
    }
    m_listOrder.SetDefaultTextColor(kListBlack);
    m_listOrder.SetDefaultBkColor(kListWhite);

    connect(&m_listOrder.GetHeader(), &QHeaderView::sectionClicked, this,
            [this](int item) { OnHeaderItemClick(item); });
    connect(&m_btnSearch, &QPushButton::clicked, this, [this] { OnBnClickedSearch(); });
}

// Writes every cell of one row from its record. Column 0 holds the order's hour and minute above
// the time since, e.g. ordered at 12:05:00 with now 13:35:30 reads "12:05\n(01:30)". The pay cell
// keeps its old text when HallPayText has none, the app cell keeps its colour when the app has
// none, and a state letter other than D, O, M, E or C reads "에러".
void HallListPage::DrawRow(int row, const OrderRecord& order, const ListDateTime& now,
                           const char* releasedText) {
    auto set = [&](int column, const std::string& text) {
        m_listOrder.SetItemText(row, column, Q(text));
    };
    const ListDateTime ordered = ParseListDateTime(order.order_datetime);
    set(0, FormatHourMinute(ordered) + "\n(" + FormatSpan(SpanSeconds(ordered, now)) + ")");
    set(1, order.comp_nm);
    set(2, order.app_nm);
    set(3, order.table_nm);
    if (const auto pay = HallPayText(order.paytype, true)) set(4, *pay);
    const std::string& status = order.order_status;
    set(kHallStateColumn, status == "D" ? std::string(releasedText)
                          : status == "O" || status == "M" || status == "E" || status == "C"
                              ? OrderStateCellText(status)
                              : std::string("에러"));
    set(kHallMenuColumn, MenuSummaryText(order.menu_detail, ", "));
    set(kHallPhoneColumn, order.delivery.cust_phone);
    set(8, std::to_string(TextToInt(order.order_price)));
    set(9, "출력");

    // An order nobody has opened yet (order_check 0) gets the unseen colour on its time cell.
    m_listOrder.SetCellColor(row, 0, kListCellText,
                             order.order_check == 0 ? kListUnseen : kListWhite);
    if (const auto app = OrderAppColor(order.app_nm))
        m_listOrder.SetCellColor(row, 2, kListBlack, *app);
    m_listOrder.SetCellColor(row, kHallStateColumn, kListCellText, OrderStateColor(status));
    m_listOrder.SetCellColor(row, 9, kListCellText, kListPrintCell);
}

void HallListPage::FitColumns() {
    for (int column : {2, 7, 8}) m_listOrder.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

// Locks g_csOrderMap again while Refresh and OnBnClickedSearch already hold it, which relies on
// the lock letting the same thread in twice.
void HallListPage::RebuildRows() {
    std::lock_guard lock(g_csOrderMap);
    ClearRowsForFill(m_listOrder, m_pOrderMap);
    // Fill starts from an empty list, so the row count it appends at restarts at 0.
    m_nRowCount = 0;
    Fill();
}

void HallListPage::Refresh() {
    std::lock_guard lock(g_csOrderMap);
    m_listOrder.SetRedraw(false);
    // A rebuild during a search would bring back the rows the search dropped, so it happens only
    // when no search is shown.
    if (m_bSearching == 0) {
        RebuildRows();
    } else {
        // A row whose order left the map keeps its last texts until the search is cleared.
        const auto present = OrdersIn(m_pOrderMap);
        const ListDateTime now = ListNow();
        for (int row = 0; row < m_listOrder.GetItemCount(); ++row) {
            // The record's address is dereferenced only after OrdersIn shows the map still holds
            // it, since the order thread may have freed it.
            auto* order = static_cast<const OrderRecord*>(m_listOrder.GetItemData(row));
            if (order && present.contains(order)) DrawRow(row, *order, now, "배달");
        }
        FitColumns();
    }
    m_listOrder.SetRedraw(true);
}

// Each search starts from a full rebuild, so a new phone text filters all orders rather than the
// rows of the last search. The match is a substring test on the phone cell, e.g. "1234" keeps
// "010-1234-5678"; an empty text ends the search with every row shown.
void HallListPage::OnBnClickedSearch() {
    std::lock_guard lock(g_csOrderMap);
    const std::string phone = m_edtPhone.text().toStdString();
    m_listOrder.SetRedraw(false);
    RebuildRows();
    if (phone.empty()) {
        m_bSearching = 0;
    } else {
        KeepRowsWhere(m_listOrder, [&](int row, const OrderRecord*) {
            return m_listOrder.GetItemText(row, kHallPhoneColumn).toStdString().find(phone) !=
                   std::string::npos;
        });
        m_bSearching = 1;
    }
    m_listOrder.SetRedraw(true);
}

// Other header items change nothing; the phone edit keeps its text although the search is cleared.
void HallListPage::OnHeaderItemClick(int item) {
    if (item < 1 || item > 3) return;
    m_listOrder.SetRedraw(false);
    RebuildRows();
    m_listOrder.SetRedraw(true);
    m_bSearching = 0;
}

// The session is handed to the dialog on each opening, so it follows the one set last with
// SetSession.
int HallListPage::OpenDetail(int row, int column, std::string& status) {
    if (row < 0 || (column != kHallStateColumn && column != kHallMenuColumn)) return IDCANCEL;
    const auto* shown = static_cast<const OrderRecord*>(m_listOrder.GetItemData(row));
    m_dlgDetail.m_pSession = m_pSession;
    return RunHallDetail(m_dlgDetail, m_pOrderMap, shown, status);
}

// The search row sits at fixed positions; the list fills the rest with 20-pixel margins, e.g. an
// 800x600 page gives a 760x520 list at (20, 60).
void HallListPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_stcPhone.setGeometry(20, 20, 80, 20);
    m_edtPhone.setGeometry(100, 20, 200, 20);
    m_btnSearch.setGeometry(320, 20, 60, 20);
    m_listOrder.setGeometry(20, 60, width() - 40, height() - 80);
}

// The copy and the OpenedOrder are taken in one locked block, so both describe the same state of
// the record; the lock is released before DoModal, so the order thread can go on changing the map
// while the dialog is open.
int RunHallDetail(COrderProcHallDetailDlg& dialog, OrderMap* map, const OrderRecord* shown,
                  std::string& status) {
    OrderRecord copy;
    OpenedOrder opened;
    {
        std::lock_guard lock(g_csOrderMap);
        if (!shown || !OrdersIn(map).contains(shown)) return IDCANCEL;
        copy = *shown;
        opened = OpenedFrom(*shown);
    }
    dialog.m_pOrder = &copy;
    // The detail follows the open order in the map it was taken from.
    dialog.m_pOrderMap = map;
    dialog.m_opened = opened;
    dialog.m_strOrderStatus = copy.order_status;
    dialog.m_strAppName = copy.app_nm;
    dialog.m_strAppOrderId = copy.app_order_id;
    dialog.m_strAppOrderCode = copy.app_order_code;
    dialog.m_strTable = copy.table_nm;
    // Any other code leaves the text of the previous order.
    if (const auto pay = HallPayText(copy.paytype, false)) dialog.m_strPayType = *pay;
    dialog.m_strCustPhone = copy.delivery.cust_phone;
    dialog.m_strStoreMemo = copy.store_memo;
    dialog.m_strMenuDetail = copy.menu_detail;
    dialog.m_nDiscount = TextToInt(copy.dc_price);
    // The dialog edits `copy` through m_pOrder; the pointer is cleared afterwards because `copy`
    // ends with this call.
    const int result = dialog.DoModal();
    dialog.m_pOrder = nullptr;
    status = copy.order_status;
    // Ended by the program's close: nothing more.
    if (ProgramEnding()) return IDCANCEL;
    // The record is looked up again rather than through `shown`, which may have been freed, or the
    // map reloaded, while the dialog was open.
    std::lock_guard lock(g_csOrderMap);
    if (OrderRecord* order =
            map ? FindOpenedRecord(*map, opened, copy.app_nm, copy.app_order_id) : nullptr) {
        if (result == IDOK) {
            // A state the status pass set meanwhile stays.
            CopyWorkingCopy(*order, copy, opened.reference.get());
        } else if (order->order_check == 0 && copy.order_check != 0) {
            // Closed without a change: only the first look, which is stored already, so
            // the order is not alerted as unseen again.
            order->order_check = copy.order_check;
            order->order_check_datetime = copy.order_check_datetime;
            order->print_state = copy.print_state;
        }
    }
    return result;
}

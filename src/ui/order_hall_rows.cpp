/*
 * Gives the hall lists their shared work as free functions: SetUpHallList prepares the columns and
 * look, DrawHallRow writes one row from a record, KeepHallRowsWithPhone trims the rows to a phone
 * search and FitHallColumns widens three columns. RunHallDetail copies the shown record under
 * g_csOrderMap, runs the detail dialog on the copy without the lock, and then, under the lock,
 * writes back to the first record of the map with the same app order id.
 */
#include "ui/order_hall_rows.h"

#include <iterator>
#include <mutex>

#include "controls/font.h"
#include "db/database.h"
#include "platform/shared_state.h"
#include "ui/order_list_texts.h"

namespace {

struct ColumnSpec {
    const char* heading;
    int format;
    int width;
};
// More entries than kHallListColumns would not compile; SetUpHallList reads exactly that many.
constexpr ColumnSpec kColumns[kHallListColumns] = {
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

void SetUpHallList(CMyListCtrl& list) {
    list.DeleteAllItems();
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int column = 0; column < kHallListColumns; ++column)
        list.InsertColumn(column, Q(kColumns[column].heading), kColumns[column].format,
                          kColumns[column].width);
    // Rows take the height of one line of this 30-pixel font.
    list.SetFont(MakeFont("맑은 고딕", 30, 400));
    list.SetDefaultTextColor(kListBlack);
    list.SetDefaultBkColor(kListWhite);
    // Users cannot drag the widths, but FitHallColumns can still set them.
    list.GetHeader().setSectionResizeMode(QHeaderView::Fixed);
}

// The cells match the page's DrawRow: column 0 for an order at 09:00:00 with now 09:45:10 reads
// "09:00\n(00:45)", unknown state letters read "에러", and the pay cell and app colour stay as they
// were when there is no text or colour for them.
void DrawHallRow(CMyListCtrl& list, int row, const OrderRecord& order, const ListDateTime& now,
                 const char* releasedText) {
    auto set = [&](int column, const std::string& text) { list.SetItemText(row, column, Q(text)); };
    const ListDateTime ordered = ParseListDateTime(order.order_datetime);
    set(0, FormatHourMinute(ordered) + "\n(" + FormatSpan(SpanSeconds(ordered, now)) + ")");
    set(1, order.comp_nm);
    set(2, order.app_nm);
    set(3, order.table_nm);
    if (const auto pay = HallPayText(order.paytype, true)) set(4, *pay);
    const std::string& status = order.order_status;
    set(5, status == "D" ? std::string(releasedText)
           : status == "O" || status == "M" || status == "E" || status == "C"
               ? OrderStateCellText(status)
               : std::string("에러"));
    set(6, MenuSummaryText(order.menu_detail, ", "));
    set(7, order.delivery.cust_phone);
    set(8, std::to_string(TextToInt(order.order_price)));
    set(9, "출력");

    list.SetCellColor(row, 0, kListCellText, order.order_check == 0 ? kListUnseen : kListWhite);
    if (const auto app = OrderAppColor(order.app_nm)) list.SetCellColor(row, 2, kListBlack, *app);
    list.SetCellColor(row, 5, kListCellText, OrderStateColor(status));
    list.SetCellColor(row, 9, kListCellText, kListPrintCell);
}

// The row index advances only on a kept row, because DeleteItem moves later rows up; e.g. with
// rows A, B, C and B dropped, C ends on row 1 with list_index 1. An empty phone keeps every row,
// since an empty string is found at position 0.
void KeepHallRowsWithPhone(CMyListCtrl& list, const std::string& phone) {
    for (int row = 0; row < list.GetItemCount();) {
        auto* order = static_cast<OrderRecord*>(list.GetItemData(row));
        if (list.GetItemText(row, kHallPhoneColumn).toStdString().find(phone) !=
            std::string::npos) {
            if (order) order->list_index = row;
            ++row;
            continue;
        }
        list.DeleteItem(row);
        list.ClearRowColors(row, 1);
        if (order) order->list_index = -1;
    }
}

void FitHallColumns(CMyListCtrl& list) {
    for (int column : {2, 7, 8}) list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

// Returns IDCANCEL without opening the dialog when `shown` is null or the map no longer holds it.
int RunHallDetail(COrderProcHallDetailDlg& dialog, OrderMap* map, const OrderRecord* shown,
                  std::string& status) {
    OrderRecord copy;
    {
        std::lock_guard lock(g_csOrderMap);
        if (!shown || !OrdersIn(map).contains(shown)) return IDCANCEL;
        copy = *shown;
    }
    dialog.m_pOrder = &copy;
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
    const int result = dialog.DoModal();
    dialog.m_pOrder = nullptr;
    status = copy.order_status;
    // The map is searched again instead of using `shown`, which the order thread may have freed
    // meanwhile; only the first record with the copy's app_order_id is touched, then the loop
    // stops.
    std::lock_guard lock(g_csOrderMap);
    if (map)
        for (auto& [key, order] : *map) {
            if (order->app_order_id != copy.app_order_id) continue;
            if (result == IDOK) {
                *order = copy;
            } else if (order->order_check == 0 && copy.order_check != 0) {
                // Closed without a change: only the first look, which is stored already, so
                // the order is not alerted as unseen again.
                order->order_check = copy.order_check;
                order->order_check_datetime = copy.order_check_datetime;
                order->print_state = copy.print_state;
            }
            break;
        }
    return result;
}

#pragma once
#include <string>

#include "controls/my_list_ctrl.h"
#include "core/order_record.h"
#include "ui/order_list_format.h"
#include "ui/order_proc_hall_detail_dlg.h"

// What the two hall lists (in progress and completed) share: their ten columns, the cells of
// one row, and the hall order detail opened on a row. Both lists work on the open-order map,
// which the order thread changes and frees records of, so everything that reads a record
// here runs under g_csOrderMap and first checks that the record is still in the map.

inline constexpr int kHallListColumns = 10;
inline constexpr int kHallStateColumn = 5;
inline constexpr int kHallMenuColumn = 6;
inline constexpr int kHallPhoneColumn = 7;

// Empties the list and gives it the ten columns, grid lines, full-row select, rows one line of
// a 30-pixel "맑은 고딕" high, black on white cells and fixed column widths.
void SetUpHallList(CMyListCtrl& list);

// The cells and colours of one row. A released order ("D") reads "출고" in a fresh fill and
// "배달" where a search's rows are rewritten in place (releasedText).
void DrawHallRow(CMyListCtrl& list, int row, const OrderRecord& order, const ListDateTime& now,
                 const char* releasedText);

// The search of the hall lists: the rows whose phone cell contains the text stay, their records
// renumbered to their new rows; the others go with their colours, their records at -1. The
// caller holds g_csOrderMap and has just drawn the rows from the map.
void KeepHallRowsWithPhone(CMyListCtrl& list, const std::string& phone);

// Columns 2, 7 and 8 as wide as their texts and their captions.
void FitHallColumns(CMyListCtrl& list);

// Runs the hall detail for the record a row shows, on a copy taken under g_csOrderMap while
// the record is still in the map. When the dialog ends with IDOK the copy is written back over
// the map's record of the same app order id; otherwise only its first look (order_check and
// what goes with it) is. Nothing is written when the order left the map meanwhile. The
// dialog's result; IDCANCEL without a dialog when the record is gone. `status` receives the
// order's state as the dialog left it.
int RunHallDetail(COrderProcHallDetailDlg& dialog, OrderMap* map, const OrderRecord* shown,
                  std::string& status);

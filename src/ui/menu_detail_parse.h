#pragma once
#include <string>
#include <vector>

#include "core/checked_amount.h"
#include "core/order_record.h"

class CMyListCtrl;

// The menu list of the order detail dialogs: one row per menu, one per chosen option, then the
// closing rows with amounts in won, read from an order's MenuDetailText (platform/menu_detail.h)
// by searching for its tags. The delivery detail and the hall detail read the text in two
// slightly different ways (the variants below); the platform's own texts, one menu per "<tr>",
// come out the same in both apart from the "가격" option group and the closing rows.

struct MenuListRow {
    std::string menu;    // column 0
    std::string count;   // column 1
    std::string amount;  // column 2
};

struct MenuListContent {
    std::vector<MenuListRow> rows;
    // The row whose amount is drawn red on white (the delivery list's "전체 할인"), -1 none.
    int redAmountRow = -1;
};

// Delivery variant: the order's menu_detail with at most one menu per "<tr>" and every option
// of that row, then the discounts of the order that are 1 won or more, "전체 할인" (always),
// "배달팁" when dlvy_price is above 0 and "합계". An amount or option count that cannot be
// computed exactly shows as "금액 오류" (logged with its item), and so does every sum of it.
MenuListContent DeliveryMenuRows(const OrderRecord& order);

// Hall variant: every "<menu>" of a row, with the options that follow its "<menuprice>", but no
// option of the group "가격"; then "할인" when discount is above 0 and "합계".
MenuListContent HallMenuRows(const std::string& menuDetail, int discount);

enum class MenuListKind { Delivery, Hall };

// The three columns (메뉴, 수량, 금액) in the variant's widths and alignments, grid lines and rows
// one line of a 30-pixel "맑은 고딕" high. Does nothing to a list that has its columns.
void SetUpMenuList(CMyListCtrl& list, MenuListKind kind);

// Empties the list (its cell colours too) and shows the delivery variant's rows; the integer of
// dlvy_price, which the delivery detail keeps as the order's delivery tip.
int ParseMenuDetail(CMyListCtrl& list, const OrderRecord& order);
// The same with the hall variant's rows.
void ParseMenuDetailHall(CMyListCtrl& list, const std::string& menuDetail, int discount);

// An amount as the order screens show it: grouped by three with "," and followed by "원"
// (12000 -> "12,000원", -500 -> "-500원"); "금액 오류" for one that cannot be computed.
std::string FormatWon(CheckedAmount amount);

#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "controls/colorref.h"
#include "core/order_record.h"
#include "ui/order_list_format.h"

// Cell texts and colours that the order lists (in progress, completed, hall, sales history)
// and the sales CSV share.

inline constexpr COLORREF kListWhite = RGB(255, 255, 255);
inline constexpr COLORREF kListBlack = RGB(0, 0, 0);
inline constexpr COLORREF kListCellText = RGB(45, 45, 45);
// The first cell of an order nobody has looked at yet, and a new order's whole row.
inline constexpr COLORREF kListUnseen = RGB(255, 100, 100);
// The 프린트 cell of the hall lists.
inline constexpr COLORREF kListPrintCell = RGB(200, 200, 200);

// Delivery ("1") and delivery reservation ("4"): the kinds with an address and an agency.
bool IsDeliveryOrderKind(const std::string& kind);

// "배달", "포장", "테이블오더", "방문예약/<date>/<people>", "배달예약/<date>"; any other kind as it
// is.
std::string OrderKindCellText(const OrderRecord& order);

// "접수\n대기", "접수", "배달", "완료", "취소"; empty for a state the lists do not name (the cell
// then keeps what it showed).
std::string OrderStateCellText(const std::string& status);

// The state cell's background: "M" yellow, "D" green, "E" grey, "C" red, anything else white.
COLORREF OrderStateColor(const std::string& status);

// The delivery state cell's background by the number of dlvy_status: 1 yellow, 2 green,
// 3 blue, 4 grey, 5 red; anything else white. The in-progress list shows 0 (nothing asked of
// an agency yet) in red too, and a pending request (kDlvyStatusPending) as 0.
enum class DeliveryZero { White, Red };
COLORREF DeliveryStateColor(const std::string& dlvyStatus, DeliveryZero zero);

// The order app's colour ("배달의민족", "요기요", "배달통", "페이캐스트", "위메프오"); none for
// other apps.
std::optional<COLORREF> OrderAppColor(const std::string& app);

// jibun_addr1, then each of jibun_addr2, jibun_addr3, jibun_addr4, jibun_addr_num and
// addr_detail that is not empty, each after one blank.
std::string ParcelAddressText(const OrderDeliveryPart& d);

// The delivery state cell of the in-progress and completed lists. Orders that are not
// delivered get dlvy_status "0" and read "포장". Spans run from the delivery request, or from
// the order when none was made; "9" (handed to the agency's own program) shows the time of
// day now, or in a list rewritten in place the span to the hand-off, which the hand-off
// stamps as dlvy_cplt_datetime. A pending request reads kDlvyStatusPendingText ("확인 필요"),
// a status none of these "에러".
std::string DeliveryStateCellText(OrderRecord& order, const ListDateTime& now, bool inPlace);

// The payment of the hall screens by paytype: "선결제", "후불/현금", "후불/카드", "후불", "리필",
// the two-part ones broken after the "/" in list cells; none for any other code.
std::optional<std::string> HallPayText(const std::string& paytype, bool listCell);

// One line of an order's menu from its MenuDetailText: each menu's name directly followed by
// its count, then in parentheses its options' items each directly followed by its amount
// times the menu's count (the option group "가격" left out); menus and options joined by
// `separator`. A menu counted 2 with one option item of amount 1 reads "X2(Y2)". A missing
// closing tag ends the line there.
std::string MenuSummaryText(const std::string& menuDetail, const std::string& separator);

// "%02d:%02d" of the time from one stored date-time to another, hours within the day and
// minutes, each truncated toward zero, so a span backwards reads "-1:-30". An empty or
// unreadable text stands for 1899-12-30 00:00:00.
std::string ElapsedText(const std::string& from, const std::string& to);

// The order-list lock, one for the program: the completed delivery list and the sales history
// only try it, never wait for it, and hold it for the whole modal life of the order detail
// they open; whoever does not get it shows nothing.
extern std::mutex g_mtxOrderList;

// The records a map holds, for the check that a list row's record is still there before it is
// read (the order thread frees the records of finished orders).
std::unordered_set<const OrderRecord*> OrdersIn(const OrderMap* map);

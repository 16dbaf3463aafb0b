/*
 * Turns an order record's kind, state, delivery state, hall pay type and app name into the texts
 * and background colours of order-list cells, and folds an order's tagged menu detail into one
 * summary line. Most functions only read their input and map fixed codes. DeliveryStateCellText is
 * the exception: it writes the delivery status of any order that is not a delivery. ElapsedText
 * and the spans in delivery cells measure time between stored date-times. OrdersIn collects the
 * record pointers of a map so a caller can check a row's record against them.
 */
#include "ui/order_list_texts.h"

#include <algorithm>
#include <cstdio>

#include "core/checked_amount.h"
#include "db/database.h"
#include "printing/menu_lines.h"

namespace {

constexpr size_t npos = std::string::npos;

// The label, a line break, then the span between the two times in parentheses, so a delivery cell
// always reads as two lines.
std::string Spanned(const std::string& label, const ListDateTime& from, const ListDateTime& to) {
    return label + "\n(" + FormatSpan(SpanSeconds(from, to)) + ")";
}

}  // namespace

std::mutex g_mtxOrderList;

bool IsDeliveryOrderKind(const std::string& kind) {
    return kind == "1" || kind == "4";
}

std::string OrderKindCellText(const OrderRecord& order) {
    const std::string& kind = order.order_delivery_type;
    if (kind == "1") return "배달";
    if (kind == "2") return "포장";
    if (kind == "5") return "테이블오더";
    if (kind == "3")
        return "방문예약/" + order.order_reservation_date + "/" + order.order_reservation_people;
    if (kind == "4") return "배달예약/" + order.order_reservation_date;
    // An unknown kind is shown as its raw code rather than as an empty cell.
    return kind;
}

std::string OrderStateCellText(const std::string& status) {
    if (status == "O") return "접수\n대기";
    if (status == "M") return "접수";
    if (status == "D") return "배달";
    if (status == "E") return "완료";
    if (status == "C") return "취소";
    return "";
}

COLORREF OrderStateColor(const std::string& status) {
    if (status == "M") return RGB(255, 255, 0);
    if (status == "D") return RGB(186, 255, 113);
    if (status == "E") return RGB(225, 220, 220);
    if (status == "C") return RGB(255, 122, 122);
    return kListWhite;
}

COLORREF DeliveryStateColor(const std::string& dlvyStatus, DeliveryZero zero) {
    // A request whose outcome is not known wants staff as much as one never made.
    const int state = dlvyStatus == kDlvyStatusPending ? 0 : TextToInt(dlvyStatus);
    switch (state) {
        case 0:
            // Only state 0 depends on `zero`, and a pending request is mapped to 0 first, so it
            // turns red in the Red mode too.
            return zero == DeliveryZero::Red ? RGB(255, 122, 122) : kListWhite;
        case 1:
            return RGB(255, 255, 0);
        case 2:
            return RGB(186, 255, 113);
        case 3:
            return RGB(176, 217, 255);
        case 4:
            return RGB(225, 220, 220);
        case 5:
            return RGB(255, 122, 122);
        default:
            return kListWhite;
    }
}

std::optional<COLORREF> OrderAppColor(const std::string& app) {
    if (app == "배달의민족") return RGB(76, 196, 195);
    if (app == "요기요") return RGB(246, 106, 107);
    if (app == "배달통") return RGB(246, 149, 46);
    if (app == "페이캐스트") return RGB(95, 188, 247);
    if (app == "위메프오") return RGB(255, 221, 2);
    return std::nullopt;
}

std::string ParcelAddressText(const OrderDeliveryPart& d) {
    std::string address = d.jibun_addr1;
    // Each non-empty part is appended after one blank. With jibun_addr1 "A", jibun_addr2 empty and
    // jibun_addr3 "B", the result is "A B".
    for (const RecordText* part :
         {&d.jibun_addr2, &d.jibun_addr3, &d.jibun_addr4, &d.jibun_addr_num, &d.addr_detail})
        if (!part->empty()) address += " " + *part;
    return address;
}

std::string DeliveryStateCellText(OrderRecord& order, const ListDateTime& now, bool inPlace) {
    OrderDeliveryPart& d = order.delivery;
    if (!IsDeliveryOrderKind(order.order_delivery_type)) {
        // The record itself is changed, not only the text returned, so a non-delivery order leaves
        // this call with status "0".
        d.dlvy_status = '0';
        return "포장";
    }
    // The span starts at the delivery request's time, or at the order's own time when no request
    // was stamped.
    const ListDateTime from = ParseListDateTime(
        d.dlvy_submit_datetime.empty() ? order.order_datetime : d.dlvy_submit_datetime);
    const std::string& status = d.dlvy_status;
    if (status == "0") return "배달요청";
    if (status == kDlvyStatusPending) return kDlvyStatusPendingText;
    if (status == "1") return Spanned("접수", from, now);
    if (status == "2") return Spanned("배차", from, now);
    if (status == "3") return Spanned("픽업", from, now);
    if (status == "4")
        return d.dlvy_cplt_datetime.empty()
                   ? "완료\n"
                   : Spanned("완료", from, ParseListDateTime(d.dlvy_cplt_datetime));
    if (status == "5")
        return d.dlvy_cancel_datetime.empty()
                   ? "취소\n"
                   : Spanned("취소", from, ParseListDateTime(d.dlvy_cancel_datetime));
    if (status == "9")
        return inPlace ? Spanned("P2P 요청", from, ParseListDateTime(d.dlvy_cplt_datetime))
                       : "P2P 요청\n(" + FormatHourMinute(now) + ")";
    return "에러";
}

std::optional<std::string> HallPayText(const std::string& paytype, bool listCell) {
    const char* split = listCell ? "/\n" : "/";
    if (paytype == "0") return "선결제";
    if (paytype == "1") return std::string("후불") + split + "현금";
    if (paytype == "2") return std::string("후불") + split + "카드";
    if (paytype == "3") return "후불";
    if (paytype == "5") return "리필";
    return std::nullopt;
}

std::string MenuSummaryText(const std::string& menuDetail, const std::string& separator) {
    const std::string& text = menuDetail;
    std::string summary;
    size_t pos = 0;
    size_t rowSearch = 0;
    CheckedAmount previousCount = 0;
    for (;;) {
        // Rows are read one `<tr>`…`</tr>` at a time, and each row bounds the menus and options
        // that belong to it.
        const size_t row = text.find("<tr>", rowSearch);
        if (row == npos) break;
        const size_t rowEnd = text.find("</tr>", row);
        if (rowEnd == npos) break;
        // The next row search starts from this row's end. `pos` carries the menu and option read
        // position across rows.
        rowSearch = rowEnd;
        for (;;) {
            const size_t menu = text.find("<menu>", pos);
            // A menu beyond this row's end waits for a later pass of the row loop.
            if (menu == npos || menu > rowEnd) break;
            size_t at = menu;
            const size_t nameEnd = text.find("</menu>", menu);
            const size_t countEnd = text.find("</menucount>", menu);
            // A menu whose name or count is never closed ends the line.
            if (nameEnd == npos || countEnd == npos) return summary;
            // The separator goes in only while the count last read is not zero. That is always the
            // case before the first menu, since previousCount starts at 0.
            if (previousCount != CheckedAmount(0)) summary += separator;
            summary += TagText(text, "<menu>", "</menu>", at);
            const std::string count = TagText(text, "<menucount>", "</menucount>", at);
            summary += count;
            previousCount = ReadLeadingAmount(count);
            // This forces progress past this menu's tag even when reading the tags did not move
            // `at`.
            pos = std::max(at, menu + 1);

            int shown = 0;
            for (;;) {
                const size_t option = text.find("<option>", pos);
                if (option == npos || option > rowEnd) break;
                // An option's tags are read up to the next option: the menu text leaves out
                // the item of an option without a name.
                const size_t next = text.find("<option>", option + 1);
                const size_t end = std::min(next, rowEnd);
                size_t p = option;
                const std::string group = TagText(text, "<option>", "</option>", p, end);
                if (p == option) return summary;  // "</option>" missing
                if (group != "가격") {
                    // The first shown option opens the parenthesis, and each later one is preceded
                    // by the separator. With separator ", ", a menu "B" counted 2 with one option
                    // item "C" of amount 1 gives "B2(C2)".
                    summary += shown++ == 0 ? "(" : separator;
                    summary += TagText(text, "<item>", "</item>", p, end);
                    // The platform's counts, multiplied only where the product is exact.
                    const CheckedAmount amount =
                        ReadLeadingAmount(TagText(text, "<itemamount>", "</itemamount>", p, end));
                    summary += FormatCheckedCount(amount * previousCount);
                }
                pos = p;
            }
            // The parenthesis is closed only if an option was shown, so a menu whose options are
            // all "가격" gets none.
            if (shown > 0) summary += ")";
        }
    }
    return summary;
}

std::string ElapsedText(const std::string& from, const std::string& to) {
    const long long seconds = SpanSeconds(ParseListDateTime(from), ParseListDateTime(to));
    // Hours and minutes in all, each cut toward zero, less the whole days and hours.
    const long long totalHours = seconds / 3600;
    const long long totalMinutes = seconds / 60;
    const long long totalDays = seconds / 86400;
    // Whole days are dropped. For 90000 seconds, totalHours is 25 and totalDays is 1, so hours is
    // 1 and minutes is 1500 − 1500 = 0, giving "01:00".
    const int hours = static_cast<int>((totalHours - 24 * totalDays) % 24);
    const int minutes = static_cast<int>((totalMinutes - 60 * totalHours) % 60);
    char text[24];
    std::snprintf(text, sizeof text, "%02d:%02d", hours, minutes);
    return text;
}

std::unordered_set<const OrderRecord*> OrdersIn(const OrderMap* map) {
    std::unordered_set<const OrderRecord*> present;
    if (map)
        for (const auto& [key, order] : *map) present.insert(order.get());
    return present;
}

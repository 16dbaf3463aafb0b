/*
 * Reads an order's menu_detail markup and money fields into the MenuPrintLine list that both kinds
 * of printer print. Each <tr> row that holds a <menu> yields a menu line and one line for each
 * <option> in it. After the rows, each non-zero discount becomes a negative line, the total
 * discount is added only when no single discount was, and a non-zero delivery price becomes a tip
 * line. Counts and prices are CheckedAmount, so a failed read stays in the line and is logged as
 * the line is added. TagText and PadLeft are shared helpers that the ESC/POS layout also uses.
 */
#include "printing/menu_lines.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Names this reader in the amount error log.
constexpr const char* kWhere = "ReadMenuPrintLines";

// A unit price: a text with a "-" anywhere is its digits with every "-" and blank taken
// out, negated ("- 2000" is -2000).
CheckedAmount ReadPrice(const std::string& text) {
    // A text without any "-" goes straight to the leading-amount reader.
    if (text.find('-') == std::string::npos) return ReadLeadingAmount(text);
    std::string digits;
    for (char c : text)
        if (c != '-' && c != ' ') digits += c;
    return -ReadLeadingAmount(digits);
}

void Add(std::vector<MenuPrintLine>& lines, MenuPrintLine line) {
    // A line with an unreadable count or price is still kept: the error is logged with the line's
    // name, and the printers show the error text in its columns.
    if (!line.count.Ok() || !line.price.Ok()) LogAmountError(kWhere, line.name);
    lines.push_back(std::move(line));
}

}  // namespace

std::string TagText(const std::string& text, const char* open, const char* close, size_t& pos,
                    size_t end) {
    // Both tags must lie before end, so a read never takes text from beyond its bound.
    const std::string_view bounded = std::string_view(text).substr(0, std::min(end, text.size()));
    size_t begin = bounded.find(open, pos);
    // A missing open or close tag gives "" and leaves pos unchanged, so the next read starts where
    // this one did.
    if (begin == std::string_view::npos) return "";
    begin += std::strlen(open);
    const size_t stop = bounded.find(close, begin);
    if (stop == std::string_view::npos) return "";
    // pos moves past the close tag, so tags read in document order walk forward through the row.
    pos = stop + std::strlen(close);
    return std::string(bounded.substr(begin, stop - begin));
}

std::string PadLeft(const std::string& text, size_t width) {
    // Never truncates: a text at least width long is returned as it is.
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::vector<MenuPrintLine> ReadMenuPrintLines(const OrderRecord& order) {
    std::vector<MenuPrintLine> lines;
    const std::string menu = order.menu_detail;
    size_t pos = 0;
    for (;;) {
        size_t row = menu.find("<tr>", pos);
        if (row == std::string::npos) break;
        size_t rowEnd = menu.find("</tr>", row);
        if (rowEnd == std::string::npos) break;
        // The <menu> search starts at pos, after the previous row, so it may find a later row's
        // <menu>; the name < rowEnd check rejects that, and such a row adds no lines.
        size_t name = menu.find("<menu>", pos);
        if (name != std::string::npos && name < rowEnd) {
            size_t at = name;
            MenuPrintLine line;
            line.name = TagText(menu, "<menu>", "</menu>", at);
            line.count = ReadLeadingAmount(TagText(menu, "<menucount>", "</menucount>", at));
            // The line's price is the count times the unit price: a count of 2 at 3000 gives 6000.
            line.price = line.count * ReadPrice(TagText(menu, "<menuprice>", "</menuprice>", at));
            const CheckedAmount menuCount = line.count;
            Add(lines, std::move(line));

            for (size_t option = menu.find("<option>", row);
                 option != std::string::npos && option < rowEnd;) {
                // An option's tags stand before the next option. The menu text leaves out the
                // item of an option without a name and the amount and price of one without a
                // price: those read as empty and 0, never as the next option's.
                const size_t next = menu.find("<option>", option + 1);
                const size_t end = std::min(next, rowEnd);
                size_t at = option;
                MenuPrintLine optionLine;
                optionLine.option = true;
                std::string group = TagText(menu, "<option>", "</option>", at, end);
                std::string item = TagText(menu, "<item>", "</item>", at, end);
                optionLine.name = group + " + " + item;
                // An option's count is its own amount times the menu count: 1 item on a menu of 3
                // gives 3, and at 500 each the option's price is 1500.
                optionLine.count =
                    ReadLeadingAmount(TagText(menu, "<itemamount>", "</itemamount>", at, end)) *
                    menuCount;
                optionLine.price = optionLine.count *
                                   ReadPrice(TagText(menu, "<itemprice>", "</itemprice>", at, end));
                Add(lines, std::move(optionLine));
                // When there is no further option, next is npos and the loop ends.
                option = next;
            }
        }
        // The next row's search begins after this row's </tr>.
        pos = rowEnd + std::strlen("</tr>");
    }

    struct Discount {
        const char* label;
        // The amounts refer to fields of the order, which outlives this array.
        const std::string& amount;
    };
    const Discount discounts[] = {
        {"스템프 할인", order.stemp_amount},
        {"포인트 할인", order.point_amount},
        {"타임 할인", order.time_sale_amount},
        {"캐시백 할인", order.okcash_amount},
        {"제로페이 할인", order.zeropay_amount},
        {"쿠폰 할인", order.coupon_price},
        {"관리자 쿠폰 할인", order.adm_coupon_amount},
        {"관리자 쿠폰 할인2", order.adm_coupon_amount2},
    };
    bool discounted = false;
    for (const Discount& d : discounts) {
        // Discounts are stored positive and printed negative; a zero amount adds no line.
        const CheckedAmount amount = -ReadLeadingAmount(d.amount);
        if (amount == 0) continue;
        // A discount line has count 1, so its price is the whole discount.
        Add(lines, {d.label, 1, amount, false});
        discounted = true;
    }
    // The platform sends the whole discount as well; it is printed only when no single
    // discount explains it.
    if (!discounted) {
        const CheckedAmount amount = -ReadLeadingAmount(order.dc_price);
        if (amount != 0) Add(lines, {"전체할인", 1, amount, false});
    }
    // The tip is positive and comes last, after all the discounts.
    const CheckedAmount tip = ReadLeadingAmount(order.dlvy_price);
    if (tip != 0) Add(lines, {"배달팁", 1, tip, false});
    return lines;
}

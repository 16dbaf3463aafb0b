#pragma once
#include <string>
#include <vector>

#include "core/checked_amount.h"
#include "core/order_record.h"
#include "core/text.h"

// One printed line of an order's menu: a menu, one of its options, a discount or the
// delivery tip. Both renderings (ESC/POS and the system printer) print the same lines.
struct MenuPrintLine {
    std::string name;  // UTF-8
    CheckedAmount count = 0;
    CheckedAmount price = 0;  // the line's total
    bool option = false;      // printed in the option lines' size
};

// The lines of `order.menu_detail` (rows "<tr>"..."</tr>" with "<menu>", "<menucount>",
// "<menuprice>" and option groups "<option>", "<item>", "<itemamount>", "<itemprice>"),
// then the discounts ("전체할인" only when no other discount was printed), then "배달팁".
// Missing tags read as empty names and zeros; a "<tr>" without "</tr>" ends the menu. A count
// or price that cannot be computed exactly is an error (logged with the line's name), never a
// wrapped number.
std::vector<MenuPrintLine> ReadMenuPrintLines(const OrderRecord& order);

// The text between `open`, searched from `pos`, and the following `close`, both ending at or
// before `end`; `pos` moves past `close`. A missing tag gives "" and leaves `pos` where it was.
// The menu text leaves out the tags an option has no value for, so an option's tags are read
// with `end` at the next "<option>" or the row end, never from the options after it.
std::string TagText(const std::string& text, const char* open, const char* close, size_t& pos,
                    size_t end = std::string::npos);

// The text right-aligned in a field of `width` characters (bytes); a longer text as it is.
std::string PadLeft(const std::string& text, size_t width);

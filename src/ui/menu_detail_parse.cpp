#include "ui/menu_detail_parse.h"

#include <algorithm>
#include <cctype>

#include "controls/font.h"
#include "controls/my_list_ctrl.h"
#include "printing/menu_lines.h"

namespace {

constexpr size_t npos = std::string::npos;

enum class Variant { Delivery, Hall };

struct Reader {
    const std::string& text;
    Variant variant;
    MenuListContent content;
    long long total = 0;

    // One menu from its "<menu>" at menuAt, with its options up to the row end; gives the
    // position after the last text read, past menuAt in any case.
    size_t AddMenu(size_t menuAt, size_t rowStart, size_t rowEnd) {
        size_t at = menuAt;
        MenuListRow menuRow;
        menuRow.menu = TagText(text, "<menu>", "</menu>", at);
        menuRow.count = TagText(text, "<menucount>", "</menucount>", at);
        const long long count = LeadingInteger(menuRow.count);
        const long long unitPrice =
            LeadingInteger(TagText(text, "<menuprice>", "</menuprice>", at));
        const size_t menuRowIndex = content.rows.size();
        content.rows.push_back(std::move(menuRow));

        // The delivery list takes every option of the row, the hall list those after the
        // menu's price.
        size_t lastRead = at;
        size_t option = text.find("<option>", variant == Variant::Delivery ? rowStart : at);
        while (option != npos && option < rowEnd) {
            // An option's tags are read only up to the next option: the menu text leaves out
            // the item of an option without a name and the amount and price of one without a
            // price, which then read as empty and 0 instead of as the next option's.
            const size_t next = text.find("<option>", option + 1);
            const size_t end = std::min(next, rowEnd);
            size_t p = option;
            const std::string group = TagText(text, "<option>", "</option>", p, end);
            if (variant == Variant::Hall && group == "가격") {
                lastRead = std::max(p, option + 1);
                option = next;
                continue;
            }
            const std::string item = TagText(text, "<item>", "</item>", p, end);
            const long long optionCount =
                LeadingInteger(TagText(text, "<itemamount>", "</itemamount>", p, end)) * count;
            const long long optionAmount =
                LeadingInteger(TagText(text, "<itemprice>", "</itemprice>", p, end)) * optionCount;
            content.rows.push_back(
                {" + " + item, std::to_string(optionCount), FormatWon(optionAmount)});
            total += optionAmount;
            lastRead = std::max(p, option + 1);
            option = next;
        }

        content.rows[menuRowIndex].amount = FormatWon(unitPrice * count);
        total += unitPrice * count;
        return std::max(lastRead, menuAt + 1);
    }

    void ReadRows() {
        size_t pos = 0;
        size_t menuSearch = 0;
        for (;;) {
            const size_t row = text.find("<tr>", pos);
            if (row == npos) break;
            const size_t rowEndTag = text.find("</tr>", row);
            // A row that is never closed runs to the end of the text and is the last one.
            const size_t rowEnd = rowEndTag == npos ? text.size() : rowEndTag;
            for (;;) {
                const size_t menuAt = text.find("<menu>", menuSearch);
                if (menuAt == npos || menuAt > rowEnd) break;
                if (variant == Variant::Delivery) {
                    AddMenu(menuAt, row, rowEnd);
                    break;  // one menu a row; the next search starts at the row end
                }
                menuSearch = AddMenu(menuAt, row, rowEnd);
            }
            if (rowEndTag == npos) break;
            pos = rowEndTag;
            if (variant == Variant::Delivery) menuSearch = rowEndTag;
        }
    }

    void Add(const char* name, const std::string& amount) {
        content.rows.push_back({name, "1", amount});
    }
};

void ShowRows(CMyListCtrl& list, const MenuListContent& content) {
    list.SetRedraw(false);
    list.DeleteAllItems();
    list.ClearRowColors(-1, 1);
    int index = 0;
    for (const MenuListRow& row : content.rows) {
        index = list.InsertItem(index, QString());
        list.SetItemText(index, 0, QString::fromStdString(row.menu));
        list.SetItemText(index, 1, QString::fromStdString(row.count));
        list.SetItemText(index, 2, QString::fromStdString(row.amount));
        ++index;
    }
    if (content.redAmountRow >= 0)
        list.SetCellColor(content.redAmountRow, 2, RGB(255, 0, 0), RGB(255, 255, 255));
    list.SetRedraw(true);
}

}  // namespace

long long LeadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    // Amounts beyond a dozen digits are no amounts of an order; stop before they overflow.
    for (int digits = 0;
         i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 15;
         ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

std::string FormatWon(long long amount) {
    const std::string digits = std::to_string(amount < 0 ? -amount : amount);
    std::string out = amount < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out + "원";
}

MenuListContent DeliveryMenuRows(const OrderRecord& order) {
    Reader reader{order.menu_detail, Variant::Delivery, {}};
    reader.ReadRows();

    const struct {
        const std::string& amount;
        const char* name;
    } discounts[] = {
        {order.stemp_amount, "스템프 할인"},
        {order.point_amount, "포인트 할인"},
        {order.time_sale_amount, "타임 할인"},
        {order.okcash_amount, "캐시백 할인"},
        {order.zeropay_amount, "제로페이 할인"},
        {order.coupon_price, "쿠폰 할인"},
        {order.adm_coupon_amount, "관리자 쿠폰 할인"},
        {order.adm_coupon_amount2, "관리자 쿠폰 할인2"},
        {order.packing_amount, "포장할인"},
    };
    long long discountSum = 0;
    for (const auto& discount : discounts) {
        const long long value = LeadingInteger(discount.amount);
        if (value < 1) continue;
        reader.Add(discount.name, "-" + FormatWon(value));
        discountSum += value;
    }
    reader.content.redAmountRow = static_cast<int>(reader.content.rows.size());
    reader.Add("전체 할인", "-" + FormatWon(discountSum));
    reader.total -= discountSum;

    const long long tip = LeadingInteger(order.dlvy_price);
    if (tip > 0) {
        reader.Add("배달팁", FormatWon(tip));
        reader.total += tip;
    }
    reader.Add("합계", FormatWon(reader.total));
    return std::move(reader.content);
}

MenuListContent HallMenuRows(const std::string& menuDetail, int discount) {
    Reader reader{menuDetail, Variant::Hall, {}};
    reader.ReadRows();
    if (discount > 0) {
        reader.Add("할인", "-" + FormatWon(discount));
        reader.total -= discount;
    }
    reader.Add("합계", FormatWon(reader.total));
    return std::move(reader.content);
}

void SetUpMenuList(CMyListCtrl& list, MenuListKind kind) {
    if (list.GetColumnCount() > 0) return;
    const bool delivery = kind == MenuListKind::Delivery;
    list.SetExtendedStyle(LVS_EX_GRIDLINES);
    list.InsertColumn(0, QString::fromUtf8("메뉴"), LVCFMT_LEFT, delivery ? 205 : 160);
    list.InsertColumn(1, QString::fromUtf8("수량"), LVCFMT_CENTER, 50);
    list.InsertColumn(2, QString::fromUtf8("금액"), delivery ? LVCFMT_RIGHT : LVCFMT_LEFT, 80);
    list.SetFont(MakeFont("맑은 고딕", 30, 400));
}

int ParseMenuDetail(CMyListCtrl& list, const OrderRecord& order) {
    ShowRows(list, DeliveryMenuRows(order));
    return static_cast<int>(LeadingInteger(order.dlvy_price));
}

void ParseMenuDetailHall(CMyListCtrl& list, const std::string& menuDetail, int discount) {
    ShowRows(list, HallMenuRows(menuDetail, discount));
}

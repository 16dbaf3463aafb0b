#include "ui/menu_detail_parse.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "controls/font.h"
#include "controls/my_list_ctrl.h"

namespace {

constexpr size_t npos = std::string::npos;

// The text between the first `open` at or after `from` and the first `close` after it; `next`
// moves past the close tag. When either tag is missing the text is empty and `next` stays.
std::string Element(const std::string& text, const char* open, const char* close, size_t from,
                    size_t& next) {
    size_t start = text.find(open, from);
    if (start == npos) return "";
    start += std::strlen(open);
    size_t end = text.find(close, start);
    if (end == npos) return "";
    next = end + std::strlen(close);
    return text.substr(start, end - start);
}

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
        menuRow.menu = Element(text, "<menu>", "</menu>", at, at);
        menuRow.count = Element(text, "<menucount>", "</menucount>", at, at);
        const long long count = LeadingInteger(menuRow.count);
        const long long unitPrice =
            LeadingInteger(Element(text, "<menuprice>", "</menuprice>", at, at));
        const size_t menuRowIndex = content.rows.size();
        content.rows.push_back(std::move(menuRow));

        // The delivery list takes every option of the row, the hall list those after the
        // menu's price.
        size_t lastRead = at;
        size_t option = text.find("<option>", variant == Variant::Delivery ? rowStart : at);
        while (option != npos && option < rowEnd) {
            size_t p = option;
            const std::string group = Element(text, "<option>", "</option>", p, p);
            if (variant == Variant::Hall && group == "가격") {
                lastRead = std::max(p, option + 1);
                option = text.find("<option>", lastRead);
                continue;
            }
            const std::string item = Element(text, "<item>", "</item>", p, p);
            const long long optionCount =
                LeadingInteger(Element(text, "<itemamount>", "</itemamount>", p, p)) * count;
            const long long optionAmount =
                LeadingInteger(Element(text, "<itemprice>", "</itemprice>", p, p)) * optionCount;
            content.rows.push_back(
                {" + " + item, std::to_string(optionCount), FormatWon(optionAmount)});
            total += optionAmount;
            lastRead = std::max(p, option + 1);
            option = text.find("<option>", lastRead);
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

#include "ui/menu_detail_parse.h"

#include <algorithm>

#include "controls/font.h"
#include "controls/my_list_ctrl.h"
#include "printing/menu_lines.h"

namespace {

constexpr size_t npos = std::string::npos;

enum class Variant { Delivery, Hall };

// The amount of one item, whose error is logged under the item's name; the sums that include
// it are not logged again.
CheckedAmount Logged(CheckedAmount amount, const std::string& item) {
    if (!amount.Ok()) LogAmountError("ParseMenuDetail", item);
    return amount;
}

struct Reader {
    const std::string& text;
    Variant variant;
    MenuListContent content;
    CheckedAmount total = 0;

    // One menu from its "<menu>" at menuAt, with its options up to the row end; gives the
    // position after the last text read, past menuAt in any case.
    size_t AddMenu(size_t menuAt, size_t rowStart, size_t rowEnd) {
        size_t at = menuAt;
        MenuListRow menuRow;
        menuRow.menu = TagText(text, "<menu>", "</menu>", at);
        menuRow.count = TagText(text, "<menucount>", "</menucount>", at);
        const CheckedAmount count = ReadLeadingAmount(menuRow.count);
        const CheckedAmount unitPrice =
            ReadLeadingAmount(TagText(text, "<menuprice>", "</menuprice>", at));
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
            const CheckedAmount optionCount =
                ReadLeadingAmount(TagText(text, "<itemamount>", "</itemamount>", p, end)) * count;
            const CheckedAmount optionAmount =
                ReadLeadingAmount(TagText(text, "<itemprice>", "</itemprice>", p, end)) *
                optionCount;
            Add(" + " + item, FormatCheckedCount(optionCount),
                FormatWon(Logged(optionAmount, " + " + item)));
            total += optionAmount;
            lastRead = std::max(p, option + 1);
            option = next;
        }

        const CheckedAmount amount = Logged(unitPrice * count, content.rows[menuRowIndex].menu);
        content.rows[menuRowIndex].amount = FormatWon(amount);
        total += amount;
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

    void Add(const std::string& name, const std::string& count, const std::string& amount) {
        content.rows.push_back({name, count, amount});
    }
};

// A discount: "-" and the amount, so that none shows as "-0원".
std::string DiscountText(CheckedAmount amount) {
    return amount.Ok() ? '-' + FormatWon(amount) : kAmountErrorText;
}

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

std::string FormatWon(CheckedAmount amount) {
    return amount.Ok() ? FormatAmount(amount.Value()) + "원" : kAmountErrorText;
}

MenuListContent DeliveryMenuRows(const OrderRecord& order) {
    const std::string menu = order.menu_detail;
    Reader reader{menu, Variant::Delivery, {}};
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
    CheckedAmount discountSum = 0;
    for (const auto& discount : discounts) {
        const CheckedAmount value = ReadLeadingAmount(discount.amount);
        // A text beyond what an amount holds is shown as the error it is, not dropped.
        if (value.Ok() && value.Value() < 1) continue;
        reader.Add(discount.name, "1", DiscountText(Logged(value, discount.name)));
        discountSum += value;
    }
    reader.content.redAmountRow = static_cast<int>(reader.content.rows.size());
    reader.Add("전체 할인", "1", DiscountText(discountSum));
    reader.total -= discountSum;

    const CheckedAmount tip = ReadLeadingAmount(order.dlvy_price);
    if (!tip.Ok() || tip.Value() > 0) {
        reader.Add("배달팁", "1", FormatWon(Logged(tip, "배달팁")));
        reader.total += tip;
    }
    reader.Add("합계", "1", FormatWon(reader.total));
    return std::move(reader.content);
}

MenuListContent HallMenuRows(const std::string& menuDetail, int discount) {
    Reader reader{menuDetail, Variant::Hall, {}};
    reader.ReadRows();
    if (discount > 0) {
        reader.Add("할인", "1", DiscountText(discount));
        reader.total -= discount;
    }
    reader.Add("합계", "1", FormatWon(reader.total));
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
    return static_cast<int>(ReadLeadingAmount(order.dlvy_price).Value());
}

void ParseMenuDetailHall(CMyListCtrl& list, const std::string& menuDetail, int discount) {
    ShowRows(list, HallMenuRows(menuDetail, discount));
}

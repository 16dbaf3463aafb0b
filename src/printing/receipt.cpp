/*
 * Produces the customer receipt in two forms from the same order and store records: a string of
 * ESC/POS commands for receipt printers, and a drawing on a PrintSurface for system printers. Both
 * take sizes, bold flags, section switches and texts from SettingsFor, which reads a printer row
 * for a real print, or a layout plus the global texts when no printer is given, which is a sample
 * print. The sample flag also changes how the date, addresses and store memo are printed. Both
 * builders emit the sections in the same order, title first and payment line last.
 */
#include "printing/receipt.h"

#include "printing/document_texts.h"
#include "printing/esc_pos.h"
#include "printing/menu_lines.h"
#include "printing/print_text.h"

// Set by the printer page before a sample print; real prints read their texts from the printer row
// instead.
std::string g_receiptHeadText;
std::string g_receiptTailText;
std::string g_receiptOriginText;

namespace {

// Font size and bold level as the ESC/POS and layout settings store them; zero for both is normal
// print.
struct Style {
    int size = 0;
    int bold = 0;
};

// Everything a receipt takes from its settings, from a printer row or the page's layout.
struct ReceiptSettings {
    Style title, head, date, order_no, cust_tel, cust_old_addr, cust_new_addr, dist_tb;
    Style main_menu, opt_menu, tail, origin, store_memo, dlvy_memo, app;
    bool head_use = false, storeinfo_use = false, tail_use = false, origin_use = false;
    std::string head_text, tail_text, origin_text;
};

ReceiptSettings SettingsOf(const PrinterRecord& p) {
    ReceiptSettings s;
    s.title = {p.font_sz_rc_title, p.font_bd_rc_title};
    s.head = {p.font_sz_rc_head, p.font_bd_rc_head};
    s.date = {p.font_sz_rc_date, p.font_bd_rc_date};
    s.order_no = {p.font_sz_rc_order_no, p.font_bd_rc_order_no};
    s.cust_tel = {p.font_sz_rc_cust_tel, p.font_bd_rc_cust_tel};
    s.cust_old_addr = {p.font_sz_rc_cust_old_addr, p.font_bd_rc_cust_old_addr};
    s.cust_new_addr = {p.font_sz_rc_cust_new_addr, p.font_bd_rc_cust_new_addr};
    s.dist_tb = {p.font_sz_rc_dist_tb, p.font_bd_rc_dist_tb};
    s.main_menu = {p.font_sz_rc_main_menu, p.font_bd_rc_main_menu};
    s.opt_menu = {p.font_sz_rc_opt_menu, p.font_bd_rc_opt_menu};
    s.tail = {p.font_sz_rc_tail, p.font_bd_rc_tail};
    s.origin = {p.font_sz_rc_origin, p.font_bd_rc_origin};
    s.store_memo = {p.font_sz_rc_store_memo, p.font_bd_rc_store_memo};
    s.dlvy_memo = {p.font_sz_rc_dlvy_memo, p.font_bd_rc_dlvy_memo};
    s.app = {p.font_sz_rc_app, p.font_bd_rc_app};
    s.head_use = p.is_head_use != 0;
    s.storeinfo_use = p.is_storeinfo_use != 0;
    s.tail_use = p.is_tail_use != 0;
    s.origin_use = p.is_origin_use != 0;
    s.head_text = p.head_text;
    s.tail_text = p.tail_text;
    s.origin_text = p.origin_text;
    return s;
}

// The layout carries only styles and switches; the texts come from the globals the page last set.
ReceiptSettings SettingsOf(const PrintLayout& l) {
    auto st = [](const PrintLayoutSection& section) { return Style{section.size, section.bold}; };
    ReceiptSettings s;
    s.title = st(l.title);
    s.head = st(l.head);
    s.date = st(l.date);
    s.order_no = st(l.order_no);
    s.cust_tel = st(l.cust_tel);
    s.cust_old_addr = st(l.cust_old_addr);
    s.cust_new_addr = st(l.cust_new_addr);
    s.dist_tb = st(l.dist_tb);
    s.main_menu = st(l.main_menu);
    s.opt_menu = st(l.opt_menu);
    s.tail = st(l.tail);
    s.origin = st(l.origin);
    s.store_memo = st(l.store_memo);
    s.dlvy_memo = st(l.dlvy_memo);
    s.app = st(l.app);
    s.head_use = l.is_head_use != 0;
    s.storeinfo_use = l.is_storeinfo_use != 0;
    s.tail_use = l.is_tail_use != 0;
    s.origin_use = l.is_origin_use != 0;
    s.head_text = g_receiptHeadText;
    s.tail_text = g_receiptTailText;
    s.origin_text = g_receiptOriginText;
    return s;
}

// A printer row wins even when a layout is also passed; with neither, a default-constructed layout
// supplies every style and switch.
ReceiptSettings SettingsFor(const PrintLayout* layout, const PrinterRecord* printer) {
    if (printer) return SettingsOf(*printer);
    return SettingsOf(layout ? *layout : PrintLayout{});
}

// Kinds "1" to "5" name the order type; any other kind gives an empty title, and an empty title
// line is still printed.
std::string EscPosTitle(const std::string& kind) {
    if (kind == "1") return "배달계산서";
    if (kind == "2") return "포장계산서";
    if (kind == "3") return "방문예약계산서";
    if (kind == "4") return "배달예약계산서";
    if (kind == "5") return "매장계산서";
    return "";
}

// The drawn title differs from the ESC/POS one only for kind "2".
std::string PrinterTitle(const std::string& kind) {
    return kind == "2" ? "주문계산서" : EscPosTitle(kind);
}

const std::string kCustomerRule = "----------------[고객정보]----------------";
const std::string kBusinessRule = "----------------[사업자정보]--------------";

// The order's total as the platform gave it, or "금액 오류" when its text holds more than an
// amount can.
std::string TotalText(const OrderRecord& order, const char* where) {
    // The caller's name goes into the log, so a bad total can be traced to the path that printed
    // it.
    const CheckedAmount total = ReadLeadingAmount(order.delivery.order_total_price);
    if (!total.Ok()) LogAmountError(where, "합계");
    return FormatCheckedAmount(total);
}

// The label and value are written with the section's size and bold through
// AppendEscPosLabeledLine.
void Labeled(const Style& s, const std::string& label, const std::string& value, std::string& out) {
    AppendEscPosLabeledLine(s.size, s.bold, label, value, out);
}

// style, text, ESC ! 0, CR LF
void StyledLine(const Style& s, const std::string& text, std::string& out) {
    // Resetting the style to 0,0 after the text keeps the next line in normal print whatever this
    // one used.
    AppendEscPosTextStyle(s.size, s.bold, out);
    AppendEscPosText(text, out);
    AppendEscPosTextStyle(0, 0, out);
    out += kEscPosCrLf;
}

}  // namespace

std::string BuildReceiptEscPos(const OrderRecord& order, const CompanyRecord& store,
                               const PrintLayout* layout, const PrinterRecord* printer) {
    // A null printer marks a sample print; the layout is used only then.
    const bool sample = printer == nullptr;
    const ReceiptSettings s = SettingsFor(layout, printer);
    const std::string& kind = order.order_delivery_type;
    std::string out = kEscPosInit;

    // Alignment 1 centres the title; alignment 0 returns to the left for everything after it.
    AppendEscPosAlign(1, out);
    AppendEscPosTextStyle(s.title.size, s.title.bold, out);
    AppendEscPosText(EscPosTitle(kind), out);
    AppendEscPosTextStyle(0, 0, out);
    out += kEscPosCrLf + kEscPosCrLf;
    AppendEscPosAlign(0, out);

    if (s.head_use) {
        AppendEscPosTextLines(s.head.size, s.head.bold, s.head_text, out);
        out += kEscPosCrLf;
    }

    AppendEscPosTextStyle(s.date.size, s.date.bold, out);
    if (sample) {
        AppendEscPosText(order.order_datetime, out);
    } else {
        AppendEscPosText(OrderDateLine(order), out);
        // Kinds 1 to 4 get an extra blank line after the date; a store order (kind "5") does not.
        if (kind == "1" || kind == "2" || kind == "3" || kind == "4") out += kEscPosCrLf;
    }
    AppendEscPosTextStyle(0, 0, out);
    out += kEscPosCrLf;

    AppendEscPosText(kCustomerRule, out);
    out += kEscPosCrLf;
    StyledLine(s.order_no, "No: " + order.app_order_code, out);
    StyledLine(s.cust_tel, "전화: " + order.cust_phone, out);
    // Addresses are printed only for kinds that IsDeliveryKind accepts; the road address line is
    // left out when it is empty.
    if (IsDeliveryKind(kind)) {
        Labeled(s.cust_old_addr, "주소: ", CustomerAddress(order, sample), out);
        const std::string road = CustomerRoadAddress(order, sample);
        if (!road.empty()) Labeled(s.cust_new_addr, "      ", road, out);
    }
    // The sample shows the memo with the customer; it has no cutlery request.
    if (sample && !order.store_memo.empty()) Labeled(s.store_memo, "매장: ", order.store_memo, out);
    // Only a store order prints its table name.
    if (kind == "5") StyledLine(s.dist_tb, "테이블: " + order.table_nm, out);

    if (s.storeinfo_use) {
        AppendEscPosText(kBusinessRule, out);
        out += kEscPosCrLf;
        // A default Style is size 0 and bold 0, so the business block is always in normal print
        // whatever the settings say.
        const Style plain;
        Labeled(plain, "", store.comp_nm, out);
        Labeled(plain, "", store.biz_no, out);
        Labeled(plain, "대표자: ", store.owner_nm, out);
        Labeled(plain, "", StoreAddress(store), out);
        Labeled(plain, "", store.shop_phone, out);
    }

    // Rules are 42 characters wide, and the 17 spaces before the heading indent it inside that
    // width.
    out += std::string(42, '=') + kEscPosCrLf;
    out += std::string(17, ' ');
    AppendEscPosText("주문내역", out);
    out += kEscPosCrLf;
    out += std::string(42, '-') + kEscPosCrLf;
    AppendEscPosMenuDetail(s.main_menu.size, s.main_menu.bold, s.opt_menu.size, s.opt_menu.bold,
                           order, out);
    out += std::string(42, '=') + kEscPosCrLf;

    // The total is always in normal print, whatever the sum-price settings say.
    AppendEscPosText("합계", out);
    // The amount is converted with EscPosTextBytes and then padded on the left to 38.
    out += PadLeft(EscPosTextBytes(TotalText(order, "BuildReceiptEscPos")), 38);
    AppendEscPosTextStyle(0, 0, out);
    out += kEscPosCrLf;
    out += std::string(42, '=') + kEscPosCrLf + kEscPosCrLf;

    // Tail and origin texts print only when their switches are on; each is followed by a blank
    // line.
    if (s.tail_use) {
        AppendEscPosTextLines(s.tail.size, s.tail.bold, s.tail_text, out);
        out += kEscPosCrLf;
    }
    if (s.origin_use) {
        AppendEscPosTextLines(s.origin.size, s.origin.bold, s.origin_text, out);
        out += kEscPosCrLf;
    }
    // On a real print the store memo line is always printed, together with the cutlery request,
    // even when the memo is empty.
    if (!sample) Labeled(s.store_memo, "매장: ", StoreMemoWithCutlery(order), out);
    if (!order.dlvy_memo.empty()) {
        Labeled(s.dlvy_memo, "기사님 요청: ", order.dlvy_memo, out);
        out += kEscPosCrLf;
    }

    // The payment line is centred; the centring stays in effect for the paper feed and the cut
    // that follow.
    AppendEscPosAlign(1, out);
    StyledLine(s.app, AppPaymentLine(order), out);
    for (int i = 0; i < 6; ++i) out += kEscPosCrLf;  // paper feed to the cutter
    out += kEscPosCut;
    return out;
}

void DrawReceiptGdi(const PrintLayout* layout, const PrinterRecord* printer,
                    const OrderRecord& order, const CompanyRecord& store, PrintSurface& dc) {
    // Same settings and sample rules as the ESC/POS builder, but positions are tracked in device
    // pixels through rect.top.
    const bool sample = printer == nullptr;
    const ReceiptSettings s = SettingsFor(layout, printer);
    const std::string& kind = order.order_delivery_type;
    PrintRect rect{0, 0, kPrintPageWidth};
    auto line = [&](const std::string& text, unsigned alignment) {
        // Each line moves rect.top down by the height DrawText reports plus a 10-pixel gap;
        // control characters are blanked and long lines wrap.
        rect.top += dc.DrawText(BlankControlChars(text), rect, alignment | kPrintWordBreak) + 10;
    };
    const std::string equalsRule(42, '=');
    // A blank step is one equals rule's line height in the current font plus the same 10-pixel
    // gap.
    auto blankStep = [&] { rect.top += dc.MeasureText(equalsRule).height + 10; };

    // The title font is selected before the page starts, and the previous font is kept so it can
    // be restored at the end.
    const PrintFontId previous = dc.SelectFont(PrintFontId::Title);
    dc.StartPage();
    const std::string title = PrinterTitle(kind);
    // Measured while the title font is still selected; after the head text it adds a title-sized
    // gap before the date.
    const int titleStep = dc.MeasureText(title).height + 10;
    line(title, kPrintCenter);

    dc.SelectFont(PrintFontId::Body);
    if (s.head_use) DrawTextLinesGdi(s.head_text, rect, dc);
    rect.top += titleStep;
    // A sample print draws the raw order time, and a real print draws the formatted date line.
    line(sample ? order.order_datetime.str() : OrderDateLine(order), kPrintLeft);

    line(kCustomerRule, kPrintCenter);
    line("No: " + order.app_order_code, kPrintLeft);
    line("전화: " + order.cust_phone, kPrintLeft);
    if (IsDeliveryKind(kind)) {
        DrawLabeledTextGdi("주소: ", CustomerAddress(order, sample), rect, dc);
        const std::string road = CustomerRoadAddress(order, sample);
        if (!road.empty()) DrawLabeledTextGdi("      ", road, rect, dc);
        blankStep();
    }
    if (kind == "5") line("테이블: " + order.table_nm, kPrintLeft);

    if (s.storeinfo_use) {
        line(kBusinessRule, kPrintCenter);
        DrawLabeledTextGdi("", store.comp_nm, rect, dc);
        DrawLabeledTextGdi("", store.biz_no, rect, dc);
        DrawLabeledTextGdi("대표자: ", store.owner_nm, rect, dc);
        DrawLabeledTextGdi("", StoreAddress(store), rect, dc);
        DrawLabeledTextGdi("", store.shop_phone, rect, dc);
        blankStep();
    }

    line("주문내역", kPrintCenter);
    line(std::string(42, '-'), kPrintLeft);
    // DrawMenuDetailGdi advances rect.top itself and may leave rect.left and rect.right changed.
    DrawMenuDetailGdi(order, rect, dc);
    // The menu leaves the rectangle on its price column.
    rect.left = 0;
    rect.right = kPrintPageWidth;
    blankStep();
    line(equalsRule, kPrintLeft);

    // Label and amount are drawn at the same top, one left-aligned and one right-aligned, so the
    // position is advanced once, by the label's height.
    const int totalHeight = dc.DrawText("합계", rect, kPrintLeft);
    dc.DrawText(PadLeft(TotalText(order, "DrawReceiptGdi"), 38), rect, kPrintRight);
    rect.top += totalHeight + 10;
    line(equalsRule, kPrintLeft);

    if (s.tail_use) DrawTextLinesGdi(s.tail_text, rect, dc);
    if (s.origin_use) {
        // A blank step separates the two texts only when both are printed.
        if (s.tail_use) blankStep();
        DrawTextLinesGdi(s.origin_text, rect, dc);
    }
    // The store memo with the cutlery request is drawn on every print, sample or real, unlike the
    // ESC/POS version.
    DrawLabeledTextGdi("매장: ", StoreMemoWithCutlery(order), rect, dc);
    if (!order.dlvy_memo.empty()) DrawLabeledTextGdi("기사님 요청: ", order.dlvy_memo, rect, dc);

    blankStep();
    line(AppPaymentLine(order), kPrintCenter);
    line("_", kPrintCenter);
    dc.EndPage();
    // Restores the font selected before the receipt, as the header promises.
    dc.SelectFont(previous);
}

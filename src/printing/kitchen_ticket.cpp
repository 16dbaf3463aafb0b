/*
 * Renders the kitchen ticket of one order in two ways: BuildKitchenTicketEscPos produces ESC/POS
 * bytes for receipt printers, and DrawKitchenTicketGdi draws one page on a system printer surface.
 * The ESC/POS path takes each section's size and bold flag from the printer record, or for a
 * sample print from the given layout or a default one, gathered into TicketStyles. Both paths
 * build their texts with document_texts and their menu lines with menu_lines, and both treat a
 * null printer as a sample. A sample differs from a real print in its date line, in the ESC/POS
 * delivery memo label and, on a system printer, in the spacing below the menu.
 */
#include "printing/kitchen_ticket.h"

#include "printing/document_texts.h"
#include "printing/esc_pos.h"
#include "printing/menu_lines.h"
#include "printing/print_text.h"

namespace {

// One section's print mode as EscPosModeByte reads it; zero size and zero bold are normal print.
struct Style {
    int size = 0;
    int bold = 0;
};

struct TicketStyles {
    Style title, order_no, dist_tb, date, store_memo, dlvy_memo, main_menu, opt_menu, app;
};

// The ticket's memo and app lines use the receipt's columns: the ticket has none of its own.
TicketStyles StylesOf(const PrinterRecord& p) {
    // The initialisers must follow the member order of TicketStyles: title, order_no, dist_tb,
    // date, store_memo, dlvy_memo, main_menu, opt_menu, app.
    return {{p.font_sz_ch_title, p.font_bd_ch_title},
            {p.font_sz_ch_order_no, p.font_bd_ch_order_no},
            {p.font_sz_ch_dist_tb, p.font_bd_ch_dist_tb},
            {p.font_sz_ch_date, p.font_bd_ch_date},
            {p.font_sz_rc_store_memo, p.font_bd_rc_store_memo},
            {p.font_sz_rc_dlvy_memo, p.font_bd_rc_dlvy_memo},
            {p.font_sz_ch_main_menu, p.font_bd_ch_main_menu},
            {p.font_sz_ch_opt_menu, p.font_bd_ch_opt_menu},
            {p.font_sz_rc_app, p.font_bd_rc_app}};
}

TicketStyles StylesOf(const PrintLayout& l) {
    // Only the size and bold flag of each layout section are used.
    auto s = [](const PrintLayoutSection& section) { return Style{section.size, section.bold}; };
    return {s(l.title),     s(l.order_no),  s(l.dist_tb),  s(l.date), s(l.store_memo),
            s(l.dlvy_memo), s(l.main_menu), s(l.opt_menu), s(l.app)};
}

// An unknown kind gives an empty title, and the ticket still writes the title's two line ends.
std::string EscPosTitle(const std::string& kind) {
    if (kind == "1") return "배달전표";
    if (kind == "2") return "포장전표";
    if (kind == "3") return "방문예약전표";
    if (kind == "4") return "배달예약전표";
    if (kind == "5") return "매장전표";
    return "";
}

std::string PrinterTitle(const std::string& kind) {
    // Take-out is titled as a plain order on system printers.
    return kind == "2" ? "주문전표" : EscPosTitle(kind);
}

int TicketDistance(const OrderRecord& order, bool sample) {
    // A real print reads the leading amount of the delivery's distance text and casts it to whole
    // metres.
    return sample ? SampleDistanceMeters()
                  : static_cast<int>(ReadLeadingAmount(order.delivery.distance).Value());
}

void ApplyStyle(const Style& s, std::string& out) {
    AppendEscPosTextStyle(s.size, s.bold, out);
}

}  // namespace

std::string BuildKitchenTicketEscPos(const OrderRecord& order, const PrintLayout* layout,
                                     const PrinterRecord* printer) {
    // A null printer is what marks a sample, and the layout may then be null as well, in which
    // case a default PrintLayout gives the styles.
    const bool sample = printer == nullptr;
    const TicketStyles st =
        sample ? StylesOf(layout ? *layout : PrintLayout{}) : StylesOf(*printer);
    const std::string& kind = order.order_delivery_type;
    std::string out = kEscPosInit;

    // A centred title followed by two CR LF: the title line and one blank line.
    AppendEscPosAlign(1, out);
    ApplyStyle(st.title, out);
    AppendEscPosText(EscPosTitle(kind), out);
    AppendEscPosTextStyle(0, 0, out);
    out += kEscPosCrLf + kEscPosCrLf;

    AppendEscPosAlign(0, out);
    ApplyStyle(st.order_no, out);
    AppendEscPosText("No: " + order.app_order_code, out);
    AppendEscPosTextStyle(0, 0, out);
    out += kEscPosCrLf;

    ApplyStyle(st.dist_tb, out);
    // Delivery kinds 1 and 4 show the distance and kind 5 its table, while other kinds print
    // nothing here; the style set above stays in force into the date block, where the sample's
    // reservation line uses it.
    if (IsDeliveryKind(kind)) {
        AppendEscPosText(DistanceLine(TicketDistance(order, sample)), out);
        out += kEscPosCrLf;
    } else if (kind == "5") {
        AppendEscPosText("테이블: " + order.table_nm, out);
        out += kEscPosCrLf;
    }

    // For a real print, a kind without a prefix ends with the single CR LF after the reset, so no
    // blank line follows its time.
    if (!sample) {
        AppendEscPosTextStyle(0, 0, out);
        ApplyStyle(st.date, out);
        AppendEscPosText(OrderDateLine(order), out);
        // The kinds with a prefix end their line here, which leaves an empty line below.
        if (kind == "1" || kind == "2" || kind == "3" || kind == "4") out += kEscPosCrLf;
        AppendEscPosTextStyle(0, 0, out);
        out += kEscPosCrLf;
    } else {
        // The sample shows a reservation in the distance style and the time alone.
        if (kind == "3" || kind == "4") {
            AppendEscPosText(OrderDateLine(order), out);
            out += kEscPosCrLf;
        }
        AppendEscPosTextStyle(0, 0, out);
        ApplyStyle(st.date, out);
        AppendEscPosText(order.order_datetime, out);
        AppendEscPosTextStyle(0, 0, out);
        out += kEscPosCrLf;
    }

    // An empty memo prints no line at all.
    if (!order.store_memo.empty())
        AppendEscPosLabeledLine(st.store_memo.size, st.store_memo.bold,
                                "요청 사항: ", order.store_memo, out);
    if (!order.dlvy_memo.empty())
        AppendEscPosLabeledLine(st.dlvy_memo.size, st.dlvy_memo.bold,
                                sample ? "배달: " : "기사님 요청: ", order.dlvy_memo, out);

    // The rule is 42 '=' characters, one full normal-width line, and it is written in the normal
    // mode that the previous reset left.
    out += std::string(42, '=') + kEscPosCrLf;
    AppendEscPosMenuDetail(st.main_menu.size, st.main_menu.bold, st.opt_menu.size, st.opt_menu.bold,
                           order, out);
    out += std::string(42, '=') + kEscPosCrLf + kEscPosCrLf;

    AppendEscPosAlign(1, out);
    ApplyStyle(st.app, out);
    AppendEscPosText(AppPaymentLine(order), out);
    AppendEscPosTextStyle(0, 0, out);
    out += kEscPosCrLf;
    for (int i = 0; i < 6; ++i) out += kEscPosCrLf;  // paper feed to the cutter
    out += kEscPosCut;
    return out;
}

void DrawKitchenTicketGdi(const PrintLayout* layout, const PrinterRecord* printer,
                          const OrderRecord& order, PrintSurface& dc) {
    (void)layout;  // sizes do not apply on a system printer; only the mode matters
    const bool sample = printer == nullptr;
    const std::string& kind = order.order_delivery_type;
    PrintRect rect{0, 0, kPrintPageWidth};
    // Each line moves rect.top down by the drawn height plus 10; control characters are blanked
    // before drawing.
    auto line = [&](const std::string& text, unsigned alignment) {
        rect.top += dc.DrawText(BlankControlChars(text), rect, alignment | kPrintWordBreak) + 10;
    };

    // The font selected before is kept so that it can be selected again after EndPage.
    const PrintFontId previous = dc.SelectFont(PrintFontId::Title);
    dc.StartPage();
    line(PrinterTitle(kind), kPrintCenter);

    dc.SelectFont(PrintFontId::Body);
    line("No: " + order.app_order_code, kPrintLeft);
    if (IsDeliveryKind(kind))
        line(DistanceLine(TicketDistance(order, sample)), kPrintLeft);
    else if (kind == "5")
        line("테이블: " + order.table_nm, kPrintLeft);
    // The sample prints the bare order time, and a real print prints the kind's date line.
    line(sample ? order.order_datetime.str() : OrderDateLine(order), kPrintLeft);
    if (!order.store_memo.empty()) DrawLabeledTextGdi("요청 사항: ", order.store_memo, rect, dc);
    // The system-printer ticket always labels the delivery memo "기사님 요청: ", even for a sample.
    if (!order.dlvy_memo.empty()) DrawLabeledTextGdi("기사님 요청: ", order.dlvy_memo, rect, dc);
    const std::string rule(42, '=');
    line(rule, kPrintLeft);

    DrawMenuDetailGdi(order, rect, dc);
    // The horizontal bounds are set back to the full page before the closing rule, after the menu
    // has been drawn into rect.
    rect.left = 0;
    rect.right = kPrintPageWidth;
    // A real print leaves an extra rule's height of space before the closing rule, and the sample
    // does not.
    if (!sample) rect.top += dc.MeasureText(rule).height + 10;
    line(rule, kPrintLeft);

    line(AppPaymentLine(order), kPrintCenter);
    // A centred underscore line is the last thing drawn, below the app line.
    line("_", kPrintCenter);
    dc.EndPage();
    dc.SelectFont(previous);
}

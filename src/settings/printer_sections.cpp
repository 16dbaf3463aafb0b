/*
 * Converts a printer's stored sizes and bold flags to and from the two working layouts, and
 * between printer records, by walking the kTicketSections and kReceiptSections tables of pointers
 * to members. The tables name each section's fields once, so the functions differ only in the
 * direction of copying. Ticket sections read and write the record's ticket fields and receipt
 * sections its receipt fields; the four switches exist only on the receipt layout.
 */
#include "settings/printer_sections.h"

namespace {

constexpr const char* kSizeNames[] = {"보통", "가로확대", "세로확대", "확대"};

// The 22 size and bold pairs of a printer, ticket then receipt.
template <class Fn>
void ForEachSection(Fn fn) {
    for (const PrintSection& section : kTicketSections) fn(section);
    for (const PrintSection& section : kReceiptSections) fn(section);
}

}  // namespace

std::string FontSizeName(int size) {
    // Round trip: FontSizeFromName(FontSizeName(2)) is 2, while a code such as 7 shows as 보통 and
    // reads back as 0.
    return size >= 0 && size < 4 ? kSizeNames[size] : kSizeNames[0];
}

int FontSizeFromName(const std::string& name) {
    // The match is exact, so a name with extra spaces falls through to 0.
    for (int size = 0; size < 4; ++size)
        if (name == kSizeNames[size]) return size;
    return 0;
}

void LayoutsFromPrinter(const PrinterRecord& printer, PrintLayout& ticket, PrintLayout& receipt) {
    // The ticket's payment line is not in kTicketSections, so ticket.app keeps whatever size and
    // bold it already had.
    for (const PrintSection& section : kTicketSections) {
        (ticket.*section.layout).size = printer.*section.size;
        (ticket.*section.layout).bold = printer.*section.bold;
    }
    for (const PrintSection& section : kReceiptSections) {
        (receipt.*section.layout).size = printer.*section.size;
        (receipt.*section.layout).bold = printer.*section.bold;
    }
    // The ticket layout's switches are not touched.
    receipt.is_storeinfo_use = printer.is_storeinfo_use;
    receipt.is_head_use = printer.is_head_use;
    receipt.is_tail_use = printer.is_tail_use;
    receipt.is_origin_use = printer.is_origin_use;
}

void PrinterFromLayouts(const PrintLayout& ticket, const PrintLayout& receipt,
                        PrinterRecord& printer) {
    // Uses the same tables as LayoutsFromPrinter in the other direction, so a printer read and
    // written back without edits keeps every listed field.
    for (const PrintSection& section : kTicketSections) {
        printer.*section.size = (ticket.*section.layout).size;
        printer.*section.bold = (ticket.*section.layout).bold;
    }
    for (const PrintSection& section : kReceiptSections) {
        printer.*section.size = (receipt.*section.layout).size;
        printer.*section.bold = (receipt.*section.layout).bold;
    }
    printer.is_storeinfo_use = receipt.is_storeinfo_use;
    printer.is_head_use = receipt.is_head_use;
    printer.is_tail_use = receipt.is_tail_use;
    printer.is_origin_use = receipt.is_origin_use;
}

void CopyPrintSettings(const PrinterRecord& from, PrinterRecord& to) {
    // Copies record to record rather than through layouts, which is why the copy counts, port and
    // speed travel with the sizes.
    to.default_ch_cnt = from.default_ch_cnt;
    to.default_rc_cnt = from.default_rc_cnt;
    to.com_no = from.com_no;
    to.baudrate = from.baudrate;
    ForEachSection([&](const PrintSection& section) {
        to.*section.size = from.*section.size;
        to.*section.bold = from.*section.bold;
    });
    to.is_storeinfo_use = from.is_storeinfo_use;
    to.is_head_use = from.is_head_use;
    to.is_tail_use = from.is_tail_use;
    to.is_origin_use = from.is_origin_use;
}

#pragma once
#include <string>

#include "core/order_record.h"
#include "core/printer_record.h"
#include "core/settings_records.h"
#include "printing/print_layout.h"
#include "printing/print_surface.h"

// The customer receipt (계산서): the order kind as title, the store's head text, the time,
// the customer block, optionally the store's business block, the menu with discounts, tip
// and total, the tail and origin texts, the memos with the cutlery request, and the order app
// with the payment.
//
// Real print: `printer` gives sizes, switches and texts. Sample print: no printer; `layout`
// is the printer page's unsaved receipt layout and the texts are the page's current ones.

// The printer page's head, tail and origin texts for the sample print.
extern std::string g_receiptHeadText;
extern std::string g_receiptTailText;
extern std::string g_receiptOriginText;

// The ESC/POS bytes of the receipt, without the 0x00 that the writer sends after it.
std::string BuildReceiptEscPos(const OrderRecord& order, const CompanyRecord& store,
                               const PrintLayout* layout, const PrinterRecord* printer);

// Draws the receipt as one page on a system printer; the font selected before is selected
// again at the end.
void DrawReceiptGdi(const PrintLayout* layout, const PrinterRecord* printer,
                    const OrderRecord& order, const CompanyRecord& store, PrintSurface& dc);

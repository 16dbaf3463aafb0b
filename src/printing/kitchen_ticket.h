#pragma once
#include <string>

#include "core/order_record.h"
#include "core/printer_record.h"
#include "printing/print_layout.h"
#include "printing/print_surface.h"

// The kitchen ticket (전표): the order kind as title, order number, distance or table, time,
// the customer's requests, the menu, and the order app with the payment.
//
// Real print: `printer` gives the sizes (Printing an order passes it and no layout). Sample
// print: no printer; `layout` is the printer page's unsaved ticket layout.

// The ESC/POS bytes of the ticket, without the 0x00 that the writer sends after it.
std::string BuildKitchenTicketEscPos(const OrderRecord& order, const PrintLayout* layout,
                                     const PrinterRecord* printer);

// Draws the ticket as one page on a system printer with g_printTitleFont and
// g_printBodyFont; the font selected before is selected again at the end.
void DrawKitchenTicketGdi(const PrintLayout* layout, const PrinterRecord* printer,
                          const OrderRecord& order, PrintSurface& dc);

#pragma once
#include <string>

#include "core/order_record.h"
#include "core/settings_records.h"
#include "printing/print_layout.h"
#include "settings/printer_sections.h"

// The printer page's 샘플출력: a fixed order printed as kitchen ticket or receipt in the layout
// being edited (saved or not) on the port chosen in the page, a COM port or a printer of the
// print system. Nothing is saved; the receipt's head, tail and origin texts are the page's
// (g_receiptHeadText and the others).

// The sample order, of the kind chosen in the page (0 delivery).
OrderRecord SampleOrder(int kindIndex);
// The store of the sample receipt's business block.
CompanyRecord SampleStore();

// Prints the sample on port ("COM9" or a system printer's name) at baudRate (COM ports only).
// 0 when the printer took it; otherwise errorText holds the box that says what failed and what
// to check, and the log line names the port and the cause.
int PrintSample(const std::string& port, int baudRate, PrintOutput output,
                const PrintLayout& layout, int kindIndex, std::string& errorText);

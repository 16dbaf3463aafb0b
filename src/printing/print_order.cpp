#include "printing/print_order.h"

#include <cstdlib>

#include "core/log.h"
#include "core/messages.h"
#include "printing/kitchen_ticket.h"
#include "printing/receipt.h"
#include "printing/serial_printer.h"
#include "printing/system_printer.h"

namespace {

const char kDocumentName[] = "MyDocument";

bool IsFinished(const OrderRecord& order) {
    return order.order_status.find('E') != std::string::npos ||
           order.order_status.find('C') != std::string::npos;
}

bool IsReprintType(int printType) {
    return printType >= 1 && printType <= 3;
}

bool OpenSerial(const PrinterRecord& printer) {
    if (g_serialPrinter.IsConnected()) return true;
    std::string ignored;
    g_serialPrinter.Open("\\\\.\\" + printer.com_no, std::atoi(printer.baudrate.c_str()), 8, "NO",
                         "NO", 1, ignored);
    return g_serialPrinter.IsConnected() != 0;
}

// Every serial document is followed by one 0x00 byte.
void WriteSerial(const std::string& bytes) {
    std::string document = bytes;
    document += '\0';
    g_serialPrinter.Write(document.data(), static_cast<int>(document.size()));
}

void WriteTicket(const OrderRecord& order, const PrinterRecord& printer) {
    WriteSerial(BuildKitchenTicketEscPos(order, nullptr, &printer));
}

void WriteReceipt(const OrderRecord& order, const CompanyRecord& store,
                  const PrinterRecord& printer) {
    WriteSerial(BuildReceiptEscPos(order, store, nullptr, &printer));
}

int PrintSerial(OrderRecord& order, const CompanyRecord& store, const PrinterRecord& printer) {
    if (order.print_state == 1) {
        if (!IsFinished(order)) {
            if (!OpenSerial(printer)) return kPrintJobPortNotOpened;
            for (int i = 0; i < printer.default_ch_cnt; ++i) WriteTicket(order, printer);
            for (int i = 0; i < printer.default_rc_cnt; ++i) WriteReceipt(order, store, printer);
        }
    } else if (order.print_state == 3 && IsReprintType(order.print_type)) {
        if (!OpenSerial(printer)) return kPrintJobPortNotOpened;
        // A reprint gives one copy of each document the printer prints at all.
        if ((order.print_type == 1 || order.print_type == 3) && printer.default_ch_cnt > 0)
            WriteTicket(order, printer);
        if ((order.print_type == 2 || order.print_type == 3) && printer.default_rc_cnt > 0)
            WriteReceipt(order, store, printer);
    }
    if (g_serialPrinter.IsConnected()) g_serialPrinter.Close();
    return kPrintJobDone;
}

void PrintTicketDocument(PrinterDc& dc, const OrderRecord& order, const PrinterRecord& printer) {
    if (PrintSurface* surface = dc.StartDoc(kDocumentName))
        DrawKitchenTicketGdi(nullptr, &printer, order, *surface);
    dc.EndDoc();
}

void PrintReceiptDocument(PrinterDc& dc, const OrderRecord& order, const CompanyRecord& store,
                          const PrinterRecord& printer) {
    if (PrintSurface* surface = dc.StartDoc(kDocumentName))
        DrawReceiptGdi(nullptr, &printer, order, store, *surface);
    dc.EndDoc();
}

int PrintSystem(OrderRecord& order, const CompanyRecord& store, const PrinterRecord& printer) {
    if (order.print_state == 1 && IsFinished(order)) return kPrintJobDone;
    if (order.print_state != 1 && order.print_state != 3) return kPrintJobDone;
    if (order.print_state == 3 && !IsReprintType(order.print_type)) return kPrintJobDone;

    PrinterDevice device;
    if (!GetPrinterDevice(printer.com_no, &device)) return kPrintJobNoPrinter;
    std::unique_ptr<PrinterDc> dc = PrinterDc::Create(device);
    if (!dc) return kPrintJobNoDevice;

    if (order.print_state == 1) {
        for (int i = 0; i < printer.default_ch_cnt; ++i) PrintTicketDocument(*dc, order, printer);
        for (int i = 0; i < printer.default_rc_cnt; ++i)
            PrintReceiptDocument(*dc, order, store, printer);
    } else {
        if ((order.print_type == 1 || order.print_type == 3) && printer.default_ch_cnt > 0)
            PrintTicketDocument(*dc, order, printer);
        if ((order.print_type == 2 || order.print_type == 3) && printer.default_rc_cnt > 0)
            PrintReceiptDocument(*dc, order, store, printer);
    }
    return kPrintJobDone;
}

}  // namespace

int PrintOrderSerial(OrderRecord& order, const CompanyRecord& store, const PrinterRecord& printer) {
    if (printer.com_no.empty()) {
        order.print_state = -1;
        order.db_update_pending = 1;
        LogPrintW('e', "[" + store.comp_nm + "][" + order.app_order_id + "] COM port is empty.");
        return kPrintJobNoPort;
    }
    LogOrderLine("CManagePrinterDlg::PrintOrderSerial", order, 0);
    // Only an upper-case "COM" at the start means a serial port; "com3" names a printer.
    if (printer.com_no.compare(0, 3, "COM") == 0) return PrintSerial(order, store, printer);
    return PrintSystem(order, store, printer);
}

void PrintOrderOnStorePrinters(OrderRecord& order, const PrinterMap& printers,
                               std::recursive_mutex& printerMapLock, const CompanyList& stores,
                               std::recursive_mutex& companyListLock, MessageTarget& window,
                               const PrintOnPrinter& print) {
    if (order.print_state != 1 && order.print_state != 3) return;
    std::lock_guard printerLock(printerMapLock);
    for (const auto& [compId, printer] : printers) {
        if (!printer || printer->com_no.empty() || printer->comp_nm != order.comp_nm) continue;
        std::lock_guard storeLock(companyListLock);
        for (const auto& store : stores) {
            if (!store || store->comp_nm != printer->comp_nm) continue;
            int result = print(order, CompanyRecord(*store), *printer);
            if (result == kPrintJobNoPrinter) window.Post(WM_DEVICE_ERROR);
            LogPrint('i', "Print [%s][%s/%s] ret[%d], print_state[%d], print_type[%d]",
                     printer->com_no.c_str(), order.app_order_id.c_str(),
                     order.app_order_code.c_str(), result, order.print_state, order.print_type);
            break;
        }
    }
}

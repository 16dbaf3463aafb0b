#include "printing/print_order.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/messages.h"
#include "printing/kitchen_ticket.h"
#include "printing/print_thread.h"
#include "printing/receipt.h"
#include "printing/serial_ports.h"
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

// Where a failed job was going, for its box: the store, the port and, for a COM port, the
// device it means.
std::string PrinterPlace(const CompanyRecord& store, const PrinterRecord& printer, bool serial) {
    std::string place = "[" + store.comp_nm + "] 프린터(" + printer.com_no;
    if (serial) {
        const std::string device = GetSerialDevicePath(printer.com_no);
        place += " → " + (device.empty() ? std::string("장치 없음") : device);
    }
    return place + ")";
}

void SetErrorText(std::string* errorText, const std::string& text) {
    if (errorText) *errorText = text;
}

// The writer's own text says what went wrong ("장치를 찾을수 없습니다." or "장치에 연결할 수
// 없습니다.\r\n프린트 설정을 확인해 주세요.[errno]"); the box adds where, and for a device that
// is not there what to look at.
bool OpenSerial(const CompanyRecord& store, const PrinterRecord& printer, std::string* errorText) {
    if (g_serialPrinter.IsConnected()) return true;
    std::string openError;
    g_serialPrinter.Open("\\\\.\\" + printer.com_no, std::atoi(printer.baudrate.c_str()), 8, "NO",
                         "NO", 1, openError);
    if (g_serialPrinter.IsConnected()) return true;
    std::string text = openError + "\n" + PrinterPlace(store, printer, true);
    if (openError == "장치를 찾을수 없습니다.")
        text += "\n프린터의 전원과 케이블, 출력물 설정의 포트를 확인해 주세요.";
    SetErrorText(errorText, text);
    return false;
}

// Every serial document is followed by one 0x00 byte. False when the printer did not take it
// all; the writer has logged why.
bool WriteSerial(const std::string& bytes) {
    std::string document = bytes;
    document += '\0';
    const int length = static_cast<int>(document.size());
    return g_serialPrinter.Write(document.data(), length) == length;
}

bool WriteTicket(const OrderRecord& order, const PrinterRecord& printer) {
    return WriteSerial(BuildKitchenTicketEscPos(order, nullptr, &printer));
}

bool WriteReceipt(const OrderRecord& order, const CompanyRecord& store,
                  const PrinterRecord& printer) {
    return WriteSerial(BuildReceiptEscPos(order, store, nullptr, &printer));
}

std::string NotSentText(const CompanyRecord& store, const PrinterRecord& printer, bool serial) {
    return "출력물을 프린터로 보내지 못했습니다.\n" + PrinterPlace(store, printer, serial) +
           (serial ? "\n프린터의 전원, 용지, 케이블을 확인해 주세요."
                   : "\n프린터의 전원과 용지를 확인해 주세요.");
}

// The copies of one job, in their order: each one goes out while the previous ones all did and
// the print thread is not being stopped. A printer that did not take one copy would not take the
// next either: each further copy would only hold the job up for another time-out; and at the
// end of the program only the copy in progress finishes. kPrintJobDone, kPrintJobNotSent or
// kPrintJobStopped.
int SendCopies(const std::vector<std::function<bool()>>& copies) {
    for (const auto& copy : copies) {
        if (PrintStopRequested()) return kPrintJobStopped;
        if (!copy()) return kPrintJobNotSent;
    }
    return kPrintJobDone;
}

// What a job gives: for print_state 1 the printer's copies of each document, for a reprint one
// copy of each document the reprint asks for and the printer prints at all.
std::vector<std::function<bool()>> JobCopies(const OrderRecord& order, const PrinterRecord& printer,
                                             const std::function<bool()>& ticket,
                                             const std::function<bool()>& receipt) {
    std::vector<std::function<bool()>> copies;
    if (order.print_state == 1) {
        copies.insert(copies.end(), std::max(0, printer.default_ch_cnt), ticket);
        copies.insert(copies.end(), std::max(0, printer.default_rc_cnt), receipt);
    } else {
        if ((order.print_type == 1 || order.print_type == 3) && printer.default_ch_cnt > 0)
            copies.push_back(ticket);
        if ((order.print_type == 2 || order.print_type == 3) && printer.default_rc_cnt > 0)
            copies.push_back(receipt);
    }
    return copies;
}

int PrintSerial(OrderRecord& order, const CompanyRecord& store, const PrinterRecord& printer,
                std::string* errorText) {
    int result = kPrintJobDone;
    if ((order.print_state == 1 && !IsFinished(order)) ||
        (order.print_state == 3 && IsReprintType(order.print_type))) {
        if (!OpenSerial(store, printer, errorText)) return kPrintJobPortNotOpened;
        result = SendCopies(JobCopies(
            order, printer, [&] { return WriteTicket(order, printer); },
            [&] { return WriteReceipt(order, store, printer); }));
    }
    if (g_serialPrinter.IsConnected()) g_serialPrinter.Close();
    if (result == kPrintJobNotSent) SetErrorText(errorText, NotSentText(store, printer, true));
    return result;
}

// One document is one job; false when the print system did not take it.
bool PrintTicketDocument(PrinterDc& dc, const OrderRecord& order, const PrinterRecord& printer) {
    PrintSurface* surface = dc.StartDoc(kDocumentName);
    if (surface) DrawKitchenTicketGdi(nullptr, &printer, order, *surface);
    dc.EndDoc();
    return surface != nullptr;
}

bool PrintReceiptDocument(PrinterDc& dc, const OrderRecord& order, const CompanyRecord& store,
                          const PrinterRecord& printer) {
    PrintSurface* surface = dc.StartDoc(kDocumentName);
    if (surface) DrawReceiptGdi(nullptr, &printer, order, store, *surface);
    dc.EndDoc();
    return surface != nullptr;
}

int PrintSystem(OrderRecord& order, const CompanyRecord& store, const PrinterRecord& printer,
                std::string* errorText) {
    if (order.print_state == 1 && IsFinished(order)) return kPrintJobDone;
    if (order.print_state != 1 && order.print_state != 3) return kPrintJobDone;
    if (order.print_state == 3 && !IsReprintType(order.print_type)) return kPrintJobDone;

    PrinterDevice device;
    if (!GetPrinterDevice(printer.com_no, &device)) {
        SetErrorText(errorText, kDeviceErrorText + PrinterPlace(store, printer, false) +
                                    "\n이 이름의 프린터가 없습니다. 출력물 설정의 프린터를 "
                                    "확인해 주세요.");
        return kPrintJobNoPrinter;
    }
    std::unique_ptr<PrinterDc> dc = PrinterDc::Create(device);
    if (!dc) {
        SetErrorText(errorText, kDeviceErrorText + PrinterPlace(store, printer, false) +
                                    "\n프린터를 인쇄에 쓸 수 없습니다. 프린터 설정을 확인해 "
                                    "주세요.");
        return kPrintJobNoDevice;
    }

    const int result = SendCopies(JobCopies(
        order, printer, [&] { return PrintTicketDocument(*dc, order, printer); },
        [&] { return PrintReceiptDocument(*dc, order, store, printer); }));
    if (result == kPrintJobNotSent) {
        LogPrintW('e', "[CManagePrinterDlg::PrintOrderSerial] " + printer.com_no +
                           ": the print system refused the job");
        SetErrorText(errorText, NotSentText(store, printer, false));
    }
    return result;
}

}  // namespace

int PrintOrderSerial(OrderRecord& order, const CompanyRecord& store, const PrinterRecord& printer,
                     std::string* errorText) {
    SetErrorText(errorText, "");
    if (printer.com_no.empty()) {
        order.print_state = -1;
        order.db_update_pending = 1;
        LogPrintW('e', "[" + store.comp_nm + "][" + order.app_order_id + "] COM port is empty.");
        return kPrintJobNoPort;
    }
    LogOrderLine("CManagePrinterDlg::PrintOrderSerial", order, 0);
    // Only an upper-case "COM" at the start means a serial port; "com3" names a printer.
    if (printer.com_no.compare(0, 3, "COM") == 0)
        return PrintSerial(order, store, printer, errorText);
    return PrintSystem(order, store, printer, errorText);
}

bool PrintOrderOnStorePrinters(OrderRecord& order, const PrinterMap& printers,
                               std::recursive_mutex& printerMapLock, const CompanyList& stores,
                               std::recursive_mutex& companyListLock, MessageTarget& window,
                               const PrintOnPrinter& print) {
    if (order.print_state != 1 && order.print_state != 3) return false;
    // Copies of the printers and their stores, taken in the locks' order (the store list, then
    // the printer map), as the printer page's save takes them; the printing itself holds no
    // lock, so a page or worker never waits for a printer line.
    std::vector<std::pair<PrinterRecord, CompanyRecord>> jobs;
    {
        std::lock_guard storeLock(companyListLock);
        std::lock_guard printerLock(printerMapLock);
        for (const auto& [compId, printer] : printers) {
            if (!printer || printer->com_no.empty() || printer->comp_nm != order.comp_nm) continue;
            for (const auto& store : stores) {
                if (!store || store->comp_nm != printer->comp_nm) continue;
                jobs.emplace_back(*printer, *store);
                break;
            }
        }
    }
    int done = 0, failed = 0;
    for (const auto& [printer, store] : jobs) {
        if (PrintStopRequested()) {
            LogPrint('i', "Print [%s][%s/%s] not started: the program is ending",
                     printer.com_no.c_str(), order.app_order_id.c_str(),
                     order.app_order_code.c_str());
            ++failed;
            continue;
        }
        std::string errorText;
        int result = print(order, store, printer, &errorText);
        (result == kPrintJobDone ? done : failed) += 1;
        if (result >= kPrintJobPortNotOpened && result <= kPrintJobNotSent)
            window.Post(WM_DEVICE_ERROR, 0, 0,
                        errorText.empty() ? std::string(kDeviceErrorText) : errorText);
        LogPrint('i', "Print [%s][%s/%s] ret[%d], print_state[%d], print_type[%d]",
                 printer.com_no.c_str(), order.app_order_id.c_str(), order.app_order_code.c_str(),
                 result, order.print_state, order.print_type);
    }
    return done > 0 && failed == 0;
}

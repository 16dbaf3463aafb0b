#pragma once
#include <functional>
#include <mutex>

#include "core/message_target.h"
#include "core/order_record.h"
#include "core/printer_record.h"
#include "core/settings_records.h"

// Printing an order on the store's printers: kitchen tickets and receipts on an ESC/POS
// printer at a COM port (through g_serialPrinter) or on a system printer.

enum PrintJobResult : int {
    kPrintJobDone = 0,           // also when there was nothing to print
    kPrintJobNoPort = 1,         // the printer has no port; the order was marked
    kPrintJobPortNotOpened = 2,  // the serial port did not open
    kPrintJobNoPrinter = 3,      // the print system knows no printer of that name
    kPrintJobNoDevice = 4,       // no device context on that printer
    kPrintJobNotSent = 5,        // a document did not reach the printer: the job stopped there
    kPrintJobStopped = 6,        // the print thread was stopped between two copies
};

// Prints one order on one printer: for print_state 1 (a new order, not completed or
// cancelled) default_ch_cnt kitchen tickets and default_rc_cnt receipts; for print_state 3
// one copy of what print_type asks (1 ticket, 2 receipt, 3 both) of each document whose count
// is above 0. An empty port sets the order's print_state to -1 and db_update_pending to 1.
//
// A job that fails on the way (results 2 to 5: the port's device missing, busy or not set up,
// a write that failed or ran out of time, a system printer unknown or refusing the job) ends
// there, and errorText, when given, receives the box for the people at the counter: the
// failure's own text, the store, the port and the device it means ("[분식나라] 프린터(COM9 →
// /dev/ttyUSB7)"), and what to check. Left empty otherwise. On a print thread that is being
// stopped the job ends after the copy in progress (kPrintJobStopped, no box).
//
// In the Windows programs this was the static CManagePrinterDlg::PrintOrderSerial of the
// printer page, which used nothing of the page; here it is a free function of the printing
// library, and the printer page forwards to it.
int PrintOrderSerial(OrderRecord& order, const CompanyRecord& store, const PrinterRecord& printer,
                     std::string* errorText = nullptr);

// Prints one order on one printer; PrintOrderSerial, or what stands in for it.
using PrintOnPrinter = std::function<int(OrderRecord& order, const CompanyRecord& store,
                                         const PrinterRecord& printer, std::string* errorText)>;

// The box of a device that could not be reached at all (no system printer of that name), as
// the main window always showed it; the box of a failed job that told nothing more.
inline constexpr char kDeviceErrorText[] = "장치를 연결할 수 없습니다.\n";

// The main window's print job for WM_PRINT_ORDER, run on the print thread: when print_state is
// 1 or 3, prints `order` with `print` on every printer with a port whose store name is the
// order's, with a copy of the first store of that name (a printer without one prints nothing),
// in the map's order. The printers and stores are copied under companyListLock and then
// printerMapLock (the locks' documented order) and printed with no lock held. Posts
// WM_DEVICE_ERROR to `window` for every printer whose job failed (results 2 to 5), with the
// job's box text as the payload (a std::string; kDeviceErrorText when the print gave none), so
// the box comes on the window's thread, once per printer and job; logs every print. Printers
// without a port are skipped, so PrintOrderSerial never marks the order here: a copy of the
// order prints the same as the open-order map's record and needs nothing copied back. Once the
// print thread is being stopped no further printer is started. True when at least one printer
// took its whole job and no job failed or was cut short: everything this print was to give
// went out.
bool PrintOrderOnStorePrinters(OrderRecord& order, const PrinterMap& printers,
                               std::recursive_mutex& printerMapLock, const CompanyList& stores,
                               std::recursive_mutex& companyListLock, MessageTarget& window,
                               const PrintOnPrinter& print = PrintOrderSerial);

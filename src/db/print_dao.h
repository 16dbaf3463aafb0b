#pragma once
#include <string>

#include "core/printer_record.h"
#include "core/session_records.h"

// The stores' printers: s_prt, read through prt_view (QVST.mdb). Each function holds
// g_csSettingsDb for its whole call; the session is carried, not consulted. The printer map is
// not locked here: a caller that passes the main window's map holds g_csPrinterMap.

// Adds one record per printer to the map under its comp_id, printers of one store in prt_id
// order (list_index -1, flags clear). DaoOk; DaoEmpty with "SelectPrintInfoDao Empty." when
// there is no printer; DaoFailed ("[%d] %s"); DaoRowFailed when a row could not be read (the
// others are added).
[[nodiscard]] int SelectPrintInfoDao(CZentoba session, PrinterMap& map, std::string* err);

// Writes the records flagged modified, in map order: a new one is inserted (prt_id the new
// row's), a deleted one's row is deleted and the record leaves the map, any other is updated.
// A record flagged both new and deleted was never stored: it leaves the map without a
// statement. Flags are cleared before each statement runs. DaoOk, or DaoFailed at the first
// failing statement (the records after it keep their flags).
int ModifyPrintDao(CZentoba session, PrinterMap& map, std::string* err);

// The port (com_no) of the first printer of the store whose order-app link has linkCode.
// DaoOk with comNo set; DaoEmpty with "SelectPrintInfoDao Empty." and comNo untouched when no
// link has the code or its store has no printer; DaoFailed ("[%d] %s").
[[nodiscard]] int SelectPrintComNoDao(CZentoba session, std::string linkCode, std::string& comNo,
                                      std::string* err);

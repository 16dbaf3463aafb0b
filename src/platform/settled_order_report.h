#pragma once
#include <string>

#include "core/session_records.h"

// The report of finished orders to the maker's platform server: at start-up and every 12
// hours every completed ("E") or cancelled ("C") order of the report window is sent as one
// ZENTOBA_ORDER_MOD envelope and, once the server has confirmed it, marked with set_data so
// that it is not sent again. The window starts at the date-time kept in the program folder's
// file "info" and ends at the moment of the run. The sending itself is
// CZentoba::SetVorlanOrderChange.

// The run behind the main window's WM_SETTLED_ORDER_SYNC: selects the orders, reports them,
// marks the confirmed ones and moves the window start to the time of the run; a run that
// selects nothing sends nothing and leaves "info" as it was. Always 0.
int SettledOrderSync(CZentoba& session);

// The window start: the content of "info" (UTF-16LE "yyyy-mm-dd hh:mm:ss", 38 bytes) and 1,
// or, when the file is missing (it is then created empty), empty or shorter than 38 bytes,
// midnight of the first day of the previous month and 0.
int ReadSyncStart(std::string& start);
// Writes the window start into "info" from its first byte; always 1.
int WriteSyncStart(const std::string& start);

// The default window start for a local date: "yyyy-mm-01 00:00:00" of the previous month.
std::string DefaultSyncStart(int year, int month);

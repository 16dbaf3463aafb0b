#pragma once
#include <string>

#include "core/session_records.h"

// Who calls the store's delivery agencies: b_delivery of the one-row table qvst (QVST.mdb),
// 1 the point-of-sale program, 0 this program. Both functions hold g_csSettingsDb for their
// whole call; the session is carried, not consulted.

// Reads b_delivery of the first row into value. DaoOk; DaoEmpty with "qvst Empty." when the
// table has no row (value untouched); DaoFailed ("[%d] %s").
[[nodiscard]] int SelectQvstDao(CZentoba session, int& value, std::string* err);

// Sets b_delivery in every row of the table (none when it has no row). DaoOk or DaoFailed.
int ModifyQvstDao(CZentoba session, int value, std::string* err);

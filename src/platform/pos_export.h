#pragma once
#include <string>

#include "core/order_record.h"
#include "db/database.h"

// Accepted orders into the maker's point-of-sale program: one row of its table a_order, whose
// o_order carries the whole order as PosOrderText. Fire-and-forget: a failure is never shown
// and never holds up the order.

// Writes an order in status "M" when the hand-over is switched on and the program's order
// database opens; the database is closed again at once. Anything else does nothing.
void ExportOrderToPos(const OrderRecord& order);

// 1 when "UseVorlan020" of [Setting] in the program's "VorlanHW.ini" is "2", else 0. A key
// present with an empty value logs "ZQP과 연동 실패!".
int IsPosLinkEnabled();

// Opens the program's "ZQP/QV.mdb": 1 open, 0 missing, not installed or refused. One that is
// there and does not open is logged with Database::Open's words (the driver's refusal, or what
// stands at it or at a side file of SQLite's).
int OpenVorlanPosDb(Database& db);

// Writes the order's row: 0 written, -1 a row of that o_order_id exists already (an order is
// handed over once), -2 the duplicate test or the insert failed (logged with the database's
// words).
[[nodiscard]] int VorlanposSend(Database& db, const OrderRecord& order);

// The tagged order text of o_order: 22 elements in the program's fixed order, values as the
// order holds them, without escaping (the program reads them that way).
std::string PosOrderText(const OrderRecord& order);

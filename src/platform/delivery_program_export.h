#pragma once
#include <string>

#include "core/order_record.h"

// Accepted orders into the maker's delivery program: one row of a_order in its "VDP.mdb",
// whose o_order carries DeliveryProgramOrderText encrypted (EncryptText). Fire-and-forget
// and silent: no message, no retry, and no log line but for a "VDP.mdb" that is there and does
// not open (Database::Open's words: the driver's refusal, or what stands at it or at a side
// file of SQLite's); there is no duplicate test, so every call adds a row.

// Non-zero without doing anything unless the order is "M"; then InsertDeliveryProgramOrder's
// result when the program is connected, else 0.
int ExportOrderToDeliveryProgram(const OrderRecord& order);

// 1 when [ConnectingPrograms] "Zentoba" of the program's "Setting.ini" is neither empty nor
// "no" in any letter case; 0 otherwise, also when the program is not installed.
int IsDeliveryProgramConnected();

// 0 written, -1 "VDP.mdb" missing or not opened, -2 the insert failed.
int InsertDeliveryProgramOrder(const OrderRecord& order);

// The tagged order text before encryption, in the program's fixed order, without escaping.
std::string DeliveryProgramOrderText(const OrderRecord& order);

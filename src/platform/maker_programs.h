#pragma once
#include <string>

#include "core/order_record.h"

// Where the maker's own programs keep their files on this machine, from [maker_programs] of
// Zentoba_settings.ini. An empty value means the program is not installed: nothing is read
// from it and nothing is exported to it.

// The point-of-sale program's folder, holding "VorlanHW.ini" and "ZQP/QV.mdb".
std::string GetVorlanPosDir();
// The delivery program's folder, holding "Setting.ini" and "VDP.mdb".
std::string GetDeliveryProgramDir();

// The first 10 characters of an order's date-time (its date) and the last 8 (its time), as
// both programs file an order; shorter texts are taken whole.
std::string OrderDatePart(const std::string& datetime);
std::string OrderTimePart(const std::string& datetime);

// The order's "수저포크" note after the store memo: X when the customer declined disposable
// cutlery, O otherwise.
std::string ExportMemoWithCutlery(const OrderRecord& order);

// Appends "<name>value</name>". Both programs read their order texts, and every reader the
// menu text (MenuDetailText), by searching for the tags and without unescaping anything, so
// the value's "<" and ">" become the full-width "＜" and "＞" (both in CP949): a memo or a
// menu name holding "</menu><menuprice>" can neither end nor open an element.
void AppendPlainElement(std::string& text, const char* name, const std::string& value);

// The hand-over of accepted orders (platform/order_export.h) to the two programs above: the
// export the platform client uses unless another was installed.
class OrderExport;
OrderExport& MakerProgramExport();

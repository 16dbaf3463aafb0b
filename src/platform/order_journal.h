#pragma once
#include <string>
#include <vector>

#include "core/order_record.h"

// The text of the order journal (platform/order_store.h keeps the file): the open orders that
// the order database does not hold yet, each with everything the insert would store and the
// state it has in the open orders (status, times, seen flag, print state and mark, delivery
// part), so that a start after a close or a crash inserts them as they were.
//
//   ZENTOBA ORDER JOURNAL 1
//   order
//   app_nm=Zentoba
//   app_order_id=7001
//   ...                      one "name=value" line for each field that is not empty (0)
//   delivery.dlvy_status=0
//   end
//
// A value's backslash, line feed and carriage return are written as \\, \n and \r. The
// customer's phone, the menu and the address parts QV.mdb encrypts are written as QV.mdb holds
// them (the stored-text cipher, lower-case hex). The ids the database gives (order_id,
// dlvy_id) and the bookkeeping of the lists are not kept: the insert gives them again.

std::string OrderJournalText(const std::vector<const OrderRecord*>& orders);

// The orders of a journal's text, in the order written. An order cut short (no "end"), a text
// without the first line and a value that does not decrypt count in *damaged; the orders
// before and after a damaged one are read. Names this version does not know are passed over.
std::vector<OrderRecord> ReadOrderJournal(const std::string& text, int* damaged = nullptr);

#pragma once
#include <optional>

#include "core/order_record.h"
#include "platform/delivery_row.h"

// The address a delivery request carries, noted before the request goes out. A submit or modify
// sent from the call dialog's edit carries another address than the open order's (what 주소확인
// found, another detail): the step that writes the request down (the submit's "P" row, the
// modify's row, which keeps its "1") has the open order take that address whole, marked for the
// order store (address_pending), and its row takes it in the same write; the journal holds it
// before the request goes out. So after a crash the order holds what the agency may have
// received, every later write of the row keeps it, and 배달수정 sends it. A request that does not
// go out, or that the agency refused outright or never got, gives the order back the address it
// had, whole.
namespace dispatch {

// What writing a request down left, for its settling: the delivery part as it was, the one the
// request carried (its address is the one the agency is sent) and, when that address was not
// the open order's, the address the order had before (noted over it).
struct WrittenDown {
    OrderDeliveryPart before;
    OrderDeliveryPart sent;
    std::optional<OrderDeliveryPart> had;
};

// The write-down's steps for WriteOpenOrderRow on `copy`, the request's copy of the order:
// `down` takes the request's delivery part, and the note has the open order take its address
// whole when the order holds another one (down.had keeps that one), in the step of the write.
OpenOrderSteps NoteRequestAddress(const OrderRecord& copy, WrittenDown& down);

// Whether the open order `copy` is a copy of holds another address than the copy: read under
// g_csOrderMap only. False when the order is not open.
bool CarriesAnotherAddress(const OrderRecord& copy);

// Once the write-down's write went through: the journal holds the request (kept: the open order
// holds it, QV.mdb not yet) and the address it carries before the request goes out, and the
// order store is asked to write the address. `who` names the journal's pass.
void JournalWrittenDown(const WrittenDown& down, bool kept, const char* who);

// The open order takes back the address it had, whole, while it holds the one the request
// noted: the request did not go out, or it was put back. The order store writes it.
void PutBackAddress(OrderRecord& open, const WrittenDown& down);

// PutBackAddress on the open order `copy` is a copy of, then the journal written at once (it
// holds the address the order has again before its row does) and the order store asked to
// write it. Nothing when the request noted no address.
void PutBackInOpenOrder(const OrderRecord& copy, const WrittenDown& down, const char* who);

}  // namespace dispatch

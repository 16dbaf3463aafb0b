/*
 * Notes the address a delivery request carries into the open order before the request goes out,
 * and gives the order its earlier address back when the request settles without it.
 * NoteRequestAddress fills the WrittenDown whose had field the other functions read; each acts on
 * the address only when had is set.
 */
#include "dispatch/request_address.h"

#include "platform/order_store.h"

namespace dispatch {

OpenOrderSteps NoteRequestAddress(const OrderRecord& copy, WrittenDown& down) {
    down.sent = copy.delivery;
    down.had.reset();
    OpenOrderSteps steps;
    // The step captures down by reference, so down must outlive the steps.
    steps.note = [&down](OrderRecord& open) {
        if (SameAddress(open.delivery, down.sent)) return;
        down.had = open.delivery;
        TakeWholeAddress(open.delivery, down.sent);
        open.address_pending |= kAddressSaved;
        open.list_refresh_pending = 1;
    };
    return steps;
}

bool CarriesAnotherAddress(const OrderRecord& copy) {
    bool another = false;
    ChangeOpenOrder(
        copy, [&](OrderRecord& open) { another = !SameAddress(open.delivery, copy.delivery); });
    return another;
}

void JournalWrittenDown(const WrittenDown& down, bool kept, const char* who) {
    if (kept || down.had) WriteOrderJournalNow(who);
    if (down.had) RequestOrderWrite();
}

void PutBackAddress(OrderRecord& open, const WrittenDown& down) {
    // An address the order took after the noted one stands.
    if (!down.had || !SameAddress(open.delivery, down.sent)) return;
    TakeWholeAddress(open.delivery, *down.had);
    open.address_pending |= kAddressSaved;
    open.list_refresh_pending = 1;
}

void PutBackInOpenOrder(const OrderRecord& copy, const WrittenDown& down, const char* who) {
    // Nothing is journaled when ChangeOpenOrder returns false.
    if (!down.had ||
        !ChangeOpenOrder(copy, [&down](OrderRecord& open) { PutBackAddress(open, down); }))
        return;
    WriteOrderJournalNow(who);
    RequestOrderWrite();
}

}  // namespace dispatch

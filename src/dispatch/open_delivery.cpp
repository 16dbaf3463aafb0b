#include "dispatch/open_delivery.h"

#include <mutex>

#include "core/log.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"

namespace dispatch {

namespace {

// What tells one delivery state from another, as the status thread finds its record again.
bool SameDelivery(const OrderDeliveryPart& a, const OrderDeliveryPart& b) {
    return a.dlvy_id == b.dlvy_id && a.agc_code == b.agc_code && a.dlvy_code == b.dlvy_code &&
           a.dlvy_status == b.dlvy_status;
}

}  // namespace

OpenDelivery AskedOpenDelivery(const OrderMap& map, const OpenedOrder& opened,
                               const OrderRecord& copy) {
    OpenDelivery into;
    into.opened = opened;
    into.app_nm = copy.app_nm;
    into.app_order_id = copy.app_order_id;
    const OrderRecord* record = FindOpenedRecord(map, opened, copy.app_nm, copy.app_order_id);
    if (!record) return into;
    into.map = &map;
    into.askedOn = record->delivery;
    return into;
}

bool TakeIntoOpenOrder(OpenDelivery* into, const OrderRecord& answered) {
    if (!into || !into->map) return true;
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* record =
            FindOpenedRecord(*into->map, into->opened, into->app_nm, into->app_order_id);
        if (!record || !SameDelivery(record->delivery, into->askedOn)) {
            into->fate = OpenDelivery::Fate::Changed;
            if (record)
                into->now = *record;
            else
                into->now.reset();
            LogPrint('w',
                     "[Dispatch] order %s: the agency answered delivery %s, but the delivery is %s "
                     "by now; the answer is not stored",
                     into->app_order_id.c_str(), answered.delivery.dlvy_code.c_str(),
                     record ? record->delivery.dlvy_status.c_str() : "no longer open");
            return false;
        }
        // The address is the open order's: staff may have saved another one since the copy was
        // taken, and the order store writes that one.
        OrderDeliveryPart delivery = answered.delivery;
        TakeAddressParts(delivery, record->delivery);
        record->delivery = delivery;
        record->list_refresh_pending = 1;
        into->askedOn = delivery;
        into->fate = OpenDelivery::Fate::Taken;
    }
    // The journal keeps the delivery as the agency answered it, not as it was before.
    WakeOrderJournal();
    return true;
}

}  // namespace dispatch

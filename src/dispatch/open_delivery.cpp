#include "dispatch/open_delivery.h"

#include <mutex>

#include "core/log.h"
#include "core/log_mask.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"

namespace dispatch {

namespace {

// What tells the record's delivery now from the one asked on, as the status thread finds its
// record again. A row id the order store's insert gave the record meanwhile is no change.
bool SameDelivery(const OrderDeliveryPart& now, const OrderDeliveryPart& asked) {
    return (now.dlvy_id == asked.dlvy_id || asked.dlvy_id < 0) && now.agc_code == asked.agc_code &&
           now.dlvy_code == asked.dlvy_code && now.dlvy_status == asked.dlvy_status;
}

// A request that ended: completed, cancelled, handed over to the agency's own program.
bool Ended(const std::string& status) {
    return status == "4" || status == "5" || status == "9";
}

// TakeIntoOpenOrder; `what` names the state for the log line of a delivery that changed.
bool TakeInto(OpenDelivery* into, const OrderRecord& answered, const char* what) {
    if (!into || !into->map) return true;
    bool open = false;
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* record =
            FindOpenedRecord(*into->map, into->opened, into->app_nm, into->app_order_id);
        // Gone from the open orders: the delivery the map kept of it.
        OrderRecord* kept = record ? nullptr
                                   : into->map->FindLeftDelivery(into->app_nm, into->app_order_id,
                                                                 into->askedOn.dlvy_id);
        OrderRecord* target = record ? record : kept;
        if (!target || !SameDelivery(target->delivery, into->askedOn)) {
            into->fate = OpenDelivery::Fate::Changed;
            if (record)
                into->now = *record;
            else
                into->now.reset();
            if (kept)
                into->leftDelivery = kept->delivery;
            else
                into->leftDelivery.reset();
            const char* now = record ? record->delivery.dlvy_status.c_str()
                              : kept ? kept->delivery.dlvy_status.c_str()
                                     : "no longer kept";
            LogPrint(
                'w', "[Dispatch] order %s: %s delivery %s, but the delivery is %s%s by now; %s",
                into->app_order_id.c_str(), what, CodeForLog(answered.delivery.dlvy_code).c_str(),
                now, record ? "" : " (the order left the open orders)", "the answer is not stored");
            return false;
        }
        // The address is the open order's, whole: staff may have saved another one since the
        // copy was taken, and the order store writes that one; a request put back gave it back
        // the one it had, whose texts the copy's composed ones are not. So is the row: a copy
        // taken before the order's insert has none.
        OrderDeliveryPart delivery = answered.delivery;
        TakeWholeAddress(delivery, target->delivery);
        if (delivery.dlvy_id < 0) delivery.dlvy_id = target->delivery.dlvy_id;
        target->delivery = delivery;
        // An order finished while the request was out keeps its customer's data masked: the
        // answered copy was taken before (its phone above all).
        KeepFinishedMasks(*target);
        open = record != nullptr;
        if (open) {
            // Its row may not hold it yet: the journal keeps the delivery as the agency answered
            // it, not as it was before, and the order store writes it whatever the caller's own
            // write of the row does.
            record->delivery_pending = 1;
            record->list_refresh_pending = 1;
        }
        into->askedOn = delivery;
        into->fate = OpenDelivery::Fate::Taken;
    }
    if (open) RequestOrderWrite();
    return true;
}

}  // namespace

OpenDelivery AskedOpenDelivery(const OrderMap& map, const OpenedOrder& opened,
                               const OrderRecord& copy) {
    OpenDelivery into;
    into.opened = opened;
    into.app_nm = copy.app_nm;
    into.app_order_id = copy.app_order_id;
    const OrderRecord* record = FindOpenedRecord(map, opened, copy.app_nm, copy.app_order_id);
    // Opened on an open order that left since: the delivery kept of it, of the row the copy acts
    // on.
    if (!record && opened.record)
        record = map.FindLeftDelivery(copy.app_nm, copy.app_order_id, copy.delivery.dlvy_id);
    if (!record) return into;
    into.map = &map;
    into.askedOn = record->delivery;
    return into;
}

SendVerdict SendGate(const OrderMap& map, const OpenedOrder& opened, const OrderRecord& copy,
                     ScreenSend send) {
    SendVerdict verdict;
    const OrderRecord* record = FindOpenedRecord(map, opened, copy.app_nm, copy.app_order_id);
    if (record) verdict.now = *record;
    // Opened on an open order that is no longer among them: the order thread lets an order go
    // only once it is completed or cancelled.
    const bool left = !record && opened.record;
    const OrderRecord& order = record ? *record : copy;
    verdict.finished = left || IsFinishedStatus(order.order_status);
    verdict.checkedOn = order.delivery;
    // The delivery of an order that left is its one record, the map's, not the screen's copy.
    if (left)
        if (const OrderRecord* kept =
                map.FindLeftDelivery(copy.app_nm, copy.app_order_id, copy.delivery.dlvy_id)) {
            verdict.checkedOn = kept->delivery;
            verdict.keptDelivery = true;
        }
    if (verdict.finished && send != ScreenSend::Cancel) {
        verdict.goes = false;
        verdict.byOrder = true;
        return verdict;
    }
    // A screen of its own (no opening) on an order that is not open: the answer is its copy's,
    // as ever (AskedOpenDelivery's NotOpen).
    if ((record || left) && (send == ScreenSend::Modify || send == ScreenSend::Cancel)) {
        // The request the screen acts on, as the order holds it now: a row id the order's insert
        // gave it meanwhile is no other request.
        const OrderDeliveryPart& acted = copy.delivery;
        const OrderDeliveryPart& live = verdict.checkedOn;
        const bool same = (acted.dlvy_id == live.dlvy_id || acted.dlvy_id < 0) &&
                          acted.agc_code == live.agc_code && acted.dlvy_code == live.dlvy_code;
        const bool held = !live.dlvy_status.empty() && live.dlvy_status != "0";
        if (!same || !held || Ended(live.dlvy_status)) verdict.goes = false;
    }
    return verdict;
}

bool TakeIntoOpenOrder(OpenDelivery* into, const OrderRecord& answered) {
    return TakeInto(into, answered, "the agency answered");
}

bool WriteDownInOpenOrder(OpenDelivery* into, const OrderRecord& pending) {
    return TakeInto(into, pending, "a request was to be written down for");
}

}  // namespace dispatch

/*
 * Holds one finished-order hook and the owner that installed it, both set, cleared and called only
 * under g_csOrderMap, so a removal cannot overlap a call already running.
 */
#include "platform/finished_order_hook.h"

#include <mutex>

#include "platform/shared_state.h"

namespace {

// Both guarded by g_csOrderMap.
const void* g_finishedOrderOwner = nullptr;
FinishedOrderHook g_finishedOrderHook;

}  // namespace

void SetFinishedOrderHook(const void* owner, FinishedOrderHook hook) {
    std::lock_guard lock(g_csOrderMap);
    g_finishedOrderOwner = owner;
    g_finishedOrderHook = std::move(hook);
}

void RemoveFinishedOrderHook(const void* owner) {
    std::lock_guard lock(g_csOrderMap);
    // An owner whose hook was already replaced by a later install removes nothing.
    if (g_finishedOrderOwner != owner) return;
    g_finishedOrderOwner = nullptr;
    g_finishedOrderHook = nullptr;
}

void HandOverFinishedOrder(const OrderRecord& order) {
    std::lock_guard lock(g_csOrderMap);
    if (g_finishedOrderHook) g_finishedOrderHook(order);
}

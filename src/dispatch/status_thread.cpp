#include "dispatch/status_thread.h"

#include <chrono>
#include <string>
#include <system_error>

#include "core/clock.h"
#include "core/http.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/tagged_text.h"
#include "db/delivery_dao.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/store_mapping.h"
#include "platform/shared_state.h"

namespace {

constexpr std::chrono::milliseconds kStep{500};

bool IsOpenDelivery(const OrderDeliveryPart& d) {
    return !d.agc_code.empty() && !d.dlvy_code.empty() &&
           d.dlvy_status.find_first_of("045") == std::string::npos;
}

// Step 1 of the pass; session receives a copy of the signed-in account, which is copied
// under this lock everywhere.
void PollOpenDeliveries(const std::stop_token& stop, CZentoba& session) {
    std::lock_guard lock(g_csOrderMap);
    if (g_pZentoba) session = *g_pZentoba;
    if (!g_pOrderMap) return;
    for (auto& [orderId, order] : *g_pOrderMap) {
        // An exchange cut short by the stop would read as the agency's failure.
        if (stop.stop_requested()) return;
        if (!order || !IsOpenDelivery(order->delivery)) continue;
        std::string request, reply;
        AppendTag(request, "AGENCY_CODE", order->delivery.agc_code);
        AppendTag(request, "DLVY_CODE", order->delivery.dlvy_code);
        DeliveryStatusSearch(*order, reply, request);
    }
}

void RunPass(const std::stop_token& stop) {
    CZentoba session;
    PollOpenDeliveries(stop, session);
    if (stop.stop_requested()) return;

    std::lock_guard links(g_csDeliveryList);
    if (g_pDeliveryList) DlvyStoreMappingSearch(session, *g_pDeliveryList);
    if (stop.stop_requested()) return;
    // Links confirmed just now are usable for deliveries from this pass on.
    std::lock_guard agencies(g_csAgencyMap);
    if (!g_pAgencyMap) return;
    g_pAgencyMap->clear();
    std::string err;
    SelectCompDlvyDao(session, *g_pAgencyMap, &err);
}

}  // namespace

DeliveryStatusThread::~DeliveryStatusThread() {
    std::lock_guard lock(m_mutex);
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
}

int DeliveryStatusThread::StatusThreadStart() {
    std::lock_guard lock(m_mutex);
    if (thread.joinable()) return 0;
    // Running before the worker's first look at its state.
    state.store(1);
    try {
        thread = std::jthread([this](std::stop_token stop) { StatusThreadProc(stop); });
    } catch (const std::system_error&) {
        state.store(0);
        ShowMessage("Error");
        return -1;
    }
    return 0;
}

int DeliveryStatusThread::StatusThreadStop() {
    std::lock_guard lock(m_mutex);
    if (!thread.joinable()) {
        LogPrint('e', "Dlvy StatusThread is not started");
        return -1;
    }
    LogPrint('d', "Delivery StatusThreadStop start");
    thread.request_stop();
    thread.join();
    thread = std::jthread();
    state.store(0);
    LogPrint('d', "Delivery StatusThreadStop end");
    return 0;
}

void DeliveryStatusThread::StatusThreadProc(std::stop_token stop) {
    // A stop aborts the exchange in flight instead of waiting out its time-outs.
    HttpAbortScope abortOnStop(stop);
    while (!stop.stop_requested()) {
        const auto now = static_cast<std::uint32_t>(GetClock().TickMs());
        m_elapsed += static_cast<std::uint32_t>(now - m_lastTick);
        m_lastTick = now;
        // The tick was read before the pass, so a long pass counts towards the next period;
        // what exceeds the period is dropped.
        if (m_elapsed > kPollPeriodMs) {
            RunPass(stop);
            m_elapsed = 0;
        }
        if (!GetClock().SleepFor(kStep, stop)) break;
    }
}

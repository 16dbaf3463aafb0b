#include "platform/order_thread.h"

#include <chrono>
#include <cstdint>
#include <system_error>

#include "core/clock.h"
#include "core/http.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/prompter.h"
#include "db/auth_dao.h"
#include "db/order_dao.h"
#include "os/process.h"
#include "platform/shared_state.h"

namespace {

constexpr std::uint64_t kNewOrderPeriodMs = 25000;
constexpr std::uint64_t kStatusPeriodMs = 60000;
constexpr std::chrono::milliseconds kStep{1000};

int FetchNewOrders() {
    if (!g_pZentoba) return -1;
    int result = g_pZentoba->GetZentobaOrders();
    if (result != 0) return result;
    // Stored also when this fetch added nothing: orders of earlier fetches may still wait.
    std::lock_guard lock(g_csOrderMap);
    std::string err;
    if (g_pOrderMap && COrderDao::InsertOrders(*g_pZentoba, *g_pOrderMap, nullptr, &err) == 0)
        PostToMainWindow(WM_ORDER_REDRAW);
    return result;
}

void RunStatusPass() {
    {
        std::lock_guard lock(g_csOrderMap);
        if (!g_pOrderMap || g_pOrderMap->empty()) return;
    }
    if (!g_pZentoba || g_pZentoba->GetZentobaOrdersStatus() != 0) return;

    bool anyNew = false;
    {
        std::lock_guard lock(g_csOrderMap);
        if (!g_pOrderMap) return;
        std::string err;
        COrderDao::UpdateOrders(*g_pZentoba, *g_pOrderMap, nullptr, &err);
        for (auto it = g_pOrderMap->begin(); it != g_pOrderMap->end();) {
            const std::string& status = it->second ? it->second->order_status : std::string();
            if (status == "O") anyNew = true;
            if (status == "E" || status == "C")
                it = g_pOrderMap->erase(it);
            else
                ++it;
        }
    }
    if (!anyNew) PostToMainWindow(WM_ALARM_STOP);
    PostToMainWindow(WM_ORDER_REDRAW);
    // A reply, a log line and an exchange per open order: freed now, given back.
    ReleaseFreeMemory();
}

}  // namespace

OrderThread::~OrderThread() {
    if (thread.joinable()) OrderThreadStop();
}

int OrderThread::OrderThreadProc(std::stop_token stop) {
    // A stop aborts the exchange in flight instead of waiting out its time-outs.
    HttpAbortScope abortOnStop(stop);
    int result = 0;
    std::uint64_t lastTick = GetClock().TickMs();
    std::uint64_t newOrderElapsed = 0;
    std::uint64_t statusElapsed = 0;
    bool firstPass = true;
    while (!stop.stop_requested()) {
        std::uint64_t now = GetClock().TickMs();
        newOrderElapsed += now - lastTick;
        statusElapsed += now - lastTick;
        lastTick = now;

        if (firstPass || newOrderElapsed > kNewOrderPeriodMs) {
            result = FetchNewOrders();
            newOrderElapsed = 0;
        }
        if (stop.stop_requested()) break;
        if (firstPass || statusElapsed > kStatusPeriodMs) {
            RunStatusPass();
            statusElapsed = 0;
        }
        firstPass = false;
        if (!GetClock().SleepFor(kStep, stop)) break;
    }
    return result;
}

int OrderThread::OrderThreadStart() {
    if (!thread.joinable()) {
        try {
            thread = std::jthread(OrderThreadProc);
        } catch (const std::system_error&) {
            ShowMessage("Error");
            return -1;
        }
    }
    state = 1;
    return 0;
}

int OrderThread::OrderThreadStop() {
    if (!thread.joinable()) {
        LogPrint('e', "Order OrderThread is not started");
        return -1;
    }
    LogPrint('d', "Order OrderThreadStop start");
    thread.request_stop();
    thread.join();
    thread = std::jthread();
    state = 0;
    LogPrint('d', "Order OrderThreadStop end");
    return 0;
}

void InitZentobaClient(CZentoba& session) {
    g_pZentoba = &session;
    std::string err;
    SelectAuthDao(session, &err);
}

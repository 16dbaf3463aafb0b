#include "platform/order_thread.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "core/clock.h"
#include "core/http.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/prompter.h"
#include "db/auth_dao.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "os/process.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"

namespace {

constexpr std::uint64_t kNewOrderPeriodMs = 25000;
constexpr std::uint64_t kStatusPeriodMs = 60000;
constexpr std::chrono::milliseconds kStep{1000};
// Failed polls in a row before staff are told: one may be a passing hiccup.
constexpr int kFailedPollsShown = 2;

// What the window has been told of the polls and the writes, for one run of the worker.
struct Watch {
    int failedPolls = 0;
    bool pollFailureShown = false;
    std::string lastReceived;  // "HH:MM"
};

void NotePoll(Watch& watch, int result) {
    if (result == 0) {
        const LocalTime now = GetClock().Now();
        char hhmm[8];
        std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", now.hour % 100, now.minute % 100);
        watch.lastReceived = hhmm;
        watch.failedPolls = 0;
        if (watch.pollFailureShown) {
            watch.pollFailureShown = false;
            LogPrint('i', "[OrderThread] new orders are received again");
            PostToMainWindow(WM_ORDER_POLL_STATE, OrderPollState{false, watch.lastReceived});
        }
        return;
    }
    // The exchange's own lines (the platform client's) name the cause of each failure.
    if (++watch.failedPolls == kFailedPollsShown) {
        watch.pollFailureShown = true;
        LogPrint('e',
                 "[OrderThread] %d new-order polls in a row failed (last result %d); "
                 "staff are told no orders arrive",
                 watch.failedPolls, result);
        PostToMainWindow(WM_ORDER_POLL_STATE, OrderPollState{true, watch.lastReceived});
    }
}

// The account the passes write with, copied as every worker copies it.
CZentoba SessionCopy() {
    std::lock_guard lock(g_csOrderMap);
    return g_pZentoba ? *g_pZentoba : CZentoba();
}

// Inserts what waits for its insert, then writes what waits for its update: a change that
// could not be written is tried again at every poll, not only at the next status pass, so the
// first pass that goes through after a failure stores everything and ends the notice.
OrderWriteOutcome StorePendingOrders() {
    const CZentoba session = SessionCopy();
    const OrderWriteOutcome stored = InsertPendingOrders(session);
    NoteOrderWrite("OrderThread", "InsertOrders", stored);
    NoteOrderWrite("OrderThread", "UpdateOrders", UpdatePendingOrders(session));
    return stored;
}

int FetchNewOrders(Watch& watch) {
    if (!g_pZentoba) return -1;
    int result = g_pZentoba->GetZentobaOrders();
    NotePoll(watch, result);
    if (result != 0) return result;
    // Stored also when this fetch added nothing: orders of earlier fetches may still wait. The
    // lists are redrawn whatever the database took: an order it refused is open all the same.
    StorePendingOrders();
    PostToMainWindow(WM_ORDER_REDRAW);
    return result;
}

void RunStatusPass() {
    {
        std::lock_guard lock(g_csOrderMap);
        if (!g_pOrderMap || g_pOrderMap->empty()) return;
    }
    if (!g_pZentoba || g_pZentoba->GetZentobaOrdersStatus() != 0) return;

    // Written without the open orders' lock: the window never waits for a locked database.
    NoteOrderWrite("OrderThread", "UpdateOrders", UpdatePendingOrders(SessionCopy()));
    bool anyNew = false;
    {
        std::lock_guard lock(g_csOrderMap);
        if (!g_pOrderMap) return;
        for (auto it = g_pOrderMap->begin(); it != g_pOrderMap->end();) {
            const OrderRecord* record = it->second.get();
            const std::string status = record ? record->order_status.str() : std::string();
            if (status == "O") anyNew = true;
            // A finished order leaves once the database has it as it is now, its delivery's
            // last state among it; the map keeps that delivery (OrderMap::LeftDelivery), which
            // the delivery status thread goes on asking about and a screen's 배달취소 is checked
            // against.
            const bool unwritten =
                record && (record->db_insert_pending != 0 || record->db_update_pending != 0 ||
                           record->delivery_pending != 0);
            if ((status == "E" || status == "C") && !unwritten) {
                g_pOrderMap->NoteLeft(*record);
                it = g_pOrderMap->erase(it);
            } else {
                ++it;
            }
        }
    }
    // The redraw posted right after rebuilds the in-progress list for both: one rebuild of the
    // whole list a pass, not two back to back.
    if (!anyNew && g_hMainWnd) g_hMainWnd->Post(WM_ALARM_STOP, kAlarmStopRedrawFollows);
    PostToMainWindow(WM_ORDER_REDRAW);
    // A reply, a log line and an exchange per open order, and the order pages the pass and the
    // start-up's read left in SQLite's cache: freed now, given back.
    COrderDao::ReleaseCache();
    ReleaseFreeMemory();
}

}  // namespace

OrderThread::~OrderThread() {
    if (thread.joinable()) OrderThreadStop();
}

int OrderThread::OrderThreadProc(std::stop_token stop, std::atomic<bool>* firstStatusPassEnded) {
    // A stop aborts the exchange in flight instead of waiting out its time-outs.
    HttpAbortScope abortOnStop(stop);
    int result = 0;
    std::uint64_t lastTick = GetClock().TickMs();
    std::uint64_t newOrderElapsed = 0;
    std::uint64_t statusElapsed = 0;
    bool firstPass = true;
    Watch watch;
    // The orders the order journal brought in at start-up go into QV.mdb before the first fetch.
    if (StorePendingOrders().changed != 0) PostToMainWindow(WM_ORDER_REDRAW);
    while (!stop.stop_requested()) {
        std::uint64_t now = GetClock().TickMs();
        newOrderElapsed += now - lastTick;
        statusElapsed += now - lastTick;
        lastTick = now;

        if (firstPass || newOrderElapsed > kNewOrderPeriodMs) {
            result = FetchNewOrders(watch);
            newOrderElapsed = 0;
        }
        if (stop.stop_requested()) break;
        if (firstPass || statusElapsed > kStatusPeriodMs) {
            RunStatusPass();
            statusElapsed = 0;
            if (firstPass) firstStatusPassEnded->store(true);
        }
        firstPass = false;
        if (!GetClock().SleepFor(kStep, stop)) break;
    }
    return result;
}

int OrderThread::OrderThreadStart() {
    if (!thread.joinable()) {
        // The store's notice is the window's run's (reset where the run begins): the writer beside
        // the window may have told a failure still standing before this start.
        m_firstStatusPassEnded.store(false);
        try {
            thread = std::jthread(OrderThreadProc, &m_firstStatusPassEnded);
        } catch (const std::system_error&) {
            m_firstStatusPassEnded.store(true);  // none will come: nothing waits for it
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
    // The window read the account at its start; a read that fails now changes none of it.
    if (int rc = SelectAuthDao(session, &err); rc != DaoOk)
        LogPrint('e',
                 "[InitZentobaClient] account.mdb not read again ([%d] %s): the account the "
                 "start read stays",
                 rc, err.c_str());
}

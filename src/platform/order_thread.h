#pragma once
#include <atomic>
#include <stop_token>
#include <string>
#include <thread>

#include "core/session_records.h"

// WM_ORDER_POLL_STATE: failing when two new-order polls in a row have failed (posted once),
// not failing at the first poll that succeeds after that. lastReceived is "HH:MM" of the last
// poll of this run that succeeded, empty when none has.
struct OrderPollState {
    bool failing = false;
    std::string lastReceived;
};

// What keeps the orders from being stored, as staff can act on it.
enum class OrderStoreCause {
    Other,          // the database refused for another reason
    HeldFile,       // another program holds the order database (`file`)
    DiskFull,       // the disk is full (the database or the order journal)
    FolderRefuses,  // the folder refuses the order journal (`file`)
    JournalBound,   // the orders to keep take more than the order journal's bound (`file`)
};

// WM_ORDER_STORE_STATE: failing at the first failed write of a run of them, and again at the
// first failure of a kind not told yet in that run, with the database's or the system's text in
// cause, the kind and its file; not failing at the first write that succeeds after that.
struct OrderStoreState {
    bool failing = false;
    std::string cause;
    OrderStoreCause kind = OrderStoreCause::Other;
    std::string file;
};

// The order polling worker of the main window: new orders every 25 s, the status of the open
// platform orders every 60 s, both at once on its first pass. After each step it posts
// WM_ORDER_REDRAW to the main window, and after a status pass that leaves no new ("O") order
// WM_ALARM_STOP before it (wParam kAlarmStopRedrawFollows: the redraw refills the list).
//
// Before its first fetch it inserts the orders the order journal brought in at start-up
// (platform/order_store.h). A failed write of the open orders (the insert of fetched orders, the
// update of changed ones: written without the open orders' lock, one pass at a time with the
// writer beside the window) is logged as an ERROR with the database's text and the order, and
// retried at the next poll, every 25 s: the record keeps its pending flag, and a finished order
// stays in the map until it is written. The window hears of polls
// and writes only as WM_ORDER_POLL_STATE and WM_ORDER_STORE_STATE (the latter shared with the
// writer beside the window); the worker never waits for it.
//
// It sleeps through the clock in use (core/clock.h) in 1 s steps, so periods follow the
// clock, and it stops cooperatively: a stop ends its sleep at once and aborts an exchange in
// flight, so OrderThreadStop returns within one exchange. The caller must not hold a lock the
// worker takes (g_csOrderMap, g_csAppList, the database locks) while it stops it.
class OrderThread {
  public:
    OrderThread() = default;
    ~OrderThread();
    OrderThread(const OrderThread&) = delete;
    OrderThread& operator=(const OrderThread&) = delete;

    // 0; -1 after the message box "Error" when the thread could not be created. A second
    // start while running changes nothing.
    int OrderThreadStart();
    // 0 once the worker has ended; -1 with the ERROR line "Order OrderThread is not started"
    // when none runs.
    int OrderThreadStop();

    int State() const { return state; }
    // True once the first status pass of this start has ended, whatever it found (or when the
    // thread could not be made): the orders it finished are in the order database by then, and
    // the report run the main window asks for after it reports them.
    bool FirstStatusPassEnded() const { return m_firstStatusPassEnded.load(); }

  private:
    static int OrderThreadProc(std::stop_token stop, std::atomic<bool>* firstStatusPassEnded);

    int state = 0;  // 0 none, 1 running
    std::atomic<bool> m_firstStatusPassEnded{false};
    std::jthread thread;
};

// Makes the account the platform client (g_pZentoba) and fills it again from the account
// database; a read that fails is logged and leaves the account as the start read it.
void InitZentobaClient(CZentoba& session);

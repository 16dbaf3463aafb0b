#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "core/message_target.h"
#include "core/session_records.h"

// The report of finished orders to the maker's platform server: at start-up and every 12
// hours every completed ("E") or cancelled ("C") order of the report window is sent as one
// ZENTOBA_ORDER_MOD envelope and, once the server has confirmed it, marked with set_data so
// that it is not sent again. The window starts at the date-time kept in the program folder's
// file "info" and ends at the moment of the run. The sending itself is
// CZentoba::SetVorlanOrderChange.

// One run: selects the orders, reports them with the account's CERT_KEY, marks the confirmed
// ones and moves the window start to the time of the run; a run that selects nothing sends
// nothing and leaves "info" as it was. Always 0.
//
// A stop ends the run between two orders and aborts the exchange in flight: the orders
// confirmed so far are marked, the window start stays (the next run takes up the rest). A
// new CERT_KEY from the server is the account's for the run's later orders, is saved in the
// account database and goes to onNewCertKey.
int SettledOrderSync(CZentoba& session, std::stop_token stop = {},
                     std::function<void(const std::string& certKey)> onNewCertKey = {});

// The main window's report of completed orders (WM_SETTLED_ORDER_SYNC), off its thread:
// each request starts a run on a worker with a copy of the signed-in account, one run at a
// time. A request while a run is going is taken into that run, never run beside it: two
// runs would select the same unreported orders and report each twice. A CERT_KEY renewed by
// the server reaches the main window as WM_CERT_KEY_RENEWED, which gives it to the window's
// account. Stop ends a run between two orders and waits for it.
class SettledOrderReporter {
  public:
    SettledOrderReporter() = default;
    ~SettledOrderReporter();
    SettledOrderReporter(const SettledOrderReporter&) = delete;
    SettledOrderReporter& operator=(const SettledOrderReporter&) = delete;

    // Set before the first request.
    void SetTarget(MessageTarget* target) { m_target = target; }
    void Request(const CZentoba& session);
    void Stop();

    bool Running() const { return m_running.load(); }
    // Runs that have ended.
    int Runs() const { return m_runs.load(); }

  private:
    std::mutex m_mutex;  // requests and the stop
    std::jthread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_runs{0};
    MessageTarget* m_target = nullptr;
};

// The window start: the content of "info" (UTF-16LE "yyyy-mm-dd hh:mm:ss", 38 bytes) and 1,
// or, when the file is missing (it is then created empty), empty or shorter than 38 bytes,
// midnight of the first day of the previous month and 0. A file that cannot be read (no regular
// file, past kSyncStartFileBound, refused: os/folder_file.h) is never waited for, and one with
// a second name (a hard link) is not taken: logged, the same default and -1.
int ReadSyncStart(std::string& start);
// Writes the window start into "info" from its first byte; always 1. A file there with a second
// name is never written: it is moved aside ("info.linked-<time>"), told once, and made anew.
int WriteSyncStart(const std::string& start);

// The default window start for a local date: "yyyy-mm-01 00:00:00" of the previous month.
std::string DefaultSyncStart(int year, int month);

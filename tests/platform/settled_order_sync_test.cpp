/*
 * Exercises SettledOrderSync, which reads the report window's start from the info file, selects
 * the settled orders of the order database published through g_pOrderDb, reports each one through
 * a CZentoba session, sets set_data on those the server confirms, and then writes the clock's time
 * as the next start. SettledOrderReporter runs the same sync on a thread of its own. It folds a
 * request made during a run into that run, can be stopped mid-run, and posts a renewed cert key to
 * its target window instead of changing the caller's session. MarkDeliveryExCancel is checked
 * against the same database. The fixture must publish the database before any sync runs and clears
 * the pointer when it is torn down.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/message_target.h"
#include "core/messages.h"
#include "db/dao.h"
#include "db/database.h"
#include "platform/delivery_report.h"
#include "platform/settled_order_report.h"
#include "server_fixture.h"

namespace {

// A user's order database from the built template, published as the order connection.
class OrderSync : public ServerFixture {
  protected:
    // Each test works on its own copy of the template database. The cert key "CERT" is what the
    // default fake reply echoes, so orders confirm unless a handler says otherwise.
    OrderSync() {
        std::filesystem::copy_file(folder.File("data/QV.mdb"), folder.File("QV.mdb"));
        EXPECT_EQ(orderDb.Open(folder.File("QV.mdb")), 0);
        g_pOrderDb = &orderDb;
        session.cert_key = "CERT";
    }
    // The global is cleared so that no code keeps reaching orderDb after it is destroyed.
    ~OrderSync() override { g_pOrderDb = nullptr; }

    // Inserts an order plus one delivery row at price 15000 and returns the new order_id. A
    // finished order gets a completion time and a cancelled one a cancel time; any other status
    // gets neither. The id is read back as max(order_id), which only holds while this test is the
    // only writer.
    int AddOrder(const std::string& appOrderId, const std::string& status,
                 const std::string& orderDateTime) {
        orderDb.Execute(
            "insert into s_order (app_nm, app_order_id, order_status, order_datetime, "
            "order_cplt_datetime, order_cancel_datetime) values ('Zentoba', ?, ?, ?, ?, ?)",
            {appOrderId, status, orderDateTime, status == "E" ? "2026-12-12 09:00:00" : "",
             status == "C" ? "2026-12-12 09:00:00" : ""});
        int id = 0;
        orderDb.Query("select max(order_id) from s_order", {},
                      [&](const Row& r) { id = TextToInt(r.At(0)); });
        orderDb.Execute(
            "insert into s_delivery (order_id, order_total_price, dlvy_status, agc_link_code, "
            "dlvy_code) values (?, '15000', '2', 'L-1', ?)",
            {id, "D-" + appOrderId});
        return id;
    }
    // Returns -1 when no order has that app order id.
    int SetData(const std::string& appOrderId) {
        int value = -1;
        orderDb.Query("select set_data from s_order where app_order_id = ?", {appOrderId},
                      [&](const Row& r) { value = r.Int("set_data"); });
        return value;
    }
    // Lists the sent envelopes as "ORDER_NO:ORDER_STATE" in the order the fake recorded them.
    std::vector<std::string> SentOrders() const {
        std::vector<std::string> numbers;
        for (const auto& e : platform.Envelopes("ZENTOBA_ORDER_MOD"))
            numbers.push_back(e.Member("ORDER_NO") + ":" + e.Member("ORDER_STATE"));
        return numbers;
    }
    std::string Info() const { return TempProgramFolder::ReadFile(folder.File("info")); }
    // Builds the byte layout WriteSyncStart uses: each ASCII byte followed by a zero byte.
    static std::string Utf16(const std::string& ascii) {
        std::string bytes;
        for (char c : ascii) {
            bytes += c;
            bytes += '\0';
        }
        return bytes;
    }

    Database orderDb;
    CZentoba session;
};

// The first run uses the default start. Both finished orders are sent, including the one dated
// before the start, while the cancelled order dated after the start is held back. The unfinished
// order is never sent.
TEST_F(OrderSync, RunsReportTheWindowAndMoveItsStart) {
    AddOrder("NOV-E", "E", "2026-11-15 12:00:00");  // in the first window
    AddOrder("OCT-E", "E", "2026-10-20 12:00:00");  // before it, never reported
    AddOrder("DEC-C", "C", "2026-12-01 12:00:00");  // cancelled inside the window
    AddOrder("OCT-M", "M", "2026-10-01 12:00:00");  // never finished

    EXPECT_EQ(SettledOrderSync(session), 0);
    EXPECT_EQ(SentOrders(), (std::vector<std::string>{"NOV-E:E", "OCT-E:E"}));
    // The price comes from the order's s_delivery row, not from s_order.
    EXPECT_EQ(platform.Envelopes()[0].Member("ORDER_PRICE"), "15000");
    EXPECT_EQ(SetData("NOV-E"), 1);
    EXPECT_EQ(SetData("OCT-E"), 1);
    EXPECT_EQ(SetData("DEC-C"), 0);
    EXPECT_EQ(SetData("OCT-M"), 0);
    // The new start is the clock's time: 19 characters, so 38 bytes.
    EXPECT_EQ(Info(), Utf16("2026-12-12 10:30:00"));
    EXPECT_EQ(Info().size(), 38u);

    // Twelve hours later the cancelled order lies before the window start and goes out; the
    // unfinished one is selected again and skipped.
    clock.Advance(std::chrono::hours(12));
    // The fake's record is cleared, so SentOrders shows only the second run.
    platform.Peer().ClearRequests();
    EXPECT_EQ(SettledOrderSync(session), 0);
    EXPECT_EQ(SentOrders(), (std::vector<std::string>{"DEC-C:C"}));
    EXPECT_EQ(SetData("DEC-C"), 1);
    EXPECT_EQ(SetData("OCT-M"), 0);
    EXPECT_EQ(Info(), Utf16("2026-12-12 22:30:00"));
}

// A hard link planted at "info" to a file of the owner's outside the program folder, whose text
// reads as a later window start: the window starts at the default (the cancelled order inside
// it stays for a later run), the outside file keeps its bytes and its mode, and the link is
// moved aside by its name, told once, the start written into a new file. Earlier versions took
// the outside file's text as the start and wrote the next one over it.
TEST_F(OrderSync, AHardLinkAtInfoIsNeitherReadNorWrittenThrough) {
    AddOrder("NOV-E", "E", "2026-11-15 12:00:00");
    AddOrder("DEC-C", "C", "2026-12-01 12:00:00");  // before the linked file's start
    // The outside file lies beside the program folder rather than inside it, and gets mode 0640.
    const std::string outside = folder.Path() + "-outside";
    TempProgramFolder::WriteFile(outside, Utf16("2026-12-05 00:00:00"));
    std::filesystem::permissions(outside, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_write |
                                              std::filesystem::perms::group_read);
    // The hard link gives "info" a second name, the outside file.
    std::filesystem::create_hard_link(outside, folder.File("info"));

    EXPECT_EQ(SettledOrderSync(session), 0);
    EXPECT_EQ(SentOrders(), (std::vector<std::string>{"NOV-E:E"}));
    EXPECT_EQ(TempProgramFolder::ReadFile(outside), Utf16("2026-12-05 00:00:00"));
    struct stat st {};
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    // The outside file keeps both its bytes and its mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Info(), Utf16("2026-12-12 10:30:00"));
    // After the run "info" is a file with a single name again, and the old name has been moved
    // aside.
    EXPECT_EQ(std::filesystem::hard_link_count(folder.File("info")), 1u);
    // The aside name carries the clock's date and time.
    const std::string aside = folder.File("info.linked-20261212-103000");
    EXPECT_TRUE(std::filesystem::equivalent(aside, outside));
    EXPECT_NE(Log().find("[ReadSyncStart] " + folder.File("info") +
                         " cannot be read (a file with 2 names (a hard link)): the report "
                         "window starts at 2026-11-01 00:00:00"),
              std::string::npos)
        << Log();

    // The next run reads the start it wrote; nothing more is moved or told.
    clock.Advance(std::chrono::hours(12));
    platform.Peer().ClearRequests();
    EXPECT_EQ(SettledOrderSync(session), 0);
    EXPECT_EQ(SentOrders(), (std::vector<std::string>{"DEC-C:C"}));
    EXPECT_EQ(Info(), Utf16("2026-12-12 22:30:00"));
    // This line is logged once across both runs, and no ReadSyncStart line follows it, so the
    // second run read its start without complaint.
    const std::string told = "[WriteSyncStart] " + folder.File("info") +
                             " had a second name (a hard link): moved aside as " + aside +
                             ", the file it shares left as it was; written anew";
    const std::string log = Log();
    ASSERT_NE(log.find(told), std::string::npos) << log;
    EXPECT_EQ(log.find(told, log.find(told) + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("[ReadSyncStart]", log.find(told)), std::string::npos) << log;
    EXPECT_EQ(TempProgramFolder::ReadFile(outside), Utf16("2026-12-05 00:00:00"));
    std::filesystem::remove(outside);
}

// A second delivery row for the same order, with its own price, would join to two rows. The order
// is still sent only once.
TEST_F(OrderSync, AnOrderWhoseRiderWasAskedForAgainIsReportedOnce) {
    const int id = AddOrder("NOV-E", "E", "2026-11-15 12:00:00");
    orderDb.Execute(
        "insert into s_delivery (order_id, order_total_price, dlvy_status, agc_link_code, "
        "dlvy_code) values (?, '16500', '4', 'L-2', 'D-AGAIN')",
        {id});
    AddOrder("OCT-E", "E", "2026-10-20 12:00:00");

    EXPECT_EQ(SettledOrderSync(session), 0);
    EXPECT_EQ(SentOrders(), (std::vector<std::string>{"NOV-E:E", "OCT-E:E"}));
    EXPECT_EQ(platform.Envelopes()[0].Member("ORDER_PRICE"), "16500");  // the newer row's
    EXPECT_EQ(SetData("NOV-E"), 1);
}

// With no orders, nothing is sent and the file created on the first read stays empty.
TEST_F(OrderSync, RunWithoutOrdersSendsNothingAndKeepsTheFile) {
    EXPECT_EQ(SettledOrderSync(session), 0);
    EXPECT_TRUE(platform.Envelopes().empty());
    EXPECT_EQ(Info(), "");  // created empty on the first run

    WriteSyncStart("2026-12-01 08:00:00");
    AddOrder("OLD-E", "E", "2026-11-20 12:00:00");
    // Every order is already reported, so the run sends nothing and the window start in the file
    // stays as it was.
    orderDb.Execute("update s_order set set_data = 1");
    const std::string before = Info();
    EXPECT_EQ(SettledOrderSync(session), 0);
    EXPECT_TRUE(platform.Envelopes().empty());
    EXPECT_EQ(Info(), before);
}

// The first run's reply echoes a different state, so the order stays unreported. Restoring the
// default handler lets the next run select it again and confirm it, making two envelopes for it in
// all.
TEST_F(OrderSync, FailedReportIsTakenUpByTheNextRun) {
    AddOrder("NOV-E", "E", "2026-11-15 12:00:00");
    platform.OnService("ZENTOBA_ORDER_MOD", [](const auto& e) {
        Json::Value body(Json::objectValue);
        body["CERT_KEY"] = "CERT";
        body["ORDER_NO"] = e.Member("ORDER_NO");
        body["ORDER_STATE"] = "C";
        return FakePlatformServer::Reply(e, "0000", "SUCCESS", body);
    });
    SettledOrderSync(session);
    EXPECT_EQ(SetData("NOV-E"), 0);
    EXPECT_NE(Log().find("SetVorlanOrderChange fail.[DIFF_ORDER_STATE]"), std::string::npos);

    platform.OnService("ZENTOBA_ORDER_MOD", nullptr);
    clock.Advance(std::chrono::hours(12));
    SettledOrderSync(session);
    EXPECT_EQ(SetData("NOV-E"), 1);
    EXPECT_EQ(platform.Envelopes("ZENTOBA_ORDER_MOD").size(), 2u);
}

// The main window as the reporter sees it: what it posts, kept.
class PostedMessages : public MessageTarget {
  public:
    // The reporter posts from its own thread, so every access to the record goes through the
    // mutex. Send records the message the same way and always returns 0.
    void Post(unsigned message, std::uintptr_t, std::intptr_t, std::any payload) override {
        std::lock_guard lock(m_mutex);
        m_posted.emplace_back(message, std::move(payload));
    }
    std::intptr_t Send(unsigned message, std::uintptr_t w, std::intptr_t l,
                       std::any payload) override {
        Post(message, w, l, std::move(payload));
        return 0;
    }
    // Returns a copy taken under the lock, so the caller can read it while posts go on.
    std::vector<std::pair<unsigned, std::any>> Posted() const {
        std::lock_guard lock(m_mutex);
        return m_posted;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<unsigned, std::any>> m_posted;
};

// Holds the server's answers until the test lets them through.
class Gate {
  public:
    // Counts the waiting caller and wakes WaitForWaiting, then blocks until Open or for at most 10
    // s. After a timeout the caller goes on as if the gate were open.
    void Wait() {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }
    // Returns false if fewer than count callers have reached Wait within 10 s.
    bool WaitForWaiting(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_waiting >= count; });
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

// Polls up to 1000 times at 10 ms, about 10 s in all. The last check's result is what it returns.
bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// A success reply echoing the envelope's order number and state with the given cert key, which is
// what confirms an order.
FakeReply Confirmed(const FakePlatformServer::Envelope& e, const std::string& certKey) {
    Json::Value body(Json::objectValue);
    body["CERT_KEY"] = certKey;
    body["ORDER_NO"] = e.Member("ORDER_NO");
    body["ORDER_STATE"] = e.Member("ORDER_STATE");
    return FakePlatformServer::Reply(e, "0000", "SUCCESS", body);
}

// The first Request returns while the fake holds the first reply at the gate. A second Request
// made during that run adds no run of its own: one run in all, each order sent once.
TEST_F(OrderSync, TheReporterRunsOffTheCallersThreadAndARequestDuringARunIsTakenIntoIt) {
    AddOrder("NOV-E", "E", "2026-11-15 12:00:00");
    AddOrder("OCT-E", "E", "2026-10-20 12:00:00");
    Gate gate;
    platform.OnService("ZENTOBA_ORDER_MOD", [&](const auto& e) {
        gate.Wait();
        return Confirmed(e, "CERT");
    });
    SettledOrderReporter reporter;
    reporter.Request(session);  // returns while the server holds the first answer
    // Waiting here makes sure the run is already in progress when the second request arrives.
    ASSERT_TRUE(gate.WaitForWaiting(1));
    EXPECT_TRUE(reporter.Running());
    // The periodic check's request during the start-up's run.
    reporter.Request(session);
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return !reporter.Running(); }));
    EXPECT_EQ(reporter.Runs(), 1);
    EXPECT_EQ(SentOrders(), (std::vector<std::string>{"NOV-E:E", "OCT-E:E"})) << "each order once";
    EXPECT_EQ(SetData("NOV-E"), 1);
    EXPECT_EQ(SetData("OCT-E"), 1);
    EXPECT_EQ(Info(), Utf16("2026-12-12 10:30:00"));

    // A request after the run is a run of its own.
    platform.Peer().ClearRequests();
    clock.Advance(std::chrono::hours(12));
    reporter.Request(session);
    // Both orders are marked by now, so this new run sends nothing.
    ASSERT_TRUE(Eventually([&] { return reporter.Runs() == 2; }));
    EXPECT_TRUE(SentOrders().empty());
}

// The second order's reply hangs, and Stop returns anyway. The order confirmed before the stop
// stays marked, the other is not, and the info file stays empty as it was created.
TEST_F(OrderSync, AStoppedRunMarksWhatWasConfirmedAndLeavesTheWindowStart) {
    AddOrder("OCT-E", "E", "2026-10-20 12:00:00");
    AddOrder("NOV-E", "E", "2026-11-15 12:00:00");
    std::atomic<int> asked{0};
    platform.OnService("ZENTOBA_ORDER_MOD", [&](const auto& e) {
        // The second order's answer never comes: the close must not wait it out.
        if (++asked == 2) return FakeReply::Hang();
        return Confirmed(e, "CERT");
    });
    SettledOrderReporter reporter;
    reporter.Request(session);
    ASSERT_TRUE(Eventually([&] { return asked.load() == 2; }));
    reporter.Stop();
    EXPECT_FALSE(reporter.Running());
    EXPECT_EQ(SetData("OCT-E"), 1) << "confirmed before the stop";
    EXPECT_EQ(SetData("NOV-E"), 0);
    EXPECT_EQ(Info(), "") << "the window start moves only after a whole run";

    // The next run takes up what the stopped one did not reach.
    platform.OnService("ZENTOBA_ORDER_MOD", nullptr);
    reporter.Request(session);
    ASSERT_TRUE(Eventually([&] { return reporter.Runs() == 2; }));
    EXPECT_EQ(SetData("NOV-E"), 1);
    EXPECT_EQ(Info(), Utf16("2026-12-12 10:30:00"));
}

// The renewed key goes out with the run's next order. The caller's session keeps its old key, and
// the window receives exactly one WM_CERT_KEY_RENEWED carrying the new key as a std::string.
TEST_F(OrderSync, ARenewedCertKeyGoesToTheRunsLaterOrdersAndToTheWindow) {
    AddOrder("OCT-E", "E", "2026-10-20 12:00:00");
    AddOrder("NOV-E", "E", "2026-11-15 12:00:00");
    platform.SetCertKey("CERT-NEW");
    PostedMessages window;
    SettledOrderReporter reporter;
    reporter.SetTarget(&window);
    reporter.Request(session);
    ASSERT_TRUE(Eventually([&] { return reporter.Runs() == 1; }));
    const auto sent = platform.Envelopes("ZENTOBA_ORDER_MOD");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Member("CERT_KEY"), "CERT");
    EXPECT_EQ(sent[1].Member("CERT_KEY"), "CERT-NEW");
    EXPECT_EQ(session.cert_key, "CERT") << "the caller's account is changed only by the window";
    const auto posted = window.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, WM_CERT_KEY_RENEWED);
    EXPECT_EQ(std::any_cast<std::string>(posted[0].second), "CERT-NEW");
}

// A delivery with dlvy_id -1 that was cancelled elsewhere gets status "5" in its s_delivery row,
// with the clock's time as its cancel time.
TEST_F(OrderSync, DeliveryCancelledOutsideIsStoredOrReportedAsFailed) {
    const int id = AddOrder("A-1", "M", "2026-12-12 10:00:00");
    OrderRecord order;
    order.order_id = id;
    order.app_order_id = "A-1";
    order.delivery.dlvy_id = -1;
    order.delivery.agc_link_code = "L-1";
    order.delivery.dlvy_code = "D-A-1";
    order.delivery.dlvy_status = "2";
    EXPECT_EQ(MarkDeliveryExCancel(order, session), 0);
    std::string status, cancelled;
    orderDb.Query("select dlvy_status, dlvy_cancel_datetime from s_delivery where order_id = ?",
                  {id}, [&](const Row& r) {
                      status = r["dlvy_status"];
                      cancelled = r["dlvy_cancel_datetime"];
                  });
    EXPECT_EQ(status, "5");
    EXPECT_EQ(cancelled, "2026-12-12 10:30:00");

    // Without an order connection the write fails: -3, logged, the record changed all the same.
    g_pOrderDb = nullptr;
    // The in-memory status is reset first so the later check shows MarkDeliveryExCancel set it to
    // "5" again before the write failed.
    order.delivery.dlvy_status = "3";
    EXPECT_EQ(MarkDeliveryExCancel(order, session), -3);
    EXPECT_EQ(order.delivery.dlvy_status, "5");
    EXPECT_NE(Log().find("Delivery excancel update fail: "), std::string::npos);
}

}  // namespace

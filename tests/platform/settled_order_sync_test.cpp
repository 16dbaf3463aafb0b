#include <gtest/gtest.h>

#include <filesystem>

#include "db/dao.h"
#include "db/database.h"
#include "platform/delivery_report.h"
#include "platform/settled_order_report.h"
#include "server_fixture.h"

namespace {

// A user's order database from the built template, published as the order connection.
class OrderSync : public ServerFixture {
  protected:
    OrderSync() {
        std::filesystem::copy_file(folder.File("data/QV.mdb"), folder.File("QV.mdb"));
        EXPECT_EQ(orderDb.Open(folder.File("QV.mdb")), 0);
        g_pOrderDb = &orderDb;
        session.cert_key = "CERT";
    }
    ~OrderSync() override { g_pOrderDb = nullptr; }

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
    int SetData(const std::string& appOrderId) {
        int value = -1;
        orderDb.Query("select set_data from s_order where app_order_id = ?", {appOrderId},
                      [&](const Row& r) { value = r.Int("set_data"); });
        return value;
    }
    std::vector<std::string> SentOrders() const {
        std::vector<std::string> numbers;
        for (const auto& e : platform.Envelopes("ZENTOBA_ORDER_MOD"))
            numbers.push_back(e.Member("ORDER_NO") + ":" + e.Member("ORDER_STATE"));
        return numbers;
    }
    std::string Info() const { return TempProgramFolder::ReadFile(folder.File("info")); }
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

TEST_F(OrderSync, RunsReportTheWindowAndMoveItsStart) {
    AddOrder("NOV-E", "E", "2026-11-15 12:00:00");  // in the first window
    AddOrder("OCT-E", "E", "2026-10-20 12:00:00");  // before it, never reported
    AddOrder("DEC-C", "C", "2026-12-01 12:00:00");  // cancelled inside the window
    AddOrder("OCT-M", "M", "2026-10-01 12:00:00");  // never finished

    EXPECT_EQ(SettledOrderSync(session), 0);
    EXPECT_EQ(SentOrders(), (std::vector<std::string>{"NOV-E:E", "OCT-E:E"}));
    EXPECT_EQ(platform.Envelopes()[0].Member("ORDER_PRICE"), "15000");
    EXPECT_EQ(SetData("NOV-E"), 1);
    EXPECT_EQ(SetData("OCT-E"), 1);
    EXPECT_EQ(SetData("DEC-C"), 0);
    EXPECT_EQ(SetData("OCT-M"), 0);
    EXPECT_EQ(Info(), Utf16("2026-12-12 10:30:00"));
    EXPECT_EQ(Info().size(), 38u);

    // Twelve hours later the cancelled order lies before the window start and goes out; the
    // unfinished one is selected again and skipped.
    clock.Advance(std::chrono::hours(12));
    platform.Peer().ClearRequests();
    EXPECT_EQ(SettledOrderSync(session), 0);
    EXPECT_EQ(SentOrders(), (std::vector<std::string>{"DEC-C:C"}));
    EXPECT_EQ(SetData("DEC-C"), 1);
    EXPECT_EQ(SetData("OCT-M"), 0);
    EXPECT_EQ(Info(), Utf16("2026-12-12 22:30:00"));
}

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

TEST_F(OrderSync, RunWithoutOrdersSendsNothingAndKeepsTheFile) {
    EXPECT_EQ(SettledOrderSync(session), 0);
    EXPECT_TRUE(platform.Envelopes().empty());
    EXPECT_EQ(Info(), "");  // created empty on the first run

    WriteSyncStart("2026-12-01 08:00:00");
    AddOrder("OLD-E", "E", "2026-11-20 12:00:00");
    orderDb.Execute("update s_order set set_data = 1");
    const std::string before = Info();
    EXPECT_EQ(SettledOrderSync(session), 0);
    EXPECT_TRUE(platform.Envelopes().empty());
    EXPECT_EQ(Info(), before);
}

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
    order.delivery.dlvy_status = "3";
    EXPECT_EQ(MarkDeliveryExCancel(order, session), -3);
    EXPECT_EQ(order.delivery.dlvy_status, "5");
    EXPECT_NE(Log().find("Delivery excancel update fail: "), std::string::npos);
}

}  // namespace

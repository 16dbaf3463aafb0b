#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/log.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/order_dao.h"
#include "dispatch/agency_clients.h"
#include "fakes/fake_report_server.h"
#include "mock_clients.h"
#include "platform/order_journal.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"

// What the dispatchers work on, as the main window publishes it: the user's order database
// (from the built template), the open-order map, the linked agencies and the signed-in
// account; the report server on loopback; a clock standing at 2026-12-12 10:30:00; every
// log line let through. Agency clients are installed per test and removed at its end.
class DispatchFixture : public ::testing::Test {
  protected:
    static constexpr const char* kNow = "2026-12-12 10:30:00";

    void SetUp() override {
        SetLogLevel('d');
        folder.SetSetting("network", "connect_to", reports.ConnectTo());
        std::filesystem::copy_file(folder.File("data/QV.mdb"), folder.File("QV.mdb"));
        std::string err;
        ASSERT_EQ(orderDb.Open(folder.File("QV.mdb"), &err), 0) << err;
        g_pOrderDb = &orderDb;
        g_pOrderMap = &orders;
        g_pAgencyMap = &agencies;
        g_pZentoba = &session;
    }

    void TearDown() override {
        if (m_journal) CloseOrderJournal();
        for (int f = 0; f <= static_cast<int>(AgencyFamily::MannaPlanet); ++f)
            RegisterAgencyClient(static_cast<AgencyFamily>(f), nullptr);
        g_pOrderDb = nullptr;
        g_pOrderMap = nullptr;
        g_pAgencyMap = nullptr;
        g_pZentoba = nullptr;
        SetLogLevel(0);
    }

    // Installs a strict mock as the family's client; it lives until the end of the test.
    template <class Mock>
    ::testing::StrictMock<Mock>& Install(AgencyFamily family) {
        auto mock = std::make_unique<::testing::StrictMock<Mock>>();
        auto& ref = *mock;
        EXPECT_TRUE(RegisterAgencyClient(family, std::move(mock)));
        return ref;
    }

    void Link(const std::string& agencyCode, const std::string& linkCode,
              const std::string& shopPhone = "02-555-0101") {
        auto info = std::make_unique<AgencyInfo>();
        info->agency_code = agencyCode;
        info->agency_name = agencyCode;
        info->link_code = linkCode;
        info->shop_phone = shopPhone;
        agencies.emplace(agencyCode, std::move(info));
    }

    // A delivery order as the delivery-call dialog leaves it before a submit.
    static std::unique_ptr<OrderRecord> NewOrder(const std::string& appOrderId) {
        auto r = std::make_unique<OrderRecord>();
        r->app_nm = "Zentoba";
        r->app_order_id = appOrderId;
        r->app_order_code = "B" + appOrderId;
        r->order_datetime = "2026-12-12 10:00:00";
        r->comp_nm = "골목분식";
        r->paytype = "4";
        r->order_delivery_type = "1";
        r->order_status = "M";
        r->order_price = "18000";
        r->dlvy_memo = "문 앞에 두세요";
        r->cust_phone = "010-1234-5678";
        r->db_insert_pending = 1;
        OrderDeliveryPart& d = r->delivery;
        d.dlvy_status = "0";
        d.jibun_addr1 = "서울";
        d.jibun_addr2 = "강남구";
        d.jibun_addr3 = "역삼동";
        d.jibun_addr_num = "123-4";
        d.road_addr = "테헤란로";
        d.road_addr_num = "12";
        d.addr_detail = "3층 301호";
        d.gps_lat = "37.5006";
        d.gps_lan = "127.0364";
        d.cust_phone = "010-1234-5678";
        d.order_total_price = "21000";
        d.pay_class = "1";
        d.prepare_time = "20";
        d.distance = "850";
        d.dlvy_base_charge = "3000";
        d.dlvy_surcharge = "500";
        return r;
    }

    // A stored order (its s_order and s_delivery rows written) in the open-order map.
    OrderRecord& StoredOrder(const std::string& appOrderId) {
        auto it = orders.emplace(-1, NewOrder(appOrderId));
        std::string err;
        EXPECT_EQ(COrderDao::InsertOrders(session, orders, nullptr, &err), DaoOk) << err;
        EXPECT_NE(it->second->order_id, -1);
        EXPECT_NE(it->second->delivery.dlvy_id, -1);
        return *it->second;
    }

    // One column of a delivery row ("" when there is none).
    std::string DeliveryColumn(int dlvyId, const std::string& column) {
        std::string value;
        orderDb.Query("SELECT * FROM s_delivery WHERE dlvy_id = ?", {dlvyId},
                      [&](const Row& row) { value = row[column]; });
        return value;
    }
    int DeliveryRows(int orderId) {
        int count = 0;
        orderDb.Query("SELECT COUNT(*) AS n FROM s_delivery WHERE order_id = ?", {orderId},
                      [&](const Row& row) { count = row.Int("n"); });
        return count;
    }

    std::string Log() const { return folder.ReadLog(); }
    bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }

    // The run's order journal in the folder, as the start makes it (its worker running, the open
    // orders those of `orders`), with the open order of `appOrderId` in it: one whose update is
    // still to be stored.
    void JournalWith(const std::string& appOrderId) {
        m_journal = true;
        TakeJournalOrders(folder.File("unstored_orders.journal"), orders);
        {
            std::lock_guard lock(g_csOrderMap);
            for (OrderRecord* order : orders.FindOrders("Zentoba", appOrderId))
                order->db_update_pending = 1;
        }
        WriteOrderJournalNow("test");
    }
    // The delivery state the journal holds for the order once its worker has nothing to do
    // ("<none>" without an entry for it).
    std::string JournaledDeliveryState(const std::string& appOrderId) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!OrderJournalIdle() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string text =
            TempProgramFolder::ReadFile(folder.File("unstored_orders.journal"));
        for (const OrderRecord& order : ReadOrderJournal(text))
            if (order.app_order_id == appOrderId) return order.delivery.dlvy_status;
        return "<none>";
    }

    TempProgramFolder folder;
    FakeClock clock;
    FakeReportServer reports;
    Database orderDb;
    OrderMap orders;
    AgencyMap agencies;
    CZentoba session;

  private:
    bool m_journal = false;
};

#pragma once
#include <gtest/gtest.h>

#include <any>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/message_target.h"
#include "db/dao.h"
#include "db/database.h"
#include "fakes/fake_platform.h"
#include "platform/order_export.h"
#include "platform/shared_state.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"

// The main window as the platform layer sees it: records every message posted to it.
class RecordingWindow : public MessageTarget {
  public:
    struct Message {
        unsigned id;
        std::any payload;
        std::uintptr_t wParam = 0;
    };
    void Post(unsigned message, std::uintptr_t wParam, std::intptr_t, std::any payload) override {
        std::lock_guard lock(m_mutex);
        m_messages.push_back({message, std::move(payload), wParam});
        m_changed.notify_all();
    }
    std::intptr_t Send(unsigned message, std::uintptr_t w, std::intptr_t l,
                       std::any payload) override {
        Post(message, w, l, std::move(payload));
        return 0;
    }
    std::vector<Message> Messages() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // The payloads of every message of one kind, in the order they came.
    template <class Payload>
    std::vector<Payload> Payloads(unsigned id) const {
        std::lock_guard lock(m_mutex);
        std::vector<Payload> payloads;
        for (const auto& m : m_messages)
            if (m.id == id) payloads.push_back(std::any_cast<Payload>(m.payload));
        return payloads;
    }
    std::vector<unsigned> Ids() const {
        std::lock_guard lock(m_mutex);
        std::vector<unsigned> ids;
        for (const auto& m : m_messages) ids.push_back(m.id);
        return ids;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_messages.clear();
    }
    // Waits (in real time: the worker runs on its own) until count messages have come.
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20),
                                  [&] { return m_messages.size() >= count; });
    }

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Message> m_messages;
};

// The exports to the maker's programs: records which orders were handed over.
class RecordingExport : public OrderExport {
  public:
    void ExportOrderToPos(const OrderRecord& order) override {
        std::lock_guard lock(m_mutex);
        pos.push_back(order.app_order_id);
    }
    int IsDeliveryProgramConnected() override { return connected; }
    int InsertDeliveryProgramOrder(const OrderRecord& order) override {
        std::lock_guard lock(m_mutex);
        deliveryProgram.push_back(order.app_order_id);
        return 0;
    }
    int connected = 1;
    std::vector<std::string> pos, deliveryProgram;

  private:
    std::mutex m_mutex;
};

// A temp program folder whose platform host leads to the fake platform, one linked store
// ("77", "본점"), an empty open-order map and a signed-in account, all published.
class PlatformFixture : public ::testing::Test {
  protected:
    static constexpr char kAccessId[] = "acc01";
    static constexpr char kAccessToken[] = "tok+en/Secret=1";

    void SetUp() override {
        folder.SetSetting("network", "connect_to", platform.ConnectTo());
        SetLogLevel('i');
        account.AccessID = kAccessId;
        account.AccessToken = kAccessToken;
        account.mb_idx = "501";
        platform.SetAccount(kAccessId, kAccessToken);
        AddApp("77", "본점");
        g_pOrderMap = &map;
        g_pAppList = &apps;
        g_pZentoba = &account;
        g_hMainWnd = &window;
        SetOrderExport(&exports);
    }
    // The template order database of the folder as the user's order connection.
    void OpenOrderDatabase() {
        ASSERT_EQ(orderDb.Open(folder.File("data/QV.mdb")), 0);
        g_pOrderDb = &orderDb;
    }
    // One column of the stored order with that platform index ("" when there is none). Under
    // the connection's lock, as every user of it: the order thread may be in a statement.
    std::string Stored(const std::string& odIdx, const std::string& column) {
        std::lock_guard lock(g_csOrderDb);
        std::string value;
        orderDb.Query("SELECT * FROM s_order WHERE app_order_id = ?", {odIdx},
                      [&](const Row& row) { value = row[column]; });
        return value;
    }
    void TearDown() override {
        g_pOrderMap = nullptr;
        g_pAppList = nullptr;
        g_pZentoba = nullptr;
        g_hMainWnd = nullptr;
        g_pOrderDb = nullptr;
        SetOrderExport(nullptr);
        SetLogLevel(0);
    }

    void AddApp(const std::string& linkCode, const std::string& compNm) {
        auto app = std::make_unique<AppRecord>();
        app->link_code = linkCode;
        app->comp_nm = compNm;
        app->app_name = "Zentoba";
        apps.push_back(std::move(app));
    }
    // The open order with that platform index, or null.
    OrderRecord* Order(const std::string& odIdx) { return FindOpenOrder("Zentoba", odIdx); }
    OrderRecord& AddOpenOrder(int key, const std::string& odIdx, const std::string& status,
                              const std::string& linkCode = "77") {
        auto order = std::make_unique<OrderRecord>();
        order->order_id = key;
        order->app_nm = "Zentoba";
        order->app_order_id = odIdx;
        order->app_link_code = linkCode;
        order->order_status = status;
        order->cust_phone = order->delivery.cust_phone = "010-1111-2222";
        order->delivery.gps_lat = "37.5";
        order->delivery.gps_lan = "127.0";
        order->delivery.addr_detail = "101동 202호";
        order->delivery.get_zentoba_addr = "서울 중구 1-1";
        OrderRecord& r = *order;
        map.emplace(key, std::move(order));
        return r;
    }
    std::string Log() const { return folder.ReadLog(); }

    TempProgramFolder folder;
    FakeClock clock;
    FakePlatform platform;
    RecordingWindow window;
    RecordingExport exports;
    OrderMap map;
    AppList apps;
    CZentoba account;
    Database orderDb;
};

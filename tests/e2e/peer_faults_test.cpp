// Every peer failing in each way a peer fails, through the loopback fakes: down (nothing
// listens), hung past the short time-out of the test's settings, a server error page, a page
// that is no reply (HTML with 200), and a reply cut off on the wire. The program keeps running,
// logs the cause, tries again at the next period and shows nothing that is not so; once the
// peer answers again, the work goes on.
//
// The workers run on a clock whose sleeps pass at once (a 25 s period takes milliseconds)
// while the exchanges' time-outs run in real time.
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agencies/vorlan_dlvy.h"
#include "core/clock.h"
#include "core/endpoints.h"
#include "core/geocode_address.h"
#include "core/messages.h"
#include "dispatch/geocoder.h"
#include "loopback_world.h"
#include "platform/order_thread.h"
#include "platform/periodic_thread.h"
#include "platform/platform_fixture.h"
#include "platform/platform_server.h"
#include "platform/update_check.h"
#include "support/temp_program_folder.h"

namespace {

// Real time for exchanges; sleeps add their whole length to the tick at once.
class FastClock : public Clock {
  public:
    std::uint64_t TickMs() const override { return Clock::TickMs() + m_skipped.load(); }
    bool SleepFor(std::chrono::milliseconds duration, std::stop_token stop) const override {
        m_skipped += static_cast<std::uint64_t>(duration.count());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !stop.stop_requested();
    }

  private:
    mutable std::atomic<std::uint64_t> m_skipped{0};
};

bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::size_t Count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1))
        ++n;
    return n;
}

enum class Fault { Down, Hung, ServerError, NotAReply, CutOff };

const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::Down:
            return "Down";
        case Fault::Hung:
            return "Hung";
        case Fault::ServerError:
            return "ServerError";
        case Fault::NotAReply:
            return "NotAReply";
        case Fault::CutOff:
            return "CutOff";
    }
    return "";
}

// The reply of a peer that is up but fails (Down is no reply: the peer is not reached).
FakeReply FaultyReply(Fault fault) {
    switch (fault) {
        case Fault::Hung:
            return FakeReply::Hang();
        case Fault::ServerError: {
            FakeReply r;
            r.status = 503;
            r.body = "<html><body><h1>503 Service Unavailable</h1></body></html>";
            r.headers.emplace_back("Content-Type", "text/html");
            return r;
        }
        case Fault::NotAReply: {
            FakeReply r;
            r.body =
                "<html><head><title>점검 중</title></head><body>서버 점검 중입니다.</body></html>";
            r.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
            return r;
        }
        case Fault::CutOff: {
            FakeReply r;
            r.raw =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4096\r\n"
                "Connection: "
                "close\r\n\r\n{\"result\":\"ok\",\"result_text\":\"\",\"orders\":[{\"od_";
            return r;
        }
        case Fault::Down:
            break;
    }
    return {};
}

// What the log says about a failed exchange of each kind: the runner's code, or the reader's
// refusal of what came.
const char* LoggedCause(Fault fault) {
    switch (fault) {
        case Fault::Down:
            return "12029";
        case Fault::Hung:
            return "12002";
        case Fault::ServerError:
            return "503";
        case Fault::CutOff:
            return "12030";
        case Fault::NotAReply:
            return "Parsing";
    }
    return "";
}

const Fault kFaults[] = {Fault::Down, Fault::Hung, Fault::ServerError, Fault::NotAReply,
                         Fault::CutOff};

// The runner's waits for one fault. A hung peer is ended by the wait alone, so a short one
// keeps its case short. Every other fault ends the exchange by its own event (the connection
// refused, the page answered, the reply cut off), and its waits are a day: a loaded machine
// once held the fake peer's threads past a short wait, and a cut-off read logged 12002 where
// the case looks for the cut's 12030.
void SetWaits(TempProgramFolder& folder, Fault fault) {
    if (fault == Fault::Hung) {
        folder.SetSetting("network", "timeout_ms", "300");
        return;
    }
    folder.SetSetting("network", "timeout_ms", "86400000");
    folder.SetSetting("network", "max_exchange_ms", "86400000");
}

// ---- The ordering platform, polled by the order thread and the periodic thread ----------------

// What the store button is told: every WM_SHOP_STATUS with its state.
class ShopStateWindow : public MessageTarget {
  public:
    void Post(unsigned message, std::uintptr_t w, std::intptr_t, std::any) override {
        std::lock_guard lock(m_mutex);
        if (message == WM_SHOP_STATUS) m_states.push_back(w);
    }
    std::intptr_t Send(unsigned message, std::uintptr_t w, std::intptr_t l,
                       std::any payload) override {
        Post(message, w, l, std::move(payload));
        return 0;
    }
    std::vector<std::uintptr_t> States() const {
        std::lock_guard lock(m_mutex);
        return m_states;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::uintptr_t> m_states;
};

class PlatformFaults : public PlatformFixture, public ::testing::WithParamInterface<Fault> {
  protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        OpenOrderDatabase();
        SetWaits(folder, GetParam());
        SetClock(&fastClock);
    }
    void TearDown() override {
        if (orders.State() != 0) orders.OrderThreadStop();
        checks.CheckThreadStop();
        SetClock(&clock);
        PlatformFixture::TearDown();
    }
    // The platform fails at that path; Down sends every platform request to a dead port.
    void Break(const char* path) {
        if (GetParam() == Fault::Down)
            folder.SetSetting(
                "network", "connect_to",
                GetEndpointHost("platform_web") + ":80:127.0.0.1:" + std::to_string(DeadPort()));
        else
            platform.SetReply(path, FaultyReply(GetParam()));
    }
    void Mend(const char* path) {
        folder.SetSetting("network", "connect_to", platform.ConnectTo());
        platform.ClearReply(path);
    }

    FastClock fastClock;
    OrderThread orders;
    CheckThread checks;
};

TEST_P(PlatformFaults, AFailedOrderListIsRetriedEachPeriodAndNoOrderIsMadeUp) {
    platform.AddOrder("1001", "77", "3");
    Break(FakePlatform::kOrderListPath);
    ASSERT_EQ(orders.OrderThreadStart(), 0);
    // Three fetches have failed: at the start and at the next two periods.
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), "[GetZentobaOrders][SEND]") >= 3; })) << Log();
    EXPECT_GE(Count(Log(), LoggedCause(GetParam())), 3u) << Log();
    EXPECT_EQ(orders.State(), 1);
    {
        std::lock_guard lock(g_csOrderMap);
        EXPECT_TRUE(map.empty());
    }
    for (unsigned id : window.Ids()) EXPECT_NE(id, static_cast<unsigned>(WM_PRINT_ORDER));
    // Staff were told once that no orders arrive, with no poll come through since the start.
    auto pollStates = [&] { return window.Payloads<OrderPollState>(WM_ORDER_POLL_STATE); };
    ASSERT_EQ(pollStates().size(), 1u);
    EXPECT_TRUE(pollStates()[0].failing);
    EXPECT_EQ(pollStates()[0].lastReceived, "");
    // The platform answers again: the order comes at the next period, stored and printed, and
    // the line goes.
    Mend(FakePlatform::kOrderListPath);
    ASSERT_TRUE(WaitUntil([&] { return Stored("1001", "order_status") == "M"; })) << Log();
    ASSERT_TRUE(WaitUntil([&] { return pollStates().size() == 2; })) << Log();
    EXPECT_FALSE(pollStates()[1].failing);
    EXPECT_EQ(orders.State(), 1);
    std::lock_guard lock(g_csOrderMap);
    EXPECT_EQ(map.size(), 1u);
}

TEST_P(PlatformFaults, AFailedOrderCheckLeavesTheOrderAsItWasAndIsRetried) {
    AddOpenOrder(5, "900", "O");
    platform.AddOrder("900", "77", "5");
    platform.Unlist("900");
    Break(FakePlatform::kOrderCheckPath);
    ASSERT_EQ(orders.OrderThreadStart(), 0);
    // The first pass and the next two status periods.
    ASSERT_TRUE(WaitUntil([&] {
        return Count(Log(), "[GetZentobaOrdersStatus]") >= 3 &&
               (GetParam() == Fault::Down ||
                platform.Requests(FakePlatform::kOrderCheckPath).size() >= 3);
    })) << Log();
    EXPECT_GE(Count(Log(), LoggedCause(GetParam())), 1u) << Log();
    {
        std::lock_guard lock(g_csOrderMap);
        ASSERT_NE(Order("900"), nullptr);
        EXPECT_EQ(Order("900")->order_status, "O");
    }
    EXPECT_EQ(orders.State(), 1);
    Mend(FakePlatform::kOrderCheckPath);
    // Cancelled at the platform: taken out of the open orders at the next period.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(g_csOrderMap);
        return Order("900") == nullptr;
    })) << Log();
}

TEST_P(PlatformFaults, AFailedStoreStateReadShowsTheStateAsUnknownAndIsRetried) {
    platform.AddShop("77", "본점");
    platform.SetShopState("77", "SALE");
    Break(FakePlatform::kSaleStatusPath);
    ShopStateWindow shop;
    checks.SetTarget(&shop);
    checks.SetStoreStateReader([this] { return account.GetZentobaStoreState(); });
    ASSERT_EQ(checks.CheckThreadStart(), 0);
    ASSERT_TRUE(WaitUntil([&] { return shop.States().size() >= 2; })) << Log();
    // Neither open nor closed: the button must not claim what nobody knows.
    for (std::uintptr_t state : shop.States()) EXPECT_EQ(state, kShopStateUnknown);
    EXPECT_EQ(checks.State(), 1);
    Mend(FakePlatform::kSaleStatusPath);
    ASSERT_TRUE(WaitUntil([&] { return shop.States().back() == 1; })) << Log();
}

INSTANTIATE_TEST_SUITE_P(EachFault, PlatformFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(FaultName(info.param)); });

// ---- The maker's servers, the agency relay and the address search ------------------------------

class WorldFaults : public ::testing::TestWithParam<Fault> {
  protected:
    void SetUp() override {
        SetLogLevel('i');
        SetWaits(folder, GetParam());
    }
    void TearDown() override { SetLogLevel(0); }
    // Sends the host's traffic to a dead port instead of its fake.
    void Down(const std::string& role, int port) {
        folder.SetSetting("network", "connect_to",
                          GetEndpointHost(role) + ":" + std::to_string(port) +
                              ":127.0.0.1:" + std::to_string(DeadPort()));
    }

    TempProgramFolder folder;
    LoopbackWorld world{folder};
};

// The update check asked of the maker's platform server finds no update in a failure.
TEST_P(WorldFaults, AFailedUpdateCheckReportsNoUpdate) {
    if (GetParam() == Fault::Down)
        Down("platform_server", kPlatformServerTarget.port);
    else
        world.server.Peer().Enqueue(FaultyReply(GetParam()));
    UpdateInfo info;
    info.CERT_KEY = LoopbackWorld::kCertKey;
    info.versions = {{"Zentoba Plus.exe", "1.57.0"}};
    EXPECT_NE(CheckUpdateInfo(info), 0);
    EXPECT_TRUE(info.updates.empty());
    EXPECT_EQ(info.RES_CODE, kResHeaderNull);
}

// A fee check at the relay that fails gives a failure and no fee.
TEST_P(WorldFaults, AFailedRelayFeeCheckGivesNoFee) {
    if (GetParam() == Fault::Down)
        Down("relay_1", 80);
    else
        world.relay.Enqueue(FaultyReply(GetParam()));
    FeeRequest request;
    request.link_code = LoopbackWorld::kAgencyLinkCode;
    request.agency_code = std::string(LoopbackWorld::kAgencyName) + LoopbackWorld::kAgencyNick;
    request.jibun_addr = "서울 강남구 역삼동 823";
    request.gps_x = "127.0366";
    request.gps_y = "37.5012";
    request.order_price = 21000;
    std::string reply;
    CVorlanDlvy relay;
    EXPECT_NE(relay.DeliveryFeeCheck(request, reply), 0);
    EXPECT_EQ(reply.find("<RESULT_CODE>0000</RESULT_CODE>"), std::string::npos) << reply;
    EXPECT_EQ(request.dlvy_charge, 0);
    const std::string log = folder.ReadLog();
    EXPECT_NE(log.find("DeliveryFeeCheck"), std::string::npos) << log;
}

// A status search at the relay that fails leaves the delivery's state, rider and fees as
// nobody knows them.
TEST_P(WorldFaults, AFailedRelayStatusSearchChangesNoDelivery) {
    if (GetParam() == Fault::Down)
        Down("relay_1", 80);
    else
        world.relay.Enqueue(FaultyReply(GetParam()));
    DeliveryStatusRecord request;
    request.link_code = LoopbackWorld::kAgencyLinkCode;
    request.agency_code = std::string(LoopbackWorld::kAgencyName) + LoopbackWorld::kAgencyNick;
    request.dlvy_code = "RLY20261212103000123";
    std::string reply;
    CVorlanDlvy relay;
    EXPECT_NE(relay.DeliveryStatusSearch(request, reply), 0);
    EXPECT_EQ(request.state, 0);
    EXPECT_TRUE(request.rider_name.empty());
    EXPECT_TRUE(request.rider_phone.empty());
    EXPECT_EQ(request.base_fee, 0);
    EXPECT_NE(folder.ReadLog().find("DeliveryStatusSearch"), std::string::npos);
}

// An address search that fails finds no address and fills in none.
TEST_P(WorldFaults, AFailedAddressSearchFindsNothing) {
    if (GetParam() == Fault::Down)
        Down("kakao_local", 443);
    else
        world.kakao.Enqueue(FaultyReply(GetParam()));
    GeocodeAddress found;
    found.region1 = "kept";
    // A negative result, or the network error code of a server that did not answer.
    EXPECT_NE(GetGeocode(found, "서울 강남구 역삼동 823"), 0);
    EXPECT_EQ(found.region1, "kept");
    EXPECT_TRUE(found.gps_lat.empty());
}

INSTANTIATE_TEST_SUITE_P(EachFault, WorldFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(FaultName(info.param)); });

}  // namespace

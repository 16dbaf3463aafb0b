#include "dispatch/status_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "db/delivery_dao.h"
#include "platform/shared_state.h"
#include "status_fixture.h"

namespace {

using ::testing::_;

class StatusThread : public StatusFixture {
  protected:
    void SetUp() override {
        StatusFixture::SetUp();
        AddLink("스파이더강남", "S-1", "L");
        std::string err;
        ASSERT_EQ(SelectCompDlvyDao(session, agencies, &err), DaoOk) << err;
    }
    void TearDown() override {
        // The worker ends before the state it works on goes.
        if (worker.State() != 0) worker.StatusThreadStop();
        StatusFixture::TearDown();
    }

    // An open order whose delivery is (or is not) at the agency.
    OrderRecord& Delivery(const std::string& dlvyCode, const std::string& status,
                          const std::string& agencyCode = "스파이더강남") {
        OrderRecord& order = StoredOrder("7" + std::to_string(++m_orders));
        order.delivery.agc_code = agencyCode;
        order.delivery.agc_link_code = "S-1";
        order.delivery.dlvy_code = dlvyCode;
        order.delivery.dlvy_status = status;
        return order;
    }

    // The agency answers every status query with no news; each query is recorded with the
    // clock's tick, and onQuery runs inside it.
    void AgencyAnswersNoNews(std::function<void()> onQuery = {}) {
        auto& agency = Install<MockTextAgency>(AgencyFamily::CombineNet);
        EXPECT_CALL(agency, DeliveryStatusSearch(_, _))
            .WillRepeatedly([this, onQuery](DeliveryStatusRecord& r, std::string&) {
                {
                    std::lock_guard lock(m_mutex);
                    m_queries.push_back({r.dlvy_code, GetClock().TickMs()});
                }
                if (onQuery) onQuery();
                return 0;
            });
    }
    struct Query {
        std::string dlvyCode;
        std::uint64_t tick;
    };
    std::vector<Query> Queries() {
        std::lock_guard lock(m_mutex);
        return m_queries;
    }
    // Waits (in real time, for the worker's passes) until the condition holds.
    static bool WaitFor(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool AgencyLinked(const std::string& code) {
        std::lock_guard lock(g_csAgencyMap);
        return agencies.count(code) != 0;
    }

    DeliveryStatusThread worker;

  private:
    std::mutex m_mutex;
    std::vector<Query> m_queries;
    int m_orders = 0;
};

TEST_F(StatusThread, OpenDeliveriesArePolledAtOnceThenEveryPeriod) {
    for (const char* status : {"1", "2", "3", "9", ""}) Delivery(std::string("D") + status, status);
    for (const char* status : {"0", "4", "5"}) Delivery(std::string("D") + status, status);
    Delivery("", "1");        // not handed to an agency
    Delivery("DX", "2", "");  // no agency
    AgencyAnswersNoNews();
    const std::uint64_t start = clock.TickMs();

    ASSERT_EQ(worker.StatusThreadStart(), 0);
    EXPECT_EQ(worker.State(), 1);
    EXPECT_EQ(worker.StatusThreadStart(), 0);  // the running worker is left alone
    ASSERT_TRUE(WaitFor([&] { return Queries().size() >= 15; }));
    ASSERT_EQ(worker.StatusThreadStop(), 0);
    EXPECT_EQ(worker.State(), 0);

    const auto queries = Queries();
    std::vector<std::string> firstPass;
    for (int i = 0; i < 5; ++i) firstPass.push_back(queries[i].dlvyCode);
    std::sort(firstPass.begin(), firstPass.end());
    EXPECT_EQ(firstPass, (std::vector<std::string>{"D", "D1", "D2", "D3", "D9"}));
    // One pass at once, then one each time more than 30 s have gone by in 500 ms steps.
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(queries[pass * 5 + i].tick, start + pass * 30500u) << pass << "/" << i;

    EXPECT_EQ(worker.StatusThreadStop(), -1);
    EXPECT_TRUE(Logged("Dlvy StatusThread is not started"));
    EXPECT_TRUE(Logged("Delivery StatusThreadStop start"));
    EXPECT_TRUE(Logged("Delivery StatusThreadStop end"));
}

TEST_F(StatusThread, NoLockIsHeldWhileAnAgencyIsAskedAndAnAnswerForAGoneOrderIsDropped) {
    OrderRecord& gone = Delivery("D1", "1");
    OrderRecord& kept = Delivery("D2", "1");
    const std::string goneId = gone.app_order_id;
    auto& agency = Install<MockTextAgency>(AgencyFamily::CombineNet);
    std::mutex mutex;
    std::vector<bool> lockFree;
    std::atomic<int> asked{0};
    EXPECT_CALL(agency, DeliveryStatusSearch(_, _))
        .WillRepeatedly([&](DeliveryStatusRecord& r, std::string&) {
            // A screen, or the order thread freeing the order that is being asked about.
            bool got = false;
            std::thread other([&] {
                got = g_csOrderMap.try_lock();
                if (!got) return;
                if (r.dlvy_code == "D1")
                    for (auto it = orders.begin(); it != orders.end(); ++it)
                        if (it->second->app_order_id == goneId) {
                            orders.erase(it);
                            break;
                        }
                g_csOrderMap.unlock();
            });
            other.join();
            {
                std::lock_guard lock(mutex);
                lockFree.push_back(got);
            }
            r.state = r.dlvy_code == "D1" ? 4 : 2;
            ++asked;
            return 0;
        });
    ASSERT_EQ(worker.StatusThreadStart(), 0);
    ASSERT_TRUE(WaitFor([&] { return asked.load() >= 2; }));
    ASSERT_EQ(worker.StatusThreadStop(), 0);

    std::lock_guard lock(mutex);
    ASSERT_GE(lockFree.size(), 2u);
    EXPECT_TRUE(lockFree[0]);
    EXPECT_TRUE(lockFree[1]);
    EXPECT_EQ(FindOpenOrder("Zentoba", goneId), nullptr);
    EXPECT_EQ(kept.delivery.dlvy_status, "2");
    EXPECT_TRUE(reports.Reports().empty()) << "the completion of a gone order is not applied";
}

// A pass that took longer than the period counts towards the next one, which follows after
// a single step.
TEST_F(StatusThread, PassLongerThanThePeriodIsFollowedAfterOneStep) {
    Delivery("D1", "1");
    bool first = true;
    AgencyAnswersNoNews([&] {
        if (first) clock.Advance(std::chrono::milliseconds(31000));
        first = false;
    });
    const std::uint64_t start = clock.TickMs();
    ASSERT_EQ(worker.StatusThreadStart(), 0);
    ASSERT_TRUE(WaitFor([&] { return Queries().size() >= 3; }));
    worker.StatusThreadStop();
    const auto queries = Queries();
    EXPECT_EQ(queries[0].tick, start);
    EXPECT_EQ(queries[1].tick, start + 31500u);
    EXPECT_EQ(queries[2].tick, start + 31500u + 30500u);
}

// A delivery whose submit was never answered is asked about where its agency knows it by the
// code the program sent; one at an agency that answers with codes of its own is left to staff.
TEST_F(StatusThread, APendingDeliveryIsAskedAboutOnlyWhereItsAgencyKnowsItsCode) {
    Delivery("DP", "P");                // 스파이더강남: CombineNet, asked at the status store
    Delivery("DR", "P", "배달요강남");  // the relay: known there by its own code
    AgencyAnswersNoNews();
    ASSERT_EQ(worker.StatusThreadStart(), 0);
    ASSERT_TRUE(WaitFor([&] { return Queries().size() >= 2; }));
    worker.StatusThreadStop();
    for (const Query& query : Queries()) EXPECT_EQ(query.dlvyCode, "DP");
}

// After the poll of the open deliveries the pass asks the platform about waiting links and
// reloads the linked agencies, so a link confirmed now serves deliveries from then on.
TEST_F(StatusThread, ConfirmedLinkJoinsTheLinkedAgenciesInTheSamePass) {
    DeliveryAgencyRecord& waiting = AddLink("바로고", "B-77", "R");
    std::atomic<bool> listFree{false};
    AnswerMapping([&](const FakePlatformServer::Envelope&) {
        // On the server's thread: the settings pages can take the list while it is asked.
        listFree = g_csDeliveryList.try_lock();
        if (listFree) g_csDeliveryList.unlock();
        Json::Value body(Json::objectValue);
        body["POS_LINK_CODE"] = "B-9001";
        body["LINK_STATUS"] = "L";
        return body;
    });
    ASSERT_FALSE(AgencyLinked("바로고"));

    ASSERT_EQ(worker.StatusThreadStart(), 0);
    ASSERT_TRUE(WaitFor([&] { return AgencyLinked("바로고"); }));
    worker.StatusThreadStop();
    EXPECT_EQ(MappingSearches().size(), 1u);
    EXPECT_TRUE(listFree.load());
    EXPECT_EQ(StoredLink(waiting.dlvy_id), "B-9001|L");
    EXPECT_TRUE(AgencyLinked("스파이더강남"));
    std::lock_guard lock(g_csAgencyMap);
    EXPECT_EQ(agencies.find("바로고")->second->link_code, "B-9001");
}

// A reload that fails leaves no linked agency until a later pass loads them again.
TEST_F(StatusThread, FailedReloadLeavesTheLinkedAgenciesEmpty) {
    auto publish = [](Database* db) {
        std::lock_guard lock(g_csSettingsDb);
        g_pSettingsDb = db;
    };
    publish(nullptr);
    ASSERT_EQ(worker.StatusThreadStart(), 0);
    ASSERT_TRUE(WaitFor([&] { return !AgencyLinked("스파이더강남"); }));
    publish(&settingsDb);
    ASSERT_TRUE(WaitFor([&] { return AgencyLinked("스파이더강남"); }));
}

// A stop ends an exchange that would otherwise wait for its time-out, and the pass with it:
// the link stays as it was.
TEST_F(StatusThread, StopAbortsTheExchangeInFlight) {
    folder.SetSetting("network", "timeout_ms", "3600000");
    DeliveryAgencyRecord& waiting = AddLink("바로고", "B-77", "R");
    platformServer.OnService(kServiceStoreMappingSearch,
                             [](const FakePlatformServer::Envelope&) { return FakeReply::Hang(); });
    ASSERT_EQ(worker.StatusThreadStart(), 0);
    ASSERT_TRUE(WaitFor([&] { return platformServer.Peer().RequestCount() == 1; }));
    EXPECT_EQ(worker.StatusThreadStop(), 0);
    EXPECT_EQ(StoredLink(waiting.dlvy_id), "B-77|R");
    std::lock_guard lock(g_csDeliveryList);
    EXPECT_EQ(waiting.link_state, "R");
}

}  // namespace

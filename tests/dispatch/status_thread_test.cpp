#include "dispatch/status_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/delivery_dao.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/pending_delivery.h"
#include "platform/shared_state.h"
#include "status_fixture.h"

namespace {

using dispatch::Code04;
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
    // What the order thread's status pass does with an order the platform finished: it takes the
    // record out of the open orders, the map keeping its delivery, under the open-order lock.
    void OrderThreadTakesOut(const std::string& appOrderId, char status = 'E') {
        std::lock_guard lock(g_csOrderMap);
        for (auto it = orders.begin(); it != orders.end(); ++it)
            if (it->second->app_order_id == appOrderId) {
                it->second->order_status = status;
                orders.NoteLeft(*it->second);
                orders.erase(it);
                return;
            }
        ADD_FAILURE() << appOrderId << " is not open";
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

// The order thread takes an order out while its agency is asked: the answer is stored in the
// delivery's row all the same, and reported.
TEST_F(StatusThread, NoLockIsHeldWhileAnAgencyIsAskedAndAnAnswerForAnOrderThatLeftIsStored) {
    OrderRecord& gone = Delivery("D1", "1");
    OrderRecord& kept = Delivery("D2", "1");
    gone.delivery.dlvy_submit_datetime = "2026-12-12 10:10:00";
    const std::string goneId = gone.app_order_id;
    const int goneRow = gone.delivery.dlvy_id;
    auto& agency = Install<MockTextAgency>(AgencyFamily::CombineNet);
    std::mutex mutex;
    std::vector<bool> lockFree;
    std::atomic<int> asked{0};
    EXPECT_CALL(agency, DeliveryStatusSearch(_, _))
        .WillRepeatedly([&](DeliveryStatusRecord& r, std::string&) {
            // A screen, or the order thread taking out the order that is being asked about.
            bool got = false;
            std::thread other([&] {
                got = g_csOrderMap.try_lock();
                if (!got) return;
                if (r.dlvy_code == "D1" && FindOpenOrder("Zentoba", goneId))
                    OrderThreadTakesOut(goneId);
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
    EXPECT_EQ(DeliveryColumn(goneRow, "dlvy_status"), "4");
    EXPECT_FALSE(DeliveryColumn(goneRow, "dlvy_cplt_datetime").empty());
    ASSERT_FALSE(reports.Reports().empty());
    EXPECT_EQ(reports.Reports()[0].Body("STATUS"), "1");
}

// The platform completes an order between two passes, before its agency has said the rider
// delivered it: the delivery is still asked about, and ends as the agency says, with its time,
// in the delivery row the completed list, the history and the CSV read. Driven pass by pass.
TEST_F(StatusThread, ADeliveryWhoseOrderThePlatformCompletedKeepsItsLastState) {
    OrderRecord& order = Delivery("D1", "1");
    order.delivery.dlvy_submit_datetime = "2026-12-12 10:10:00";
    const std::string appOrderId = order.app_order_id;
    const int row = order.delivery.dlvy_id;
    auto& agency = Install<MockTextAgency>(AgencyFamily::CombineNet);
    int state = 2;
    int asked = 0;
    EXPECT_CALL(agency, DeliveryStatusSearch(_, _))
        .WillRepeatedly([&](DeliveryStatusRecord& r, std::string&) {
            ++asked;
            r.state = state;
            r.rider_name = "김기사";
            r.base_fee = 3000;
            return 0;
        });
    std::stop_source running;

    worker.RunPass(running.get_token());  // 배차
    EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "2");
    EXPECT_EQ(DeliveryColumn(row, "dlvy_dispatch_datetime"), "2026-12-12 10:30:00");

    OrderThreadTakesOut(appOrderId);
    clock.Advance(std::chrono::minutes(5));
    state = 3;
    worker.RunPass(running.get_token());  // 픽업, the order gone from the open orders
    EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "3");
    EXPECT_EQ(DeliveryColumn(row, "dlvy_pickup_datetime"), "2026-12-12 10:35:00");
    EXPECT_TRUE(reports.Reports().empty());

    clock.Advance(std::chrono::minutes(5));
    state = 4;
    worker.RunPass(running.get_token());  // 완료
    EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "4");
    EXPECT_EQ(DeliveryColumn(row, "dlvy_cplt_datetime"), "2026-12-12 10:40:00");
    EXPECT_EQ(DeliveryColumn(row, "rider_nm"), "김기사");
    const auto sent = reports.Reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Body("PRICE"), "3000");

    // Done: never asked again.
    worker.RunPass(running.get_token());
    EXPECT_EQ(asked, 3);
}

// A state the agency names, taken into an open order whose latest state QV.mdb lacks (it is in
// the order journal): the journal holds the delivery as answered without waiting for another
// change of the order.
TEST_F(StatusThread, AStateTakenIntoAnOpenOrderIsInTheOrderJournal) {
    OrderRecord& order = Delivery("D1", "1");
    const std::string appOrderId = order.app_order_id;
    auto& agency = Install<MockTextAgency>(AgencyFamily::CombineNet);
    EXPECT_CALL(agency, DeliveryStatusSearch(_, _))
        .WillRepeatedly([](DeliveryStatusRecord& r, std::string&) {
            r.state = 2;
            return 0;
        });
    JournalWith(appOrderId);
    ASSERT_EQ(JournaledDeliveryState(appOrderId), "1");
    std::stop_source running;
    worker.RunPass(running.get_token());
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "2");
    EXPECT_EQ(JournaledDeliveryState(appOrderId), "2");
}

// A completion whose row QV.mdb refuses lives in the open order alone: the pass reports it once
// the order journal holds it, written by the pass itself however far behind the journal's worker
// is (held here until the report arrives), so a kill at the report server's receipt leaves the
// state kept and nothing for the next start to report again. Where the journal cannot be written
// either, the report goes all the same, once. (Earlier versions woke the worker and reported at
// once: the server read the report while the journal still held "1".)
class StatusReport : public StatusThread {
  protected:
    // The open order's delivery "1", its row refusing every update; the agency names it
    // completed with 3,000 + 500 won; one pass. The delivery state the journal held when the
    // report server read the report ("<no report>" when none came).
    std::string JournaledAtTheReport(bool journalRefused) {
        OrderRecord& order = Delivery("D1", "1");
        const std::string appOrderId = order.app_order_id;
        auto& agency = Install<MockTextAgency>(AgencyFamily::CombineNet);
        EXPECT_CALL(agency, DeliveryStatusSearch(_, _))
            .WillRepeatedly([](DeliveryStatusRecord& r, std::string&) {
                r.state = 4;
                r.base_fee = 3000;
                r.surcharge = 500;
                return 0;
            });
        JournalWith(appOrderId);
        EXPECT_EQ(JournaledDeliveryState(appOrderId), "1");
        orderDb.Execute(
            "CREATE TRIGGER refused BEFORE UPDATE ON s_delivery "
            "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        const std::string journal = folder.File("unstored_orders.journal");
        if (journalRefused) std::filesystem::create_directories(journal + ".new/in");
        auto read = std::make_shared<std::atomic<bool>>(false);
        SetOrderJournalPassProbe([read](const char* who) {
            if (std::string(who) != "OrderStore") return;
            while (!read->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        auto held = std::make_shared<std::string>("<no report>");
        reports.Peer().Route(
            "POST", "/rms_api.do", [read, held, journal, appOrderId](const RecordedRequest&) {
                *held = "<none>";
                for (const OrderRecord& kept :
                     ReadOrderJournal(TempProgramFolder::ReadFile(journal)))
                    if (kept.app_order_id == appOrderId) *held = kept.delivery.dlvy_status;
                read->store(true);
                return FakeReply::Json(R"({"RES_CODE":"0000","RES_MSG":"SUCCESS"})");
            });
        std::stop_source running;
        worker.RunPass(running.get_token());
        read->store(true);
        SetOrderJournalPassProbe({});
        const auto sent = reports.Reports();
        EXPECT_EQ(sent.size(), 1u);
        for (const auto& report : sent) {
            EXPECT_EQ(report.Body("STATUS"), "1");
            EXPECT_EQ(report.Body("PRICE"), "3500");
        }
        EXPECT_TRUE(Logged("Delivery status search update fail"));
        std::lock_guard lock(g_csOrderMap);
        EXPECT_EQ(order.delivery.dlvy_status, "4");
        EXPECT_EQ(order.delivery_pending, 1);
        return *held;
    }
};

TEST_F(StatusReport, ACompletionWhoseRowIsRefusedIsReportedOnceTheJournalHoldsIt) {
    EXPECT_EQ(JournaledAtTheReport(false), "4");
    EXPECT_FALSE(Logged("is reported before the order journal holds its state"));
}

TEST_F(StatusReport, ACompletionNeitherFileTakesIsReportedAllTheSame) {
    EXPECT_EQ(JournaledAtTheReport(true), "1");
    EXPECT_TRUE(Logged("its delivery is reported before the order journal holds its state"));
}

// A request written down for an order QV.mdb has not stored yet lives in the open order alone
// (and the journal). When its agency does not have it, the put-back goes there, ahead of any
// row: the order's insert writes the order without a request, and the journal holds it so.
// (Earlier versions cleared the row first, found none and left the request "P".)
TEST_F(StatusThread, APendingRequestOfAnOrderNotStoredYetIsPutBackInTheOpenOrder) {
    AddLink("레몬콜역삼", "BY-1", "L");  // Beyond: asked by the code it was sent
    std::string err;
    ASSERT_EQ(SelectCompDlvyDao(session, agencies, &err), DaoOk) << err;
    auto& beyond = Install<MockTextAgency>(AgencyFamily::Beyond);
    EXPECT_CALL(beyond, DeliveryStatusSearch(_, _))
        .WillOnce([](DeliveryStatusRecord& r, std::string& reply) {
            EXPECT_EQ(r.dlvy_code, "BY-D1");
            reply = "<RESULT_CODE>2001</RESULT_CODE>";
            return 2001;
        });
    OrderRecord* order = nullptr;
    {
        std::lock_guard lock(g_csOrderMap);
        order = orders.emplace(-1, NewOrder("7901"))->second.get();  // its insert to come
        OrderDeliveryPart& d = order->delivery;
        d.agc_code = "레몬콜역삼";
        d.agc_link_code = "BY-1";
        d.dlvy_code = "BY-D1";
        d.dlvy_status = "P";
        d.dlvy_submit_datetime = "2026-12-12 10:20:00";
    }
    JournalWith("7901");
    ASSERT_EQ(JournaledDeliveryState("7901"), "P");
    std::stop_source running;
    worker.RunPass(running.get_token());
    {
        std::lock_guard lock(g_csOrderMap);
        EXPECT_EQ(order->delivery.dlvy_status, "0");
        EXPECT_EQ(order->delivery.agc_code, "");
        EXPECT_EQ(order->delivery.dlvy_code, "");
        EXPECT_EQ(order->db_insert_pending, 1);
    }
    EXPECT_EQ(JournaledDeliveryState("7901"), "0");
    EXPECT_TRUE(Logged("레몬콜역삼 does not have delivery BY-D1 [2001]; request cleared"));
    EXPECT_FALSE(Logged("restore fail"));
}

// Only a state the agency names is stored for a finished order's delivery: a failure or no news
// changes nothing, and neither the closing of a delivery three hours old nor the putting back of
// a pending one the agency does not know runs on it. It is asked about again on the next pass,
// until three hours after its submit, and then let go as it is.
TEST_F(StatusThread, AFinishedOrdersDeliveryChangesOnlyByAStateTheAgencyNames) {
    AddLink("레몬콜역삼", "BY-1", "L");  // Beyond: asked by the code it was sent
    std::string err;
    ASSERT_EQ(SelectCompDlvyDao(session, agencies, &err), DaoOk) << err;
    auto& combineNet = Install<MockTextAgency>(AgencyFamily::CombineNet);
    auto& beyond = Install<MockTextAgency>(AgencyFamily::Beyond);
    struct Case {
        const char* status;
        const char* submitted;
        MockTextAgency* agency;
        int result;
        int state;
        int askedInTwoPasses;  // the second two minutes after the first
    };
    const Case cases[] = {
        {"2", "2026-12-12 07:31:00", &combineNet, 12029, 0, 1},  // three hours old at the second
        {"2", "2026-12-12 10:00:00", &combineNet, 0, 9, 2},      // a state of no meaning
        {"P", "2026-12-12 10:20:00", &beyond, 2001, 0, 2},       // the agency has no such order
        {"3", "2026-12-12 07:29:59", &combineNet, 0, 4, 0},      // older than three hours
        {"3", "", &combineNet, 0, 4, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(n));
        clock.SetNow({2026, 12, 12, 10, 30, 0, 0, 6});
        DeliveryStatusThread follower;
        OrderRecord& order = Delivery("DF" + std::to_string(n++), c.status,
                                      c.agency == &beyond ? "레몬콜역삼" : "스파이더강남");
        order.delivery.dlvy_submit_datetime = c.submitted;
        const int row = order.delivery.dlvy_id;
        const std::string agencyCode = order.delivery.agc_code;
        ASSERT_EQ(ModifyDlvyDao(session, order, &err), DaoOk) << err;
        OrderThreadTakesOut(order.app_order_id);  // the record is gone from here on
        int asked = 0;
        // The mocks are strict: a delivery let go is never asked about.
        if (c.askedInTwoPasses > 0)
            EXPECT_CALL(*c.agency, DeliveryStatusSearch(_, _))
                .WillRepeatedly([&](DeliveryStatusRecord& r, std::string& reply) {
                    ++asked;
                    r.state = c.state;
                    reply = "<RESULT_CODE>" + Code04(c.result) + "</RESULT_CODE>";
                    return c.result;
                });
        std::stop_source running;
        follower.RunPass(running.get_token());
        clock.Advance(std::chrono::minutes(2));
        follower.RunPass(running.get_token());
        EXPECT_EQ(asked, c.askedInTwoPasses);
        EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), c.status);
        EXPECT_EQ(DeliveryColumn(row, "agc_code"), agencyCode);
        EXPECT_EQ(DeliveryColumn(row, "dlvy_cplt_datetime"), "");
        ::testing::Mock::VerifyAndClearExpectations(c.agency);
        // The next case's passes ask about its own delivery only.
        std::lock_guard lock(g_csOrderMap);
        orders.ForgetLeftDelivery(row);
    }
    EXPECT_TRUE(reports.Reports().empty());
    EXPECT_FALSE(Logged("request cleared"));
}

// The detail's 주문배달 to an agency's own program: "9" and the hand-over's time, the codes of
// the request the order held kept, written as the detail writes them.
void HandOver(const CZentoba& session, OrderRecord& order) {
    {
        std::lock_guard lock(g_csOrderMap);
        order.delivery.dlvy_status = '9';
        order.delivery.dlvy_cplt_datetime = dispatch::NowDateTime();
    }
    std::string err;
    EXPECT_EQ(ModifyDlvyDao(session, order, &err), DaoOk) << err;
}

// Orders handed over to the agency's own program after their request ended cancelled (the
// agency's cancel, named in a pass; staff's 배달취소), one of them with its order then finished by
// the platform, and one submitted more than three hours before whose agency then cannot be
// reached: no pass asks the agency about the ended request again, so none reports its cancel a
// second time, writes "5" or "4" over the "9" or changes its codes. An order handed over while
// its request was live ("2") is still followed: its completion is stored and reported once.
// (Earlier versions asked about every "9" with codes: the cancel was reported again and "5"
// written over the hand-over; the old one was closed as "4".)
TEST_F(StatusThread, AHandOverAfterACancelledRequestIsNotAskedAboutTheEndedRequest) {
    struct Followed {
        const char* code;
        const char* submitted;
        OrderRecord* order;
        int row;
        std::string appOrderId;
    };
    // The first one beyond three hours old later on.
    Followed cancelledByTheAgency{"DA", "2026-12-12 07:00:00", nullptr, -1, ""};
    Followed cancelledByStaff{"DS", "2026-12-12 10:10:00", nullptr, -1, ""};
    Followed finished{"DF", "2026-12-12 10:10:00", nullptr, -1, ""};
    Followed live{"DL", "2026-12-12 10:10:00", nullptr, -1, ""};
    for (Followed* f : {&cancelledByTheAgency, &cancelledByStaff, &finished, &live}) {
        f->order = &Delivery(f->code, f == &live ? "2" : "1");
        f->order->delivery.dlvy_submit_datetime = f->submitted;
        f->row = f->order->delivery.dlvy_id;
        f->appOrderId = f->order->app_order_id;
        std::string err;
        ASSERT_EQ(ModifyDlvyDao(session, *f->order, &err), DaoOk) << err;
    }
    // The agency's states by delivery code; none: it cannot be reached.
    std::map<std::string, int> states{{"DA", 5}, {"DS", 1}, {"DF", 5}, {"DL", 2}};
    std::map<std::string, int> asked;
    auto& agency = Install<MockTextAgency>(AgencyFamily::CombineNet);
    EXPECT_CALL(agency, DeliveryStatusSearch(_, _))
        .WillRepeatedly([&](DeliveryStatusRecord& r, std::string& reply) {
            ++asked[r.dlvy_code];
            const auto state = states.find(r.dlvy_code);
            if (state == states.end()) {
                reply = "<RESULT_CODE>12029</RESULT_CODE>";
                return 12029;
            }
            r.state = state->second;
            return 0;
        });
    EXPECT_CALL(agency, DeliveryCancel(_, _))
        .WillOnce([](DeliveryCancelRequest& r, std::string& reply) {
            EXPECT_EQ(r.dlvy_code, "DS");
            reply = "<RESULT_CODE>0000</RESULT_CODE>";
            return 0;
        });
    std::stop_source running;

    worker.RunPass(running.get_token());  // the agency's cancels
    ASSERT_EQ(DeliveryColumn(cancelledByTheAgency.row, "dlvy_status"), "5");
    ASSERT_EQ(DeliveryColumn(finished.row, "dlvy_status"), "5");
    std::string reply;
    ASSERT_EQ(DeliveryCancel(*cancelledByStaff.order, reply,
                             "<AGENCY_CODE>스파이더강남</AGENCY_CODE><DLVY_CODE>DS</DLVY_CODE>"),
              0)
        << reply;
    ASSERT_EQ(DeliveryColumn(cancelledByStaff.row, "dlvy_status"), "5");
    ASSERT_EQ(reports.Reports().size(), 3u);
    const std::map<std::string, int> askedBefore = asked;

    clock.Advance(std::chrono::minutes(5));
    for (Followed* f : {&cancelledByTheAgency, &cancelledByStaff, &finished, &live})
        HandOver(session, *f->order);
    const std::string handedOverAt = DeliveryColumn(live.row, "dlvy_cplt_datetime");
    OrderThreadTakesOut(finished.appOrderId);
    states.erase("DA");  // the agency cannot be reached from here on
    states["DS"] = 5;
    states["DF"] = 5;
    states["DL"] = 4;
    for (int pass = 0; pass < 2; ++pass) {
        clock.Advance(std::chrono::seconds(31));
        worker.RunPass(running.get_token());
    }

    for (const Followed* f : {&cancelledByTheAgency, &cancelledByStaff, &finished}) {
        SCOPED_TRACE(f->code);
        EXPECT_EQ(asked[f->code], askedBefore.count(f->code) ? askedBefore.at(f->code) : 0);
        EXPECT_EQ(DeliveryColumn(f->row, "dlvy_status"), "9");
        EXPECT_EQ(DeliveryColumn(f->row, "agc_code"), "스파이더강남");
        EXPECT_EQ(DeliveryColumn(f->row, "dlvy_code"), f->code);
        EXPECT_EQ(DeliveryColumn(f->row, "dlvy_cplt_datetime"), handedOverAt);
    }
    EXPECT_EQ(asked["DL"], askedBefore.at("DL") + 1);
    EXPECT_EQ(DeliveryColumn(live.row, "dlvy_status"), "4");
    std::vector<std::string> reported;
    for (const auto& report : reports.Reports()) reported.push_back(report.Body("STATUS"));
    EXPECT_EQ(reported, (std::vector<std::string>{"0", "0", "0", "1"}));
    std::lock_guard lock(g_csOrderMap);
    EXPECT_EQ(cancelledByTheAgency.order->delivery.dlvy_status, "9");
    EXPECT_EQ(cancelledByStaff.order->delivery.dlvy_status, "9");
}

// An end is reported once, by whoever stores it. Staff's 배달취소 of a live rider and a pass that
// hears the agency's "5" for the same delivery, in either order: the one that finds the delivery
// as it asked claims the end under the open-order lock before it writes or reports; the other
// writes and reports nothing. The order still open, or gone from the open orders (the delivery
// kept of it). (Earlier versions reported the cancel whatever the pass had stored meanwhile, and
// a pass wrote and reported its answer before it looked whether the record had moved on.)
TEST_F(StatusThread, AnEndIsStoredAndReportedOnceWhoeverHearsItFirst) {
    enum class First { TheCancel, ThePass };
    struct Case {
        const char* name;
        First first;
        bool left;
    };
    const Case cases[] = {
        {"the cancel answered during the pass's question", First::TheCancel, false},
        {"the pass's answer while the cancel is out", First::ThePass, false},
        {"the cancel answered during the pass's question, the order gone", First::TheCancel, true},
        {"the pass's answer while the cancel is out, the order gone", First::ThePass, true},
    };
    auto& agency = Install<MockTextAgency>(AgencyFamily::CombineNet);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.Advance(std::chrono::minutes(1));
        const std::string code = "DC" + std::to_string(n++);
        OrderRecord* order = &Delivery(code, "1");
        order->delivery.dlvy_submit_datetime = "2026-12-12 10:10:00";
        const int row = order->delivery.dlvy_id;
        std::string err;
        ASSERT_EQ(ModifyDlvyDao(session, *order, &err), DaoOk) << err;
        const OpenedOrder opened = OpenedFrom(*order);
        OrderRecord copy = *order;
        if (c.left) {
            OrderThreadTakesOut(order->app_order_id, 'C');
            order = nullptr;
            copy.order_status = "C";
        }
        const std::size_t reported = reports.Reports().size();
        dispatch::OpenDelivery into;
        {
            std::lock_guard lock(g_csOrderMap);
            into = dispatch::AskedOpenDelivery(orders, opened, copy);
        }
        const std::string request =
            "<AGENCY_CODE>스파이더강남</AGENCY_CODE><DLVY_CODE>" + code + "</DLVY_CODE>";
        std::string cancelTime;
        int cancelled = -1;
        std::string cancelReply;
        const auto staffCancel = [&] {
            cancelled = DeliveryCancel(copy, cancelReply, request, &into);
            cancelTime = copy.delivery.dlvy_cancel_datetime;
        };
        std::promise<void> atTheAgency, passDone;
        if (c.first == First::TheCancel) {
            EXPECT_CALL(agency, DeliveryCancel(_, _))
                .WillOnce([](DeliveryCancelRequest&, std::string& reply) {
                    reply = "<RESULT_CODE>0000</RESULT_CODE>";
                    return 0;
                });
            EXPECT_CALL(agency, DeliveryStatusSearch(_, _))
                .WillOnce([&](DeliveryStatusRecord& r, std::string&) {
                    staffCancel();  // answered while the pass waits for the agency
                    clock.Advance(std::chrono::seconds(5));
                    r.state = 5;
                    return 0;
                });
            std::stop_source running;
            worker.RunPass(running.get_token());
        } else {
            EXPECT_CALL(agency, DeliveryCancel(_, _))
                .WillOnce([&](DeliveryCancelRequest&, std::string& reply) {
                    atTheAgency.set_value();
                    passDone.get_future().wait();
                    clock.Advance(std::chrono::seconds(5));
                    reply = "<RESULT_CODE>0000</RESULT_CODE>";
                    return 0;
                });
            EXPECT_CALL(agency, DeliveryStatusSearch(_, _))
                .WillOnce([](DeliveryStatusRecord& r, std::string&) {
                    r.state = 5;
                    return 0;
                });
            std::thread staff(staffCancel);
            atTheAgency.get_future().wait();
            std::stop_source running;
            worker.RunPass(running.get_token());
            passDone.set_value();
            staff.join();
        }
        ::testing::Mock::VerifyAndClearExpectations(&agency);
        EXPECT_EQ(cancelled, 0) << cancelReply;
        EXPECT_EQ(into.fate, c.first == First::TheCancel ? dispatch::OpenDelivery::Fate::Taken
                                                         : dispatch::OpenDelivery::Fate::Changed);
        const auto sent = reports.Reports();
        ASSERT_EQ(sent.size(), reported + 1) << "the end reported once";
        EXPECT_EQ(sent.back().Body("STATUS"), "0");
        EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "5");
        // The time is the one of whoever stored the end, never rewritten by the other.
        if (c.first == First::TheCancel) {
            EXPECT_EQ(DeliveryColumn(row, "dlvy_cancel_datetime"), cancelTime);
        } else {
            EXPECT_NE(DeliveryColumn(row, "dlvy_cancel_datetime"), cancelTime);
        }
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* now = c.left ? orders.LeftDelivery(row) : order;
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->delivery.dlvy_status, "5");
        EXPECT_EQ(now->delivery.dlvy_cancel_datetime, DeliveryColumn(row, "dlvy_cancel_datetime"));
    }
    // Ended: no pass asks about any of them again (the strict mock has no expectation left).
    std::stop_source running;
    worker.RunPass(running.get_token());
}

// A restart forgets no delivery of a finished order that the passes followed: before the first
// pass asks anything, the deliveries are read back from the rows, by their submit time, of orders
// completed or cancelled and not among the open orders, as a pass would ask about them. A rider
// called at 23:40 is still followed after a restart at 00:10; a request older than three hours, an
// ended one, a hand-over after an ended request and an order placed before the read's bound are
// not; an open order is asked about as such, once. A read that found QV.mdb held is made again at
// the next pass. (Earlier versions kept those deliveries in memory only: after a restart a rider
// completed or a cancel answered while the program was down was never asked about.)
TEST_F(StatusThread, ARestartFollowsTheDeliveriesOfFinishedOrdersFromTheirRows) {
    clock.SetNow({2026, 12, 13, 0, 10, 0, 0, 0});
    struct Row {
        const char* code;
        const char* orderStatus;  // in QV.mdb
        const char* placed;       // order_datetime
        const char* submitted;    // dlvy_submit_datetime
        const char* dlvyStatus;
        bool open;  // among the open orders (the journal brought it back)
        int asked;  // in the start's first pass
    };
    const Row rows[] = {
        {"R-LIVE", "C", "2026-12-12 23:50:00", "2026-12-12 23:55:00", "1", false, 1},
        {"R-NIGHT", "E", "2026-12-12 23:35:00", "2026-12-12 23:40:00", "3", false, 1},
        {"R-OLD", "C", "2026-12-12 21:00:00", "2026-12-12 21:09:59", "2", false, 0},
        {"R-DONE", "E", "2026-12-12 23:50:00", "2026-12-12 23:55:00", "4", false, 0},
        {"R-ENDED", "C", "2026-12-12 23:50:00", "2026-12-12 23:55:00", "5", false, 0},
        {"R-HANDED", "C", "2026-12-12 23:50:00", "2026-12-12 23:55:00", "9", false, 0},
        {"R-BOOKED", "C", "2026-12-05 23:00:00", "2026-12-12 23:55:00", "1", false, 0},
        {"R-OPEN", "C", "2026-12-12 23:50:00", "2026-12-12 23:55:00", "2", true, 1},
        {"R-ACCEPTED", "M", "2026-12-12 23:50:00", "2026-12-12 23:55:00", "2", true, 1},
    };
    std::map<std::string, int> rowIds;
    for (const Row& r : rows) {
        OrderRecord& order = Delivery(r.code, r.dlvyStatus);
        order.order_datetime = r.placed;
        order.order_status = r.orderStatus;
        order.delivery.dlvy_submit_datetime = r.submitted;
        // Handed over after its request was cancelled.
        if (std::string(r.code) == "R-HANDED")
            order.delivery.dlvy_cancel_datetime = "2026-12-12 23:58:00";
        rowIds[r.code] = order.delivery.dlvy_id;
        std::string err;
        ASSERT_EQ(ModifyDlvyDao(session, order, &err), DaoOk) << err;
        orderDb.Execute(
            "UPDATE s_order SET order_status = ?, order_datetime = ? WHERE order_id = ?",
            {std::string(r.orderStatus), std::string(r.placed), order.order_id});
    }
    // The start's open orders: only those it found open (the rest left before the restart).
    {
        std::lock_guard lock(g_csOrderMap);
        for (auto it = orders.begin(); it != orders.end();) {
            const std::string code = it->second->delivery.dlvy_code;
            const bool open = std::any_of(std::begin(rows), std::end(rows),
                                          [&](const Row& r) { return r.open && code == r.code; });
            it = open ? std::next(it) : orders.erase(it);
        }
    }
    std::map<std::string, int> asked;
    auto& agency = Install<MockTextAgency>(AgencyFamily::CombineNet);
    EXPECT_CALL(agency, DeliveryStatusSearch(_, _))
        .WillRepeatedly([&](DeliveryStatusRecord& r, std::string&) {
            ++asked[r.dlvy_code];
            r.state = r.dlvy_code == "R-LIVE" ? 5 : r.dlvy_code == "R-NIGHT" ? 4 : 2;
            return 0;
        });

    // The first pass finds QV.mdb held: nothing of the finished orders is known yet. (The
    // program's connection waits a short while for it here.)
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=200;NoCreat=1;");
    orderDb.Close();
    std::string err;
    ASSERT_EQ(orderDb.Open(folder.File("QV.mdb"), &err), 0) << err;
    Database holder;
    ASSERT_EQ(holder.Open(folder.File("QV.mdb"), &err), 0) << err;
    holder.Execute("BEGIN EXCLUSIVE");
    std::stop_source running;
    worker.RunPass(running.get_token());
    holder.Execute("ROLLBACK");
    EXPECT_TRUE(Logged("the deliveries of finished orders are not read"));
    EXPECT_EQ(asked.count("R-LIVE"), 0u);

    clock.Advance(std::chrono::seconds(31));
    asked.clear();
    worker.RunPass(running.get_token());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(asked[r.code], r.asked);
    }
    EXPECT_EQ(DeliveryColumn(rowIds["R-LIVE"], "dlvy_status"), "5");
    EXPECT_EQ(DeliveryColumn(rowIds["R-LIVE"], "dlvy_cancel_datetime"), "2026-12-13 00:10:31");
    EXPECT_EQ(DeliveryColumn(rowIds["R-NIGHT"], "dlvy_status"), "4");
    EXPECT_EQ(DeliveryColumn(rowIds["R-NIGHT"], "dlvy_cplt_datetime"), "2026-12-13 00:10:31");
    std::vector<std::string> reported;
    for (const auto& report : reports.Reports()) reported.push_back(report.Body("STATUS"));
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<std::string>{"0", "1"}));
    EXPECT_TRUE(Logged("the start follows 2 deliveries of finished orders"));

    // Ended now: the next passes ask about the open ones only.
    clock.Advance(std::chrono::seconds(31));
    asked.clear();
    worker.RunPass(running.get_token());
    EXPECT_EQ(asked, (std::map<std::string, int>{{"R-ACCEPTED", 1}, {"R-OPEN", 1}}));
    EXPECT_EQ(reports.Reports().size(), 2u);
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

// The start's report holds the first store-mapping search back (the main window's hold): the
// deliveries are asked about pass after pass meanwhile, the search comes in the first pass
// after the hold ends, and no later pass asks the hold again.
TEST_F(StatusThread, TheFirstMappingSearchWaitsForTheHoldAndTheDeliveriesDoNot) {
    Delivery("D1", "1");
    AddLink("바로고", "B-77", "R");
    std::atomic<std::size_t> searchedAfterQueries{0};
    std::atomic<int> asked{0}, askedBeforeSearch{0};
    AnswerMapping([&](const FakePlatformServer::Envelope&) {
        // The worker waits for this answer: what it asked so far is all there.
        if (searchedAfterQueries == 0) {
            searchedAfterQueries = Queries().size();
            askedBeforeSearch = asked.load();
        }
        Json::Value body(Json::objectValue);
        body["POS_LINK_CODE"] = "";
        body["LINK_STATUS"] = "R";  // still waiting: every pass asks again
        return body;
    });
    AgencyAnswersNoNews();
    // Held until the deliveries' third pass has asked its agency.
    worker.SetFirstPassHold([&] {
        ++asked;
        return Queries().size() < 3;
    });
    ASSERT_EQ(worker.StatusThreadStart(), 0);
    ASSERT_TRUE(WaitFor([&] { return MappingSearches().size() >= 3; }));
    ASSERT_EQ(worker.StatusThreadStop(), 0);
    // A search the stop cut off may still be in its handler, which reads this test's locals.
    platformServer.Peer().Stop();
    EXPECT_EQ(searchedAfterQueries.load(), 3u);
    EXPECT_GT(askedBeforeSearch.load(), 3);  // the turns between the passes asked too
    EXPECT_EQ(Log().find("[DeliveryStatusThread] the store-mapping search waits for the start's "
                         "report run"),
              Log().rfind("[DeliveryStatusThread] the store-mapping search waits"))
        << "said once";
    EXPECT_TRUE(Logged("[DeliveryStatusThread] the store-mapping search waits"));
    // The passes after it searched without asking the hold.
    EXPECT_EQ(asked.load(), askedBeforeSearch.load());
}

// A search the hold kept back runs at the first turn after it ends, not a period later.
TEST_F(StatusThread, AHeldMappingSearchRunsAtTheFirstTurnAfterTheHold) {
    Delivery("D1", "1");
    AddLink("바로고", "B-77", "R");
    std::atomic<std::uint64_t> searchedAt{0};
    std::atomic<std::size_t> searchedAfterQueries{0};
    AnswerMapping([&](const FakePlatformServer::Envelope&) {
        if (searchedAt == 0) {
            searchedAfterQueries = Queries().size();
            searchedAt = GetClock().TickMs();  // last: the test waits for it
        }
        Json::Value body(Json::objectValue);
        body["POS_LINK_CODE"] = "";
        body["LINK_STATUS"] = "R";
        return body;
    });
    AgencyAnswersNoNews();
    // Held at the first pass and at the turn after it.
    std::atomic<int> asked{0};
    worker.SetFirstPassHold([&] { return ++asked <= 2; });
    ASSERT_EQ(worker.StatusThreadStart(), 0);
    // The search is recorded when it arrives and answered after: waiting for the answer keeps
    // the stop below from cutting it off before the handler has looked at the queries.
    ASSERT_TRUE(WaitFor([&] { return searchedAt.load() != 0; }));
    ASSERT_EQ(worker.StatusThreadStop(), 0);
    platformServer.Peer().Stop();
    ASSERT_FALSE(Queries().empty());
    EXPECT_EQ(searchedAfterQueries.load(), 1u);  // before the second pass
    EXPECT_LT(searchedAt.load() - Queries()[0].tick, DeliveryStatusThread::kPollPeriodMs);
    EXPECT_EQ(asked.load(), 3);
}

// A reload that fails keeps the linked agencies in use, logged with its cause, until a later
// pass reads them.
TEST_F(StatusThread, FailedReloadKeepsTheLinkedAgenciesInUse) {
    AddLink("바로고", "B-1", "L");  // stored since the agencies in use were read
    auto publish = [](Database* db) {
        std::lock_guard lock(g_csSettingsDb);
        g_pSettingsDb = db;
    };
    publish(nullptr);
    ASSERT_EQ(worker.StatusThreadStart(), 0);
    ASSERT_TRUE(WaitFor(
        [&] { return Logged("[DeliveryStatusThread] the linked agencies in use are kept"); }));
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 [DeliveryStatusThread::SelectCompDlvyDao] "
               "LoadDatabase fail.[-2] :"));
    EXPECT_TRUE(AgencyLinked("스파이더강남"));
    EXPECT_FALSE(AgencyLinked("바로고"));
    publish(&settingsDb);
    ASSERT_TRUE(WaitFor([&] { return AgencyLinked("바로고"); }));
    EXPECT_TRUE(AgencyLinked("스파이더강남"));
}

// A pending delivery at an agency whose refusal puts the request back, while another program
// holds QVST.mdb through one reload of the linked agencies (taken at the reload's probe, held
// past the connection's wait) and lets it go before the next pass. The screens take the
// agencies meanwhile: a lookup of a linked agency (as the 주문배달 picker and the dispatchers
// make) is made while the reload still stands at its probe with the file held. The reload
// fails and keeps what is in use, so the next pass asks the agency, and the request stays
// pending with its agency and code; nothing is cleared.
TEST_F(StatusThread, AReloadOnAHeldFileKeepsAPendingDeliveryAndItsAgency) {
    // A held file fails a statement after 200 ms here.
    settingsDb.Close();
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=200;NoCreat=1;");
    std::string err;
    ASSERT_EQ(settingsDb.Open(folder.File("QVST.mdb"), &err), 0) << err;
    AddLink("레몬콜역삼", "BY-1", "L");  // Beyond: asked by the code it was sent
    ASSERT_EQ(SelectCompDlvyDao(session, agencies, &err), DaoOk) << err;
    OrderRecord& order = Delivery("VD-1", "P", "레몬콜역삼");
    order.delivery.agc_link_code = "BY-1";
    order.delivery.dlvy_submit_datetime = "2026-12-12 10:00:00";
    ASSERT_EQ(ModifyDlvyPendingDao(session, order, &err), DaoOk) << err;
    const int row = order.delivery.dlvy_id;
    ASSERT_EQ(dispatch::PendingCheckOf("레몬콜역삼"), dispatch::PendingCheck::StateOrRestore);
    // The agency has the request and has not named its state yet.
    auto& beyond = Install<MockTextAgency>(AgencyFamily::Beyond);
    int asked = 0;
    EXPECT_CALL(beyond, DeliveryStatusSearch(_, _))
        .WillRepeatedly([&](DeliveryStatusRecord& r, std::string&) {
            EXPECT_EQ(r.dlvy_code, "VD-1");
            ++asked;
            return 0;
        });

    Database holder;
    ASSERT_EQ(holder.Open(folder.File("QVST.mdb")), 0);
    // The screen's side: it takes g_csAgencyMap for its lookup and tells the probe it is done.
    std::mutex mutex;
    std::condition_variable changed;
    bool screenDone = false;
    bool doneWhileHeld = false;
    std::optional<AgencyInfo> seen;
    std::thread screen;
    int reloads = 0;
    SetAgencyReloadProbe([&] {
        if (++reloads != 1) return;
        holder.Execute("BEGIN EXCLUSIVE");
        screen = std::thread([&] {
            auto found = dispatch::FindLinkedAgency("레몬콜역삼");
            std::lock_guard lock(mutex);
            seen = std::move(found);
            screenDone = true;
            changed.notify_all();
        });
        {
            // The reload stays at its probe until the screen has its answer. The bound only
            // keeps a reload that held the lock here from hanging the test: a free lock is taken
            // at once, far within it.
            std::unique_lock lock(mutex);
            doneWhileHeld =
                changed.wait_for(lock, std::chrono::seconds(10), [&] { return screenDone; });
        }
    });
    std::stop_source running;
    worker.RunPass(running.get_token());  // the reload on the held file
    SetAgencyReloadProbe({});
    holder.Execute("COMMIT");
    holder.Close();
    ASSERT_TRUE(screen.joinable());
    screen.join();
    EXPECT_TRUE(doneWhileHeld) << "the screen waited for the reload";
    ASSERT_TRUE(seen.has_value()) << "the screen found the agencies emptied";
    EXPECT_EQ(seen->link_code, "BY-1");
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(
        Logged("[DeliveryStatusThread::SelectCompDlvyDao] LoadDatabase fail.[-2] :[5] "
               "[SQLite]database is locked (5)"));
    EXPECT_TRUE(Logged("[DeliveryStatusThread] the linked agencies in use are kept"));
    EXPECT_TRUE(AgencyLinked("레몬콜역삼"));

    // The next pass, the file free: the agency is asked, the reload goes through.
    AddLink("바로고", "B-1", "L");
    worker.RunPass(running.get_token());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(AgencyLinked("바로고"));
    EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "P");
    EXPECT_EQ(DeliveryColumn(row, "agc_code"), "레몬콜역삼");
    EXPECT_EQ(DeliveryColumn(row, "dlvy_code"), "VD-1");
    {
        std::lock_guard lock(g_csOrderMap);
        EXPECT_EQ(order.delivery.dlvy_status, "P");
        EXPECT_EQ(order.delivery.agc_code, "레몬콜역삼");
    }
    EXPECT_FALSE(Logged("Invalid Agency Code"));
    EXPECT_FALSE(Logged("request cleared"));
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

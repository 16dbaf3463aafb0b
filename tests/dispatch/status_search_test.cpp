#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/http.h"

#include "core/tagged_text.h"
#include "db/delivery_dao.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/delivery_handlers.h"
#include "dispatch_fixture.h"
#include "platform/delivery_row.h"

namespace {

using ::testing::_;
using ::testing::Return;

class StatusSearch : public DispatchFixture {
  protected:
    // An open delivery as the status thread finds it.
    OrderRecord& OpenDelivery(const std::string& agencyCode, const std::string& status,
                              const std::string& submitted = "2026-12-12 10:00:00") {
        OrderRecord& order = StoredOrder("8" + std::to_string(++m_orders));
        OrderDeliveryPart& d = order.delivery;
        d.agc_code = agencyCode;
        d.agc_link_code = "ORDER-LINK";
        d.dlvy_code = "VD-1";
        d.dlvy_status = status;
        d.dlvy_submit_datetime = submitted;
        d.rider_nm = "김기사";
        d.rider_phone = "010-7";
        d.prepaid_total_price = "0";
        d.cash_total_price = "21000";
        d.card_total_price = "0";
        return order;
    }
    int Poll(OrderRecord& order, std::string& reply) {
        return DeliveryStatusSearch(order, reply,
                                    "<AGENCY_CODE>" + order.delivery.agc_code +
                                        "</AGENCY_CODE><DLVY_CODE>" + order.delivery.dlvy_code +
                                        "</DLVY_CODE>");
    }
    MockVroong& VroongAnswers(VroongStatusRequest answer) {
        Link("부릉강남", "V-1");
        auto& vroong = Install<MockVroong>(AgencyFamily::Vroong);
        EXPECT_CALL(vroong, DeliveryStatusSearch(_, _))
            .WillRepeatedly([answer](VroongStatusRequest& r, AgencyErrorRecord&) {
                EXPECT_EQ(r.delivery_id, "VD-1");
                r = answer;
                return 0;
            });
        return vroong;
    }

  private:
    int m_orders = 0;
};

TEST_F(StatusSearch, ACompletedDeliveryIsStoredAndReported) {
    VroongStatusRequest answer;
    answer.delivery_id = "VD-1";
    answer.status = "completed";
    answer.base_fee = 3000;
    answer.extra_fee = 500;
    answer.agent_name = "박기사";
    answer.agent_phone = "010-9";
    answer.delivery_value = 21000;
    answer.payment_method = "CREDIT_CARD";
    VroongAnswers(answer);
    OrderRecord& order = OpenDelivery("부릉강남", "3");

    std::string reply;
    ASSERT_EQ(Poll(order, reply), 0);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>부릉강남"
              "</AGENCY_CODE><DLVY_CODE>VD-1</DLVY_CODE><DLVY_STATUS>4</DLVY_STATUS><DLVY_CHARGE>"
              "3000</DLVY_CHARGE><DLVY_SURCHARGE>500</DLVY_SURCHARGE><RIDER_NAME>박기사"
              "</RIDER_NAME><RIDER_PHONE>010-9</RIDER_PHONE><PAY_TYPE>2</PAY_TYPE>"
              "<ORDER_TOTAL_PRICE>21000</ORDER_TOTAL_PRICE><CASH_TOTAL_PRICE>0</CASH_TOTAL_PRICE>"
              "<CARD_TOTAL_PRICE>21000</CARD_TOTAL_PRICE>");
    const OrderDeliveryPart& d = order.delivery;
    EXPECT_EQ(d.dlvy_status, "4");
    EXPECT_EQ(d.dlvy_cplt_datetime, kNow);
    EXPECT_EQ(d.dlvy_base_charge, "3000");
    EXPECT_EQ(d.rider_nm, "박기사");
    EXPECT_EQ(d.pay_class, "2");
    EXPECT_EQ(d.card_total_price, "21000");
    EXPECT_EQ(d.cash_total_price, "0");
    EXPECT_EQ(d.prepaid_total_price, "0");
    EXPECT_EQ(DeliveryColumn(d.dlvy_id, "dlvy_status"), "4");
    EXPECT_EQ(DeliveryColumn(d.dlvy_id, "dlvy_cplt_datetime"), kNow);
    EXPECT_EQ(DeliveryColumn(d.dlvy_id, "card_total_price"), "21000");

    auto sent = reports.Reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Body("STATUS"), "1");
    EXPECT_EQ(sent[0].Body("PRICE"), "3500");
    EXPECT_EQ(sent[0].Body("NAME"), "부릉");
}

TEST_F(StatusSearch, AnUnchangedStateChangesNothing) {
    VroongStatusRequest answer;
    answer.delivery_id = "VD-1";
    answer.status = "PICKING_UP";
    answer.agent_name = "박기사";
    VroongAnswers(answer);
    OrderRecord& order = OpenDelivery("부릉강남", "2");
    std::string reply;
    EXPECT_EQ(Poll(order, reply), 0);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(order.delivery.rider_nm, "김기사");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "0");
    EXPECT_TRUE(reports.Reports().empty());
}

TEST_F(StatusSearch, AnAnswerOfNoKnownStateIsNoNews) {
    Link("로드보이1", "R-1");
    auto& roadvoy = Install<MockRoadvoy>(AgencyFamily::Roadvoy);
    EXPECT_CALL(roadvoy, DeliveryStatusSearch(_, _))
        .WillOnce([](RoadvoyStatusRequest& r, AgencyResult&) {
            EXPECT_EQ(r.shop_id, "R-1");
            r.ret_delivery_status = 6;  // no state of ours
            r.ret_order_amt = 9999;
            return 0;
        });
    OrderRecord& order = OpenDelivery("로드보이1", "2");
    std::string reply;
    EXPECT_EQ(Poll(order, reply), 0);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(order.delivery.dlvy_status, "2");  // still polled
    EXPECT_EQ(order.delivery.rider_nm, "김기사");
    EXPECT_EQ(order.delivery.cash_total_price, "21000");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "0");
}

TEST_F(StatusSearch, FailureWithinThreeHoursLeavesTheDelivery) {
    Link("달리고1", "D-1");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    EXPECT_CALL(daligo, DeliveryStatusSearch(1, _, _))
        .WillRepeatedly([](int, DaligoStatusRequest&, AgencyResult& result) {
            result.message = "timeout";
            return 12002;
        });
    // Exactly three hours ago is not more than three hours ago.
    for (const char* submitted : {"2026-12-12 10:00:00", "2026-12-12 07:30:00"}) {
        OrderRecord& order = OpenDelivery("달리고1", "1", submitted);
        std::string reply;
        EXPECT_EQ(Poll(order, reply), 12002);
        EXPECT_EQ(reply,
                  "<RESULT_CODE>12002</RESULT_CODE><MESSAGE>DeliveryStatusSearch fail</MESSAGE>");
        EXPECT_EQ(order.delivery.dlvy_status, "1") << submitted;
    }
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 DeliveryStatusSearch fail.[12002]: timeout"));
}

TEST_F(StatusSearch, FailureAfterThreeHoursClosesTheDeliveryAsCompleted) {
    Link("달리고1", "D-1");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    EXPECT_CALL(daligo, DeliveryStatusSearch(_, _, _)).WillRepeatedly(Return(-1));
    for (const char* submitted : {"2026-12-12 07:29:59", ""}) {
        OrderRecord& order = OpenDelivery("달리고1", "2", submitted);
        std::string reply;
        EXPECT_EQ(Poll(order, reply), 0);
        EXPECT_EQ(reply,
                  "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>DeliveryStatusSearch fail</MESSAGE>");
        const OrderDeliveryPart& d = order.delivery;
        EXPECT_EQ(d.dlvy_status, "4") << submitted;
        EXPECT_EQ(d.dlvy_cplt_datetime, "");
        // Nothing came from the agency: the rider and the amounts stay as recorded.
        EXPECT_EQ(d.rider_nm, "김기사");
        EXPECT_EQ(d.cash_total_price, "21000");
        EXPECT_EQ(DeliveryColumn(d.dlvy_id, "dlvy_status"), "4");
        EXPECT_EQ(DeliveryColumn(d.dlvy_id, "cash_total_price"), "21000");
    }
    EXPECT_TRUE(reports.Reports().empty());
}

// A hand-over to the agency's own program ("9") keeps the codes of the request the order held.
// After that request ended cancelled the agency is not asked: nothing is stored, closed or
// reported, however old the submit. Over a live request it is asked as ever (here it fails, and
// the submit is three hours old: the delivery is closed).
TEST_F(StatusSearch, AHandOverAfterACancelledRequestIsNotAsked) {
    Link("달리고1", "D-1");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    EXPECT_CALL(daligo, DeliveryStatusSearch(_, _, _)).WillOnce(Return(-1));
    OrderRecord& cancelled = OpenDelivery("달리고1", "9", "2026-12-12 07:00:00");
    OrderRecord& live = OpenDelivery("달리고1", "9", "2026-12-12 07:00:00");
    cancelled.delivery.dlvy_cancel_datetime = "2026-12-12 07:20:00";
    for (OrderRecord* order : {&cancelled, &live})
        order->delivery.dlvy_cplt_datetime = "2026-12-12 10:25:00";

    std::string reply;
    EXPECT_EQ(Poll(cancelled, reply), 0);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(cancelled.delivery.dlvy_status, "9");
    EXPECT_EQ(cancelled.delivery.dlvy_code, "VD-1");
    EXPECT_EQ(DeliveryColumn(cancelled.delivery.dlvy_id, "dlvy_status"), "0");

    EXPECT_EQ(Poll(live, reply), 0);
    EXPECT_EQ(live.delivery.dlvy_status, "4");
    EXPECT_TRUE(reports.Reports().empty());
}

TEST_F(StatusSearch, AnExchangeCutOffByOurStopNeverClosesTheDelivery) {
    Link("달리고1", "D-1");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    EXPECT_CALL(daligo, DeliveryStatusSearch(_, _, _)).WillRepeatedly(Return(12017));
    std::stop_source stopping;
    stopping.request_stop();
    HttpAbortScope scope(stopping.get_token());  // as the status thread's, being stopped
    OrderRecord& order = OpenDelivery("달리고1", "2", "2026-12-12 07:29:59");
    std::string reply;
    EXPECT_EQ(Poll(order, reply), 12017);
    EXPECT_EQ(order.delivery.dlvy_status, "2");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "0");
}

// ---- Pending deliveries ("P": the submit's outcome is not known) ---------------------------

class PendingStatusSearch : public StatusSearch {
  protected:
    // A delivery written down before its submit, whose answer never came.
    OrderRecord& Pending(const std::string& agencyCode, const std::string& linkCode,
                         const std::string& submitted = "2026-12-12 10:00:00") {
        Link(agencyCode, linkCode);
        OrderRecord& order = OpenDelivery(agencyCode, "P", submitted);
        std::string err;
        EXPECT_EQ(ModifyDlvyPendingDao(session, order, &err), DaoOk) << err;
        return order;
    }
    // The family's client answers every status search with `result` (and state 2 on 0).
    void Answer(AgencyFamily family, int result) {
        auto& client = Install<MockTextAgency>(family);
        EXPECT_CALL(client, DeliveryStatusSearch(_, _))
            .WillRepeatedly([result](DeliveryStatusRecord& r, std::string&) {
                EXPECT_EQ(r.dlvy_code, "VD-1");
                if (result == 0) {
                    r.state = 2;
                    r.rider_name = "박기사";
                }
                return result;
            });
    }
};

// Asked at the agency by the code it was sent, the state answers the pending delivery.
TEST_F(PendingStatusSearch, TheAgencysStateSettlesIt) {
    OrderRecord& order = Pending("레몬콜역삼", "BY-1");
    Answer(AgencyFamily::Beyond, 0);
    std::string reply;
    ASSERT_EQ(Poll(order, reply), 0);
    EXPECT_EQ(order.delivery.dlvy_status, "2");
    EXPECT_EQ(order.delivery.dlvy_dispatch_datetime, kNow);
    EXPECT_EQ(order.delivery.rider_nm, "박기사");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "2");
    EXPECT_EQ(TaggedValue(reply, "DLVY_STATUS"), "2");
}

// The agency itself does not know the delivery: it never arrived, and the row goes back to what
// it was before the request. A status store that does not know it tells nothing (it learns of a
// delivery only after the agency took it), nor does an exchange cut off or cut short.
TEST_F(PendingStatusSearch, AnAgencyThatDoesNotKnowItPutsTheRowBack) {
    OrderRecord& unknown = Pending("레몬콜역삼", "BY-1");
    Answer(AgencyFamily::Beyond, 1001);
    std::string reply;
    EXPECT_EQ(Poll(unknown, reply), 1001);
    EXPECT_EQ(reply, "<RESULT_CODE>1001</RESULT_CODE><MESSAGE>DeliveryStatusSearch fail</MESSAGE>");
    EXPECT_EQ(unknown.delivery.dlvy_status, "0");
    EXPECT_EQ(unknown.delivery.agc_code, "");
    EXPECT_EQ(unknown.delivery.dlvy_code, "");
    EXPECT_EQ(DeliveryColumn(unknown.delivery.dlvy_id, "dlvy_status"), "0");
    EXPECT_EQ(DeliveryColumn(unknown.delivery.dlvy_id, "agc_code"), "");
    EXPECT_EQ(DeliveryColumn(unknown.delivery.dlvy_id, "dlvy_submit_datetime"), "");
    EXPECT_TRUE(
        Logged("WARNING 2026-12-12 10:30:00 DeliveryStatusSearch: 레몬콜역삼 does not have "
               "delivery VD-1 [1001]; request cleared\n"));

    OrderRecord& atTheStore = Pending("스파이더강남", "S-1");
    Answer(AgencyFamily::CombineNet, 1001);
    EXPECT_EQ(Poll(atTheStore, reply), 1001);
    EXPECT_EQ(atTheStore.delivery.dlvy_status, "P");
    EXPECT_EQ(DeliveryColumn(atTheStore.delivery.dlvy_id, "dlvy_status"), "P");

    OrderRecord& cutOff = Pending("레몬콜역삼", "BY-1");
    std::stop_source stopping;
    stopping.request_stop();
    {
        HttpAbortScope scope(stopping.get_token());
        EXPECT_EQ(Poll(cutOff, reply), 1001);
    }
    EXPECT_EQ(cutOff.delivery.dlvy_status, "P");
    EXPECT_EQ(DeliveryColumn(cutOff.delivery.dlvy_id, "dlvy_status"), "P");
}

// Staff settled the pending delivery (접수확인: its row "1") while the agency was asked, and
// the open order has not heard of it yet. The agency's refusal then finds no pending row to put
// back: the row stays staff's, and the open order is not marked for the order store to write,
// which would write "P" over their "1".
TEST_F(PendingStatusSearch, ARowStaffSettledMeanwhileStaysTheirs) {
    OrderRecord& order = Pending("레몬콜역삼", "BY-1");
    OrderRecord settled = order;
    std::string err;
    ASSERT_EQ(KeepPendingDlvyDao(session, settled, &err), DaoOk) << err;
    Answer(AgencyFamily::Beyond, 1001);
    std::string reply;
    EXPECT_EQ(Poll(order, reply), 1001);
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "1");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "agc_code"), "레몬콜역삼");
    EXPECT_EQ(order.delivery.dlvy_status, "P");
    EXPECT_EQ(order.delivery_pending, 0);
    EXPECT_TRUE(Logged("Delivery status search restore fail: ClearPendingDlvyDao Empty."));
    EXPECT_FALSE(Logged("request cleared"));
}

// A request of an order QV.mdb has not stored yet lives in the open order. Refused by its agency
// it goes back to "0" there, ahead of any row, and the order's insert writes it so; one staff
// settled meanwhile (접수확인, "1" in the open order) is theirs, whatever the copy asked about.
TEST_F(PendingStatusSearch, ARequestOfAnOrderNotStoredYetIsPutBackInTheOpenOrder) {
    Link("레몬콜역삼", "BY-1");
    Answer(AgencyFamily::Beyond, 1001);
    for (const bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "settled meanwhile" : "still pending");
        OrderRecord* open = nullptr;
        OrderRecord asked;
        {
            std::lock_guard lock(g_csOrderMap);
            open = orders.emplace(-1, NewOrder(settled ? "8901" : "8902"))->second.get();
            OrderDeliveryPart& d = open->delivery;
            d.agc_code = "레몬콜역삼";
            d.agc_link_code = "BY-1";
            d.dlvy_code = "VD-1";
            d.dlvy_status = "P";
            asked = *open;
            if (settled) d.dlvy_status = "1";
        }
        std::string reply;
        EXPECT_EQ(Poll(asked, reply), 1001);
        std::lock_guard lock(g_csOrderMap);
        EXPECT_EQ(open->delivery.dlvy_status, settled ? "1" : "0");
        EXPECT_EQ(open->delivery.agc_code, settled ? "레몬콜역삼" : "");
        EXPECT_EQ(open->db_insert_pending, 1);
        EXPECT_EQ(asked.delivery.dlvy_status, settled ? "P" : "0");
    }
    EXPECT_TRUE(Logged("레몬콜역삼 does not have delivery VD-1 [1001]; request cleared"));
    EXPECT_TRUE(Logged("Delivery status search restore fail: ClearPendingDlvyDao Empty."));
}

// An agency that cannot be reached says nothing of a pending delivery: it stays pending however
// long ago it was sent, never closed as completed by the three-hour rule.
TEST_F(PendingStatusSearch, AnUnreachableAgencyLeavesItPending) {
    for (int result : {12002, 12029, -1, 500}) {
        SCOPED_TRACE(result);
        OrderRecord& order = Pending("레몬콜역삼", "BY-1", "2026-12-12 06:00:00");
        Answer(AgencyFamily::Beyond, result);
        std::string reply;
        EXPECT_EQ(Poll(order, reply), result);
        EXPECT_EQ(order.delivery.dlvy_status, "P");
        EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "P");
        EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "agc_code"), "레몬콜역삼");
    }
    EXPECT_TRUE(reports.Reports().empty());
}

// The dispatcher's own "not served" asks nobody: a code with no linked agency (a reload that has
// not brought it back yet) or no installed client leaves the request pending with its agency and
// code, whenever it was sent, and the next question reaches the agency. Only the agency's own
// answer puts the row back, whatever number it refuses with.
TEST_F(PendingStatusSearch, TheDispatchersNotServedClearsNothing) {
    struct Case {
        const char* name;
        bool linked;
        bool client;
    };
    for (const Case& c : {Case{"not linked", false, true}, Case{"no client", true, false}}) {
        SCOPED_TRACE(c.name);
        const std::size_t from = Log().size();
        auto logged = [&](const std::string& line) {
            return Log().find(line, from) != std::string::npos;
        };
        OrderRecord& order = Pending("레몬콜역삼", "BY-1", "2026-12-12 06:00:00");
        if (!c.linked) agencies.clear();
        if (c.client) Answer(AgencyFamily::Beyond, -3);
        std::string reply;
        EXPECT_EQ(Poll(order, reply), -3);
        EXPECT_EQ(reply,
                  "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>DeliveryStatusSearch fail</MESSAGE>");
        const OrderDeliveryPart& d = order.delivery;
        EXPECT_EQ(d.dlvy_status, "P");
        EXPECT_EQ(d.agc_code, "레몬콜역삼");
        EXPECT_EQ(d.dlvy_code, "VD-1");
        EXPECT_EQ(DeliveryColumn(d.dlvy_id, "dlvy_status"), "P");
        EXPECT_EQ(DeliveryColumn(d.dlvy_id, "agc_code"), "레몬콜역삼");
        EXPECT_EQ(DeliveryColumn(d.dlvy_id, "dlvy_code"), "VD-1");
        EXPECT_TRUE(logged("DeliveryStatusSearch fail.[-003]: "));
        EXPECT_FALSE(logged("request cleared"));

        // Asked again, the agency answers for itself: its refusal, -3 in its own reply.
        Link("레몬콜역삼", "BY-1");
        if (!c.client) Answer(AgencyFamily::Beyond, -3);
        EXPECT_EQ(Poll(order, reply), -3);
        EXPECT_EQ(d.dlvy_status, "0");
        EXPECT_EQ(DeliveryColumn(d.dlvy_id, "agc_code"), "");
        EXPECT_TRUE(logged("레몬콜역삼 does not have delivery VD-1 [-3]; request cleared"));
        RegisterAgencyClient(AgencyFamily::Beyond, nullptr);
        agencies.clear();
    }
    EXPECT_TRUE(reports.Reports().empty());
}

TEST_F(StatusSearch, ZcallWithoutAgencyDropsToNoState) {
    OrderRecord& order = OpenDelivery("ZCALL0001", "2");
    std::string reply;
    ASSERT_EQ(Poll(order, reply), 0);
    EXPECT_EQ(TaggedValue(reply, "DLVY_STATUS"), "0");
    EXPECT_EQ(TaggedValue(reply, "PAY_TYPE"), "-1");
    EXPECT_EQ(order.delivery.dlvy_status, "0");
    EXPECT_EQ(order.delivery.rider_nm, "");
    EXPECT_EQ(order.delivery.cash_total_price, "0");
    EXPECT_EQ(order.delivery.prepaid_total_price, "0");
    EXPECT_EQ(order.delivery.pay_class, "1");            // no pay class: unchanged
    EXPECT_EQ(order.delivery.dlvy_base_charge, "3000");  // no fee: unchanged
    EXPECT_TRUE(reports.Reports().empty());
}

TEST_F(StatusSearch, BarogoStatesFromStatusAndActionKind) {
    struct Case {
        const char* status;
        const char* action;
        const char* state;  // "" none: no news
    };
    const Case cases[] = {{"0", "0", "1"}, {"0", "2", "2"}, {"0", "3", ""},  {"1", "0", ""},
                          {"3", "0", "3"}, {"5", "0", "5"}, {"7", "0", "5"}, {"-1", "0", ""}};
    Link("바로고1", "B-1");
    auto& barogo = Install<MockBarogo>(AgencyFamily::Barogo);
    for (const Case& c : cases) {
        EXPECT_CALL(barogo, DeliveryStatusSearch(_, _))
            .WillOnce([&](BarogoStatusRequest& r, AgencyResultText&) {
                EXPECT_EQ(r.shop_code, "B-1");
                EXPECT_EQ(r.order_code, "VD-1");
                r.dvry_status_code = c.status;
                r.action_kind = c.action;
                r.pay_card = "1000";
                r.pay_cash = "2000";
                r.dvry_amt = "3300";
                return 0;
            });
        OrderRecord& order = OpenDelivery("바로고1", "9");
        std::string reply;
        EXPECT_EQ(Poll(order, reply), 0);
        EXPECT_EQ(order.delivery.dlvy_status, *c.state ? c.state : "9")
            << c.status << "/" << c.action;
        if (*c.state) {
            EXPECT_EQ(TaggedValue(reply, "PAY_TYPE"), "3");
            EXPECT_EQ(TaggedValue(reply, "ORDER_TOTAL_PRICE"), "3000");
            EXPECT_EQ(order.delivery.prepaid_total_price, "0");
        }
    }
}

// Amounts whose sum or whose own digits go beyond int: the answer is a failed read, the
// delivery stays as it was and nothing is reported; never a wrapped total.
TEST_F(StatusSearch, AnAnswerWhoseNumbersCannotBeComputedIsAFailedRead) {
    struct Case {
        const char* name;
        const char* card;
        const char* cash;
        const char* fee;
        const char* total;  // "" for a failed read
    };
    const Case cases[] = {
        {"largest total", "2000000000", "147483647", "3300", "2147483647"},
        {"total beyond int", "2000000000", "2000000000", "3300", ""},
        {"card beyond int", "99999999999", "0", "3300", ""},
        {"fee beyond int", "1000", "2000", "2147483648", ""},
    };
    Link("바로고1", "B-1");
    auto& barogo = Install<MockBarogo>(AgencyFamily::Barogo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CALL(barogo, DeliveryStatusSearch(_, _))
            .WillOnce([&](BarogoStatusRequest& r, AgencyResultText&) {
                r.dvry_status_code = "4";
                r.pay_card = c.card;
                r.pay_cash = c.cash;
                r.dvry_amt = c.fee;
                return 0;
            });
        OrderRecord& order = OpenDelivery("바로고1", "2");
        std::string reply;
        if (*c.total) {
            ASSERT_EQ(Poll(order, reply), 0) << reply;
            EXPECT_EQ(TaggedValue(reply, "ORDER_TOTAL_PRICE"), c.total);
            EXPECT_EQ(order.delivery.dlvy_status, "4");
            continue;
        }
        EXPECT_EQ(Poll(order, reply), -1);
        EXPECT_EQ(reply,
                  "<RESULT_CODE>-001</RESULT_CODE><MESSAGE>DeliveryStatusSearch fail</MESSAGE>");
        EXPECT_EQ(order.delivery.dlvy_status, "2");
        EXPECT_EQ(order.delivery.cash_total_price, "21000");
    }
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 Parsing DeliveryStatusSearch Result fail."));
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 DeliveryStatusSearch fail.[-001]: Parsing "
               "DeliveryStatusSearch Result fail."));
    EXPECT_EQ(reports.Reports().size(), 1u);  // the largest total's completion alone
}

// A family that fills the record itself answers a fee and a surcharge that the report adds up.
TEST_F(StatusSearch, AFeeAndSurchargeBeyondIntTogetherAreAFailedRead) {
    Link("행복배달역삼", "J-MAP");
    auto& combineNet = Install<MockTextAgency>(AgencyFamily::CombineNet);
    EXPECT_CALL(combineNet, DeliveryStatusSearch(_, _))
        .WillOnce([](DeliveryStatusRecord& r, std::string& reply) {
            r.state = 4;
            r.base_fee = 2000000000;
            r.surcharge = 2000000000;
            reply = "<RESULT_CODE>0000</RESULT_CODE>";
            return 0;
        });
    OrderRecord& order = OpenDelivery("행복배달역삼", "2");
    std::string reply;
    EXPECT_EQ(Poll(order, reply), -1);
    EXPECT_EQ(reply, "<RESULT_CODE>-001</RESULT_CODE><MESSAGE>DeliveryStatusSearch fail</MESSAGE>");
    EXPECT_EQ(order.delivery.dlvy_status, "2");
    EXPECT_EQ(order.delivery.dlvy_base_charge, "3000");
    EXPECT_TRUE(reports.Reports().empty());
}

TEST_F(StatusSearch, TextFamiliesFillTheRecordThemselves) {
    Link("행복배달역삼", "J-MAP");
    auto& combineNet = Install<MockTextAgency>(AgencyFamily::CombineNet);
    EXPECT_CALL(combineNet, DeliveryStatusSearch(_, _))
        .WillOnce([](DeliveryStatusRecord& r, std::string& reply) {
            EXPECT_EQ(r.link_code, "J-MAP");
            r.state = 5;
            r.base_fee = 1000;
            r.pay_class = 0;
            r.order_total = 21000;
            reply = "<RESULT_CODE>0000</RESULT_CODE>";
            return 0;
        });
    OrderRecord& order = OpenDelivery("행복배달역삼", "1");
    std::string reply;
    ASSERT_EQ(Poll(order, reply), 0);
    EXPECT_EQ(order.delivery.dlvy_status, "5");
    EXPECT_EQ(order.delivery.dlvy_cancel_datetime, kNow);
    EXPECT_EQ(order.delivery.prepaid_total_price, "21000");
    EXPECT_EQ(TaggedValue(reply, "DLVY_STATUS"), "5");
    auto sent = reports.Reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Body("STATUS"), "0");
    EXPECT_EQ(sent[0].Body("PRICE"), "1000");
    EXPECT_EQ(sent[0].Body("NAME"), "행복배달");
}

TEST_F(StatusSearch, AnAgencyNoFamilyServesTakesTheFailureTail) {
    OrderRecord& order = OpenDelivery("강남바로고", "1");
    std::string text = "<AGENCY_CODE>x</AGENCY_CODE><DLVY_CODE>y</DLVY_CODE>";
    EXPECT_EQ(HandleDeliveryStatusSearch(&order, &text), -3);
    EXPECT_EQ(text, "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>DeliveryStatusSearch fail</MESSAGE>");
    EXPECT_TRUE(Logged("DeliveryStatusSearch fail.[-003]: Invalid Agency Code.'강남바로고'"));
    EXPECT_EQ(order.delivery.dlvy_status, "1");

    // Not linked (any more): the same, and after three hours the delivery is closed.
    OrderRecord& old = OpenDelivery("부릉강남", "1", "2026-12-12 01:00:00");
    std::string reply;
    EXPECT_EQ(Poll(old, reply), 0);
    EXPECT_EQ(old.delivery.dlvy_status, "4");
}

// WM_DELIVERY_EXCANCEL's handler runs on the window's thread with a record that may be an open
// order's. It marks the record under g_csOrderMap and writes the row without it: the write waits
// for the order connection, and a thread that holds the connection while it waits for the open
// orders' lock (the order store) would otherwise hold up the window, and every thread behind it.
TEST_F(StatusSearch, TheExCancelHandlerWritesTheRowWithoutTheOpenOrdersLock) {
    OrderRecord& order = OpenDelivery("부릉강남", "2");
    // As the row's write begins, before it waits for the connection, another thread asks for
    // the open orders' lock.
    std::vector<bool> freeAtTheWrite;
    SetDeliveryRowProbe([&](const OrderRecord& written) {
        EXPECT_EQ(written.delivery.dlvy_status, "5");
        bool free = false;
        std::thread([&free] {
            free = g_csOrderMap.try_lock();
            if (free) g_csOrderMap.unlock();
        }).join();
        freeAtTheWrite.push_back(free);
    });
    EXPECT_EQ(HandleDeliveryExCancel(&order), 0);
    SetDeliveryRowProbe({});
    EXPECT_EQ(freeAtTheWrite, std::vector<bool>{true});
    EXPECT_EQ(order.delivery.dlvy_status, "5");
    EXPECT_EQ(order.delivery.dlvy_cancel_datetime, kNow);
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "5");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_cancel_datetime"), kNow);
    EXPECT_EQ(HandleDeliveryExCancel(nullptr), -1);
}

}  // namespace

// A screen's request runs on a copy of its order, beside the window: the answer reaches the open
// order's record only while that record's delivery is the one the request was asked on, a
// request cut short by the program's close stays pending, and no thread waits on the order
// database while it holds the open orders' lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include <unistd.h>

#include "core/cipher.h"
#include "core/http.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/delivery_dao.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/open_delivery.h"
#include "dispatch_fixture.h"
#include "platform/delivery_row.h"
#include "platform/order_store.h"
#include "support/whole_address.h"

namespace {

using dispatch::OpenDelivery;
using ::testing::_;

constexpr char kRelay[] = "배달요강남";

// The three requests of the delivery call, each at the relay, whose client runs `during` while
// the agency has the request, and then takes it.
struct Request {
    const char* name;
    const char* askedOn;   // the delivery's state when staff ask
    const char* answered;  // the state the answer gives it
    std::function<int(OrderRecord&, std::string&, OpenDelivery*)> run;
};

class OpenDeliveryTest : public DispatchFixture {
  protected:
    void SetUp() override {
        DispatchFixture::SetUp();
        Link(kRelay, "POS-77");
        relay = &Install<MockTextAgency>(AgencyFamily::VorlanDlvy);
    }

    // The open order of a stored delivery order in the given state, booked at the relay unless
    // nothing was asked yet.
    OrderRecord& OpenOrder(const std::string& appOrderId, const std::string& status) {
        OrderRecord& order = StoredOrder(appOrderId);
        OrderDeliveryPart& d = order.delivery;
        d.dlvy_status = status;
        if (status != "0") {
            d.agc_code = kRelay;
            d.agc_link_code = "POS-77";
            d.dlvy_code = "RLY-" + appOrderId;
            d.dlvy_submit_datetime = "2026-12-12 10:00:00";
        }
        std::string err;
        EXPECT_EQ(ModifyDlvyDao(session, order, &err), DaoOk) << err;
        return order;
    }

    // The agency has each request for as long as `during` runs, then takes it.
    void AgencyTakes(std::function<void()> during) {
        auto take = [during](auto& r, std::string& reply) {
            if (during) during();
            r.answered_dlvy_code = r.dlvy_code;
            r.request_text = "{}";
            reply = "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>";
            return 0;
        };
        ON_CALL(*relay, DeliverySubmit(_, _)).WillByDefault(take);
        ON_CALL(*relay, DeliveryModify(_, _)).WillByDefault(take);
        ON_CALL(*relay, DeliveryCancel(_, _))
            .WillByDefault([during](DeliveryCancelRequest&, std::string& reply) {
                if (during) during();
                reply = "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>";
                return 0;
            });
        EXPECT_CALL(*relay, DeliverySubmit(_, _)).Times(::testing::AnyNumber());
        EXPECT_CALL(*relay, DeliveryModify(_, _)).Times(::testing::AnyNumber());
        EXPECT_CALL(*relay, DeliveryCancel(_, _)).Times(::testing::AnyNumber());
    }

    static std::vector<Request> Requests() {
        return {
            {"submit", "0", "1",
             [](OrderRecord& o, std::string& reply, OpenDelivery* into) {
                 o.delivery.agc_code = kRelay;
                 o.delivery.dlvy_code = "261212103000123";
                 return DeliverySubmit(o, reply, "REQDL0001 <AGENCY_CODE>배달요강남</AGENCY_CODE>",
                                       into);
             }},
            {"modify", "2", "1",
             [](OrderRecord& o, std::string& reply, OpenDelivery* into) {
                 return DeliveryModify(o, reply, "REQDL0002 <AGENCY_CODE>배달요강남</AGENCY_CODE>",
                                       into);
             }},
            {"cancel", "2", "5",
             [](OrderRecord& o, std::string& reply, OpenDelivery* into) {
                 return DeliveryCancel(
                     o, reply, "REQDL0003 <DLVY_CODE>" + o.delivery.dlvy_code + "</DLVY_CODE>",
                     into);
             }},
        };
    }

    // What the window does when staff ask: the open order as it is then.
    OpenDelivery Asked(const OrderRecord& record, const OrderRecord& copy) {
        std::lock_guard lock(g_csOrderMap);
        return dispatch::AskedOpenDelivery(orders, OpenedFrom(record), copy);
    }

    MockTextAgency* relay = nullptr;
};

TEST_F(OpenDeliveryTest, TheAnswerReachesTheOpenOrderThatStillHasTheDeliveryItWasAskedOn) {
    int id = 800;
    for (const Request& request : Requests()) {
        SCOPED_TRACE(request.name);
        AgencyTakes(nullptr);
        OrderRecord& record = OpenOrder(std::to_string(id++), request.askedOn);
        OrderRecord copy = record;
        OpenDelivery into = Asked(record, copy);
        std::string reply;
        ASSERT_EQ(request.run(copy, reply, &into), 0) << reply;
        EXPECT_EQ(into.fate, OpenDelivery::Fate::Taken);
        EXPECT_EQ(record.delivery.dlvy_status, request.answered);
        EXPECT_EQ(record.delivery, copy.delivery);
        EXPECT_EQ(record.list_refresh_pending, 1);
        EXPECT_EQ(DeliveryColumn(record.delivery.dlvy_id, "dlvy_status"), request.answered);
    }
}

// The status thread moved the delivery on while the agency had the request (the rider picked it
// up, the agency cancelled it), or the order left the open orders and a pass stored its agency's
// end in the delivery kept of it, or the order left and nothing was kept of it: the answer
// changes neither the record nor the row, says what the delivery or the order is now, and a
// cancel reports nothing (the end is reported by whoever stored it). What the agency took is in
// the log.
TEST_F(OpenDeliveryTest, AnAnswerNeverUndoesWhatTheStatusThreadBroughtMeanwhile) {
    enum class Meanwhile { MovedOn, LeftAndEnded, LeftWithNothingKept };
    int id = 810;
    for (const Meanwhile meanwhile :
         {Meanwhile::MovedOn, Meanwhile::LeftAndEnded, Meanwhile::LeftWithNothingKept}) {
        const bool left = meanwhile != Meanwhile::MovedOn;
        for (const Request& request : Requests()) {
            // Only a delivery that was asked for is followed by the status thread.
            if (meanwhile != Meanwhile::LeftWithNothingKept && request.askedOn == std::string("0"))
                continue;
            static const char* const kMeanwhile[] = {", moved on", ", left and ended", ", left"};
            SCOPED_TRACE(std::string(request.name) + kMeanwhile[static_cast<int>(meanwhile)]);
            OrderRecord* record = &OpenOrder(std::to_string(id++), request.askedOn);
            const int row = record->delivery.dlvy_id;
            const int orderId = record->order_id;
            const std::size_t reported = reports.Reports().size();
            AgencyTakes([&] {
                // As the status thread applies an agency's report, or the order thread lets a
                // completed order go (keeping its delivery, whose end a pass then stores).
                std::lock_guard lock(g_csOrderMap);
                if (left) {
                    record->order_status = "E";
                    if (meanwhile == Meanwhile::LeftAndEnded) orders.NoteLeft(*record);
                    for (auto it = orders.begin(); it != orders.end(); ++it)
                        if (it->second.get() == record) {
                            orders.erase(it);
                            break;
                        }
                    record = nullptr;
                    if (meanwhile != Meanwhile::LeftAndEnded) return;
                    OrderRecord* kept = orders.LeftDelivery(row);
                    ASSERT_NE(kept, nullptr);
                    kept->delivery.dlvy_status = "4";
                    std::string err;
                    EXPECT_EQ(ModifyDlvyDao(session, *kept, &err), DaoOk) << err;
                    return;
                }
                record->delivery.dlvy_status = "3";
                std::string err;
                EXPECT_EQ(ModifyDlvyDao(session, *record, &err), DaoOk) << err;
            });
            OrderRecord copy = *record;
            OpenDelivery into = Asked(*record, copy);
            const std::string before = DeliveryColumn(row, "dlvy_status");
            std::string reply;
            EXPECT_EQ(request.run(copy, reply, &into), 0) << reply;
            EXPECT_EQ(into.fate, OpenDelivery::Fate::Changed);
            if (left) {
                EXPECT_FALSE(into.now.has_value());
                EXPECT_EQ(into.leftDelivery.has_value(), meanwhile == Meanwhile::LeftAndEnded);
                if (into.leftDelivery) {
                    EXPECT_EQ(into.leftDelivery->dlvy_status, "4");
                }
            } else {
                ASSERT_TRUE(into.now.has_value());
                EXPECT_EQ(into.now->delivery.dlvy_status, record->delivery.dlvy_status);
                EXPECT_NE(record->delivery.dlvy_status, request.answered);
            }
            // The row keeps the newer state, or what the submit wrote down ("P") before it
            // went out.
            const std::string stored = DeliveryColumn(row, "dlvy_status");
            if (request.askedOn == std::string("0"))
                EXPECT_EQ(stored, "P");
            else if (meanwhile == Meanwhile::LeftAndEnded)
                EXPECT_EQ(stored, "4");
            else
                EXPECT_EQ(stored, left ? before : "3");
            EXPECT_EQ(DeliveryRows(orderId), 1);
            EXPECT_EQ(reports.Reports().size(), reported) << "the cancel reported no end of its";
        }
    }
    EXPECT_TRUE(Logged("DLVY_REQ_MSG "));
    EXPECT_TRUE(Logged("DLVY_MOD_MSG "));
    EXPECT_TRUE(Logged("the agency answered delivery RLY-"));
}

// The order leaves the open orders while the agency has the request (the platform completed or
// cancelled it, the order thread let it go), or had left before a 배달취소 went out for its live
// rider: the answer is taken into the delivery the map keeps of it, as into an open order, and
// into its row, masked; a cancel taken so is reported once. (Earlier versions stored nothing of
// an answer that came after the order left: the rider booked or called off stayed unknown to
// the row until a pass asked the agency, which then reported the cancel a second time.)
TEST_F(OpenDeliveryTest, AnAnswerForAnOrderThatLeftIsTakenIntoTheDeliveryKeptOfIt) {
    int id = 870;
    for (const bool leftBefore : {false, true}) {
        for (const Request& request : Requests()) {
            // A submit or a change is never sent for an order that left (the send gate).
            if (leftBefore && request.answered != std::string("5")) continue;
            SCOPED_TRACE(std::string(request.name) + (leftBefore ? ", left before" : ", left"));
            OrderRecord* record = &OpenOrder(std::to_string(id++), request.askedOn);
            const int row = record->delivery.dlvy_id;
            const std::size_t reported = reports.Reports().size();
            const OpenedOrder opened = OpenedFrom(*record);
            OrderRecord copy = *record;
            const auto leave = [&] {
                std::lock_guard lock(g_csOrderMap);
                record->order_status = "C";
                MaskFinishedOrder(*record);
                std::string err;
                EXPECT_EQ(ModifyDlvyDao(session, *record, &err), DaoOk) << err;
                orders.NoteLeft(*record);
                for (auto it = orders.begin(); it != orders.end(); ++it)
                    if (it->second.get() == record) {
                        orders.erase(it);
                        break;
                    }
                record = nullptr;
            };
            if (leftBefore) leave();
            AgencyTakes([&] {
                if (!leftBefore) leave();
            });
            OpenDelivery into;
            {
                std::lock_guard lock(g_csOrderMap);
                into = dispatch::AskedOpenDelivery(orders, opened, copy);
            }
            std::string reply;
            ASSERT_EQ(request.run(copy, reply, &into), 0) << reply;
            EXPECT_EQ(into.fate, OpenDelivery::Fate::Taken);
            {
                std::lock_guard lock(g_csOrderMap);
                const OrderRecord* kept = orders.LeftDelivery(row);
                ASSERT_NE(kept, nullptr);
                EXPECT_EQ(kept->delivery.dlvy_status, request.answered);
                EXPECT_EQ(kept->delivery.addr_detail, "***");
            }
            EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), request.answered);
            std::string detail;
            ASSERT_EQ(DecryptText(DeliveryColumn(row, "addr_detail"), detail), 0);
            EXPECT_EQ(detail, "***");
            const auto sent = reports.Reports();
            ASSERT_EQ(sent.size(), reported + (request.answered == std::string("5") ? 1 : 0));
            if (sent.size() > reported) {
                EXPECT_EQ(sent.back().Body("STATUS"), "0");
            }
        }
    }
}

// Staff save another address while the agency has the request (for the status thread: after it
// took its copy of the order), and the order store writes it into the row. The answer's write of
// the row comes after that and keeps the saved address and coordinates, whatever the writer's
// copy had; the open order keeps them too. (Earlier versions wrote the copy's address parts:
// the old address came back.)
TEST_F(OpenDeliveryTest, AnAnswerWrittenAfterAnAddressSaveKeepsTheSavedAddress) {
    std::vector<Request> requests = Requests();
    requests.push_back({"status", "2", "3", [](OrderRecord& o, std::string& reply, OpenDelivery*) {
                            DeliveryStatusRecord r;
                            r.agency_code = kRelay;
                            r.dlvy_code = o.delivery.dlvy_code;
                            r.state = 3;
                            bool report = false;
                            return dispatch::ApplyDeliveryStatus(o, r, 0, reply, report);
                        }});
    int id = 840;
    for (const Request& request : requests) {
        SCOPED_TRACE(request.name);
        OrderRecord& record = OpenOrder(std::to_string(id++), request.askedOn);
        const auto save = [&] {
            // As the call dialog saves an address into the open order and the order store's
            // update pass writes it.
            std::lock_guard lock(g_csOrderMap);
            OrderDeliveryPart& d = record.delivery;
            d.jibun_addr3 = "삼성동";
            d.jibun_addr_num = "159";
            d.road_addr = "봉은사로";
            d.road_addr_num = "524";
            d.addr_detail = "2층 안쪽";
            d.gps_lat = "37.5110";
            d.gps_lan = "127.0590";
            std::string err;
            EXPECT_EQ(ModifyDlvyAddrDao(session, SavedAddressRow(record), &err), DaoOk) << err;
        };
        OrderRecord copy = record;
        OpenDelivery into = Asked(record, copy);
        const bool dispatcher = request.name != std::string("status");
        AgencyTakes(dispatcher ? std::function<void()>(save) : nullptr);
        if (!dispatcher) save();
        std::string reply;
        ASSERT_EQ(request.run(copy, reply, &into), 0) << reply;

        const int row = record.delivery.dlvy_id;
        const auto clear = [&](const char* column) {
            std::string text;
            return DecryptText(DeliveryColumn(row, column), text) == 0 ? text : "<undecrypted>";
        };
        EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), request.answered);
        EXPECT_EQ(DeliveryColumn(row, "jibun_addr3"), "삼성동");
        EXPECT_EQ(clear("jibun_addr_num"), "159");
        EXPECT_EQ(clear("road_addr"), "봉은사로");
        EXPECT_EQ(clear("road_addr_num"), "524");
        EXPECT_EQ(clear("addr_detail"), "2층 안쪽");
        EXPECT_EQ(clear("gps_lat"), "37.5110");
        EXPECT_EQ(clear("gps_lan"), "127.0590");
        std::lock_guard lock(g_csOrderMap);
        EXPECT_EQ(record.delivery.road_addr, "봉은사로");
        EXPECT_EQ(record.delivery.gps_lat, "37.5110");
        if (dispatcher) {
            EXPECT_EQ(record.delivery.dlvy_status, request.answered);
        }
    }
}

// The agency's answer taken into an open order whose latest state QV.mdb lacks (it is in the
// order journal): the journal holds the delivery as answered without waiting for another
// change of the order. (Earlier versions left the journal as it was: a crash before the
// order's next change brought back the delivery as it had been before the answer.)
TEST_F(OpenDeliveryTest, AnAnswerTakenIntoAnOpenOrderIsInTheOrderJournal) {
    int id = 860;
    for (const Request& request : Requests()) {
        SCOPED_TRACE(request.name);
        AgencyTakes(nullptr);
        const std::string appOrderId = std::to_string(id++);
        OrderRecord& record = OpenOrder(appOrderId, request.askedOn);
        JournalWith(appOrderId);
        ASSERT_EQ(JournaledDeliveryState(appOrderId), request.askedOn);
        OrderRecord copy = record;
        OpenDelivery into = Asked(record, copy);
        std::string reply;
        ASSERT_EQ(request.run(copy, reply, &into), 0) << reply;
        EXPECT_EQ(JournaledDeliveryState(appOrderId), request.answered);
        CloseOrderJournal();
    }
}

// A row written for an order that is not open (the sales history's, a finished one the status
// thread still follows) is written from the writer's copy.
TEST_F(OpenDeliveryTest, ARowOfAnOrderNotOpenIsWrittenFromTheCopy) {
    OrderRecord copy = OpenOrder("850", "2");
    {
        std::lock_guard lock(g_csOrderMap);
        orders.clear();
    }
    copy.delivery.dlvy_status = "3";
    copy.delivery.road_addr = "봉은사로";
    std::string err;
    ASSERT_EQ(WriteDeliveryRow(session, copy, &err), DaoOk) << err;
    std::string road;
    ASSERT_EQ(DecryptText(DeliveryColumn(copy.delivery.dlvy_id, "road_addr"), road), 0);
    EXPECT_EQ(road, "봉은사로");
    EXPECT_EQ(DeliveryColumn(copy.delivery.dlvy_id, "dlvy_status"), "3");
}

// The one gate a screen's request passes at its send, against the open order as it is then:
// one row a road, the open order's state and delivery, what the screen's copy holds, and
// whether the request goes (and, refused, whether the order or its delivery refused it).
TEST_F(OpenDeliveryTest, TheSendGateLetsARequestGoOnlyForTheOrderAndRequestAsTheyAreNow) {
    using dispatch::ScreenSend;
    enum Refused { Goes, ByOrder, ByDelivery };
    const struct {
        const char* name;
        const char* orderNow;     // the open order's state; "" when it left the open orders
        const char* deliveryNow;  // the open order's delivery state
        const char* copySays;     // the copy's delivery state
        bool otherCode;           // the open order holds another request (a new code)
        ScreenSend send;
        Refused expected;
        // For an order gone: its kept delivery's state since it left (a pass took the agency's
        // end); "" as it left.
        const char* keptNow = "";
    } cases[] = {
        {"submit for an accepted order", "M", "0", "0", false, ScreenSend::Submit, Goes},
        {"submit after the agency cancelled", "M", "5", "5", false, ScreenSend::Submit, Goes},
        {"submit for an order cancelled meanwhile", "C", "0", "0", false, ScreenSend::Submit,
         ByOrder},
        {"submit for an order completed meanwhile", "E", "0", "0", false, ScreenSend::Submit,
         ByOrder},
        {"submit for an order gone meanwhile", "", "0", "0", false, ScreenSend::Submit, ByOrder},
        {"hand-over for a cancelled order", "C", "0", "0", false, ScreenSend::HandOver, ByOrder},
        {"own rider for an order gone", "", "0", "0", false, ScreenSend::OwnRider, ByOrder},
        {"call for a completed order", "E", "1", "1", false, ScreenSend::Call, ByOrder},
        {"call for an accepted order", "M", "4", "1", false, ScreenSend::Call, Goes},
        {"modify of the live request", "M", "1", "1", false, ScreenSend::Modify, Goes},
        {"modify of a request picked up meanwhile", "M", "3", "1", false, ScreenSend::Modify, Goes},
        {"modify of a request the relay cancelled", "M", "5", "1", false, ScreenSend::Modify,
         ByDelivery},
        {"modify of a request the relay completed", "M", "4", "1", false, ScreenSend::Modify,
         ByDelivery},
        {"modify for a cancelled order", "C", "1", "1", false, ScreenSend::Modify, ByOrder},
        {"modify of another request than the order's", "M", "1", "1", true, ScreenSend::Modify,
         ByDelivery},
        {"cancel of the live request", "M", "2", "2", false, ScreenSend::Cancel, Goes},
        {"cancel of a request the relay completed", "M", "4", "1", false, ScreenSend::Cancel,
         ByDelivery},
        {"cancel of a request handed over", "M", "9", "1", false, ScreenSend::Cancel, ByDelivery},
        {"cancel of a live request of a cancelled order", "C", "1", "1", false, ScreenSend::Cancel,
         Goes},
        {"cancel of a live request of an order gone", "", "1", "1", false, ScreenSend::Cancel,
         Goes},
        {"cancel of an ended request of an order gone", "", "5", "5", false, ScreenSend::Cancel,
         ByDelivery},
        {"cancel where nothing was asked", "M", "0", "1", false, ScreenSend::Cancel, ByDelivery},
        {"cancel of a live request of an order gone, the copy behind", "", "2", "1", false,
         ScreenSend::Cancel, Goes},
        {"cancel of a request the relay cancelled after its order left", "", "1", "1", false,
         ScreenSend::Cancel, ByDelivery, "5"},
        {"cancel of a request the relay completed after its order left", "", "2", "2", false,
         ScreenSend::Cancel, ByDelivery, "4"},
        {"cancel of another request than the kept one of an order gone", "", "1", "1", true,
         ScreenSend::Cancel, ByDelivery},
    };
    int id = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRecord& record = OpenOrder(std::to_string(id++), "1");
        const OpenedOrder opened = OpenedFrom(record);
        OrderRecord copy = record;
        copy.delivery.dlvy_status = c.copySays;
        dispatch::SendVerdict verdict;
        {
            std::lock_guard lock(g_csOrderMap);
            record.delivery.dlvy_status = c.deliveryNow;
            if (c.otherCode) record.delivery.dlvy_code = "RLY-NEW";
            if (std::string(c.orderNow).empty()) {
                record.order_status = "C";
                orders.NoteLeft(record);
                for (auto it = orders.begin(); it != orders.end(); ++it)
                    if (it->second.get() == &record) {
                        orders.erase(it);
                        break;
                    }
                if (*c.keptNow)
                    orders.LeftDelivery(copy.delivery.dlvy_id)->delivery.dlvy_status = c.keptNow;
            } else {
                record.order_status = c.orderNow;
            }
            verdict = dispatch::SendGate(orders, opened, copy, c.send);
        }
        EXPECT_EQ(verdict.goes, c.expected == Goes);
        if (c.expected != Goes) {
            EXPECT_EQ(verdict.byOrder, c.expected == ByOrder);
        }
        EXPECT_EQ(verdict.now.has_value(), std::string(c.orderNow) != "");
        EXPECT_EQ(verdict.finished, std::string_view("CE").find(c.orderNow) != std::string::npos);
        // An order gone is checked against the delivery the map kept of it.
        EXPECT_EQ(verdict.keptDelivery, std::string(c.orderNow).empty());
        if (verdict.keptDelivery) {
            EXPECT_EQ(verdict.checkedOn.dlvy_status, *c.keptNow ? c.keptNow : c.deliveryNow);
        }
    }
    // A screen opened on a copy of its own (no opening) whose order is not open: its copy says.
    OrderRecord own;
    own.app_nm = "Zentoba";
    own.app_order_id = "999";
    own.order_status = "M";
    std::lock_guard lock(g_csOrderMap);
    EXPECT_TRUE(dispatch::SendGate(orders, {}, own, dispatch::ScreenSend::HandOver).goes);
    own.order_status = "E";
    EXPECT_FALSE(dispatch::SendGate(orders, {}, own, dispatch::ScreenSend::HandOver).goes);
}

// A completed or cancelled order's customer data is never written back in the clear: not by the
// answer of a request that went out before the order finished (its copy was taken before the
// masks), not into the open record, not into the row, not for an order that left the open
// orders finished. Each row is read back and decrypted.
TEST_F(OpenDeliveryTest, AFinishedOrdersRecordAndRowKeepTheirMasksWhateverACopyHeld) {
    int id = 950;
    for (const Request& request : Requests()) {
        if (request.askedOn == std::string("0")) continue;  // a submit is not sent for one
        SCOPED_TRACE(request.name);
        OrderRecord& record = OpenOrder(std::to_string(id++), request.askedOn);
        const int row = record.delivery.dlvy_id;
        record.cust_phone = record.delivery.cust_phone = "050712345678";
        record.delivery.addr_detail = "B동 1503호";
        record.delivery.gps_lat = "37.5001";
        OrderRecord copy = record;
        OpenDelivery into = Asked(record, copy);
        AgencyTakes([&] {
            // The platform cancels the order while the agency has the request: the status pass
            // masks it and the order store writes the masks.
            std::lock_guard lock(g_csOrderMap);
            record.order_status = "C";
            MaskFinishedOrder(record);
            std::string err;
            EXPECT_EQ(ModifyDlvyDao(session, record, &err), DaoOk) << err;
        });
        std::string reply;
        ASSERT_EQ(request.run(copy, reply, &into), 0) << reply;
        EXPECT_EQ(into.fate, OpenDelivery::Fate::Taken);
        {
            std::lock_guard lock(g_csOrderMap);
            EXPECT_EQ(record.delivery.dlvy_status, request.answered);
            EXPECT_EQ(record.delivery.cust_phone, "***-****-****");
            EXPECT_EQ(record.delivery.addr_detail, "***");
            EXPECT_EQ(record.delivery.gps_lat, "***.*****");
        }
        const auto clear = [&](const char* column) {
            std::string text;
            return DecryptText(DeliveryColumn(row, column), text) == 0 ? text : "<undecrypted>";
        };
        EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), request.answered);
        EXPECT_EQ(clear("cust_phone"), "***-****-****");
        EXPECT_EQ(clear("addr_detail"), "***");
        EXPECT_EQ(clear("gps_lat"), "***.*****");
    }

    // A row written for an order that left the open orders finished, from a copy taken before.
    OrderRecord& record = OpenOrder(std::to_string(id++), "1");
    OrderRecord copy = record;
    copy.delivery.cust_phone = "050712345678";
    copy.delivery.addr_detail = "B동 1503호";
    {
        std::lock_guard lock(g_csOrderMap);
        record.order_status = "E";
        orders.NoteLeft(record);
        orders.clear();
    }
    copy.delivery.dlvy_status = "4";
    std::string err;
    ASSERT_EQ(WriteDeliveryRow(session, copy, &err), DaoOk) << err;
    std::string phone, detail;
    ASSERT_EQ(DecryptText(DeliveryColumn(copy.delivery.dlvy_id, "cust_phone"), phone), 0);
    ASSERT_EQ(DecryptText(DeliveryColumn(copy.delivery.dlvy_id, "addr_detail"), detail), 0);
    EXPECT_EQ(phone, "***-****-****");
    EXPECT_EQ(detail, "***");
    EXPECT_EQ(DeliveryColumn(copy.delivery.dlvy_id, "dlvy_status"), "4");
}

// The program's close cuts the exchange short (the runner's abort): whatever the client made of
// that, the agency may have the request, so it stays pending, in the row and the open order.
TEST_F(OpenDeliveryTest, ASubmitCutShortByTheCloseStaysPending) {
    std::stop_source closing;
    EXPECT_CALL(*relay, DeliverySubmit(_, _)).WillOnce([&](DeliveryRequest&, std::string& reply) {
        closing.request_stop();
        // A client that took the cut for a refusal of its own.
        reply = "<RESULT_CODE>400</RESULT_CODE><MESSAGE>Bad Request</MESSAGE>";
        return 400;
    });
    OrderRecord& record = OpenOrder("820", "0");
    OrderRecord copy = record;
    copy.delivery.agc_code = kRelay;
    copy.delivery.dlvy_code = "261212103000123";
    OpenDelivery into = Asked(record, copy);
    std::string reply;
    {
        HttpAbortScope abort(closing.get_token());
        EXPECT_EQ(
            DeliverySubmit(copy, reply, "REQDL0001 <AGENCY_CODE>배달요강남</AGENCY_CODE>", &into),
            400);
    }
    EXPECT_EQ(copy.delivery.dlvy_status, "P");
    EXPECT_EQ(record.delivery.dlvy_status, "P");
    EXPECT_EQ(record.delivery.dlvy_code, "261212103000123");
    EXPECT_EQ(DeliveryColumn(record.delivery.dlvy_id, "dlvy_status"), "P");
    EXPECT_EQ(DeliveryColumn(record.delivery.dlvy_id, "dlvy_code"), "261212103000123");
    EXPECT_TRUE(
        Logged("DeliverySubmit pending.[0400]: 배달요강남 may hold delivery "
               "261212103000123"));

    // Without the close the same refusal puts the row back.
    EXPECT_CALL(*relay, DeliverySubmit(_, _)).WillOnce([](DeliveryRequest&, std::string& reply) {
        reply = "<RESULT_CODE>400</RESULT_CODE>";
        return 400;
    });
    OrderRecord& other = OpenOrder("821", "0");
    OrderRecord refused = other;
    into = Asked(other, refused);
    EXPECT_EQ(
        DeliverySubmit(refused, reply, "REQDL0001 <AGENCY_CODE>배달요강남</AGENCY_CODE>", &into),
        400);
    EXPECT_EQ(DeliveryColumn(other.delivery.dlvy_id, "dlvy_status"), "0");
    EXPECT_EQ(other.delivery.dlvy_status, "0");
}

// A trigger on QV.mdb refuses every update and delete of a delivery row while it is there, as a
// file another program holds refuses them.
void RefuseDeliveryRowWrites(Database& db, bool on) {
    std::lock_guard lock(g_csOrderDb);
    for (const char* what : {"UPDATE", "DELETE"})
        db.Execute(on ? std::string("CREATE TRIGGER refuse_") + what + " BEFORE " + what +
                            " ON s_delivery BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"
                      : std::string("DROP TRIGGER refuse_") + what);
}

// The relay refuses a submit outright ("[2001] INVALID_ADDRESS"), and QV.mdb refuses the
// put-back's statements (the trigger is made while the relay has the request, and taken away
// once the submit is settled). The submit's result.
int SubmitRefusedWithRowWritesRefused(MockTextAgency& relay, Database& db, OrderRecord& copy,
                                      OpenDelivery& into) {
    EXPECT_CALL(relay, DeliverySubmit(_, _)).WillOnce([&db](DeliveryRequest&, std::string& reply) {
        RefuseDeliveryRowWrites(db, true);
        reply = "<RESULT_CODE>2001</RESULT_CODE><MESSAGE>INVALID_ADDRESS</MESSAGE>";
        return 2001;
    });
    std::string reply;
    const int result =
        DeliverySubmit(copy, reply, "REQDL0001 <AGENCY_CODE>배달요강남</AGENCY_CODE>", &into);
    RefuseDeliveryRowWrites(db, false);
    return result;
}

// The relay refuses a submit outright, and the put-back's statement is refused (the trigger is
// made while the relay has the request). Staff are told the refusal all the same (into.refused).
// A request written into the order's own row is put back in the open order before the statement,
// marked for the order store, which writes "0" into the row once it takes writes again. One
// written into a row of its own, beside a cancelled delivery, goes only by its delete: that row
// stays "P", and so does the open order, for staff to clear (미접수).
TEST_F(OpenDeliveryTest, ARefusalWhosePutBackIsNotWrittenIsToldAndLeftToTheOrderStore) {
    int id = 870;
    for (const bool cancelledBefore : {false, true}) {
        SCOPED_TRACE(cancelledBefore ? "beside a cancelled delivery" : "the order's own row");
        OrderRecord& record = OpenOrder(std::to_string(id++), cancelledBefore ? "5" : "0");
        OrderRecord copy = record;
        copy.delivery.agc_code = kRelay;
        copy.delivery.dlvy_code = "261212103000125";
        OpenDelivery into = Asked(record, copy);
        EXPECT_EQ(SubmitRefusedWithRowWritesRefused(*relay, orderDb, copy, into), 2001);
        EXPECT_TRUE(into.refused);
        EXPECT_TRUE(Logged("Delivery submit restore fail: ")) << Log();
        const int pendingRow = copy.delivery.dlvy_id;
        EXPECT_EQ(DeliveryColumn(pendingRow, "dlvy_status"), "P");
        {
            std::lock_guard lock(g_csOrderMap);
            EXPECT_EQ(record.delivery_pending, 1);
            EXPECT_EQ(record.delivery.dlvy_status, cancelledBefore ? "P" : "0");
            EXPECT_EQ(record.delivery.agc_code, cancelledBefore ? kRelay : "");
        }
        EXPECT_EQ(copy.delivery.dlvy_status, cancelledBefore ? "P" : "0");
        EXPECT_EQ(UpdatePendingOrders(session).result, DaoOk);
        EXPECT_EQ(DeliveryColumn(pendingRow, "dlvy_status"), cancelledBefore ? "P" : "0");
        EXPECT_EQ(DeliveryColumn(pendingRow, "dlvy_code"),
                  cancelledBefore ? "261212103000125" : "");
        EXPECT_EQ(DeliveryRows(record.order_id), cancelledBefore ? 2 : 1);
    }
}

// A request carrying a checked address B (the call's 주소확인: its parts, detail and the texts
// composed for it) beside a cancelled delivery, refused outright, its delete refused: the open
// order shows the request pending (확인 필요) at the address it had, whole, its texts with it (not
// A's parts under B's texts), and once the order database takes writes again the order store
// writes that address into the request's row and the cancelled one alike.
TEST_F(OpenDeliveryTest, ARefusedRequestWhoseOwnRowStaysKeepsTheOrdersAddressWhole) {
    OrderRecord& record = OpenOrder("875", "5");
    std::string err;
    {
        std::lock_guard lock(g_csOrderMap);
        record.delivery.get_zentoba_addr = "서울 강남구 역삼동 123-4";
        record.delivery.get_zentoba_road = "서울 강남구 테헤란로 12";
        ASSERT_EQ(ModifyDlvyAddrDao(session, SavedAddressRow(record), &err), DaoOk) << err;
    }
    const OrderDeliveryPart own = record.delivery;
    OrderRecord copy = record;
    OrderDeliveryPart& checked = copy.delivery;
    checked.jibun_addr3 = "삼성동";
    checked.jibun_addr_num = "159";
    checked.road_addr = "봉은사로";
    checked.road_addr_num = "524";
    checked.addr_detail = "2층 안쪽";
    checked.gps_lat = "37.5110";
    checked.gps_lan = "127.0590";
    checked.get_zentoba_addr = "서울 강남구 삼성동 159";
    checked.get_zentoba_road = "서울 강남구 봉은사로 524";
    checked.agc_code = kRelay;
    checked.dlvy_code = "261212103000126";
    OpenDelivery into = Asked(record, copy);
    EXPECT_EQ(SubmitRefusedWithRowWritesRefused(*relay, orderDb, copy, into), 2001);
    EXPECT_TRUE(into.refused);
    const int cancelled = own.dlvy_id, pending = copy.delivery.dlvy_id;
    ASSERT_NE(pending, cancelled);
    {
        std::lock_guard lock(g_csOrderMap);
        EXPECT_EQ(record.delivery.dlvy_status, "P");
        EXPECT_EQ(record.delivery.dlvy_id, pending);
        EXPECT_EQ(WholeAddressText(record.delivery), WholeAddressText(own));
    }
    EXPECT_EQ(UpdatePendingOrders(session).result, DaoOk);
    for (const int row : {cancelled, pending}) {
        SCOPED_TRACE(row);
        const auto clear = [&](const char* column) {
            std::string text;
            return DecryptText(DeliveryColumn(row, column), text) == 0 ? text : "<undecrypted>";
        };
        EXPECT_EQ(DeliveryColumn(row, "jibun_addr3"), "역삼동");
        EXPECT_EQ(clear("jibun_addr_num"), "123-4");
        EXPECT_EQ(clear("road_addr"), "테헤란로");
        EXPECT_EQ(clear("addr_detail"), "3층 301호");
        EXPECT_EQ(clear("gps_lat"), "37.5006");
        EXPECT_EQ(DeliveryColumn(row, "get_zentoba_addr"), "서울 강남구 역삼동 123-4");
        EXPECT_EQ(DeliveryColumn(row, "get_zentoba_road"), "서울 강남구 테헤란로 12");
    }
    EXPECT_EQ(DeliveryColumn(pending, "dlvy_status"), "P");
}

// A row write from a worker's copy that fails leaves the delivery to the order store where the
// open order holds the delivery written: the open order is marked, and the store's update pass
// writes it once the row takes writes again. An open order whose delivery moved on meanwhile is
// not marked by the older copy.
TEST_F(OpenDeliveryTest, AFailedRowWriteLeavesTheOpenOrdersDeliveryToTheOrderStore) {
    int id = 880;
    for (const bool movedOn : {false, true}) {
        SCOPED_TRACE(movedOn ? "moved on" : "the delivery written");
        OrderRecord& record = OpenOrder(std::to_string(id++), "2");
        OrderRecord copy = record;
        copy.delivery.dlvy_status = "3";
        copy.delivery.rider_nm = "김배달";
        copy.delivery.dlvy_pickup_datetime = "2026-12-12 10:25:00";
        {
            std::lock_guard lock(g_csOrderMap);
            record.delivery = copy.delivery;
            if (movedOn) record.delivery.dlvy_status = "4";
        }
        RefuseDeliveryRowWrites(orderDb, true);
        std::string err;
        EXPECT_NE(WriteDeliveryRow(session, copy, &err), DaoOk);
        RefuseDeliveryRowWrites(orderDb, false);
        EXPECT_NE(err.find("refused by the test"), std::string::npos) << err;
        {
            std::lock_guard lock(g_csOrderMap);
            EXPECT_EQ(record.delivery_pending, movedOn ? 0 : 1);
        }
        EXPECT_EQ(UpdatePendingOrders(session).result, DaoOk);
        EXPECT_EQ(DeliveryColumn(record.delivery.dlvy_id, "dlvy_status"), movedOn ? "2" : "3");
        EXPECT_EQ(DeliveryColumn(record.delivery.dlvy_id, "rider_nm"), movedOn ? "" : "김배달");
    }
    EXPECT_TRUE(Logged("its delivery row was not written; the order store writes it"));
}

// Whether a thread of this process sleeps (waits for a lock, a futex): its state in /proc.
bool Sleeping(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// The order database is busy (the order thread's long write) when the agency's answer is to be
// stored: the dispatcher waits for it holding no lock the window takes. The test holds the
// database's lock from the moment the agency has the request; once the answer is in the open
// order and the worker sleeps waiting for the database, the open orders must be free.
TEST_F(OpenDeliveryTest, TheOpenOrdersAreNotLockedWhileTheDatabaseIsWaitedFor) {
    int id = 830;
    for (const Request& request : Requests()) {
        SCOPED_TRACE(request.name);
        std::mutex gate;
        std::condition_variable changed;
        bool exchanging = false, databaseHeld = false;
        AgencyTakes([&] {
            std::unique_lock lock(gate);
            exchanging = true;
            changed.notify_all();
            changed.wait(lock, [&] { return databaseHeld; });
        });
        OrderRecord& record = OpenOrder(std::to_string(id++), request.askedOn);
        OrderRecord copy = record;
        OpenDelivery into = Asked(record, copy);
        std::atomic<pid_t> workerTid{0};
        std::thread worker([&] {
            workerTid = gettid();
            std::string reply;
            request.run(copy, reply, &into);
        });
        std::unique_lock database(g_csOrderDb, std::defer_lock);
        {
            std::unique_lock lock(gate);
            changed.wait(lock, [&] { return exchanging; });
            database.lock();
            databaseHeld = true;
            changed.notify_all();
        }
        // The bounds only end a test that would otherwise hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool answered = false;
        while (!answered && std::chrono::steady_clock::now() < deadline) {
            std::unique_lock look(g_csOrderMap, std::try_to_lock);
            if (look.owns_lock()) answered = record.delivery.dlvy_status == request.answered;
        }
        ASSERT_TRUE(answered);
        while (!Sleeping(workerTid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(Sleeping(workerTid));
        // Nothing is left to the worker but the database's write.
        EXPECT_TRUE(std::unique_lock(g_csOrderMap, std::try_to_lock).owns_lock())
            << "the open orders stay locked while the database is waited for";
        database.unlock();
        worker.join();
        EXPECT_EQ(DeliveryColumn(record.delivery.dlvy_id, "dlvy_status"), request.answered);
    }
}

}  // namespace

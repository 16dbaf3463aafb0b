/*
 * Tests the status pass, GetZentobaOrdersStatus, which asks the platform about every open order in
 * the shared order map and applies each reported state to the local record. It also tests the
 * one-order question, GetZentobaOrderStatus. Each test adds local orders with AddOpenOrder and
 * platform-side orders with platform.AddOrder, then runs the call. It then checks the map's
 * records, the window messages, the POS and delivery-program exports, the requests the fake
 * platform recorded, and the log. Every stamped time and log prefix is compared with one fixed
 * time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mutex>

#include "core/messages.h"
#include "core/tagged_text.h"
#include "platform/order_change.h"
#include "platform/zentoba_reply.h"
#include "platform_fixture.h"

namespace {

using OrderStatusTest = PlatformFixture;

// The expected value of every datetime the pass stamps and the time in every log line checked
// below; the fixture's clock has to report exactly this text for the assertions to hold.
constexpr char kNow[] = "2026-12-12 10:30:00";

// Masking applied once an order reaches a final state: both phone fields get one fixed mask, both
// coordinates another, and each of the seven address parts becomes "***".
void ExpectMasked(const OrderRecord& o) {
    EXPECT_EQ(o.cust_phone, "***-****-****");
    EXPECT_EQ(o.delivery.cust_phone, "***-****-****");
    EXPECT_EQ(o.delivery.gps_lat, "***.*****");
    EXPECT_EQ(o.delivery.gps_lan, "***.*****");
    for (const RecordText* part :
         {&o.delivery.jibun_addr4, &o.delivery.jibun_addr_num, &o.delivery.road_addr,
          &o.delivery.road_addr_num, &o.delivery.addr_detail, &o.delivery.get_zentoba_addr,
          &o.delivery.get_zentoba_road})
        EXPECT_EQ(*part, "***");
}

// One open order with platform store 77 yields exactly one GET. The credentials are URL-encoded in
// the target but logged as "***", and the raw encoded token never reaches the log.
TEST_F(OrderStatusTest, AsksForEachOpenPlatformOrderByStoreAndOrderIndex) {
    AddOpenOrder(12, "1001", "O");
    platform.AddOrder("1001", "77", "1");
    // Zero is the pass's success value; the failure paths below return -1.
    EXPECT_EQ(account.GetZentobaOrdersStatus(), 0);
    auto requests = platform.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target,
              "/app/czt059_order_check.php?AccessID=acc01&AccessToken=tok%2ben%2fSecret%3d1"
              "&return_type=json&sp_idx=77&od_idx=1001");
    std::string log = Log();
    EXPECT_NE(log.find("INFO    2026-12-12 10:30:00 [GetZentobaOrdersStatus][SEND]?AccessID=***"
                       "&AccessToken=***&return_type=json&sp_idx=77&od_idx=1001"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[GetZentobaOrdersStatus][RECV]{\"result\":\"ok\""), std::string::npos);
    EXPECT_NE(log.find("[CZentoba::GetZentobaOrdersStatus] OLD ORDER 1001"), std::string::npos);
    EXPECT_EQ(log.find("tok%2ben"), std::string::npos);
}

// Only order 6 qualifies: 1 and 2 are finished (E, C), 3 belongs to another app, 4 and 7 have an
// empty last argument, and 5 has no order index. Putting 7 after 6 shows that a skip does not end
// the loop.
TEST_F(OrderStatusTest, OnlyUnfinishedPlatformOrdersWithStoreAndIndexArePolled) {
    // With nothing in the map there is nothing to ask, and the pass still reports success.
    EXPECT_EQ(account.GetZentobaOrdersStatus(), 0);  // empty map
    AddOpenOrder(1, "1001", "E");
    AddOpenOrder(2, "1002", "C");
    AddOpenOrder(3, "1003", "O").app_nm = "Other";
    AddOpenOrder(4, "1004", "O", "");
    AddOpenOrder(5, "", "O");
    AddOpenOrder(6, "1006", "M");
    AddOpenOrder(7, "1007", "O", "");  // after one that was polled
    platform.AddOrder("1006", "77", "3");
    EXPECT_EQ(account.GetZentobaOrdersStatus(), 0);
    auto requests = platform.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Query("od_idx"), "1006");

    // A null map pointer is the only case here in which the pass fails before sending anything.
    g_pOrderMap = nullptr;
    EXPECT_EQ(account.GetZentobaOrdersStatus(), -1);
}

// One pass over ten orders, one per row. Each row gives the local letter, the platform's
// od_status, the expected letter, the datetime member that gets stamped, and whether the order is
// masked or printed. For example, "O" with "3" becomes "M", stamps order_submit_datetime and
// prints once; "M" with "2" goes back to "O" and stamps order_get_datetime.
TEST_F(OrderStatusTest, ThePlatformsStateIsAppliedToTheLocalOrder) {
    struct Case {
        const char* local;
        const char* platformState;
        const char* letter;
        RecordText OrderRecord::*stamped;
        bool masked, printed;
    } cases[] = {
        {"O", "1", "O", nullptr, false, false},
        {"O", "2", "O", nullptr, false, false},
        {"M", "2", "O", &OrderRecord::order_get_datetime, false, false},
        {"O", "3", "M", &OrderRecord::order_submit_datetime, false, true},
        {"M", "3", "M", nullptr, false, false},
        // Out for delivery is never reported, so the platform still says "accepted".
        {"D", "3", "D", nullptr, false, false},
        {"O", "4", "E", &OrderRecord::order_cplt_datetime, true, false},
        {"D", "4", "E", &OrderRecord::order_cplt_datetime, true, false},
        {"M", "5", "C", &OrderRecord::order_cancel_datetime, true, false},
        {"O", "7", "O", nullptr, false, false},
    };
    int key = 0;
    for (const auto& c : cases) {
        std::string odIdx = std::to_string(1000 + key);
        OrderRecord& o = AddOpenOrder(key++, odIdx, c.local);
        // Unseen for a local "O", seen otherwise, so rows that stay "O" can show that the pass
        // keeps this flag.
        o.order_check = c.local[0] == 'O' ? 0 : 1;
        platform.AddOrder(odIdx, "77", c.platformState);
    }
    EXPECT_EQ(account.GetZentobaOrdersStatus(), 0);

    std::vector<std::string> printed;
    // Every message must be a print request; its payload's app_order_id is collected and matched
    // against the od_idx each row used.
    for (const auto& m : window.Messages()) {
        ASSERT_EQ(m.id, WM_PRINT_ORDER);
        printed.push_back(std::any_cast<OrderRecord>(m.payload).app_order_id);
    }
    key = 0;
    for (const auto& c : cases) {
        std::string odIdx = std::to_string(1000 + key++);
        SCOPED_TRACE(std::string(c.local) + " + " + c.platformState);
        const OrderRecord& o = *Order(odIdx);
        EXPECT_EQ(o.order_status, c.letter);
        // Only a changed letter marks the record for a database write and a list refresh; an
        // unchanged record stays unmarked.
        bool changed = std::string(c.local) != c.letter;
        EXPECT_EQ(o.db_update_pending, changed ? 1 : 0);
        EXPECT_EQ(o.list_refresh_pending, changed ? 1 : 0);
        if (c.stamped) {
            EXPECT_EQ(o.*c.stamped, kNow);
        }
        // An order whose letter did not change gets no accept stamp, even when the platform
        // reports "3" for an order already at "M" or "D".
        if (!changed) {
            EXPECT_EQ(o.order_submit_datetime, "");
        }
        if (c.masked)
            ExpectMasked(o);
        else
            EXPECT_EQ(o.cust_phone, "010-1111-2222");
        if (std::string(c.letter) == "O") {
            EXPECT_EQ(o.order_check, c.local[0] == 'O' ? 0 : 1);
        }
        // A move to "M" marks the order seen and sets print_state to 1 for its ticket.
        if (std::string(c.letter) == "M" && changed) {
            EXPECT_EQ(o.order_check, 1);
            EXPECT_EQ(o.print_state, 1);
        }
        bool wasPrinted = std::find(printed.begin(), printed.end(), odIdx) != printed.end();
        EXPECT_EQ(wasPrinted, c.printed);
    }
    // Only the "O" + "3" row prints, and the same single id goes to both exports.
    EXPECT_EQ(printed.size(), 1u);
    EXPECT_EQ(exports.pos, printed);
    EXPECT_EQ(exports.deliveryProgram, printed);
}

// Against the default case above, where print_state becomes 1, a print_state of 3 already set
// survives the move to "M", and so does print_type.
TEST_F(OrderStatusTest, AReprintStateIsKeptWhenThePlatformAccepts) {
    OrderRecord& o = AddOpenOrder(1, "1001", "O");
    o.print_state = 3;
    o.print_type = 2;
    platform.AddOrder("1001", "77", "3");
    EXPECT_EQ(account.GetZentobaOrdersStatus(), 0);
    EXPECT_EQ(o.order_status, "M");
    EXPECT_EQ(o.print_state, 3);
    EXPECT_EQ(o.print_type, 2);
}

// The pass stops at the empty answer for 1002 and returns -1. 1001 keeps the "E" already applied,
// and 1003 is never asked: two requests in all.
TEST_F(OrderStatusTest, AnEmptyAnswerEndsThePassKeepingWhatWasApplied) {
    OrderRecord& first = AddOpenOrder(1, "1001", "O");
    OrderRecord& second = AddOpenOrder(2, "1002", "O");
    OrderRecord& third = AddOpenOrder(3, "1003", "O");
    platform.AddOrder("1001", "77", "4");
    platform.AddOrder("1002", "77", "4");
    platform.AddOrder("1003", "77", "4");
    platform.Peer().Route("GET", FakePlatform::kOrderCheckPath, [&](const RecordedRequest& r) {
        if (r.Query("od_idx") == "1002") return FakeReply::Json("");
        return FakeReply::Json(R"({"result":"ok","result_text":"","od_status":"4"})");
    });
    EXPECT_EQ(account.GetZentobaOrdersStatus(), -1);
    EXPECT_EQ(first.order_status, "E");
    EXPECT_EQ(second.order_status, "O");
    EXPECT_EQ(third.order_status, "O");
    EXPECT_EQ(platform.Requests().size(), 2u);
    EXPECT_NE(Log().find("ERROR   2026-12-12 10:30:00 [GetZentobaOrdersStatus] RECV Data EMPTY!!"),
              std::string::npos);
}

// The observer runs inside each exchange. A successful try_lock shows the map lock is not held
// then. On the first request the observer also erases order 1, so the cancel state "5" reported
// for it finds no record; 1002 is still applied and printed.
TEST_F(OrderStatusTest, NoLockIsHeldAcrossTheExchangesAndAnOrderGoneMeanwhileIsLeftAlone) {
    AddOpenOrder(1, "1001", "O");
    AddOpenOrder(2, "1002", "O");
    platform.AddOrder("1001", "77", "5");
    platform.AddOrder("1002", "77", "3");
    std::mutex mutex;
    std::vector<bool> lockFree;
    platform.SetObserver([&](const RecordedRequest& request) {
        // Another thread while the platform is asked: a screen, or the order thread freeing
        // the order that is being asked about.
        const bool got = g_csOrderMap.try_lock();
        if (got) {
            if (request.Query("od_idx") == "1001") map.erase(1);
            g_csOrderMap.unlock();
        }
        std::lock_guard lock(mutex);
        lockFree.push_back(got);
    });
    EXPECT_EQ(account.GetZentobaOrdersStatus(), 0);
    platform.SetObserver(nullptr);
    EXPECT_EQ(lockFree, (std::vector<bool>{true, true}));
    EXPECT_EQ(Order("1001"), nullptr);
    ASSERT_NE(Order("1002"), nullptr);
    EXPECT_EQ(Order("1002")->order_status, "M");
    EXPECT_EQ(window.Ids(), std::vector<unsigned>{WM_PRINT_ORDER});
}

// The pass reads the settings once: a change written while it runs (the platform's route led to
// a closed port once the first order is asked about) reaches the next pass, not the orders after
// the first.
TEST_F(OrderStatusTest, ThePassReadsTheSettingsOnce) {
    // Three accepted-by-platform orders; std::stoi turns the index into the map key.
    for (const char* index : {"1001", "1002", "1003"}) {
        AddOpenOrder(std::stoi(index), index, "O");
        platform.AddOrder(index, "77", "3");
    }
    // The text after the last ':' in the route is replaced by "1", giving an address on a port
    // that is expected to refuse connections.
    std::string closed = platform.ConnectTo();
    closed = closed.substr(0, closed.rfind(':') + 1) + "1";
    platform.SetObserver([&](const RecordedRequest& request) {
        // The setting changes during the first order's exchange, before the other two are asked.
        if (request.Query("od_idx") == "1001") folder.SetSetting("network", "connect_to", closed);
    });
    EXPECT_EQ(account.GetZentobaOrdersStatus(), 0);
    platform.SetObserver(nullptr);
    // All three were still asked over the route read at the start, so every one reached "M".
    EXPECT_EQ(platform.Requests().size(), 3u);
    for (const char* index : {"1001", "1002", "1003"}) EXPECT_EQ(Order(index)->order_status, "M");

    // The next pass reads the closed route, fails and records no new request.
    EXPECT_EQ(account.GetZentobaOrdersStatus(), -1);
    EXPECT_EQ(platform.Requests().size(), 3u);
}

// An HTTP 500 on the first order ends the pass, so the second is never asked, and the status line
// is logged.
TEST_F(OrderStatusTest, AFailedExchangeEndsThePass) {
    AddOpenOrder(1, "1001", "O");
    AddOpenOrder(2, "1002", "O");
    platform.SetReply(FakePlatform::kOrderCheckPath, FakeReply::Json("{}", 500));
    EXPECT_EQ(account.GetZentobaOrdersStatus(), -1);
    EXPECT_EQ(platform.Requests().size(), 1u);
    EXPECT_NE(Log().find("[GetZentobaOrdersStatus] 500 Internal Server Error"), std::string::npos);
}

// Four answers the pass does not apply: result "no", an access_error flag, a numeric rather than
// quoted od_status, and no od_status at all.
TEST_F(OrderStatusTest, RefusedAndUnreadableAnswersLeaveTheOrderAsItIs) {
    OrderRecord& refused = AddOpenOrder(1, "1001", "O");
    OrderRecord& denied = AddOpenOrder(2, "1002", "O");
    OrderRecord& unreadable = AddOpenOrder(3, "1003", "O");
    OrderRecord& last = AddOpenOrder(4, "1004", "O");
    platform.Peer().Route("GET", FakePlatform::kOrderCheckPath, [](const RecordedRequest& r) {
        std::string od = r.Query("od_idx");
        if (od == "1001")
            return FakeReply::Json(R"({"result":"no","result_text":"","od_status":"4"})");
        if (od == "1002")
            return FakeReply::Json(
                R"({"result":"ok","result_text":"","od_status":"4","access_error":1})");
        if (od == "1003")
            return FakeReply::Json(R"({"result":"ok","result_text":"","od_status":4})");
        return FakeReply::Json(R"({"result":"ok","result_text":""})");
    });
    // An unreadable answer fails the pass only when it is the last one.
    EXPECT_EQ(account.GetZentobaOrdersStatus(), 0);
    for (const OrderRecord* o : {&refused, &denied, &unreadable, &last}) {
        EXPECT_EQ(o->order_status, "O");
        EXPECT_EQ(o->db_update_pending, 0);
    }
    EXPECT_NE(Log().find("Parsing GetZentobaOrdersStatus Result fail."), std::string::npos);

    // With order 4 gone, the unquoted state of 1003 becomes the last answer, and the pass now
    // returns -1.
    map.erase(4);
    EXPECT_EQ(account.GetZentobaOrdersStatus(), -1);
}

// One order's state, asked after a change of it went unanswered: the pass's question for that
// order alone, applied as the pass applies it (the ticket of an accept the platform took), its
// failure named as an order change's is.
TEST_F(OrderStatusTest, OneOrdersStateIsAskedAndAppliedAsThePassDoes) {
    OrderRecord& accepted = AddOpenOrder(1, "1001", "O");
    OrderRecord& other = AddOpenOrder(2, "1002", "O");
    platform.AddOrder("1001", "77", "3");
    platform.AddOrder("1002", "77", "3");
    std::string status, reply;
    // A copy is passed, yet the map's own record changes, so the method applies the state to the
    // record in the map rather than to its argument.
    EXPECT_EQ(account.GetZentobaOrderStatus(OrderRecord(accepted), status, reply), 0);
    EXPECT_EQ(status, "3");
    EXPECT_EQ(reply, "");
    EXPECT_EQ(accepted.order_status, "M");
    EXPECT_EQ(accepted.db_update_pending, 1);
    EXPECT_EQ(other.order_status, "O") << "only the order asked about";
    ASSERT_EQ(platform.Requests().size(), 1u);
    EXPECT_EQ(platform.Requests()[0].Query("od_idx"), "1001");
    // Applied as the pass does: one ticket and one POS export for the accepted order.
    EXPECT_EQ(window.Ids(), std::vector<unsigned>{WM_PRINT_ORDER});
    EXPECT_EQ(exports.pos, std::vector<std::string>{"1001"});
    EXPECT_NE(Log().find("[GetZentobaOrderStatus][SEND]?AccessID=***"), std::string::npos);

    // Each failure yields a return value and a RESULT_CODE tag in the reply text. The status stays
    // empty and the order is not touched.
    struct Case {
        const char* what;
        FakeReply reply;
        int result;
        const char* resultCode;
    } cases[] = {
        {"refused", FakeReply::Json(R"({"result":"no","result_text":"없는 주문"})"),
         kZentobaRefused, "9999"},
        {"no state", FakeReply::Json(R"({"result":"ok","result_text":""})"), kZentobaUnreadable,
         "-001"},
        // A state the platform does not name is not "as it was": the change may have been taken.
        {"markup for a state",
         FakeReply::Json(R"({"result":"ok","result_text":"","od_status":"<b>3</b>"})"),
         kZentobaUnreadable, "-001"},
        {"a code the platform does not define",
         FakeReply::Json(R"({"result":"ok","result_text":"","od_status":"7"})"), kZentobaUnreadable,
         "-001"},
        {"an empty state", FakeReply::Json(R"({"result":"ok","result_text":"","od_status":""})"),
         kZentobaUnreadable, "-001"},
        {"a state in an array",
         FakeReply::Json(R"({"result":"ok","result_text":"","od_status":["3"]})"),
         kZentobaUnreadable, "-001"},
        {"a server error", FakeReply::Json("{}", 500), 500, "500"},
        {"cut off",
         [] {
             // A connection closed without any reply; the case expects 12030 as both the return
             // value and the tag.
             FakeReply cut;
             cut.closeWithoutReply = true;
             return cut;
         }(),
         12030, "12030"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform.SetReply(FakePlatform::kOrderCheckPath, c.reply);
        EXPECT_EQ(account.GetZentobaOrderStatus(OrderRecord(other), status, reply), c.result);
        EXPECT_EQ(TaggedValue(reply, "RESULT_CODE"), c.resultCode);
        EXPECT_EQ(status, "");
        EXPECT_EQ(other.order_status, "O");
    }
    // An order the platform does not report on is not asked about.
    platform.ClearReply(FakePlatform::kOrderCheckPath);
    const std::size_t asked = platform.Requests().size();
    OrderRecord elsewhere = other;
    elsewhere.app_nm = "Other";
    // An order of another app fails as unreadable without a request going out.
    EXPECT_EQ(account.GetZentobaOrderStatus(elsewhere, status, reply), kZentobaUnreadable);
    EXPECT_EQ(platform.Requests().size(), asked);
}

// An open order whose accept went out without a reply that decides, with nobody waiting for it
// (kAcceptUnknown), asked about by the status pass and by the one-order question alike: a state
// the reply does not name decides nothing (the outcome stays unknown, the order neither rings
// nor offers 주문접수); "3" is the accept taken ("M", its ticket once); "1" is the accept not
// taken: the order rings again as new, seen as it is, until staff end its popup.
TEST_F(OrderStatusTest, AnUnansweredAcceptIsSettledOnlyByAStateTheReplyNames) {
    // Six replies to an accept whose outcome is unknown, run once through the pass and once
    // through the one-order question. Only an exact "3" or "1" counts as a named state; "03",
    // markup, "7" and "" leave the accept unknown.
    struct Case {
        const char* odStatus;
        bool names;  // a state
        const char* letter;
        int acceptSent;
        bool rings;
        std::size_t tickets;
    } cases[] = {
        {"7", false, "O", kAcceptUnknown, false, 0},
        {"", false, "O", kAcceptUnknown, false, 0},
        {"03", false, "O", kAcceptUnknown, false, 0},
        {"<b>3</b>", false, "O", kAcceptUnknown, false, 0},
        {"3", true, "M", 0, false, 1},
        {"1", true, "O", kAcceptNotTaken, true, 0},
    };
    enum class Asker { StatusPass, OneOrderQuestion };
    for (Asker asker : {Asker::StatusPass, Asker::OneOrderQuestion}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(asker == Asker::StatusPass ? "pass " : "question ") +
                         c.odStatus);
            // The map and the messages are reset per case so each ticket count belongs to that
            // case alone.
            map.clear();
            window.Clear();
            OrderRecord& order = AddOpenOrder(1, "1001", "O");
            order.order_check = 1;  // staff ended its popup with 접수 before the accept
            order.accept_sent = kAcceptUnknown;
            platform.SetReply(FakePlatform::kOrderCheckPath,
                              FakeReply::Json(std::string(R"({"result":"ok","result_text":"",)") +
                                              R"("od_status":")" + c.odStatus + R"("})"));
            if (asker == Asker::StatusPass) {
                EXPECT_EQ(account.GetZentobaOrdersStatus(), 0);
            } else {
                std::string status, reply;
                const int asked = account.GetZentobaOrderStatus(OrderRecord(order), status, reply);
                // The question returns 0 and the raw state only for a named state; otherwise it
                // reports kZentobaUnreadable with an empty status.
                EXPECT_EQ(asked, c.names ? 0 : kZentobaUnreadable);
                EXPECT_EQ(status, c.names ? c.odStatus : "");
            }
            EXPECT_EQ(order.order_status, c.letter);
            EXPECT_EQ(order.accept_sent, c.acceptSent);
            EXPECT_EQ(order.order_check, 1) << "the stored seen flag is never cleared";
            // The order rings again only when the platform named "1", which marks the accept as
            // not taken.
            EXPECT_EQ(RingsAsNew(order), c.rings);
            EXPECT_EQ(window.Payloads<OrderRecord>(WM_PRINT_ORDER).size(), c.tickets);
        }
    }
    // Rung again, then accepted elsewhere: it rings no more.
    map.clear();
    // An order already rung again after a not-taken accept: "3" moves it to "M" and clears
    // accept_sent to 0.
    OrderRecord& rung = AddOpenOrder(1, "1001", "O");
    rung.order_check = 1;
    rung.accept_sent = kAcceptNotTaken;
    platform.SetReply(FakePlatform::kOrderCheckPath,
                      FakeReply::Json(R"({"result":"ok","result_text":"","od_status":"3"})"));
    EXPECT_EQ(account.GetZentobaOrdersStatus(), 0);
    EXPECT_EQ(rung.order_status, "M");
    EXPECT_EQ(rung.accept_sent, 0);
    // The log still holds the lines written by the case loop above, which is why these lines, from
    // both the pass and the question, can be found here.
    const std::string log = Log();
    EXPECT_NE(log.find("[GetZentobaOrdersStatus] od_status names no state order_id : 1001; its "
                       "unanswered accept is still unknown"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[GetZentobaOrderStatus] od_status names no state order_id : 1001"),
              std::string::npos);
    EXPECT_NE(log.find("order 1001: the platform has it as O after an unanswered accept: the "
                       "accept did not happen, it rings again as new"),
              std::string::npos);
}

}  // namespace

/*
 * Tests GetZentobaOrders, the poll that asks the platform for the account's new orders. It turns
 * each listed order into an OrderRecord keyed -1 in the shared order map and hands accepted ones
 * on for export and printing. PlatformFixture supplies a fake platform whose orders, replies and
 * statuses each test sets. It also supplies the account, the map, the log, the exports and the
 * window messages the fetch writes to. The tests cover the request and its masked log lines, the
 * state letters and flags, the field mapping and the discounts summed as checked amounts. They
 * also cover how replies are judged and how a later GetZentobaOrdersStatus pass applies what the
 * platform names.
 */
#include <gtest/gtest.h>

#include "core/checked_amount.h"
#include "core/messages.h"
#include "core/text.h"
#include "platform/order_fetch.h"
#include "platform/zentoba_reply.h"
#include "platform_fixture.h"

namespace {

using OrderFetchTest = PlatformFixture;

// One good with a 기본 option priced 7000 and a B option priced 1000. It is written as members to
// splice into an order.
constexpr char kMenu[] = R"("goods":[{"sb_name":"A","sb_cnt":"2","option":[)"
                         R"({"sbl_group_name":"기본","sbl_name":"D","sbl_price":"7000"},)"
                         R"({"sbl_group_name":"B","sbl_name":"C","sbl_price":"1000"}]}])";
// The 기본 price moves into menuprice with itemprice 0, and B keeps its 1000. With no 가격 group the
// row ends at B's itemprice, with no closing menuprice or package.
constexpr char kMenuText[] =
    "<orderlist><tr><menu>A</menu><menucount>2</menucount><menuprice>7000</menuprice>"
    "<option>기본</option><item>D</item><itemamount>1</itemamount><itemprice>0</itemprice>"
    "<package>N</package><option>B</option><item>C</item><itemamount>1</itemamount>"
    "<itemprice>1000</itemprice></tr></orderlist>";

// A refusal is enough to capture the request, and the fetch returns kZentobaRefused for it. The
// request is a GET carrying the credentials, mb_idx, od_status=1 and page=0. Its query token must
// decode back to kAccessToken.
TEST_F(OrderFetchTest, AsksForTheAccountsNewOrdersWithTheTokenEncodedAndNeverLogged) {
    platform.Refuse(FakePlatform::kOrderListPath, "점검중");
    EXPECT_EQ(account.GetZentobaOrders(), kZentobaRefused);

    auto requests = platform.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target,
              "/app/czt041_order_list_all_v2.php?AccessID=acc01&AccessToken=tok%2ben%2fSecret%3d1"
              "&return_type=json&mb_idx=501&od_status=1&page=0");
    EXPECT_EQ(requests[0].Header("Host"), "web.zentoba.example");
    EXPECT_EQ(requests[0].Query("AccessToken"), kAccessToken);

    // The SEND line masks both credentials as ***. The RECV line is written without the JSON body,
    // since no "{" follows it. Neither the encoded nor the raw token appears anywhere in the log.
    std::string log = Log();
    EXPECT_NE(log.find("[GetZentobaOrders][SEND]?AccessID=***&AccessToken=***&return_type=json"
                       "&mb_idx=501&od_status=1&page=0"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[GetZentobaOrders][RECV]"), std::string::npos);
    EXPECT_EQ(log.find("[GetZentobaOrders][RECV]{"), std::string::npos);
    EXPECT_EQ(log.find("tok%2ben"), std::string::npos);
    EXPECT_EQ(log.find(kAccessToken), std::string::npos);
    // A refused fetch adds nothing to the map.
    EXPECT_TRUE(map.empty());
}

// State 3 arrives as M. It is printed once and checked, and both submit and get times carry the
// fetch time. od_regdate is copied into order_datetime, and the record is queued for a database
// insert. It is also exported to both the POS and the delivery program.
TEST_F(OrderFetchTest, AnAcceptedOrderArrivesAsMAndIsExportedAndPrintedOnce) {
    platform.AddOrder("1001", "77", "3", R"("od_regdate":"2026-12-12 10:29:00")");
    ASSERT_EQ(account.GetZentobaOrders(), 0);

    ASSERT_EQ(map.count(-1), 1u);
    OrderRecord& order = *map.find(-1)->second;
    EXPECT_EQ(order.order_status, "M");
    EXPECT_EQ(order.print_state, 1);
    EXPECT_EQ(order.print_type, 0);
    EXPECT_EQ(order.order_check, 1);
    EXPECT_EQ(order.order_submit_datetime, "2026-12-12 10:30:00");
    EXPECT_EQ(order.order_datetime, "2026-12-12 10:29:00");
    EXPECT_EQ(order.order_get_datetime, "2026-12-12 10:30:00");
    EXPECT_EQ(order.db_insert_pending, 1);
    EXPECT_EQ(exports.pos, std::vector<std::string>{"1001"});
    EXPECT_EQ(exports.deliveryProgram, std::vector<std::string>{"1001"});

    auto messages = window.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, WM_PRINT_ORDER);
    // An owned copy: the poller may drop the map's record before the window prints.
    const auto* printed = std::any_cast<OrderRecord>(&messages[0].payload);
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(printed->app_order_id, "1001");
    EXPECT_EQ(printed->order_status, "M");
    // The payload's address differs from the map's record, so it is a separate copy.
    EXPECT_NE(printed, &order);

    std::string log = Log();
    EXPECT_NE(log.find("[CZentoba::GetZentobaOrders] NEW ORDER 1001"), std::string::npos);
    EXPECT_NE(log.find("[CZentoba::GetZentobaOrders] PRINT 1 1001"), std::string::npos);
}

// State 1 and state 2 stay O, unprinted and unchecked. State 4 becomes E, printed and checked,
// with a completion time. State 5 becomes C, checked but unprinted, with a cancel time. Unlike an
// accepted order, none of them gets a submit time.
TEST_F(OrderFetchTest, EveryPlatformStateGivesItsLetterFlagsAndTime) {
    struct Case {
        const char* odIdx;
        const char* state;
        const char* letter;
        int printState, orderCheck;
        // A member pointer names the datetime field the state must stamp; nullptr means none.
        RecordText OrderRecord::*stamped;
    } cases[] = {
        {"1", "1", "O", 0, 0, nullptr},
        {"2", "2", "O", 0, 0, nullptr},
        {"4", "4", "E", 1, 1, &OrderRecord::order_cplt_datetime},
        {"5", "5", "C", 0, 1, &OrderRecord::order_cancel_datetime},
        // The list carries new orders: a code that names no state leaves it new.
        {"9", "9", "O", 0, 0, nullptr},
    };
    // Exports are turned off for this fetch. None of the cases is accepted, and the end of the
    // test requires no print message and no POS export.
    exports.connected = 0;
    for (const auto& c : cases)
        platform.AddOrder(c.odIdx, "77", c.state, R"("od_hp":"010-2222-3333")");
    ASSERT_EQ(account.GetZentobaOrders(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.odIdx);
        OrderRecord* order = Order(c.odIdx);
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->order_status, c.letter);
        EXPECT_EQ(order->print_state, c.printState);
        EXPECT_EQ(order->order_check, c.orderCheck);
        EXPECT_EQ(order->order_submit_datetime, "");
        if (c.stamped) {
            EXPECT_EQ(order->*c.stamped, "2026-12-12 10:30:00");
        }
        // Finished orders are masked when they are stored, not here.
        EXPECT_EQ(order->cust_phone, "010-2222-3333");
    }
    // All five sit under the same key -1, so the map holds duplicate keys until the orders are
    // stored.
    EXPECT_EQ(map.count(-1), 5u);
    EXPECT_TRUE(window.Messages().empty());
    EXPECT_TRUE(exports.pos.empty());
}

// The list is asked for new orders: one it carries whose od_status names no state is new,
// listed and rung, with a WARNING line quoting what came (escaped and cut, so no text of the
// platform's starts a line of its own); a state it names is applied; the status pass then
// applies what the platform names.
TEST_F(OrderFetchTest, AListedOrderWhoseStateNamesNoneIsNewAndWhatCameIsLogged) {
    exports.connected = 0;
    // A newline followed by text shaped like a log line. The warning must show it escaped as \x0A
    // so that it cannot start a line of its own.
    const std::string forged = "1\nERROR   2026-12-12 10:30:00 [OrderStore] forged";
    // 101 bytes. The warning quotes only the first 32 bytes ("1" and 31 sevens), then "..." and
    // the full length.
    const std::string longText = "1" + std::string(100, '7');
    // "1" names the new state and "3" the accepted one. "01", an empty string, a missing member,
    // null, the forged text and the long text name no state.
    platform.AddOrder("1001", "77", "1");
    platform.AddOrder("1002", "77", "01");
    platform.AddOrder("1003", "77", "");
    platform.AddRawOrder(R"({"od_idx":"1004","sp_idx":"77"})");
    platform.AddRawOrder(R"({"od_idx":"1005","sp_idx":"77","od_status":null})");
    platform.AddOrder("1006", "77", "3");
    platform.AddOrder("1007", "77", forged);
    platform.AddOrder("1008", "77", longText);
    ASSERT_EQ(account.GetZentobaOrders(), 0);
    // Every order whose status is not "3" stays O, unchecked and unprinted, and rings as new.
    for (const char* odIdx : {"1001", "1002", "1003", "1004", "1005", "1007", "1008"}) {
        SCOPED_TRACE(odIdx);
        OrderRecord* order = Order(odIdx);
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->order_status, "O");
        EXPECT_EQ(order->order_check, 0);
        EXPECT_EQ(order->print_state, 0);
        EXPECT_TRUE(RingsAsNew(*order));
    }
    ASSERT_NE(Order("1006"), nullptr);
    EXPECT_EQ(Order("1006")->order_status, "M");
    // Only the accepted order, 1006, is printed.
    ASSERT_EQ(window.Messages().size(), 1u) << "one ticket, the accepted order's";

    const std::string log = Log();
    const std::string line = "WARNING 2026-12-12 10:30:00 [CZentoba::GetZentobaOrders] order ";
    const std::string taken = ", which names no state: taken as new\n";
    for (const std::string& expected :
         {line + "1002: the new-order list carries it with od_status \"01\"" + taken,
          line + "1003: the new-order list carries it with od_status \"\"" + taken,
          line + "1004: the new-order list carries it with no od_status" + taken,
          line + "1005: the new-order list carries it with no od_status" + taken,
          line +
              "1007: the new-order list carries it with od_status \"1\\x0AERROR   2026-12-12 "
              "10:30:00 [O\"... (" +
              std::to_string(forged.size()) + " bytes)" + taken,
          line + "1008: the new-order list carries it with od_status \"1" + std::string(31, '7') +
              "\"... (101 bytes)" + taken})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    // Orders with a recognised state get no warning line.
    for (const char* named : {"order 1001:", "order 1006:"})
        EXPECT_EQ(log.find(named), std::string::npos) << named;
    // The forged text never reaches the log as a line of its own.
    EXPECT_EQ(log.find("\nERROR   2026-12-12 10:30:00 [OrderStore] forged"), std::string::npos);

    // Open: told once. The status pass applies a state the platform names.
    platform.SetStatus("1002", "3");
    // The second fetch must not warn again for orders it already holds. The search starts at the
    // old log's length, so only new text is checked.
    platform.SetStatus("1003", "1");
    ASSERT_EQ(account.GetZentobaOrders(), 0);
    EXPECT_EQ(Log().find("names no state", log.size()), std::string::npos)
        << Log().substr(log.size());
    // The status pass applies the named states: 1002, now 3, becomes M, and 1003, now 1, stays O.
    // 1004, whose status was not set, also stays O.
    ASSERT_EQ(account.GetZentobaOrdersStatus(), 0);
    EXPECT_EQ(Order("1002")->order_status, "M");
    EXPECT_EQ(Order("1003")->order_status, "O");
    EXPECT_EQ(Order("1004")->order_status, "O");
}

// Store 88 has no order-app link, so 1002 is dropped. 1001 and 1003 arrive under -1.
TEST_F(OrderFetchTest, UnlinkedStoresArePassedOverAndOpenOrdersAreNotAddedTwice) {
    platform.AddOrder("1001", "77", "1");
    platform.AddOrder("1002", "88", "1");  // a store without an order-app link
    platform.AddOrder("1003", "77", "2");
    ASSERT_EQ(account.GetZentobaOrders(), 0);
    EXPECT_EQ(map.count(-1), 2u);
    EXPECT_EQ(Order("1002"), nullptr);

    // Stored meanwhile under its own id: still the same open order.
    auto stored = map.extract(map.find(-1));
    // Re-keying the node to 40 plays the part of the database id given on storing. The next fetch
    // must still recognise 1001 and 1003 by their order codes, so only 1004 is added and the size
    // is 3.
    stored.key() = 40;
    map.insert(std::move(stored));
    platform.AddOrder("1004", "77", "1");
    ASSERT_EQ(account.GetZentobaOrders(), 0);
    EXPECT_EQ(map.size(), 3u);
    for (const char* odIdx : {"1001", "1003", "1004"}) EXPECT_NE(Order(odIdx), nullptr) << odIdx;
}

TEST_F(OrderFetchTest, FillsTheRecordFromTheOrdersMembers) {
    // comp_nm comes from the linked app, while app_comp_nm comes from the order's od_title.
    apps.front()->comp_nm = "본점";
    platform.AddOrder(
        "1001", "77", "1",
        R"("od_num":"A-17","od_title":"앱상호","sp_x_pos":"127.0","sp_y_pos":"37.0",)"
        R"("od_delivery_type":"","od_reservation_date":"2026-12-24","od_reservation_people":"4",)"
        R"("od_disposable_chk":"y","od_hp":"010-1234-5678","od_addr1":"서울 중구 1-1",)"
        R"("od_addr2":"101동","street_Address":"서울 중구 세종대로 1","od_lng":"127.0",)"
        R"("od_lat":"37.01","od_msg":"맵게\n많이","od_rider_memo":"문 앞\n벨X",)"
        R"("od_pay_type":"3","od_amount":"18000","od_delivery_amount":"3000",)"
        R"("od_total_amount":"19500","od_stemp_amount":"1000","od_point_amount":"500",)"
        R"("od_coupon_amount":"쿠폰","od_time_amount":null,)"
        R"("goods":[{"sb_name":"\u20a9김밥\u20a9","sb_cnt":"1"}])");
    // An empty od_delivery_type becomes "1", and "y" for disposables becomes 1. Newlines in memos
    // become spaces, and the won signs around the menu name are dropped. Pay type 3 gives
    // pay_class 2. The discount is stamp 1000 plus point 500, which is 1500. A null time amount
    // becomes empty text.
    ASSERT_EQ(account.GetZentobaOrders(), 0);
    OrderRecord* o = Order("1001");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->app_nm, "Zentoba");
    EXPECT_EQ(o->app_order_code, "A-17");
    EXPECT_EQ(o->app_comp_nm, "앱상호");
    EXPECT_EQ(o->app_link_code, "77");
    EXPECT_EQ(o->comp_nm, "본점");
    EXPECT_EQ(o->order_delivery_type, "1");
    EXPECT_EQ(o->order_reservation_date, "2026-12-24");
    EXPECT_EQ(o->order_reservation_people, "4");
    EXPECT_EQ(o->disposable_check, 1);
    EXPECT_EQ(o->cust_phone, "010-1234-5678");
    EXPECT_EQ(o->delivery.cust_phone, "010-1234-5678");
    EXPECT_EQ(o->delivery.get_zentoba_addr, "서울 중구 1-1");
    EXPECT_EQ(o->delivery.addr_detail, "101동");
    EXPECT_EQ(o->delivery.get_zentoba_road, "서울 중구 세종대로 1");
    EXPECT_EQ(o->delivery.gps_lan, "127.0");
    EXPECT_EQ(o->delivery.gps_lat, "37.01");
    EXPECT_EQ(o->store_memo, "맵게 많이");
    EXPECT_EQ(o->dlvy_memo, "문 앞 벨X");
    EXPECT_EQ(o->paytype, "3");
    EXPECT_EQ(o->delivery.pay_class, "2");
    EXPECT_EQ(o->order_price, "18000");
    EXPECT_EQ(o->dlvy_price, "3000");
    EXPECT_EQ(o->delivery.order_total_price, "19500");
    EXPECT_EQ(o->coupon_price, "쿠폰");
    EXPECT_EQ(o->time_sale_amount, "");
    EXPECT_EQ(o->dc_price, "1500");  // the coupon that is no number counts nothing
    EXPECT_EQ(o->menu_detail,
              "<orderlist><tr><menu>김밥</menu><menucount>1</menucount><menuprice>0</menuprice>"
              "<package>N</package></tr></orderlist>");
    // The distance runs from the order's coordinates (od_lat, od_lng) to the store's (sp_y_pos,
    // sp_x_pos).
    EXPECT_EQ(o->delivery.distance, std::to_string(GetDistanceMeters(37.01, 127.0, 37.0, 127.0)));
    EXPECT_EQ(o->delivery.dlvy_status, "0");
    EXPECT_EQ(o->order_datetime, "");  // no "od_regdate"
    EXPECT_EQ(o->order_get_datetime, "");
    // An order keeps id -1 until it is stored.
    EXPECT_EQ(o->order_id, -1);
    EXPECT_EQ(o->set_data, 0);
    EXPECT_EQ(o->list_refresh_pending, 1);
    EXPECT_EQ(o->list_row_pending, 1);
    EXPECT_EQ(o->delivery.jibun_addr4, "");
}

// The discounts add up exactly, beyond an int as well; a sum that cannot be computed says so
// instead of a false amount.
TEST_F(OrderFetchTest, TheDiscountIsTheExactSumOfTheDiscounts) {
    struct Case {
        const char* members;
        const char* discount;
    };
    // Traces: 3000000000 + 1000 gives 3000001000, beyond an int. -99999999999 plus " 500원" read as
    // 500 gives -99999999499. The int64 maximum plus 1 overflows, and a 20-digit amount cannot be
    // read, so both give kAmountErrorText.
    const Case cases[] = {
        {R"("od_point_amount":"3000000000","od_stemp_amount":"1000")", "3000001000"},
        {R"("od_point_amount":"-99999999999","od_packing_amount":" 500원")", "-99999999499"},
        {R"("od_point_amount":"9223372036854775807","od_stemp_amount":"1")", kAmountErrorText},
        {R"("od_point_amount":"99999999999999999999")", kAmountErrorText},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        // Each case uses a fresh od_idx (1101, 1102, and so on), so each fetch adds exactly one
        // new order to inspect.
        const std::string odIdx = std::to_string(1101 + n++);
        platform.AddOrder(odIdx, "77", "1", c.members);
        ASSERT_EQ(account.GetZentobaOrders(), 0);
        OrderRecord* o = Order(odIdx);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->dc_price, c.discount);
    }
    // The overflowing third case, 1103, is named in the log.
    EXPECT_NE(Log().find("[GetZentobaOrders] Amount out of range: discount of order 1103"),
              std::string::npos);
}

// A missing pay type becomes "1" with pay_class 0 and an ERROR line, while pay type 4 gives
// pay_class 1.
TEST_F(OrderFetchTest, AMissingPayTypeIsTakenAsOneWithAnErrorLine) {
    platform.AddOrder("1001", "77", "1");
    platform.AddOrder("1002", "77", "1", R"("od_pay_type":"4")");
    ASSERT_EQ(account.GetZentobaOrders(), 0);
    EXPECT_EQ(Order("1001")->paytype, "1");
    EXPECT_EQ(Order("1001")->delivery.pay_class, "0");
    EXPECT_EQ(Order("1002")->delivery.pay_class, "1");
    // The order without a position is measured from 0,0.
    EXPECT_EQ(Order("1001")->delivery.distance, "0");
    std::string log = Log();
    EXPECT_NE(log.find("ERROR   2026-12-12 10:30:00 payType is NULL!"), std::string::npos) << log;
}

TEST_F(OrderFetchTest, AMenuWithBasicAndExtraOptionsIsWrittenAsMenuDetailText) {
    platform.AddOrder("1001", "77", "1", kMenu);
    ASSERT_EQ(account.GetZentobaOrders(), 0);
    EXPECT_EQ(Order("1001")->menu_detail, kMenuText);
}

// A numeric od_idx, a numeric sb_name and an element that is not an object are each skipped. The
// fetch still returns 0 with the other two orders.
TEST_F(OrderFetchTest, AnOrderThatCannotBeReadIsSkippedAndTheOthersArrive) {
    platform.AddOrder("1001", "77", "1");
    platform.AddRawOrder(R"({"od_idx":1002,"sp_idx":"77","od_status":"1"})");
    platform.AddRawOrder(R"({"od_idx":"1003","sp_idx":"77","goods":[{"sb_name":7}]})");
    platform.AddRawOrder(R"("not an order")");
    platform.AddRawOrder(R"({"od_idx":"1004","sp_idx":"77","od_status":"1"})");
    EXPECT_EQ(account.GetZentobaOrders(), 0);
    EXPECT_NE(Order("1001"), nullptr);
    EXPECT_NE(Order("1004"), nullptr);
    EXPECT_EQ(map.size(), 2u);
    std::string log = Log();
    // Skipped orders are named by their zero-based position in the list: 1002 is at 1 and 1003 at
    // 2.
    EXPECT_NE(log.find("order 1 skipped: \"od_idx\""), std::string::npos) << log;
    EXPECT_NE(log.find("order 2 skipped: \"sb_name\""), std::string::npos) << log;
}

// "ok" is matched without regard to case, and missing or null orders mean none. "fail" gives
// kZentobaRefused, and access_error "Y" gives kZentobaAccessError with the SEND line logged. A
// missing result_text, orders that are not a list and a reply that is not JSON give
// kZentobaUnreadable. An HTTP error returns its status, here 500.
TEST_F(OrderFetchTest, RepliesAreJudgedByResultAccessErrorAndReadability) {
    struct Case {
        const char* name;
        FakeReply reply;
        int result;
        const char* logLine;
    } cases[] = {
        {"ok in capitals", FakeReply::Json(R"({"result":"OK","result_text":"","orders":[]})"), 0,
         nullptr},
        {"no orders", FakeReply::Json(R"({"result":"ok","result_text":""})"), 0, nullptr},
        {"null orders", FakeReply::Json(R"({"result":"ok","result_text":"","orders":null})"), 0,
         nullptr},
        {"refused", FakeReply::Json(R"({"result":"fail","result_text":"x"})"), kZentobaRefused,
         "[GetZentobaOrders][RECV]"},
        {"access error",
         FakeReply::Json(R"({"result":"ok","result_text":"","access_error":"Y","orders":[]})"),
         kZentobaAccessError, "[GetZentobaOrders][SEND]"},
        {"no result_text", FakeReply::Json(R"({"result":"ok","orders":[]})"), kZentobaUnreadable,
         "Parsing GetZentobaOrders Result fail."},
        {"orders not a list", FakeReply::Json(R"({"result":"ok","result_text":"","orders":3})"),
         kZentobaUnreadable, "Parsing GetZentobaOrders Result fail."},
        {"not JSON", FakeReply::Json("<html>busy</html>"), kZentobaUnreadable,
         "Parsing GetZentobaOrders Result fail."},
        {"server error", FakeReply::Json("", 500), 500, "Http error[500]Internal Server Error"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.SetReply(FakePlatform::kOrderListPath, c.reply);
        EXPECT_EQ(account.GetZentobaOrders(), c.result);
        if (c.logLine) {
            EXPECT_NE(Log().find(c.logLine), std::string::npos);
        }
    }
    // None of these replies adds an order.
    EXPECT_TRUE(map.empty());
}

// A platform that keeps failing is asked every 25 seconds: the log gets the reply's length and
// the orders it names, never the customers' phones and addresses it carries.
TEST_F(OrderFetchTest, AFailedFetchLogsTheOrdersItNamedButNotTheirCustomers) {
    // The reply lacks result_text, so it is unreadable. The ERROR line must give its byte length
    // and the od_idx values found, including the numeric 1002 with spaces before its colon.
    const std::string reply =
        R"({"result":"ok","orders":[{"od_idx":"1001","od_hp":"010-1234-5678","od_addr1":)"
        R"("서울 강남구 역삼동 123-4","street_Address":"테헤란로 12","od_msg":"맵게"},)"
        R"({"od_idx" : 1002,"od_hp":"010-9876-5432","od_rider_memo":"문 앞"}]})";
    platform.SetReply(FakePlatform::kOrderListPath, FakeReply::Json(reply));  // no result_text
    EXPECT_EQ(account.GetZentobaOrders(), kZentobaUnreadable);

    const std::string log = Log();
    EXPECT_NE(log.find("ERROR   2026-12-12 10:30:00 [GetZentobaOrders][RECV]" +
                       std::to_string(reply.size()) + " bytes, od_idx 1001,1002\n"),
              std::string::npos)
        << log;
    for (const char* clear :
         {"010-1234-5678", "010-9876-5432", "역삼동", "테헤란로", "맵게", "문 앞"})
        EXPECT_EQ(log.find(clear), std::string::npos) << clear;

    // Cut off inside an order, it still names the orders it got to.
    const std::string cut = R"({"result":"ok","orders":[{"od_idx":"1003","od_hp":"010-12)";
    // A reply cut off mid-order still yields the od_idx it reached, 1003.
    platform.SetReply(FakePlatform::kOrderListPath, FakeReply::Json(cut));
    EXPECT_EQ(account.GetZentobaOrders(), kZentobaUnreadable);
    EXPECT_NE(Log().find("[GetZentobaOrders][RECV]" + std::to_string(cut.size()) +
                         " bytes, od_idx 1003\n"),
              std::string::npos);

    // A page without orders: its length alone.
    platform.SetReply(FakePlatform::kOrderListPath, FakeReply::Json("<html>busy</html>", 503));
    // The 503 page returns its status, and since the page has no orders only its length is logged:
    // "<html>busy</html>" is 17 bytes.
    EXPECT_EQ(account.GetZentobaOrders(), 503);
    EXPECT_NE(Log().find("[GetZentobaOrders][RECV]17 bytes\n"), std::string::npos);
    EXPECT_TRUE(map.empty());
}

TEST_F(OrderFetchTest, WithoutPublishedMapNothingIsTaken) {
    // With g_pOrderMap null, even a well-formed reply is reported as kZentobaUnreadable.
    g_pOrderMap = nullptr;
    std::string response =
        R"({"result":"ok","result_text":"","orders":[{"od_idx":"1","sp_idx":"77"}]})";
    EXPECT_EQ(TakeZentobaOrders(response), kZentobaUnreadable);
}

}  // namespace

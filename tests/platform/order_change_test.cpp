#include "platform/order_change.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/tagged_text.h"
#include "db/order_dao.h"
#include "platform/zentoba_reply.h"
#include "platform_fixture.h"

namespace {

class OrderChangeTest : public PlatformFixture {
  protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        OpenOrderDatabase();
        platform.AddOrder("1001", "77", "1");
        OrderRecord& stored = AddOpenOrder(-1, "1001", "O");
        stored.order_delivery_type = "1";
        stored.db_insert_pending = 1;
        std::string err;
        ASSERT_EQ(COrderDao::InsertOrders(account, map, nullptr, &err), 0) << err;
        order = stored;  // the screen's own copy
    }

    // The text the main window builds for a change of the order.
    std::string ChangeText(const std::string& status) const {
        std::string text;
        AppendTag(text, "APP_NAME", order.app_nm);
        AppendTag(text, "APP_COMP_NAME", order.app_comp_nm);
        AppendTag(text, "LINK_CODE", order.app_link_code);
        AppendTag(text, "ORDER_CODE", order.app_order_id);
        AppendTag(text, "STATUS_CODE", status);
        AppendTag(text, "WAIT_TIME", order.wait_time);
        AppendTag(text, "CANCEL_CODE", order.cancel_code);
        return text;
    }

    // The change as the main window makes it: reported with a copy of the account, applied to
    // the order only once the platform took it.
    int Change(const std::string& status) {
        OrderChangeRequest request = ReadOrderChangeText(ChangeText(status));
        const int result = account.SetZentobaOrderChange(request, reply, exchangeCode);
        if (result == 0) ApplyOrderChange(order, status);
        return result;
    }

    OrderRecord order;
    std::string reply = "untouched";
    int exchangeCode = -7;
};

FakeReply ClosedWithoutReply() {
    FakeReply reply;
    reply.closeWithoutReply = true;
    return reply;
}

std::string Decrypted(std::string hex) {
    COrderDao::DecryptField(hex);
    return hex;
}

TEST_F(OrderChangeTest, AnAcceptWithAWaitTimeIsReportedAndStampedForItsWriter) {
    order.wait_time = "40";
    EXPECT_EQ(Change("M"), 0);

    auto requests = platform.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target,
              "/app/czt043_order_ok.php?AccessID=acc01&AccessToken=tok%2ben%2fSecret%3d1"
              "&return_type=json&sp_idx=77&od_idx=1001&od_delivery_time=40");
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>"
              "<ORDER_CODE>1001</ORDER_CODE>");
    EXPECT_EQ(order.order_status, "M");
    EXPECT_EQ(order.order_submit_datetime, "2026-12-12 10:30:00");
    EXPECT_EQ(order.list_refresh_pending, 1);
    // Stored by the open orders' writers, never by the change itself (a locked database must
    // not make a change the platform took look failed).
    EXPECT_EQ(order.db_update_pending, 1);
    EXPECT_EQ(Stored("1001", "order_status"), "O");
    EXPECT_EQ(platform.Status("1001"), "3");

    std::string log = Log();
    EXPECT_NE(log.find("[SetZentobaOrderChange][SEND]?AccessID=***&AccessToken=***"),
              std::string::npos);
    EXPECT_NE(log.find("[SetZentobaOrderChange][RECV]{\"result\":\"ok\""), std::string::npos);
    EXPECT_EQ(log.find("tok%2ben"), std::string::npos);
}

TEST_F(OrderChangeTest, EachChangeCallsItsScriptWithItsParameters) {
    struct Case {
        const char* status;
        const char* target;
    } cases[] = {
        {"M",
         "/app/czt043_order_ok.php?AccessID=acc01&AccessToken=tok%2ben%2fSecret%3d1"
         "&return_type=json&sp_idx=77&od_idx=1001&od_delivery_time="},
        {"E",
         "/app/czt044_order_delevery_complete.php?AccessID=acc01&AccessToken=tok%2ben%2f"
         "Secret%3d1&return_type=json&sp_idx=77&od_idx=1001"},
        {"C",
         "/app/czt045_order_cancel.php?AccessID=acc01&AccessToken=tok%2ben%2fSecret%3d1"
         "&return_type=json&sp_idx=77&od_idx=1001&od_cancel_type=3"},
        // A lower-case letter is reported like its capital.
        {"c",
         "/app/czt045_order_cancel.php?AccessID=acc01&AccessToken=tok%2ben%2fSecret%3d1"
         "&return_type=json&sp_idx=77&od_idx=1001&od_cancel_type=3"},
    };
    order.cancel_code = "3";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        platform.Peer().ClearRequests();
        OrderChangeRequest request{"77", "1001", c.status, "", "3"};
        EXPECT_EQ(account.SetZentobaOrderChange(request, reply), 0);
        EXPECT_EQ(request.done, 1);
        auto requests = platform.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, c.target);
    }
    // A missing link code is sent empty; the platform decides.
    platform.Peer().ClearRequests();
    OrderChangeRequest request{"", "1001", "E", "", ""};
    EXPECT_EQ(account.SetZentobaOrderChange(request, reply), 9999);
    EXPECT_EQ(platform.Requests().at(0).Query("sp_idx"), "");
}

TEST_F(OrderChangeTest, ARefusedCancelLeavesTheOrderLiveAndUnmasked) {
    platform.Refuse(FakePlatform::kOrderCancelPath, "이미 배달이 시작된 주문입니다.");
    order.cancel_code = "3";
    OrderRecord before = order;
    EXPECT_EQ(Change("C"), 9999);
    EXPECT_EQ(reply,
              "<RESULT_CODE>9999</RESULT_CODE><MESSAGE>이미 배달이 시작된 주문입니다.</MESSAGE>"
              "<ORDER_CODE>1001</ORDER_CODE>");
    EXPECT_EQ(TaggedValue(reply, "MESSAGE"), "이미 배달이 시작된 주문입니다.");
    EXPECT_EQ(order.order_status, "O");
    EXPECT_EQ(order.cust_phone, "010-1111-2222");
    EXPECT_EQ(order.delivery.cust_phone, "010-1111-2222");
    EXPECT_EQ(order.delivery.addr_detail, "101동 202호");
    EXPECT_EQ(order.delivery.gps_lat, "37.5");
    EXPECT_EQ(order.order_cancel_datetime, "");
    EXPECT_EQ(order.db_update_pending, before.db_update_pending);
    EXPECT_EQ(Stored("1001", "order_status"), "O");
    EXPECT_EQ(Decrypted(Stored("1001", "cust_phone")), "010-1111-2222");
}

TEST_F(OrderChangeTest, AnAcceptedCompletionIsMaskedAndStamped) {
    EXPECT_EQ(Change("E"), 0);
    EXPECT_EQ(TaggedValue(reply, "RESULT_CODE"), "0000");
    EXPECT_EQ(order.order_status, "E");
    EXPECT_EQ(order.order_cplt_datetime, "2026-12-12 10:30:00");
    EXPECT_EQ(order.cust_phone, "***-****-****");
    EXPECT_EQ(order.delivery.gps_lan, "***.*****");
    EXPECT_EQ(order.delivery.get_zentoba_addr, "***");
    EXPECT_EQ(order.delivery.get_zentoba_road, "***");
    EXPECT_EQ(order.db_update_pending, 1);
}

TEST_F(OrderChangeTest, OutForDeliveryIsLocalOnly) {
    EXPECT_EQ(Change("D"), 0);
    EXPECT_TRUE(platform.Requests().empty());
    EXPECT_EQ(reply, "untouched");
    EXPECT_EQ(order.order_status, "D");
    EXPECT_EQ(order.order_dlvy_datetime, "2026-12-12 10:30:00");
}

// Each failure's result, reply and log line, and what the exchange brought beside the reply:
// nothing for a reply that decides (a refusal of any kind), the runner's code, the HTTP status of
// a reply other than 200, -1 for a reply that cannot be read. Only a reply that decides is one:
// a server failing and a page or text that is no JSON object say nothing about the change, which
// the platform may have taken (LeavesOutcomeUnknown).
TEST_F(OrderChangeTest, EveryFailureGivesItsCodeReplyAndLogLine) {
    struct Case {
        const char* name;
        FakeReply answer;
        int result;
        const char* reply;
        const char* logLine;
        int exchangeCode = 0;
        bool unknown = false;
    } cases[] = {
        {"refused", FakeReply::Json(R"({"result":"fail","result_text":"a<b"})"), 9999,
         "<RESULT_CODE>9999</RESULT_CODE><MESSAGE>a&lt;b</MESSAGE><ORDER_CODE>1001</ORDER_CODE>",
         "[SetZentobaOrderChange][RECV]{\"result\":\"fail\""},
        // JSON without its result: the platform said no.
        {"no result", FakeReply::Json(R"({"result_text":"?"})"), 9999,
         "<RESULT_CODE>9999</RESULT_CODE><MESSAGE>?</MESSAGE><ORDER_CODE>1001</ORDER_CODE>",
         // The platform's words are free text, masked as its customer's data is.
         "[SetZentobaOrderChange][RECV]{\"result_text\":\"***\"}"},
        {"access error",
         FakeReply::Json(R"({"result":"ok","result_text":"denied","access_error":"Y"})"), -99,
         "<RESULT_CODE>-99</RESULT_CODE><MESSAGE>denied</MESSAGE><ORDER_CODE>1001</ORDER_CODE>",
         "\"access_error\":\"Y\""},
        {"unreadable", FakeReply::Json(R"({"result":"ok","result_text":7})"), -1,
         "<RESULT_CODE>-1</RESULT_CODE><MESSAGE></MESSAGE><ORDER_CODE>1001</ORDER_CODE>",
         "Parsing SetZentobaOrderChange Result fail.", -1, true},
        {"a 200 that is no JSON", FakeReply::Json("<html><body>점검 중</body></html>"), -1,
         "<RESULT_CODE>-1</RESULT_CODE><MESSAGE></MESSAGE><ORDER_CODE>1001</ORDER_CODE>",
         "Parsing SetZentobaOrderChange Result fail.", -1, true},
        {"a JSON array", FakeReply::Json(R"(["ok"])"), -1,
         "<RESULT_CODE>-1</RESULT_CODE><MESSAGE></MESSAGE><ORDER_CODE>1001</ORDER_CODE>",
         "Parsing SetZentobaOrderChange Result fail.", -1, true},
        {"empty", FakeReply::Json(""), -1, "untouched",
         "[SetZentobaOrderChange] RECV Data EMPTY 00 OK order_id : 1001", -1, true},
        {"server error", FakeReply::Json("{}", 500), -1, "untouched",
         "[SetZentobaOrderChange] 500 Internal Server Error order_id : 1001", 500, true},
        // The runner counts a 502 as 500; the box names the status the gateway gave.
        {"a gateway's page", FakeReply::Json("<html>Bad Gateway</html>", 502), -1, "untouched",
         "[SetZentobaOrderChange] 502 Bad Gateway order_id : 1001", 502, true},
        {"unavailable, no body", FakeReply::Json("", 503), -1, "untouched",
         "[SetZentobaOrderChange] RECV Data EMPTY 503  order_id : 1001", 503, true},
        // The runner counts a 404 as 401; the box names the status the server sent.
        {"not found", FakeReply::Json("nothing here", 404), -1, "untouched",
         "[SetZentobaOrderChange] 404 Not Found order_id : 1001", 404},
        // Cut off before a reply was read: the reply stays as it was, as after any failed
        // exchange, and the runner's code comes beside it, for the box.
        {"cut off", ClosedWithoutReply(), -1, "untouched",
         "[SetZentobaOrderChange] RECV Data EMPTY  InternetReadFile Fail(12030)", 12030, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.SetReply(FakePlatform::kOrderCompletePath, c.answer);
        reply = "untouched";
        EXPECT_EQ(Change("E"), c.result);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(exchangeCode, c.exchangeCode);
        EXPECT_EQ(LeavesOutcomeUnknown(exchangeCode), c.unknown);
        EXPECT_EQ(order.order_status, "O");
        EXPECT_EQ(order.cust_phone, "010-1111-2222");
        EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
    }
    // Taken: a reply that decides.
    platform.ClearReply(FakePlatform::kOrderCompletePath);
    EXPECT_EQ(Change("E"), 0);
    EXPECT_EQ(exchangeCode, 0);
}

}  // namespace

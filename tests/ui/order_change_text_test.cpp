#include "ui/order_change_text.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/peer_text.h"
#include "core/tagged_text.h"
#include "ui/order_change_ask.h"

namespace {

OrderRecord AcceptedOrder() {
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_comp_nm = 'A';
    order.app_link_code = "L1";
    order.app_order_id = "123";
    order.wait_time = "40";
    return order;
}

TEST(OrderChangeTextTest, SevenElementsInTheirOrderForEveryChange) {
    OrderRecord order = AcceptedOrder();
    struct Case {
        const char* status;
        const char* text;
    } cases[] = {
        {"M",
         "<APP_NAME>Zentoba</APP_NAME><APP_COMP_NAME>A</APP_COMP_NAME><LINK_CODE>L1</LINK_CODE>"
         "<ORDER_CODE>123</ORDER_CODE><STATUS_CODE>M</STATUS_CODE><WAIT_TIME>40</WAIT_TIME>"
         "<CANCEL_CODE></CANCEL_CODE>"},
        {"D",
         "<APP_NAME>Zentoba</APP_NAME><APP_COMP_NAME>A</APP_COMP_NAME><LINK_CODE>L1</LINK_CODE>"
         "<ORDER_CODE>123</ORDER_CODE><STATUS_CODE>D</STATUS_CODE><WAIT_TIME>40</WAIT_TIME>"
         "<CANCEL_CODE></CANCEL_CODE>"},
        // A completion still carries what the order holds at that moment.
        {"E",
         "<APP_NAME>Zentoba</APP_NAME><APP_COMP_NAME>A</APP_COMP_NAME><LINK_CODE>L1</LINK_CODE>"
         "<ORDER_CODE>123</ORDER_CODE><STATUS_CODE>E</STATUS_CODE><WAIT_TIME>40</WAIT_TIME>"
         "<CANCEL_CODE></CANCEL_CODE>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(OrderChangeText(order, c.status), c.text);
    }
    EXPECT_EQ(OrderChangeText(order, "M").size(), 193u);

    order.cancel_code = '3';
    EXPECT_EQ(
        OrderChangeText(order, "C"),
        "<APP_NAME>Zentoba</APP_NAME><APP_COMP_NAME>A</APP_COMP_NAME><LINK_CODE>L1</LINK_CODE>"
        "<ORDER_CODE>123</ORDER_CODE><STATUS_CODE>C</STATUS_CODE><WAIT_TIME>40</WAIT_TIME>"
        "<CANCEL_CODE>3</CANCEL_CODE>");
}

// A store name holding a tag must not turn into that tag for the reader: the platform client
// reads back exactly the values the order holds.
TEST(OrderChangeTextTest, ValuesWithTagsReachTheReaderUnchanged) {
    OrderRecord order = AcceptedOrder();
    order.app_comp_nm = "A&B <STATUS_CODE>C</STATUS_CODE>";
    order.app_link_code = "<L1>";
    order.wait_time = "4>0";
    std::string text = OrderChangeText(order, "M");
    EXPECT_EQ(TaggedValue(text, "STATUS_CODE"), "M");
    EXPECT_EQ(TaggedValue(text, "APP_COMP_NAME"), order.app_comp_nm);
    EXPECT_EQ(TaggedValue(text, "LINK_CODE"), "<L1>");
    EXPECT_EQ(TaggedValue(text, "WAIT_TIME"), "4>0");
    EXPECT_EQ(TaggedValue(text, "ORDER_CODE"), "123");
}

}  // namespace

namespace {

// What the boxes of a change whose reply was not read say: the result is not known yet, with the
// runner's code and its cause when the exchange ended without a reply (the code comes beside the
// reply, never out of its text).
TEST(OrderChangeTextTest, AnUnansweredChangeIsToldAsNotKnownYet) {
    const std::string checkHosts =
        " 네트워크 연결과 Zentoba_settings.ini의 [hosts] 설정을 확인해 주세요.";
    const std::string checkNetwork = " 네트워크 연결을 확인해 주세요.";
    struct Case {
        const char* change;
        int exchangeCode;
        bool still;
        std::string text;
    } cases[] = {
        {"주문접수", 12030, false,
         "주문접수 결과를 확인하지 못했습니다.\n잠시 후 주문 상태를 확인해 주세요.\n[12030] 연결 "
         "끊김." +
             checkNetwork},
        {"주문취소", 12002, false,
         "주문취소 결과를 확인하지 못했습니다.\n잠시 후 주문 상태를 확인해 주세요.\n[12002] 응답 "
         "없음." +
             checkNetwork},
        {"주문접수", 12184, true,
         "주문접수 결과를 아직 확인하지 못했습니다.\n잠시 후 주문 상태를 확인해 주세요.\n[12184] "
         "응답이 너무 큽니다. Zentoba_settings.ini의 [network] max_reply_bytes 설정을 확인해 "
         "주세요."},
        // The platform's server failing, as the delivery calls' boxes name an agency's.
        {"주문접수", 500, false,
         "주문접수 결과를 확인하지 못했습니다.\n잠시 후 주문 상태를 확인해 주세요.\n[500] "
         "Zentoba 서버 오류 (HTTP 500)"},
        {"주문취소", 502, false,
         "주문취소 결과를 확인하지 못했습니다.\n잠시 후 주문 상태를 확인해 주세요.\n[502] "
         "Zentoba 서버 오류 (HTTP 502)"},
        // A reply that could not be read, or that named no state.
        {"주문접수", -1, true,
         "주문접수 결과를 아직 확인하지 못했습니다.\n잠시 후 주문 상태를 확인해 주세요.\n[-001] "
         "Zentoba 서버의 응답을 읽지 못했습니다."},
        // An exchange that ended with an exception read nothing, and names no code.
        {"주문완료", 0, false,
         "주문완료 결과를 확인하지 못했습니다.\n잠시 후 주문 상태를 확인해 주세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OrderChangeUnknownText(c.change, c.exchangeCode, c.still), c.text);
    }
    // A refusal is told in the platform's words, whatever number they hold; a change that never
    // went out, with its cause.
    const std::string refused =
        "<RESULT_CODE>9999</RESULT_CODE><MESSAGE>12029</MESSAGE><ORDER_CODE>7001</ORDER_CODE>";
    // The box shows the platform's words; the log holds them as "***" (core/peer_text.h).
    EXPECT_EQ(BoxTextShown(OrderChangeFailureText("주문접수에 실패했습니다.", refused, 0)),
              "주문접수에 실패했습니다.\n[12029]");
    EXPECT_EQ(PeerQuotesForLog(OrderChangeFailureText("주문접수에 실패했습니다.", refused, 0)),
              "주문접수에 실패했습니다.\n[***]");
    EXPECT_EQ(BoxTextShown(OrderChangeFailureText("주문접수에 실패했습니다.", refused, 0, true)),
              "주문접수에 실패했습니다.\n[" + refused + "]");
    EXPECT_EQ(OrderChangeFailureText("주문접수에 실패했습니다.", "", 12029),
              "주문접수에 실패했습니다.\n[12029]\n연결 거부." + checkHosts);
    // A status of the 4xx kind, with no reply of the platform's to quote: never "[]".
    EXPECT_EQ(OrderChangeFailureText("주문접수에 실패했습니다.", "", 401),
              "주문접수에 실패했습니다.\n[401]\n서버 오류 (HTTP 401). 잠시 후 다시 시도해 주세요.");
}

// The platform's state can come back while the unknown outcome's box is still open (its loop
// takes the posted answer): that answer is told once the box is closed, never over it, and
// nothing is told once the detail's opening is over.
TEST(OrderChangeTextTest, AnswersAreToldOneAtATimeInTheirOrder) {
    QWidget screen;
    std::vector<std::string> told;
    std::function<void(const OrderChangeOutcome&)> answer;
    std::optional<OrderChangeOutcome> arrivesMeanwhile;
    answer = OneAnswerAtATime(AnswerTarget(&screen), [&](const OrderChangeOutcome& outcome) {
        told.push_back("begin " + std::to_string(static_cast<int>(outcome.verdict)));
        // The box's own loop: the next answer comes while this one is told.
        if (arrivesMeanwhile) {
            const OrderChangeOutcome next = *arrivesMeanwhile;
            arrivesMeanwhile.reset();
            answer(next);
        }
        told.push_back("end " + std::to_string(static_cast<int>(outcome.verdict)));
    });
    OrderChangeOutcome unknown;
    unknown.verdict = OrderChangeVerdict::Unknown;
    OrderChangeOutcome taken;
    taken.verdict = OrderChangeVerdict::AlreadyThere;
    arrivesMeanwhile = taken;
    answer(unknown);
    const std::string u = std::to_string(static_cast<int>(OrderChangeVerdict::Unknown));
    const std::string t = std::to_string(static_cast<int>(OrderChangeVerdict::AlreadyThere));
    EXPECT_EQ(told, (std::vector<std::string>{"begin " + u, "end " + u, "begin " + t, "end " + t}));

    // The detail goes while its first answer is told: the one waiting is told to nobody.
    auto gone = std::make_unique<QWidget>();
    int toldToGone = 0;
    std::function<void(const OrderChangeOutcome&)> late;
    late = OneAnswerAtATime(AnswerTarget(gone.get()), [&](const OrderChangeOutcome&) {
        ++toldToGone;
        if (toldToGone == 1) {
            late(taken);
            gone.reset();
        }
    });
    late(unknown);
    EXPECT_EQ(toldToGone, 1);
}

}  // namespace

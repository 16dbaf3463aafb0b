#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/pending_exchange.h"
#include "core/order_record.h"

// A delivery request asked of the main window by the delivery call: the payload of
// WM_DELIVERY_FEE_CHECK, WM_DELIVERY_SUBMIT, WM_DELIVERY_MODIFY and WM_DELIVERY_CANCEL, as a
// std::shared_ptr<DeliveryCallAsk>. The window runs the dispatcher on a worker of its own with a
// copy of the order and the request text and gives 0 (the call is busy until the answer), or at
// once a non-zero code when it cannot start one. The answer goes into the open order first
// (dispatch/open_delivery.h: never over a delivery state the status thread brought meanwhile)
// and then, through `answer`, to the call that asked, while that opening of it is still open.

// What became of a submit, modify or cancel besides the dispatcher's result.
enum class DeliveryCallVerdict {
    // The dispatcher's result and reply are the whole answer: taken, refused, pending, or taken
    // but not stored.
    Answered,
    // The agency answered, but the open order's delivery changed meanwhile (or the order left
    // the open orders): nothing of it was changed, and staff are told.
    StateChanged,
    // The dispatcher ended with an exception: the request may have gone out and no answer was
    // read. A submit is pending ("P") in the answer's order and the open order, as one cut
    // short is; a modify or cancel leaves the delivery as it was asked on. Never a refusal.
    Interrupted,
};

struct DeliveryCallOutcome {
    DeliveryCallVerdict verdict = DeliveryCallVerdict::Answered;
    int result = 0;     // the dispatcher's result
    std::string reply;  // its tagged reply
    OrderRecord order;  // the copy the dispatcher ran on, as it left it
    // StateChanged: the open order as it is now (none when it left the open orders), and the
    // state in the list's words: the delivery's when `deliveryChanged`, else the order's.
    std::optional<OrderRecord> now;
    std::string state;
    // StateChanged for an order that left the open orders: its delivery as the map keeps it now
    // (OrderMap::LeftDelivery), which the call takes as it takes `now`'s; none when none is kept.
    std::optional<OrderDeliveryPart> leftDelivery;
    // StateChanged by the delivery (the request acted on ended or is no longer the order's),
    // not by the order: the box names the delivery's state, in words that cannot be read as
    // the order's (DeliveryStateChangedText).
    bool deliveryChanged = false;
    // A submit the agency refused or never got (dispatch::OpenDelivery::refused): told as a
    // failure, never as pending, even where its row could not be put back.
    bool refused = false;
    // The open order took `order`'s delivery (dispatch::OpenDelivery::Fate::Taken): what the
    // call's copy takes of it is no change of the screen's own when the copy goes back.
    bool openOrderTook = false;
};

struct DeliveryCallAsk {
    OrderRecord order;    // the call's working copy as staff pressed (what the request carries)
    std::string request;  // the request text (ui/delivery_request_texts.h)
    OpenedOrder opened;   // the open order the order's detail was opened on
    AnswerTarget target;
    std::function<void(const DeliveryCallOutcome&)> answer;
};

// What a request that nobody answered shows (no agency of that code, no main window).
inline constexpr char kDeliveryNoReplyText[] =
    "배달대행사 응답이 없습니다. 배달대행 연동 설정과 네트워크를 확인해 주세요.";

// The state named in the changed-state box (OrderStateChangedText): the list's 배달상태 of the
// open order's delivery on one line; for an order that left the open orders, the state it left
// with (`leftAs`, OrderMap::LeftStatus), "완료 또는 취소" when that is not known.
std::string DeliveryStateWords(const std::optional<OrderRecord>& now,
                               const std::string& leftAs = "");

// The cause line of a submit, modify or cancel whose outcome is not known, below its box's
// text: the exchange's cause for a network code ("[12002] 응답 없음. …"); for the agency's
// server failing, what the reply names ("[0500] <message>"); for a reply that could not be read
// (or a relay reply without header, of another trace number, without body), the result as the
// log names it with the reply's message ("[-001] Parsing DeliveryCancel fail.", "[0004]
// RES_HEADER_NULL"); "배달대행사 서버 오류 (HTTP <n>)" or "배달대행사의 응답을 읽지 못했습니다."
// where the reply names no message; "" for a dispatcher that ended with an exception (nothing
// was read).
std::string DeliveryUnknownCauseLine(const DeliveryCallOutcome& outcome);

// The box of a submit, modify or cancel that did not go through: "<failure>\n[<code>] <message>".
// A request cut off before a reply was read (the runner's 12xxx codes) names the code in the
// brackets also where the agency's client kept none, and the cause and what to check on a third
// line, as the sign-in does. A reply without RESULT_CODE names the result ("%04d") and where to
// look. The code and the message are quoted as a peer's words are (QuotedPeerText), here and in
// the cause line above: the agency's, or the dispatchers' own texts of one line. The message of
// a modify taken in part (kModifyTakenInPartTag) is the program's own and stands as the
// dispatcher wrote it, the agency's words in it marked as the peer's.
std::string DeliveryFailureText(const std::string& failure, const std::string& reply, int result);

#pragma once
#include <functional>
#include <memory>
#include <string>

#include "controls/pending_exchange.h"
#include "core/order_record.h"

// An order change asked of the main window by an order's detail: the payload of
// WM_ORDER_ACCEPT, WM_ORDER_DELIVER, WM_ORDER_COMPLETE and WM_ORDER_CANCEL, as a
// std::shared_ptr<OrderChangeAsk>. The window starts the exchange with the platform beside its
// thread and gives 0 (the detail is busy until the answer), or at once a non-zero code when it
// cannot start one. The answer is applied by the window, to the open order first and then,
// through `answer`, to the detail that asked, while that opening of it is still open.

// What became of the change.
enum class OrderChangeVerdict {
    // The platform took it and the open order has it now.
    Applied,
    // The platform took it, and the status pass had already brought the order the same state
    // from the platform: nothing is printed or exported a second time.
    AlreadyThere,
    // The platform took it, but the order's state changed meanwhile, or the order left the
    // open orders: nothing is written or printed, and staff are told. Also an accept asked for
    // an order that was no longer new when it was to go out: nothing was sent.
    StateChanged,
    // The platform refused it, or was not reached: the order stays as it was.
    Refused,
    // The request went out and no reply was read (a time-out, a cut reply, an abort, a reply
    // over the bound): what the platform did is not known, and is being asked. The detail stays
    // busy, and the answer of that question comes after this one: AlreadyThere (the platform
    // took it; applied as the status pass applies it, its ticket once), StateChanged, NotTaken
    // or StillUnknown.
    Unknown,
    // After Unknown: the platform has the order as it was asked on: the change did not happen.
    // The detail says so (OrderChangeNotTakenText) and offers it again; an accept is noted not
    // taken (kAcceptNotTaken), so the order rings again as new once its detail is closed.
    NotTaken,
    // After Unknown: the order's state could not be read either; the change is offered again.
    StillUnknown,
};

struct OrderChangeOutcome {
    OrderChangeVerdict verdict = OrderChangeVerdict::Refused;
    int result = 0;  // the platform client's code of a refusal
    // Its tagged reply (RESULT_CODE, MESSAGE, ORDER_CODE); StillUnknown: that of the question
    // about the order's state.
    std::string reply;
    // What that exchange brought when no reply decided (SetZentobaOrderChange's exchangeCode:
    // the runner's network code, a server failure's HTTP status, kUnreadableReply), else 0;
    // the boxes name it (OrderChangeCauseLine). NotTaken: what the change's own exchange
    // brought, the cause of the change not happening.
    int exchangeCode = 0;
    OrderRecord order;       // the open order as it is now, when it is still open
    std::string state;       // StateChanged: the order's state in the list's words
    bool orderLeft = false;  // StateChanged: the order left the open orders meanwhile
    // The detail's hold until the outcome is told (none for Unknown, whose question about the
    // order's state keeps it): released as it is told, or once it is handed over when nobody
    // tells it, so the detail never takes input between the answer and its telling with the
    // buttons of the order as it was (a second 주문접수 to the platform).
    std::shared_ptr<BusyHold> hold;
};

struct OrderChangeAsk {
    OrderRecord order;   // the detail's working copy as staff pressed (wait time, reason)
    OpenedOrder opened;  // the open order the detail was opened on
    AnswerTarget target;
    std::function<void(const OrderChangeOutcome&)> answer;
};

// A detail's first look at an unseen order (`looked` marked seen): into the open-order record
// it was opened on (`map`, null: the published one), at once, and stored beside the window. A
// record another screen marked meanwhile is left as it is.
void TakeFirstLook(OrderMap* map, const OpenedOrder& opened, const OrderRecord& looked);

// "처리하는 동안 주문 상태가 바뀌었습니다.\n현재 상태: <state>\n주문을 다시 확인해 주세요.": the
// box of a change the platform took for an order whose state changed meanwhile.
std::string OrderStateChangedText(const std::string& state);
// "처리하는 동안 배달 상태가 바뀌었습니다.\n배달 상태: <state>\n배달 상태를 다시 확인해 주세요.":
// the same box where the delivery, not the order, stopped a request (the request acted on ended
// or is no longer the order's): staff read it as the delivery's state, never the order's.
std::string DeliveryStateChangedText(const std::string& state);
// "주문 상태가 바뀌었습니다.\n현재 상태: <state>": an open detail whose order took another state
// meanwhile (the status pass brought it).
std::string OrderStateFollowedText(const std::string& state);
// The state named in those boxes: the list's 접수상태 on one line; for an order that left the open
// orders (none given), that of the state it left with (`leftAs`, OrderMap::LeftStatus), "완료
// 또는 취소" when it is not known.
std::string OrderStateWords(const OrderRecord* order, const std::string& leftAs = "");

// Hands a detail the answers of its changes one at a time: an answer that comes while the one
// before is still being told waits until that one is done, so staff read them in their order.
// The box of an unknown outcome gives way at once to the answer that says what became of the
// change (the platform's state, come while staff had the box open): one box, not "not known"
// followed on 확인 by what was known meanwhile. Nothing is told once the program ends or the
// target's opening is over. An outcome's hold (OrderChangeOutcome::hold) ends as it is told or
// dropped, not when it comes: one that waits for that box's loop to return holds the detail
// meanwhile with a hold of its own.
std::function<void(const OrderChangeOutcome&)> OneAnswerAtATime(
    const AnswerTarget& target, std::function<void(const OrderChangeOutcome&)> tell);

// The cause line of an order change (or of the question about the order's state) whose exchange
// brought no answer that decides: "[<code>] <cause>" for the runner's network code (as
// ServerFailureLine), "[<status>] Zentoba 서버 오류 (HTTP <status>)" for a server failure,
// "[-001] Zentoba 서버의 응답을 읽지 못했습니다." for a reply that could not be read (or that named
// no state); "" for 0 (an exchange that ended with an exception read nothing) and anything else.
std::string OrderChangeCauseLine(int exchangeCode);

// The box of a change whose outcome is not known: "<change> 결과를 확인하지 못했습니다.\n잠시 후
// 주문 상태를 확인해 주세요." and, with what the exchange brought, "\n" and its cause line
// (OrderChangeCauseLine). With still, after the order's state could not be read either:
// "<change> 결과를 아직 확인하지 못했습니다.…". `change` is the action's name ("주문접수",
// "주문취소").
std::string OrderChangeUnknownText(const std::string& change, int exchangeCode, bool still = false);

// The box of a change the platform turned out not to have after its reply decided nothing:
// "<change>가 되지 않았습니다.\nZentoba에는 주문이 이전 상태 그대로 있습니다. 다시 시도해
// 주세요." and, with what the change's exchange brought, "\n" and its cause line
// (OrderChangeCauseLine).
std::string OrderChangeNotTakenText(const std::string& change, int exchangeCode);

// While it lives, a detail is open on the order (app name, app order id): the new-order popup
// does not ring the order over it. An accept the platform's state showed did not happen is
// noted (kAcceptNotTaken) as staff are told in the detail, and the order rings again as new once
// the detail is closed. Window's thread only.
class DetailOpenOn {
  public:
    DetailOpenOn(std::string appNm, std::string appOrderId);
    ~DetailOpenOn();
    DetailOpenOn(const DetailOpenOn&) = delete;
    DetailOpenOn& operator=(const DetailOpenOn&) = delete;

  private:
    std::string m_appNm, m_appOrderId;
};
bool DetailOpenOnOrder(const std::string& appNm, const std::string& appOrderId);

// The box of a failed change: "<failure>\n[<MESSAGE>]" (with wholeReply, the whole tagged reply
// in the brackets, as the hall detail shows it). What the brackets quote is the platform's and
// is quoted as a peer's words are (QuotedPeerText, core/peer_text.h): a few hundred characters
// at most, "…" where cut, no control or direction character. A change that brought no reply that
// decides (a network code that never reached the platform, an HTTP status of the 4xx kind in
// exchangeCode) names the code in the brackets and, on a third line, the cause and what to
// check, as the sign-in does.
std::string OrderChangeFailureText(const std::string& failure, const std::string& reply,
                                   int exchangeCode, bool wholeReply = false);

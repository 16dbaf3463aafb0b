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
    // open orders: nothing is written or printed, and staff are told.
    StateChanged,
    // The platform refused it, or was not reached: the order stays as it was.
    Refused,
};

struct OrderChangeOutcome {
    OrderChangeVerdict verdict = OrderChangeVerdict::Refused;
    int result = 0;     // the platform client's code of a refusal
    std::string reply;  // its tagged reply (RESULT_CODE, MESSAGE, ORDER_CODE)
    OrderRecord order;  // the open order as it is now, when it is still open
    std::string state;  // StateChanged: the order's state in the list's words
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
// The state named in that box: the list's 접수상태 on one line, "완료 또는 취소" for an order that
// left the open orders (none given).
std::string OrderStateWords(const OrderRecord* order);

// The box of a failed change: "<failure>\n[<MESSAGE>]" (with wholeReply, the whole tagged reply
// in the brackets, as the hall detail shows it). A change cut off before a reply was read (the
// runner's 12xxx codes) names the code in the brackets and, on a third line, the cause and what
// to check, as the sign-in does.
std::string OrderChangeFailureText(const std::string& failure, const std::string& reply,
                                   bool wholeReply = false);

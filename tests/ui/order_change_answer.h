#pragma once
#include <QCoreApplication>
#include <any>
#include <memory>
#include <string>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/messages.h"
#include "platform/order_change.h"
#include "ui/order_change_ask.h"

// The main window's part of an order change, as the tests of the details play it: the
// OrderChangeAsk a detail sends, and its answer, which comes as the window's does: posted, once
// the event loop runs again, with the detail busy until then.

inline std::shared_ptr<OrderChangeAsk> TakeOrderChangeAsk(const std::any& payload) {
    const auto* ask = std::any_cast<std::shared_ptr<OrderChangeAsk>>(&payload);
    return ask ? *ask : nullptr;
}

inline const char* OrderChangeLetter(unsigned message) {
    switch (message) {
        case WM_ORDER_ACCEPT:
            return "M";
        case WM_ORDER_DELIVER:
            return "D";
        case WM_ORDER_COMPLETE:
            return "E";
        default:
            return "C";
    }
}

// Answers `ask`: the platform took the change (result 0, the order then carries its letter) or
// refused it with `failureReply`; `verdict` overrides what a taken change comes to.
inline void PostOrderChangeAnswer(const std::shared_ptr<OrderChangeAsk>& ask,
                                  const std::string& letter, int result,
                                  const std::string& failureReply,
                                  OrderChangeVerdict taken = OrderChangeVerdict::Applied,
                                  const std::string& state = "") {
    auto busy = std::make_shared<BusyHold>(ask->target.Screen());
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [ask, letter, result, failureReply, taken, state, busy] {
            busy->Release();
            OrderChangeOutcome outcome;
            outcome.result = result;
            outcome.order = ask->order;
            if (result != 0) {
                outcome.verdict = OrderChangeVerdict::Refused;
                outcome.reply = failureReply;
            } else {
                outcome.verdict = taken;
                outcome.state = state;
                outcome.reply =
                    "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><ORDER_CODE>" +
                    ask->order.app_order_id + "</ORDER_CODE>";
                if (taken != OrderChangeVerdict::StateChanged)
                    ApplyOrderChange(outcome.order, letter);
            }
            if (!ask->answer || !ask->target.StillAsking()) return;
            BoxOwnerScope owner(ask->target.Screen());
            ask->answer(outcome);
        },
        Qt::QueuedConnection);
}

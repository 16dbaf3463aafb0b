#pragma once
#include <QCoreApplication>
#include <any>
#include <chrono>
#include <memory>
#include <vector>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "support/gui_pump.h"
#include "ui/delivery_call_ask.h"

// The main window's part of a delivery request, as the tests of the delivery call play it: the
// DeliveryCallAsk the call sends, and its answer, which comes as the window's does: posted, once
// the event loop runs again, with the call busy until then.

inline std::shared_ptr<DeliveryCallAsk> TakeDeliveryCallAsk(const std::any& payload) {
    const auto* ask = std::any_cast<std::shared_ptr<DeliveryCallAsk>>(&payload);
    return ask ? *ask : nullptr;
}

// An answer not given yet: the call that asked is busy until Give() posts it.
class HeldDeliveryAnswer {
  public:
    HeldDeliveryAnswer(std::shared_ptr<DeliveryCallAsk> ask, DeliveryCallOutcome outcome)
        : m_ask(std::move(ask)),
          m_outcome(std::move(outcome)),
          m_busy(std::make_shared<BusyHold>(m_ask->target.Screen())) {}

    const DeliveryCallAsk& Ask() const { return *m_ask; }
    DeliveryCallOutcome& Outcome() { return m_outcome; }

    void Give() {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ask = m_ask, outcome = m_outcome, busy = m_busy] {
                busy->Release();
                if (!ask->answer || !ask->target.StillAsking()) return;
                BoxOwnerScope owner(ask->target.Screen());
                ask->answer(outcome);
            },
            Qt::QueuedConnection);
    }

  private:
    std::shared_ptr<DeliveryCallAsk> m_ask;
    DeliveryCallOutcome m_outcome;
    std::shared_ptr<BusyHold> m_busy;
};

inline void PostDeliveryCallAnswer(std::shared_ptr<DeliveryCallAsk> ask,
                                   DeliveryCallOutcome outcome) {
    HeldDeliveryAnswer(std::move(ask), std::move(outcome)).Give();
}

// Runs the events until the screen has every answer it waits for (of the window, of its own
// workers) and has applied it; `within` bounds the wait (a guard against a hang).
inline bool SettleScreen(const QWidget& screen,
                         std::chrono::milliseconds within = std::chrono::seconds(20)) {
    return PumpGuiUntil([&] { return BusyCount(&screen) == 0 && PendingExchangeCount() == 0; },
                        within);
}

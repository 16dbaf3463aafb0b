/*
 * Delivers posted or sent window messages to a single handler on the hub's thread.
 */
#include "ui/message_hub.h"

#include <memory>

#include "controls/gui_thread_call.h"

MessageHub::MessageHub(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {}

void MessageHub::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                      std::any payload) {
    // std::function needs a copyable callable; the payload travels in a shared holder.
    auto held = std::make_shared<std::any>(std::move(payload));
    // The call is queued, so the handler runs later from the event loop of the thread the hub
    // lives in.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam, held] { m_handler(message, wParam, lParam, *held); },
        Qt::QueuedConnection);
}

std::intptr_t MessageHub::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                               std::any payload) {
    // Captures by reference because the call completes before Send returns; -1 is the result when
    // the handler is not run.
    return CallOnThreadOf(
        this, [&] { return m_handler(message, wParam, lParam, payload); }, -1);
}

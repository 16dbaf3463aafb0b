#pragma once
#include <QObject>
#include <any>
#include <cstdint>
#include <functional>

#include "core/message_target.h"

// The window-message queue of the main window, over Qt's event queue. Post queues the
// message for the hub's thread and returns; messages posted by one thread are handled in the
// order they were posted. Send on the hub's own thread runs the handler at once and returns its
// result; from another thread it is refused with -1 without running it: no thread waits for the
// window's (a worker posts).
class MessageHub : public QObject, public MessageTarget {
    Q_OBJECT
  public:
    using Handler = std::function<std::intptr_t(unsigned message, std::uintptr_t wParam,
                                                std::intptr_t lParam, const std::any& payload)>;

    explicit MessageHub(Handler handler, QObject* parent = nullptr);

    void Post(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
              std::any payload = {}) override;
    std::intptr_t Send(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                       std::any payload = {}) override;

  private:
    Handler m_handler;
};

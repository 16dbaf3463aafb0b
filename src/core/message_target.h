#pragma once
#include <any>
#include <cstdint>

// A window that worker threads and screens talk to. Post queues the message and returns;
// Send, from the window's own thread, runs the handler there and gives its result (workers
// post: nothing waits for the window's thread). A Post payload is an owned copy (never a
// pointer into a shared map); a Send payload may point at the sender's objects, which live
// until Send returns.
class MessageTarget {
  public:
    virtual ~MessageTarget() = default;
    virtual void Post(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                      std::any payload = {}) = 0;
    virtual std::intptr_t Send(unsigned message, std::uintptr_t wParam = 0,
                               std::intptr_t lParam = 0, std::any payload = {}) = 0;
};

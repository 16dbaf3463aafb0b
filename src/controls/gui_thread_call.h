#pragma once
#include <QObject>
#include <cstdint>
#include <functional>

// Runs work on the thread of a Qt object, the way a window answers a message sent to it: on the
// object's own thread the work runs at once and its result is given. No thread waits for the
// window's: a call from another thread is refused with a log line and gets `fallback` (a worker
// posts what it has for the window, and the window asks from the posted answer what it needs).
std::intptr_t CallOnThreadOf(QObject* context, const std::function<std::intptr_t()>& work,
                             std::intptr_t fallback);

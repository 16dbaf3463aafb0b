/*
 * Runs work at once only on the context object's own thread; a null context or any other thread
 * logs an error and returns fallback, never waiting.
 */
#include "controls/gui_thread_call.h"

#include <QThread>

#include "core/log.h"

std::intptr_t CallOnThreadOf(QObject* context, const std::function<std::intptr_t()>& work,
                             std::intptr_t fallback) {
    if (context && QThread::currentThread() == context->thread()) return work();
    LogPrint('e',
             "[CallOnThreadOf] a call from another thread was refused: it would wait for "
             "the window's thread");
    return fallback;
}

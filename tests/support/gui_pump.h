#pragma once
#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <functional>

// Runs the GUI thread's events until the condition holds or the time has passed; false then.
inline bool PumpGuiUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds within = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

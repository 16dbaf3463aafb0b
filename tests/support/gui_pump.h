#pragma once
#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <functional>

// How long a test waits for an event by default: a guard against a hang, never a claim about
// speed (a busy machine may take its time).
inline constexpr std::chrono::seconds kHangGuard{60};

// Runs the GUI thread's events until the condition holds or the time has passed; false then.
inline bool PumpGuiUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds within = kHangGuard) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

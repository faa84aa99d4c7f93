// Waiting in a test with a Qt event loop: the loop keeps running while the test waits.
#pragma once

#include "tests/support/Wait.h"

#include <QEventLoop>
#include <QTimer>

// Runs the event loop for a short while.
inline void Spin(int milliseconds = 20) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the condition holds (true) or the generous bound is up (false).
inline bool SpinUntil(const std::function<bool()>& condition) {
    return WaitUntil(condition, std::chrono::seconds(30), [] { Spin(); });
}

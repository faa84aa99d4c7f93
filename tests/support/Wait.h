// Waiting for a condition with a generous bound, for tests on a loaded machine.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls the condition (every 20 ms, running idle while it waits) until it holds or the time is
// up; true when it held.
inline bool WaitUntil(
    const std::function<bool()>& condition,
    std::chrono::milliseconds bound = std::chrono::seconds(30),
    const std::function<void()>& idle = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        idle();
    }
    return true;
}

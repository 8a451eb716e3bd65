#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace fleet::test {

// Checks a condition every few milliseconds until it holds or the time-out passes; gives its
// last value. For results that arrive on other threads, over the network or from a timer.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

} // namespace fleet::test

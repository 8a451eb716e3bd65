#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace fleet {

using Task = std::function<void()>;
using Clock = std::chrono::steady_clock;

// A place where work runs in the order it was posted. Every queue of the app is one:
// the main queue, the services' serial queues and the store's result thread.
class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;

    virtual void async(Task task) = 0;
    // Runs the task once the delay has passed, after the tasks that were due before it.
    virtual void asyncAfter(Clock::duration delay, Task task) = 0;
    // True when called from a task of this queue.
    virtual bool isCurrent() const = 0;
    virtual const std::string& label() const = 0;
};

} // namespace fleet

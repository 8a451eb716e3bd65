#pragma once

#include "DispatchQueue.hpp"
#include "TaskHeap.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace fleet {

// A queue that runs its tasks only when a thread pumps it: the main queue of tests and of
// headless tools. The pumping thread counts as being on the queue.
class ManualQueue final : public DispatchQueue {
public:
    explicit ManualQueue(std::string label = "main");

    void async(Task task) override;
    void asyncAfter(Clock::duration delay, Task task) override;
    bool isCurrent() const override;
    const std::string& label() const override { return label_; }

    // Runs every task that is due now, including those they post; returns how many ran.
    std::size_t pump();
    // Pumps until the condition holds (checked after every task) or the time-out passes,
    // sleeping while nothing is due. Returns the condition's last value.
    bool pumpUntil(const std::function<bool()>& condition, Clock::duration timeout);
    // Pumps everything that comes due during the given time.
    void pumpFor(Clock::duration duration);

private:
    bool runOne();

    std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    TaskHeap tasks_;
    std::thread::id pumpingThread_;
};

} // namespace fleet

#pragma once

#include "DispatchQueue.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace fleet {

// Fans in a number of asynchronous jobs: each job enters before it starts and leaves when
// it ends; the notify blocks run on their queues once as many leaves as enters were seen.
class DispatchGroup {
public:
    void enter();
    void leave();
    // Runs the block on the queue when the group is empty: at once if it already is.
    void notify(std::shared_ptr<DispatchQueue> queue, Task block);
    // Waits until the group is empty or the time-out passes; true when it emptied.
    bool wait(Clock::duration timeout);

private:
    struct Waiter {
        std::shared_ptr<DispatchQueue> queue;
        Task block;
    };

    std::mutex mutex_;
    std::condition_variable emptied_;
    long count_ = 0;
    std::vector<Waiter> waiters_;
};

} // namespace fleet

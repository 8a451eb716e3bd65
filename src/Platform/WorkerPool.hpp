#pragma once

#include "DispatchQueue.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace fleet {

// A bounded set of threads, all named after the pool, that run the jobs given to it by due
// time, then in posting order, as many at once as it has threads. A thread starts when a job
// finds none free and ends after `idleAfter` without work, so an idle pool holds none. Jobs
// run in no order among themselves: what needs an order runs on a `SerialQueue` over the pool.
// Destroying the pool drops the jobs not yet started and waits for the running ones (all but
// its own, when destroyed from one of them).
class WorkerPool {
public:
    static constexpr std::chrono::milliseconds defaultIdleAfter{2000};
    // For a pool whose threads hold what is dear to make again (the store's connections).
    static constexpr std::chrono::milliseconds keepsItsThreads = std::chrono::milliseconds::max();

    WorkerPool(std::string label, std::size_t threads, std::chrono::milliseconds idleAfter = defaultIdleAfter);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs the job on one of the threads once `due` has come; dropped when the pool is gone.
    void post(Clock::time_point due, Task job);
    // True on one of the pool's threads.
    bool isCurrent() const;
    const std::string& label() const { return label_; }
    std::size_t threads() const { return threads_; }

    struct Core;

private:
    std::string label_;
    std::size_t threads_;
    std::shared_ptr<Core> core_;
};

} // namespace fleet

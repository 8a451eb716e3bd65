#pragma once

#include "Platform/DispatchQueue.hpp"
#include "Platform/TaskHeap.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

namespace fleet::test {

// A main queue on a clock of the test's own: a task posted with a delay runs once the test has
// moved the clock that far, so what a test sees of delays does not depend on how late a loaded
// machine runs it. Tasks run on the thread that pumps, which counts as being on the queue;
// other threads may post.
class SteppedQueue final : public DispatchQueue {
public:
    void async(Task task) override { asyncAfter(Clock::duration::zero(), std::move(task)); }
    void asyncAfter(Clock::duration delay, Task task) override
    {
        std::lock_guard lock(mutex_);
        tasks_.push(now_ + delay, std::move(task));
    }
    bool isCurrent() const override { return true; }
    const std::string& label() const override { return label_; }

    // How far the clock has been moved.
    Clock::duration elapsed() const
    {
        std::lock_guard lock(mutex_);
        return now_ - Clock::time_point();
    }

    // Runs every task that is due now, including those they post.
    void pump() { pumpFor(Clock::duration::zero()); }

    // Moves the clock on by the duration, running each task that comes due at its own time,
    // in order, including those they post.
    void pumpFor(Clock::duration duration)
    {
        std::unique_lock lock(mutex_);
        const auto end = now_ + duration;
        for (auto due = tasks_.nextDue(); due && *due <= end; due = tasks_.nextDue()) {
            now_ = std::max(now_, *due);
            std::optional<Task> task = tasks_.popDue(now_);
            lock.unlock();
            (*task)();
            lock.lock();
        }
        now_ = end;
    }

private:
    const std::string label_ = "main";
    mutable std::mutex mutex_;
    Clock::time_point now_;
    TaskHeap tasks_;
};

} // namespace fleet::test

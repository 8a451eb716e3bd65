/*
 * Keeps a count of running jobs under a mutex; the leave that brings it to zero wakes blocked
 * waiters and posts the stored blocks, while notify on an empty group posts its block directly.
 */
#include "DispatchGroup.hpp"

#include <cstdlib>

#include <spdlog/spdlog.h>

namespace fleet {

void DispatchGroup::enter()
{
    std::lock_guard lock(mutex_);
    ++count_;
}

void DispatchGroup::leave()
{
    std::vector<Waiter> ready;
    {
        std::lock_guard lock(mutex_);
        if (count_ == 0) {
            // A leave without its enter is a programming fault that would hide a lost job.
            spdlog::critical("DispatchGroup::leave() without a matching enter()");
            std::abort();
        }
        if (--count_ > 0)
            return;
        // Swapping under the lock hands each block to one leave only. Posting after the unlock
        // lets a queue's async call back into the group without deadlocking on mutex_.
        ready.swap(waiters_);
    }
    emptied_.notify_all();
    for (auto& waiter : ready)
        waiter.queue->async(std::move(waiter.block));
}

void DispatchGroup::notify(std::shared_ptr<DispatchQueue> queue, Task block)
{
    {
        std::lock_guard lock(mutex_);
        if (count_ > 0) {
            waiters_.push_back({std::move(queue), std::move(block)});
            return;
        }
    }
    queue->async(std::move(block));
}

bool DispatchGroup::wait(Clock::duration timeout)
{
    std::unique_lock lock(mutex_);
    return emptied_.wait_for(lock, timeout, [this] { return count_ == 0; });
}

} // namespace fleet

/*
 * Collects tasks from any thread in a heap ordered by due time and runs them on the thread that
 * pumps. The pump methods all go through runOne, which takes one due task at a time; the mutex
 * guards the heap and the id of the pumping thread.
 */
#include "ManualQueue.hpp"

namespace fleet {

ManualQueue::ManualQueue(std::string label) : label_(std::move(label)), pumpingThread_(std::this_thread::get_id()) {}

void ManualQueue::async(Task task)
{
    asyncAfter(Clock::duration::zero(), std::move(task));
}

void ManualQueue::asyncAfter(Clock::duration delay, Task task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push(Clock::now() + delay, std::move(task));
    }
    wake_.notify_all();
}

bool ManualQueue::isCurrent() const
{
    std::lock_guard lock(mutex_);
    return pumpingThread_ == std::this_thread::get_id();
}

bool ManualQueue::runOne()
{
    std::optional<Task> task;
    {
        std::lock_guard lock(mutex_);
        // The latest thread to pump counts as being on the queue, even when no task is due.
        pumpingThread_ = std::this_thread::get_id();
        task = tasks_.popDue(Clock::now());
    }
    if (!task)
        return false;
    (*task)();
    return true;
}

std::size_t ManualQueue::pump()
{
    std::size_t count = 0;
    while (runOne())
        ++count;
    return count;
}

bool ManualQueue::pumpUntil(const std::function<bool()>& condition, Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (true) {
        while (runOne()) {
            if (condition())
                return true;
        }
        // Checked again when nothing was due, so even a zero time-out runs the due tasks and tests
        // the condition.
        if (condition())
            return true;
        std::unique_lock lock(mutex_);
        if (Clock::now() >= deadline)
            return false;
        // Read under the lock that wait_until releases, so a post cannot slip in unnoticed. With
        // 100 ms left and a task due in 30 ms, it sleeps for 30.
        auto wakeAt = deadline;
        if (auto due = tasks_.nextDue(); due && *due < wakeAt)
            wakeAt = *due;
        // Woken by a post from another thread, or when the next task comes due.
        wake_.wait_until(lock, wakeAt);
    }
}

void ManualQueue::pumpFor(Clock::duration duration)
{
    pumpUntil([] { return false; }, duration);
}

} // namespace fleet

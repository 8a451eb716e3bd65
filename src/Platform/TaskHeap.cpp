/*
 * Keeps tasks in a priority queue and hands each one out once its time has come.
 */
#include "TaskHeap.hpp"

namespace fleet {

void TaskHeap::push(Clock::time_point due, Task task)
{
    heap_.push(Entry{due, nextOrder_++, std::move(task)});
}

std::optional<Clock::time_point> TaskHeap::nextDue() const
{
    if (heap_.empty())
        return std::nullopt;
    return heap_.top().due;
}

std::optional<Task> TaskHeap::popDue(Clock::time_point now)
{
    if (heap_.empty() || heap_.top().due > now)
        return std::nullopt;
    // top() gives a const entry, so this move relies on Entry::task being mutable; the ordering
    // never reads task.
    Task task = std::move(heap_.top().task);
    heap_.pop();
    return task;
}

void TaskHeap::clear()
{
    while (!heap_.empty())
        heap_.pop();
}

} // namespace fleet

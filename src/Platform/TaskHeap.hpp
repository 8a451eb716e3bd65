#pragma once

#include "DispatchQueue.hpp"

#include <cstdint>
#include <optional>
#include <queue>
#include <vector>

namespace fleet {

// Tasks ordered by due time, then by posting order; shared by the queues that run them.
class TaskHeap {
public:
    void push(Clock::time_point due, Task task);
    bool empty() const { return heap_.empty(); }
    std::optional<Clock::time_point> nextDue() const;
    // Takes the first task due at or before now, if any.
    std::optional<Task> popDue(Clock::time_point now);
    void clear();

private:
    struct Entry {
        Clock::time_point due;
        std::uint64_t order;
        mutable Task task;
        bool operator>(const Entry& other) const { return due != other.due ? due > other.due : order > other.order; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap_;
    std::uint64_t nextOrder_ = 0;
};

} // namespace fleet

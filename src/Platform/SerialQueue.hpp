#pragma once

#include "DispatchQueue.hpp"
#include "WorkerPool.hpp"

#include <chrono>
#include <memory>
#include <string>

namespace fleet {

// A labelled queue that runs its tasks one at a time, in order, on the threads of a
// `WorkerPool`: many queues share a pool's few threads and each still keeps its order (a task
// starts only after the one before it has ended, and sees what that one wrote). A queue made
// without a pool has a pool of one thread of its own, named after the queue; that thread is
// there only while the queue has work: it is started by the first task and ends after the
// queue has been idle for `idleAfter`. Destroying the queue drops the tasks not yet started and
// lets the running one finish (it waits for it unless destroyed from one of the queue's own
// tasks).
class SerialQueue final : public DispatchQueue {
public:
    static constexpr std::chrono::milliseconds defaultIdleAfter = WorkerPool::defaultIdleAfter;
    // For a queue whose thread holds what is dear to make again (the store's connections).
    static constexpr std::chrono::milliseconds keepsItsThread = WorkerPool::keepsItsThreads;

    // A queue on a thread of its own.
    explicit SerialQueue(std::string label, std::chrono::milliseconds idleAfter = defaultIdleAfter);
    // A queue on the threads of `pool`, which it keeps while it lives.
    SerialQueue(std::string label, std::shared_ptr<WorkerPool> pool);
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task task) override;
    void asyncAfter(Clock::duration delay, Task task) override;
    bool isCurrent() const override;
    const std::string& label() const override { return label_; }

    // Posts the task and waits until it has run; returns at once when the queue is being
    // destroyed. Never call it from this queue.
    void sync(Task task);

    // A queue on `pool`, or on a thread of its own when there is none (a service built alone,
    // as tests build it).
    static std::shared_ptr<SerialQueue> on(const std::shared_ptr<WorkerPool>& pool, std::string label);

    // A queue that lives as long as the process, and keeps its thread; asking twice for one
    // label gives the same queue. The store's result thread is one.
    static std::shared_ptr<SerialQueue> dedicated(const std::string& label);

    struct State;

private:
    bool post(Clock::duration delay, Task task);

    std::string label_;
    std::shared_ptr<State> state_;
};

} // namespace fleet

#pragma once

#include "DispatchQueue.hpp"

#include <memory>
#include <string>
#include <thread>

namespace fleet {

// A labelled queue with its own thread. Destroying it drops the tasks not yet started,
// lets the running one finish and joins the thread (or lets it go when destroyed from
// one of its own tasks).
class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(std::string label);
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

    // A queue whose thread lives as long as the process; asking twice for one label
    // gives the same queue. The store's result thread is one.
    static std::shared_ptr<SerialQueue> dedicated(const std::string& label);

    struct State;

private:
    bool post(Clock::duration delay, Task task);

    std::string label_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace fleet

#include "SerialQueue.hpp"

#include "TaskHeap.hpp"

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <spdlog/spdlog.h>

namespace fleet {

struct SerialQueue::State {
    std::string label;
    std::mutex mutex;
    std::condition_variable wake;
    TaskHeap tasks;
    bool stopping = false;
};

namespace {

thread_local const SerialQueue::State* currentState = nullptr;

void runLoop(std::shared_ptr<SerialQueue::State> state)
{
    currentState = state.get();
    // Thread names are limited to 15 characters.
    pthread_setname_np(pthread_self(), state->label.substr(0, 15).c_str());
    std::unique_lock lock(state->mutex);
    while (!state->stopping) {
        auto task = state->tasks.popDue(Clock::now());
        if (!task) {
            if (auto due = state->tasks.nextDue())
                state->wake.wait_until(lock, *due);
            else
                state->wake.wait(lock);
            continue;
        }
        lock.unlock();
        try {
            (*task)();
        } catch (const std::exception& e) {
            spdlog::error("Task on queue {} threw: {}", state->label, e.what());
        } catch (...) {
            spdlog::error("Task on queue {} threw", state->label);
        }
        // The task's captures go before the lock is taken again: their destructors may post.
        task.reset();
        lock.lock();
    }
    TaskHeap dropped;
    std::swap(dropped, state->tasks);
    lock.unlock();
}

} // namespace

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>())
{
    state_->label = label_;
    // The thread holds the state too, so a detached thread never outlives what it reads.
    thread_ = std::thread(runLoop, state_);
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (isCurrent())
        thread_.detach();
    else
        thread_.join();
}

bool SerialQueue::post(Clock::duration delay, Task task)
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping)
            return false;
        state_->tasks.push(Clock::now() + delay, std::move(task));
    }
    state_->wake.notify_one();
    return true;
}

void SerialQueue::async(Task task)
{
    post(Clock::duration::zero(), std::move(task));
}

void SerialQueue::asyncAfter(Clock::duration delay, Task task)
{
    post(delay, std::move(task));
}

bool SerialQueue::isCurrent() const
{
    return currentState == state_.get();
}

void SerialQueue::sync(Task task)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool posted = post(Clock::duration::zero(), [&] {
        task();
        std::lock_guard lock(mutex);
        done = true;
        cv.notify_one();
    });
    if (!posted)
        return;
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done; });
}

std::shared_ptr<SerialQueue> SerialQueue::dedicated(const std::string& label)
{
    static std::mutex mutex;
    // Never destroyed: these threads run until the process ends.
    static auto* queues = new std::map<std::string, std::shared_ptr<SerialQueue>>();
    std::lock_guard lock(mutex);
    auto& queue = (*queues)[label];
    if (!queue)
        queue = std::make_shared<SerialQueue>(label);
    return queue;
}

} // namespace fleet

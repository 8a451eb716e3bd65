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
    std::chrono::milliseconds idleAfter{};
    std::mutex mutex;
    std::condition_variable wake;
    // Told when the thread has ended, for a destructor waiting on the running task.
    std::condition_variable ended;
    TaskHeap tasks;
    bool running = false;
    bool stopping = false;
};

namespace {

thread_local const SerialQueue::State* currentState = nullptr;

// The queue's thread, while it has work. It holds the state, so a thread still ending after
// its queue went never reads what is gone.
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
            else if (state->idleAfter == SerialQueue::keepsItsThread)
                state->wake.wait(lock);
            else if (!state->wake.wait_for(lock, state->idleAfter,
                                           [&] { return state->stopping || !state->tasks.empty(); })) {
                // Idle: the thread ends under the lock, so the next task starts another.
                state->running = false;
                currentState = nullptr;
                return;
            }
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
    // Dropped tasks' captures go without the lock too, and before a waiting destructor returns.
    TaskHeap dropped;
    std::swap(dropped, state->tasks);
    lock.unlock();
    dropped.clear();
    lock.lock();
    state->running = false;
    currentState = nullptr;
    state->ended.notify_all();
}

} // namespace

SerialQueue::SerialQueue(std::string label, std::chrono::milliseconds idleAfter)
    : label_(std::move(label)), state_(std::make_shared<State>())
{
    state_->label = label_;
    state_->idleAfter = idleAfter;
}

SerialQueue::~SerialQueue()
{
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_all();
    if (!isCurrent())
        state_->ended.wait(lock, [&] { return !state_->running; });
}

bool SerialQueue::post(Clock::duration delay, Task task)
{
    std::lock_guard lock(state_->mutex);
    if (state_->stopping)
        return false;
    state_->tasks.push(Clock::now() + delay, std::move(task));
    if (!state_->running) {
        state_->running = true;
        std::thread(runLoop, state_).detach();
    } else {
        state_->wake.notify_one();
    }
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
    // Never destroyed: these queues serve until the process ends.
    static auto* queues = new std::map<std::string, std::shared_ptr<SerialQueue>>();
    std::lock_guard lock(mutex);
    auto& queue = (*queues)[label];
    if (!queue)
        queue = std::make_shared<SerialQueue>(label, keepsItsThread);
    return queue;
}

} // namespace fleet

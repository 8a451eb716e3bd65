#include "SerialQueue.hpp"

#include "TaskHeap.hpp"

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>
#include <unistd.h>

namespace fleet {

struct SerialQueue::State : std::enable_shared_from_this<SerialQueue::State> {
    std::string label;
    // Let go when the queue goes, so that a turn still waiting in the pool holds no pool.
    std::shared_ptr<WorkerPool> pool;
    std::mutex mutex;
    // Told when the running task has ended, for a destructor waiting on it.
    std::condition_variable ended;
    TaskHeap tasks;
    // When the earliest turn asked of the pool comes; a task due sooner asks for another.
    std::optional<Clock::time_point> turnAt;
    bool running = false;
    bool stopping = false;

    // Asks the pool for a turn at `due`, unless one comes by then. Under the lock.
    void askForTurn(Clock::time_point due)
    {
        if (stopping || !pool || (turnAt && *turnAt <= due))
            return;
        turnAt = due;
        pool->post(due, [self = shared_from_this(), due] { self->turn(due); });
    }

    // Runs the tasks that are due, one after another, on the pool's thread; a long row gives
    // the thread back now and then so that the queues sharing the pool all move.
    void turn(Clock::time_point askedFor);
};

namespace {

thread_local const SerialQueue::State* currentState = nullptr;

constexpr int tasksPerTurn = 16;

} // namespace

void SerialQueue::State::turn(Clock::time_point askedFor)
{
    std::unique_lock lock(mutex);
    if (turnAt == askedFor)
        turnAt.reset();
    // Another turn of this queue runs on another thread: it asks for the next itself.
    if (running || stopping)
        return;
    running = true;
    currentState = this;
    for (int ran = 0; ran < tasksPerTurn && !stopping; ++ran) {
        auto task = tasks.popDue(Clock::now());
        if (!task)
            break;
        lock.unlock();
        try {
            (*task)();
        } catch (const std::exception& e) {
            spdlog::error("Task on queue {} threw: {}", label, e.what());
        } catch (...) {
            spdlog::error("Task on queue {} threw", label);
        }
        // The task's captures go before the lock is taken again: their destructors may post.
        task.reset();
        lock.lock();
    }
    currentState = nullptr;
    running = false;
    if (stopping) {
        ended.notify_all();
        return;
    }
    if (auto due = tasks.nextDue())
        askForTurn(std::max(*due, Clock::now()));
}

SerialQueue::SerialQueue(std::string label, std::chrono::milliseconds idleAfter)
    : SerialQueue(label, std::make_shared<WorkerPool>(label, 1, idleAfter))
{
}

SerialQueue::SerialQueue(std::string label, std::shared_ptr<WorkerPool> pool)
    : label_(std::move(label)), state_(std::make_shared<State>())
{
    state_->label = label_;
    state_->pool = std::move(pool);
}

SerialQueue::~SerialQueue()
{
    TaskHeap dropped;
    std::shared_ptr<WorkerPool> pool;
    {
        std::unique_lock lock(state_->mutex);
        state_->stopping = true;
        if (!isCurrent())
            state_->ended.wait(lock, [&] { return !state_->running; });
        std::swap(dropped, state_->tasks);
        pool = std::move(state_->pool);
    }
    // Dropped tasks' captures go without the lock too, and before the queue counts as gone;
    // then the pool, when it was the queue's own.
    dropped.clear();
}

bool SerialQueue::post(Clock::duration delay, Task task)
{
    std::lock_guard lock(state_->mutex);
    if (state_->stopping)
        return false;
    const auto due = Clock::now() + delay;
    state_->tasks.push(due, std::move(task));
    // A running turn asks for the next when it ends.
    if (!state_->running)
        state_->askForTurn(due);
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

std::shared_ptr<SerialQueue> SerialQueue::on(const std::shared_ptr<WorkerPool>& pool, std::string label)
{
    if (pool)
        return std::make_shared<SerialQueue>(std::move(label), pool);
    return std::make_shared<SerialQueue>(std::move(label));
}

namespace {

struct DedicatedQueues {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<SerialQueue>> queues;
    std::vector<std::shared_ptr<SerialQueue::State>> states;
    const pid_t process = ::getpid();
};

DedicatedQueues& dedicatedQueues();

// At exit the dedicated queues close first: the running task ends, the waiting ones are
// dropped and later ones refused, so that no task runs on while exit destroys what it uses.
// Their threads stay, idle: one ending then would still be tearing itself down under the
// exit's leak check.
void closeDedicatedQueues()
{
    auto& dedicated = dedicatedQueues();
    // A forked child has none of the threads: nothing of its queues runs.
    if (::getpid() != dedicated.process)
        return;
    std::vector<std::shared_ptr<SerialQueue::State>> states;
    {
        std::lock_guard lock(dedicated.mutex);
        states = dedicated.states;
    }
    for (const auto& state : states) {
        TaskHeap dropped;
        {
            std::unique_lock lock(state->mutex);
            state->stopping = true;
            if (currentState != state.get())
                state->ended.wait(lock, [&] { return !state->running; });
            std::swap(dropped, state->tasks);
        }
        dropped.clear();
    }
}

// Never destroyed: these queues serve until the process ends. Their tasks log, so the logger
// is made first: exit undoes in the reverse order, so it closes the queues before it destroys
// the logger, which a task still running would otherwise write to after it was freed.
DedicatedQueues& dedicatedQueues()
{
    static DedicatedQueues* queues = [] {
        spdlog::default_logger();
        auto* made = new DedicatedQueues;
        std::atexit(closeDedicatedQueues);
        return made;
    }();
    return *queues;
}

} // namespace

std::shared_ptr<SerialQueue> SerialQueue::dedicated(const std::string& label)
{
    auto& dedicated = dedicatedQueues();
    std::lock_guard lock(dedicated.mutex);
    auto& queue = dedicated.queues[label];
    if (!queue) {
        queue = std::make_shared<SerialQueue>(label, keepsItsThread);
        dedicated.states.push_back(queue->state_);
    }
    return queue;
}

} // namespace fleet

#include "WorkerPool.hpp"

#include "TaskHeap.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <spdlog/spdlog.h>

namespace fleet {

struct WorkerPool::Core {
    std::string label;
    std::size_t threads = 1;
    std::chrono::milliseconds idleAfter{};
    std::mutex mutex;
    std::condition_variable wake;
    // Told when a thread has ended, for a destructor waiting on the running jobs.
    std::condition_variable ended;
    TaskHeap jobs;
    std::size_t running = 0;
    // Threads waiting for work, and how many of them were woken for a new job and have not
    // looked yet: a job posted meanwhile wakes another or starts one.
    std::size_t idle = 0;
    std::size_t signalled = 0;
    bool stopping = false;
};

namespace {

thread_local const WorkerPool::Core* currentCore = nullptr;

// One of the pool's threads. It holds the core, so a thread still ending after its pool went
// never reads what is gone.
void work(std::shared_ptr<WorkerPool::Core> core)
{
    currentCore = core.get();
    // Thread names are limited to 15 characters.
    pthread_setname_np(pthread_self(), core->label.substr(0, 15).c_str());
    std::unique_lock lock(core->mutex);
    while (!core->stopping) {
        auto job = core->jobs.popDue(Clock::now());
        if (!job) {
            bool expired = false;
            ++core->idle;
            if (auto due = core->jobs.nextDue())
                core->wake.wait_until(lock, *due);
            else if (core->idleAfter == WorkerPool::keepsItsThreads)
                core->wake.wait(lock);
            else
                expired = !core->wake.wait_for(lock, core->idleAfter,
                                               [&] { return core->stopping || !core->jobs.empty(); });
            --core->idle;
            if (core->signalled > 0)
                --core->signalled;
            // Idle: the thread ends under the lock, so the next job starts another.
            if (expired)
                break;
            continue;
        }
        lock.unlock();
        try {
            (*job)();
        } catch (const std::exception& e) {
            spdlog::error("Job on pool {} threw: {}", core->label, e.what());
        } catch (...) {
            spdlog::error("Job on pool {} threw", core->label);
        }
        // The job's captures go before the lock is taken again: their destructors may post.
        job.reset();
        lock.lock();
    }
    --core->running;
    currentCore = nullptr;
    core->ended.notify_all();
}

} // namespace

WorkerPool::WorkerPool(std::string label, std::size_t threads, std::chrono::milliseconds idleAfter)
    : label_(std::move(label)), threads_(std::max<std::size_t>(1, threads)), core_(std::make_shared<Core>())
{
    core_->label = label_;
    core_->threads = threads_;
    core_->idleAfter = idleAfter;
}

WorkerPool::~WorkerPool()
{
    TaskHeap dropped;
    {
        std::unique_lock lock(core_->mutex);
        core_->stopping = true;
        std::swap(dropped, core_->jobs);
        core_->wake.notify_all();
        const std::size_t own = isCurrent() ? 1 : 0;
        core_->ended.wait(lock, [&] { return core_->running <= own; });
    }
    // Dropped jobs' captures go without the lock: their destructors may post.
    dropped.clear();
}

void WorkerPool::post(Clock::time_point due, Task job)
{
    std::lock_guard lock(core_->mutex);
    if (core_->stopping)
        return;
    core_->jobs.push(due, std::move(job));
    if (core_->idle > core_->signalled) {
        ++core_->signalled;
        core_->wake.notify_one();
    } else if (core_->running < core_->threads) {
        ++core_->running;
        std::thread(work, core_).detach();
    }
}

bool WorkerPool::isCurrent() const
{
    return currentCore == core_.get();
}

} // namespace fleet

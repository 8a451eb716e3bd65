/*
 * Holds the one process-wide main queue behind a mutex. Start-up must call install before anything
 * else here is used, since shared, and with it get and run, ends the process when no queue is set.
 */
#include "DispatchQueue.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include <spdlog/spdlog.h>

namespace fleet {

namespace {
std::mutex mainMutex;
std::shared_ptr<DispatchQueue> mainQueue;
} // namespace

void MainQueue::install(std::shared_ptr<DispatchQueue> queue)
{
    std::lock_guard lock(mainMutex);
    mainQueue = std::move(queue);
}

std::shared_ptr<DispatchQueue> MainQueue::shared()
{
    std::lock_guard lock(mainMutex);
    if (!mainQueue) {
        // Work posted to main before start-up installed it would be lost in silence.
        spdlog::critical("The main queue is used before it was installed");
        std::abort();
    }
    // Returned as a copy, so the caller's queue stays alive even if another is installed
    // meanwhile.
    return mainQueue;
}

DispatchQueue& MainQueue::get()
{
    return *shared();
}

void MainQueue::run(Task task)
{
    // On the main queue the task runs at once, before run returns; from elsewhere it is posted and
    // runs later.
    auto queue = shared();
    if (queue->isCurrent())
        task();
    else
        queue->async(std::move(task));
}

} // namespace fleet

/*
 * Runs a handler on a queue by posting one delayed tick at a time, each stamped with the
 * generation it was scheduled under. Resume, suspend and cancel raise the generation under the
 * mutex, so an older tick finds a mismatch and does nothing. A repeating tick schedules its
 * successor before it runs the handler.
 */
#include "DispatchTimer.hpp"

#include <cstdint>
#include <mutex>

namespace fleet {

struct DispatchTimer::State : std::enable_shared_from_this<State> {
    std::shared_ptr<DispatchQueue> queue;
    std::optional<Clock::duration> interval;
    Task handler;

    mutable std::mutex mutex;
    Clock::time_point deadline;
    bool suspended = true;
    bool cancelled = false;
    // Keeps a one-shot timer from being scheduled again by a later suspend and resume.
    bool fired = false;
    // Bumped by every suspend and cancel, so ticks scheduled before it are ignored.
    std::uint64_t generation = 0;

    // Called with the mutex held.
    void schedule()
    {
        if (suspended || cancelled || (fired && !interval))
            return;
        auto delay = deadline - Clock::now();
        if (delay < Clock::duration::zero())
            delay = Clock::duration::zero();
        // A tick waiting in the queue does not keep the state alive; once the timer is gone, it
        // finds nothing to lock.
        std::weak_ptr<State> weak = shared_from_this();
        queue->asyncAfter(delay, [weak, expected = generation] {
            if (auto self = weak.lock())
                self->tick(expected);
        });
    }

    void tick(std::uint64_t expected)
    {
        Task toRun;
        {
            std::lock_guard lock(mutex);
            if (expected != generation || suspended || cancelled)
                return;
            fired = true;
            toRun = handler;
            if (interval) {
                const auto now = Clock::now();
                // Stepping from the old deadline avoids drift: with an interval of 10, a tick due
                // at 100 but run at 103 is next due at 110. Run at 125, it is next due at 135.
                deadline += *interval;
                // Ticks missed by a slow queue are coalesced, not replayed.
                if (deadline < now)
                    deadline = now + *interval;
                ++generation;
                schedule();
            }
        }
        // The mutex is released by now, so the handler may suspend or cancel its own timer.
        toRun();
    }
};

DispatchTimer::DispatchTimer(std::shared_ptr<DispatchQueue> queue, Clock::duration delay,
                             std::optional<Clock::duration> interval, Task handler)
    : state_(std::make_shared<State>())
{
    state_->queue = std::move(queue);
    state_->interval = interval;
    state_->handler = std::move(handler);
    state_->deadline = Clock::now() + delay;
}

DispatchTimer::~DispatchTimer()
{
    cancel();
}

void DispatchTimer::resume()
{
    std::lock_guard lock(state_->mutex);
    if (!state_->suspended || state_->cancelled)
        return;
    state_->suspended = false;
    ++state_->generation;
    state_->schedule();
}

void DispatchTimer::suspend()
{
    std::lock_guard lock(state_->mutex);
    if (state_->suspended)
        return;
    state_->suspended = true;
    ++state_->generation;
}

void DispatchTimer::cancel()
{
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
    ++state_->generation;
}

bool DispatchTimer::isSuspended() const
{
    std::lock_guard lock(state_->mutex);
    return state_->suspended;
}

bool DispatchTimer::isCancelled() const
{
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

} // namespace fleet

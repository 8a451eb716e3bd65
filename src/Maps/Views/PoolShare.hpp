#pragma once

#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace fleet {

// Long jobs on a share of a thread pool: never more of its threads at once than the pool's
// limit less one, the jobs in the order given. Qt's painting splits a large fill or image
// drawn on the GUI thread across that same pool and waits for the segments: with every thread
// held by long jobs, a paint would wait as long as they run. The thread left free takes those
// segments at once.
//
// Threads: `run` may be called on any thread; the jobs run on the pool's threads, one after
// another on each. Jobs given but not started yet still run after the share is destroyed.
class PoolShare {
public:
    explicit PoolShare(QThreadPool& pool) : state_(std::make_shared<State>(pool)) {}

    void run(std::function<void()> job)
    {
        {
            const std::lock_guard lock(state_->mutex);
            state_->jobs.push_back(std::move(job));
            if (state_->running >= threads())
                return; // a thread that holds the share takes it when it is done with its own
            ++state_->running;
        }
        // Below the pool's own work queued meanwhile: a paint's segments go first.
        state_->pool.start([state = state_] { drain(*state); }, -1);
    }

    // How many threads the jobs may hold at once: at least one, whatever the pool's size.
    int threads() const { return std::max(1, state_->pool.maxThreadCount() - 1); }

private:
    struct State {
        QThreadPool& pool;
        std::mutex mutex;
        std::deque<std::function<void()>> jobs; // given, not started yet
        int running = 0;                        // threads taking jobs from `jobs`
    };

    static void drain(State& state)
    {
        for (;;) {
            std::function<void()> next;
            {
                const std::lock_guard lock(state.mutex);
                if (state.jobs.empty()) {
                    --state.running;
                    return;
                }
                next = std::move(state.jobs.front());
                state.jobs.pop_front();
            }
            next();
        }
    }

    std::shared_ptr<State> state_;
};

} // namespace fleet

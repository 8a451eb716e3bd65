#include "FreedMemory.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdint>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fleet {

void SystemFreePages::giveBack()
{
#if defined(__GLIBC__)
    // 0: keep no padding at the top of the heap; every arena is walked, and the free pages in
    // the middle of each are released too, not only the heap's top.
    malloc_trim(0);
#endif
}

bool SystemFreePages::isSupported()
{
#if defined(__GLIBC__)
    return true;
#else
    return false;
#endif
}

struct FreedMemoryGiveBack::State {
    std::shared_ptr<FreePages> pages;
    // Weak: the queue holds the scheduled give-backs, which hold this; the queue's owner ends
    // it, which drops them.
    std::weak_ptr<DispatchQueue> queue;
    Clock::duration quiet{};
    std::mutex mutex;
    // Counts the asks, so that a scheduled give-back sees whether one came while it waited.
    std::uint64_t asks = 0;
    // From an ask until the give-back it scheduled starts: an ask after that start schedules
    // the next one, since what was freed meanwhile may have been missed.
    bool scheduled = false;
};

FreedMemoryGiveBack::FreedMemoryGiveBack(std::shared_ptr<FreePages> pages, std::shared_ptr<DispatchQueue> queue,
                                         Clock::duration quiet)
    : state_(std::make_shared<State>()), queue_(std::move(queue))
{
    state_->pages = std::move(pages);
    state_->queue = queue_;
    state_->quiet = quiet;
}

void FreedMemoryGiveBack::ask()
{
    std::uint64_t asks = 0;
    {
        std::lock_guard lock(state_->mutex);
        asks = ++state_->asks;
        if (state_->scheduled)
            return;
        state_->scheduled = true;
    }
    schedule(state_, asks);
}

void FreedMemoryGiveBack::schedule(const std::shared_ptr<State>& state, std::uint64_t asksSeen)
{
    const auto queue = state->queue.lock();
    if (!queue)
        return;
    // The state, not this object: a give-back may still be queued when this object is gone.
    queue->asyncAfter(state->quiet, [state, asksSeen] {
        {
            std::lock_guard lock(state->mutex);
            if (state->asks != asksSeen) {
                // Asked again meanwhile: it waits for a quiet stretch after the latest ask.
                const std::uint64_t asks = state->asks;
                schedule(state, asks);
                return;
            }
            state->scheduled = false;
        }
        const auto start = Clock::now();
        state->pages->giveBack();
        spdlog::debug("memory: freed pages given back in {} ms",
                      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    });
}

} // namespace fleet

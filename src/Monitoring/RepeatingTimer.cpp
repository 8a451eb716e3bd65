#include "RepeatingTimer.hpp"

#include <chrono>
#include <cmath>

namespace fleet {

namespace {

Clock::duration seconds(double value)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(value));
}

} // namespace

RepeatingTimer::RepeatingTimer(double timeInterval, double repeatingTimeInterval, std::shared_ptr<DispatchQueue> queue)
    : timeInterval(timeInterval), repeatingTimeInterval(repeatingTimeInterval), queue_(std::move(queue)),
      handler_(std::make_shared<Handler>())
{
}

RepeatingTimer::~RepeatingTimer()
{
    std::lock_guard lock(mutex_);
    if (timer_)
        timer_->cancel();
}

void RepeatingTimer::setEventHandler(std::function<void()> handler)
{
    std::lock_guard lock(handler_->mutex);
    handler_->run = std::move(handler);
}

void RepeatingTimer::resume()
{
    std::lock_guard lock(mutex_);
    if (state_ == State::resumed)
        return;
    state_ = State::resumed;
    if (!timer_) {
        std::optional<Clock::duration> interval;
        if (std::isfinite(repeatingTimeInterval))
            interval = seconds(repeatingTimeInterval);
        // The fire holds the handler box weakly: a fire already posted when the timer goes
        // runs nothing.
        timer_ = std::make_unique<DispatchTimer>(queue_, seconds(timeInterval), interval,
                                                 [weak = std::weak_ptr<Handler>(handler_)] {
                                                     auto handler = weak.lock();
                                                     if (!handler)
                                                         return;
                                                     std::function<void()> run;
                                                     {
                                                         std::lock_guard lock(handler->mutex);
                                                         run = handler->run;
                                                     }
                                                     if (run)
                                                         run();
                                                 });
    }
    timer_->resume();
}

void RepeatingTimer::suspend()
{
    std::lock_guard lock(mutex_);
    if (state_ == State::suspended)
        return;
    state_ = State::suspended;
    timer_->suspend();
}

RepeatingTimer::State RepeatingTimer::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

} // namespace fleet

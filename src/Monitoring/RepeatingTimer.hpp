#pragma once

#include "Platform/DispatchQueue.hpp"
#include "Platform/DispatchTimer.hpp"

#include <functional>
#include <limits>
#include <memory>
#include <mutex>

namespace fleet {

// A timer that may be resumed and suspended any number of times in any order and released in
// either state. The first fire comes `timeInterval` after the first `resume()`, later ones every
// `repeatingTimeInterval`; an infinite repeat interval fires once. Fires run on `queue`;
// `resume`, `suspend` and the handler may be called from any thread.
class RepeatingTimer {
public:
    enum class State {
        suspended,
        resumed
    };
    static constexpr double once = std::numeric_limits<double>::infinity();

    RepeatingTimer(double timeInterval, double repeatingTimeInterval, std::shared_ptr<DispatchQueue> queue);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // Replaces what the next fires run; an empty handler makes them do nothing.
    void setEventHandler(std::function<void()> handler);
    void resume();
    void suspend();
    State state() const;

    const double timeInterval;
    const double repeatingTimeInterval;

private:
    struct Handler {
        std::mutex mutex;
        std::function<void()> run;
    };

    const std::shared_ptr<DispatchQueue> queue_;
    const std::shared_ptr<Handler> handler_;
    mutable std::mutex mutex_;
    State state_ = State::suspended;
    std::unique_ptr<DispatchTimer> timer_; // made at the first resume, so the first deadline counts from there
};

} // namespace fleet

#pragma once

#include "DispatchQueue.hpp"

#include <memory>
#include <optional>

namespace fleet {

// A timer whose handler runs on a queue: first after `delay`, then every `interval` when one
// is given. It starts suspended; resume and suspend may be called in any order and any number
// of times. A deadline missed while suspended fires once on resume. Cancelling, or destroying
// the timer, stops it for good; a handler already posted then does not run.
class DispatchTimer {
public:
    DispatchTimer(std::shared_ptr<DispatchQueue> queue, Clock::duration delay, std::optional<Clock::duration> interval,
                  Task handler);
    ~DispatchTimer();
    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;

    void resume();
    void suspend();
    void cancel();
    bool isSuspended() const;
    bool isCancelled() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace fleet

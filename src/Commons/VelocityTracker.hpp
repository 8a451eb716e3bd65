#pragma once

#include <cstdint>
#include <deque>

namespace fleet {

// The speed of a drag at its release, from the pointer positions of its last moments:
// points per second on each axis, 0 when the pointer rested before it was released.
class VelocityTracker {
public:
    // How far back the positions count.
    static constexpr std::int64_t windowMs = 100;

    void reset();
    void addSample(std::int64_t timestampMs, double x, double y);

    struct Velocity {
        double x = 0;
        double y = 0;
    };
    // The velocity at the moment `nowMs` (the release).
    Velocity velocity(std::int64_t nowMs) const;

private:
    struct Sample {
        std::int64_t timestampMs;
        double x;
        double y;
    };
    std::deque<Sample> samples_;
};

} // namespace fleet

#include "VelocityTracker.hpp"

namespace fleet {

void VelocityTracker::reset()
{
    samples_.clear();
}

void VelocityTracker::addSample(std::int64_t timestampMs, double x, double y)
{
    samples_.push_back({timestampMs, x, y});
    while (samples_.size() > 2 && samples_.front().timestampMs < timestampMs - windowMs)
        samples_.pop_front();
}

VelocityTracker::Velocity VelocityTracker::velocity(std::int64_t nowMs) const
{
    // Only the positions of the window before the release count; a pointer that rested longer
    // than that was released at no speed.
    const Sample* first = nullptr;
    for (const Sample& sample : samples_) {
        if (sample.timestampMs >= nowMs - windowMs) {
            first = &sample;
            break;
        }
    }
    if (!first || samples_.empty())
        return {};
    const Sample& last = samples_.back();
    const std::int64_t elapsed = last.timestampMs - first->timestampMs;
    if (elapsed <= 0)
        return {};
    return {(last.x - first->x) * 1000.0 / static_cast<double>(elapsed),
            (last.y - first->y) * 1000.0 / static_cast<double>(elapsed)};
}

} // namespace fleet

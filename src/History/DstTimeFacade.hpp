#pragma once

#include <cstdint>

namespace fleet {

// The session's daylight-saving service: what the session asks of it. It keeps
// the daylight-saving intervals of the user's time zone around the given server
// time.
class DstTimeFacade {
public:
    virtual ~DstTimeFacade() = default;

    // Stores the time-zone value and reloads the intervals of the year of `time`
    // and the year before; returns at once.
    virtual void loadDstTimeIntervals(double time, std::int64_t timeZone) = 0;
};

} // namespace fleet

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fleet {

enum class IgnitionState : int {
    off = 0,
    on = 1
};

// A unit's ignition as the server last reported it; no state when the server had no value.
struct Ignition {
    std::int64_t unitId = 0;
    std::optional<IgnitionState> state;
    friend bool operator==(const Ignition&, const Ignition&) = default;
};

enum class TripState : int {
    parking = 0,
    trip = 1,
    stop = 2
};

// A unit's current or last trip. Positions are the server's x (longitude) and y (latitude).
// Two trips are the same trip state when unit and state agree; times, places and texts are
// not compared.
struct Trip {
    std::int64_t unitId = 0;
    TripState state = TripState::parking;
    std::optional<std::int64_t> timeFrom;
    std::optional<std::int64_t> timeTo;
    std::optional<double> fromX;
    std::optional<double> fromY;
    std::optional<double> toX;
    std::optional<double> toY;
    std::optional<std::uint64_t> distance;
    std::optional<std::string> formatDistance;
    std::optional<std::string> formatAvgSpeed;
    std::int64_t maxSpeed = 0;
    friend bool operator==(const Trip& a, const Trip& b) { return a.unitId == b.unitId && a.state == b.state; }
};

} // namespace fleet

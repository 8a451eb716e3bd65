/*
 * Turns a unit's trip into the JSON kept in the unit's document, with null for absent values.
 */
#include "Storage/RlmTrip.hpp"

#include <limits>

namespace fleet {
namespace {

// An empty optional gives an explicit null, so the key is present in the stored trip either way.
template <class T>
Json optional(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

Json RlmTrip::init(const Trip& trip)
{
    std::optional<std::int64_t> distance;
    // Capped before the cast, which could otherwise come out negative: 9223372036854775808 is
    // stored as 9223372036854775807.
    if (trip.distance)
        distance = static_cast<std::int64_t>(std::min<std::uint64_t>(*trip.distance, std::numeric_limits<std::int64_t>::max()));
    return {{"unitId", trip.unitId},
            {"state", static_cast<int>(trip.state)},
            {"maxSpeed", trip.maxSpeed},
            {"timeFrom", optional(trip.timeFrom)},
            {"timeTo", optional(trip.timeTo)},
            {"fromX", optional(trip.fromX)},
            {"fromY", optional(trip.fromY)},
            {"toX", optional(trip.toX)},
            {"toY", optional(trip.toY)},
            {"distance", optional(distance)},
            {"formatDistance", optional(trip.formatDistance)},
            {"formatAvgSpeed", optional(trip.formatAvgSpeed)}};
}

} // namespace fleet

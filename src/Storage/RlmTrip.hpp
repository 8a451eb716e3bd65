#pragma once

#include "Network/ItemUpdate.hpp"
#include "Platform/Json.hpp"

namespace fleet {

// The stored current trip of a unit, kept inside the unit's object under "trip".
struct RlmTrip {
    // All twelve fields of the trip; absent values are stored as null and the unsigned
    // distance as a signed 64-bit number, as every unsigned value of the store.
    static Json init(const Trip& trip);
};

} // namespace fleet

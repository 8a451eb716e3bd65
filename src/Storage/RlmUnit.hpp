#pragma once

#include "Models/Unit.hpp"
#include "Storage/StoredRecord.hpp"

namespace fleet {

// The stored unit, primary key `id`. Its parts (icon, position, counter, sensors, commands,
// fields...) are kept inside its document; the geofences it was last found in are stored
// geofence copies in the link list `lastGeofences`.
struct RlmUnit {
    static constexpr const char* className = "RlmUnit";

    // A new stored unit with every field of the unit but the three field lists and the
    // ignition state, which only later server data and state writes set.
    static NewObject init(const Unit& unit);
    // The unit of a stored one; the video settings are not stored.
    static Unit toUnit(const Object& object, const Store& store);
    // Applies a unit's item data (full or partial) in place and gives the children it
    // replaced. The caller writes the object and deletes them in the same transaction.
    static ReplacedChildren update(Object& object, const Json* data);
};

} // namespace fleet

#pragma once

#include "Storage/ObjectStore.hpp"

namespace fleet {

// Every stored object class of the app; the main store and the received-push store both
// declare all of them. Child values that are never queried on their own (a unit's position,
// sensors and counters, a geofence's points) live inside their owner's object; the classes
// below that other objects hold in lists are link lists.
const std::vector<ObjectClass>& storeSchema();

} // namespace fleet

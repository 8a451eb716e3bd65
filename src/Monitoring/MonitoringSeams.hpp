#pragma once

#include "LiveState.hpp"
#include "Models/Unit.hpp"
#include "Models/User.hpp"
#include "Network/Actions.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fleet {

// Looks up the address and the geofences of units whose position changed in a poll or that
// joined the monitored list; called on the store's input/output queue with each unit's id and
// position as stored (after the poll's write), no other member read.
class MovedUnitsLookup {
public:
    virtual ~MovedUnitsLookup() = default;
    virtual void lookUp(std::vector<Unit> units) = 0;
};

} // namespace fleet

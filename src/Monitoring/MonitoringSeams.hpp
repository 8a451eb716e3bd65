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

// The monitored lists: the units or groups kept in the user's custom properties, subscribed on
// the server. The monitoring service calls it; it is built on its own.
class MonitoredListSubscription {
public:
    virtual ~MonitoredListSubscription() = default;
    // The calls of the sign-in batch that apply the saved list of `type` for `user`;
    // `completion` runs once the list has been applied.
    virtual std::vector<std::shared_ptr<NetworkRequestAction>> signInActions(MonitoringListType type, const User& user,
                                                                             std::function<void()> completion) = 0;
    // The stored user's custom properties changed; called on the store's result thread.
    virtual void userDidChange(const std::optional<User>& from, const User& to) = 0;
};

// Looks up the address and the geofences of units whose position changed in a poll; called on
// the store's input/output queue with the units as stored after the poll's write.
class MovedUnitsLookup {
public:
    virtual ~MovedUnitsLookup() = default;
    virtual void lookUp(std::vector<Unit> units) = 0;
};

} // namespace fleet

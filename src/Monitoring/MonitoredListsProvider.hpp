#pragma once

#include "Base/ObservationToken.hpp"
#include "Models/User.hpp"
#include "Monitoring/LiveState.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace fleet {

// What the units and groups lists ask of live monitoring: which list is active, which ids
// are subscribed, switching the subscription, and the announcements of new lists. The
// monitoring service adopts it.
//
// Threads: every operation may be called from any thread. Completions and announcements run
// on the thread where monitoring finished the work; the lists hop to their own queues.
class MonitoredListsProvider {
public:
    virtual ~MonitoredListsProvider() = default;

    virtual std::optional<MonitoringListType> type() const = 0;
    virtual void setType(MonitoringListType type) = 0;
    virtual std::optional<User> user() const = 0;
    virtual std::set<std::int64_t> monitoredUnitIds() const = 0;
    virtual std::set<std::int64_t> monitoredGroupIds() const = 0;

    // When the type is unset or another one and a user is signed in: sets it and subscribes
    // the saved list of that kind, then completes; otherwise completes at once.
    virtual void switchListType(MonitoringListType type, std::function<void()> completion) = 0;
    // Brings the subscription from the current sets to the new ones; the completion runs
    // whatever the result.
    virtual void setMonitoredItems(std::set<std::int64_t> unitIds, std::set<std::int64_t> groupIds,
                                   std::function<void()> completion) = 0;

    // The announcements: the new monitored unit ids, the new monitored group ids, the end of
    // monitoring (after both lists were announced empty).
    [[nodiscard]] virtual ObservationToken
    observeUnitsList(std::function<void(const std::vector<std::int64_t>&)> slot) = 0;
    [[nodiscard]] virtual ObservationToken
    observeGroupsList(std::function<void(const std::vector<std::int64_t>&)> slot) = 0;
    [[nodiscard]] virtual ObservationToken observeStopMonitoring(std::function<void()> slot) = 0;
};

// The saved group map of the user's monitored lists: "mongr" when "m_mm" is "1", else
// "m_mongr"; empty without a user.
std::map<std::int64_t, std::vector<std::int64_t>> monitoredGroupIdsFromUser(const std::optional<User>& user);

} // namespace fleet

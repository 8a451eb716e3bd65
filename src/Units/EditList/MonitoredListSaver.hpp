#pragma once

#include "Models/User.hpp"
#include "Network/ActionFactory.hpp"
#include "Units/EditList/EditListError.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class DataStorage;
class DispatchQueue;

using ListSaveCompletion = std::function<void(const std::optional<EditListError>&)>;

// Writes an edited monitored list into the user's custom properties, as one "core/batch" of
// "item/update_custom_property" calls: "m_mm" ("0" for the app's own list, "1" for the
// hosting service's) when the user's value differs, and with the own list its text ("m_monu"
// [1,2], "m_mongr" {"12":[1,2]}). The written values are then applied to the stored user,
// whose observation makes monitoring follow the new list.
//
// Threads: call from any thread; the completion always runs on the main queue.
class MonitoredListSaver {
public:
    MonitoredListSaver(std::shared_ptr<const ActionFactory> actions, std::weak_ptr<DataStorage> storage,
                       std::shared_ptr<DispatchQueue> mainQueue);

    // The queue the completions run on.
    const std::shared_ptr<DispatchQueue>& mainQueue() const { return mainQueue_; }

    // Without a user nothing is sent and the save fails with `notSignedIn`.
    void saveMonitoredUnits(const std::optional<User>& user, const std::vector<std::int64_t>& ids, bool isMobile,
                            ListSaveCompletion completion) const;
    void saveMonitoredGroups(const std::optional<User>& user,
                             const std::map<std::int64_t, std::vector<std::int64_t>>& unitIdsByGroupId, bool isMobile,
                             ListSaveCompletion completion) const;

    // The property values a save writes, by name (exposed for the edit screens' checks).
    static std::map<std::string, std::string> unitsListProperties(const User& user,
                                                                  const std::vector<std::int64_t>& ids, bool isMobile);
    static std::map<std::string, std::string>
    groupsListProperties(const User& user, const std::map<std::int64_t, std::vector<std::int64_t>>& unitIdsByGroupId,
                         bool isMobile);

private:
    void write(const User& user, std::map<std::string, std::string> properties, ListSaveCompletion completion) const;

    const std::shared_ptr<const ActionFactory> actions_;
    const std::weak_ptr<DataStorage> storage_;
    const std::shared_ptr<DispatchQueue> mainQueue_;
};

// The main-queue hand-over of a save's result.
void dispatchUnitsListSaveResultOnMain(DispatchQueue& main, std::optional<EditListError> error,
                                       ListSaveCompletion completion);
void dispatchGroupsListSaveResultOnMain(DispatchQueue& main, std::optional<EditListError> error,
                                        ListSaveCompletion completion);

} // namespace fleet

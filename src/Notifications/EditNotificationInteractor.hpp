#pragma once

#include "Base/Json.hpp"
#include "Network/NetworkServiceError.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Units/EditList/ItemsManager.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;

// What the rule editor hears of its saves, on the main queue, while it lives.
class EditNotificationInteractorOutput {
public:
    virtual ~EditNotificationInteractorOutput() = default;
    // A create, update or delete succeeded.
    virtual void notificationSaved() = 0;
    // One of them failed, or the rule's data could not be read for an update.
    virtual void notificationRequestFailed(const NetworkServiceError& error) = 0;
};

// The items a rule watches: the stored units and groups among its ids, and the ids found
// nowhere, which the editor keeps (and shows by id) so that a save never drops them.
struct NotificationRuleItems {
    std::vector<EditInfo> units;
    std::vector<EditInfo> groups;
    std::vector<std::int64_t> unknownIds;
    friend bool operator==(const NotificationRuleItems&, const NotificationRuleItems&) = default;
};

// The rule editor's requests, as its presenter calls them on the main queue.
class EditNotificationInteractorInput {
public:
    virtual ~EditNotificationInteractorInput() = default;
    virtual void loadItems(std::vector<std::int64_t> ids, std::function<void(NotificationRuleItems)> completion) = 0;
    virtual void createNotification(std::int64_t resourceId, Json params, const AnalyticsParameters& analyticsParams,
                                    bool registerEvent) = 0;
    virtual void updateNotification(std::int64_t resourceId, std::int64_t notificationId, Json params,
                                    bool registerEvent) = 0;
    virtual void deleteNotification(std::int64_t resourceId, std::int64_t notificationId) = 0;
};

struct EditNotificationDependencies {
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<AnalyticsProvider> analytics;
    std::shared_ptr<DataStorage> storage;
    // Fill the store with every unit (group) from the server.
    std::shared_ptr<ItemsManagerProtocol> unitsManager;
    std::shared_ptr<ItemsManagerProtocol> groupsManager;
    std::shared_ptr<DispatchQueue> mainQueue;
    // Serial: an update's read and write and a look-up's steps run on it.
    std::shared_ptr<DispatchQueue> workQueue;
};

// The rule editor's requests: it creates, updates and deletes one rule of a resource and
// finds the items of a rule's ids. Called on the main queue; results come back on it, and a
// reply that comes after the interactor is gone is dropped.
class EditNotificationInteractor final : public EditNotificationInteractorInput,
                                         public std::enable_shared_from_this<EditNotificationInteractor> {
public:
    // Every dependency is required (std::invalid_argument).
    explicit EditNotificationInteractor(EditNotificationDependencies dependencies);

    void setOutput(std::weak_ptr<EditNotificationInteractorOutput> output);

    // The stored units and groups of `ids` (each in the order of `ids`); ids the store lacks are
    // looked for again after the units, and then the groups, were loaded from the server.
    void loadItems(std::vector<std::int64_t> ids, std::function<void(NotificationRuleItems)> completion) override;
    // `params` as AddNotificationTransferModel gives them; `registerEvent` adds the event
    // action (or takes it away) first.
    void createNotification(std::int64_t resourceId, Json params, const AnalyticsParameters& analyticsParams,
                            bool registerEvent) override;
    // Reads the rule's data, merges `params` (the changed keys) over it and sends the result;
    // nothing is sent when the data cannot be read.
    void updateNotification(std::int64_t resourceId, std::int64_t notificationId, Json params,
                            bool registerEvent) override;
    void deleteNotification(std::int64_t resourceId, std::int64_t notificationId) override;

private:
    void report(const std::optional<NetworkServiceError>& error);
    void sendUpdate(std::int64_t resourceId, std::int64_t notificationId, Json data, Json params, bool registerEvent);
    struct Lookup;
    void lookUp(std::shared_ptr<Lookup> lookup, int step);

    EditNotificationDependencies dependencies_;
    std::weak_ptr<EditNotificationInteractorOutput> output_;
};

} // namespace fleet

#pragma once

#include "Base/ObservationToken.hpp"
#include "Models/Geofence.hpp"
#include "Models/Resource.hpp"
#include "Models/UnitNotification.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;

// What the rules screen hears, on the main queue, while its presenter lives.
class NotificationSettingsInteractorOutput {
public:
    virtual ~NotificationSettingsInteractorOutput() = default;
    // A load's rules of the account, in name order (never empty).
    virtual void didLoadNotifications(std::vector<UnitNotification> notifications) = 0;
    // A load found no rule of the account.
    virtual void didLoadNoNotifications() = 0;
    // The search failed; the rules held stay as they were.
    virtual void didFailRequest(const NetworkServiceError& error) = 0;
    // Whether the user may create, change and switch the account's rules: first when the
    // account resource is known, then at each change of that right.
    virtual void didChangeAccessibility(bool isAccessible) = 0;
    // The switch of the rule at `index` was accepted, or refused (the rule keeps its state).
    virtual void didUpdateNotification(std::size_t index) = 0;
    virtual void didFailToSwitchNotification(std::size_t index, const NetworkServiceError& error) = 0;
};

// What the rules screen's presenter asks of the rules ; implemented by NotificationSettingsInteractor.
class NotificationSettingsInteractorInput {
public:
    virtual ~NotificationSettingsInteractorInput() = default;
    virtual void observeResource() = 0;
    virtual void loadNotifications() = 0;
    virtual void setNotificationEnabled(std::size_t index, bool isEnabled) = 0;
    virtual std::optional<Resource> resource() const = 0;
    virtual const std::vector<UnitNotification>& notifications() const = 0;
};

struct NotificationSettingsDependencies {
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<DispatchQueue> mainQueue;
    // Serial; a load's filtering, the geofence read and the name look-up run on it.
    std::shared_ptr<DispatchQueue> workQueue;
    // The account resource that holds the user's rules (the user's "bact").
    std::int64_t accountId = 0;
    // Whether the account's "notifications" service is on; read on the storage's threads.
    std::function<bool()> isNotificationsServiceEnabled;
};

// The bit of a resource's rights that lets the user create, change and switch its rules.
constexpr std::uint64_t notificationRulesRight = 0x200000;
// A rule's flag bit that says it is switched off.
constexpr std::int64_t notificationDisabledFlag = 0x2;

// Gives each geofence rule a "geofence_names" parameter: the names of the stored geofences its
// "geozone_ids" names ("<resource>_<zone>,…"), joined by ", ", skipping pieces that do not read
// or match; a rule without that text loses the parameter. One keyed map of the geofences.
void resolveGeofenceNames(std::vector<UnitNotification>& rules, const std::vector<Geofence>& geofences);

// The data side of the rules screen: the account's rules, their switches and the user's right
// to change them. Called on the main queue.
class NotificationSettingsInteractor final : public NotificationSettingsInteractorInput,
                                             public std::enable_shared_from_this<NotificationSettingsInteractor> {
public:
    // Every dependency is required (std::invalid_argument).
    explicit NotificationSettingsInteractor(NotificationSettingsDependencies dependencies);

    void setOutput(std::weak_ptr<NotificationSettingsInteractorOutput> output);

    // Follows the account resource's rights in the store; once.
    void observeResource() override;
    // One search of every readable resource's rules; the account's rules, without the app's own
    // ("__app__…"), named geofences added, in name order, go to the output.
    void loadNotifications() override;
    // Switches the rule at `index` of the rules last delivered; nothing for another index.
    void setNotificationEnabled(std::size_t index, bool isEnabled) override;

    // The account resource, once the store has given it.
    std::optional<Resource> resource() const override;
    // The rules last delivered (main queue).
    const std::vector<UnitNotification>& notifications() const override { return notifications_; }
    // Whether the user may change the account's rules; false until the resource is known.
    bool isAccessible() const;

private:
    std::shared_ptr<NotificationSettingsInteractorOutput> listener() const;
    void resourceDidChange(std::optional<Resource> resource, bool initial);
    std::vector<UnitNotification> prepare(std::vector<UnitNotification> found);
    void deliver(std::vector<UnitNotification> rules);

    NotificationSettingsDependencies dependencies_;
    std::weak_ptr<NotificationSettingsInteractorOutput> output_;
    mutable std::mutex mutex_;
    std::optional<Resource> resource_;
    ObservationToken resourceToken_;
    std::vector<UnitNotification> notifications_;
};

} // namespace fleet

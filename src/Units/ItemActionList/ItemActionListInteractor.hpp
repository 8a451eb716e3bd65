#pragma once

#include "Base/UnsetDependencies.hpp"
#include "Models/ItemTypes.hpp"
#include "Models/Resource.hpp"
#include "Models/Unit.hpp"
#include "Models/User.hpp"
#include "Network/ActionFactory.hpp"
#include "Platform/Analytics/AnalyticsProvider.hpp"
#include "Platform/ConfigManager.hpp"
#include "Settings/FeaturesService.hpp"
#include "Settings/NavigationApps.hpp"
#include "Units/ItemActionList/LocatorShare.hpp"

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

// What the item action sheet reads of the app, given by the composition root.
struct ItemActionListDependencies {
    // The queue the sheet runs on; its completions come back there.
    std::shared_ptr<DispatchQueue> mainQueue;
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    const ConfigProvider* config = nullptr;
    std::function<std::optional<Features>()> features;
    std::function<std::vector<TabContentType>()> tabBarItems;
    std::function<std::optional<User>()> sessionUser;
    // The server's base address stored at sign-in.
    std::function<std::optional<std::string>()> storedBaseUrl;
    // Whether the reports screen runs a report now; unset when it was never opened.
    std::function<bool()> isReportRunning;
    std::function<bool()> isOpenStreetMapAvailable;
    std::function<bool()> isYandexAvailable;
    std::shared_ptr<AnalyticsProvider> analytics;
    // The navigation apps for a latitude and longitude; unset offers none.
    std::function<std::vector<NavigationAppLink>(double, double)> navigationApps;

    // What a sheet of the app cannot do without (the report screen's state may stay unset).
    std::vector<std::string> missing() const
    {
        return UnsetDependencies("ItemActionListDependencies")
            .need(mainQueue, "mainQueue")
            .need(actions, "actions")
            .need(storage, "storage")
            .need(config, "config")
            .need(features, "features")
            .need(tabBarItems, "tabBarItems")
            .need(sessionUser, "sessionUser")
            .need(storedBaseUrl, "storedBaseUrl")
            .need(isOpenStreetMapAvailable, "isOpenStreetMapAvailable")
            .need(isYandexAvailable, "isYandexAvailable")
            .need(analytics, "analytics")
            .need(navigationApps, "navigationApps")
            .names();
    }
};

// The unit's commands that the sheet counts: not the app's own ("__app__…"), within the
// user's rights on the unit, and not of the types sent from other screens.
std::size_t usableCommandsCount(const Unit& unit);

// Whether a report template binding covers the item: listed by id; bound to every item of
// its class (no ids); or bound to a stored group (`groupUnitIds`) that holds the item.
bool bindingApplies(const ReportTemplateBinding& binding, std::int64_t itemId, ItemTypes type,
                    const std::map<std::int64_t, std::vector<std::int64_t>>& groupUnitIds);

// Rights on geofences: the account resource (the user's "bact") must be stored and grant
// them; missing rights data grants nothing.
inline constexpr std::uint64_t editGeofencesRight = 0x2000000;
inline constexpr std::uint64_t createNotificationsRight = 0x200000;
bool grants(const std::optional<Resource>& resource, std::uint64_t right);
// The user's "znsvlist" flags of the geofence ("<resource>_<zone>"): 1 or 3 visible in the
// geofences list, 2 or 3 in the groups list; false without a user or an entry.
bool isGeofenceVisible(const std::optional<User>& user, const Geofence& geofence, bool inGroupsList);

// The sheet's reads and requests. Called on the main queue; completions run there.
class ItemActionListInteractor : public std::enable_shared_from_this<ItemActionListInteractor> {
public:
    explicit ItemActionListInteractor(ItemActionListDependencies dependencies);

    const ItemActionListDependencies& dependencies() const { return dependencies_; }

    // The account's "locator" service is on.
    bool isLocatorAvailable() const;
    // The "reporttemplates" service is on and the reports tab is shown.
    bool isReportsFeatureAvailable() const;
    bool isReportRunning() const;
    // The navigation apps that can take the place, in their order.
    std::vector<NavigationAppLink> navigationApps(double latitude, double longitude) const;
    // Reads the bindings and groups on the store's input/output queue; `completion` on main.
    void checkReportAvailability(std::int64_t itemId, ItemTypes type, std::function<void(bool)> completion) const;

    std::optional<User> user() const;
    std::optional<Resource> accountResource() const;
    std::optional<Resource> resource(std::int64_t id) const;

    // Asks for a token for the units and the duration; `completion` on main, not called
    // when the interactor is gone.
    void createLocatorToken(std::vector<std::int64_t> unitIds, double duration,
                            std::function<void(LocatorTokenResult)> completion);
    // The link of a token, none when the base address is no web address.
    std::optional<std::string> locatorLinkFor(const std::string& token) const;

private:
    const ItemActionListDependencies dependencies_;
};

} // namespace fleet

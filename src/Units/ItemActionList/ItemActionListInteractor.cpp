#include "Units/ItemActionList/ItemActionListInteractor.hpp"

#include "Models/CommandTemplateModel.hpp"
#include "Models/ZoneVisibility.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/RlmGroup.hpp"
#include "Storage/RlmReportTemplateBinding.hpp"

#include <algorithm>
#include <array>

namespace fleet {

std::size_t usableCommandsCount(const Unit& unit)
{
    if (!unit.commands)
        return 0;
    return static_cast<std::size_t>(
        std::count_if(unit.commands->begin(), unit.commands->end(),
                      [&](const Command& command) { return isOfferedCommand(command, unit.uacl); }));
}

bool bindingApplies(const ReportTemplateBinding& binding, std::int64_t itemId, ItemTypes type,
                    const std::map<std::int64_t, std::vector<std::int64_t>>& groupUnitIds)
{
    return reportBindingCovers(binding, itemId, type, groupUnitIds);
}

bool grants(const std::optional<Resource>& resource, std::uint64_t right)
{
    return resource && (resource->uacl & right) == right;
}

bool isGeofenceVisible(const std::optional<User>& user, const Geofence& geofence, bool inGroupsList)
{
    if (!user)
        return false;
    const auto entries = user->zoneVisibilityEntries();
    if (!entries)
        return false;
    auto found = entries->find(zoneVisibility::key(geofence.resourceId, geofence.id));
    if (found == entries->end())
        return false;
    return inGroupsList ? zoneVisibility::isShownInGroups(found->second) : zoneVisibility::isShownAlone(found->second);
}

ItemActionListInteractor::ItemActionListInteractor(ItemActionListDependencies dependencies)
    : dependencies_(std::move(dependencies))
{
}

bool ItemActionListInteractor::isLocatorAvailable() const
{
    const auto features = dependencies_.features ? dependencies_.features() : std::nullopt;
    return features && features->isEnabled(FeatureServiceRepresentation::locator);
}

bool ItemActionListInteractor::isReportsFeatureAvailable() const
{
    const auto features = dependencies_.features ? dependencies_.features() : std::nullopt;
    if (!features || !features->isEnabled(FeatureServiceRepresentation::reporttemplates))
        return false;
    const auto tabs = dependencies_.tabBarItems ? dependencies_.tabBarItems() : std::vector<TabContentType>{};
    return std::find(tabs.begin(), tabs.end(), TabContentType::reports) != tabs.end();
}

bool ItemActionListInteractor::isReportRunning() const
{
    return dependencies_.isReportRunning && dependencies_.isReportRunning();
}

std::vector<NavigationAppLink> ItemActionListInteractor::navigationApps(double latitude, double longitude) const
{
    return dependencies_.navigationApps ? dependencies_.navigationApps(latitude, longitude)
                                        : std::vector<NavigationAppLink>();
}

void ItemActionListInteractor::checkReportAvailability(std::int64_t itemId, ItemTypes type,
                                                       std::function<void(bool)> completion) const
{
    auto deliver = [main = dependencies_.mainQueue, completion = std::move(completion)](bool available) {
        main->async([completion, available] { completion(available); });
    };
    if (!dependencies_.storage)
        return deliver(false);
    dependencies_.storage->read<bool>(
        [itemId, type](const Store& store) {
            std::map<std::int64_t, std::vector<std::int64_t>> groupUnitIds;
            for (const auto& object : store.objects(RlmGroup::className)) {
                Group group = RlmGroup::toGroup(object);
                groupUnitIds[group.id] = std::move(group.unitIds);
            }
            for (const auto& object : store.objects(RlmReportTemplateBinding::className))
                if (bindingApplies(RlmReportTemplateBinding::toBinding(object), itemId, type, groupUnitIds))
                    return true;
            return false;
        },
        std::move(deliver));
}

std::optional<User> ItemActionListInteractor::user() const
{
    return dependencies_.sessionUser ? dependencies_.sessionUser() : std::nullopt;
}

std::optional<Resource> ItemActionListInteractor::accountResource() const
{
    const auto signedIn = user();
    return signedIn ? resource(signedIn->bact) : std::nullopt;
}

std::optional<Resource> ItemActionListInteractor::resource(std::int64_t id) const
{
    return dependencies_.storage ? dependencies_.storage->getResourceSync(id) : std::nullopt;
}

void ItemActionListInteractor::createLocatorToken(std::vector<std::int64_t> unitIds, double duration,
                                                  std::function<void(LocatorTokenResult)> completion)
{
    std::weak_ptr<ItemActionListInteractor> weak = weak_from_this();
    makeLocatorTokenAction(*dependencies_.actions, dependencies_.mainQueue, unitIds, duration,
                           [weak, completion = std::move(completion)](LocatorTokenResult result) {
                               if (weak.lock() && completion)
                                   completion(std::move(result));
                           })
        ->execute();
}

std::optional<std::string> ItemActionListInteractor::locatorLinkFor(const std::string& token) const
{
    const auto stored = dependencies_.storedBaseUrl ? dependencies_.storedBaseUrl() : std::nullopt;
    return locatorLink(locatorLinkBase(*dependencies_.config, stored), token);
}

} // namespace fleet

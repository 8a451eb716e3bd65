/*
 * Works out which main tabs the signed-in user sees and which are hidden. A saved list is decoded
 * from raw integers, completed with kinds found in neither saved list, and filtered by the
 * white-label entries and then by the account's features. Without a saved list the white-label
 * entries or the full set of kinds stand in. The two public lists are computed separately but
 * apply opposite tests to unplaced kinds, so a change to one usually needs its mirror in the
 * other. User keys are built at the time of each call, so reads and writes follow whoever is
 * signed in then.
 */
#include "Session/TabLists.hpp"

#include "Platform/UserDefaults.hpp"
#include "Session/AppInfo.hpp"
#include "Settings/FeaturesService.hpp"

#include <algorithm>

namespace fleet {

namespace {

bool contains(const std::vector<TabContentType>& tabs, TabContentType tab)
{
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

// Writes the enum's numbers, which tabs() turns back through fromRawValue. The numeric values are
// therefore a storage format: renumbering a kind would change the meaning of orders already saved.
Json rawValues(const std::vector<TabContentType>& tabs)
{
    Json array = Json::array();
    for (const auto tab : tabs)
        array.push_back(static_cast<int>(tab));
    return array;
}

} // namespace

TabLists::TabLists(UserDefaults& defaults, const AppInfo& appInfo, const ConfigProvider& config,
                   const FeaturesService& features)
    : defaults_(defaults), appInfo_(appInfo), config_(config), features_(features)
{
}

// An empty array gives an empty list, which still counts as stored and differs from none.
// Duplicates and order are kept as found.
std::optional<std::vector<TabContentType>> TabLists::tabs(const std::optional<Json>& stored)
{
    if (!stored || !stored->is_array())
        return std::nullopt;
    std::vector<TabContentType> result;
    for (const auto& element : *stored) {
        // One element of another type discards the whole list, while an integer that is merely
        // unknown is skipped on its own.
        if (!element.is_number_integer())
            return std::nullopt;
        const auto value = element.get<std::int64_t>();
        // The range is checked before narrowing to int. Otherwise 4294967297 could wrap to 1 and
        // pass for a real kind.
        if (value < INT32_MIN || value > INT32_MAX)
            continue;
        if (const auto tab = tabContentType::fromRawValue(static_cast<int>(value)))
            result.push_back(*tab);
    }
    return result;
}

// With a userIdText() of 42 the key is "AppInfo.tabOrderKey_42".
std::optional<std::vector<TabContentType>> TabLists::savedTabBarOrder() const
{
    return tabs(defaults_.object(tabOrderKeyPrefix + appInfo_.userIdText()));
}

std::optional<std::vector<TabContentType>> TabLists::savedHiddenTabBarItems() const
{
    return tabs(defaults_.object(hiddenTabsKeyPrefix + appInfo_.userIdText()));
}

void TabLists::saveTabBarOrder(const std::vector<TabContentType>& tabs)
{
    defaults_.set(tabOrderKeyPrefix + appInfo_.userIdText(), rawValues(tabs));
}

void TabLists::saveHiddenTabBarItems(const std::vector<TabContentType>& tabs)
{
    defaults_.set(hiddenTabsKeyPrefix + appInfo_.userIdText(), rawValues(tabs));
}

// Keeps the order and any duplicates of the input. Tabs that depend on a service drop out while no
// features are known; monitoring, map and settings stay, and customField depends on the
// configuration alone.
std::vector<TabContentType> TabLists::availableTabs(const std::vector<TabContentType>& tabs) const
{
    using F = FeatureServiceRepresentation;
    // One reading of the features for the whole list, so its tabs agree with each other.
    const auto features = features_.features();
    const auto enabled = [&](F feature) { return features && features->isEnabled(feature); };
    std::vector<TabContentType> result;
    for (const auto tab : tabs) {
        bool keep = false;
        switch (tab) {
        case TabContentType::monitoring:
        case TabContentType::map:
        case TabContentType::settings:
            keep = true;
            break;
        case TabContentType::notifications:
            // Both services are needed; either one alone leaves the tab out.
            keep = enabled(F::notifications) && enabled(F::pushNotifications);
            break;
        case TabContentType::video:
            keep = enabled(F::video);
            break;
        case TabContentType::reports:
            keep = enabled(F::reporttemplates);
            break;
        case TabContentType::dashboard:
            // The build offers the dashboard, and the account has its service.
            keep = config_.isShowDashboard() && enabled(F::monitoringDashboard);
            break;
        case TabContentType::geofences:
            keep = enabled(F::geofences);
            break;
        case TabContentType::customField:
            keep = config_.customFieldConfiguration().has_value();
            break;
        }
        if (keep)
            result.push_back(tab);
    }
    return result;
}

// The first entry wins if the configuration lists a kind twice. None means either no list at all
// or no entry for this kind, and callers treat both as no restriction.
std::optional<TabBarItemConfiguration> TabLists::configuration(TabContentType tab) const
{
    const auto entries = config_.tabBarItemsConfiguration();
    if (!entries)
        return std::nullopt;
    const auto it =
        std::find_if(entries->begin(), entries->end(), [&](const auto& entry) { return entry.item == tab; });
    if (it == entries->end())
        return std::nullopt;
    return *it;
}

// An empty list does not count as a configuration here, so unplaced kinds are then handled as in a
// build without one.
bool TabLists::configurationApplies() const
{
    const auto entries = config_.tabBarItemsConfiguration();
    return config_.isWhitelabel() && entries && !entries->empty();
}

// Removes only kinds whose entry says they are unavailable; a kind with no entry stays. Settings
// is exempt, so no configuration can take it away.
void TabLists::dropUnavailable(std::vector<TabContentType>& tabs) const
{
    if (!config_.isWhitelabel())
        return;
    std::erase_if(tabs, [&](TabContentType tab) {
        if (tab == TabContentType::settings)
            return false;
        const auto entry = configuration(tab);
        return entry && !entry->isAvailable;
    });
}

std::vector<TabContentType> TabLists::tabBarItems() const
{
    const auto stored = savedTabBarOrder();
    const auto entries = config_.tabBarItemsConfiguration();
    // No saved order: a white-label list supplies the tabs in its own order, and other builds
    // start from all kinds. A white-label list that is present but empty yields settings alone.
    if (!stored) {
        if (!(config_.isWhitelabel() && entries))
            return availableTabs(tabContentType::allCases());
        std::vector<TabContentType> list;
        for (const auto& entry : *entries)
            if (entry.isAvailable && entry.isVisible && !contains(list, entry.item))
                list.push_back(entry.item);
        if (!contains(list, TabContentType::settings))
            list.push_back(TabContentType::settings);
        return availableTabs(list);
    }
    const auto hidden = savedHiddenTabBarItems().value_or(std::vector<TabContentType>{});
    const bool applies = configurationApplies();
    std::vector<TabContentType> list = *stored;
    // Kinds in neither saved list go to the end, in allCases() order. With a saved order of map,
    // settings and a hidden set of video, reports is appended unless an applicable white-label
    // entry marks it as not visible.
    for (const auto tab : tabContentType::allCases()) {
        if (contains(*stored, tab) || contains(hidden, tab))
            continue;
        const auto entry = configuration(tab);
        if (tab == TabContentType::settings || !applies || !entry || entry->isVisible)
            list.push_back(tab);
    }
    dropUnavailable(list);
    // Still needed after the loop, which skips settings when the saved hidden set contains it.
    if (!contains(list, TabContentType::settings))
        list.push_back(TabContentType::settings);
    return availableTabs(list);
}

std::vector<TabContentType> TabLists::hiddenTabBarItems() const
{
    const auto stored = savedHiddenTabBarItems();
    const auto entries = config_.tabBarItemsConfiguration();
    // No saved hidden set: only a white-label list can hide tabs by default, and only those it
    // also marks as available.
    if (!stored) {
        if (!(config_.isWhitelabel() && entries))
            return {};
        std::vector<TabContentType> list;
        for (const auto& entry : *entries)
            if (!entry.isVisible && entry.isAvailable && !contains(list, entry.item))
                list.push_back(entry.item);
        return availableTabs(list);
    }
    const auto order = savedTabBarOrder().value_or(std::vector<TabContentType>{});
    const bool applies = configurationApplies();
    std::vector<TabContentType> list = *stored;
    for (const auto tab : tabContentType::allCases()) {
        if (contains(*stored, tab) || contains(order, tab))
            continue;
        const auto entry = configuration(tab);
        // The exact opposite of the test in tabBarItems(). When both lists are saved, an unplaced
        // kind therefore lands in one of them before filtering, never in both.
        if (tab != TabContentType::settings && applies && entry && !entry->isVisible)
            list.push_back(tab);
    }
    dropUnavailable(list);
    return availableTabs(list);
}

std::string_view TabLists::titleKey(TabContentType kind)
{
    switch (kind) {
    case TabContentType::monitoring:
        return "UNITS_TAB";
    case TabContentType::map:
        return "MAPS";
    case TabContentType::notifications:
        return "NOTIFICATIONS";
    case TabContentType::video:
        return "VIDEO";
    case TabContentType::reports:
        return "REPORTS";
    case TabContentType::dashboard:
        return "STATUS";
    case TabContentType::geofences:
        return "GEOFENCES";
    case TabContentType::customField:
        return "";
    case TabContentType::settings:
        return "SETTINGS";
    }
    return "";
}

// The custom page's name comes from the configuration and is shown as it is, without passing
// through localize.
std::string TabLists::title(TabContentType kind, const std::function<std::string(std::string_view)>& localize) const
{
    if (kind == TabContentType::customField) {
        const auto custom = config_.customFieldConfiguration();
        return custom ? custom->name : std::string();
    }
    return localize(titleKey(kind));
}

StoredTabBarMigration::StoredTabBarMigration(UserDefaults& defaults, TabLists& lists)
    : defaults_(defaults), lists_(lists)
{
}

// Needs the user to be signed in already, because saveTabBarOrder() builds its key from the
// current user. Integers that name no kind are lost in the move.
void StoredTabBarMigration::migrate()
{
    const auto old = TabLists::tabs(defaults_.object(TabLists::oldTabOrderKey));
    if (!old)
        return;
    // Removing the shared key makes the move happen once: a later call finds nothing and leaves
    // the next user's order alone. A value that cannot be read as a list is not removed.
    defaults_.remove(TabLists::oldTabOrderKey);
    lists_.saveTabBarOrder(*old);
}

} // namespace fleet

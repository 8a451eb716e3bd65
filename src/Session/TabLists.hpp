#pragma once

#include "Platform/ConfigManager.hpp"
#include "Session/TabBarMigration.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

class AppInfo;
class FeaturesService;
class UserDefaults;

// The visible and hidden main tabs of the signed-in user: the user's own saved order and
// hidden set, completed with kinds the user has not placed yet, trimmed by the white-label
// tab list, the build's dashboard switch ("showDashboard") and the account's services. Computed on each call from the
// user defaults, the configuration and the features; nothing is cached.
class TabLists {
public:
    TabLists(UserDefaults& defaults, const AppInfo& appInfo, const ConfigProvider& config,
             const FeaturesService& features);

    // The visible tabs in display order; always holds `settings`.
    std::vector<TabContentType> tabBarItems() const;
    std::vector<TabContentType> hiddenTabBarItems() const;

    // Store the raw values in order under the current user's key; an empty list is kept as
    // an empty stored list.
    void saveTabBarOrder(const std::vector<TabContentType>& tabs);
    void saveHiddenTabBarItems(const std::vector<TabContentType>& tabs);

    // The kinds the account's services and the configuration allow, in the given order.
    std::vector<TabContentType> availableTabs(const std::vector<TabContentType>& tabs) const;

    // The stored lists; none when nothing is stored or the value is not an array of
    // integers. Integers that name no kind are dropped.
    std::optional<std::vector<TabContentType>> savedTabBarOrder() const;
    std::optional<std::vector<TabContentType>> savedHiddenTabBarItems() const;

    // The localised title of a kind; the configured page's own name for `customField`.
    std::string title(TabContentType kind, const std::function<std::string(std::string_view)>& localize) const;
    // The localisation key of a kind's title; empty for `customField`.
    static std::string_view titleKey(TabContentType kind);

    static std::optional<std::vector<TabContentType>> tabs(const std::optional<Json>& stored);

    static constexpr const char* tabOrderKeyPrefix = "AppInfo.tabOrderKey_";
    static constexpr const char* hiddenTabsKeyPrefix = "HIDDEN_TABBAR_ITEMS_";
    static constexpr const char* oldTabOrderKey = "AppInfo.tabOrderKey";

private:
    std::optional<TabBarItemConfiguration> configuration(TabContentType tab) const;
    bool configurationApplies() const;
    void dropUnavailable(std::vector<TabContentType>& tabs) const;

    UserDefaults& defaults_;
    const AppInfo& appInfo_;
    const ConfigProvider& config_;
    const FeaturesService& features_;
};

// Moves the tab order of builds that kept one order for everybody to the user who signs
// in first after the update. The hidden set was never shared and is not moved.
class StoredTabBarMigration : public TabBarMigration {
public:
    StoredTabBarMigration(UserDefaults& defaults, TabLists& lists);
    void migrate() override;

private:
    UserDefaults& defaults_;
    TabLists& lists_;
};

} // namespace fleet

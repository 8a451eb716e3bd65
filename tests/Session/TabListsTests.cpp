#include "Session/TabLists.hpp"

#include "Platform/UserDefaults.hpp"
#include "Session/AppInfo.hpp"
#include "Session/Session.hpp"
#include "SessionTestSupport.hpp"
#include "Settings/FeaturesService.hpp"

#include <gtest/gtest.h>

using namespace fleet;
using namespace fleet::test;

namespace {

using T = TabContentType;
using Tabs = std::vector<TabContentType>;
using F = FeatureServiceRepresentation;

Features allServices(bool mobileApps = true)
{
    Features features;
    for (const auto feature : {F::notifications, F::video, F::reporttemplates, F::monitoringDashboard, F::geofences})
        features.services.push_back({feature, true});
    features.services.push_back({F::pushNotifications, mobileApps});
    return features;
}

const Json customPage = {"Portal", "https://portal.example.com", "x"};

// map (available, visible), monitoring (available, hidden), video (not available).
const Json whitelabelTabs = Json::array({{{"map", {{"available", true}, {"hidden", false}}}},
                                         {{"monitoring", {{"available", true}, {"hidden", true}}}},
                                         {{"video", {{"available", false}, {"hidden", false}}}}});

class TabListsTest : public ::testing::Test {
protected:
    TabListsTest() : defaults(folder.path / "defaults.json")
    {
        EXPECT_TRUE(session.fill({{"eid", "e1"}, {"classes", Json::object()}, {"user", {{"id", 42}, {"nm", "anna"}}}}));
        features.setFeatures(allServices());
        configure(Json::object());
    }

    // A build that offers the dashboard, as the shipped one does, unless the case says.
    void configure(Json config)
    {
        if (!config.contains("showDashboard"))
            config["showDashboard"] = true;
        this->config = makeConfig(folder, config);
        lists = std::make_unique<TabLists>(defaults, appInfo, *this->config, features);
    }

    SessionFolder folder;
    UserDefaults defaults;
    Session session;
    AppInfo appInfo{defaults, session, "HH"};
    FeaturesService features;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<TabLists> lists;
};

} // namespace

TEST_F(TabListsTest, ListsFollowTheStoredValuesTheServicesAndTheConfiguration)
{
    struct Case {
        const char* name;
        Json config;
        std::optional<Features> features;
        std::optional<Json> order;  // under the user's key
        std::optional<Json> hidden; // under the user's key
        Tabs visible;
        Tabs hiddenTabs;
    };
    const Json page = {{"tab_bar", {{"custom_field", customPage}}}};
    const Json whitelabel = {{"is_whitelabel", true}, {"tab_bar", {{"tabs", whitelabelTabs}}}};
    const Case cases[] = {
        {"hosted, fresh, all services",
         page,
         allServices(),
         {},
         {},
         {T::monitoring, T::map, T::notifications, T::video, T::reports, T::dashboard, T::geofences, T::customField,
          T::settings},
         {}},
        {"no configured page",
         Json::object(),
         allServices(),
         {},
         {},
         {T::monitoring, T::map, T::notifications, T::video, T::reports, T::dashboard, T::geofences, T::settings},
         {}},
        {"mobile apps off hides notifications",
         Json::object(),
         allServices(false),
         {},
         {},
         {T::monitoring, T::map, T::video, T::reports, T::dashboard, T::geofences, T::settings},
         {}},
        {"features not read yet", page, std::nullopt, {}, {}, {T::monitoring, T::map, T::customField, T::settings}, {}},
        {"stored order gets the new tabs after it",
         Json::object(),
         allServices(),
         Json::array({1, 0, 6}),
         {},
         {T::map, T::monitoring, T::settings, T::notifications, T::video, T::reports, T::dashboard, T::geofences},
         {}},
        {"unknown raw values dropped",
         Json::object(),
         allServices(),
         Json::array({42, 1, -3}),
         Json::array({2, 99}),
         {T::map, T::monitoring, T::video, T::reports, T::dashboard, T::geofences, T::settings},
         {T::notifications}},
        {"texts count as nothing stored",
         Json::object(),
         allServices(),
         Json::array({"1", "0"}),
         Json("2"),
         {T::monitoring, T::map, T::notifications, T::video, T::reports, T::dashboard, T::geofences, T::settings},
         {}},
        {"one text spoils the whole array",
         Json::object(),
         allServices(),
         Json::array({1, "0"}),
         {},
         {T::monitoring, T::map, T::notifications, T::video, T::reports, T::dashboard, T::geofences, T::settings},
         {}},
        {"hidden tabs stay out of the visible list",
         Json::object(),
         allServices(),
         Json::array({0, 6}),
         Json::array({3, 1}),
         {T::monitoring, T::settings, T::notifications, T::reports, T::dashboard, T::geofences},
         {T::video, T::map}},
        {"settings is always visible",
         Json::object(),
         allServices(),
         Json::array({0}),
         Json::array({6}),
         {T::monitoring, T::map, T::notifications, T::video, T::reports, T::dashboard, T::geofences, T::settings},
         {T::settings}},
        {"hidden tab without its service is dropped",
         Json::object(),
         Features{},
         Json::array({0}),
         Json::array({3}),
         {T::monitoring, T::map, T::settings},
         {}},
        {"white-label, nothing stored", whitelabel, allServices(), {}, {}, {T::map, T::settings}, {T::monitoring}},
        {"white-label, stored order wins over hidden",
         whitelabel,
         allServices(),
         Json::array({0, 1}),
         {},
         {T::monitoring, T::map, T::notifications, T::reports, T::dashboard, T::geofences, T::settings},
         {T::monitoring}},
        {"unavailable tab leaves a stored order, configured hidden tab joins an empty set",
         whitelabel,
         allServices(),
         Json::array({3, 1, 6}),
         Json::array({}),
         {T::map, T::settings, T::notifications, T::reports, T::dashboard, T::geofences},
         {T::monitoring}},
        {"unavailable tab leaves a stored hidden set",
         whitelabel,
         allServices(),
         Json::array({1}),
         Json::array({3}),
         {T::map, T::notifications, T::reports, T::dashboard, T::geofences, T::settings},
         {T::monitoring}},
        {"empty stored hidden set still takes configured hidden tabs",
         whitelabel,
         allServices(),
         {},
         Json::array({}),
         {T::map, T::settings},
         {T::monitoring}},
        {"settings configured once",
         {{"is_whitelabel", true},
          {"tab_bar",
           {{"tabs", Json::array({{{"settings", {{"available", true}, {"hidden", false}}}},
                                  {{"map", {{"available", true}, {"hidden", false}}}}})}}}},
         allServices(),
         {},
         {},
         {T::settings, T::map},
         {}},
        {"empty configured list gives settings",
         {{"is_whitelabel", true}, {"tab_bar", {{"tabs", Json::array()}}}},
         allServices(),
         {},
         {},
         {T::settings},
         {}},
        {"configuration ignored on a hosted build",
         {{"tab_bar", {{"tabs", whitelabelTabs}}}},
         allServices(),
         Json::array({1}),
         {},
         {T::map, T::monitoring, T::notifications, T::video, T::reports, T::dashboard, T::geofences, T::settings},
         {}},
        {"a build without the dashboard, all services",
         {{"showDashboard", false}},
         allServices(),
         {},
         {},
         {T::monitoring, T::map, T::notifications, T::video, T::reports, T::geofences, T::settings},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.config);
        features.setFeatures(c.features);
        defaults.remove("AppInfo.tabOrderKey_42");
        defaults.remove("HIDDEN_TABBAR_ITEMS_42");
        if (c.order)
            defaults.set("AppInfo.tabOrderKey_42", *c.order);
        if (c.hidden)
            defaults.set("HIDDEN_TABBAR_ITEMS_42", *c.hidden);
        EXPECT_EQ(lists->tabBarItems(), c.visible);
        EXPECT_EQ(lists->hiddenTabBarItems(), c.hiddenTabs);
    }
}

TEST_F(TabListsTest, SavedListsAreRawValuesUnderTheCurrentUsersKey)
{
    lists->saveTabBarOrder({T::settings, T::geofences, T::map});
    lists->saveHiddenTabBarItems({});
    EXPECT_EQ(defaults.object("AppInfo.tabOrderKey_42"), Json::array({6, 7, 1}));
    EXPECT_EQ(defaults.object("HIDDEN_TABBAR_ITEMS_42"), Json::array());
    EXPECT_EQ(lists->savedHiddenTabBarItems(), Tabs{});
    EXPECT_EQ(lists->tabBarItems(), (Tabs{T::settings, T::geofences, T::map, T::monitoring, T::notifications, T::video,
                                          T::reports, T::dashboard}));

    // Another user sees the defaults; signing out reads the "0" keys.
    ASSERT_TRUE(session.fill({{"eid", "e2"}, {"classes", Json::object()}, {"user", {{"id", 7}, {"nm", "bo"}}}}));
    EXPECT_EQ(lists->savedTabBarOrder(), std::nullopt);
    session.clear();
    lists->saveTabBarOrder({T::map});
    EXPECT_EQ(defaults.object("AppInfo.tabOrderKey_0"), Json::array({1}));
}

TEST_F(TabListsTest, MigrationMovesTheOldOrderToTheSignedInUserOnce)
{
    StoredTabBarMigration migration(defaults, *lists);
    defaults.set("AppInfo.tabOrderKey_42", Json::array({0}));
    defaults.set("AppInfo.tabOrderKey", Json::array({4, 0, 42}));
    migration.migrate();
    EXPECT_EQ(defaults.object("AppInfo.tabOrderKey"), std::nullopt);
    EXPECT_EQ(defaults.object("AppInfo.tabOrderKey_42"), Json::array({4, 0}));

    lists->saveTabBarOrder({T::map});
    migration.migrate(); // nothing left to move
    EXPECT_EQ(defaults.object("AppInfo.tabOrderKey_42"), Json::array({1}));

    defaults.set("AppInfo.tabOrderKey", Json::array({"4"}));
    migration.migrate(); // not an array of integers: left where it is
    EXPECT_EQ(defaults.object("AppInfo.tabOrderKey"), Json::array({"4"}));
    EXPECT_EQ(defaults.object("AppInfo.tabOrderKey_42"), Json::array({1}));
}

TEST_F(TabListsTest, TitlesAreLocalisedExceptTheConfiguredPage)
{
    const auto localize = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    const std::pair<T, const char*> cases[] = {
        {T::monitoring, "<UNITS_TAB>"}, {T::map, "<MAPS>"},          {T::notifications, "<NOTIFICATIONS>"},
        {T::video, "<VIDEO>"},          {T::reports, "<REPORTS>"},   {T::dashboard, "<STATUS>"},
        {T::geofences, "<GEOFENCES>"},  {T::settings, "<SETTINGS>"}, {T::customField, ""},
    };
    for (const auto& [kind, title] : cases)
        EXPECT_EQ(lists->title(kind, localize), title) << static_cast<int>(kind);
    configure({{"tab_bar", {{"custom_field", customPage}}}});
    EXPECT_EQ(lists->title(T::customField, localize), "Portal");
}

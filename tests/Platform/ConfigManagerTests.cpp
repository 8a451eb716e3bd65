/*
 * Checks how the configuration file is turned into settings, and what stays at its default when
 * the file or a single value cannot be used. Most tests pass JSON text to a helper that writes it
 * to a temporary file, builds a ConfigManager from it and deletes the file again. One shared check
 * holds the full set of defaults and serves damaged files as well as the shipped one. Colours, tab
 * names and raw values are also tested directly through static functions.
 */
#include "BuildPaths.hpp"
#include "Platform/ConfigManager.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

using namespace fleet;

namespace {

// The process id separates parallel runs and the counter separates calls within one run. The
// stream is a temporary that closes at the end of its statement, so the text is complete on disk
// before the path is returned.
std::filesystem::path writeConfig(const std::string& text)
{
    static int counter = 0;
    const auto file = std::filesystem::temp_directory_path() /
                      ("fleet-config-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".json");
    std::ofstream(file) << text;
    return file;
}

// The guard deletes the file when the function returns, after the ConfigManager has been built.
// The tests therefore query a manager whose file is already gone, which works only if everything
// is read during construction.
ConfigManager read(const std::string& text)
{
    struct Removed {
        std::filesystem::path file;
        ~Removed() { std::filesystem::remove(file); }
    } written{writeConfig(text)};
    return ConfigManager(written.file);
}

// The dashboard flag is a parameter because it is the one setting here in which the shipped file
// differs from the built-in defaults.
void expectDefaults(const ConfigManager& config, bool offersDashboard = false)
{
    EXPECT_EQ(config.sdkUrl(), ConfigManager::defaultSdkUrl());
    EXPECT_EQ(config.loginUrl(), ConfigManager::defaultLoginUrl());
    EXPECT_EQ(config.analyticsKey(), ConfigManager::defaultAnalyticsKey());
    EXPECT_TRUE(config.isUseOpenStreetMaps());
    EXPECT_FALSE(config.isLocal() || config.isWhitelabel() || config.isShowServerField() || config.isUseGoogleMaps() ||
                 config.isGreySkin() || config.isGoogleMapsKeyExist());
    EXPECT_EQ(config.isShowDashboard(), offersDashboard);
    EXPECT_EQ(config.baseColorCode(), 0xFF4087FEu);
    EXPECT_EQ(config.activeColorCode(), 0xFFFFFFFFu);
    EXPECT_EQ(config.googleMapsKey().size(), 36u);
    EXPECT_FALSE(config.customFieldConfiguration());
    EXPECT_FALSE(config.tabBarItemsConfiguration());
}

} // namespace

TEST(ConfigManagerTest, MissingOrDamagedFilesKeepEveryDefault)
{
    expectDefaults(ConfigManager("/nonexistent/config.json"));
    // The array and the quoted text are valid JSON but not objects, so they count as damaged just
    // like the text that does not parse.
    for (const char* text : {"", "not json", "[1,2]", "\"text\"", "{\"sdk_url\": "}) {
        SCOPED_TRACE(text);
        const auto config = read(text);
        expectDefaults(config);
        EXPECT_FALSE(config.configDict());
    }
}

TEST(ConfigManagerTest, TheShippedFileHoldsTheDefaults)
{
    ConfigManager config(fleet::build::sourceFolder() / "Config" / "config.json");
    ASSERT_TRUE(config.configDict());
    // The shipped build offers the dashboard tab.
    expectDefaults(config, true);
}

TEST(ConfigManagerTest, TakesValuesOfTheirTypeAndLength)
{
    // A value of the wrong type is passed over, not converted: the number 7 leaves the help
    // address empty, 1 does not switch on the grey skin, and the text "true" does not show the
    // server field. The login address "x" is a text but too short, so the default stays.
    const auto config = read(R"({"sdk_url":"https://own.example.com","login_url":"x","feedback_email":"a@b.c",
        "help_url":7,"google_maps_key":"AIzaKey","use_google_maps":true,"is_disabled_osm":true,"use_grey_skin":1,
        "showDashboard":true,"show_server_field":"true","active_color":"x"})");
    EXPECT_EQ(config.sdkUrl(), "https://own.example.com");
    EXPECT_EQ(config.loginUrl(), ConfigManager::defaultLoginUrl());
    EXPECT_EQ(config.feedbackEmail(), "a@b.c");
    EXPECT_EQ(config.helpUrl(), "");
    EXPECT_TRUE(config.isGoogleMapsKeyExist());
    EXPECT_EQ(config.googleMapsKey(), "AIzaKey");
    EXPECT_TRUE(config.isUseGoogleMaps());
    // The key is phrased as a negative: is_disabled_osm true makes this getter false.
    EXPECT_FALSE(config.isUseOpenStreetMaps());
    EXPECT_FALSE(config.isGreySkin());
    EXPECT_TRUE(config.isShowDashboard());
    EXPECT_FALSE(config.isShowServerField());
    // An unreadable colour text does not bring back the white default; it gives the colour
    // reader's own fallback, 0xFF0000FF.
    EXPECT_EQ(config.activeColorCode(), 0xFF0000FFu);
}

TEST(ConfigManagerTest, TheVideoServiceAddressesLoseTrailingSlashes)
{
    // The routes add their own "/v1/…": a configured "https://video.example.com/" must not
    // make "//v1".
    const auto config =
        read(R"({"video_service_url":"https://video.example.com//","video_platform_url":"https://api.example.com"})");
    EXPECT_EQ(config.videoServiceUrl(), "https://video.example.com");
    EXPECT_EQ(config.videoPlatformUrl(), "https://api.example.com");
    EXPECT_EQ(read(R"({"video_service_url":5})").videoServiceUrl(), "");
}

TEST(ConfigManagerTest, ChoosesTheAnalyticsKeyOnPremiseFirst)
{
    // Both flags are set here, so this line fixes the order: is_local wins over is_whitelabel.
    EXPECT_EQ(read(R"({"is_local":true,"is_whitelabel":true})").analyticsKey(), ConfigManager::localAnalyticsKey());
    EXPECT_EQ(read(R"({"is_whitelabel":true})").analyticsKey(), ConfigManager::whitelabelAnalyticsKey());
    EXPECT_EQ(read(R"({"is_local":false})").analyticsKey(), ConfigManager::defaultAnalyticsKey());
}

TEST(ConfigManagerTest, ReadsColourTexts)
{
    struct Case {
        const char* text;
        std::uint32_t code;
    };
    // A hash text is scanned up to the first character that is no hex digit, so "#12zz" gives
    // 0x12, while "#zz" has no leading digit and falls back to 0xFF0000FF. A text with commas
    // needs exactly the three parts: "1,2" falls back, as does 300, which is above 255. Parts that
    // are not numbers count as 0, so "a,b,c" is opaque black.
    const std::vector<Case> cases = {
        {"#abc", 0xFFAABBCC},       {"#80FF0000", 0x80FF0000},
        {"#1A73E8", 0xFF1A73E8},    {"#", 0xFF0000FF},
        {"#zz", 0xFF0000FF},        {"#12zz", 0x12},
        {"#123456789", 0xFF0000FF}, {"rgb(255,0,0)", 0xFFFF0000},
        {"26,115,232", 0xFF1A73E8}, {"(26,115,232)", 0xFF1A73E8},
        {"1,2", 0xFF0000FF},        {"a,b,c", 0xFF000000},
        {"300,0,0", 0xFF0000FF},    {"x", 0xFF0000FF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfigManager::colorCode(c.text), c.code) << c.text;
    EXPECT_EQ(read(R"({"base_color":"#abc","stop_icon_color":"#"})").baseColorCode(), 0xFFAABBCCu);
}

TEST(ConfigManagerTest, ReadsTheTabBar)
{
    // The unknown tab name and the video entry without "hidden" are skipped, while the tabs beside
    // them are kept in file order. The third custom field element is a text instead of an object,
    // so the link is not external.
    const auto config = read(R"({"tab_bar":{"custom_field":["Portal","https://portal.example.com","x"],
        "tabs":[{"map":{"available":true,"hidden":false}},{"unknown":{"available":true,"hidden":false}},
                {"settings":{"available":false,"hidden":true}},{"video":{"available":true}}]}})");
    EXPECT_EQ(config.customFieldConfiguration(),
              (CustomFieldConfiguration{"Portal", "https://portal.example.com", false}));
    // The last member is the opposite of "hidden" in the file: false becomes true for map, true
    // becomes false for settings.
    const std::vector<TabBarItemConfiguration> tabs = {{TabContentType::map, true, true},
                                                       {TabContentType::settings, false, false}};
    EXPECT_EQ(config.tabBarItemsConfiguration(), tabs);

    const auto external = read(R"({"tab_bar":{"custom_field":["P","u",{"is_external_link":true}]}})");
    EXPECT_TRUE(external.customFieldConfiguration()->isExternalLink);
    EXPECT_FALSE(read(R"({"tab_bar":{"custom_field":["P"]}})").customFieldConfiguration());
    EXPECT_FALSE(read(R"({"tab_bar":{"custom_field":["P",5]}})").customFieldConfiguration());
    // When the list has entries but none is usable, there is no tab configuration at all. An empty
    // list, two lines below, is different: it gives a configuration with no tabs.
    EXPECT_FALSE(read(R"({"tab_bar":{"tabs":[{"map":{"available":true,"hidden":"no"}}]}})").tabBarItemsConfiguration());
    EXPECT_FALSE(read(R"({"tab_bar":{"tabs":[5]}})").tabBarItemsConfiguration());
    EXPECT_EQ(read(R"({"tab_bar":{"tabs":[]}})").tabBarItemsConfiguration(), std::vector<TabBarItemConfiguration>{});
}

TEST(TabContentTypeTest, NamesAndRawValues)
{
    // The name in the file is "custom", not the enumerator's own spelling.
    EXPECT_EQ(tabContentType::fromConfigName("custom"), TabContentType::customField);
    EXPECT_EQ(tabContentType::fromConfigName("customField"), std::nullopt);
    EXPECT_EQ(tabContentType::fromRawValue(6), TabContentType::settings);
    EXPECT_EQ(tabContentType::fromRawValue(8), TabContentType::customField);
    EXPECT_EQ(tabContentType::fromRawValue(9), std::nullopt);
    EXPECT_EQ(tabContentType::allCases().size(), 9u);
    // The order of the cases is not the order of raw values: settings has raw value 6 but comes
    // last, after customField with 8.
    EXPECT_EQ(tabContentType::allCases().back(), TabContentType::settings);
}

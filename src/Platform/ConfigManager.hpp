#pragma once

#include "Base/Json.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// The kinds of main tab. Raw values are what the user defaults store; the declaration order
// (with `settings` last) is the order of `allCases`.
enum class TabContentType : int {
    monitoring = 0,
    map = 1,
    notifications = 2,
    video = 3,
    reports = 4,
    dashboard = 5,
    geofences = 7,
    customField = 8,
    settings = 6,
};

namespace tabContentType {
std::optional<TabContentType> fromRawValue(int rawValue);
// The names the configuration file uses ("custom" for the configured page).
std::optional<TabContentType> fromConfigName(std::string_view name);
const std::vector<TabContentType>& allCases();
} // namespace tabContentType

struct TabBarItemConfiguration {
    TabContentType item;
    bool isAvailable = false;
    bool isVisible = false;

    bool operator==(const TabBarItemConfiguration&) const = default;
};

// The configured web page offered as a tab.
struct CustomFieldConfiguration {
    std::string name;
    std::string value;
    bool isExternalLink = false;

    bool operator==(const CustomFieldConfiguration&) const = default;
};

// What a module that receives the configuration by injection reads of it.
class ConfigProvider {
public:
    virtual ~ConfigProvider() = default;

    virtual std::string loginUrl() const = 0;
    virtual std::string sdkUrl() const = 0;
    virtual std::string feedbackEmail() const = 0;
    virtual std::string helpUrl() const = 0;
    virtual bool isGoogleMapsKeyExist() const = 0;
    virtual std::string googleMapsKey() const = 0;
    virtual std::string analyticsKey() const = 0;
    virtual std::uint32_t baseColorCode() const = 0;
    virtual std::uint32_t activeColorCode() const = 0;
    virtual std::uint32_t stopIconColorCode() const = 0;
    virtual std::uint32_t moveIconColorCode() const = 0;
    virtual bool isUseGoogleMaps() const = 0;
    virtual bool isUseOpenStreetMaps() const = 0;
    virtual bool isGreySkin() const = 0;
    virtual bool isShowDashboard() const = 0;
    virtual bool isWhitelabel() const = 0;
    virtual bool isLocal() const = 0;
    virtual bool isShowServerField() const = 0;
    virtual std::optional<CustomFieldConfiguration> customFieldConfiguration() const = 0;
    virtual std::optional<std::vector<TabBarItemConfiguration>> tabBarItemsConfiguration() const = 0;
};

// The build's white-label configuration, read once from Config/config.json. Every key is
// optional; a missing key, a value of another type or a text that is too short leaves the
// build's default. Only `sdkUrl` changes afterwards: each sign-in sets the server it used.
class ConfigManager final : public ConfigProvider {
public:
    // Reads the file; a missing, unreadable or malformed file leaves every default.
    explicit ConfigManager(const std::filesystem::path& file);

    // The folder that holds the app's resources ("Config/…" lies in it): the environment
    // variable FLEET_RESOURCES_DIR when set, else the source tree the app was built from.
    static std::filesystem::path resourceFolder();

    static constexpr const char* notificationSoundLocalSupportVersion = "1.128";

    const std::optional<Json>& configDict() const { return configDict_; }

    std::string loginUrl() const override { return loginUrl_; }
    std::string sdkUrl() const override;
    void setSdkUrl(std::string url);
    std::string feedbackEmail() const override { return feedbackEmail_; }
    std::string helpUrl() const override { return helpUrl_; }
    // The video service ("video_service_url": scheme and host, no trailing slash) and the
    // platform address it is told to serve ("video_platform_url"); both fixed for a build and
    // independent of the server signed in to. Empty when the build has no video service.
    std::string videoServiceUrl() const { return videoServiceUrl_; }
    std::string videoPlatformUrl() const { return videoPlatformUrl_; }
    bool isGoogleMapsKeyExist() const override { return isGoogleMapsKeyExist_; }
    std::string googleMapsKey() const override { return googleMapsKey_; }
    std::string analyticsKey() const override { return analyticsKey_; }
    std::uint32_t baseColorCode() const override { return baseColorCode_; }
    std::uint32_t activeColorCode() const override { return activeColorCode_; }
    std::uint32_t stopIconColorCode() const override { return stopIconColorCode_; }
    std::uint32_t moveIconColorCode() const override { return moveIconColorCode_; }
    bool isUseGoogleMaps() const override { return isUseGoogleMaps_; }
    bool isUseOpenStreetMaps() const override { return isUseOpenStreetMaps_; }
    bool isGreySkin() const override { return isGreySkin_; }
    bool isShowDashboard() const override { return isShowDashboard_; }
    bool isWhitelabel() const override { return isWhitelabel_; }
    bool isLocal() const override { return isLocal_; }
    bool isShowServerField() const override { return isShowServerField_; }
    std::optional<CustomFieldConfiguration> customFieldConfiguration() const override
    {
        return customFieldConfiguration_;
    }
    std::optional<std::vector<TabBarItemConfiguration>> tabBarItemsConfiguration() const override
    {
        return tabBarItemsConfiguration_;
    }

    // The 0xAARRGGBB code of a colour text: "#RGB", "#RRGGBB", "#AARRGGBB", or a triple such
    // as "rgb(26,115,232)"; 0xFF0000FF (opaque blue) for a text that gives no colour.
    static std::uint32_t colorCode(std::string_view text);

    // The build's settings, used where the file gives nothing.
    static std::string defaultLoginUrl();
    static std::string defaultSdkUrl();
    static std::string defaultAnalyticsKey();
    static std::string whitelabelAnalyticsKey();
    static std::string localAnalyticsKey();

private:
    void parse(const Json& config);
    void parseTabBar(const Json& tabBar);

    std::optional<Json> configDict_;
    std::string loginUrl_;
    mutable std::mutex sdkUrlMutex_;
    std::string sdkUrl_;
    std::string feedbackEmail_;
    std::string helpUrl_;
    std::string videoServiceUrl_;
    std::string videoPlatformUrl_;
    bool isGoogleMapsKeyExist_ = false;
    std::string googleMapsKey_;
    std::string analyticsKey_;
    std::uint32_t baseColorCode_ = 0xFF4087FE;
    std::uint32_t activeColorCode_ = 0xFFFFFFFF;
    std::uint32_t stopIconColorCode_ = 0xFF4087FE;
    std::uint32_t moveIconColorCode_ = 0xFF4087FE;
    bool isUseGoogleMaps_ = false;
    bool isUseOpenStreetMaps_ = true;
    bool isGreySkin_ = false;
    bool isShowDashboard_ = false;
    bool isWhitelabel_ = false;
    bool isLocal_ = false;
    bool isShowServerField_ = false;
    std::optional<CustomFieldConfiguration> customFieldConfiguration_;
    std::optional<std::vector<TabBarItemConfiguration>> tabBarItemsConfiguration_;
};

} // namespace fleet

/*
 * Loads a JSON configuration file over built-in defaults, and maps tab names and raw numbers to
 * tab types. The constructor sets the defaults, reads the file and hands the object to parse(),
 * which overwrites a field only when its member has the right type and length. A file that cannot
 * be read, or is not a JSON object, leaves the defaults in place. The SDK address can be replaced
 * later through its setter, so its accessors share a mutex.
 */
#include "ConfigManager.hpp"

#include "Platform/Colors.hpp"
#include "Platform/Uuid.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fleet {

namespace tabContentType {

namespace {
struct Entry {
    TabContentType type;
    std::string_view configName;
};
// The one table behind the lookups below: a type left out here is unknown to fromRawValue(),
// fromConfigName() and allCases() alike, and allCases() returns this order.
constexpr Entry entries[] = {
    {TabContentType::monitoring, "monitoring"},
    {TabContentType::map, "map"},
    {TabContentType::notifications, "notifications"},
    {TabContentType::video, "video"},
    {TabContentType::reports, "reports"},
    {TabContentType::dashboard, "dashboard"},
    {TabContentType::geofences, "geofences"},
    {TabContentType::customField, "custom"},
    {TabContentType::settings, "settings"},
};
} // namespace

std::optional<TabContentType> fromRawValue(int rawValue)
{
    // Searching the table instead of casting keeps out numbers that belong to no listed type.
    for (const auto& entry : entries)
        if (static_cast<int>(entry.type) == rawValue)
            return entry.type;
    return std::nullopt;
}

std::optional<TabContentType> fromConfigName(std::string_view name)
{
    for (const auto& entry : entries)
        if (entry.configName == name)
            return entry.type;
    return std::nullopt;
}

const std::vector<TabContentType>& allCases()
{
    static const std::vector<TabContentType> cases = [] {
        std::vector<TabContentType> all;
        for (const auto& entry : entries)
            all.push_back(entry.type);
        return all;
    }();
    return cases;
}

} // namespace tabContentType

namespace {

// Opaque blue as 0xAARRGGBB, the result for a colour text that is present but cannot be read.
constexpr std::uint32_t fallbackColor = 0xFF0000FF;

// Counts UTF-8 code points by passing over continuation bytes, those of the form 10xxxxxx: "é" is
// the two bytes C3 A9 and counts as one.
std::size_t characterCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The member as a text of at least `minimum` characters, else nothing.
std::optional<std::string> textOf(const Json& config, std::string_view key, std::size_t minimum)
{
    auto value = json::read(config, key, json::text);
    if (value && characterCount(*value) >= minimum)
        return value;
    return std::nullopt;
}

// Only a JSON true or false counts; 1 or "true" gives nothing, so the caller keeps what it had.
std::optional<bool> booleanOf(const Json& config, std::string_view key)
{
    const Json* value = json::member(config, key);
    if (value && value->is_boolean())
        return value->get<bool>();
    return std::nullopt;
}

std::optional<double> decimalNumber(std::string_view text)
{
    double value = 0;
    // The whole text must be used up: "12px" stops at "p", and "1e2" stops at "e" because the
    // fixed format takes no exponent, so both give nothing.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads a decimal triple into an opaque code: "rgb(255,128,0)" is trimmed to "255,128,0" and gives
// 0xFFFF8000.
std::uint32_t tripleColorCode(std::string_view text)
{
    constexpr std::string_view trimmed = "() RrGgBb";
    const auto first = text.find_first_not_of(trimmed);
    // Nothing is left of an empty text or of "rgb()".
    if (first == std::string_view::npos)
        return fallbackColor;
    text = text.substr(first, text.find_last_not_of(trimmed) - first + 1);
    std::vector<std::string_view> parts;
    // Empty parts are kept, so "1,,3" has three parts with 0 in the middle, while "1,2" has two
    // and is refused.
    for (std::size_t start = 0;;) {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 3)
        return fallbackColor;
    std::uint32_t code = 0xFF000000;
    for (std::size_t i = 0; i < 3; ++i) {
        // A part that is not a number counts as 0; one outside a byte gives no colour.
        const double component = decimalNumber(parts[i]).value_or(0);
        if (component < 0 || component > 255)
            return fallbackColor;
        // The fraction is cut off, so 127.9 adds 127. Each part stays within its own byte, red in
        // the highest of the three, so the sums never carry.
        code += static_cast<std::uint32_t>(component) << (8 * (2 - i));
    }
    return code;
}

} // namespace

std::string ConfigManager::defaultLoginUrl()
{
    return FLEET_DEFAULT_LOGIN_URL;
}
std::string ConfigManager::defaultSdkUrl()
{
    return FLEET_DEFAULT_SDK_URL;
}
std::string ConfigManager::defaultAnalyticsKey()
{
    return FLEET_ANALYTICS_KEY;
}
std::string ConfigManager::whitelabelAnalyticsKey()
{
    return FLEET_WHITELABEL_ANALYTICS_KEY;
}
std::string ConfigManager::localAnalyticsKey()
{
    return FLEET_LOCAL_ANALYTICS_KEY;
}

// The map key starts as a generated text; isGoogleMapsKeyExist_ is set when the file brings a real
// one.
ConfigManager::ConfigManager(const std::filesystem::path& file)
    : loginUrl_(defaultLoginUrl()), sdkUrl_(defaultSdkUrl()), googleMapsKey_(makeUuidString()),
      analyticsKey_(defaultAnalyticsKey())
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return;
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad())
        return;
    // The last argument turns a syntax error into a discarded value instead of an exception.
    Json config = Json::parse(bytes, nullptr, false);
    if (config.is_discarded() || !config.is_object())
        return;
    parse(config);
    // Comes after parse(), since the move takes the content out of config.
    configDict_ = std::move(config);
}

std::filesystem::path ConfigManager::resourceFolder()
{
    // A variable that is set but empty counts as unset.
    if (const char* folder = std::getenv("FLEET_RESOURCES_DIR"); folder && *folder)
        return folder;
    return FLEET_SOURCE_DIR;
}

std::string ConfigManager::sdkUrl() const
{
    // The copy is made under the lock, so a caller's text does not change when setSdkUrl() runs
    // later.
    std::lock_guard lock(sdkUrlMutex_);
    return sdkUrl_;
}

void ConfigManager::setSdkUrl(std::string url)
{
    std::lock_guard lock(sdkUrlMutex_);
    sdkUrl_ = std::move(url);
}

// Each member stands alone: one that is missing or of the wrong type is passed over and the others
// are still read.
void ConfigManager::parse(const Json& config)
{
    if (const Json* tabBar = json::member(config, "tab_bar"); tabBar && tabBar->is_object())
        parseTabBar(*tabBar);
    // The minimum of 2 makes an empty or one-character text count as absent.
    if (auto value = textOf(config, "login_url", 2))
        loginUrl_ = *value;
    if (auto value = textOf(config, "sdk_url", 2))
        sdkUrl_ = *value;
    if (auto value = textOf(config, "feedback_email", 2))
        feedbackEmail_ = *value;
    if (auto value = textOf(config, "help_url", 2))
        helpUrl_ = *value;
    // A trailing slash would double the routes' own.
    for (auto [key, field] :
         {std::pair{"video_service_url", &videoServiceUrl_}, {"video_platform_url", &videoPlatformUrl_}})
        if (auto value = textOf(config, key, 2)) {
            *field = *value;
            // Takes off several slashes in a row; a value such as "//" ends up empty.
            while (!field->empty() && field->back() == '/')
                field->pop_back();
        }
    if (auto value = textOf(config, "google_maps_key", 2)) {
        googleMapsKey_ = *value;
        isGoogleMapsKeyExist_ = true;
    }
    if (auto value = booleanOf(config, "use_google_maps"))
        isUseGoogleMaps_ = *value;
    // The file states this switch in the negative, so true turns OpenStreetMap off.
    if (auto value = booleanOf(config, "is_disabled_osm"))
        isUseOpenStreetMaps_ = !*value;
    // colorCode() gives a value for any text, so an unreadable colour sets the fallback blue and
    // does not keep the earlier one.
    if (auto value = textOf(config, "base_color", 2))
        baseColorCode_ = colorCode(*value);
    if (auto value = textOf(config, "active_color", 1))
        activeColorCode_ = colorCode(*value);
    if (auto value = textOf(config, "move_icon_color", 2))
        moveIconColorCode_ = colorCode(*value);
    if (auto value = textOf(config, "stop_icon_color", 2))
        stopIconColorCode_ = colorCode(*value);
    if (auto value = booleanOf(config, "use_grey_skin"))
        isGreySkin_ = *value;
    if (auto value = booleanOf(config, "showDashboard"))
        isShowDashboard_ = *value;
    if (auto value = booleanOf(config, "is_whitelabel"))
        isWhitelabel_ = *value;
    if (auto value = booleanOf(config, "is_local"))
        isLocal_ = *value;
    if (auto value = booleanOf(config, "show_server_field"))
        isShowServerField_ = *value;

    // Decided once both flags are read. Local wins when both are true; with neither, the
    // constructor's key stays.
    if (isLocal_)
        analyticsKey_ = localAnalyticsKey();
    else if (isWhitelabel_)
        analyticsKey_ = whitelabelAnalyticsKey();
}

// The custom field is stored before the tab list is looked at, so a malformed list does not undo
// it.
void ConfigManager::parseTabBar(const Json& tabBar)
{
    // The expected form is [name, value] with an optional third element such as
    // {"is_external_link": true}; without that element the link counts as internal.
    if (const Json* field = json::member(tabBar, "custom_field"); field && field->is_array() && field->size() >= 2) {
        auto name = json::text((*field)[0]);
        auto value = json::text((*field)[1]);
        if (name && value) {
            bool isExternalLink = false;
            if (field->size() > 2)
                isExternalLink = booleanOf((*field)[2], "is_external_link").value_or(false);
            customFieldConfiguration_ = CustomFieldConfiguration{*name, *value, isExternalLink};
        }
    }

    const Json* tabs = json::member(tabBar, "tabs");
    if (!tabs || !tabs->is_array())
        return;
    // Gathered aside and assigned only at the end, so a malformed entry halfway through leaves the
    // former list whole.
    std::vector<TabBarItemConfiguration> items;
    for (const Json& entry : *tabs) {
        if (!entry.is_object())
            return;
        for (const auto& [name, flags] : entry.items()) {
            if (!flags.is_object())
                return;
            // A flag that is not a boolean rejects the whole list, even if its name is not one
            // read below.
            for (const auto& flag : flags)
                if (!flag.is_boolean())
                    return;
            auto type = tabContentType::fromConfigName(name);
            auto available = booleanOf(flags, "available");
            auto hidden = booleanOf(flags, "hidden");
            // An unknown tab name or a missing flag drops just that tab. "hidden" is stored
            // inverted: {"map": {"available": true, "hidden": false}} becomes map, true, true.
            if (type && available && hidden)
                items.push_back({*type, *available, !*hidden});
        }
    }
    tabBarItemsConfiguration_ = std::move(items);
}

// A leading "#" selects the hexadecimal form and any other text is read as a decimal triple, so
// "1,2,3" gives 0xFF010203.
std::uint32_t ConfigManager::colorCode(std::string_view text)
{
    if (!text.empty() && text.front() == '#')
        return ColorCodeConverter::colorCode(text).value_or(fallbackColor);
    return tripleColorCode(text);
}

} // namespace fleet

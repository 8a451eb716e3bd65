/*
 * Turns a JSON configuration object into tile settings, where credits are copied as text,
 * addresses must also pass the https check, and whatever is missing or refused becomes an empty
 * string.
 */
#include "Maps/TileSourceSettings.hpp"

namespace fleet {

namespace {

std::string textOf(const Json& config, std::string_view key)
{
    const Json* value = json::member(config, key);
    return value ? json::text(*value).value_or("") : std::string{};
}

std::string addressOf(const Json& config, std::string_view key)
{
    std::string address = textOf(config, key);
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return isHttpsAddress(address) ? address : std::string{};
}

} // namespace

bool isHttpsAddress(const std::string& address)
{
    constexpr std::string_view scheme = "https://";
    if (address.size() <= scheme.size() || address.compare(0, scheme.size(), scheme) != 0)
        return false;
    const char first = address[scheme.size()];
    return first != '/' && first != ':' && first != '?' && first != '#' && first != '@' &&
           address.find_first_of(" \t\r\n") == std::string::npos;
}

TileSourceSettings TileSourceSettings::fromConfig(const Json& config)
{
    TileSourceSettings settings;
    settings.osmTileBase = addressOf(config, "osm_tile_url");
    settings.googleTileBase = addressOf(config, "google_tile_url");
    settings.platformAttribution = textOf(config, "platform_tile_attribution");
    settings.osmAttribution = textOf(config, "osm_tile_attribution");
    settings.googleAttribution = textOf(config, "google_tile_attribution");
    return settings;
}

} // namespace fleet

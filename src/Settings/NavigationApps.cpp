#include "NavigationApps.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace fleet {

namespace {

// "%f" of the C library, without its locale: a decimal comma would break the address.
std::string sixDecimals(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The scheme (lower case) of a text that is a URI: a scheme, a colon and only characters a URI
// may hold; none for any other text.
std::optional<std::string> uriScheme(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    std::string scheme;
    for (const char c : text.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    for (const char c : text.substr(colon + 1))
        if (!std::isalnum(static_cast<unsigned char>(c)) && allowed.find(c) == std::string_view::npos)
            return std::nullopt;
    return scheme;
}

} // namespace

NavigationApps::NavigationApps(WebHosts hosts, std::function<std::set<std::string>()> handledSchemes)
    : hosts_(std::move(hosts)), handledSchemes_(std::move(handledSchemes))
{
}

std::string NavigationApps::url(AppNames app, double latitude, double longitude, bool web) const
{
    const std::string lat = sixDecimals(latitude), lon = sixDecimals(longitude);
    switch (app) {
    case AppNames::appleMapsName:
        return hosts_.appleMaps.empty() ? std::string() : "http://" + hosts_.appleMaps + "/?daddr=" + lat + "," + lon;
    case AppNames::googleMapsName:
        return "comgooglemaps://?saddr=&daddr=" + lat + "," + lon + "&directionsmode=driving&mapmode=standard";
    case AppNames::yandexMapsName:
        return "yandexmaps://build_route_on_map?lat_to=" + lat + "&lon_to=" + lon;
    case AppNames::yandexNaviMapsName:
        return "yandexnavi://build_route_on_map?lat_to=" + lat + "&lon_to=" + lon;
    case AppNames::igoMapsName:
        return "igomyway://G" + lat + ";" + lon;
    case AppNames::wazeMapsName:
        return "waze://?ll=" + lat + "," + lon + "&navigate=yes";
    case AppNames::streetViewMapsName:
        if (web)
            return hosts_.streetView.empty()
                       ? std::string()
                       : "https://" + hosts_.streetView + "/maps/@?api=1&map_action=pano&viewpoint=" + lat + "," + lon;
        return "comgooglemaps://?center=" + lat + "," + lon + "&mapmode=streetview";
    }
    return {};
}

std::vector<NavigationAppLink> NavigationApps::navigationURLs(double latitude, double longitude) const
{
    std::vector<NavigationAppLink> links;
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return links;
    const std::set<std::string> schemes = handledSchemes_ ? handledSchemes_() : std::set<std::string>();
    auto canOpen = [&](const std::string& address) {
        const auto scheme = uriScheme(address);
        return scheme && (*scheme == "http" || *scheme == "https" || schemes.count(*scheme) > 0);
    };
    for (const AppNames app : allCases<AppNames>()) {
        std::string address = url(app, latitude, longitude);
        if (!canOpen(address) && app == AppNames::streetViewMapsName)
            address = url(app, latitude, longitude, true);
        if (canOpen(address))
            links.push_back({app, std::string(rawValue(app)), std::move(address)});
    }
    return links;
}

} // namespace fleet

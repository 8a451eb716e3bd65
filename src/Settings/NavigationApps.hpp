#pragma once

#include "Base/RawValue.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fleet {

// The navigation apps a destination can be handed to, in the order they are offered; the raw
// value is the title of the app's action.
enum class AppNames {
    appleMapsName,
    googleMapsName,
    yandexMapsName,
    yandexNaviMapsName,
    igoMapsName,
    wazeMapsName,
    streetViewMapsName,
};

template <>
struct RawValues<AppNames> {
    static constexpr std::array<std::string_view, 7> names{
        "Apple Maps", "Google Maps", "Yandex.Maps", "Yandex.Navigator", "iGO", "Waze", "Street View",
    };
};

// One app that can take the destination: its title and the address that hands it over.
struct NavigationAppLink {
    AppNames app;
    std::string title;
    std::string url;

    friend bool operator==(const NavigationAppLink&, const NavigationAppLink&) = default;
};

// Turns a destination into the navigation apps the desktop can open it with. An app is
// offered when its address is a web address or the desktop has an application for its
// scheme; Street View without one falls back to its web address.
//
// Stateless besides its settings; `navigationURLs` asks the desktop once per call, on the
// caller's thread.
class NavigationApps {
public:
    // The web hosts of the two links that need no app (settings of the build).
    struct WebHosts {
        std::string appleMaps;
        std::string streetView;
    };
    // `handledSchemes` gives the schemes (lower case) the desktop has an application for.
    NavigationApps(WebHosts hosts, std::function<std::set<std::string>()> handledSchemes);

    // The apps for a latitude and longitude in degrees, in the order of `AppNames`; none for
    // a place off the globe.
    std::vector<NavigationAppLink> navigationURLs(double latitude, double longitude) const;

    // The address an app is handed (the web fallback for Street View when `web`); each
    // coordinate with six decimals and a decimal point, whatever the process's locale.
    std::string url(AppNames app, double latitude, double longitude, bool web = false) const;

private:
    const WebHosts hosts_;
    const std::function<std::set<std::string>()> handledSchemes_;
};

} // namespace fleet

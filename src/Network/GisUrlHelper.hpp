#pragma once

#include "Base/Json.hpp"

#include <mutex>
#include <string>

namespace fleet {

class ConfigProvider;

enum class GisServiceType {
    render = 0,
    search = 1,
    geocode = 2
};

// The base addresses of the platform's GIS services (tile rendering, search, geocoding) for
// the current session. Safe from any thread.
class GisUrlHelper {
public:
    GisUrlHelper();

    // The build's hosted addresses, each ending in "/".
    static std::string builtInAddress(GisServiceType type);

    // Takes the on-premise switch of the configuration, and "gis_render", "gis_search" and
    // "gis_geocode" of a sign-in reply when each is an http(s) address with a host (plain
    // http only when the configured server is itself http); anything else keeps the address.
    void update(const Json& signInReply, const ConfigProvider& config);
    // The address to use for a service: the configured server itself for on-premise GIS,
    // else the base address followed by the configured server's host.
    std::string url(GisServiceType type, const ConfigProvider& config) const;
    void reset();

    bool internalGis() const;
    std::string gisRenderUrl() const;
    std::string gisSearchUrl() const;
    std::string gisGeocodeUrl() const;

private:
    mutable std::mutex mutex_;
    bool internalGis_ = false;
    std::string gisRenderUrl_;
    std::string gisSearchUrl_;
    std::string gisGeocodeUrl_;
};

} // namespace fleet

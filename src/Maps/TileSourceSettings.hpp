#pragma once

#include "Base/Json.hpp"

#include <string>

namespace fleet {

// The addresses and credits of the public tile services, from the build's configuration.
// No address is built in: a source without one has no tiles.
struct TileSourceSettings {
    std::string osmTileBase;         // "osm_tile_url"
    std::string googleTileBase;      // "google_tile_url"
    std::string platformAttribution; // "platform_tile_attribution"
    std::string osmAttribution;      // "osm_tile_attribution"
    std::string googleAttribution;   // "google_tile_attribution"

    // Reads the keys above from the configuration object. An address that is not https with
    // a host is left out, since the tiles would otherwise travel open to tampering and show
    // anyone on the way where the user looks. A trailing "/" is dropped.
    static TileSourceSettings fromConfig(const Json& config);
};

// Whether a text is an https address with a host.
bool isHttpsAddress(const std::string& address);

} // namespace fleet

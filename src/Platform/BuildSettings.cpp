#include "BuildSettings.hpp"

namespace fleet {

BuildSettings BuildSettings::ofThisBuild()
{
    BuildSettings settings;
    settings.pushPlatform = FLEET_PUSH_PLATFORM;
    settings.pushServiceType = FLEET_PUSH_SERVICE_TYPE;
    settings.remoteConfigUrl = FLEET_REMOTE_CONFIG_URL;
    settings.cloudStoreUrl = FLEET_CLOUD_STORE_URL;
    settings.appleMapsWebHost = FLEET_APPLE_MAPS_WEB_HOST;
    settings.streetViewWebHost = FLEET_STREET_VIEW_WEB_HOST;
    return settings;
}

} // namespace fleet

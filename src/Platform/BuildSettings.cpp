/*
 * Copies the FLEET_ values fixed at build time into a plain struct, so that they are bound in this
 * one place and can be passed on as data. The survey addresses are keyed by language code, and a
 * language outside this table has no entry.
 */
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
    settings.supportEmail = FLEET_SUPPORT_EMAIL;
    settings.helpBaseUrl = FLEET_HELP_BASE_URL;
    settings.reviewPageUrl = FLEET_REVIEW_PAGE_URL;
    settings.localReviewPageUrl = FLEET_LOCAL_REVIEW_PAGE_URL;
    settings.surveyFormUrls = {{"en", FLEET_SURVEY_URL_EN},
                               {"es", FLEET_SURVEY_URL_ES},
                               {"ru", FLEET_SURVEY_URL_RU},
                               {"uk", FLEET_SURVEY_URL_UK}};
    return settings;
}

} // namespace fleet

#pragma once

#include "Base/RawValue.hpp"

#include <optional>
#include <vector>

namespace fleet {

// The account services that the app knows, by their server names.
enum class FeatureServiceRepresentation {
    google,
    ownGoogleService,
    locator,
    messages,
    unitSensors,
    yandexService,
    ownYandexService,
    reporttemplates,
    reports,
    monitoringDashboard,
    geofences,
    notifications,
    pushNotifications,
    video,
};

template <>
struct RawValues<FeatureServiceRepresentation> {
    static constexpr std::array<std::string_view, 14> names{
        "google_service", "own_google_service", "locator",         "messages",        "unit_sensors",
        "yandex_service", "own_yandex_service", "reporttemplates", "reports",         "monitoring_dashboard",
        "zones_library",  "notifications",      "mobile_apps",     "videomonitoring",
    };
};

struct FeatureService {
    FeatureServiceRepresentation feature;
    bool isEnabled = false;
    friend bool operator==(const FeatureService&, const FeatureService&) = default;
};

// The account's features, as the sign-in reply lists them.
struct Features {
    bool isUnlim = false;
    std::vector<FeatureService> services;
    friend bool operator==(const Features&, const Features&) = default;

    // The flag of the first entry of that service; false when there is none.
    bool isEnabled(FeatureServiceRepresentation feature) const;
};

} // namespace fleet

#pragma once

#include "Models/Item.hpp"
#include "Models/MapLayerType.hpp"
#include "Models/MobileAppEntity.hpp"
#include "Models/Ringtone.hpp"
#include "Models/UserNotification.hpp"
#include "Models/UserUpdate.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fleet {

// The signed-in user. Besides the name it carries the custom properties in which the
// server keeps the user's server-side settings, the user's notification messages and the
// registrations of the apps that receive the user's push messages.
class User : public Item {
public:
    enum class Observed {
        name,
        customProps,
        measureUnits,
        usnf,
        mapps
    };

    explicit User(std::int64_t id);
    User(const User&) = default;
    User& operator=(const User&) = default;
    User(User&&) = default;
    User& operator=(User&&) = default;

    // Nothing when "id" does not read.
    static std::optional<User> fromJson(const Json& json);

    // Applies a full or partial item JSON in place.
    void update(const Json& json) override;
    void apply(const UserUpdate& update);

    // The "znsvlist" object, read at the first call and then kept for this object.
    const std::optional<Json>& zonesDict() const;
    std::optional<Json> parseZonesVisibilityList() const;
    std::optional<std::map<std::string, std::int64_t>> zoneVisibilityEntries() const;
    std::optional<std::int64_t> zonesVisibilityMode() const;
    bool isZonesVisibilityModeZero() const;

    // The map's start position from "umsp" ("longitude,latitude"): (latitude, longitude),
    // only for finite coordinates within the globe's ranges.
    std::optional<std::pair<double, double>> umspValues() const;

    std::vector<std::int64_t> monitoredUnitIds() const;
    std::map<std::int64_t, std::vector<std::int64_t>> monitoredGroupIds() const;
    std::optional<std::vector<std::int64_t>> ids(std::string_view property) const;
    std::optional<Json> jsonArrayProperty(std::string_view key) const;
    std::optional<std::map<std::int64_t, std::vector<std::int64_t>>> parsedIdsProperty(std::string_view key) const;

    // Seconds after a unit's last message during which its connection counts as current.
    std::int64_t gprsDuration() const;
    // Seconds within which a unit's last message counts as current data.
    std::int64_t moveDuration() const;

    // The base map of "m_ml", starting from the map managers' default.
    MapLayerType mapLayer(bool isGoogleMapByDefault, bool isOpenStreetMapAvailable) const;
    bool isShowDirection() const;

    // Notifications are on when the system authorises them and the app's own setting is on.
    static bool isNotificationsEnabled(bool isAuthorizedNotifications, bool isEnabledInAppSettings);
    // The sound the session's user chose, kept in the user defaults (the default sound
    // without them).
    static Ringtone ringtone(const UserDefaults* defaults, const std::optional<std::string>& sessionUserName);

    // This installation's registration for the user, and the user's registrations that
    // belong to this app on this device or to this installation.
    MobileAppEntity makeMobileAppEntity(const AppInstallation& installation,
                                        const std::optional<std::string>& sessionUserName) const;
    std::vector<MobileAppEntity> appMobileApps(const AppInstallation& installation) const;
    std::optional<MobileAppEntity> currentMobileApp(const AppInstallation& installation) const;

    std::string name;
    std::map<std::string, std::string> customProps;
    std::vector<UserNotification> userNotifications;
    MeasureUnitsType measureUnits = MeasureUnitsType::si;
    std::vector<MobileAppEntity> mapps;
    std::int64_t bact = 0;
    std::uint64_t uacl = 0;

private:
    const std::string* property(std::string_view key) const;

    mutable std::optional<std::optional<Json>> zonesDict_;
};

template <>
struct RawValues<User::Observed> {
    static constexpr std::array<std::string_view, 5> names{"name", "customProps", "measureUnits", "usnf", "mapps"};
};

// The property of the stored user whose changes a key reports: the name of the key, except
// `usnf`, which names the messages kept as "userNotifications".
std::string_view storedPropertyName(User::Observed key);

} // namespace fleet

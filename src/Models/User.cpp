/*
 * Turns the server's item data into a user snapshot and answers typed questions about the settings
 * kept as text in `customProps`. Data enters through `update`, which decodes it into a
 * `UserUpdate` that `apply` then merges member by member. The setting readers go through
 * `property` and parse the text when called; only the zones object is kept after its first parse.
 * Missing or malformed text becomes none, an empty container or a fixed default, so callers need
 * no parsing of their own. The remaining methods build and look up push registrations for an app
 * installation.
 */
#include "User.hpp"

#include "Platform/TextHelpers.hpp"
#include "Platform/UserDefaults.hpp"

#include <spdlog/spdlog.h>

#include <charconv>
#include <cmath>

namespace fleet {

User::User(std::int64_t id) : Item(id) {}

std::optional<User> User::fromJson(const Json& json)
{
    return build<User>(json);
}

void User::update(const Json& json)
{
    apply(UserUpdate::decode(json, id));
}

// Each member that is none leaves its field alone, which is what lets one method serve full and
// partial data. Whole lists are assigned before single changes are merged, so when an update
// carries both, the change lands on the new list.
void User::apply(const UserUpdate& update)
{
    if (update.accessRights)
        uacl = *update.accessRights;
    if (update.name)
        name = *update.name;
    // A full list replaces the old one, so properties the server no longer sends disappear;
    // without the clear they would linger.
    if (update.customProps) {
        customProps.clear();
        for (const auto& prop : *update.customProps)
            customProps[prop.name] = prop.value;
    }
    if (update.userNotifications)
        userNotifications = update.userNotifications->messages;
    // A removal of a message leaves the snapshot's messages as they are.
    if (update.changedUserNotification)
        for (const auto& message : update.changedUserNotification->messages)
            replaceById(userNotifications, message);
    if (update.mapps.entries)
        mapps = *update.mapps.entries;
    if (update.mapps.changed)
        replaceById(mapps, *update.mapps.changed);
    // Only an absent value keeps the current units; a number that names no unit system resets them
    // to si.
    if (update.measureUnits)
        measureUnits = measureUnitsType(*update.measureUnits).value_or(MeasureUnitsType::si);
    // A value that is neither a string nor a number leaves the property as it was.
    if (update.changedCustomProps)
        for (const auto& prop : *update.changedCustomProps)
            if (prop.value)
                customProps[prop.name] = *prop.value;
    if (update.bact)
        bact = *update.bact;
}

// The pointer leads into `customProps`, so it must not be held across `apply`, which may clear the
// map. Null means the property is absent; an empty text still gives a pointer.
const std::string* User::property(std::string_view key) const
{
    auto it = customProps.find(std::string(key));
    return it == customProps.end() ? nullptr : &it->second;
}

std::optional<Json> User::parseZonesVisibilityList() const
{
    const std::string* list = property("znsvlist");
    if (!list || list->empty())
        return std::nullopt;
    auto parsed = json::parse(*list);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

const std::optional<Json>& User::zonesDict() const
{
    // The outer optional records that parsing was tried and the inner one whether it gave an
    // object, so a missing or malformed list is not parsed again on each call.
    if (!zonesDict_)
        zonesDict_ = parseZonesVisibilityList();
    return *zonesDict_;
}

std::optional<std::map<std::string, std::int64_t>> User::zoneVisibilityEntries() const
{
    const auto& zones = zonesDict();
    if (!zones)
        return std::nullopt;
    const Json* entries = json::member(*zones, "e");
    if (!entries || !entries->is_object())
        return std::nullopt;
    std::map<std::string, std::int64_t> read;
    for (const auto& [key, value] : entries->items()) {
        // One unreadable flag voids the whole result, so a caller never gets a partial map in
        // which a zone is silently missing.
        auto flag = json::int64(value);
        if (!flag)
            return std::nullopt;
        read[key] = *flag;
    }
    return read;
}

std::optional<std::int64_t> User::zonesVisibilityMode() const
{
    const auto& zones = zonesDict();
    if (!zones)
        return std::nullopt;
    return json::read(*zones, "m", json::int64);
}

bool User::isZonesVisibilityModeZero() const
{
    // An absent mode is not zero: an empty optional compares unequal to 0, so this gives false.
    return zonesVisibilityMode() == 0;
}

namespace {

// A whole text in the C locale's number syntax; a leading plus sign is allowed.
std::optional<double> decimalNumber(std::string_view text)
{
    // `from_chars` takes no plus sign, so it is stripped here. The second check refuses "+-5",
    // which would otherwise read as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-'))
            return std::nullopt;
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the end of the text refuses trailing characters, as in "12abc"; an empty text
    // fails with an error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::pair<double, double>> User::umspValues() const
{
    const std::string* umsp = property("umsp");
    if (!umsp)
        return std::nullopt;
    std::string_view text = *umsp;
    auto comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    std::string_view first = text.substr(0, comma);
    std::string_view rest = text.substr(comma + 1);
    // Anything after a second comma is ignored: "30.5,50.4,12" gives longitude 30.5 and latitude
    // 50.4, returned as (50.4, 30.5). Without a second comma, `substr` takes all that is left.
    std::string_view second = rest.substr(0, rest.find(','));
    auto longitude = decimalNumber(first);
    // `from_chars` also accepts "nan" and "inf". The explicit finite test matters for NaN, which
    // would pass both range comparisons because each of them is false.
    auto latitude = decimalNumber(second);
    // The map camera takes these as they are: only a place on the globe will do.
    if (!longitude || !latitude || !std::isfinite(*longitude) || !std::isfinite(*latitude) ||
        std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return std::nullopt;
    return std::pair{*latitude, *longitude};
}

std::optional<Json> User::jsonArrayProperty(std::string_view key) const
{
    const std::string* value = property(key);
    if (!value)
        return std::nullopt;
    auto parsed = json::parse(*value);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    return parsed;
}

// Accepts integers and integers written as text, and skips other elements instead of failing. None
// means that the property is no array, while an empty array gives an empty list.
std::optional<std::vector<std::int64_t>> User::ids(std::string_view property) const
{
    auto array = jsonArrayProperty(property);
    if (!array)
        return std::nullopt;
    std::vector<std::int64_t> ids;
    for (const Json& element : *array) {
        if (auto id = json::int64(element))
            ids.push_back(*id);
        else if (auto text = json::text(element); text && !text->empty() && intValue(*text))
            ids.push_back(*intValue(*text));
    }
    return ids;
}

std::optional<std::map<std::int64_t, std::vector<std::int64_t>>> User::parsedIdsProperty(std::string_view key) const
{
    const std::string* value = property(key);
    if (!value)
        return std::nullopt;
    auto parsed = json::parse(*value);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    std::map<std::int64_t, std::vector<std::int64_t>> groups;
    for (const auto& [name, members] : parsed->items()) {
        // Stricter than `ids`: one member list that does not read voids the whole result, while a
        // group whose name is not a number is merely left out.
        auto unitIds = json::list(members, json::int64);
        if (!unitIds)
            return std::nullopt;
        if (auto groupId = intValue(name))
            groups[*groupId] = std::move(*unitIds);
    }
    // A group with id 0 is never reported, even when the property lists one.
    groups.erase(0);
    return groups;
}

// Mode "1" selects "monu"; any other mode, or none, selects "m_monu". An unreadable list comes
// back empty, so callers cannot tell it from a list without units. `monitoredGroupIds` follows the
// same scheme.
std::vector<std::int64_t> User::monitoredUnitIds() const
{
    const std::string* mode = property("m_mm");
    return ids(mode && *mode == "1" ? "monu" : "m_monu").value_or(std::vector<std::int64_t>{});
}

std::map<std::int64_t, std::vector<std::int64_t>> User::monitoredGroupIds() const
{
    const std::string* mode = property("m_mm");
    return parsedIdsProperty(mode && *mode == "1" ? "mongr" : "m_mongr")
        .value_or(std::map<std::int64_t, std::vector<std::int64_t>>{});
}

std::int64_t User::gprsDuration() const
{
    const std::string* value = property("mu_gprs_durr");
    return value ? intValue(*value).value_or(0) : 0;
}

std::int64_t User::moveDuration() const
{
    const std::string* value = property("mu_move_durr");
    auto seconds = value ? intValue(*value) : std::nullopt;
    // Values outside the range are replaced, not clamped: 59 and 59941 both give 3600, as does a
    // missing or unreadable value.
    return seconds && *seconds >= 60 && *seconds <= 59940 ? *seconds : 3600;
}

MapLayerType User::mapLayer(bool isGoogleMapByDefault, bool isOpenStreetMapAvailable) const
{
    MapLayerType layer = isGoogleMapByDefault ? MapLayerType::googleDefault : MapLayerType::nexolt;
    const std::string* value = property("m_ml");
    auto number = value ? intValue(*value) : std::nullopt;
    if (!number)
        return layer;
    // Handled before the general conversion because this layer may be unavailable. It then falls
    // back to `nexolt` even when the default is Google; other unknown numbers fall back to the
    // default.
    if (*number == static_cast<int>(MapLayerType::osm))
        return isOpenStreetMapAvailable ? MapLayerType::osm : MapLayerType::nexolt;
    return mapLayerType(*number).value_or(layer);
}

bool User::isShowDirection() const
{
    const std::string* value = property("muf");
    auto flags = value ? intValue(*value) : std::nullopt;
    // Bit 1 decides: 3 shows the direction and 1 hides it. Without a readable value it is shown.
    return !flags || (*flags & 2) != 0;
}

bool User::isNotificationsEnabled(bool isAuthorizedNotifications, bool isEnabledInAppSettings)
{
    bool enabled = isAuthorizedNotifications && isEnabledInAppSettings;
    spdlog::debug("isRemoteNotificationsEnabled = {}", enabled);
    return enabled;
}

Ringtone User::ringtone(const UserDefaults* defaults, const std::optional<std::string>& sessionUserName)
{
    auto fileName = defaults ? defaults->string(notificationSoundDefaultsKey(sessionUserName)) : std::nullopt;
    // Two fallbacks: no stored name selects the default file, and a stored name that matches no
    // ringtone gives `arpeggio`.
    return ringtoneFromFileName(fileName.value_or("arpeggio.mp3")).value_or(Ringtone::arpeggio);
}

MobileAppEntity User::makeMobileAppEntity(const AppInstallation& installation,
                                          const std::optional<std::string>& sessionUserName) const
{
    MobileAppEntity app;
    app.name = installation.displayName.value_or("");
    app.id = 0;
    const UserDefaults* defaults = installation.userDefaults;
    app.uid = defaults ? defaults->string(std::string(pushTokenDefaultsKey)).value_or("") : "";
    app.e = "";
    // The stored file name is passed on as it is, without the check against known ringtones that
    // `ringtone` makes.
    auto sound = defaults ? defaults->string(notificationSoundDefaultsKey(sessionUserName)) : std::nullopt;
    app.cp = {
        {"un", name}, {"ui", id}, {"sl", 1}, {"sn", sound.value_or("arpeggio.mp3")}, {"pl", installation.pushPlatform}};
    // Only local installations carry "uh". `sdkUrl` is tested before the call because it may be
    // unset, in which case an empty text is hashed.
    if (installation.isLocal)
        app.cp["uh"] = serverUrlHash(installation.sdkUrl ? installation.sdkUrl() : std::string());
    app.as = {{"appid", installation.bundleIdentifier.value_or("")},
              {"device", installation.deviceName},
              {"type", installation.pushServiceType},
              {"version", installation.systemVersion}};
    app.itemId = id;
    return app;
}

std::vector<MobileAppEntity> User::appMobileApps(const AppInstallation& installation) const
{
    std::vector<MobileAppEntity> apps;
    for (const MobileAppEntity& app : mapps)
        if (app.isCurrentDevice(installation))
            apps.push_back(app);
    return apps;
}

std::optional<MobileAppEntity> User::currentMobileApp(const AppInstallation& installation) const
{
    // The first match in `mapps` order wins. The test also takes the user, unlike the device test
    // in `appMobileApps`.
    for (const MobileAppEntity& app : mapps)
        if (app.isCurrentInstallation(*this, installation))
            return app;
    return std::nullopt;
}

std::string_view storedPropertyName(User::Observed key)
{
    return key == User::Observed::usnf ? "userNotifications" : rawValue(key);
}

} // namespace fleet
